#include "NFileHandlePosix.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NDebug.h"
#include "NResultPosix.h"
#include "NString.h"
#include "NTime.h"

N_DEFINE_CLASSNAME(NFileHandlePosix);

namespace {

double monotonicSeconds() { return double(NTime::monotonicTime()) / 1e6; }

// One write(2) that cannot raise SIGPIPE: the signal is blocked for the
// call, and one that this write raised is taken back before the previous
// mask returns. The signal goes to the writing thread, so no other thread
// sees it.
ssize_t writeWithoutSigpipe(int descriptor, const void* bytes, size_t length)
{
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    bool alreadyPending = sigismember(&pending, SIGPIPE);
    ssize_t written = ::write(descriptor, bytes, length);
    int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        struct timespec noWait = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {}
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// True when a read would not wait: data, the end, or an error is there.
bool readableNow(int descriptor)
{
    struct pollfd entry = {descriptor, POLLIN, 0};
    return poll(&entry, 1, 0) > 0;
}

} // namespace

NFileHandlePosix::NFileHandlePosix() : m_ownsDescriptor(true), m_descriptor(-1), m_readMayWait(true) {}

NFileHandlePosix::~NFileHandlePosix()
{
    if (m_descriptor >= 0 && m_ownsDescriptor)
        ::close(m_descriptor);
}

void NFileHandlePosix::setDescriptor(int descriptor)
{
    m_descriptor = descriptor;
    // Regular files and block devices never make a read wait, and a
    // write-only descriptor fails its reads at once.
    struct stat info;
    bool neverWaits = fstat(descriptor, &info) == 0 && (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode));
    int flags = fcntl(descriptor, F_GETFL);
    m_readMayWait = !neverWaits && !(flags >= 0 && (flags & O_ACCMODE) == O_WRONLY);
}

NResult NFileHandlePosix::openPath(NString* path, int flags)
{
    NMutexLocker lock(m_mutex);
    NAssert(m_descriptor == -1, "");
    const char* systemPath = path ? path->fileSystemRepresentation() : nullptr;
    if (!systemPath)
        return NResultInvalidArguments;
    int descriptor;
    do
        descriptor = ::open(systemPath, flags | O_CLOEXEC, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return NResultPosix::fromErrno();
    m_ownsDescriptor = true;
    setDescriptor(descriptor);
    return 0;
}

NResult NFileHandlePosix::initForRead(NString* path) { return openPath(path, O_RDONLY); }

NResult NFileHandlePosix::initForWrite(NString* path) { return openPath(path, O_WRONLY | O_CREAT | O_TRUNC); }

NResult NFileHandlePosix::initForUpdate(NString* path) { return openPath(path, O_WRONLY | O_APPEND); }

NResult NFileHandlePosix::initWithFileHandle(int descriptor, bool owns)
{
    NMutexLocker lock(m_mutex);
    NAssert(m_descriptor == -1, "");
    m_ownsDescriptor = owns;
    setDescriptor(descriptor);
    return 0;
}

NResult NFileHandlePosix::pollReadWithTimeout(double seconds)
{
    NMutexLocker lock(m_mutex);
    if (m_descriptor < 0)
        return NResultNotReady;
    double start = monotonicSeconds();
    struct pollfd entry;
    int ready;
    int error = 0;
    for (;;) {
        // A negative limit waits without one, still in slices.
        double slice = kWaitSlice;
        if (seconds >= 0) {
            double left = seconds - (monotonicSeconds() - start);
            slice = left < slice ? (left > 0 ? left : 0) : slice;
        }
        entry = {m_descriptor, POLLIN, 0};
        m_mutex.unlock();
        ready = poll(&entry, 1, int(slice * 1000));
        error = errno;
        m_mutex.lock();
        if (m_descriptor < 0)
            return NResultCancelled;
        bool timeUp = seconds >= 0 && monotonicSeconds() - start >= seconds;
        if (ready > 0 || (ready < 0 && error != EINTR) || timeUp)
            break;
    }
    if (ready == 0 || ready < 0)
        return ready == 0 || error == EINTR ? NResultSocketEmpty : NResultPosix::fromErrnoCode(error);
    if (entry.revents & POLLIN)
        return 0;
    if (entry.revents & (POLLERR | POLLNVAL))
        return NResultFail;
    if (entry.revents & POLLHUP)
        return NResultEOF;
    NAssert(false, "unknown poll state");
    return 0;
}

NResult NFileHandlePosix::read(void* buffer, uint64_t length, uint64_t* count)
{
    if (count)
        *count = 0;
    ssize_t n;
    int error = 0;
    {
        NMutexLocker lock(m_mutex);
        if (m_descriptor < 0)
            return NResultFail;
        if (length == 0)
            return 0;
        // Wait for something to read with the mutex free; the read itself
        // then runs under the mutex and does not wait.
        while (m_readMayWait && !readableNow(m_descriptor)) {
            struct pollfd entry = {m_descriptor, POLLIN, 0};
            m_mutex.unlock();
            poll(&entry, 1, int(kWaitSlice * 1000));
            m_mutex.lock();
            if (m_descriptor < 0)
                return NResultCancelled;
        }
        do
            n = ::read(m_descriptor, buffer, length > SSIZE_MAX ? SSIZE_MAX : size_t(length));
        while (n < 0 && errno == EINTR);
        if (n < 0)
            error = errno;
    }
    // Mapped without the mutex: an error number without a mapping is logged,
    // and the log may write through this very handle on another thread.
    if (n < 0)
        return NResultPosix::fromErrnoCode(error);
    if (count)
        *count = uint64_t(n);
    return n == 0 ? NResultEOF : 0;
}

NResult NFileHandlePosix::write(const void* bytes, uint64_t length, uint64_t* count)
{
    const char* next = static_cast<const char*>(bytes);
    uint64_t done = 0;
    int error = 0;
    {
        NMutexLocker lock(m_mutex);
        if (m_descriptor < 0)
            return NResultFail;
        while (done < length) {
            uint64_t left = length - done;
            ssize_t n = writeWithoutSigpipe(m_descriptor, next + done, left > SSIZE_MAX ? SSIZE_MAX : size_t(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                error = errno;
                break;
            }
            done += uint64_t(n);
        }
    }
    if (count)
        *count = done;
    // Mapped without the mutex, as in read.
    return error ? NResultPosix::fromErrnoCode(error) : 0;
}

int64_t NFileHandlePosix::seekToEndOfFile()
{
    NMutexLocker lock(m_mutex);
    if (m_descriptor < 0)
        return -1;
    return int64_t(lseek(m_descriptor, 0, SEEK_END));
}

NResult NFileHandlePosix::seekToFileOffset(uint64_t offset)
{
    NMutexLocker lock(m_mutex);
    if (m_descriptor < 0)
        return NResultFail;
    return lseek(m_descriptor, off_t(offset), SEEK_SET) < 0 ? NResultFail : 0;
}

int64_t NFileHandlePosix::offsetInFile()
{
    NMutexLocker lock(m_mutex);
    if (m_descriptor < 0)
        return -1;
    return int64_t(lseek(m_descriptor, 0, SEEK_CUR));
}

NResult NFileHandlePosix::truncateFileAtOffset(uint64_t) { return NResultFail; }

NResult NFileHandlePosix::synchronizeFile()
{
    int error = 0;
    {
        NMutexLocker lock(m_mutex);
        if (m_descriptor < 0)
            return NResultFail;
        if (fsync(m_descriptor) != 0)
            error = errno;
    }
    return error ? NResultPosix::fromErrnoCode(error) : 0;
}

NResult NFileHandlePosix::closeFile()
{
    int descriptor;
    {
        NMutexLocker lock(m_mutex);
        if (m_descriptor < 0)
            return NResultFail;
        descriptor = m_descriptor;
        // A descriptor the handle does not own stays open for its owner.
        m_descriptor = -1;
        if (!m_ownsDescriptor)
            return 0;
    }
    // The descriptor is gone after close(2) even when it reports an error,
    // so the handle lets go of it in every case.
    if (::close(descriptor) != 0 && errno != EINTR)
        return NResultPosix::fromErrno();
    return 0;
}

int64_t NFileHandlePosix::nativeHandle()
{
    NMutexLocker lock(m_mutex);
    return m_descriptor;
}
