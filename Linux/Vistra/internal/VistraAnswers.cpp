/*
 * Keeps each thread's open call scopes as a chain, newest first. The newest alone decides what
 * becomes of an exception thrown by an answer. Opening a scope puts it at the head and closing it
 * restores the one before, so scopes must close in reverse order of opening.
 */
#include "VistraAnswers.h"

#include <mutex>
#include <set>
#include <string>

#include "NDebug.h"

namespace vistra::internal {

namespace {

thread_local CallScope* t_scope = nullptr;

// Said once per question for the process.
void logOnce(const char* question, const std::string& what)
{
    static std::mutex mutex;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The insert reports false for a question already told; the lock is released before the
        // logging.
        if (!told.insert(question).second)
            return;
    }
    NLogImpl("Vistra: the answer to %s threw (%s) where no call of the application could take the exception; "
             "it is taken as no answer",
             question, what.c_str());
}

std::string describe(const std::exception_ptr& thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "not a std::exception";
    }
}

} // namespace

CallScope::CallScope() : m_outer(t_scope) { t_scope = this; }

CallScope::~CallScope() { t_scope = m_outer; }

void answerThrew(const char* question)
{
    std::exception_ptr thrown = std::current_exception();
    CallScope* scope = t_scope;
    if (scope && !scope->m_coreRuns)
        std::rethrow_exception(thrown);
    if (scope) {
        // Later exceptions are dropped while one is pending, since runCore can throw only one.
        if (!scope->m_pending)
            scope->m_pending = thrown;
        return;
    }
    logOnce(question, describe(thrown));
}

} // namespace vistra::internal
