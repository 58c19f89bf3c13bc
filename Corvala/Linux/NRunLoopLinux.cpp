/*
 * Runs one thread's event loop on ppoll: descriptor sources, polled sources, posted selectors and
 * timers. run and runFor repeat turn, which waits for the nearest event or due time, calls the
 * handlers of sources with events, then runs the items that are due. Other threads change the
 * queues and the source list under m_mutex and write to the eventfd to end a sleep; handlers and
 * selectors are called with the mutex released. Each queued item holds a retained target, which
 * finish releases when the item has run for the last time or is dropped.
 */
#include "NRunLoopLinux.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "MRunLoopSourceNative.h"
#include "MRunLoopSourcePoll.h"
#include "NDebug.h"
#include "NModuleLog.h"
#include "NMutableDictionary.h"
#include "NResultPosix.h"
#include "NSelector.h"
#include "NString.h"
#include "NThread.h"

N_DEFINE_CLASSNAME(NRunLoopLinux);

namespace {

double now()
{
    struct timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return double(time.tv_sec) + time.tv_nsec / 1e9;
}

// Errors and hang-ups need no bit here, as poll reports them unasked.
short pollBitsFor(uint64_t mask)
{
    short bits = 0;
    if (mask & NRunLoopEventRead)
        bits |= POLLIN;
    if (mask & NRunLoopEventWrite)
        bits |= POLLOUT;
    return bits;
}

// Readable data wins over a hang-up, so that what is left is read before
// the end is reported; errors are reported whatever was asked.
uint64_t eventsFor(short revents, uint64_t mask)
{
    uint64_t events = 0;
    if ((revents & POLLIN) && (mask & NRunLoopEventRead))
        events |= NRunLoopEventRead;
    if ((revents & POLLOUT) && (mask & NRunLoopEventWrite))
        events |= NRunLoopEventWrite;
    if (revents & (POLLERR | POLLNVAL))
        events |= NRunLoopEventError;
    // POLLIN with POLLHUP gives only the read event under a read mask; POLLHUP alone gives the end
    // event.
    if ((revents & POLLHUP) && !(revents & POLLIN))
        events |= NRunLoopEventEnd;
    return events;
}

} // namespace

// Shared ownership lets a turn's copy of the list outlive a removal; the removed flag then tells
// that turn to skip the entry.
struct NRunLoopLinux::Source {
    NSmartPtr<MRunLoopSource> source;
    MRunLoopSourceNative* native; // one of the two, in source
    MRunLoopSourcePoll* pollable;
    NSmartPtr<NRunLoopSourceHandler> handler;
    uint64_t mask; // guarded by the loop's mutex
    std::string name;
    bool removed = false; // guarded by the loop's mutex
};

// Makes a new loop on each call, for a thread other than the main one, and enters it as the
// thread's current loop. Null when no eventfd can be made.
NSmartPtr<NRunLoopLinux> NRunLoopLinux::runLoopForCurrentThread()
{
    NAssert(!NThread::isMainThread(), "the main thread's run loop is the main-thread queue");
    int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0) {
        NResult result = NResultPosix::fromErrno();
        NModuleLog("RunLoop", nullptr, NLogLevelError, "eventfd failed: %d", int(result));
        return nullptr;
    }
    NSmartPtr<NRunLoopLinux> loop(new NRunLoopLinux(descriptor));
    setCurrentThreadRunLoop(loop.get());
    if (NSmartPtr<NThread> thread = NThread::currentThread()) {
        thread->lockThreadDictionary();
        thread->threadDictionary()->setObjectForKey(loop.get(), NSTR("--runloop--"));
        thread->unlockThreadDictionary();
    }
    return loop;
}

NRunLoopLinux::NRunLoopLinux(int wakeDescriptor) : m_wakeDescriptor(wakeDescriptor), m_thread(pthread_self()) {}

NRunLoopLinux::~NRunLoopLinux()
{
    for (Item& item : m_ready)
        finish(item);
    for (Item& item : m_delayed)
        finish(item);
    for (const std::shared_ptr<Source>& source : m_sources)
        source->handler->releaseTarget();
    ::close(m_wakeDescriptor);
}

bool NRunLoopLinux::isLoopThread() const { return pthread_equal(pthread_self(), m_thread) != 0; }

bool NRunLoopLinux::later(const Item& a, const Item& b)
{
    return a.due > b.due || (a.due == b.due && a.sequence > b.sequence);
}

// Lets go of a queued item that will not run (again): its target, and its
// poster when one waits.
void NRunLoopLinux::finish(Item& item)
{
    if (item.selector)
        item.selector->releaseTarget();
    // The poster is signalled last, after the loop's hold on target and selector is gone.
    item.selector = nullptr;
    if (item.waiter) {
        item.waiter->signal();
        item.waiter = nullptr;
    }
}

void NRunLoopLinux::wake()
{
    uint64_t one = 1;
    // A full counter (never reached) or EAGAIN still leaves the loop awake.
    while (::write(m_wakeDescriptor, &one, sizeof(one)) < 0 && errno == EINTR) {}
}

void NRunLoopLinux::enqueue(Item item)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Callers pass zero as the sequence; the real number is given under the lock, so equal due
        // times run in queueing order.
        item.sequence = m_sequence++;
        if (item.due <= 0) {
            m_ready.push_back(std::move(item));
        } else {
            m_delayed.push_back(std::move(item));
            std::push_heap(m_delayed.begin(), m_delayed.end(), later);
        }
    }
    // On its own thread the loop is not asleep in ppoll, and the next turn looks at the queues
    // before it waits.
    if (!isLoopThread())
        wake();
}

void NRunLoopLinux::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag stays set until runTurns consumes it, so a stop before run makes that run
        // return without a turn.
        m_stopRequested = true;
    }
    wake();
}

void NRunLoopLinux::performSelector(NSelector* selector, bool wait)
{
    NAssert(selector != nullptr, "fail");
    NSmartPtr<NSelector> held(selector);
    if (wait && isLoopThread()) {
        held->perform();
        return;
    }
    held->retainTarget();
    if (!wait) {
        enqueue(Item{held, 0, 0, -1, 0, nullptr});
        return;
    }
    // The latch is on this stack; finish signals it whether the item runs, is cancelled or goes
    // with the loop.
    NCompletionLatch waiter;
    enqueue(Item{held, 0, 0, -1, 0, &waiter});
    waiter.wait();
}

void NRunLoopLinux::performSelectorAfterDelay(NSelector* selector, double seconds)
{
    NAssert(selector != nullptr, "fail");
    selector->retainTarget();
    enqueue(Item{NSmartPtr<NSelector>(selector), now() + std::max(seconds, 0.0) + 1e-9, 0, -1, 0, nullptr});
}

// Searches the ready queue, the lists of passes in progress and the delayed heap. Items with a
// timer id are left alone; those end through removeTimer.
void NRunLoopLinux::cancelPerformSelectors(const void* target)
{
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto matches = [&](const Item& item) { return item.timerId < 0 && item.selector->targetIsEqual(target); };
        for (auto it = m_ready.begin(); it != m_ready.end();) {
            if (matches(*it)) {
                dropped.push_back(std::move(*it));
                it = m_ready.erase(it);
            } else {
                ++it;
            }
        }
        // A selector may run the loop again from inside a turn, so more than one pass can be open,
        // each with its remaining items.
        for (std::deque<Item>* pass : m_passes) {
            for (auto it = pass->begin(); it != pass->end();) {
                if (matches(*it)) {
                    dropped.push_back(std::move(*it));
                    it = pass->erase(it);
                } else {
                    ++it;
                }
            }
        }
        auto kept =
            std::stable_partition(m_delayed.begin(), m_delayed.end(), [&](const Item& item) { return !matches(item); });
        std::move(kept, m_delayed.end(), std::back_inserter(dropped));
        m_delayed.erase(kept, m_delayed.end());
        std::make_heap(m_delayed.begin(), m_delayed.end(), later);
    }
    // Targets are released outside the lock: a release may destroy an object
    // whose destructor talks to this loop.
    for (Item& item : dropped)
        finish(item);
}

NResult NRunLoopLinux::addSource(MRunLoopSource* source, NRunLoopSourceHandler* handler, uint64_t mask,
                                 const char* name)
{
    NAssert(source != nullptr && handler != nullptr, "fail");
    auto entry = std::make_shared<Source>();
    entry->native = NQueryClass<MRunLoopSourceNative>(source);
    entry->pollable = entry->native ? nullptr : NQueryClass<MRunLoopSourcePoll>(source);
    if (!entry->native && !entry->pollable) {
        NModuleLog("RunLoop", this, NLogLevelError, "source %s has neither a descriptor nor a poll", name ? name : "");
        return NResultInvalidArguments;
    }
    entry->source = source;
    entry->handler = handler;
    entry->mask = mask;
    entry->name = name ? name : "";
    handler->retainTarget();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sources.push_back(std::move(entry));
    }
    if (!isLoopThread())
        wake();
    return 0;
}

// Takes event bits away from a registration, which ends when none are left. Removing read from a
// read and write registration leaves write in place; removing write then drops the entry and its
// hold on the target.
void NRunLoopLinux::removeSource(MRunLoopSource* source, uint64_t mask)
{
    std::vector<std::shared_ptr<Source>> removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_sources.begin(); it != m_sources.end();) {
            Source& entry = **it;
            if (entry.source.get() == source && (entry.mask & mask)) {
                entry.mask &= ~mask;
                if (entry.mask == 0) {
                    entry.removed = true;
                    removed.push_back(*it);
                    it = m_sources.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
    for (const std::shared_ptr<Source>& entry : removed)
        entry->handler->releaseTarget();
    if (!isLoopThread())
        wake();
}

size_t NRunLoopLinux::sourceCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sources.size();
}

// Starts a timer whose first run comes after the given seconds, negative counting as zero. A
// repeating timer keeps the delay as its interval; a zero interval means a single run, as turn
// puts back only positive ones.
NRunLoopTimer NRunLoopLinux::scheduleTimer(NSelector* selector, double seconds, bool repeats)
{
    NAssert(selector != nullptr, "fail");
    selector->retainTarget();
    seconds = std::max(seconds, 0.0);
    int64_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextTimerId++;
        // Entered as live before it is queued, or the loop could take the item and treat it as
        // removed.
        m_liveTimers.insert(id);
    }
    enqueue(Item{NSmartPtr<NSelector>(selector), now() + seconds + 1e-9, 0, id, repeats ? seconds : 0, nullptr});
    return NRunLoopTimer(this, id);
}

void NRunLoopLinux::removeTimer(int64_t timerId)
{
    std::vector<Item> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A timer that is running now is not put back (see turn).
        m_liveTimers.erase(timerId);
        // A due timer already in the ready queue or a pass is not found here; with its id erased,
        // turn lets it go without running.
        auto kept = std::stable_partition(m_delayed.begin(), m_delayed.end(),
                                          [&](const Item& item) { return item.timerId != timerId; });
        std::move(kept, m_delayed.end(), std::back_inserter(dropped));
        m_delayed.erase(kept, m_delayed.end());
        std::make_heap(m_delayed.begin(), m_delayed.end(), later);
    }
    for (Item& item : dropped)
        finish(item);
}

void NRunLoopLinux::run() { runTurns(-1, true); }

int NRunLoopLinux::runFor(double seconds) { return runTurns(seconds, false); }

int NRunLoopLinux::runTurns(double seconds, bool untilStopped)
{
    NAssert(isLoopThread(), "a run loop runs on the thread that made it");
    // -1 stands for no deadline. With zero seconds the deadline has passed at the first check, so
    // no turn is made.
    double deadline = untilStopped ? -1 : now() + std::max(seconds, 0.0);
    int total = 0;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopRequested) {
                m_stopRequested = false;
                return total;
            }
        }
        if (deadline >= 0 && now() >= deadline)
            return total;
        total += turn(deadline);
    }
}

// Makes one round: gather, wait, call source handlers, run due items. Gives the number of handlers
// and selectors called; without a deadline it may sleep until a descriptor or a wake-up ends it.
int NRunLoopLinux::turn(double deadline)
{
    // What to wait for, and how long.
    // Each source with its mask as it was when the turn began.
    std::vector<std::pair<std::shared_ptr<Source>, uint64_t>> sources;
    std::vector<struct pollfd> descriptors;
    double wait;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double current = now();
        // -1 waits without limit. With a deadline 2 s away and an item due in 0.5 s the wait is
        // 0.5 s; ready work or a stop makes it 0.
        wait = deadline >= 0 ? std::max(deadline - current, 0.0) : -1;
        if (!m_ready.empty() || m_stopRequested)
            wait = 0;
        else if (!m_delayed.empty())
            wait = wait < 0 ? std::max(m_delayed.front().due - current, 0.0)
                            : std::min(wait, std::max(m_delayed.front().due - current, 0.0));
        for (const std::shared_ptr<Source>& source : m_sources)
            sources.emplace_back(source, source->mask);
    }
    descriptors.push_back({m_wakeDescriptor, POLLIN, 0});
    for (const auto& [source, mask] : sources) {
        if (source->native) {
            // A source without a descriptor (closed meanwhile) reports an
            // error at once, as poll(2) does for a stale descriptor.
            int64_t descriptor = source->native->nativeHandle();
            descriptors.push_back({int(descriptor), pollBitsFor(mask), 0});
            if (descriptor < 0)
                wait = 0;
        } else if (wait < 0 || wait > kPollSourceInterval) {
            // Nothing signals a polled source's events, so the sleep is capped to ask it again in
            // time.
            wait = kPollSourceInterval;
        }
    }
    struct timespec limit;
    struct timespec* limitPointer = nullptr;
    if (wait >= 0) {
        // A wait of 1.25 s becomes 1 s and 250000000 ns; the cap keeps a far-off time within
        // time_t.
        double whole = std::floor(wait);
        limit.tv_sec = time_t(std::min(whole, 1e9));
        limit.tv_nsec = long((wait - whole) * 1e9);
        limitPointer = &limit;
    }
    // A failed call, such as one broken by a signal, leaves ready below zero: the returned event
    // bits are passed over, while polled sources and due items still get their turn.
    int ready = ppoll(descriptors.data(), descriptors.size(), limitPointer, nullptr);
    if (ready > 0 && descriptors[0].revents) {
        uint64_t count;
        while (::read(m_wakeDescriptor, &count, sizeof(count)) < 0 && errno == EINTR) {}
    }

    int ran = 0;
    // Handlers of the sources with events, in registration order.
    size_t nativeIndex = 1;
    for (const auto& [source, mask] : sources) {
        uint64_t events = 0;
        if (source->native) {
            // The index moves on for every native source, with or without events, to stay in step
            // with descriptors.
            const struct pollfd& entry = descriptors[nativeIndex++];
            if (entry.fd < 0)
                events = NRunLoopEventError;
            else if (ready > 0)
                events = eventsFor(entry.revents, mask);
        } else {
            events = source->pollable->pollEvents(mask);
        }
        if (!events)
            continue;
        {
            // The call holds the target: a removal from another thread may
            // let go of the registration's hold meanwhile.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (source->removed)
                continue;
            source->handler->retainTarget();
        }
        // Called without the lock, so a handler may add or remove sources; the turn goes on over
        // its own copy.
        source->handler->perform(source->source, events);
        source->handler->releaseTarget();
        ++ran;
    }

    // Selectors and timers due when this pass begins, in due order; each is
    // taken from the pass's list only when its turn comes, so that one
    // cancelled meanwhile never runs.
    std::deque<Item> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double current = now();
        while (!m_delayed.empty() && m_delayed.front().due <= current) {
            std::pop_heap(m_delayed.begin(), m_delayed.end(), later);
            m_ready.push_back(std::move(m_delayed.back()));
            m_delayed.pop_back();
        }
        // Taking the whole queue bounds the pass: work posted while it runs goes to m_ready and
        // waits for a later turn.
        due.swap(m_ready);
        m_passes.push_back(&due);
    }
    // Declared after due and so destroyed first, this takes the list out of m_passes before the
    // deque dies.
    struct PassEnd {
        NRunLoopLinux* loop;
        std::deque<Item>* pass;
        ~PassEnd()
        {
            std::lock_guard<std::mutex> lock(loop->m_mutex);
            loop->m_passes.erase(std::find(loop->m_passes.begin(), loop->m_passes.end(), pass));
        }
    } passEnd{this, &due};
    for (;;) {
        Item item;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (due.empty())
                break;
            item = std::move(due.front());
            due.pop_front();
        }
        bool removed = false;
        if (item.timerId >= 0) {
            // A timer removed after it was taken from the queue does not run.
            std::lock_guard<std::mutex> lock(m_mutex);
            removed = !m_liveTimers.count(item.timerId);
        }
        if (!removed) {
            item.selector->perform();
            ++ran;
        }
        bool again = false;
        if (item.timerId >= 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Looked up again after the run, since the selector may have removed its own timer.
            again = item.interval > 0 && m_liveTimers.count(item.timerId);
            if (!again)
                m_liveTimers.erase(item.timerId);
            else {
                // Each interval counts from the end of the previous run.
                item.due = now() + item.interval;
                item.sequence = m_sequence++;
                // The item goes back with its target still retained, so finish is skipped.
                m_delayed.push_back(std::move(item));
                std::push_heap(m_delayed.begin(), m_delayed.end(), later);
            }
        }
        if (!again)
            finish(item);
    }
    return ran;
}
