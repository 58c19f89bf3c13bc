/*
 * Provides the parts of an input stream that rest on two operations, read and pollReadWithTimeout:
 * mapping a poll to run loop events, blocking reads with a timeout, and collecting the whole
 * contents. The blocking loops use the result codes to tell data, a temporary lack of data, the
 * end and errors apart. The timeout, the cancelled flag and the byte total are shared state, read
 * and written under one mutex.
 */
#include "NInputStream.h"

#include "NDebug.h"
#include "NFileInputStream.h"
#include "NMutableData.h"
#include "NRunLoop.h"
#include "NTime.h"

N_DEFINE_CLASSNAME(NInputStream);

namespace {
double monotonicSeconds() { return double(NTime::monotonicTime()) / 1e6; }
} // namespace

NSmartPtr<NInputStream> NInputStream::inputStreamWithFile(NString* path)
{
    // The result code is dropped here; a caller that needs the reason for a failure uses
    // openInputStreamWithFile, which sets its stream argument only on success.
    NSmartPtr<NInputStream> stream;
    return openInputStreamWithFile(path, stream) >= 0 ? stream : nullptr;
}

NResult NInputStream::openInputStreamWithFile(NString* path, NSmartPtr<NInputStream>& stream)
{
    NSmartPtr<NFileInputStream> file = NFileInputStream::stream();
    NResult result = file->setFile(path);
    if (result >= 0)
        stream = file;
    return result;
}

uint64_t NInputStream::pollEvents(uint64_t mask)
{
    if (!(mask & NRunLoopEventRead))
        return NRunLoopEventError;
    // A timeout of 0 asks for the present state without waiting for data.
    switch (pollReadWithTimeout(0.0)) {
    case NResultSocketEmpty:
        return 0;
    case NResultOK:
        return NRunLoopEventRead;
    case NResultEOF:
        return NRunLoopEventEnd;
    default:
        return NRunLoopEventError;
    }
}

void NInputStream::setReadTimeout(double seconds)
{
    NMutexLocker lock(m_mutex);
    m_readTimeout = seconds;
}

double NInputStream::readTimeout()
{
    NMutexLocker lock(m_mutex);
    return m_readTimeout;
}

NResult NInputStream::pollReadWithReadTimeout() { return pollReadWithTimeout(readTimeout()); }

NResult NInputStream::readSynchronous(void* buffer, uint64_t length, uint64_t* count)
{
    // Time is measured from the start of the call but compared with the timeout only after an
    // empty poll, so a read that keeps delivering is not cut off.
    double start = monotonicSeconds();
    double timeout = readTimeout();
    unsigned char* next = static_cast<unsigned char*>(buffer);
    uint64_t total = 0;
    uint64_t missing = length;
    // A length of 0 skips the loop and returns this 0 without touching the stream.
    NResult result = 0;
    while (missing > 0) {
        uint64_t got = 0;
        result = read(next, missing, &got);
        if (result >= 0) {
            next += got;
            total += got;
            missing -= got;
            continue;
        }
        if (result == NResultEOF) {
            total += got;
            break;
        }
        if (result != NResultSocketEmpty)
            break;
        NResult polled = pollReadWithTimeout(timeout);
        // Cancellation is tested after the wait and before its outcome, so it takes precedence
        // over a timeout, an error or newly arrived data.
        if (isCancelled()) {
            // What was copied before the cancellation is the caller's.
            result = NResultCancelled;
            break;
        }
        if (polled == NResultSocketEmpty) {
            if (monotonicSeconds() - start > timeout) {
                result = NResultTimeout;
                break;
            }
            continue;
        }
        if (polled < 0 && polled != NResultEOF) {
            result = polled;
            break;
        }
        // Data or the end: the next read tells which.
    }
    // The count is set on failures too, so bytes copied before a timeout or an error are reported
    // along with the negative result.
    if (count)
        *count = total;
    return result;
}

void NInputStream::cancel() { setCancelled(); }

NSmartPtr<NMutableData> NInputStream::dataWithContents()
{
    constexpr uint64_t kStep = 2048;
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    NResult polled = pollReadWithReadTimeout();
    for (;;) {
        if (polled == NResultEOF)
            return data;
        // A failed wait gives null, and the data gathered so far is discarded.
        if (polled < 0)
            return nullptr;
        uint64_t length = data->length();
        // The buffer grows by a full step before the read and is then cut to what arrived: at
        // length 2048 a read of 100 bytes goes through 4096 and ends at 2148.
        data->setLength(length + kStep);
        uint64_t got = 0;
        NResult result = read(static_cast<unsigned char*>(data->mutableBytes()) + length, kStep, &got);
        if (result == NResultEOF) {
            data->setLength(length);
            return data;
        }
        if (result < 0)
            return nullptr;
        data->setLength(length + got);
        polled = pollReadWithReadTimeout();
    }
}

NSmartPtr<MRunLoopSource> NInputStream::runLoopSource()
{
    // There is no source to offer at this level; null is returned if execution continues past the
    // assertion.
    NAssert(false, "no run loop source!");
    return nullptr;
}

bool NInputStream::isCancelled()
{
    NMutexLocker lock(m_mutex);
    return m_cancelled;
}

void NInputStream::setCancelled()
{
    // This only sets the flag; a thread waiting in readSynchronous notices it once its poll
    // returns.
    NMutexLocker lock(m_mutex);
    m_cancelled = true;
}

uint64_t NInputStream::totalBytesRead()
{
    NMutexLocker lock(m_mutex);
    return m_bytesRead;
}

void NInputStream::addBytesRead(uint64_t count)
{
    NMutexLocker lock(m_mutex);
    m_bytesRead += count;
}
