/*
 * Sends each log line to one replaceable handler, or to standard error, under a mutex.
 */
#include "VmtlError.h"

#include <cstdio>
#include <mutex>

namespace vmtl {

namespace {

std::mutex g_logMutex;
LogHandler g_logHandler = nullptr;

} // namespace

Error::Error(Code code, std::string description) : m_code(code), m_description(std::move(description)) {}

void Error::report(Ref<Error>* out, Code code, std::string description)
{
    // Logged first, because the description is moved away below.
    log(description);
    if (out)
        *out = make<Error>(code, std::move(description));
}

void log(const std::string& message)
{
    // Stays locked during the handler's call, so a handler must not call log or setLogHandler
    // itself.
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_logHandler) {
        g_logHandler(message);
        return;
    }
    std::fprintf(stderr, "vmtl: %s\n", message.c_str());
}

LogHandler setLogHandler(LogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    LogHandler previous = g_logHandler;
    g_logHandler = handler;
    return previous;
}

} // namespace vmtl
