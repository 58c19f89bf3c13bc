// Run loops: a thread's loop that runs selectors (at once or after a
// delay), timers, and handlers of sources (descriptors, pollable objects)
// when they have events.
//
// NRunLoop is the interface every caller uses; NRunLoopLinux
// (Linux/NRunLoopLinux.h) is the loop a worker thread makes and runs. The
// main thread has no NRunLoop object: its loop is the main-thread queue
// (Linux/NMainThreadDispatcher.h), which a null run loop stands for
// everywhere (NObject::performSelector, NTimer, NCallback::connectMT).
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

class NSelector;
class MRunLoopSource;
template <class... Args> class NSelectorMethod;

N_DECLARE_CLASSNAME(NRunLoop);

// Event bits of sources: a source's events and the events a handler wants.
enum : uint64_t {
    NRunLoopEventRead = 1,
    NRunLoopEventWrite = 2,
    NRunLoopEventError = 4,
    NRunLoopEventEnd = 8,
};

// A source's handler: called on the loop's thread with the source and the
// events present.
typedef NSelectorMethod<NSmartPtr<MRunLoopSource>, uint64_t> NRunLoopSourceHandler;

class NRunLoop;

// A timer scheduled on a run loop. Stopping it (or destroying the record)
// removes the timer; a record whose id is -1 holds none.
struct NRunLoopTimer {
    NRunLoopTimer() = default;
    NRunLoopTimer(NRunLoop* runLoop, int64_t timerId);
    NRunLoopTimer(NRunLoopTimer&& other) noexcept;
    NRunLoopTimer& operator=(NRunLoopTimer&& other) noexcept;
    NRunLoopTimer(const NRunLoopTimer&) = delete;
    NRunLoopTimer& operator=(const NRunLoopTimer&) = delete;
    ~NRunLoopTimer();

    void stop();

    NSmartPtr<NRunLoop> runLoop;
    int64_t timerId = -1;
};

class NRunLoop : public NInherits<NRunLoop, NObject, NRunLoop_className> {
public:
    // The calling thread's run loop when it made one; otherwise what the
    // class factory makes for "NRunLoop", which is nothing: null on the main
    // thread and on threads without a loop.
    static NSmartPtr<NRunLoop> runLoop();
    // The cached main-thread loop, or a new factory instance that is cached;
    // null here, since the main thread's loop is the main-thread queue.
    static NSmartPtr<NRunLoop> runLoopForMainThread();
    static void cleanMainThreadRunLoop();

    // Makes run() return after the turn in progress. From any thread; a stop
    // that comes before run() makes the next run() return at once.
    virtual void stop() = 0;
    // Runs the selector on the loop's thread, in the order posted. With
    // `wait` the caller blocks until it has run (at once on the loop's own
    // thread). The selector and its target are retained until it has run.
    virtual void performSelector(NSelector* selector, bool wait) = 0;
    virtual void performSelectorAfterDelay(NSelector* selector, double seconds) = 0;
    // Drops every queued selector (delayed ones included) whose target is `target`.
    virtual void cancelPerformSelectors(const void* target) = 0;
    // Calls the handler on the loop's thread while the source has any of the
    // events of `mask` (level-triggered). The source (an MRunLoopSourceNative
    // or an MRunLoopSourcePoll) and the handler are retained until removed;
    // `name` is for logs and is copied. 0, or -5 for a source of neither kind.
    virtual NResult addSource(MRunLoopSource* source, NRunLoopSourceHandler* handler, uint64_t mask,
                              const char* name) = 0;
    // Removes the source's registrations for those events. From any thread:
    // once it returns, the handler is not called again for them.
    virtual void removeSource(MRunLoopSource* source, uint64_t mask) = 0;
    // Runs the selector after `seconds`, and again each `seconds` after the
    // end of each run when it repeats, until the timer is stopped.
    virtual NRunLoopTimer scheduleTimer(NSelector* selector, double seconds, bool repeats) = 0;
    virtual void removeTimer(int64_t timerId) = 0;

protected:
    NRunLoop() = default;
    // Makes `loop` the calling thread's loop (kept until the thread ends).
    static void setCurrentThreadRunLoop(NRunLoop* loop);
};
