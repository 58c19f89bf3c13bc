/*
 * Tests how work reaches the main thread through NMainThreadDispatcher and how NCallback calls its
 * connected targets. Selectors are posted with or without waiting, or after a delay, and run when
 * the test, acting as the main thread, pumps the dispatcher. Callbacks run their entries directly,
 * or queue them on the same dispatcher when connected with connectMT. The dispatcher is one shared
 * object, so a test that leaves work queued would affect the next one.
 */
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NCallback.h"
#include "NCondition.h"
#include "NInherits.h"
#include "NString.h"

// The class name has to be defined before the class, because it is passed as a template argument
// to NInherits.
N_DECLARE_CLASSNAME(DispatchProbe);
N_DEFINE_CLASSNAME(DispatchProbe);

static int s_probesDestroyed = 0;

// A target that records what was called on it: ticks, a running total, and the texts passed in. It
// also counts its destructions, so a test can tell whether a queue or selector still holds it.
class DispatchProbe : public NInherits<DispatchProbe, NObject, DispatchProbe_className> {
public:
    ~DispatchProbe() override { ++s_probesDestroyed; }
    void tick()
    {
        ++m_ticks;
        m_lastThreadWasMain = NMainThreadDispatcher::isMainThread();
    }
    void add(int amount) { m_total += amount; }
    void remember(NSmartPtr<NString> text) { m_texts.push_back(text); }
    void note(const std::string& text) { m_notes.push_back(text); }

    int m_ticks = 0;
    int m_total = 0;
    bool m_lastThreadWasMain = false;
    std::vector<NSmartPtr<NString>> m_texts;
    std::vector<std::string> m_notes;
};

static NMainThreadDispatcher& dispatcher() { return NMainThreadDispatcher::shared(); }

// Draining the dispatcher after each test keeps a selector left in the queue from running in a
// later test.
class Dispatch : public ::testing::Test {
protected:
    void TearDown() override { dispatcher().runUntilIdle(); }
};

TEST_F(Dispatch, WaitingOnTheMainThreadRunsAtOnce)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    NSmartPtr<NSelector> selector(new NSelector0<DispatchProbe>(probe, &DispatchProbe::tick));
    // A waiting post from the main thread has to run directly: were it queued, the thread would
    // wait for work that only it can run.
    NObject::performSelectorOnMainThread(selector, true);
    EXPECT_EQ(probe->m_ticks, 1);
    EXPECT_EQ(probe->retainCount(), 1) << "the target's count is unchanged";
    EXPECT_EQ(selector->retainCount(), 1);
}

TEST_F(Dispatch, NotWaitingRunsAtTheNextPump)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    NObject::performSelectorOnMainThread(new NSelector0<DispatchProbe>(probe, &DispatchProbe::tick), false);
    EXPECT_EQ(probe->m_ticks, 0);
    // One reference is the local variable, the other belongs to the queued work and is dropped
    // once it has run.
    EXPECT_EQ(probe->retainCount(), 2) << "the target is kept alive until the selector has run";
    EXPECT_EQ(dispatcher().runPending(), 1);
    EXPECT_EQ(probe->m_ticks, 1);
    EXPECT_EQ(probe->retainCount(), 1);
}

TEST_F(Dispatch, WithoutARunLoopSelectorsGoToTheMainThread)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    // The null argument is the run loop. Without one, waiting still runs the selector at once, and
    // the delayed form needs the main dispatcher to be pumped past its 0.01 seconds.
    NObject::performSelector(new NSelector0<DispatchProbe>(probe, &DispatchProbe::tick), nullptr, true);
    EXPECT_EQ(probe->m_ticks, 1);
    NObject::performSelectorAfterDelay(new NSelector0<DispatchProbe>(probe, &DispatchProbe::tick), nullptr, 0.01);
    EXPECT_EQ(probe->m_ticks, 1);
    dispatcher().runFor(0.05);
    EXPECT_EQ(probe->m_ticks, 2);
}

TEST_F(Dispatch, FreshSelectorIsDestroyedAfterItsRun)
{
    s_probesDestroyed = 0;
    {
        NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
        // The selector is the last holder of nothing: only the queue keeps it.
        NObject::performSelectorOnMainThread(new NSelectorT<DispatchProbe, int>(probe, &DispatchProbe::add, 5), false);
        // The waiting call runs ahead of the 5 already queued and does not drain the queue, so the
        // total is 7 first and 12 after the pump.
        NObject::performSelectorOnMainThread(new NSelectorT<DispatchProbe, int>(probe, &DispatchProbe::add, 7), true);
        EXPECT_EQ(probe->m_total, 7);
        dispatcher().runUntilIdle();
        EXPECT_EQ(probe->m_total, 12);
        EXPECT_EQ(probe->retainCount(), 1);
    }
    // The probe's last local reference ended with the block, so a count of 1 shows that neither
    // selector kept a reference to it.
    EXPECT_EQ(s_probesDestroyed, 1);
}

TEST_F(Dispatch, WaitingFromAnotherThreadBlocksUntilTheMainThreadRanIt)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        NObject::performSelectorOnMainThread(new NSelector0<DispatchProbe>(probe, &DispatchProbe::tick), true);
        returned = true;
    });
    // The pause gives the worker time to post and, if it did not block, to return. The tick count
    // must still be 0, since this thread has not pumped yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned) << "the poster waits for the main thread";
    EXPECT_EQ(probe->m_ticks, 0);
    // The worker can set returned only after its selector has run here, so this thread has to keep
    // pumping; joining first would leave both threads waiting for each other.
    while (!returned)
        dispatcher().runFor(0.01);
    worker.join();
    EXPECT_EQ(probe->m_ticks, 1);
    EXPECT_TRUE(probe->m_lastThreadWasMain);
}

TEST_F(Dispatch, DelayedWorkRunsInDueOrderAfterItsDelay)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    auto note = [&](const char* text) {
        return new NSelectorT<DispatchProbe, const std::string&>(probe, &DispatchProbe::note, std::string(text));
    };
    auto start = std::chrono::steady_clock::now();
    // The later item is posted first, so the final order can come only from the due times. The
    // first runPending finds just "now" due and leaves the two delayed items in the queue.
    NObject::performSelectorOnMainThreadAfterDelay(note("late"), 0.08);
    NObject::performSelectorOnMainThreadAfterDelay(note("early"), 0.04);
    NObject::performSelectorOnMainThread(note("now"), false);
    EXPECT_EQ(dispatcher().runPending(), 1);
    EXPECT_GT(dispatcher().secondsUntilNextItem(), 0.0);
    dispatcher().runFor(0.2);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(probe->m_notes, (std::vector<std::string>{"now", "early", "late"}));
    EXPECT_GE(elapsed, 0.08);
    // Zero would mean that an item is due now; the test does not fix what an empty queue returns.
    EXPECT_NE(dispatcher().secondsUntilNextItem(), 0.0) << "nothing is left due";
    EXPECT_EQ(probe->retainCount(), 1);
}

TEST_F(Dispatch, WakeUpHandlerHearsOfEveryPost)
{
    std::atomic<int> wakeUps{0};
    // The handler can be called from the posting thread, so the counter is atomic. It refers to a
    // local variable and has to be cleared before the test ends.
    dispatcher().setWakeUpHandler([&] { ++wakeUps; });
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    // The post must not wait: this thread is blocked in join and could not run the selector.
    std::thread([&] {
        NObject::performSelectorOnMainThread(new NSelector0<DispatchProbe>(probe, &DispatchProbe::tick), false);
    }).join();
    dispatcher().setWakeUpHandler(nullptr);
    EXPECT_EQ(wakeUps, 1);
    // The handler only announces work; the selector is still pending and runs here.
    EXPECT_EQ(dispatcher().runPending(), 1);
}

TEST(Callbacks, DisconnectRemovesEveryEntryOfTheTarget)
{
    NSmartPtr<DispatchProbe> p = NNew<DispatchProbe>();
    NSmartPtr<DispatchProbe> q = NNew<DispatchProbe>();
    NCallback<int> callback;
    callback.perform(1); // no entries: nothing happens
    callback.connect(p.get(), &DispatchProbe::add);
    callback.connect(q.get(), &DispatchProbe::add);
    callback.connect(p.get(), &DispatchProbe::add);
    // Each entry is called once, so p receives 2 twice and q once. After p is disconnected, the 3
    // reaches only q, giving totals of 4 and 5.
    callback.perform(2);
    EXPECT_EQ(p->m_total, 4) << "connected twice, called twice";
    callback.disconnect(p.get());
    EXPECT_EQ(callback.count(), 1u);
    callback.perform(3);
    EXPECT_EQ(p->m_total, 4);
    EXPECT_EQ(q->m_total, 5);
    // As a connection holds no reference, a target has to be disconnected before it is destroyed
    // if the callback may still be performed.
    EXPECT_EQ(p->retainCount(), 1) << "callbacks never retain their targets";
}

TEST(Callbacks, SmartPointerArgumentsComeBackUnchanged)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    NCallback<NSmartPtr<NString>> callback;
    callback.connect(probe.get(), &DispatchProbe::remember);
    NSmartPtr<NString> text = NString::stringWithUTF8String("value");
    callback.perform(text);
    // The other reference is the local variable, so any copies made while passing the argument
    // have been released.
    EXPECT_EQ(text->retainCount(), 2) << "the probe keeps one";
    probe->m_texts.clear();
    EXPECT_EQ(text->retainCount(), 1);
}

N_DECLARE_CLASSNAME(SelfRemover);
N_DEFINE_CLASSNAME(SelfRemover);

// Disconnects itself, or another target, while the callback is running.
class SelfRemover : public NInherits<SelfRemover, NObject, SelfRemover_className> {
public:
    NCallback<int>* callback = nullptr;
    // Null means the object disconnects itself. The callback pointer above must be set before fire
    // can run.
    const void* victim = nullptr;
    int calls = 0;
    void fire(int)
    {
        ++calls;
        callback->disconnect(victim ? victim : this);
    }
};

TEST(Callbacks, EntriesRemovedDuringPerformAreSkippedAndNoneIsMissed)
{
    NCallback<int> callback;
    NSmartPtr<SelfRemover> first = NNew<SelfRemover>();
    NSmartPtr<DispatchProbe> second = NNew<DispatchProbe>();
    NSmartPtr<DispatchProbe> third = NNew<DispatchProbe>();
    first->callback = &callback;
    first->victim = second.get();
    callback.connect(first.get(), &SelfRemover::fire);
    callback.connect(second.get(), &DispatchProbe::add);
    callback.connect(third.get(), &DispatchProbe::add);
    // first runs and removes second, whose turn has not come. third must still be reached although
    // the list changed under the running loop.
    callback.perform(1);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->m_total, 0) << "removed before its turn: skipped";
    EXPECT_EQ(third->m_total, 1) << "not skipped by mistake";

    NSmartPtr<SelfRemover> selfRemoving = NNew<SelfRemover>();
    selfRemoving->callback = &callback;
    callback.connect(selfRemoving.get(), &SelfRemover::fire);
    // first is still connected and disconnects second again, which has no effect. third gets 1 in
    // each round and ends at 3, while selfRemoving leaves the list during the first round and is
    // called once.
    callback.perform(1);
    callback.perform(1);
    EXPECT_EQ(selfRemoving->calls, 1);
    EXPECT_EQ(third->m_total, 3);
}

TEST_F(Dispatch, MainThreadCallbacksRunLaterWithCopiedValues)
{
    NSmartPtr<DispatchProbe> probe = NNew<DispatchProbe>();
    NCallback<const std::string&> callback;
    // The parameter is a reference, yet a deferred call needs its own copy of the string, because
    // temporary is destroyed before the dispatcher is pumped.
    callback.connectMT(probe.get(), &DispatchProbe::note);
    {
        std::string temporary = "copied";
        callback.perform(temporary);
    } // the caller's value is gone before the call runs
    EXPECT_TRUE(probe->m_notes.empty());
    dispatcher().runUntilIdle();
    EXPECT_EQ(probe->m_notes, std::vector<std::string>{"copied"});
}

TEST_F(Dispatch, ForeignCallablesAreIdentifiedByTheirToken)
{
    int token = 0;
    std::vector<int> seen;
    NCallback<int> callback;
    // A lambda cannot be compared with another, so the address of token stands for the target.
    // Both entries use it, and one disconnect removes them together.
    callback.connect(&token, [&](int value) { seen.push_back(value); });
    callback.connectMT(&token, [&](int value) { seen.push_back(-value); });
    // Only the direct entry runs during perform and records 4; the connectMT entry adds -4 when
    // the dispatcher is pumped.
    callback.perform(4);
    EXPECT_EQ(seen, std::vector<int>{4});
    dispatcher().runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{4, -4}));
    callback.disconnect(&token);
    EXPECT_TRUE(callback.isEmpty());

    NObjCSelectorMethod<int> method(&token, [](int) {});
    EXPECT_TRUE(method.targetIsEqual(&token));
    method.retainTarget();
    EXPECT_TRUE(method.targetIsEqual(&token)) << "before and after retainTarget";
    method.releaseTarget();
    EXPECT_TRUE(method.targetIsEqual(&token));
}
