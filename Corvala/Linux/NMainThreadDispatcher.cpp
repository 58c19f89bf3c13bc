/*
 * Carries selectors from any thread to the main thread, where a pump or an event loop runs them.
 * enqueue files each item as ready or delayed under m_mutex; takeDue moves delayed items that fell
 * due into the ready queue and hands out its head, and run performs it with the lock released. The
 * target retained by enqueue is released once, by run or by cancel, and both signal a waiting
 * poster. The NObject calls at the end choose between this queue and a given run loop.
 */
#include "NMainThreadDispatcher.h"

#include <algorithm>
#include <pthread.h>
#include <time.h>

#include "NDebug.h"
#include "NRunLoop.h"
#include "NSelector.h"

// The program's start-up runs on the main thread; so do the static
// initialisers of the libraries it links.
static const pthread_t s_mainThread = pthread_self();

bool NMainThreadDispatcher::isMainThread() { return pthread_equal(pthread_self(), s_mainThread) != 0; }

NMainThreadDispatcher& NMainThreadDispatcher::shared()
{
    // Never destroyed: work may still be posted while the process exits.
    static NMainThreadDispatcher* dispatcher = new NMainThreadDispatcher();
    return *dispatcher;
}

double NMainThreadDispatcher::now()
{
    // The monotonic clock keeps delays unaffected by changes to the wall time.
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + time.tv_nsec / 1e9;
}

// The heap's order: the earliest due item, then the earliest posted, on top.
bool NMainThreadDispatcher::later(const Item& a, const Item& b)
{
    return a.due > b.due || (a.due == b.due && a.sequence > b.sequence);
}

void NMainThreadDispatcher::enqueue(NSelector* selector, double due, NCompletionLatch* waiter)
{
    // The selector and its target stay alive until the selector has run.
    selector->retainTarget();
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Item item{NSmartPtr<NSelector>(selector), due, m_sequence++, waiter};
        // A due time of zero marks work for now; postAfterDelay passes a positive time, so even a
        // zero delay goes through the heap.
        if (due <= 0) {
            m_ready.push_back(std::move(item));
        } else {
            m_delayed.push_back(std::move(item));
            std::push_heap(m_delayed.begin(), m_delayed.end(), later);
        }
        // Copied under the lock and called after it, so the handler may call back into the
        // dispatcher without deadlock.
        wakeUp = m_wakeUp;
    }
    m_arrived.notify_all();
    if (wakeUp)
        wakeUp();
}

void NMainThreadDispatcher::post(NSelector* selector, bool wait)
{
    // Queueing here would block the only thread that can run the item, so it runs at once, ahead
    // of anything queued.
    if (wait && isMainThread()) {
        NSmartPtr<NSelector> held(selector);
        held->perform();
        return;
    }
    if (!wait) {
        enqueue(selector, 0, nullptr);
        return;
    }
    // The latch lives on this stack frame; the item's pointer to it stays valid because the poster
    // leaves only after run or cancel has signalled.
    NCompletionLatch waiter;
    enqueue(selector, 0, &waiter);
    waiter.wait();
}

void NMainThreadDispatcher::postAfterDelay(NSelector* selector, double seconds)
{
    enqueue(selector, now() + std::max(seconds, 0.0) + 1e-9, nullptr);
}

int NMainThreadDispatcher::cancel(const void* target)
{
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto matches = [target](const Item& item) { return item.selector->targetIsEqual(target); };
        // Items already taken by takeDue are out of both queues and are neither stopped nor
        // counted here.
        for (auto it = m_ready.begin(); it != m_ready.end();) {
            if (matches(*it)) {
                dropped.push_back(std::move(*it));
                it = m_ready.erase(it);
            } else {
                ++it;
            }
        }
        // Partitioning breaks the heap order, so the heap is rebuilt after the erase.
        auto kept = std::stable_partition(m_delayed.begin(), m_delayed.end(),
                                          [&matches](const Item& item) { return !matches(item); });
        for (auto it = kept; it != m_delayed.end(); ++it)
            dropped.push_back(std::move(*it));
        m_delayed.erase(kept, m_delayed.end());
        std::make_heap(m_delayed.begin(), m_delayed.end(), later);
    }
    // Outside the lock: a target that goes with its last reference may post.
    for (Item& item : dropped) {
        item.selector->releaseTarget();
        if (item.waiter)
            item.waiter->signal();
        item.selector = nullptr;
    }
    return int(dropped.size());
}

bool NMainThreadDispatcher::takeDue(Item* item)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Delayed items that fell due join the ready queue in due order.
    double current = now();
    while (!m_delayed.empty() && m_delayed.front().due <= current) {
        std::pop_heap(m_delayed.begin(), m_delayed.end(), later);
        m_ready.push_back(std::move(m_delayed.back()));
        m_delayed.pop_back();
    }
    if (m_ready.empty())
        return false;
    *item = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

void NMainThreadDispatcher::run(Item& item)
{
    item.selector->perform();
    item.selector->releaseTarget();
    if (item.waiter) {
        item.waiter->signal();
    }
    item.selector = nullptr;
}

int NMainThreadDispatcher::runPending()
{
    // Only what is due when the pass starts: work posted meanwhile waits for the next pass.
    size_t budget;
    {
        // With two items ready and one delayed item due, the budget is three; a selector that
        // posts itself again cannot keep the pass going.
        std::lock_guard<std::mutex> lock(m_mutex);
        budget = m_ready.size();
        double current = now();
        for (const Item& item : m_delayed)
            budget += item.due <= current ? 1 : 0;
    }
    int count = 0;
    Item item;
    // takeDue may still come up empty early, when a selector or another thread cancelled some of
    // the counted items.
    while (budget-- > 0 && takeDue(&item)) {
        run(item);
        ++count;
    }
    return count;
}

int NMainThreadDispatcher::runUntilIdle()
{
    int total = 0;
    // Work posted during one pass is picked up by the next, so selectors that keep posting keep
    // this loop going.
    for (int ran; (ran = runPending()) > 0;)
        total += ran;
    return total;
}

int NMainThreadDispatcher::runFor(double seconds)
{
    double end = now() + seconds;
    int total = 0;
    for (;;) {
        total += runUntilIdle();
        double current = now();
        if (current >= end)
            return total;
        double wait = end - current;
        std::unique_lock<std::mutex> lock(m_mutex);
        // Work may have arrived since the last pass; its notification came before this wait, so
        // sleeping now would miss it.
        if (!m_ready.empty())
            continue;
        if (!m_delayed.empty())
            wait = std::min(wait, std::max(m_delayed.front().due - current, 0.0));
        // Early or spurious wake-ups do no harm: the loop goes round and computes the wait anew.
        m_arrived.wait_for(lock, std::chrono::duration<double>(wait));
    }
}

double NMainThreadDispatcher::secondsUntilNextItem()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_ready.empty())
        return 0;
    if (m_delayed.empty())
        return -1;
    return std::max(m_delayed.front().due - now(), 0.0);
}

void NMainThreadDispatcher::setWakeUpHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakeUp = std::move(handler);
}

// ------------------------------------------------- NObject's dispatch calls

void NObject::performSelectorOnMainThread(NSelector* selector, bool wait)
{
    NMainThreadDispatcher::shared().post(selector, wait);
}

void NObject::performSelectorOnMainThreadAfterDelay(NSelector* selector, double seconds)
{
    NMainThreadDispatcher::shared().postAfterDelay(selector, seconds);
}

void NObject::performSelector(NSelector* selector, NRunLoop* runLoop, bool wait)
{
    if (runLoop)
        runLoop->performSelector(selector, wait);
    else
        performSelectorOnMainThread(selector, wait);
}

void NObject::performSelectorAfterDelay(NSelector* selector, NRunLoop* runLoop, double seconds)
{
    if (runLoop)
        runLoop->performSelectorAfterDelay(selector, seconds);
    else
        performSelectorOnMainThreadAfterDelay(selector, seconds);
}
