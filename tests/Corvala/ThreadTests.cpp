#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <pthread.h>
#include <thread>
#include <vector>

#include "NCondition.h"
#include "NInherits.h"
#include "NMutableDictionary.h"
#include "NSelector.h"
#include "NString.h"
#include "NThread.h"
#include "TestSupport.h"

using Clock = std::chrono::steady_clock;

static double threadSecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

N_DECLARE_CLASSNAME(ThreadBody);
N_DEFINE_CLASSNAME(ThreadBody);

class ThreadBody : public NInherits<ThreadBody, NObject, ThreadBody_className> {
public:
    void run()
    {
        ++runs;
        seenName = NThread::currentThreadName();
        seenCurrent = NThread::currentThread().get();
        char systemName[32] = {0};
        pthread_getname_np(pthread_self(), systemName, sizeof(systemName));
        seenSystemName = systemName;
        while (waitForCancel && !NThread::isCurrentCancelled())
            NThread::sleep(0.001);
    }
    std::atomic<int> runs{0};
    std::atomic<bool> waitForCancel{false};
    std::string seenName, seenSystemName;
    NThread* seenCurrent = nullptr;
};

TEST(Threads, NamesOfMainForeignAndOwnThreads)
{
    EXPECT_STREQ(NThread::currentThreadName(), "Main");
    EXPECT_EQ(NThread::currentThread().get(), nullptr);
    EXPECT_TRUE(NThread::isMainThread());

    std::string foreignName;
    bool foreignIsMain = true;
    std::thread([&] {
        foreignName = NThread::currentThreadName();
        foreignIsMain = NThread::isMainThread();
    }).join();
    EXPECT_EQ(foreignName, "Main") << "threads not started through NThread";
    EXPECT_FALSE(foreignIsMain);

    NSmartPtr<ThreadBody> body = NNew<ThreadBody>();
    NSmartPtr<NThread> thread = NThread::threadWithSelector(new NSelector0<ThreadBody>(body, &ThreadBody::run),
                                                            "Renderer worker thread", false);
    thread->start();
    thread->waitForTermination();
    EXPECT_EQ(body->seenName, "Renderer worker thread");
    EXPECT_EQ(body->seenSystemName, "Renderer worker") << "the system keeps 15 bytes";
    EXPECT_EQ(body->seenCurrent, thread.get());
    EXPECT_TRUE(thread->isFinished());
}

TEST(Threads, StartTwiceRunsOnceAndTargetIsRetainedWhileRunning)
{
    NSmartPtr<ThreadBody> body = NNew<ThreadBody>();
    body->waitForCancel = true;
    NSmartPtr<NThread> thread =
        NThread::threadWithSelector(new NSelector0<ThreadBody>(body, &ThreadBody::run), "worker", true);
    thread->start();
    thread->start();
    while (body->runs == 0)
        NThread::sleep(0.001);
    EXPECT_GE(body->retainCount(), 2) << "the running thread keeps its target";
    thread->cancel();
    thread->waitForTermination();
    EXPECT_EQ(body->runs, 1);
    EXPECT_EQ(body->retainCount(), 1);

    std::string log = testsupport::captureDebugOutput([&] { thread->waitForTermination(); });
    EXPECT_NE(log.find("skipping join 1 created 1 joined"), std::string::npos) << log;
}

TEST(Threads, ThreadObjectOutlivesItsCreatorsReference)
{
    NSmartPtr<ThreadBody> body = NNew<ThreadBody>();
    {
        NSmartPtr<NThread> thread =
            NThread::threadWithSelector(new NSelector0<ThreadBody>(body, &ThreadBody::run), "detached", true);
        thread->start();
    }
    auto start = Clock::now();
    while (body->runs == 0 && threadSecondsSince(start) < 5)
        NThread::sleep(0.001);
    EXPECT_EQ(body->runs, 1);
}

N_DECLARE_CLASSNAME(CancelRecorder);
N_DEFINE_CLASSNAME(CancelRecorder);

class CancelRecorder : public NInheritsImplements1<CancelRecorder, NObject, MCancellable, CancelRecorder_className> {
public:
    CancelRecorder(std::vector<int>* order, int id, NThread* thread) : m_order(order), m_id(id), m_thread(thread) {}
    void cancel() override
    {
        EXPECT_TRUE(m_thread->isCancelled()) << "the flag is set before the cancellables run";
        m_order->push_back(m_id);
    }

private:
    std::vector<int>* m_order;
    int m_id;
    NThread* m_thread;
};

TEST(Threads, CancelCallsCancellablesInRegistrationOrder)
{
    NSmartPtr<NThread> thread = NThread::thread("cancel", false);
    std::vector<int> order;
    NSmartPtr<CancelRecorder> first = NNew<CancelRecorder>(&order, 1, thread.get());
    NSmartPtr<CancelRecorder> second = NNew<CancelRecorder>(&order, 2, thread.get());
    NSmartPtr<CancelRecorder> third = NNew<CancelRecorder>(&order, 3, thread.get());
    thread->registerCancellable(second);
    thread->registerCancellable(first);
    thread->registerCancellable(third);
    thread->unregisterCancellable(first);
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_FALSE(thread->isCancelled());
    thread->cancel();
    EXPECT_EQ(order, (std::vector<int>{2, 3}));
    EXPECT_TRUE(thread->isCancelled());
}

TEST(Threads, DictionaryBelongsToTheThread)
{
    NSmartPtr<NThread> thread = NThread::thread("dictionary", false);
    thread->lockThreadDictionary();
    thread->threadDictionary()->setObjectForKey(NSTR("value"), NSTR("key"));
    thread->unlockThreadDictionary();
    EXPECT_TRUE(NSTR("value")->isEqual(thread->threadDictionary()->objectForKey(NSTR("key"))));
}

TEST(Threads, SleepLastsTheWholeTime)
{
    auto start = Clock::now();
    NThread::sleep(0.12);
    EXPECT_GE(threadSecondsSince(start), 0.12);
    NThread::sleep(-1);
    NThread::sleep(0);
}

TEST(Threads, PriorityOneIsNormalScheduling)
{
    NSmartPtr<ThreadBody> body = NNew<ThreadBody>();
    body->waitForCancel = true;
    NSmartPtr<NThread> thread =
        NThread::threadWithSelector(new NSelector0<ThreadBody>(body, &ThreadBody::run), "priority", false);
    EXPECT_EQ(thread->setPriority(1), 0) << "stored before the start";
    thread->start();
    EXPECT_EQ(thread->setPriority(1), 0) << "normal scheduling needs no privileges";
    thread->cancel();
    thread->waitForTermination();
}

class ThreadsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

N_DECLARE_CLASSNAME(SelfJoiner);
N_DEFINE_CLASSNAME(SelfJoiner);

class SelfJoiner : public NInherits<SelfJoiner, NObject, SelfJoiner_className> {
public:
    void run() { NThread::currentThread()->waitForTermination(); }
};

TEST_F(ThreadsDeathTest, MisuseIsAnAssertion)
{
    EXPECT_DEATH(
        {
            NSmartPtr<SelfJoiner> joiner = NNew<SelfJoiner>();
            NSmartPtr<NThread> thread =
                NThread::threadWithSelector(new NSelector0<SelfJoiner>(joiner, &SelfJoiner::run), "self", false);
            thread->start();
            NThread::sleep(5);
        },
        "Waiting for self!");

    NSmartPtr<NThread> thread = NThread::thread("cancellables", false);
    std::vector<int> order;
    NSmartPtr<CancelRecorder> recorder = NNew<CancelRecorder>(&order, 1, thread.get());
    thread->registerCancellable(recorder);
    EXPECT_DEATH(thread->registerCancellable(recorder), "already registered");
    NSmartPtr<CancelRecorder> stranger = NNew<CancelRecorder>(&order, 2, thread.get());
    EXPECT_DEATH(thread->unregisterCancellable(stranger), "not registered!");
}

TEST(Conditions, WaitsAndTimeouts)
{
    NMutexInlineRec mutex;
    NConditionInline condition;

    mutex.lock();
    auto start = Clock::now();
    EXPECT_EQ(condition.wait(mutex, 0), -2);
    EXPECT_LT(threadSecondsSince(start), 0.01) << "a zero timeout returns at once";
    start = Clock::now();
    EXPECT_EQ(condition.wait(mutex, 0.05), -2);
    EXPECT_GE(threadSecondsSince(start), 0.05);
    mutex.unlock();

    // Without limit: returns 0 once signalled. The flag guards against spurious wake-ups.
    bool flag = false;
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mutex.lock();
        flag = true;
        condition.signal();
        mutex.unlock();
    });
    mutex.lock();
    while (!flag)
        EXPECT_EQ(condition.wait(mutex, -1), 0);
    mutex.unlock();
    signaller.join();
}

TEST(Conditions, SignalWakesEveryWaiter)
{
    NSmartPtr<NMutex> mutex = NMutex::mutex();
    NSmartPtr<NCondition> condition = NCondition::condition();
    bool go = false;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            mutex->lock();
            while (!go)
                condition->wait(mutex.get(), 5.0);
            ++woken;
            mutex->unlock();
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    mutex->lock();
    go = true;
    condition->signal();
    mutex->unlock();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken, 4);
}

TEST(Mutexes, RecursiveLocking)
{
    NMutexInlineRec mutex;
    mutex.lock();
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    mutex.unlock();
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.tryLock(); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.unlock();
}
