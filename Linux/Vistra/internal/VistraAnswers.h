// What becomes of an exception that an application's data source or
// delegate throws from an answer the chart asked for.
//
// A public call of the application that asks (a data refresh, relayout,
// flushChanges) opens a CallScope on its thread. Within it, a question
// asked before the core works (the bridge filling its caches) lets the
// exception go on at once: the call ends there, before the core changed
// anything. A question the core asks while it works (runCore) is taken as
// no answer, so that the core finishes in a sound state, and the first
// such exception is thrown again once the core has returned. Without a
// scope on the thread (a layout or frame of the main thread's own ticks,
// a streamData handed to the main thread's queue) no caller could take
// the exception: it is logged once per question, naming it, and the
// question is taken as not answered.
//
// Scopes nest (an answer may refresh another chart); each belongs to its
// thread.
#pragma once

#include <exception>
#include <utility>

namespace vistra::internal {

class CallScope {
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // Runs the core's part of the call; an exception an answer threw
    // meanwhile is thrown when it has returned.
    template <class F> void runCore(F&& core)
    {
        const bool was = m_coreRuns;
        m_coreRuns = true;
        try {
            std::forward<F>(core)();
        } catch (...) {
            m_coreRuns = was;
            throw;
        }
        m_coreRuns = was;
        if (!m_coreRuns && m_pending)
            std::rethrow_exception(std::exchange(m_pending, nullptr));
    }

private:
    friend void answerThrew(const char* question);
    CallScope* m_outer;
    bool m_coreRuns = false;
    std::exception_ptr m_pending;
};

// Called from a catch block: throws the exception on, keeps it for the
// scope, or logs it once for the question (see above). Returns when the
// question is to be taken as not answered.
void answerThrew(const char* question);

// The answer of `ask`, or `none` when it threw and no caller takes the
// exception.
template <class T, class F> T answer(const char* question, F&& ask, T none)
{
    try {
        return std::forward<F>(ask)();
    } catch (...) {
        answerThrew(question);
        return none;
    }
}

// The same for a question whose answer the asked object keeps itself.
template <class F> void answer(const char* question, F&& ask)
{
    try {
        std::forward<F>(ask)();
    } catch (...) {
        answerThrew(question);
    }
}

} // namespace vistra::internal
