// Condition variables. Deadlines are measured on the monotonic clock, so
// changing the wall clock never shortens or stretches a wait.
#pragma once

#include <pthread.h>

#include "NMutexInlineRec.h"
#include "NResult.h"

class NConditionInline {
public:
    NConditionInline();
    ~NConditionInline();
    NConditionInline(const NConditionInline&) = delete;
    NConditionInline& operator=(const NConditionInline&) = delete;

    // Waits with the mutex (held once by the caller): a negative timeout
    // waits without limit; 0 gives -2 at once; otherwise 0 when woken
    // (spurious wake-ups included), -2 on timeout, -1 on another error.
    NResult wait(NMutexInlineRec& mutex, double timeout);
    // Wakes every waiter.
    void signal();

private:
    pthread_cond_t m_condition;
};

N_DECLARE_CLASSNAME(NCondition);

class NCondition : public NInherits<NCondition, NObject, NCondition_className> {
public:
    static NSmartPtr<NCondition> condition();
    NResult wait(NMutexInlineRec& mutex, double timeout) { return m_condition.wait(mutex, timeout); }
    NResult wait(NMutex* mutex, double timeout) { return m_condition.wait(mutex->inlineMutex(), timeout); }
    void signal() { m_condition.signal(); }

private:
    NConditionInline m_condition;
};
