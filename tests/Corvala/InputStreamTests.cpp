/*
 * Checks what input streams promise about results, byte counts, timeouts, cancels and seeks, over
 * memory, files and pipes, and then an asynchronous reader driven by a run loop. One helper class
 * is a source that runs dry without ending; another collects completions from the loop's thread so
 * the test thread can wait for them. The asynchronous tests start a read on the worker's loop,
 * feed or close the pipe, and wait for a completion. Buffers and counts are filled after the
 * starting call has returned, so they are looked at only once the completion is in.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "NData.h"
#include "NDataInputStream.h"
#include "NFileHandle.h"
#include "NFileInputStream.h"
#include "NInputStreamAsyncReader.h"
#include "NMutableData.h"
#include "NPipe.h"
#include "RunLoopTestSupport.h"
#include "TestSupport.h"

using Clock = std::chrono::steady_clock;

namespace {

// Measures on the steady clock, so a change of the system time cannot distort the waits.
double streamSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char kTen[] = "0123456789";

// Passes the length 10 because kTen also holds a terminator, which must not become an eleventh
// byte.
NSmartPtr<NDataInputStream> tenBytes() { return NDataInputStream::streamWithData(NData::dataWithBytes(kTen, 10)); }

// Missing data becomes a text of its own, so a comparison fails readably instead of going through
// a null pointer.
std::string bytesOf(NData* data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), size_t(data->length())) : "<null>";
}

void writeAll(NFileHandle* handle, const std::string& bytes)
{
    uint64_t written = 0;
    ASSERT_EQ(handle->write(bytes.data(), bytes.size(), &written), 0);
}

} // namespace

N_DECLARE_CLASSNAME(TrickleStream);
N_DEFINE_CLASSNAME(TrickleStream);

// Delivers its bytes at once, then has nothing more: reads give -102 and
// polls wait their whole time (in short slices, so that a cancel is seen).
class TrickleStream : public NInherits<TrickleStream, NInputStream, TrickleStream_className> {
public:
    explicit TrickleStream(std::string bytes) : m_bytes(std::move(bytes)) {}
    NResult pollReadWithTimeout(double seconds) override
    {
        // Counted before the wait starts, so another thread can tell that a reader has reached the
        // poll.
        pollsStarted++;
        auto start = Clock::now();
        while (streamSecondsSince(start) < seconds && !isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A cancel only shortens the wait and is not reported here; the caller has to ask
        // isCancelled() to tell it from a timeout.
        return remaining() ? 0 : NResultSocketEmpty;
    }
    NResult read(void* buffer, uint64_t length, uint64_t* count) override
    {
        // Gives what is there instead of waiting for the full length: asked for 10 with "abc"
        // left, it returns 3 bytes and success, and the next call finds nothing.
        size_t n = std::min(size_t(length), remaining());
        if (n == 0)
            return NResultSocketEmpty;
        memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        *count = n;
        return 0;
    }
    // Atomic because the reading thread raises it while the test thread watches it.
    std::atomic<int> pollsStarted{0};

private:
    size_t remaining() const { return m_bytes.size() - m_position; }
    std::string m_bytes;
    size_t m_position = 0;
};

TEST(DataInputStream, ReadsExactlyThenReportsTheEndWithWhatArrived)
{
    NSmartPtr<NDataInputStream> stream = tenBytes();
    char buffer[16] = {0};
    // Starts at a value that no read here returns, which proves that the count is written.
    uint64_t count = 99;
    EXPECT_EQ(stream->readSynchronous(buffer, 4, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Ten bytes are asked for and six are left: the end is reported together with those six, so a
    // caller must use the count even when the result is not 0.
    EXPECT_EQ(stream->readSynchronous(buffer, 10, &count), NResultEOF);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(stream->readSynchronous(buffer, 10, &count), NResultEOF);
    EXPECT_EQ(count, 0u) << "nothing more arrived";
    EXPECT_EQ(stream->totalBytesRead(), 10u);
    // Asking for nothing succeeds even at the end, where any longer read reports NResultEOF.
    EXPECT_EQ(stream->readSynchronous(buffer, 0, &count), 0);
    EXPECT_EQ(count, 0u);

    NSmartPtr<NDataInputStream> empty = NDataInputStream::streamWithBytes("", 0);
    count = 99;
    EXPECT_EQ(empty->read(buffer, 4, &count), NResultEOF);
    EXPECT_EQ(count, 0u);
}

TEST(DataInputStream, SeeksWithinTheLengthAndReadsAgainAfterTheEnd)
{
    NSmartPtr<NDataInputStream> stream = tenBytes();
    struct Case {
        int64_t offset;
        NResult result;
        int64_t position;
    };
    // The cases run in order on one stream, so each starts where the last one stopped. Offset 10,
    // the length itself, is allowed; 11 and -1 are refused and leave the position at 10.
    const Case cases[] = {
        {10, 0, 10}, {11, NResultInvalidArguments, 10}, {-1, NResultInvalidArguments, 10}, {3, 0, 3}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(stream->seekToOffset(c.offset), c.result) << c.offset;
        EXPECT_EQ(stream->offset(), c.position) << c.offset;
    }
    EXPECT_EQ(stream->seekToEnd(), 10);

    char buffer[16];
    uint64_t count = 0;
    EXPECT_EQ(stream->read(buffer, 4, &count), NResultEOF) << "sets the end flag";
    ASSERT_EQ(stream->seekToOffset(0), 0);
    EXPECT_EQ(stream->read(buffer, 4, &count), 0) << "a seek back clears the end";
    EXPECT_EQ(std::string(buffer, size_t(count)), "0123");
}

TEST(DataInputStream, PollsAnswerDataUntilTheEndAndThenTheEnd)
{
    NSmartPtr<NDataInputStream> stream = tenBytes();
    EXPECT_EQ(stream->pollEvents(0), uint64_t(NRunLoopEventError)) << "nothing asked for";
    EXPECT_EQ(stream->pollReadWithTimeout(0), 0);
    EXPECT_EQ(stream->pollEvents(NRunLoopEventRead), uint64_t(NRunLoopEventRead));
    // No read has hit the end yet; the polls must notice from the position alone that nothing is
    // left.
    ASSERT_EQ(stream->seekToEnd(), 10);
    EXPECT_EQ(stream->pollReadWithTimeout(0), NResultEOF);
    EXPECT_EQ(stream->pollEvents(NRunLoopEventRead), uint64_t(NRunLoopEventEnd));
}

TEST(DataInputStream, ContentsAreTheRemainingBytes)
{
    // Larger than one 2048-byte step of the reader.
    std::string large(5000, 'x');
    // The letters repeat every 26 bytes, which does not divide 2048, so a step that was skipped or
    // read twice changes the text.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char('a' + i % 26);
    NSmartPtr<NDataInputStream> stream =
        NDataInputStream::streamWithData(NData::dataWithBytes(large.data(), large.size()));
    // Starting at 7 leaves 4993 bytes, and shows that the contents begin at the current position
    // and not at the start.
    ASSERT_EQ(stream->seekToOffset(7), 0);
    EXPECT_EQ(bytesOf(stream->dataWithContents()), large.substr(7));

    NSmartPtr<NMutableData> empty = NDataInputStream::streamWithBytes("", 0)->dataWithContents();
    // No bytes left still gives a data object, of length 0, and not null.
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->length(), 0u);
}

TEST(InputStream, SilentSourceTimesOutAndCancelledReadKeepsItsCount)
{
    NSmartPtr<TrickleStream> silent = NNew<TrickleStream>("");
    // The source never delivers, so this timeout is the only thing that can end the read below.
    silent->setReadTimeout(0.2);
    char buffer[16];
    uint64_t count = 99;
    auto start = Clock::now();
    EXPECT_EQ(silent->readSynchronous(buffer, 4, &count), NResultTimeout);
    EXPECT_GE(streamSecondsSince(start), 0.2);
    EXPECT_EQ(count, 0u);

    // Three bytes arrive, then nothing: the cancelled read hands back the three.
    NSmartPtr<TrickleStream> trickle = NNew<TrickleStream>("abc");
    count = 99;
    NResult result = 0;
    std::thread reader([&] { result = trickle->readSynchronous(buffer, 10, &count); });
    // Cancels only once the reader has entered a poll, so the cancel meets a read under way and
    // not one that has yet to begin.
    while (trickle->pollsStarted == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    trickle->cancel();
    // The join must come before the checks: result, count and buffer are plain variables written
    // by the other thread.
    reader.join();
    EXPECT_EQ(result, NResultCancelled);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(FileInputStream, CancelEndsAWaitingPollOfAnotherThread)
{
    // Nothing is ever written to this pipe, so the poll can end only by its timeout or by the
    // cancel.
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileInputStream> stream = NFileInputStream::streamWithFileHandle(pipe->fileHandleForReading());
    ASSERT_NE(stream.get(), nullptr);
    std::atomic<bool> waiting{false};
    NResult result = 0;
    double waited = 0;
    std::thread poller([&] {
        waiting = true;
        auto start = Clock::now();
        result = stream->pollReadWithTimeout(10.0);
        waited = streamSecondsSince(start);
    });
    while (!waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The flag is set just before the poll is called; the pause gives the thread time to get into
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto cancelled = Clock::now();
    stream->cancel();
    poller.join();
    EXPECT_EQ(result, NResultCancelled);
    // Both limits are generous for slow machines yet stay below the 10 seconds of the poll, so a
    // poll that ignored the cancel would fail them.
    EXPECT_LT(streamSecondsSince(cancelled), 5.0) << "ends after the current slice, not after 10 s";
    EXPECT_LT(waited, 9.0);
    EXPECT_TRUE(stream->isCancelled());
}

TEST(FileInputStream, ReadsAFileAndItsSeeksFollowTheHandle)
{
    testsupport::TemporaryDirectory directory;
    testsupport::writeFile(directory.file("ten"), kTen);
    NSmartPtr<NString> path = NString::stringWithUTF8String(directory.file("ten").c_str());
    NSmartPtr<NInputStream> stream = NInputStream::inputStreamWithFile(path);
    ASSERT_NE(stream.get(), nullptr);
    EXPECT_EQ(bytesOf(stream->dataWithContents()), kTen);
    EXPECT_EQ(stream->totalBytesRead(), 10u);
    // Seeking is an interface of its own that a stream may or may not offer, so it is queried from
    // the object rather than called on NInputStream.
    MStreamSeeking* seeking = NQueryClass<MStreamSeeking>(static_cast<NObject*>(stream.get()));
    ASSERT_NE(seeking, nullptr);
    // A negative offset gives NResultFail here, where the stream over memory answers
    // NResultInvalidArguments.
    EXPECT_EQ(seeking->seekToOffset(-1), NResultFail);
    // The stream has been read to its end; seeking back to 4 must make the last six bytes readable
    // again.
    EXPECT_EQ(seeking->seekToOffset(4), 0);
    EXPECT_EQ(bytesOf(stream->dataWithContents()), "456789");

    NSmartPtr<NInputStream> missing;
    // Failure shows in two ways: a negative result and an output pointer that stays null.
    EXPECT_LT(NInputStream::openInputStreamWithFile(NSTR("/nonexistent/file"), missing), 0);
    EXPECT_EQ(missing.get(), nullptr);
    EXPECT_EQ(NFileInputStream::streamWithFileHandle(nullptr).get(), nullptr);
}

// ------------------------------------------------------- asynchronous reader

N_DECLARE_CLASSNAME(CompletionProbe);
N_DEFINE_CLASSNAME(CompletionProbe);

// Completions arrive on the loop's thread while the test thread waits and reads, so the results
// are touched only under the mutex.
class CompletionProbe : public NInherits<CompletionProbe, NObject, CompletionProbe_className> {
public:
    void completed(NResult result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results.push_back(result);
        m_changed.notify_all();
    }
    // Creates a new selector for each read and hands it over as a raw pointer. It counts as a
    // reference to the probe for as long as it lives, which the cancel test uses to see that it
    // was released.
    NInputStreamAsyncReader::Completion* completion()
    {
        return new NSpecificSelectorMethod<CompletionProbe, NResult>(this, &CompletionProbe::completed);
    }
    bool waitForResults(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked before waiting and after each wakeup, so results that came
        // earlier are not missed. Returns false if fewer than n have arrived after 10 seconds.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_results.size() >= n; });
    }
    // Returns a copy made under the lock, so the caller can compare it while further completions
    // come in.
    std::vector<NResult> results()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<NResult> m_results;
};

TEST(AsyncReader, WholeLengthReadCompletesOnceAfterBothPieces)
{
    LoopThread worker;
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileInputStream> stream = NFileInputStream::streamWithFileHandle(pipe->fileHandleForReading());
    NSmartPtr<CompletionProbe> probe = NNew<CompletionProbe>();
    NSmartPtr<NInputStreamAsyncReader> reader = NNew<NInputStreamAsyncReader>();
    char buffer[10] = {0};
    // The pipe is still empty, so the read cannot finish at once and has to leave a source in the
    // loop.
    reader->readBytesAsync(stream, worker.loop(), buffer, 10, probe->completion());
    EXPECT_EQ(worker.loop()->sourceCount(), 1u) << "waits for the pipe";

    writeAll(pipe->fileHandleForWriting(), "0123");
    auto start = Clock::now();
    // The second piece is written only after the first has been consumed; otherwise the pipe could
    // deliver all ten bytes in one read and the case of two pieces would go untested.
    while (stream->totalBytesRead() < 4 && streamSecondsSince(start) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(stream->totalBytesRead(), 4u) << "the first piece was read alone";
    // Four of ten bytes are no reason to complete: this kind of read reports only when the whole
    // length is there.
    EXPECT_TRUE(probe->results().empty());
    writeAll(pipe->fileHandleForWriting(), "456789");
    ASSERT_TRUE(probe->waitForResults(1));
    // A round trip through the loop: no second completion follows.
    worker.loop()->performSelector(new NObjCSelector<>(probe.get(), std::function<void()>([] {})), true);
    EXPECT_EQ(probe->results(), std::vector<NResult>{0});
    EXPECT_EQ(std::string(buffer, 10), kTen);
    // The source has to leave the loop with the completion, or it would keep watching the pipe for
    // a finished read.
    EXPECT_EQ(worker.loop()->sourceCount(), 0u);
    reader->cancelAsync();
}

TEST(AsyncReader, PartialReadsReportDataAndThenTheEnd)
{
    LoopThread worker;
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileInputStream> stream = NFileInputStream::streamWithFileHandle(pipe->fileHandleForReading());
    NSmartPtr<CompletionProbe> probe = NNew<CompletionProbe>();
    NSmartPtr<NInputStreamAsyncReader> reader = NNew<NInputStreamAsyncReader>();
    writeAll(pipe->fileHandleForWriting(), "abc");
    char buffer[8];
    uint64_t count = 0;
    // Unlike readBytesAsync, this completes with whatever has arrived: 3 bytes into a buffer of 8.
    reader->readAsync(stream, worker.loop(), buffer, sizeof(buffer), &count, probe->completion());
    ASSERT_TRUE(probe->waitForResults(1));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");

    // Closing the writing end turns the empty pipe into one at its end, so the second read
    // completes with NResultEOF instead of waiting. The same reader may be used again because its
    // first read is done.
    pipe->fileHandleForWriting()->closeFile();
    reader->readAsync(stream, worker.loop(), buffer, sizeof(buffer), &count, probe->completion());
    // The probe keeps earlier results, so the second completion is the one that brings the number
    // to 2.
    ASSERT_TRUE(probe->waitForResults(2));
    EXPECT_EQ(probe->results(), (std::vector<NResult>{0, NResultEOF}));
    reader->cancelAsync();
}

TEST(AsyncReader, CancelWhileWaitingCallsNothingAndUnregisters)
{
    LoopThread worker;
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileInputStream> stream = NFileInputStream::streamWithFileHandle(pipe->fileHandleForReading());
    NSmartPtr<CompletionProbe> probe = NNew<CompletionProbe>();
    NSmartPtr<NInputStreamAsyncReader> reader = NNew<NInputStreamAsyncReader>();
    char buffer[4];
    reader->readBytesAsync(stream, worker.loop(), buffer, sizeof(buffer), probe->completion());
    ASSERT_EQ(worker.loop()->sourceCount(), 1u);
    // Called from the test thread while the loop runs on another; the source must be gone as soon
    // as the call returns, which the next line checks.
    reader->cancelAsync();
    EXPECT_EQ(worker.loop()->sourceCount(), 0u);
    // Makes the pipe readable after the cancel: a source still registered would now fire and leave
    // a result in the probe.
    writeAll(pipe->fileHandleForWriting(), "data");
    // Gives a late completion time to show up: a selector due after 50 ms, a round trip, a pause
    // of 60 ms and a second round trip. It also lets the loop finish with these selectors, which
    // refer to the probe, before its retain count is checked.
    worker.loop()->performSelectorAfterDelay(new NObjCSelector<>(probe.get(), std::function<void()>([] {})), 0.05);
    worker.loop()->performSelector(new NObjCSelector<>(probe.get(), std::function<void()>([] {})), true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    worker.loop()->performSelector(new NObjCSelector<>(probe.get(), std::function<void()>([] {})), true);
    EXPECT_TRUE(probe->results().empty());
    EXPECT_EQ(reader->retainCount(), 1) << "nothing of the loop holds the reader";
    EXPECT_EQ(probe->retainCount(), 1) << "the completion went";
}

TEST(AsyncReaderDeathTest, MisuseAssertsWithItsMessage)
{
    // Death tests match their pattern against the standard error output of the child process, so
    // the assertion message has to be sent there.
    testsupport::routeDebugOutputToStderr();
    // The pipe stays empty, so the first read is still waiting when the second one starts on the
    // same reader.
    EXPECT_DEATH(
        {
            LoopThread worker;
            NSmartPtr<NPipe> pipe = NPipe::pipe();
            NSmartPtr<NFileInputStream> stream = NFileInputStream::streamWithFileHandle(pipe->fileHandleForReading());
            NSmartPtr<CompletionProbe> probe = NNew<CompletionProbe>();
            NSmartPtr<NInputStreamAsyncReader> reader = NNew<NInputStreamAsyncReader>();
            char buffer[4];
            uint64_t count;
            reader->readAsync(stream, worker.loop(), buffer, 4, &count, probe->completion());
            reader->readAsync(stream, worker.loop(), buffer, 4, &count, probe->completion());
        },
        "already reading");
    // A stream over memory has no run loop source to offer, and asking for one is treated as
    // misuse instead of returning null.
    EXPECT_DEATH(tenBytes()->runLoopSource(), "no run loop source!");
}
