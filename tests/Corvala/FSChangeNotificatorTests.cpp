// The directory-change notificator on a worker's run loop, over folders of
// the test's own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "NFSChangeNotificator.h"
#include "NSelector.h"
#include "RunLoopTestSupport.h"
#include "TestSupport.h"

using testsupport::str;
using testsupport::TemporaryDirectory;
using testsupport::utf8;
using testsupport::writeFile;

namespace {

int openDescriptors()
{
    int count = 0;
    DIR* directory = opendir("/proc/self/fd");
    while (readdir(directory))
        ++count;
    closedir(directory);
    return count;
}

// Runs the body on the worker's thread and waits for it.
void onLoop(LoopThread& worker, std::function<void()> body)
{
    worker.loop()->performSelector(new NObjCSelector<>(&worker, std::move(body)), true);
}

// Lets the worker's loop turn twice, so that whatever was ready has been handled.
void settle(LoopThread& worker)
{
    onLoop(worker, [] {});
    onLoop(worker, [] {});
}

// What the connected entries heard.
struct Calls {
    struct Call {
        int entry;
        NFSChangeNotificator* notificator;
        std::string path;
        uint64_t thread;
    };
    void add(int entry, NFSChangeNotificator* notificator, NString* path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({entry, notificator, utf8(path), NThread::currentThreadID()});
        changed.notify_all();
    }
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return calls.size() >= count; });
    }
    std::vector<Call> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
};

void connectEntries(NFSChangeNotificator* notificator, Calls& calls, int entries)
{
    for (int entry = 0; entry < entries; ++entry)
        notificator->changeCallback.connect(
            &calls + entry,
            std::function<void(NSmartPtr<NFSChangeNotificator>, NSmartPtr<NString>)>(
                [&calls, entry](NSmartPtr<NFSChangeNotificator> n, NSmartPtr<NString> p) {
                    calls.add(entry, n.get(), p.get());
                }));
}

} // namespace

TEST(FSChangeNotificator, StartAndStop)
{
    TemporaryDirectory dir;
    LoopThread worker;
    const int before = openDescriptors();
    NSmartPtr<NFSChangeNotificator> notificator = NFSChangeNotificator::notificator();

    // No run loop on this thread: nothing to deliver on, nothing opened.
    notificator->setPath(str(dir.path()));
    EXPECT_EQ(notificator->start(), NResultFail);
    EXPECT_EQ(openDescriptors(), before);

    onLoop(worker, [&] {
        notificator->setPath(str(dir.file("missing")));
        EXPECT_EQ(notificator->start(), NResultFileNotFound);
        EXPECT_EQ(openDescriptors(), before);
        notificator->stop();

        writeFile(dir.file("plain"), "");
        notificator->setPath(str(dir.file("plain")));
        EXPECT_LT(notificator->start(), 0) << "a file is no folder to watch";
        EXPECT_EQ(openDescriptors(), before);

        notificator->setPath(str(dir.path()));
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(notificator->start(), 0);
            const int watching = openDescriptors();
            EXPECT_EQ(notificator->start(), 0);
            EXPECT_EQ(openDescriptors(), watching) << "a second start opens nothing";
            notificator->stop();
            notificator->stop();
            EXPECT_EQ(openDescriptors(), before) << "round " << round;
        }
        // Destruction while watching lets go of everything.
        EXPECT_EQ(notificator->start(), 0);
        notificator = nullptr;
        EXPECT_EQ(openDescriptors(), before);
    });
}

TEST(FSChangeNotificator, EntriesChangingCallEveryEntryOnTheLoop)
{
    TemporaryDirectory dir;
    writeFile(dir.file("existing"), "old");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    LoopThread worker;
    Calls calls;
    NSmartPtr<NFSChangeNotificator> notificator = NFSChangeNotificator::notificator();
    connectEntries(notificator, calls, 2);
    notificator->setPath(str(dir.path()));
    onLoop(worker, [&] { ASSERT_EQ(notificator->start(), 0); });

    writeFile(dir.file("new"), "");
    ASSERT_TRUE(calls.waitFor(2));
    settle(worker);
    std::vector<Calls::Call> heard = calls.snapshot();
    ASSERT_EQ(heard.size(), 2u);
    for (int entry = 0; entry < 2; ++entry) {
        EXPECT_EQ(heard[size_t(entry)].entry, entry) << "in connection order";
        EXPECT_EQ(heard[size_t(entry)].notificator, notificator.get());
        EXPECT_EQ(heard[size_t(entry)].path, dir.path());
        EXPECT_EQ(heard[size_t(entry)].thread, worker.threadId());
    }

    // Contents of files and of subfolders are not the folder's entries.
    writeFile(dir.file("existing"), "new contents");
    writeFile(dir.file("sub/inner"), "");
    settle(worker);
    EXPECT_EQ(calls.snapshot().size(), 2u);

    // Renaming and removing are. A rename's two events can be read apart,
    // a call of every entry each, so the count after it is at least four.
    ASSERT_EQ(rename(dir.file("new").c_str(), dir.file("renamed").c_str()), 0);
    ASSERT_TRUE(calls.waitFor(4));
    settle(worker);
    const size_t afterRename = calls.snapshot().size();
    ASSERT_EQ(unlink(dir.file("renamed").c_str()), 0);
    ASSERT_TRUE(calls.waitFor(afterRename + 2));

    // Once stop has run on the loop, nothing more is called, though events
    // may still have been queued when it ran.
    onLoop(worker, [&] { notificator->stop(); });
    const size_t atStop = calls.snapshot().size();
    writeFile(dir.file("after"), "");
    settle(worker);
    EXPECT_EQ(calls.snapshot().size(), atStop) << "nothing after stop";
}

// Changes made while the loop is busy come as one call: every queued event
// is read at once.
TEST(FSChangeNotificator, ChangesWhileBusyComeAsOneCall)
{
    TemporaryDirectory dir;
    LoopThread worker;
    Calls calls;
    NSmartPtr<NFSChangeNotificator> notificator = NFSChangeNotificator::notificator();
    connectEntries(notificator, calls, 1);
    notificator->setPath(str(dir.path()));
    onLoop(worker, [&] { ASSERT_EQ(notificator->start(), 0); });

    // The loop is held inside a selector while the files come.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    worker.loop()->performSelector(new NObjCSelector<>(&worker, std::function<void()>([&entered, released] {
                                       entered.set_value();
                                       released.wait();
                                   })),
                                   false);
    entered.get_future().wait();
    for (int i = 0; i < 300; ++i)
        writeFile(dir.file("file" + std::to_string(i)), "");
    release.set_value();
    ASSERT_TRUE(calls.waitFor(1));
    settle(worker);
    EXPECT_EQ(calls.snapshot().size(), 1u);
    onLoop(worker, [&] { notificator->stop(); });
}
