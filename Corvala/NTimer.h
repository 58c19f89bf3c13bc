// A one-shot or repeating timer that runs a callback on the thread that
// made it: the main thread (through the main-thread queue), or a worker
// thread that runs a run loop of its own (NRunLoop::runLoop()).
//
// Each run is scheduled after the previous callback has returned, so the
// interval of a repeating timer counts from the end of each callback. A
// pending run keeps the timer alive; invalidate stops further runs.
#pragma once

#include "NInherits.h"
#include "NMutexInlineRec.h"
#include "NRunLoop.h"
#include "NSelector.h"

N_DECLARE_CLASSNAME(NTimer);

class NTimer : public NInherits<NTimer, NObject, NTimer_className> {
public:
    typedef NSelectorMethod<NSmartPtr<NTimer>> Callback;

    // A new timer, already scheduled. The callback (not null: assertion
    // "fail") and the user info are retained. The calling thread must be
    // the main thread, or a thread with a run loop of its own: assertion
    // "must be main thread" on another NThread.
    static NSmartPtr<NTimer> timer(double seconds, Callback* callback, bool repeats, NObject* userInfo);

    // Stops further callbacks. Called on the timer's thread (from the
    // callback itself, say) none runs after it returns; from another thread
    // a callback that is just beginning may still run once.
    void invalidate();
    bool isValid();
    NSmartPtr<NObject> userInfo();

private:
    NTimer(double seconds, Callback* callback, bool repeats, NObject* userInfo);
    void schedule();
    void tick();

    NMutexInlineRec m_mutex;
    double m_interval;
    NSmartPtr<Callback> m_callback;
    bool m_repeats;
    bool m_invalidated;
    NSmartPtr<NObject> m_userInfo;
    NSmartPtr<NRunLoop> m_runLoop; // null: the main thread
};
