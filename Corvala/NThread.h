// Threads: the abstract thread with its dictionary and cooperative
// cancellation, and the static queries every log line uses.
#pragma once

#include <cstdint>
#include <vector>

#include "MCancellable.h"
#include "NInherits.h"
#include "NMutexInlineRec.h"
#include "NResult.h"

class NMutableDictionary;
class NSelector;

N_DECLARE_CLASSNAME(NThread);

// 0 is the highest priority; 1, the default, is the system's normal scheduling.
typedef int32_t NThreadPriority;

class NThread : public NInheritsImplements1<NThread, NObject, MCancellable, NThread_className> {
public:
    ~NThread() override;

    // True on the thread that started the program.
    static bool isMainThread();
    static uint64_t currentThreadID();
    // The NThread running the caller, or null (the main thread and threads
    // not started through NThread).
    static NSmartPtr<NThread> currentThread();
    // The current NThread's name, or "Main".
    static const char* currentThreadName();
    static bool isCurrentCancelled();
    // Sleeps the whole time, also when a signal interrupts the sleep.
    static void sleep(double seconds);
    // A new thread, not started, without a selector. With `retainTarget`
    // the selector's target is kept alive while the thread runs and the
    // thread is registered with the class factory meanwhile.
    static NSmartPtr<NThread> thread(const char* name, bool retainTarget);
    static NSmartPtr<NThread> threadWithSelector(NSelector* selector, const char* name, bool retainTarget);

    virtual NSmartPtr<NSelector> selector() = 0;
    virtual NResult setPriority(NThreadPriority priority);
    virtual void setSelector(NSelector* selector) = 0;
    virtual void start() = 0;
    virtual const char* name();
    virtual void setName(const char* name);
    virtual NSmartPtr<NMutableDictionary> threadDictionary();
    virtual void lockThreadDictionary();
    virtual void unlockThreadDictionary();
    virtual void waitForTermination() = 0;
    // Objects cancelled with the thread, in registration order.
    virtual void registerCancellable(MCancellable* cancellable);
    virtual void unregisterCancellable(MCancellable* cancellable);
    // Marks the thread cancelled, stops the run loop it made (kept in its
    // dictionary under "--runloop--") and cancels its cancellables.
    void cancel() override;

    bool isCancelled();
    bool isFinished();
    void setFinished();

protected:
    explicit NThread(const char* name);
    // Makes `thread` the current thread of the calling system thread (null clears it).
    static void setCurrentThread(NThread* thread);

    NMutexInlineRec m_mutex;
    NSmartPtr<NMutableDictionary> m_threadDictionary;
    bool m_cancelled;
    bool m_finished;
    const char* m_name;
    std::vector<NSmartPtr<MCancellable>> m_cancellables;
};
