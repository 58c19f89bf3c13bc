// Reads an input stream without blocking: waits for the stream's source to
// become readable on a run loop, then reads and calls a completion on the
// loop's thread.
//
// One read at a time (assertion "already reading"); the next may be started
// from the completion. A read ends by calling its completion exactly once,
// or by cancelAsync (from any thread), which calls none; a reader that may
// have a read pending is cancelled before it goes (assertion "dtor with non
// cancelled async!"). Completions run with the reader's lock free.
#pragma once

#include <cstdint>

#include "NInputStream.h"
#include "NMutexInlineRec.h"
#include "NRunLoop.h"
#include "NSelector.h"

N_DECLARE_CLASSNAME(NInputStreamAsyncReader);

class NInputStreamAsyncReader : public NInherits<NInputStreamAsyncReader, NObject, NInputStreamAsyncReader_className> {
public:
    typedef NSelectorMethod<NResult> Completion;

    NInputStreamAsyncReader() = default;
    ~NInputStreamAsyncReader() override;

    // One read of at most `length` bytes: the completion (retained) gets 0,
    // -103, -1 (an error event) or the stream's failure, with the count
    // stored through `count` when it is not null. The run loop must not be
    // null ("no run loop").
    void readAsync(NInputStream* stream, NRunLoop* runLoop, void* buffer, uint64_t length, uint64_t* count,
                   Completion* completion);
    // Exactly `length` bytes through successive reads: the completion gets 0
    // when all are in the buffer, or the first failure.
    void readBytesAsync(NInputStream* stream, NRunLoop* runLoop, void* buffer, uint64_t length, Completion* completion);
    // Abandons any pending read without calling its completion.
    void cancelAsync();

    // The steps of a read, bound as selectors.
    void addToRunLoop(NRunLoop* runLoop, NRunLoopSourceHandler* method, const char* name);
    void removeFromRunLoop(NRunLoop* runLoop);
    void removeFromRunLoopInternal();
    void eventRead(NSmartPtr<MRunLoopSource> source, uint64_t events);
    void checkRead();
    void eventBytesRead(NResult result);

private:
    void finishWith(NResult result);

    NMutexInlineRec m_mutex;
    NSmartPtr<NInputStream> m_stream;
    NSmartPtr<Completion> m_completion;
    uint64_t m_length = 0;
    NSmartPtr<MRunLoopSource> m_source;
    unsigned char* m_buffer = nullptr;
    uint64_t* m_count = nullptr;
    NSmartPtr<NRunLoop> m_runLoop;
    NSmartPtr<Completion> m_bytesCompletion;
    NSmartPtr<NInputStream> m_bytesStream; // the stream of a whole-length read
    uint64_t m_missing = 0;
    uint64_t m_lastCount = 0;
};
