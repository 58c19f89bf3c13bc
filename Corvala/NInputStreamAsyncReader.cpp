/*
 * Drives a read through a run loop. readAsync polls once, then either watches the stream's source
 * or queues checkRead; both ways meet in checkRead, which reads and ends through finishWith. A
 * whole-length read is a chain of such reads, with eventBytesRead as the inner completion that
 * starts the next one. m_stream and m_completion serve the current read, m_bytesStream and
 * m_bytesCompletion the whole chain. The mutex has to be recursive, since readBytesAsync and
 * eventBytesRead call readAsync while holding it.
 */
#include "NInputStreamAsyncReader.h"

#include "NDebug.h"

N_DEFINE_CLASSNAME(NInputStreamAsyncReader);

namespace {
typedef NSpecificSelectorMethod<NInputStreamAsyncReader, NSmartPtr<MRunLoopSource>, uint64_t> EventMethod;
typedef NSpecificSelectorMethod<NInputStreamAsyncReader, NResult> ResultMethod;
} // namespace

NInputStreamAsyncReader::~NInputStreamAsyncReader() { NAssert(m_source == nullptr, "dtor with non cancelled async!"); }

void NInputStreamAsyncReader::readAsync(NInputStream* stream, NRunLoop* runLoop, void* buffer, uint64_t length,
                                        uint64_t* count, Completion* completion)
{
    NAssert(stream != nullptr && completion != nullptr, "fail");
    NAssert(runLoop != nullptr, "no run loop");
    NMutexLocker lock(m_mutex);
    NAssert(m_completion == nullptr, "already reading");
    m_stream = stream;
    m_completion = completion;
    m_buffer = static_cast<unsigned char*>(buffer);
    m_length = length;
    m_count = count;
    m_runLoop = runLoop;
    // Only a stream with nothing at hand needs a run-loop source. Data, the end and a failure all
    // go to checkRead, whose read tells them apart; it is queued rather than called, so the
    // completion does not run inside this method.
    if (stream->pollReadWithTimeout(0.0) == NResultSocketEmpty) {
        NSmartPtr<NRunLoopSourceHandler> method(new EventMethod(this, &NInputStreamAsyncReader::eventRead));
        addToRunLoop(runLoop, method, stream->className());
    } else {
        runLoop->performSelector(new NSelector0<NInputStreamAsyncReader>(this, &NInputStreamAsyncReader::checkRead),
                                 false);
    }
}

void NInputStreamAsyncReader::readBytesAsync(NInputStream* stream, NRunLoop* runLoop, void* buffer, uint64_t length,
                                             Completion* completion)
{
    NAssert(completion != nullptr, "fail");
    NMutexLocker lock(m_mutex);
    NAssert(m_bytesCompletion == nullptr, "already reading");
    m_bytesCompletion = completion;
    m_bytesStream = stream;
    m_missing = length;
    m_runLoop = runLoop;
    NSmartPtr<Completion> method(new ResultMethod(this, &NInputStreamAsyncReader::eventBytesRead));
    readAsync(stream, runLoop, buffer, length, &m_lastCount, method);
}

void NInputStreamAsyncReader::addToRunLoop(NRunLoop* runLoop, NRunLoopSourceHandler* method, const char* name)
{
    NSmartPtr<MRunLoopSource> source;
    {
        NMutexLocker lock(m_mutex);
        NAssert(m_source == nullptr, "already added");
        source = m_stream->runLoopSource();
        m_source = source;
    }
    runLoop->addSource(source, method, NRunLoopEventRead, name);
}

void NInputStreamAsyncReader::removeFromRunLoop(NRunLoop* runLoop)
{
    NSmartPtr<MRunLoopSource> source;
    {
        NMutexLocker lock(m_mutex);
        NAssert(m_source != nullptr, "not added!");
        source = std::move(m_source);
    }
    runLoop->removeSource(source, NRunLoopEventRead);
}

void NInputStreamAsyncReader::removeFromRunLoopInternal()
{
    NSmartPtr<NRunLoop> runLoop;
    bool registered;
    {
        NMutexLocker lock(m_mutex);
        runLoop = m_runLoop;
        registered = m_source != nullptr;
    }
    if (!runLoop)
        return;
    if (registered)
        removeFromRunLoop(runLoop);
    // The read may be waiting on a queued checkRead instead of the source, so that is dropped as
    // well.
    runLoop->cancelPerformSelectors(this);
}

// Ends the pending read with `result`.
void NInputStreamAsyncReader::finishWith(NResult result)
{
    NSmartPtr<Completion> completion;
    {
        // Taking the completion out before calling it lets it start the next read without meeting
        // the "already reading" assertion. m_runLoop and m_buffer stay set, because eventBytesRead
        // continues from them.
        NMutexLocker lock(m_mutex);
        completion = std::move(m_completion);
        m_stream = nullptr;
    }
    if (completion)
        completion->perform(result);
}

void NInputStreamAsyncReader::eventRead(NSmartPtr<MRunLoopSource>, uint64_t events)
{
    // The error bit is tested first, so events carrying both error and end complete with
    // NResultFail.
    if (events & NRunLoopEventError) {
        removeFromRunLoopInternal();
        finishWith(NResultFail);
    } else if (events & NRunLoopEventEnd) {
        removeFromRunLoopInternal();
        finishWith(NResultEOF);
    } else {
        checkRead();
    }
}

void NInputStreamAsyncReader::checkRead()
{
    NResult result;
    bool registered;
    NSmartPtr<NInputStream> stream;
    NSmartPtr<NRunLoop> runLoop;
    {
        // The lock spans the read: cancelAsync needs it too and so cannot return while the buffer
        // is being filled.
        NMutexLocker lock(m_mutex);
        if (!m_completion)
            return; // cancelled
        uint64_t got = 0;
        result = m_stream->read(m_buffer, m_length, &got);
        if (m_count)
            *m_count = got;
        registered = m_source != nullptr;
        stream = m_stream;
        runLoop = m_runLoop;
    }
    if (result == NResultSocketEmpty) {
        // Coming from the queue, the reader is not on the loop yet and joins it now. Coming from
        // an event it still is, and adding it again would trip "already added".
        if (!registered) {
            NSmartPtr<NRunLoopSourceHandler> method(new EventMethod(this, &NInputStreamAsyncReader::eventRead));
            addToRunLoop(runLoop, method, stream->className());
        }
        return;
    }
    // The source goes before the completion runs, since a read started there may register one of
    // its own.
    removeFromRunLoopInternal();
    finishWith(result);
}

void NInputStreamAsyncReader::eventBytesRead(NResult result)
{
    NSmartPtr<Completion> completion;
    NSmartPtr<NInputStream> stream;
    {
        NMutexLocker lock(m_mutex);
        if (result >= 0) {
            // With 10 bytes wanted and 4 delivered, the next read asks for 6 at buffer + 4. The
            // subtraction is clamped because an unsigned m_missing would wrap below zero.
            m_buffer += m_lastCount;
            m_missing -= m_lastCount < m_missing ? m_lastCount : m_missing;
            if (m_missing > 0) {
                NSmartPtr<Completion> method(new ResultMethod(this, &NInputStreamAsyncReader::eventBytesRead));
                readAsync(m_bytesStream, m_runLoop, m_buffer, m_missing, &m_lastCount, method);
                return;
            }
            result = 0;
        }
        completion = std::move(m_bytesCompletion);
        stream = std::move(m_bytesStream);
    }
    if (completion)
        completion->perform(result);
}

void NInputStreamAsyncReader::cancelAsync()
{
    // Once the completions are cleared below, a checkRead that was already under way finds none
    // and returns without reading.
    removeFromRunLoopInternal();
    NSmartPtr<Completion> completion, bytesCompletion;
    NSmartPtr<NInputStream> stream, bytesStream;
    NMutexLocker lock(m_mutex);
    completion = std::move(m_completion);
    bytesCompletion = std::move(m_bytesCompletion);
    stream = std::move(m_stream);
    bytesStream = std::move(m_bytesStream);
    // Released after the lock, in the reverse order of declaration.
}
