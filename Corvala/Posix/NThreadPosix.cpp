/*
 * Runs an NSelector on a POSIX thread. start() creates the thread and hands it a counted reference
 * to this object; threadBody() adopts that reference, makes the object current, performs the
 * selector, marks the object finished and detaches. m_mutex guards the selector, handle, priority
 * and flags. A pthread may be joined or detached once, so m_joined records that detach() or
 * waitForTermination() has claimed the handle, and whichever comes second leaves it alone.
 */
#include "NThreadPosix.h"

#include <cstring>
#include <sched.h>

#include "NClassFactory.h"
#include "NDebug.h"
#include "NSelector.h"

N_DEFINE_CLASSNAME(NThreadPosix);

NThreadPosix::NThreadPosix(const char* name, bool retainTarget)
    : NInherits(name), m_handle(), m_retainTarget(retainTarget), m_started(false), m_joined(false), m_priority(1)
{
}

NThreadPosix::~NThreadPosix()
{
    // The state is copied so the lock is free again before detach() or waitForTermination() takes
    // it. A thread cannot join itself, so when the last reference is dropped on the thread's own
    // stack it detaches instead.
    bool running;
    pthread_t handle;
    {
        NMutexLocker lock(m_mutex);
        running = m_started && !m_joined;
        handle = m_handle;
    }
    if (running) {
        if (pthread_equal(handle, pthread_self()))
            detach();
        else
            waitForTermination();
    }
}

NSmartPtr<NSelector> NThreadPosix::selector()
{
    NMutexLocker lock(m_mutex);
    return m_selector;
}

void NThreadPosix::setSelector(NSelector* selector)
{
    NMutexLocker lock(m_mutex);
    m_selector = selector;
}

// Priority 0 asks for the highest round-robin priority; any other value
// keeps (or returns to) the system's normal scheduling.
NResult NThreadPosix::applyPriority()
{
    // Expects m_mutex held and m_handle set by pthread_create. The zeroed priority is the value
    // SCHED_OTHER requires.
    struct sched_param parameters;
    memset(&parameters, 0, sizeof(parameters));
    int policy = SCHED_OTHER;
    if (m_priority == 0) {
        policy = SCHED_RR;
        parameters.sched_priority = sched_get_priority_max(SCHED_RR);
    }
    int error = pthread_setschedparam(m_handle, policy, &parameters);
    if (error != 0) {
        NModuleLog("ThreadPosix", this, NLogLevelDetail, "NThread::setPriority %d error %d", m_priority, error);
        return NResultFail;
    }
    return 0;
}

NResult NThreadPosix::setPriority(NThreadPriority priority)
{
    NMutexLocker lock(m_mutex);
    m_priority = priority;
    return m_started ? applyPriority() : 0;
}

void NThreadPosix::start()
{
    // Held until m_handle and m_started are set. The new thread needs this lock in selector()
    // before it does anything else, so it cannot reach detach() while they are still unset.
    NMutexLocker lock(m_mutex);
    if (m_started)
        return;
    if (m_retainTarget) {
        NAssert(m_selector != nullptr, "thread started without a selector");
        m_selector->retainTarget();
        NClassFactory::registerThread(this);
    }
    // The body holds its own reference from the start, so the thread object
    // outlives whoever started it.
    retain();
    int error = pthread_create(&m_handle, nullptr, threadBody, this);
    if (error != 0) {
        // No body will run to adopt the reference, so it is given back here, as are the target and
        // the registration. m_started stays false, so start() may be tried again.
        release();
        char text[128];
        NModuleLog("ThreadPosix", this, NLogLevelDetail, "failed to create thread with reason %s",
                   strerror_r(error, text, sizeof(text)));
        if (m_retainTarget) {
            m_selector->releaseTarget();
            NClassFactory::unregisterThread(this);
        }
        return;
    }
    m_started = true;
    if (m_priority != 1)
        applyPriority();
}

void NThreadPosix::setName(const char* name)
{
    if (!name)
        return;
    // The system keeps 15 bytes; cut on a character boundary.
    char systemName[16];
    // With 14 ASCII letters and a two-byte "é", length starts at 15; name[15] is a continuation
    // byte, so it drops to 14 and the whole letter goes.
    size_t length = strnlen(name, 15);
    while (length > 0 && length < strlen(name) && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    memcpy(systemName, name, length);
    systemName[length] = 0;
    pthread_setname_np(pthread_self(), systemName);
}

void NThreadPosix::perform(NSelector* selector)
{
    if (selector)
        selector->perform();
}

void* NThreadPosix::threadBody(void* argument)
{
    // Adopt the reference that start() took for us.
    NSmartPtr<NThreadPosix> thread = NSmartPtr<NThreadPosix>::adopt(static_cast<NThreadPosix*>(argument));
    // This copy serves both perform() and releaseTarget(), so a setSelector() during the run
    // affects neither.
    NSmartPtr<NSelector> selector = thread->selector();
    bool retainTarget = thread->m_retainTarget;
    setCurrentThread(thread);
    thread->setName(thread->name());
    perform(selector);
    if (retainTarget && selector)
        selector->releaseTarget();
    thread->setFinished();
    thread->detach();
    if (retainTarget)
        NClassFactory::unregisterThread(thread);
    setCurrentThread(nullptr);
    return nullptr;
}

void NThreadPosix::detach()
{
    NMutexLocker lock(m_mutex);
    if (m_started && !m_joined) {
        m_joined = true;
        pthread_detach(m_handle);
    }
}

void NThreadPosix::waitForTermination()
{
    bool started, joined;
    pthread_t handle;
    {
        NMutexLocker lock(m_mutex);
        started = m_started;
        joined = m_joined;
        handle = m_handle;
        m_joined = true;
    }
    NAssert(!started || !pthread_equal(handle, pthread_self()), "Waiting for self!");
    if (!started || joined) {
        NModuleLog("ThreadPosix", this, NLogLevelDetail, "skipping join %d created %d joined", started, joined);
        return;
    }
    // Joined without the lock, because the finishing body takes it in detach() and would otherwise
    // never end.
    int error = pthread_join(handle, nullptr);
    if (error != 0)
        NModuleLog("ThreadPosix", this, NLogLevelDetail, "join %x error %d", unsigned(handle), error);
}
