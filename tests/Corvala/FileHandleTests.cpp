/*
 * Exercises file handles against real files and pipes in the running process: opening, reading,
 * seeking, polling, writing, closing and ownership. Files come from a temporary directory made by
 * each test that needs one, while pipes stand in where a wait, a hang-up or a failed seek is
 * wanted. Results are checked both through the handle and from outside it, by reading the file
 * again or asking the system about the descriptor. Tests with a second thread join it before they
 * look at what it stored.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "MRunLoopSourceNative.h"
#include "NFileHandle.h"
#include "NMutableData.h"
#include "NPipe.h"
#include "NString.h"
#include "Posix/NFileHandlePosix.h"
#include "Posix/NResultPosix.h"
#include "TestSupport.h"

using testsupport::readFile;
using testsupport::TemporaryDirectory;
using testsupport::writeFile;

namespace {

NSmartPtr<NString> path(const std::string& text) { return NString::stringWithUTF8String(text.c_str()); }

// Collects bytes until a read gives anything but 0, so an error ends the loop just as the end of
// the file does. On a pipe it returns only once the writing end is closed.
std::string readAll(NFileHandle* handle)
{
    std::string bytes;
    char buffer[4096];
    uint64_t count = 0;
    while (handle->read(buffer, sizeof(buffer), &count) == 0)
        bytes.append(buffer, count);
    return bytes;
}

// Asking for the descriptor's flags changes nothing and fails when the number is not in use. A
// number that has since been handed out again would count as open, so ask right after the close.
bool descriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

double handleSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `check` in a child process that has no special rights (root passes
// every permission check), and expects it to return true.
void expectWithoutPrivileges(const std::function<bool()>& check)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to go first: after setuid the process no longer has the right to change
        // its group. Exit code 2 tells a failed drop of rights from a failed check, which gives 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // _exit leaves without running exit handlers or flushing buffers copied from the parent,
        // so the child does not go on with the test program's own shutdown.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

} // namespace

// ------------------------------------------------------------------ opening

TEST(FileHandle, OpeningModes)
{
    TemporaryDirectory dir;
    const std::string existing = dir.file("existing");
    writeFile(existing, "abc");

    // Updating appends whatever the offset.
    NSmartPtr<NFileHandle> update = NFileHandle::fileHandleForUpdatingAtPath(path(existing));
    ASSERT_TRUE(update);
    // The seeks succeed but do not decide where the bytes land: "XY" goes behind "abc" despite
    // offset 0, and "Z" behind that despite offset 1.
    EXPECT_EQ(update->seekToFileOffset(0), 0);
    EXPECT_EQ(update->write("XY", 2, nullptr), 0);
    EXPECT_EQ(update->seekToFileOffset(1), 0);
    EXPECT_EQ(update->write("Z", 1, nullptr), 0);
    EXPECT_EQ(readFile(existing), "abcXYZ");

    // Writing truncates before anything is written, and creates with 0644.
    writeFile(existing, std::string(100, 'x'));
    NSmartPtr<NFileHandle> write = NFileHandle::fileHandleForWritingAtPath(path(existing));
    ASSERT_TRUE(write);
    EXPECT_EQ(readFile(existing), "");
    // The mask can only be read by setting it, so it is set and put straight back. The expected
    // mode depends on it: a mask of 022 leaves 0644, one of 077 leaves 0600.
    mode_t mask = umask(022);
    umask(mask);
    NSmartPtr<NFileHandle> created = NFileHandle::fileHandleForWritingAtPath(path(dir.file("new")));
    ASSERT_TRUE(created);
    struct stat info;
    ASSERT_EQ(stat(dir.file("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);

    // Reading.
    writeFile(existing, "hello");
    NSmartPtr<NFileHandle> read = NFileHandle::fileHandleForReadingAtPath(path(existing));
    ASSERT_TRUE(read);
    EXPECT_EQ(readAll(read), "hello");
    EXPECT_LT(read->write("x", 1, nullptr), 0) << "a read-only handle does not write";

    // Every descriptor is closed on exec.
    for (NFileHandle* handle : {update.get(), write.get(), read.get()})
        EXPECT_TRUE(fcntl(int(handle->nativeHandle()), F_GETFD) & FD_CLOEXEC);
}

TEST(FileHandle, OpeningFailuresGiveTheSystemsReason)
{
    TemporaryDirectory dir;
    const std::string missing = dir.file("missing");
    // Opening for writing creates a missing file, so it takes a missing folder to make it fail
    // with the same result.
    const std::string inMissingDir = dir.file("no/such/file");
    const struct {
        // Both forms of each opening function share one name; the types of these two members
        // select the overload that is meant.
        NResult (*open)(NString*, NSmartPtr<NFileHandle>&);
        NSmartPtr<NFileHandle> (*openOrNull)(NString*);
        std::string path;
    } table[] = {
        {NFileHandle::fileHandleForReadingAtPath, NFileHandle::fileHandleForReadingAtPath, missing},
        {NFileHandle::fileHandleForUpdatingAtPath, NFileHandle::fileHandleForUpdatingAtPath, missing},
        {NFileHandle::fileHandleForWritingAtPath, NFileHandle::fileHandleForWritingAtPath, inMissingDir},
    };
    for (const auto& row : table) {
        // The reference starts out holding some other handle, so that a failed open which cleared
        // or replaced it would be noticed.
        NSmartPtr<NFileHandle> untouched = NFileHandle::fileHandleWithStandardInput();
        NFileHandle* before = untouched.get();
        EXPECT_EQ(row.open(path(row.path), untouched), NResultFileNotFound) << row.path;
        EXPECT_EQ(untouched.get(), before) << "the out-reference is left alone";
        EXPECT_FALSE(row.openOrNull(path(row.path)));
    }
    EXPECT_FALSE(access(missing.c_str(), F_OK) == 0) << "updating does not create";

    const std::string secret = dir.file("secret");
    writeFile(secret, "s");
    chmod(secret.c_str(), 0600);
    // The child must be able to pass through the folder, so that the refusal comes from the file's
    // own mode.
    chmod(dir.path().c_str(), 0755);
    expectWithoutPrivileges([&] {
        NSmartPtr<NFileHandle> handle;
        return NFileHandle::fileHandleForReadingAtPath(path(secret), handle) == NResultFileAccessDenied
            && NFileHandle::fileHandleForWritingAtPath(path(secret), handle) == NResultFileAccessDenied
            && NFileHandle::fileHandleForUpdatingAtPath(path(secret), handle) == NResultFileAccessDenied && !handle;
    });
}

// ------------------------------------------------------- reading and seeking

TEST(FileHandle, ReadingAndSeeking)
{
    TemporaryDirectory dir;
    writeFile(dir.file("ten"), "0123456789");
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForReadingAtPath(path(dir.file("ten")));
    ASSERT_TRUE(handle);
    char buffer[16];
    // A value no read here could give, so that the zero below proves the count was written.
    uint64_t count = 99;

    EXPECT_EQ(handle->read(buffer, 0, &count), 0) << "nothing asked, nothing read: no end yet";
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(handle->read(buffer, 4, &count), 0);
    EXPECT_EQ(std::string(buffer, count), "0123");
    EXPECT_EQ(handle->offsetInFile(), 4);
    EXPECT_EQ(handle->seekToEndOfFile(), 10);
    EXPECT_EQ(handle->offsetInFile(), 10);
    count = 99;
    // The end is told by the result, with a count of zero, and not by a successful read of
    // nothing.
    EXPECT_EQ(handle->read(buffer, sizeof(buffer), &count), NResultEOF);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(handle->seekToFileOffset(7), 0);
    // Sixteen bytes are asked for and three are left: a short read is still a success, and the end
    // would only be reported by the next one.
    EXPECT_EQ(handle->read(buffer, sizeof(buffer), &count), 0);
    EXPECT_EQ(std::string(buffer, count), "789");
    EXPECT_EQ(handle->seekToFileOffset(uint64_t(-1)), -1) << "negative as a signed offset";
    // The refused seek leaves the offset where the last read had brought it, 7 + 3 = 10.
    EXPECT_EQ(handle->offsetInFile(), 10);
    EXPECT_EQ(handle->truncateFileAtOffset(0), -1);
    EXPECT_EQ(readFile(dir.file("ten")), "0123456789");
}

TEST(FileHandle, AvailableDataReadsToTheEnd)
{
    TemporaryDirectory dir;
    writeFile(dir.file("five"), "abcde");
    NSmartPtr<NFileHandle> handle = NFileHandle::fileHandleForReadingAtPath(path(dir.file("five")));
    ASSERT_TRUE(handle);
    ASSERT_EQ(handle->seekToFileOffset(2), 0);
    // Reading starts at the current offset, not at the start of the file, so "ab" is left out, and
    // the offset ends up behind the last byte.
    NSmartPtr<NMutableData> rest = handle->availableData();
    ASSERT_TRUE(rest);
    EXPECT_EQ(std::string(static_cast<const char*>(rest->bytes()), rest->length()), "cde");
    EXPECT_EQ(handle->offsetInFile(), 5);
    NSmartPtr<NMutableData> atEnd = handle->availableData();
    ASSERT_TRUE(atEnd) << "at the end: empty data, not null";
    EXPECT_EQ(atEnd->length(), 0u);

    // A file larger than any one step comes back whole.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The first term repeats after 256 bytes, and the second shifts the pattern by one with each
    // 4096: byte 0 is 0, byte 4096 is 1. A block put in its neighbour's place would therefore
    // show.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    writeFile(dir.file("big"), big);
    NSmartPtr<NFileHandle> bigHandle = NFileHandle::fileHandleForReadingAtPath(path(dir.file("big")));
    NSmartPtr<NMutableData> all = bigHandle->availableData();
    ASSERT_TRUE(all);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes.
    EXPECT_TRUE(std::string(static_cast<const char*>(all->bytes()), all->length()) == big);

    NSmartPtr<NPipe> pipe = NPipe::pipe();
    EXPECT_FALSE(pipe->fileHandleForReading()->availableData()) << "a pipe cannot seek";
}

// ---------------------------------------------------------------- polling

TEST(FileHandle, PollReportsWhatAReadWouldFind)
{
    TemporaryDirectory dir;
    writeFile(dir.file("f"), "x");
    NSmartPtr<NPipe> empty = NPipe::pipe();
    NSmartPtr<NPipe> withData = NPipe::pipe();
    ASSERT_EQ(withData->fileHandleForWriting()->write("d", 1, nullptr), 0);
    NSmartPtr<NPipe> hungUp = NPipe::pipe();
    hungUp->fileHandleForWriting()->closeFile();
    NSmartPtr<NPipe> dataThenHungUp = NPipe::pipe();
    // The byte is still in the pipe when the writer goes, so the poll has to report data first.
    // Reporting the end here would make a caller lose the byte.
    dataThenHungUp->fileHandleForWriting()->write("d", 1, nullptr);
    dataThenHungUp->fileHandleForWriting()->closeFile();
    NSmartPtr<NFileHandle> closed = NFileHandle::fileHandleForReadingAtPath(path(dir.file("f")));
    closed->closeFile();

    const struct {
        const char* name;
        NSmartPtr<NFileHandle> handle;
        NResult expected;
    } table[] = {
        {"regular file", NFileHandle::fileHandleForReadingAtPath(path(dir.file("f"))), 0},
        {"empty pipe", empty->fileHandleForReading(), NResultSocketEmpty},
        {"pipe with data", withData->fileHandleForReading(), 0},
        {"pipe whose writer closed", hungUp->fileHandleForReading(), NResultEOF},
        {"data before the hang-up", dataThenHungUp->fileHandleForReading(), 0},
        {"closed handle", closed, NResultNotReady},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.handle->pollReadWithTimeout(0.0), row.expected) << row.name;

    auto start = std::chrono::steady_clock::now();
    // With a time limit the answer is the same as without waiting, but it may not come early; 0.29
    // leaves a little room below the 0.3 asked for.
    EXPECT_EQ(empty->fileHandleForReading()->pollReadWithTimeout(0.3), NResultSocketEmpty);
    EXPECT_GE(handleSecondsSince(start), 0.29);
}

TEST(FileHandle, ClosingFromAnotherThreadEndsAWait)
{
    // A limited poll, an unlimited one and a blocking read each end with -3.
    const struct {
        const char* name;
        std::function<NResult(NFileHandle*)> wait;
    } table[] = {
        {"poll of 10 s", [](NFileHandle* handle) { return handle->pollReadWithTimeout(10.0); }},
        {"poll without limit", [](NFileHandle* handle) { return handle->pollReadWithTimeout(-1.0); }},
        {"read",
         [](NFileHandle* handle) {
             char byte;
             uint64_t count = 99;
             NResult result = handle->read(&byte, 1, &count);
             // Checked inside the wait, because the count is local to it: a cancelled read must
             // also set it to zero.
             EXPECT_EQ(count, 0u);
             return result;
         }},
    };
    for (const auto& row : table) {
        NSmartPtr<NPipe> pipe = NPipe::pipe();
        NSmartPtr<NFileHandle> reading = pipe->fileHandleForReading();
        std::atomic<double> closedAfter{0};
        auto start = std::chrono::steady_clock::now();
        std::thread closer([&] {
            // The pause gives the main thread time to be waiting before the close. On a handle
            // already closed, the poll would give NResultNotReady and the read -1, not
            // NResultCancelled.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_EQ(reading->closeFile(), 0) << "closing does not wait for the waiter";
            closedAfter = handleSecondsSince(start);
        });
        EXPECT_EQ(row.wait(reading), NResultCancelled) << row.name;
        double elapsed = handleSecondsSince(start);
        // Joined before the comparison, since the waiter may wake before closedAfter is stored.
        // The difference can then even be slightly negative, which passes.
        closer.join();
        EXPECT_LT(elapsed - closedAfter, 2.0) << row.name << ": ends within about half a second of the close";
    }
}

TEST(FileHandle, ReadWaitsForDataFromAnotherThread)
{
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pipe->fileHandleForWriting()->write("late", 4, nullptr);
        // The reader blocks while the pipe is empty, then gets "late"; without this close its next
        // read would wait for ever.
        pipe->fileHandleForWriting()->closeFile();
    });
    EXPECT_EQ(readAll(pipe->fileHandleForReading()), "late");
    writer.join();
}

// ---------------------------------------------------------------- writing

TEST(FileHandle, WritingIntoAPipeWithoutReaderFailsAndTheProcessLives)
{
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    ASSERT_TRUE(pipe);
    pipe->fileHandleForReading()->closeFile();
    uint64_t count = 99;
    NResult result = pipe->fileHandleForWriting()->write("lost", 4, &count);
    // The system's EPIPE comes back as an ordinary negative result, converted the same way as
    // other errno codes.
    EXPECT_EQ(result, NResultPosix::fromErrnoCode(EPIPE));
    EXPECT_LT(result, 0);
    EXPECT_EQ(count, 0u);
    sigset_t pending;
    // A signal that was blocked during the write and then left pending would strike as soon as it
    // was unblocked, so none may remain.
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the signal is taken back";
    struct sigaction current;
    // With a null new action, sigaction only reads the current one.
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "the process's own handling is left alone";
}

TEST(FileHandle, WritesAreWholeEvenWhenTheSystemTakesLess)
{
    // A pipe takes 64 KiB; a signal that reaches the blocked writer makes
    // the system return with part of the bytes taken. 1 MiB written in one
    // call still arrives whole.
    struct sigaction interrupt = {}, previous;
    // An empty handler is needed: the default action would end the process, and an ignored signal
    // would not interrupt the write.
    interrupt.sa_handler = [](int) {};
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0; // no restart: the system call returns early
    ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &previous), 0);

    NSmartPtr<NPipe> pipe = NPipe::pipe();
    std::string big(1 << 20, '\0');
    // 251 shares no factor with the power-of-two sizes of pipe buffers, so blocks do not start
    // alike: byte 0 is 0, byte 65536 is 25. Lost or repeated blocks show.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i % 251);
    uint64_t count = 0;
    NResult result = -1;
    std::thread writer([&] {
        result = pipe->fileHandleForWriting()->write(big.data(), big.size(), &count);
        pipe->fileHandleForWriting()->closeFile();
    });
    // Nothing is read until the signals are sent, so the writer fills the pipe and stays blocked
    // in its call. It cannot finish meanwhile, which also keeps its thread valid for pthread_kill.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_kill(writer.native_handle(), SIGUSR1);
    }
    // Reading has to come before the join: the writer can only finish once the pipe is drained,
    // and its close then ends the reading.
    std::string received = readAll(pipe->fileHandleForReading());
    writer.join();
    // The old handling returns only after the writer is gone, so no late signal can meet the
    // default action.
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(count, big.size());
    EXPECT_TRUE(received == big);
}

// --------------------------------------------------------- closing, owning

TEST(FileHandle, ClosingAndOwnership)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);

    // Not owned: closing lets go of the descriptor, which stays open.
    NSmartPtr<NFileHandle> borrowed = NFileHandle::fileHandleWithFileDescriptor(fds[0], false);
    EXPECT_EQ(borrowed->nativeHandle(), fds[0]);
    EXPECT_EQ(borrowed->closeFile(), 0);
    EXPECT_EQ(borrowed->nativeHandle(), -1);
    EXPECT_TRUE(descriptorIsOpen(fds[0]));

    // Owned: destroying closes.
    NSmartPtr<NFileHandle> owner = NFileHandle::fileHandleWithFileDescriptor(fds[1], true);
    // Dropping the only reference destroys the handle, and with it the descriptor, without a call
    // of closeFile.
    owner = nullptr;
    EXPECT_FALSE(descriptorIsOpen(fds[1]));
    close(fds[0]);

    // The standard output survives both closing and destroying its handle.
    NSmartPtr<NFileHandle> out = NFileHandle::fileHandleWithStandardOutput();
    EXPECT_EQ(out->nativeHandle(), 1);
    EXPECT_EQ(out->closeFile(), 0);
    out = nullptr;
    EXPECT_TRUE(descriptorIsOpen(1));
    EXPECT_EQ(NFileHandle::fileHandleWithStandardInput()->nativeHandle(), 0);
    EXPECT_EQ(NFileHandle::fileHandleWithStandardError()->nativeHandle(), 2);

    // A closed handle refuses everything.
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileHandle> handle = pipe->fileHandleForWriting();
    // The number is kept before closing, because the handle answers -1 afterwards and could no
    // longer say which descriptor to check.
    int fd = int(handle->nativeHandle());
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(handle->closeFile(), 0);
    EXPECT_FALSE(descriptorIsOpen(fd));
    char byte = 0;
    uint64_t count = 99;
    // Closing twice is reported as a failure, unlike the first close, so callers can tell which
    // one did the work.
    EXPECT_EQ(handle->closeFile(), -1);
    EXPECT_EQ(handle->read(&byte, 1, &count), -1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(handle->write(&byte, 1, nullptr), -1);
    EXPECT_EQ(handle->seekToEndOfFile(), -1);
    EXPECT_EQ(handle->seekToFileOffset(0), -1);
    EXPECT_EQ(handle->offsetInFile(), -1);
    EXPECT_EQ(handle->synchronizeFile(), -1);
    // The poll stands apart from the calls above: it answers NResultNotReady, not -1.
    EXPECT_EQ(handle->pollReadWithTimeout(0.0), NResultNotReady);
    EXPECT_FALSE(handle->availableData());
}

TEST(FileHandle, AnswersAsARunLoopSource)
{
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileHandle> handle = pipe->fileHandleForReading();
    EXPECT_NE(NQueryClass<NFileHandlePosix>(handle.get()), nullptr);
    MRunLoopSourceNative* source = NQueryClass<MRunLoopSourceNative>(handle.get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->nativeHandle(), handle->nativeHandle());
    // The lookup by class name has to give the address of the MRunLoopSource base. In an object
    // with several bases that address can differ from the object's own, so the cast on the right
    // matters.
    EXPECT_EQ(handle->queryClass(MRunLoopSource_className), static_cast<MRunLoopSource*>(source));
    // The way back: from the source, nobject leads to the same object the handle points to.
    EXPECT_EQ(source->nobject(), static_cast<NObject*>(handle.get()));
}
