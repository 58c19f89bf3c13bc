/*
 * Keeps the state that threads share with their controllers: a dictionary, the cancelled and
 * finished flags and the objects to cancel, with one mutex for all of it. Cancelling is
 * cooperative: it sets a flag, stops the run loop and notifies the registered objects, while the
 * thread's body has to poll the flag itself. New threads are made as the POSIX subclass, and the
 * static queries read a thread-local pointer.
 */
#include "NThread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <pthread.h>

#include "Linux/NMainThreadDispatcher.h"
#include "NDebug.h"
#include "NMutableDictionary.h"
#include "NRunLoop.h"
#include "NString.h"
#include "Posix/NThreadPosix.h"

N_DEFINE_CLASSNAME(NThread);

// The NThread running on this system thread; cleared before the body lets
// go of the thread object.
static thread_local NThread* t_currentThread = nullptr;

// Only the pointer to the name is kept, not a copy, so the text must stay valid as long as the
// thread object can be asked for it.
NThread::NThread(const char* name)
    : m_threadDictionary(NMutableDictionary::mutableDictionary()), m_cancelled(false), m_finished(false), m_name(name)
{
}

NThread::~NThread() {}

bool NThread::isMainThread() { return NMainThreadDispatcher::isMainThread(); }

uint64_t NThread::currentThreadID() { return uint64_t(pthread_self()); }

void NThread::setCurrentThread(NThread* thread) { t_currentThread = thread; }

NSmartPtr<NThread> NThread::currentThread() { return t_currentThread; }

const char* NThread::currentThreadName()
{
    NThread* thread = t_currentThread;
    const char* name = thread ? thread->name() : nullptr;
    return name ? name : "Main";
}

// A system thread without an NThread counts as not cancelled, so shared code can poll here from
// any thread.
bool NThread::isCurrentCancelled()
{
    NThread* thread = t_currentThread;
    return thread ? thread->isCancelled() : false;
}

void NThread::sleep(double seconds)
{
    // Written as a negation so that NaN, for which every comparison is false, returns here as well
    // as zero and negative times.
    if (!(seconds > 0))
        return;
    struct timespec remaining;
    double whole = std::floor(seconds);
    // The cap keeps the conversion within the range of a 64-bit time_t. For 2.25 seconds the two
    // fields become 2 and 250000000.
    remaining.tv_sec = whole > 1e15 ? time_t(1e15) : time_t(whole);
    remaining.tv_nsec = long((seconds - whole) * 1e9);
    // An interrupted nanosleep stores the time left in its second argument, here the same
    // variable, so each retry sleeps only the rest. Other errors end the loop.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {}
}

NSmartPtr<NThread> NThread::thread(const char* name, bool retainTarget)
{
    return NSmartPtr<NThread>(new NThreadPosix(name, retainTarget));
}

NSmartPtr<NThread> NThread::threadWithSelector(NSelector* selector, const char* name, bool retainTarget)
{
    NSmartPtr<NThread> result = thread(name, retainTarget);
    result->setSelector(selector);
    return result;
}

NResult NThread::setPriority(NThreadPriority) { return NResultNotImplemented; }

const char* NThread::name() { return m_name; }

void NThread::setName(const char*) {}

// The lock covers only fetching the pointer. To use the dictionary while other threads may, hold
// lockThreadDictionary around the work.
NSmartPtr<NMutableDictionary> NThread::threadDictionary()
{
    NMutexLocker lock(m_mutex);
    return m_threadDictionary;
}

// This mutex also guards the flags and the cancellables, so cancel and isCancelled on other
// threads wait until the dictionary is unlocked.
void NThread::lockThreadDictionary() { m_mutex.lock(); }

void NThread::unlockThreadDictionary() { m_mutex.unlock(); }

void NThread::registerCancellable(MCancellable* cancellable)
{
    NMutexLocker lock(m_mutex);
    for (const auto& registered : m_cancellables)
        NAssert(registered.get() != cancellable, "already registered");
    m_cancellables.emplace_back(cancellable);
}

void NThread::unregisterCancellable(MCancellable* cancellable)
{
    NMutexLocker lock(m_mutex);
    auto found =
        std::find_if(m_cancellables.begin(), m_cancellables.end(),
                     [&](const NSmartPtr<MCancellable>& registered) { return registered.get() == cancellable; });
    NAssert(found != m_cancellables.end(), "not registered!");
    m_cancellables.erase(found);
}

void NThread::cancel()
{
    // Working on a copy lets a cancellable unregister itself during its cancel call without
    // upsetting the loop. In turn, an object unregistered after the copy was made still gets that
    // call.
    std::vector<NSmartPtr<MCancellable>> toCancel;
    NSmartPtr<NRunLoop> runLoop;
    {
        NMutexLocker lock(m_mutex);
        m_cancelled = true;
        runLoop = m_threadDictionary->objectForKey<NRunLoop>(NSTR("--runloop--"));
        toCancel = m_cancellables;
    }
    // The thread's run loop stops, then each cancellable is cancelled, each
    // held by a reference for its call; none is called under the lock.
    if (runLoop)
        runLoop->stop();
    for (const auto& cancellable : toCancel)
        cancellable->cancel();
}

bool NThread::isCancelled()
{
    NMutexLocker lock(m_mutex);
    return m_cancelled;
}

bool NThread::isFinished()
{
    NMutexLocker lock(m_mutex);
    return m_finished;
}

void NThread::setFinished()
{
    NMutexLocker lock(m_mutex);
    m_finished = true;
}
