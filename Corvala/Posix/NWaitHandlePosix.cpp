/*
 * A manual-reset event built on a pipe: signal() writes a byte, reset() reads it back, and wait()
 * polls the read end without consuming anything, so every waiter is let through until the reset.
 * m_signalled keeps the pipe at one byte at most. init() has to succeed before the handle is used.
 */
#include "NWaitHandlePosix.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "NModuleLog.h"
#include "NResultPosix.h"

N_DEFINE_CLASSNAME(NWaitHandlePosix);

namespace {
double monotonicSeconds()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + time.tv_nsec / 1e9;
}
} // namespace

NWaitHandlePosix::~NWaitHandlePosix()
{
    if (m_readDescriptor >= 0)
        ::close(m_readDescriptor);
    if (m_writeDescriptor >= 0)
        ::close(m_writeDescriptor);
}

// The pipe's write end is never without its read end (both live and die
// together here), so a write cannot raise SIGPIPE and no option is needed
// against it.
NResult NWaitHandlePosix::init()
{
    int descriptors[2];
    if (pipe2(descriptors, O_CLOEXEC) != 0) {
        // Taken before logging, which could change errno.
        NResult result = NResultPosix::fromErrno();
        NModuleLog("NWaitHandlePosix", this, NLogLevelDetail, "pipe fail %d", int(result));
        return result;
    }
    NMutexLocker lock(m_mutex);
    m_readDescriptor = descriptors[0];
    m_writeDescriptor = descriptors[1];
    return 0;
}

void NWaitHandlePosix::signal()
{
    NMutexLocker lock(m_mutex);
    if (m_signalled)
        return;
    m_signalled = true;
    unsigned char byte = 0;
    ssize_t written;
    do
        written = ::write(m_writeDescriptor, &byte, 1);
    while (written < 0 && errno == EINTR);
    if (written != 1)
        NModuleLog("NWaitHandlePosix", this, NLogLevelDetail, "wait handle signal fail %d", int(written));
}

void NWaitHandlePosix::reset()
{
    NMutexLocker lock(m_mutex);
    // The pipe is blocking, so reading it while empty would hang with the lock held.
    if (!m_signalled)
        return;
    m_signalled = false;
    unsigned char byte;
    while (::read(m_readDescriptor, &byte, 1) < 0 && errno == EINTR) {}
}

int NWaitHandlePosix::pollMilliseconds(double seconds)
{
    if (std::isnan(seconds) || seconds < 0)
        return -1;
    // Rounding up turns 0.0004 s into 1 ms; truncation would give 0 and no wait. The limit is
    // applied before the cast, since converting a too large double to int is undefined.
    double milliseconds = std::ceil(seconds * 1000);
    return milliseconds >= double(INT_MAX) ? INT_MAX : int(milliseconds);
}

NResult NWaitHandlePosix::wait(double seconds)
{
    // The lock covers just this copy; held during poll, it would keep signal() out and the wait
    // could not end.
    int descriptor;
    {
        NMutexLocker lock(m_mutex);
        descriptor = m_readDescriptor;
    }
    // Measured on the monotonic clock, so setting the system time does not stretch or shorten the
    // wait.
    double deadline = monotonicSeconds() + (seconds > 0 ? seconds : 0);
    struct pollfd entry;
    int ready;
    for (;;) {
        entry = {descriptor, POLLIN, 0};
        ready = poll(&entry, 1, pollMilliseconds(seconds));
        if (ready >= 0 || errno != EINTR)
            break;
        // A signal cut the wait short: wait again for the time left.
        if (seconds >= 0) {
            seconds = deadline - monotonicSeconds();
            if (seconds < 0)
                seconds = 0;
        }
    }
    if (ready <= 0)
        return NResultTimeout;
    return (entry.revents & POLLIN) ? 0 : NResultFail;
}

int64_t NWaitHandlePosix::nativeHandle()
{
    NMutexLocker lock(m_mutex);
    return m_readDescriptor;
}
