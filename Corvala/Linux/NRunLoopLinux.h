// The run loop of a worker thread, over poll(2) with an eventfd for
// wake-ups.
//
// A loop belongs to the thread that makes it (runLoopForCurrentThread): it
// becomes that thread's NRunLoop::runLoop(), and on a thread started through
// NThread it is stored in the thread's dictionary under "--runloop--", so
// that cancelling the thread stops it. Only that thread runs it (run,
// runFor); every other operation may be called from any thread, and one
// from another thread wakes the loop at once.
//
// A turn waits in poll(2) until a source has events, a selector is posted
// or the next delayed selector or timer falls due, then calls the handlers
// of the sources with events, then runs the selectors and timers that were
// due when it began, in due order (posting order among equals). Pollable
// sources without a descriptor (MRunLoopSourcePoll) are asked at every turn,
// and while one is registered a turn waits at most kPollSourceInterval.
//
// Handlers, selectors and timers run without the loop's lock held: they may
// post, add and remove sources and timers, and stop the loop. A handler call
// that has already begun on the loop's thread may still be running when
// removeSource returns on another thread; the call keeps the handler's
// target alive until it ends.
#pragma once

#include "NCompletionLatch.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NRunLoop.h"

N_DECLARE_CLASSNAME(NRunLoopLinux);

class NRunLoopLinux : public NInherits<NRunLoopLinux, NRunLoop, NRunLoopLinux_className> {
public:
    // A new loop owned by the calling thread, which must not be the main
    // thread (its loop is the main-thread queue) nor have a loop already.
    // Null when the system refuses the wake-up descriptor (logged).
    static NSmartPtr<NRunLoopLinux> runLoopForCurrentThread();
    ~NRunLoopLinux() override;

    // Runs turns until stop(); the loop's thread only.
    void run();
    // Runs turns for at most `seconds` or until stop(); the loop's thread
    // only. The number of selectors, timer runs and handler calls made.
    int runFor(double seconds);

    void stop() override;
    void performSelector(NSelector* selector, bool wait) override;
    void performSelectorAfterDelay(NSelector* selector, double seconds) override;
    void cancelPerformSelectors(const void* target) override;
    NResult addSource(MRunLoopSource* source, NRunLoopSourceHandler* handler, uint64_t mask, const char* name) override;
    void removeSource(MRunLoopSource* source, uint64_t mask) override;
    NRunLoopTimer scheduleTimer(NSelector* selector, double seconds, bool repeats) override;
    void removeTimer(int64_t timerId) override;

    // How many sources are registered.
    size_t sourceCount();

    // The longest a turn waits while a source without a descriptor is registered.
    static constexpr double kPollSourceInterval = 0.01;

private:
    struct Item {
        NSmartPtr<NSelector> selector;
        double due;
        uint64_t sequence;
        int64_t timerId; // -1 for a performed selector
        double interval; // a repeating timer's, else 0
        NCompletionLatch* waiter;
    };
    struct Source;

    NRunLoopLinux(int wakeDescriptor);
    int runTurns(double seconds, bool untilStopped);
    int turn(double deadline);
    void enqueue(Item item);
    void wake();
    bool isLoopThread() const;
    static void finish(Item& item);
    static bool later(const Item& a, const Item& b);

    const int m_wakeDescriptor;
    const pthread_t m_thread;
    std::mutex m_mutex;
    std::deque<Item> m_ready;
    std::vector<Item> m_delayed; // a heap: earliest due, then earliest posted, on top
    // The items each running pass (nested passes included) has taken and
    // not yet performed; a cancellation reaches them too.
    std::vector<std::deque<Item>*> m_passes;
    std::vector<std::shared_ptr<Source>> m_sources;
    std::set<int64_t> m_liveTimers;
    uint64_t m_sequence = 0;
    int64_t m_nextTimerId = 0;
    bool m_stopRequested = false;
};
