/*
 * Keeps one loop per thread in a thread-local pointer and one shared, mutex-guarded cache for the
 * main thread, and implements the timer record that owns a scheduled timer.
 */
#include "NRunLoop.h"

#include "NClassFactory.h"
#include "NDebug.h"
#include "NMutexInlineRec.h"

N_DEFINE_CLASSNAME(NRunLoop);

namespace {

// The main thread's cached loop and its mutex, made before main and
// released at exit.
struct MainThreadRunLoopCache {
    NMutexInlineRec mutex;
    NSmartPtr<NRunLoop> loop;
};
MainThreadRunLoopCache s_mainThreadRunLoop;

// The loop the calling thread made; released when the thread ends.
thread_local NSmartPtr<NRunLoop> t_currentRunLoop;

} // namespace

NSmartPtr<NRunLoop> NRunLoop::runLoop()
{
    if (t_currentRunLoop)
        return t_currentRunLoop;
    return NClassFactory::instance<NRunLoop>();
}

NSmartPtr<NRunLoop> NRunLoop::runLoopForMainThread()
{
    // Held across the check and the creation, so that two threads cannot both fill the cache. A
    // null from the factory is not remembered: the next call asks again.
    NMutexLocker lock(s_mainThreadRunLoop.mutex);
    if (!s_mainThreadRunLoop.loop)
        s_mainThreadRunLoop.loop = NClassFactory::instance<NRunLoop>();
    return s_mainThreadRunLoop.loop;
}

void NRunLoop::cleanMainThreadRunLoop()
{
    // Declared before the lock and so destroyed after it: the cache's reference is dropped with
    // the mutex free.
    NSmartPtr<NRunLoop> released;
    NMutexLocker lock(s_mainThreadRunLoop.mutex);
    released = std::move(s_mainThreadRunLoop.loop);
}

void NRunLoop::setCurrentThreadRunLoop(NRunLoop* loop)
{
    // Null clears the loop; replacing one directly aborts.
    NAssert(!t_currentRunLoop || !loop, "the thread has a run loop already");
    t_currentRunLoop = loop;
}

// ------------------------------------------------------------ NRunLoopTimer

NRunLoopTimer::NRunLoopTimer(NRunLoop* loop, int64_t id) : runLoop(loop), timerId(id) {}

NRunLoopTimer::NRunLoopTimer(NRunLoopTimer&& other) noexcept : runLoop(std::move(other.runLoop)), timerId(other.timerId)
{
    // Leaves the source empty, so its destructor does not remove the timer that moved here.
    other.timerId = -1;
}

NRunLoopTimer& NRunLoopTimer::operator=(NRunLoopTimer&& other) noexcept
{
    if (this != &other) {
        stop();
        runLoop = std::move(other.runLoop);
        timerId = other.timerId;
        other.timerId = -1;
    }
    return *this;
}

NRunLoopTimer::~NRunLoopTimer() { stop(); }

void NRunLoopTimer::stop()
{
    if (timerId < 0)
        return;
    if (runLoop)
        runLoop->removeTimer(timerId);
    // Cleared so that a second stop, or the destructor, does nothing.
    runLoop = nullptr;
    timerId = -1;
}
