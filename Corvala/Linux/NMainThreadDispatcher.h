// The main thread's queue of posted work.
//
// Work posted with NObject::performSelectorOnMainThread and its delayed form
// waits here until the main thread runs it. Two kinds of driver run it:
// a pump that the main thread calls itself (runPending, runUntilIdle,
// runFor: tests and programs without an event loop), and an event loop
// that installs a wake-up handler, called on the posting thread whenever
// new work arrives, and then calls runPending on the main thread, arming a
// timer for secondsUntilNextItem.
#pragma once

#include "NCompletionLatch.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "NSmartPtr.h"

class NSelector;

class NMainThreadDispatcher {
public:
    static NMainThreadDispatcher& shared();
    // True on the thread that started the program.
    static bool isMainThread();

    // Queues the selector (retained, its target retained until it has run).
    // With `wait` the caller blocks until the main thread has run it.
    void post(NSelector* selector, bool wait);
    void postAfterDelay(NSelector* selector, double seconds);
    // Drops every queued selector (due or delayed) of the target, releasing
    // what they hold; a poster waiting for one is let go. Any thread. Gives
    // the number dropped.
    int cancel(const void* target);

    // Drivers; main thread only. Each gives the number of selectors run.
    int runPending();           // what is due now, in order
    int runUntilIdle();         // again and again until nothing is due
    int runFor(double seconds); // also sleeps until work arrives or falls due
    // 0 when work is due, the seconds until the next delayed item, or -1
    // when nothing is queued.
    double secondsUntilNextItem();
    void setWakeUpHandler(std::function<void()> handler);

private:
    struct Item {
        NSmartPtr<NSelector> selector;
        double due;
        uint64_t sequence;
        NCompletionLatch* waiter;
    };

    NMainThreadDispatcher() = default;
    void enqueue(NSelector* selector, double due, NCompletionLatch* waiter);
    bool takeDue(Item* item);
    static void run(Item& item);
    static bool later(const Item& a, const Item& b);
    static double now();

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Item> m_ready;
    std::vector<Item> m_delayed; // a heap ordered by due time, then by sequence
    uint64_t m_sequence = 0;
    std::function<void()> m_wakeUp;
};
