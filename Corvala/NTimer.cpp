/*
 * Posts a delayed selector for tick to the run loop found at construction, and each tick of a
 * repeating timer posts the next. The mutex guards the invalidated flag, which is what ends the
 * chain.
 */
#include "NTimer.h"

#include "NDebug.h"
#include "NThread.h"

N_DEFINE_CLASSNAME(NTimer);

NTimer::NTimer(double seconds, Callback* callback, bool repeats, NObject* userInfo)
    : m_interval(seconds), m_callback(callback), m_repeats(repeats), m_invalidated(false), m_userInfo(userInfo),
      m_runLoop(NRunLoop::runLoop())
{
}

NSmartPtr<NTimer> NTimer::timer(double seconds, Callback* callback, bool repeats, NObject* userInfo)
{
    NAssert(callback != nullptr, "fail");
    NSmartPtr<NTimer> timer(new NTimer(seconds, callback, repeats, userInfo));
    // A null run loop stands for the main thread, so it is accepted only where there is no current
    // NThread.
    NAssert(!NThread::currentThread() || timer->m_runLoop, "must be main thread");
    timer->schedule();
    return timer;
}

void NTimer::schedule()
{
    NObject::performSelectorAfterDelay(new NSelector0<NTimer>(this, &NTimer::tick), m_runLoop.get(), m_interval);
}

void NTimer::tick()
{
    NSmartPtr<Callback> callback;
    {
        NMutexLocker lock(m_mutex);
        if (m_invalidated)
            return;
        callback = m_callback;
    }
    // Performed outside the lock, so a slow callback does not block other threads that call
    // invalidate or isValid. The flag is read again afterwards because the callback may have
    // invalidated the timer.
    callback->perform(this);
    NMutexLocker lock(m_mutex);
    if (m_repeats && !m_invalidated)
        schedule();
}

void NTimer::invalidate()
{
    NMutexLocker lock(m_mutex);
    // A run already posted is not withdrawn; it still arrives, finds the flag set and returns
    // without calling back.
    m_invalidated = true;
}

bool NTimer::isValid()
{
    NMutexLocker lock(m_mutex);
    return !m_invalidated;
}

NSmartPtr<NObject> NTimer::userInfo()
{
    NMutexLocker lock(m_mutex);
    return m_userInfo;
}
