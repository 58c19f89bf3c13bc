/*
 * Keeps observer entries in registration order and delivers notifications to those whose name and
 * sender match. A post copies the entry list under the lock, then checks each entry again just
 * before calling it with the lock released. Removal takes entries off the list and also flags
 * them, which is how posts already under way learn of it. Main-thread posting queues a selector
 * that ends in the same synchronous post.
 */
#include "NNotificationCenter.h"

#include <mutex>

#include "NDebug.h"
#include "NDictionary.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NNotificationEntry);
N_DEFINE_CLASSNAME(NNotificationCenter);

namespace {
std::once_flag s_defaultCenterOnce;
NSmartPtr<NNotificationCenter> s_defaultCenter;
} // namespace

NSmartPtr<NNotificationCenter> NNotificationCenter::defaultCenter()
{
    // Simultaneous first calls make one centre: no observer registers with
    // a centre that is then replaced.
    std::call_once(s_defaultCenterOnce, [] { s_defaultCenter = NNew<NNotificationCenter>(); });
    return s_defaultCenter;
}

void NNotificationCenter::addObserver(NNotificationCallback* callback, NString* name, const NObject* sender)
{
    NAssert(callback != nullptr && name != nullptr, "fail");
    NSmartPtr<NNotificationEntry> entry = NNew<NNotificationEntry>(name, callback, sender);
    NMutexLocker lock(m_mutex);
    m_entries.push_back(entry);
}

void NNotificationCenter::removeObserver(const void* target, NString* name, const NObject* sender)
{
    NAssert(target != nullptr, "fail");
    // Declared before the inner scope so that the last references drop after the unlock;
    // destroying a callback could otherwise run outside code with the lock held.
    std::vector<NSmartPtr<NNotificationEntry>> removed;
    {
        NMutexLocker lock(m_mutex);
        std::vector<NSmartPtr<NNotificationEntry>> kept;
        for (NSmartPtr<NNotificationEntry>& entry : m_entries) {
            // A null name or sender here matches any entry. A given sender matches only entries
            // with that very filter, so an entry registered for all senders stays.
            bool matches = entry->m_callback->targetIsEqual(target) && (!name || entry->m_name->isEqual(name))
                && (!sender || entry->m_sender == sender);
            if (matches) {
                // A running post may still hold this entry in its snapshot. If the first of three
                // callbacks removes the third observer, the snapshot keeps three entries but the
                // flag makes the post skip the last.
                entry->m_removed = true;
                removed.push_back(std::move(entry));
            } else {
                kept.push_back(std::move(entry));
            }
        }
        m_entries.swap(kept);
    }
    // The entries (and their callbacks) go away outside the lock.
}

void NNotificationCenter::postNotification(NNotification* notification)
{
    NAssert(notification != nullptr, "fail");
    // Keeps the notification, and with it the raw name pointer below, alive even if a callback
    // drops the caller's reference.
    NSmartPtr<NNotification> held(notification);
    NString* name = notification->name().get();
    std::vector<NSmartPtr<NNotificationEntry>> snapshot;
    {
        NMutexLocker lock(m_mutex);
        snapshot = m_entries;
    }
    for (const NSmartPtr<NNotificationEntry>& entry : snapshot) {
        NSmartPtr<NNotificationCallback> callback;
        {
            NMutexLocker lock(m_mutex);
            // Checked for each entry at its turn, not once at the start, because callbacks and
            // other threads can remove entries between deliveries.
            if (entry->m_removed || !entry->m_name->isEqual(name))
                continue;
            // Compares addresses only, so the filter is never dereferenced. An entry without a
            // filter passes.
            if (entry->m_sender && entry->m_sender != notification->senderNR())
                continue;
            // The callback and its target are both retained before the lock is released, so a
            // removal during the call cannot take them away. Each retainTarget is paired with the
            // releaseTarget after the call.
            callback = entry->m_callback;
            callback->retainTarget();
        }
        callback->perform(held);
        // Under the lock like retainTarget: a foreign callback's identity
        // changes with the two.
        NMutexLocker lock(m_mutex);
        callback->releaseTarget();
    }
}

void NNotificationCenter::postNotification(NString* name, NObject* sender, NDictionary* userInfo)
{
    NAssert(name != nullptr, "fail");
    postNotification(NNotification::notification(name, sender, userInfo));
}

void NNotificationCenter::postNotificationMainThread(NNotification* notification)
{
    NAssert(notification != nullptr, "fail");
    // The notification travels as a smart pointer, so it stays alive until delivery even if the
    // caller lets go of its own reference.
    NObject::performSelectorOnMainThread(
        new NSelectorT<NNotificationCenter, NSmartPtr<NNotification>>(this, &NNotificationCenter::postNotificationMT,
                                                                      NSmartPtr<NNotification>(notification)),
        false);
}

void NNotificationCenter::postNotificationMainThread(NString* name, NObject* sender, NDictionary* userInfo)
{
    NAssert(name != nullptr, "fail");
    postNotificationMainThread(NNotification::notification(name, sender, userInfo));
}

void NNotificationCenter::postNotificationMT(NSmartPtr<NNotification> notification) { postNotification(notification); }

size_t NNotificationCenter::observerCount()
{
    NMutexLocker lock(m_mutex);
    return m_entries.size();
}

void NNotificationCenterExt::addObserver(NNotificationCenter* center, const void* object,
                                         std::function<void(NSmartPtr<NNotification>)> function, NString* name,
                                         const NObject* sender)
{
    NAssert(center != nullptr && object != nullptr, "fail");
    // The object pointer becomes the callback's target and serves as its identity, so removal must
    // pass the same pointer.
    center->addObserver(new NObjCSelectorMethod<NSmartPtr<NNotification>>(object, std::move(function)), name, sender);
}

void NNotificationCenterExt::removeObserver(NNotificationCenter* center, const void* object, NString* name,
                                            const NObject* sender)
{
    NAssert(center != nullptr, "fail");
    center->removeObserver(object, name, sender);
}
