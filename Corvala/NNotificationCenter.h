// A registry of observers keyed by notification name and sender, with
// synchronous posting on the calling thread and posting on the main thread.
//
// Every operation may be called from any thread; the centre's lock is not
// held while an observer's callback runs, so a callback may add and remove
// observers and post again. A post delivers to the observers registered when
// it began, in registration order, skipping those removed meanwhile (by the
// callbacks themselves or by another thread); observers added during a post
// hear from the next one.
//
// The sender filter is compared by address and not retained: an observer
// that names a sender removes that entry (removeObserver) before the sender
// goes away, since an object made later at the same address would match it.
#pragma once

#include <functional>
#include <vector>

#include "NInherits.h"
#include "NMutexInlineRec.h"
#include "NNotification.h"
#include "NSelector.h"

class NDictionary;
class NString;

N_DECLARE_CLASSNAME(NNotificationEntry);
N_DECLARE_CLASSNAME(NNotificationCenter);

typedef NSelectorMethod<NSmartPtr<NNotification>> NNotificationCallback;

// One observer registration.
class NNotificationEntry : public NInherits<NNotificationEntry, NObject, NNotificationEntry_className> {
public:
    NNotificationEntry(NString* name, NNotificationCallback* callback, const NObject* sender)
        : m_name(name), m_callback(callback), m_sender(sender)
    {
    }

    NSmartPtr<NString> m_name;
    NSmartPtr<NNotificationCallback> m_callback;
    const NObject* m_sender; // not retained; null matches every sender
    bool m_removed = false;  // guarded by the centre's lock
};

class NNotificationCenter : public NInherits<NNotificationCenter, NObject, NNotificationCenter_className> {
public:
    NNotificationCenter() = default;
    // The process-wide centre, made once on first use (from any thread),
    // released at exit.
    static NSmartPtr<NNotificationCenter> defaultCenter();

    // Callback and name must not be null (assertion "fail"); the callback is
    // retained. With a sender only notifications from that object match.
    void addObserver(NNotificationCallback* callback, NString* name, const NObject* sender);
    // Removes the entries whose callback's target is `target` and, when
    // given, whose name is equal to `name` and whose sender filter is
    // `sender`. The target must not be null (assertion "fail").
    void removeObserver(const void* target, NString* name, const NObject* sender);

    void postNotification(NNotification* notification);
    // The name must not be null (assertion "fail").
    void postNotification(NString* name, NObject* sender, NDictionary* userInfo);
    // Delivers later on the main thread.
    void postNotificationMainThread(NNotification* notification);
    void postNotificationMainThread(NString* name, NObject* sender, NDictionary* userInfo);
    void postNotificationMT(NSmartPtr<NNotification> notification);

    // How many entries are registered.
    size_t observerCount();

private:
    NMutexInlineRec m_mutex;
    std::vector<NSmartPtr<NNotificationEntry>> m_entries;
};

// Observers that are not foundation objects: a function, identified by the
// object pointer for removal, that receives each notification.
class NNotificationCenterExt {
public:
    static void addObserver(NNotificationCenter* center, const void* object,
                            std::function<void(NSmartPtr<NNotification>)> function, NString* name,
                            const NObject* sender);
    static void removeObserver(NNotificationCenter* center, const void* object, NString* name, const NObject* sender);
};
