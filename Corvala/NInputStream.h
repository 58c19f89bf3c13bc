// A stream that delivers bytes from a source that may not have them yet.
//
// Every source implements two primitives that never wait longer than asked:
// - read: 0 with between 1 and `length` bytes (and their count), -102 when
//   nothing can be read without waiting, -103 at the end, another negative
//   code on failure;
// - pollReadWithTimeout(t): 0 when a read would deliver data, -102 when
//   nothing came within t seconds, -103 at the end, -3 when the source was
//   closed while waiting, another negative code on failure.
// The blocking operations are built on them, with the stream's read timeout
// (60 s at first) and cancellation. Every stream is also a run-loop source
// that answers polls (MRunLoopSourcePoll); NInputStreamAsyncReader.h reads
// one without blocking through a run loop.
//
// Any thread may call any operation; the stream's lock guards its flag,
// timeout and count only.
#pragma once

#include <cstdint>

#include "MRunLoopSourcePoll.h"
#include "NMutexInlineRec.h"
#include "NResult.h"
#include "NStream.h"

class NMutableData;
class NString;

N_DECLARE_CLASSNAME(NInputStream);

class NInputStream : public NInheritsImplements1<NInputStream, NStream, MRunLoopSourcePoll, NInputStream_className> {
public:
    // A file input stream on the path, or null when it cannot be opened.
    static NSmartPtr<NInputStream> inputStreamWithFile(NString* path);
    // The same answering the result; `stream` is set only on success.
    static NResult openInputStreamWithFile(NString* path, NSmartPtr<NInputStream>& stream);

    // Without bit 1 (readable) in the mask: 4. Otherwise the poll of at most
    // no time mapped to events: nothing yet 0, data 1, the end 8, else 4.
    uint64_t pollEvents(uint64_t mask) override;
    virtual void setReadTimeout(double seconds);
    double readTimeout();
    virtual NResult pollReadWithReadTimeout();
    virtual NResult pollReadWithTimeout(double seconds) = 0;
    virtual NResult read(void* buffer, uint64_t length, uint64_t* count) = 0;
    // Reads exactly `length` bytes, waiting for them: 0 when all arrived;
    // -103 at the end of the stream; -2 when a poll found nothing and more
    // than the read timeout passed since the call began; -3 when the stream
    // was cancelled while the read would have waited; another negative code
    // on failure. `count` (may be null) receives the bytes that arrived in
    // every case. Cancellation is seen only after a poll: data at hand is
    // still delivered.
    virtual NResult readSynchronous(void* buffer, uint64_t length, uint64_t* count);
    // Sets the cancelled flag; streams over a handle also close it.
    void cancel() override;
    // Everything up to the end; empty data for a stream already at its end,
    // null on a failure or when the read timeout passes without data or end.
    virtual NSmartPtr<NMutableData> dataWithContents();
    // The source a run loop watches; streams without one assert "no run loop source!".
    virtual NSmartPtr<MRunLoopSource> runLoopSource();

    bool isCancelled();
    void setCancelled();
    // The bytes the stream's reads have delivered.
    uint64_t totalBytesRead();

protected:
    NInputStream() = default;
    // Concrete streams count what each read delivers.
    void addBytesRead(uint64_t count);

private:
    NMutexInlineRec m_mutex;
    bool m_cancelled = false;
    double m_readTimeout = 60.0;
    uint64_t m_bytesRead = 0;
};
