/*
 * Turns a relative timeout into an absolute deadline for a pthread condition variable, which gives
 * up the caller's mutex while it sleeps and takes it again before wait returns.
 */
#include "NCondition.h"

#include <cerrno>
#include <cmath>
#include <ctime>

N_DEFINE_CLASSNAME(NCondition);

NConditionInline::NConditionInline()
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // Must be the clock that wait reads, because pthread_cond_timedwait measures the deadline on
    // the condition's own clock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

NConditionInline::~NConditionInline() { pthread_cond_destroy(&m_condition); }

NResult NConditionInline::wait(NMutexInlineRec& mutex, double timeout)
{
    if (timeout < 0)
        return pthread_cond_wait(&m_condition, mutex.systemMutex()) == 0 ? NResultOK : NResultFail;
    if (timeout == 0)
        return NResultTimeout;
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    double whole = std::floor(timeout);
    if (whole > 1e12)
        whole = 1e12; // far enough in the future, and no overflow
    deadline.tv_sec += time_t(whole);
    deadline.tv_nsec += long((timeout - std::floor(timeout)) * 1e9);
    // A timespec needs less than 10^9 nanoseconds: 0.7 s on the clock plus 0.5 s makes 1.2 s,
    // carried as one second and 0.2.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int error = pthread_cond_timedwait(&m_condition, mutex.systemMutex(), &deadline);
    if (error == 0)
        return 0;
    return error == ETIMEDOUT ? NResultTimeout : NResultFail;
}

void NConditionInline::signal() { pthread_cond_broadcast(&m_condition); }

NSmartPtr<NCondition> NCondition::condition() { return NNew<NCondition>(); }
