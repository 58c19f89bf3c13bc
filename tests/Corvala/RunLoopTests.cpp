/*
 * Tests run loops on worker threads, the main-thread queue and the timers that use either. A test
 * posts work to a LoopThread or to the dispatcher, and a LoopProbe records under a mutex which
 * thread ran it, when, and with what note or events. Worker loops run by themselves, so tests wait
 * for recorded calls or post a selector that is waited for; the main-thread queue moves only when
 * the test drives the dispatcher. Retain counts are read once work has run or been cancelled, to
 * show that queues and handlers have let go of their targets.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "MRunLoopSourceNative.h"
#include "NCallback.h"
#include "NFileHandle.h"
#include "NInherits.h"
#include "NMutableDictionary.h"
#include "NPipe.h"
#include "NRunLoop.h"
#include "NSelector.h"
#include "NThread.h"
#include "NTimer.h"
#include "RunLoopTestSupport.h"
#include "TestSupport.h"

using Clock = std::chrono::steady_clock;

namespace {

// A steady clock keeps the measured intervals right even if the system time is changed during a
// test.
double loopSecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

NMainThreadDispatcher& dispatcher() { return NMainThreadDispatcher::shared(); }

} // namespace

N_DECLARE_CLASSNAME(LoopProbe);
N_DEFINE_CLASSNAME(LoopProbe);

// Records what runs on it: the thread, the time, a note or the events.
class LoopProbe : public NInherits<LoopProbe, NObject, LoopProbe_className> {
public:
    // `events` stays 0 except for calls from a run loop source.
    struct Call {
        uint64_t thread;
        double at; // seconds since the probe was made
        std::string note;
        uint64_t events;
    };

    void tick() { record("tick", 0); }
    void note(const std::string& text) { record(text, 0); }
    void onEvent(NSmartPtr<MRunLoopSource>, uint64_t events) { record("event", events); }
    // Recorded last, when the callback ends: a test may let go of the probe
    // once it has seen the call.
    void onTimer(NSmartPtr<NTimer> timer)
    {
        if (sleepInCallback > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(sleepInCallback));
        // The present call isn't recorded yet, hence the added 1: with a limit of 4, the timer is
        // invalidated when three calls are on record. A limit of 0 leaves the timer alone.
        if (invalidateAfter > 0 && count() + 1 >= invalidateAfter)
            timer->invalidate();
        record("timer", 0);
    }

    // Runs on whichever thread executes the callback, while the test thread reads, so the list is
    // touched under the lock alone. It takes the lock itself and must not be called with m_mutex
    // held.
    void record(const std::string& text, uint64_t events)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(Call{NThread::currentThreadID(), loopSecondsSince(m_made), text, events});
        m_changed.notify_all();
    }
    // Waits (at most 10 s) until `n` calls were made.
    bool waitForCalls(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is checked before waiting, so calls made earlier count too. The result is
        // false when the time runs out first.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_calls.size() >= n; });
    }
    std::vector<Call> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Hands out a copy, so a test can index into it while the loop thread goes on recording.
        return m_calls;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }
    std::vector<std::string> notes()
    {
        std::vector<std::string> result;
        // Goes through calls(), which locks; locking here as well would block forever, because
        // std::mutex is not recursive.
        for (const Call& call : calls())
            result.push_back(call.note);
        return result;
    }

    // These two settings are not guarded by the mutex, so set them before the timer that reads
    // them is made.
    double sleepInCallback = 0;
    size_t invalidateAfter = 0;

private:
    // Taken before any work can be posted for the probe, so a call that waited out its delay has
    // an `at` of at least that delay.
    Clock::time_point m_made = Clock::now();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
};

namespace {

NSelector* tickOf(LoopProbe* probe) { return new NSelector0<LoopProbe>(probe, &LoopProbe::tick); }

NSelector* noteOf(LoopProbe* probe, const char* text)
{
    // Copies the text into a std::string, so the selector doesn't depend on the caller's pointer.
    return new NSelectorT<LoopProbe, const std::string&>(probe, &LoopProbe::note, std::string(text));
}

// No run loop is passed: the timer goes by the thread that calls this, the main thread or a worker
// with a loop.
NSmartPtr<NTimer> timerOf(LoopProbe* probe, double seconds, bool repeats)
{
    return NTimer::timer(seconds, new NSpecificSelectorMethod<LoopProbe, NSmartPtr<NTimer>>(probe, &LoopProbe::onTimer),
                         repeats, nullptr);
}

} // namespace

class RunLoop : public ::testing::Test {
protected:
    // Empties the main-thread queue, so work left over from one test doesn't run in the next.
    void TearDown() override { dispatcher().runUntilIdle(); }
};

TEST_F(RunLoop, OnlyAThreadThatMadeALoopHasOne)
{
    EXPECT_EQ(NRunLoop::runLoop().get(), nullptr) << "the main thread's loop is the main-thread queue";
    EXPECT_EQ(NRunLoop::runLoopForMainThread().get(), nullptr);
    EXPECT_EQ(NRunLoop::runLoopForMainThread().get(), nullptr) << "asked again, still none";
    NRunLoop::cleanMainThreadRunLoop();

    // Starts as a value that no loop can have, so a null afterwards proves that the thread really
    // stored its answer.
    NRunLoop* seen = reinterpret_cast<NRunLoop*>(1);
    std::thread([&] { seen = NRunLoop::runLoop().get(); }).join();
    EXPECT_EQ(seen, nullptr) << "a thread without a loop";

    LoopThread worker;
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    // The `true` makes the post wait for the run; the lambda writes to a local variable that is
    // read right after.
    worker.loop()->performSelector(
        new NObjCSelector<>(probe.get(), std::function<void()>([&] { seen = NRunLoop::runLoop().get(); })), true);
    EXPECT_EQ(seen, worker.loop()) << "a worker's loop is its runLoop()";
}

TEST_F(RunLoop, PerformSelectorRunsOnTheLoopsThreadOrTheMainThread)
{
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    // No run loop: the main thread, from its queue.
    std::thread([&] { NObject::performSelector(noteOf(probe, "main"), nullptr, false); }).join();
    EXPECT_EQ(probe->count(), 0u);
    dispatcher().runUntilIdle();
    ASSERT_EQ(probe->count(), 1u);
    EXPECT_EQ(probe->calls()[0].thread, NThread::currentThreadID());

    // A worker's loop: on the worker; waiting returns after the run.
    LoopThread worker;
    NObject::performSelector(noteOf(probe, "worker"), worker.loop(), true);
    ASSERT_EQ(probe->count(), 2u) << "the poster waited for the run";
    EXPECT_EQ(probe->calls()[1].thread, worker.threadId());
    EXPECT_EQ(probe->retainCount(), 1) << "the target was held only while queued";
}

TEST_F(RunLoop, SelectorsRunInPostingOrderAndDelayedOnesInDueOrder)
{
    LoopThread worker;
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    // The later one is posted first, so the expected order can only come from the due times.
    NObject::performSelectorAfterDelay(noteOf(probe, "late"), worker.loop(), 0.08);
    NObject::performSelectorAfterDelay(noteOf(probe, "early"), worker.loop(), 0.04);
    for (const char* text : {"a", "b", "c"})
        NObject::performSelector(noteOf(probe, text), worker.loop(), false);
    ASSERT_TRUE(probe->waitForCalls(5));
    EXPECT_EQ(probe->notes(), (std::vector<std::string>{"a", "b", "c", "early", "late"}));
    EXPECT_GE(probe->calls()[4].at, 0.08);
}

TEST_F(RunLoop, CancelledSelectorsNeverRunAndLetGoOfTheirTarget)
{
    LoopThread worker;
    NSmartPtr<LoopProbe> kept = NNew<LoopProbe>();
    NSmartPtr<LoopProbe> dropped = NNew<LoopProbe>();
    // The loop is kept busy until everything is queued and cancelled.
    std::mutex gate;
    // While the test holds this lock, the first selector blocks the loop's thread, and everything
    // posted after it stays queued.
    std::unique_lock<std::mutex> closed(gate);
    worker.loop()->performSelector(
        new NObjCSelector<>(kept.get(), std::function<void()>([&] { std::lock_guard<std::mutex> pass(gate); })), false);
    worker.loop()->performSelector(noteOf(dropped, "now"), false);
    worker.loop()->performSelectorAfterDelay(noteOf(dropped, "delayed"), 0.01);
    worker.loop()->performSelectorAfterDelay(noteOf(kept, "delayed"), 0.01);
    // The local pointer and the two queued selectors hold one reference each; cancelling must drop
    // both queued ones.
    EXPECT_EQ(dropped->retainCount(), 3);
    worker.loop()->cancelPerformSelectors(dropped.get());
    EXPECT_EQ(dropped->retainCount(), 1);
    closed.unlock();
    // The gate selector records nothing, so this call is the "delayed" note of `kept`. It was
    // posted after both cancelled selectors and is due last, so they would have had their turn by
    // then.
    ASSERT_TRUE(kept->waitForCalls(1));
    EXPECT_EQ(dropped->count(), 0u);
}

TEST_F(RunLoop, ASelectorCancelledWhileItsPassRunsAnEarlierOneNeverRuns)
{
    // One pass takes every selector due when it begins; the first one
    // holds the loop while the second, already taken, is cancelled.
    LoopThread worker;
    NSmartPtr<LoopProbe> kept = NNew<LoopProbe>();
    NSmartPtr<LoopProbe> dropped = NNew<LoopProbe>();
    std::mutex gate;
    std::unique_lock<std::mutex> closed(gate);
    // Signals that the first selector is running; cancelling before that would test selectors
    // still waiting in the queue instead.
    std::promise<void> entered;
    worker.loop()->performSelectorAfterDelay(new NObjCSelector<>(kept.get(), std::function<void()>([&] {
                                                                     entered.set_value();
                                                                     std::lock_guard<std::mutex> pass(gate);
                                                                 })),
                                             0.05);
    worker.loop()->performSelectorAfterDelay(noteOf(dropped, "taken"), 0.05);
    worker.loop()->performSelectorAfterDelay(noteOf(kept, "after"), 0.05);
    entered.get_future().wait();
    worker.loop()->cancelPerformSelectors(dropped.get());
    // Cancelling has to release the target at once, although the loop is still held inside the
    // first selector.
    EXPECT_EQ(dropped->retainCount(), 1);
    closed.unlock();
    // The selector posted behind the cancelled one has run, so the place where the cancelled one
    // would have run has passed.
    ASSERT_TRUE(kept->waitForCalls(1));
    EXPECT_EQ(dropped->count(), 0u);
}

N_DECLARE_CLASSNAME(LoopThreadBody);
N_DEFINE_CLASSNAME(LoopThreadBody);

class LoopThreadBody : public NInherits<LoopThreadBody, NObject, LoopThreadBody_className> {
public:
    void run()
    {
        NSmartPtr<NRunLoopLinux> loop = NRunLoopLinux::runLoopForCurrentThread();
        made = true;
        loop->run();
        returned = true;
    }
    // Atomic, because the test thread reads both flags while the body runs on its own thread.
    std::atomic<bool> made{false};
    std::atomic<bool> returned{false};
};

TEST_F(RunLoop, CancellingAThreadStopsItsLoop)
{
    NSmartPtr<LoopThreadBody> body = NNew<LoopThreadBody>();
    NSmartPtr<NThread> thread =
        NThread::threadWithSelector(new NSelector0<LoopThreadBody>(body, &LoopThreadBody::run), "looping", true);
    thread->start();
    // Waits until the loop exists, so that the lookup below finds it and the cancel meets a thread
    // that has a loop to stop.
    while (!body->made)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop is kept in its thread's dictionary under this key.
    EXPECT_NE(thread->threadDictionary()->objectForKey<NRunLoop>(NSTR("--runloop--")).get(), nullptr);
    EXPECT_FALSE(body->returned);
    // Nothing here calls stop(): cancelling the thread alone has to make run() return, otherwise
    // the wait below would not end.
    thread->cancel();
    thread->waitForTermination();
    EXPECT_TRUE(body->returned);
}

TEST_F(RunLoop, SourceHandlersHearReadinessAndTheEndUntilRemoved)
{
    LoopThread worker;
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    NSmartPtr<NPipe> pipe = NPipe::pipe();
    NSmartPtr<NFileHandle> reading = pipe->fileHandleForReading();
    // The file handle itself can be queried for the source that the loop watches.
    MRunLoopSource* source = NQueryClass<MRunLoopSourceNative>(reading.get());
    ASSERT_NE(source, nullptr);
    NSmartPtr<NRunLoopSourceHandler> handler(
        new NSpecificSelectorMethod<LoopProbe, NSmartPtr<MRunLoopSource>, uint64_t>(probe, &LoopProbe::onEvent));
    ASSERT_EQ(worker.loop()->addSource(source, handler, NRunLoopEventRead, "pipe"), 0);
    EXPECT_EQ(worker.loop()->sourceCount(), 1u);
    // Waiting for this tick shows that the loop has run with the source added and still reported
    // nothing.
    worker.loop()->performSelector(tickOf(probe), true);
    EXPECT_EQ(probe->notes(), std::vector<std::string>{"tick"}) << "an empty pipe has no events";

    uint64_t written = 0;
    // The byte is left unread, so the source stays ready and may call the handler more than once.
    pipe->fileHandleForWriting()->write("x", 1, &written);
    ASSERT_TRUE(probe->waitForCalls(2));
    EXPECT_EQ(probe->calls()[1].events, uint64_t(NRunLoopEventRead));
    EXPECT_EQ(probe->calls()[1].thread, worker.threadId());

    worker.loop()->removeSource(source, NRunLoopEventRead);
    EXPECT_EQ(worker.loop()->sourceCount(), 0u);
    // A call already under way when the source went finishes before this.
    worker.loop()->performSelector(new NObjCSelector<>(probe.get(), std::function<void()>([] {})), true);
    // Taken after the waited-for empty selector, because the number of calls before the removal
    // depends on timing.
    size_t afterRemoval = probe->count();
    worker.loop()->performSelector(tickOf(probe), true);
    worker.loop()->performSelector(tickOf(probe), true);
    EXPECT_EQ(probe->count(), afterRemoval + 2) << "only the two ticks: the unread byte no longer calls";

    // Read the byte, close the writer: the end, then removal from the handler's side.
    char byte;
    // The byte has to go first; left in the pipe, it would still count as readable when the end is
    // reported.
    reading->read(&byte, 1, &written);
    pipe->fileHandleForWriting()->closeFile();
    ASSERT_EQ(worker.loop()->addSource(source, handler, NRunLoopEventRead, "pipe"), 0);
    // The three calls after the mark are the two ticks and the end event.
    ASSERT_TRUE(probe->waitForCalls(afterRemoval + 3));
    EXPECT_EQ(probe->calls()[afterRemoval + 2].events, uint64_t(NRunLoopEventEnd));
    worker.loop()->removeSource(source, NRunLoopEventRead);
    // Lets a handler call already under way finish, so that the retain count below is settled.
    worker.loop()->performSelector(new NObjCSelector<>(probe.get(), std::function<void()>([] {})), true);
    EXPECT_EQ(probe->retainCount(), 1) << "a removed handler lets go of its target";
}

TEST_F(RunLoop, LoopTimersRepeatUntilStopped)
{
    LoopThread worker;
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    // Works on a copied list of notes, so it can be asked again while the timers keep running.
    auto countOf = [&](const char* note) {
        std::vector<std::string> notes = probe->notes();
        return std::count(notes.begin(), notes.end(), note);
    };
    NRunLoopTimer once = worker.loop()->scheduleTimer(noteOf(probe, "once"), 0.01, false);
    NRunLoopTimer never = worker.loop()->scheduleTimer(noteOf(probe, "never"), 0.02, false);
    // Stopped well before its 20 ms are over; stopping also resets the id to -1.
    never.stop();
    EXPECT_EQ(never.timerId, -1);
    NRunLoopTimer repeating = worker.loop()->scheduleTimer(noteOf(probe, "again"), 0.005, true);
    auto start = Clock::now();
    while ((countOf("once") == 0 || countOf("again") < 3) && loopSecondsSince(start) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    repeating.stop();
    // A run already under way may still finish; after a mark well past
    // several intervals, nothing more comes.
    worker.loop()->performSelectorAfterDelay(noteOf(probe, "mark"), 0.02);
    // The 50 ms between the mark and the end hold about ten intervals of 5 ms, so a timer that
    // still ran would leave "again" as the last note but one.
    worker.loop()->performSelectorAfterDelay(noteOf(probe, "end"), 0.07);
    start = Clock::now();
    while (countOf("end") == 0 && loopSecondsSince(start) < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::string> notes = probe->notes();
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "once"), 1);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "never"), 0);
    EXPECT_GE(std::count(notes.begin(), notes.end(), "again"), 3);
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[notes.size() - 2], "mark") << "no repeat between the mark and the end";
    EXPECT_EQ(notes.back(), "end");
}

TEST_F(RunLoop, ThreadMethodsWithALoopCallOnItsThread)
{
    LoopThread worker;
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    NSmartPtr<NSelectorMethod<const std::string&>> method(
        new NSpecificSelectorThreadMethod<LoopProbe, const std::string&>(probe, &LoopProbe::note, worker.loop()));
    // The argument is a temporary string that ends with this statement, while the call runs later
    // on the worker; the note below shows that the text is still intact then.
    method->perform("later");
    ASSERT_TRUE(probe->waitForCalls(1));
    EXPECT_EQ(probe->calls()[0].thread, worker.threadId());
    EXPECT_EQ(probe->calls()[0].note, "later");
}

// ------------------------------------------------------------------ NTimer

TEST_F(RunLoop, OneShotTimerRunsOnceAfterItsIntervalOnTheMainThread)
{
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    NSmartPtr<NTimer> timer = timerOf(probe, 0.1, false);
    // The timer isn't due yet, so draining the queue must neither run it nor wait for it.
    dispatcher().runUntilIdle();
    EXPECT_EQ(probe->count(), 0u);
    auto start = Clock::now();
    while (probe->count() == 0 && loopSecondsSince(start) < 10)
        dispatcher().runFor(0.01);
    // Twice the interval goes by here, enough for a wrongly repeated run to appear.
    dispatcher().runFor(0.2);
    ASSERT_EQ(probe->count(), 1u) << "a one-shot timer runs once";
    EXPECT_GE(probe->calls()[0].at, 0.1);
    EXPECT_EQ(probe->calls()[0].thread, NThread::currentThreadID());

    NSmartPtr<LoopProbe> invalidated = NNew<LoopProbe>();
    // Invalidated before its 20 ms are over; the 100 ms that follow reach well past the due time.
    timerOf(invalidated, 0.02, false)->invalidate();
    dispatcher().runFor(0.1);
    EXPECT_EQ(invalidated->count(), 0u);
}

// The probe records each call at the end of its callback. Counted from there, the next record
// comes after 20 ms of interval and 30 ms of sleep, at least 50 ms later; counted from the start
// of the callback, the gap could be as small as about 30 ms.
TEST_F(RunLoop, RepeatingTimerCountsEachIntervalFromTheEndOfTheCallback)
{
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    probe->sleepInCallback = 0.03;
    probe->invalidateAfter = 4;
    NSmartPtr<NTimer> timer = timerOf(probe, 0.02, true);
    auto start = Clock::now();
    while (probe->count() < 4 && loopSecondsSince(start) < 10)
        dispatcher().runFor(0.01);
    // Leaves time for a fifth call, which must not come once the fourth has invalidated the timer.
    dispatcher().runFor(0.1);
    std::vector<LoopProbe::Call> calls = probe->calls();
    ASSERT_EQ(calls.size(), 4u) << "runs until invalidated";
    EXPECT_FALSE(timer->isValid());
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].at - calls[i - 1].at, 0.05) << "the 20 ms interval plus the 30 ms callback, run " << i;
}

TEST_F(RunLoop, TimerMadeOnAWorkerRunsOnItsLoop)
{
    LoopThread worker;
    NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
    NSmartPtr<NTimer> timer;
    // Makes the timer inside a selector, so that the worker is the calling thread. The test keeps
    // the pointer, so the timer outlives that selector.
    worker.loop()->performSelector(
        new NObjCSelector<>(probe.get(), std::function<void()>([&] { timer = timerOf(probe, 0.01, false); })), true);
    ASSERT_TRUE(probe->waitForCalls(1));
    EXPECT_EQ(probe->calls()[0].thread, worker.threadId());
}

// The thread is made inside the death statement, so it exists in the child process, where its
// assertion ends the process. As no fixture is used, the test routes the debug output to stderr
// itself.
TEST(RunLoopDeathTest, TimerOnAThreadWithoutALoopAsserts)
{
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(
        {
            NSmartPtr<LoopThreadBody> body = NNew<LoopThreadBody>();
            NSmartPtr<LoopProbe> probe = NNew<LoopProbe>();
            NSmartPtr<NThread> thread = NThread::threadWithSelector(
                new NObjCSelector<>(body.get(), std::function<void()>([&] { timerOf(probe, 1, false); })), "plain",
                false);
            thread->start();
            thread->waitForTermination();
        },
        "must be main thread");
}
