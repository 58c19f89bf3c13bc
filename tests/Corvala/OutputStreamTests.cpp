/*
 * Checks the output streams over files, memory, pipes and a made-up handle. Data goes from the
 * small write helper through writeSynchronous to a file handle or a mutable data object, and the
 * tests then read back what arrived and compare it with the stream's byte count and offset. The
 * file cases form a table of functions run on one path, which is removed before each row so that
 * no row sees another's contents. The pipe tests depend on the order in which ends are closed and
 * threads are joined.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "MOutputStreamFlush.h"
#include "NDataOutputStream.h"
#include "NFileOutputStream.h"
#include "NMutableData.h"
#include "NPipe.h"
#include "NString.h"
#include "TestSupport.h"

using testsupport::readFile;
using testsupport::TemporaryDirectory;
using testsupport::writeFile;

namespace {

NSmartPtr<NString> path(const std::string& text) { return NString::stringWithUTF8String(text.c_str()); }

// Returns the stream's own result: 0 when the bytes were taken, a negative value when they were
// not.
NResult write(NOutputStream* stream, const std::string& bytes)
{
    return stream->writeSynchronous(bytes.data(), bytes.size());
}

N_DECLARE_CLASSNAME(TrickleHandle);
N_DEFINE_CLASSNAME(TrickleHandle);

// A handle that takes at most three bytes a write, as a device may.
class TrickleHandle : public NInherits<TrickleHandle, NFileHandle, TrickleHandle_className> {
public:
    // Reports success even when it takes only part of the bytes, so a caller must read the count
    // and send the rest. Ten bytes need four calls, taking 3, 3, 3 and 1.
    NResult write(const void* bytes, uint64_t length, uint64_t* count) override
    {
        uint64_t taken = length < 3 ? length : 3;
        received.append(static_cast<const char*>(bytes), taken);
        ++calls;
        *count = taken;
        return 0;
    }
    // The remaining operations fail, so a stream that relied on one of them during a write would
    // show up as an error.
    NResult pollReadWithTimeout(double) override { return -1; }
    NResult read(void*, uint64_t, uint64_t*) override { return -1; }
    int64_t seekToEndOfFile() override { return -1; }
    NResult seekToFileOffset(uint64_t) override { return -1; }
    int64_t offsetInFile() override { return -1; }
    NResult truncateFileAtOffset(uint64_t) override { return -1; }
    NResult synchronizeFile() override { return -1; }
    NResult closeFile() override { return -1; }
    int64_t nativeHandle() override { return -1; }

    std::string received;
    int calls = 0;
};

// Gives a plain pointer without a reference of its own, so the caller must keep the stream alive
// while using it.
NFileOutputStream* fileStream(NOutputStream* stream)
{
    return NQueryClass<NFileOutputStream>(static_cast<NObject*>(stream));
}

} // namespace

TEST(OutputStream, FileStreamCases)
{
    TemporaryDirectory dir;
    const std::string file = dir.file("out");
    // The rows are lambdas without captures, which convert to the plain function pointer; that is
    // why the path comes in as a parameter.
    const struct {
        const char* name;
        void (*run)(const std::string& file);
    } table[] = {
        {"a write of 0 bytes leaves the file unchanged",
         [](const std::string& file) {
             NSmartPtr<NOutputStream> stream = NOutputStream::outputStreamWithFile(path(file));
             // A failed ASSERT returns from this lambda alone, so the loop goes on with the next
             // row.
             ASSERT_TRUE(stream);
             EXPECT_EQ(write(stream, "abc"), 0);
             EXPECT_EQ(stream->writeSynchronous("ignored", 0), 0);
             EXPECT_EQ(readFile(file), "abc");
             EXPECT_EQ(stream->totalBytesWritten(), 3u);
         }},
        {"each stream on a path truncates it and starts at 0",
         [](const std::string& file) {
             NSmartPtr<NOutputStream> first = NOutputStream::outputStreamWithFile(path(file));
             EXPECT_EQ(write(first, "hello world"), 0);
             NSmartPtr<NOutputStream> second = NOutputStream::outputStreamWithFile(path(file));
             ASSERT_TRUE(second);
             // Opening the second stream empties the file at once, before it has written anything
             // and while the first is still open.
             EXPECT_EQ(readFile(file), "");
             EXPECT_EQ(write(second, "hi"), 0);
             // Had the file not been truncated, the text would be "hillo world".
             EXPECT_EQ(readFile(file), "hi");
             EXPECT_EQ(fileStream(second)->offset(), 2);
         }},
        {"a path in a missing directory gives no stream",
         [](const std::string& file) {
             // The directory "out.d" is not created, so opening a file inside it fails.
             std::string missing = file + ".d/inside";
             EXPECT_FALSE(NOutputStream::outputStreamWithFile(path(missing)));
             NSmartPtr<NOutputStream> untouched =
                 NOutputStream::outputStreamWithMutableData(NMutableData::mutableData());
             // The address is kept to show that a failed open leaves the caller's pointer as it
             // was, rather than clearing or replacing it.
             NOutputStream* before = untouched.get();
             EXPECT_EQ(NOutputStream::openOutputStreamWithFile(path(missing), untouched), -1);
             EXPECT_EQ(untouched.get(), before);
             NSmartPtr<NOutputStream> opened;
             EXPECT_EQ(NOutputStream::openOutputStreamWithFile(path(file), opened), 0);
             EXPECT_TRUE(opened);
         }},
        {"a failed setFile leaves no handle",
         [](const std::string& file) {
             NSmartPtr<NFileOutputStream> stream = NFileOutputStream::stream();
             EXPECT_EQ(stream->setFile(path(file)), 0);
             EXPECT_TRUE(stream->fileHandle());
             EXPECT_EQ(stream->setFile(path(file + ".d/inside")), -1);
             EXPECT_FALSE(stream->fileHandle()) << "the earlier file is released, not kept";
         }},
        {"seeking",
         [](const std::string& file) {
             NSmartPtr<NOutputStream> stream = NOutputStream::outputStreamWithFile(path(file));
             EXPECT_EQ(write(stream, "0123456789"), 0);
             NFileOutputStream* seekable = fileStream(stream);
             EXPECT_EQ(seekable->seekToOffset(4), 0);
             EXPECT_EQ(seekable->seekToOffset(-1), -1);
             EXPECT_EQ(seekable->offset(), 4) << "a refused seek leaves the position";
             // Writing continues at the sought position and overwrites: "ab" replaces the 4 and
             // the 5, and the length stays 10, which seekToEnd then returns.
             EXPECT_EQ(write(stream, "ab"), 0);
             EXPECT_EQ(seekable->seekToEnd(), 10);
             EXPECT_EQ(seekable->offset(), 10);
             EXPECT_EQ(seekable->flushSynchronous(), 0);
             EXPECT_EQ(readFile(file), "0123ab6789");
         }},
        {"a cancelled stream still writes",
         [](const std::string& file) {
             NSmartPtr<NOutputStream> stream = NOutputStream::outputStreamWithFile(path(file));
             // Neither the cancellation nor a timeout of a millisecond stops a synchronous write
             // to a file.
             NQueryClass<MCancellable>(static_cast<NObject*>(stream.get()))->cancel();
             stream->setWriteTimeout(0.001);
             EXPECT_EQ(write(stream, "still"), 0);
             EXPECT_EQ(readFile(file), "still");
         }},
        {"a stream without a file refuses to write, flush and seek",
         [](const std::string&) {
             NSmartPtr<NFileOutputStream> stream = NFileOutputStream::stream();
             EXPECT_EQ(write(stream, "x"), -1);
             EXPECT_EQ(stream->flushSynchronous(), -1);
             EXPECT_EQ(stream->seekToOffset(0), -1);
             EXPECT_EQ(stream->offset(), -1);
             EXPECT_EQ(stream->seekToEnd(), -1);
             EXPECT_EQ(stream->setFileHandle(nullptr), -1);
             EXPECT_FALSE(NFileOutputStream::streamWithFileHandle(nullptr));
             // The refused write added nothing to the count.
             EXPECT_EQ(stream->totalBytesWritten(), 0u);
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Removes what the previous row left. Before the first row there may be no file, so the
        // result is ignored.
        unlink(file.c_str());
        row.run(file);
    }
}

TEST(OutputStream, DataStreamAppendsInOrder)
{
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    NSmartPtr<NOutputStream> stream = NOutputStream::outputStreamWithMutableData(data);
    ASSERT_TRUE(stream);
    EXPECT_EQ(write(stream, "abc"), 0);
    EXPECT_EQ(write(stream, "defgh"), 0);
    // The bytes carry no terminating zero that the test could rely on, so the length is passed
    // along.
    EXPECT_EQ(std::string(static_cast<const char*>(data->bytes()), data->length()), "abcdefgh");
    EXPECT_EQ(stream->totalBytesWritten(), 8u);
    EXPECT_FALSE(NOutputStream::outputStreamWithMutableData(nullptr));
    // Memory has nothing to flush, so the stream does not offer the flush interface and the query
    // answers null.
    EXPECT_EQ(NQueryClass<MOutputStreamFlush>(static_cast<NObject*>(stream.get())), nullptr);
    EXPECT_NE(NQueryClass<NDataOutputStream>(static_cast<NObject*>(stream.get())), nullptr);
}

TEST(OutputStream, StandardOutputStreamLeavesDescriptorOneOpen)
{
    NSmartPtr<NFileOutputStream> stream = NFileOutputStream::stadardOutputStream();
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->fileHandle()->nativeHandle(), 1);
    EXPECT_NE(NQueryClass<MOutputStreamFlush>(static_cast<NObject*>(stream.get())), nullptr);
    // Letting go of the stream must not close the descriptor, which belongs to the process and is
    // still used for the test output.
    stream = nullptr;
    // F_GETFD reads the descriptor's flags and gives -1 if it is closed.
    EXPECT_NE(fcntl(1, F_GETFD), -1);
}

TEST(OutputStream, ShortWritesAreContinued)
{
    NSmartPtr<TrickleHandle> handle = NNew<TrickleHandle>();
    NSmartPtr<NFileOutputStream> stream = NFileOutputStream::streamWithFileHandle(handle);
    EXPECT_EQ(write(stream, "abcdefghij"), 0);
    EXPECT_EQ(handle->received, "abcdefghij");
    // The count shows that the stream kept calling until the last byte was taken and then stopped,
    // without an extra empty write.
    EXPECT_EQ(handle->calls, 4);
    EXPECT_EQ(stream->totalBytesWritten(), 10u);
}

TEST(OutputStream, FailedWritesReturnTheHandlesResult)
{
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileOutputStream> stream = NFileOutputStream::streamWithFileHandle(pipe->fileHandleForWriting());
    // With no reader left, a write to the pipe fails. The error must come back as a result; an
    // unhandled SIGPIPE would end the whole test process.
    pipe->fileHandleForReading()->closeFile();
    EXPECT_LT(write(stream, "nobody reads"), 0);
    EXPECT_EQ(stream->totalBytesWritten(), 0u);
}

// Chunks larger than a pipe takes at once, written by several threads into
// one stream: each arrives whole and unmixed.
TEST(OutputStream, ConcurrentChunksArriveWhole)
{
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileOutputStream> stream = NFileOutputStream::streamWithFileHandle(pipe->fileHandleForWriting());
    constexpr size_t kChunk = 100000;
    constexpr int kThreads = 4;
    constexpr int kChunksEach = 8;
    std::string received;
    // Has to run while the writers do: the pipe fills up, and without a reader they would block
    // and the joins would not return.
    std::thread reader([&] {
        NSmartPtr<NFileHandle> reading = pipe->fileHandleForReading();
        char buffer[8192];
        uint64_t count = 0;
        // Ends at the first result other than 0, which comes once the writing end is closed and
        // the pipe is empty.
        while (reading->read(buffer, sizeof(buffer), &count) == 0)
            received.append(buffer, count);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            // Each thread writes a letter of its own, 'A' to 'D', so bytes from two threads can be
            // told apart in the output.
            std::string chunk(kChunk, char('A' + t));
            for (int i = 0; i < kChunksEach; ++i)
                EXPECT_EQ(write(stream, chunk), 0);
        });
    for (auto& writer : writers)
        writer.join();
    // 4 threads times 8 chunks of 100000 bytes make 3200000. Updates lost between threads would
    // leave the total short.
    EXPECT_EQ(stream->totalBytesWritten(), uint64_t(kChunk * kThreads * kChunksEach));
    stream = nullptr;
    // The writing end must be closed before the join: the reader waits for the end of the data,
    // and joining first would hang.
    pipe->fileHandleForWriting()->closeFile();
    reader.join();
    ASSERT_EQ(received.size(), kChunk * kThreads * kChunksEach);
    // Each slice must consist of the letter it starts with. The order of chunks between threads is
    // left open, since scheduling decides it.
    for (size_t start = 0; start < received.size(); start += kChunk)
        ASSERT_EQ(received.substr(start, kChunk), std::string(kChunk, received[start])) << "chunk at " << start;
}
