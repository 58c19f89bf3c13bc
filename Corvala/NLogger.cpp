/*
 * Turns a log call into one stamped line and passes it to a list of outputs. The free functions at
 * the end go to the default logger, and all forms meet in logV, which drops disabled modules,
 * fills an NLoggerLine and calls addLine on each output; levels are left to the outputs. An output
 * with a role sits both in its role pointer and in m_outputs, and replaceOutput keeps the two in
 * step. The default logger has a mutex of its own, apart from the one inside each logger.
 */
#include "NLogger.h"

#include <cstring>
#include <string>

#include "MTextOutput.h"
#include "NDate.h"
#include "NDebug.h"
#include "NFileOutputStream.h"
#include "NLoggerOutputDebug.h"
#include "NLoggerOutputMemory.h"
#include "NLoggerOutputOSLog.h"
#include "NLoggerOutputStream.h"
#include "NMutableArray.h"
#include "NMutableSet.h"
#include "NString.h"
#include "NThread.h"

N_DEFINE_CLASSNAME(NLogger);

namespace {
// The default logger, holding one reference while set. The logger and its
// mutex stay until the process ends: static destructors may still log.
NMutexInlineRec& defaultLoggerMutex()
{
    static NMutexInlineRec* const mutex = new NMutexInlineRec();
    return *mutex;
}
NLogger* g_defaultLogger = nullptr;

// Set while this thread hands a line to the outputs. A line logged from
// inside an output (a write that fails and logs its error number) is
// dropped instead of feeding itself without end.
thread_local bool t_writingLine = false;
} // namespace

NSmartPtr<NLogger> NLogger::defaultLogger()
{
    NMutexLocker lock(defaultLoggerMutex());
    if (!g_defaultLogger) {
        g_defaultLogger = new NLogger();
        // The global is a plain pointer, so its reference is taken by hand; cleanDefaultLogger
        // gives it back.
        g_defaultLogger->retain();
    }
    return g_defaultLogger;
}

NSmartPtr<NLogger> NLogger::logger() { return NNew<NLogger>(); }

void NLogger::cleanDefaultLogger()
{
    NMutexLocker lock(defaultLoggerMutex());
    if (!g_defaultLogger)
        return;
    if (g_defaultLogger->retainCount() > 1 && g_ndebugLoglevel > 2)
        NLogImpl("[NLogger] warn clean with retain count > 1");
    NLogger* logger = g_defaultLogger;
    // Cleared before the release, so that a line logged while the logger is being destroyed finds
    // no default and makes a new one. Anyone still holding a pointer keeps the old logger alive.
    g_defaultLogger = nullptr;
    logger->release();
}

// The list must exist before the setters run, as they append to it. Their order is the order in
// which outputs get a line: debug, memory, system log.
NLogger::NLogger() : m_outputs(NMutableArray::mutableArray())
{
    setLogDebug(NNew<NLoggerOutputDebug>(NDefaultDebugOutput().get(), NLogLevelDetail, true, true));
    setLogMemoryEnabled(500);
    setLogLevelMacOSX(NLogLevelError);
}

NLogger::~NLogger() {}

void NLogger::logV(NLogLevel level, const char* module, const void* object, const char* format, va_list args)
{
    NMutexLocker lock(m_mutex);
    // The flag belongs to the thread, not to the logger, so a line sent to a different logger from
    // inside an output is dropped too.
    if (t_writingLine)
        return;
    // A line without a module cannot be disabled. The name string is built only when some module
    // is disabled, which spares the usual line that work.
    if (m_disabledModules && m_disabledModules->count() > 0 && module) {
        NSmartPtr<NString> name = NString::stringWithUTF8String(module);
        if (name && m_disabledModules->containsObject(name))
            return;
    }
    // The line lives on this stack frame and points to the caller's module text, so an output that
    // keeps lines has to copy what it needs.
    NLoggerLine line;
    line.time = NDate::timeIntervalSinceReferenceDate();
    line.level = level;
    line.module = module;
    line.object = object;
    line.threadID = NThread::currentThreadID();
    line.threadName = NThread::currentThreadName();
    t_writingLine = true;
    for (uint64_t i = 0; i < m_outputs->count(); ++i) {
        va_list copy;
        // An output uses up the list it is given; without a fresh copy the next one would read
        // arguments already consumed.
        va_copy(copy, args);
        static_cast<NLoggerOutput*>(m_outputs->objectAtIndexNR(i))->addLine(&line, format, copy);
        va_end(copy);
    }
    t_writingLine = false;
}

void NLogger::logA(NLogLevel level, const char* module, const void* object, const char* format, ...)
{
    // logV locks again on the same thread, which works because the mutex is recursive.
    NMutexLocker lock(m_mutex);
    va_list args;
    va_start(args, format);
    logV(level, module, object, format, args);
    va_end(args);
}

void NLogger::logInfoA(const char* module, const void* object, const char* format, ...)
{
    NMutexLocker lock(m_mutex);
    va_list args;
    va_start(args, format);
    logV(NLogLevelWarning, module, object, format, args);
    va_end(args);
}

// Outputs are matched by address, and only the first match is removed. With debug, memory and
// system log in the list, replacing the debug output gives memory, system log, new debug.
void NLogger::replaceOutput(NSmartPtr<NLoggerOutput>& role, NLoggerOutput* output)
{
    NMutexLocker lock(m_mutex);
    if (role) {
        for (uint64_t i = 0; i < m_outputs->count(); ++i) {
            if (m_outputs->objectAtIndexNR(i) == role.get()) {
                m_outputs->removeObjectAtIndex(i);
                break;
            }
        }
        role = nullptr;
    }
    if (output) {
        role = output;
        m_outputs->addObject(output);
    }
}

void NLogger::setLogDebug(NLoggerOutput* output) { replaceOutput(m_debugOutput, output); }

void NLogger::setLogStdErr(NLoggerOutput* output) { replaceOutput(m_stdErrOutput, output); }

void NLogger::setLogStdOut(NLoggerOutput* output) { replaceOutput(m_stdOutOutput, output); }

void NLogger::setLogMemoryEnabled(int64_t lines)
{
    // The temporary lives until the call returns, by which time the role holds its own reference.
    // Lines kept by a replaced memory output can no longer be reached through lines().
    replaceOutput(m_memoryOutput, lines > 0 ? NNew<NLoggerOutputMemory>(lines).get() : nullptr);
}

void NLogger::setLogLevelMacOSX(NLogLevel level)
{
    replaceOutput(m_osLogOutput, level > 0 ? NNew<NLoggerOutputOSLog>(level).get() : nullptr);
}

NLogLevel NLogger::logLevelMacOSX()
{
    NMutexLocker lock(m_mutex);
    return m_osLogOutput ? m_osLogOutput->level() : 0;
}

// These outputs have no role, so the setters do not replace them. Null is ignored and still
// answers 0, and an output added twice gets each line twice.
NResult NLogger::addLogOutput(NLoggerOutput* output)
{
    NMutexLocker lock(m_mutex);
    if (output)
        m_outputs->addObject(output);
    return 0;
}

void NLogger::disableModuleLog(NString* module)
{
    if (!module)
        return;
    NMutexLocker lock(m_mutex);
    if (!m_disabledModules)
        m_disabledModules = NMutableSet::mutableSet();
    m_disabledModules->addObject(module);
}

NSmartPtr<NArray> NLogger::lines()
{
    NMutexLocker lock(m_mutex);
    if (!m_memoryOutput)
        return nullptr;
    // Copied under the lock, because later lines go on changing the memory output's own array.
    return NArray::arrayWithArray(static_cast<NLoggerOutputMemory*>(m_memoryOutput.get())->linesNR());
}

NSmartPtr<NLoggerOutput> NLogger::loggerOutputStream(NLogLevel level, NOutputStream* stream)
{
    return NNew<NLoggerOutputStream>(level, stream);
}

NSmartPtr<NLoggerOutput> NLogger::loggerOutputFile(NLogLevel level, NString* path)
{
    // Updating is tried first so that an existing file is continued; opening for writing is the
    // fallback that creates one.
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForUpdatingAtPath(path);
    if (!handle)
        handle = NFileHandle::fileHandleForWritingAtPath(path);
    NSmartPtr<NFileOutputStream> stream = NFileOutputStream::streamWithFileHandle(handle);
    if (!stream)
        return nullptr;
    return NNew<NLoggerOutputStream>(level, stream);
}

// ------------------------------------------------------------ free functions

void NModuleLogV(const char* module, const void* object, NLogLevel level, const char* format, va_list args)
{
    // The argument order differs from logV, which takes the level first. The returned pointer
    // keeps the logger alive for the call even if another thread drops the default.
    NLogger::defaultLogger()->logV(level, module, object, format, args);
}

void NModuleLog(const char* module, const void* object, NLogLevel level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NModuleLogV(module, object, level, format, args);
    va_end(args);
}

void NModuleLogAction(const char* module, const void* object, const char* format, ...)
{
    // The prefix holds no percent sign, so the arguments still match: "open %s" becomes ">>>>>>>>
    // action: open %s". A null format leaves the prefix alone.
    std::string actionFormat = ">>>>>>>> action: ";
    actionFormat += format ? format : "";
    va_list args;
    va_start(args, format);
    NModuleLogV(module, object, NLogLevelWarning, actionFormat.c_str(), args);
    va_end(args);
}

void NModuleDescribe(const char* module, const void* object, NLogLevel level, NObject* described)
{
    // "%N" is not a standard printf conversion, so the line depends on the foundation's own
    // formatter.
    NModuleLog(module, object, level, "%N", described);
}

void NModulePrintBytes(const char* module, const void* object, NLogLevel level, const void* bytes, uint64_t length)
{
    struct Context {
        NLogger* logger;
        const char* module;
        const void* object;
        NLogLevel level;
    };
    // Held for the whole dump, so every row goes to the same logger. Each row is a separate logA
    // call, and lines of other threads may fall between them.
    NSmartPtr<NLogger> logger = NLogger::defaultLogger();
    Context context = {logger.get(), module, object, level};
    NDebugHexDumpLines(
        bytes, length,
        [](const char* text, void* data) {
            Context* line = static_cast<Context*>(data);
            // The text goes in as an argument, since a percent sign in it would otherwise be read
            // as a conversion.
            line->logger->logA(line->level, line->module, line->object, "%s", text);
        },
        &context);
}
