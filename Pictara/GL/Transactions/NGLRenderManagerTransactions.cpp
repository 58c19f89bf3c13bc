// The property-transaction operations of the render manager: posting,
// reading, the bracket, the travel of entries from table to table, the
// per-frame commit, drops and rollbacks, and the sub-object edits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLPlatformObject.h"
#include "NGLRenderManager.h"
#include "NModuleLog.h"
#include "NMutableArray.h"
#include "NThread.h"

namespace {

// Carries a property change from the thread that posts it to the object it belongs to. Entries
// wait in up to three tables: requested while a bracket is open on a thread other than the main
// one, then main, then working, from which the commit applies them once per call. Readers search
// the tables in that order, newest first, before they ask the object itself, so a posted value is
// seen before it is applied. All of this runs under m_mutex, which must be recursive because
// locked methods call each other. Sub-object lists travel the same way, with m_pendingParents as
// an index from child to parents.
const char* const kModule = "GLRenderManager";

// Takes the entries of `key` that `matches` accepts out of each table (a
// null table is skipped) and drops them with `action`.
template <size_t N, class Match>
void removeAndDrop(NGLTransactionTable* const (&tables)[N], int key, NGLDroppingAnimationAction action, Match matches)
{
    for (NGLTransactionTable* table : tables) {
        if (!table)
            continue;
        const NGLTransactionTable::EntryList& entries = table->entriesForKey(key);
        for (uint64_t i = 0; i < entries.count();) {
            // The slot is read afresh on each pass and `i` advances only when the entry stays.
            // With A, B, C and A removed at slot 0, whatever now stands in slot 0 is tested next;
            // advancing there would skip it.
            NGLStateTransactionEntry* entry = entries.items()[i];
            if (matches(entry)) {
                // Out of the index now; the commit removes it from the order list.
                table->removeFromKeyList(key, i);
                entry->drop(action);
            } else {
                ++i;
            }
        }
    }
}

// Textures, frame buffers, effects and models (alone or in a list) leave
// the pool of their state manager when released: that must happen on the
// render side, so such a pending value is never displaced by a post.
bool holdsGraphicsResources(NObject* value)
{
    auto isResource = [](NObject* object) {
        return NQueryClass<NGLPlatformObject>(object) || NQueryClass<NGLEffect>(object)
            || NQueryClass<NGLModel>(object);
    };
    if (isResource(value))
        return true;
    // Lists are searched one level deep: a resource inside a list within the list is not found.
    if (NArray* list = NQueryClass<NArray>(value)) {
        for (uint64_t i = 0; i < list->count(); ++i)
            if (isResource(list->objectAtIndexNR(i)))
                return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------ writers

bool NGLRenderManager::refusesKey(int key)
{
    // True means the caller must give up. Valid keys matter beyond this check: the commit uses an
    // entry's key as an index into an array of NGLPropKeyCount elements.
    if (NGLIsValidPropKey(key))
        return false;
    NModuleLog(kModule, this, NLogLevelError, "Property key %d is outside 0..%d; the change is ignored", key,
               NGLPropKeyCount - 1);
    return true;
}

// The caller holds the lock and has checked that posting is allowed. The entry must be in its
// table before its members are noted, because noting may rebuild the index from the tables and
// then relies on finding this list there.
NResult NGLRenderManager::post(NGLStateTransactionEntry* entry, bool noteListMembers)
{
    m_changesPosted = true;
    // The index grows with each post across all tables, so two entries can be compared by age even
    // when they wait in different tables. retireReplacedEntry depends on this.
    entry->setPostIndex(++m_postCount);
    // The test looks at the thread, not at the bracket's owner: while a bracket is open, posts
    // from any thread but the main one are held back, and posts from the main thread go straight
    // to the main table.
    const bool requested = m_inTransaction && !NThread::isMainThread();
    // Visible to the render side only once the bracket closes.
    (requested ? m_propTransactionRequested : m_mainPropTransactionHashTable).add(entry);
    if (entry->key() == NGLSubObjectsPropKey && noteListMembers)
        notePendingMembers(entry->acceptorNR(), NQueryClass<NArray>(entry->value().get()), 0);
    // Entries held back by a bracket ask for no tick here; endTransaction asks for one on behalf
    // of them all.
    if (!requested)
        scheduleMainThreadTick();
    return NResultOK;
}

// The shared front of the posting methods. `make` builds the entry and runs only when a post will
// really happen, under the lock, so its side effects, such as retiring an older entry, do not
// occur after cleanup, for a refused key or while transactions are off.
template <class Make>
NResult NGLRenderManager::postOrSet(NGLObject* object, NObject* value, int key, Make make, bool noteListMembers)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    if (m_cleanedUp)
        return NResultCancelled;
    if (refusesKey(key))
        return NResultInvalidArguments;
    if (!m_transactionsEnabled) {
        // With transactions off the value reaches the object before the call returns. For an
        // animation this is the end value; start value, duration and delay play no part.
        object->setValueForProp(value, key);
        return NResultOK;
    }
    return post(make(), noteListMembers);
}

// Retires the pending value that a new plain change makes pointless, so that repeated sets do not
// pile up. It must run before the new entry is added, or the new entry would itself be found as
// the newest.
void NGLRenderManager::retireReplacedEntry(NGLObject* object, int key)
{
    if (key == NGLDestructionPropKey || object->keepsEveryChangeOfProp(key))
        return;
    NGLTransactionTable* table = nullptr;
    NGLStateTransactionEntry* newest = nullptr;
    if (m_inTransaction && !NThread::isMainThread()) {
        // The choice of table follows the one in post. Inside a bracket only the requested table
        // is searched: retiring a value already in the main or working table would take it from
        // the render side while its replacement is still hidden.
        table = &m_propTransactionRequested;
        newest = table->newestEntry(object, key);
    } else {
        table = &m_mainPropTransactionHashTable;
        newest = table->newestEntry(object, key);
        if (!newest) {
            table = &m_workingPropTransactionHashTable;
            newest = table->newestEntry(object, key);
        }
    }
    // Only the newest entry is a candidate. If that is an animation or holds a graphics resource,
    // nothing is retired, and older entries behind it are left alone too.
    if (!newest || !newest->isPendingPlainChange() || holdsGraphicsResources(newest->value().get()))
        return;
    // A pending command of the object posted after the value reads it.
    for (NGLTransactionTable* pending :
         {&m_propTransactionRequested, &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable}) {
        NGLStateTransactionEntry* reader = pending->newestReader(object);
        // For example, a value posted as 5 and a command as 6: a new value posted as 7 must leave
        // 5 in place, since the command would otherwise run without the value it was posted after.
        if (reader && reader->postIndex() > newest->postIndex())
            return;
    }
    table->retireReplaced(newest);
}

// Posts a plain change without duration. This overload retires the entry it replaces; the animated
// overloads below leave earlier entries in place.
NResult NGLRenderManager::addToTransaction(NGLObject* object, NObject* value, int key)
{
    return postOrSet(object, value, key, [&] {
        // The new entry goes last, as every post does; the one it replaces
        // is never applied.
        retireReplacedEntry(object, key);
        return NGLStateTransactionEntry::entry(object, value, key);
    });
}

NResult NGLRenderManager::addToTransaction(NGLObject* object, NObject* from, NObject* to, int key, float duration,
                                           float delay, bool fromCurrent, bool monopolistic)
{
    // A default-constructed interpolator stands in for the missing argument.
    return addToTransaction(object, from, to, key, duration, delay, fromCurrent, monopolistic, NInterpolator());
}

NResult NGLRenderManager::addToTransaction(NGLObject* object, NObject* from, NObject* to, int key, float duration,
                                           float delay, bool fromCurrent, bool monopolistic,
                                           const NInterpolator& interpolator)
{
    return postOrSet(object, to, key, [&] {
        return NGLStateTransactionEntry::entry(object, from, to, key, duration, delay, fromCurrent, monopolistic,
                                               interpolator);
    });
}

// Posts an entry that carries an object but no property key from the caller, so there is no key to
// check. With transactions off nothing is posted and the result is still NResultOK.
NResult NGLRenderManager::addToTransactionForDestruction(NObject* object)
{
    NMutexLocker lock(m_mutex);
    if (m_cleanedUp)
        return NResultCancelled;
    if (!m_transactionsEnabled)
        return NResultOK;
    return post(NGLStateTransactionEntry::entry(object), true);
}

// Starts or redirects an animation directly in the working table, passing by the requested and
// main tables. An open bracket therefore does not hold it back, and a commit that is already
// walking the table still reaches a new entry.
void NGLRenderManager::animatePropMonopolistic(NGLObject* object, NObject* from, NObject* to, int key, float duration,
                                               float delay, bool fromCurrent, const NInterpolator& interpolator)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    if (m_cleanedUp || refusesKey(key))
        return;
    if (!m_transactionsEnabled) {
        object->setValueForProp(to, key);
        return;
    }
    // The flags are raised by hand because restartMainTransaction, which raises them for entries
    // moved from the main table, is not involved here. Without the first one commitLocked would
    // return before its walk.
    m_workingEntriesPresent = true;
    if (key != NGLDestructionPropKey)
        m_entriesAffectRendering = true;
    if (NGLStateTransactionEntry* running = object->entryAnimatingProp(key)) {
        // An animation already registered for this property is given new values in place, so no
        // second entry competes with it for the same property.
        running->reset(from, to, duration, delay, fromCurrent, interpolator);
    } else {
        NSmartPtr<NGLStateTransactionEntry> entry =
            NGLStateTransactionEntry::entry(object, from, to, key, duration, delay, fromCurrent, true, interpolator);
        m_workingPropTransactionHashTable.add(entry);
        // Registering the entry with the object is what lets the next call for this key find it
        // and reset it.
        object->setPropAnimating(entry);
    }
    if (key == NGLSubObjectsPropKey)
        notePendingMembers(object, NQueryClass<NArray>(to), 0);
    announceFrameWanted();
}

// Writes to the object at once, whether or not transactions are enabled. Pending entries are not
// touched, so atomicValue goes on answering with a pending value of the same key if there is one.
void NGLRenderManager::setAtomicToObjectInRenderThread(NGLObject* object, NObject* value, int key)
{
    NMutexLocker lock(m_mutex);
    if (!m_cleanedUp)
        object->setValueForProp(value, key);
}

// ------------------------------------------------------------------ readers

NSmartPtr<NObject> NGLRenderManager::scanTables(const NGLObject* object, int key, bool traversalLines)
{
    bool trace = m_transactionLogging;
    // The order runs from the latest stage to the earliest. The requested table takes part only
    // while a bracket is open, and then for readers on every thread, not just the one that opened
    // it.
    NGLTransactionTable* tables[] = {m_inTransaction ? &m_propTransactionRequested : nullptr,
                                     &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable};
    for (NGLTransactionTable* table : tables) {
        if (!table)
            continue;
        if (trace && traversalLines)
            NModuleLog(kModule, nullptr, NLogLevelDetail, "Traversing %s", table->name());
        const NGLTransactionTable::EntryList& entries = table->entriesForKey(key);
        if (trace)
            NModuleLog(kModule, nullptr, NLogLevelDetail, "Transaction count for key %d is %d", key,
                       int(entries.count()));
        // Newest first; the newest entry of the object decides for this table.
        for (uint64_t i = entries.count(); i-- > 0;) {
            NGLStateTransactionEntry* entry = entries.items()[i];
            if (trace)
                NModuleLog(kModule, nullptr, NLogLevelDetail, "Transaction entry %d is %x", int(i),
                           unsigned(reinterpret_cast<uintptr_t>(entry)));
            // Retired entries are passed over and the search goes on to older ones. This differs
            // from a live entry with a null value, which ends the search of this table but not of
            // the next.
            if (entry->isRetired() || entry->acceptorNR() != object)
                continue;
            if (trace)
                NModuleLog(kModule, nullptr, NLogLevelDetail, "Transaction acceptor matched");
            NSmartPtr<NObject> value = entry->value();
            if (value)
                return value;
            break; // dropped or finished: older entries of this table no longer count
        }
    }
    return nullptr;
}

// Answers with the pending value if there is one, otherwise with the object's own. Both steps
// share one lock: without it a commit could apply and remove the entry in between, or a new post
// could slip past the search.
NSmartPtr<NObject> NGLRenderManager::atomicValue(const NGLObject* object, int key)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    if (m_transactionsEnabled && !m_cleanedUp && NGLIsValidPropKey(key)) {
        if (NSmartPtr<NObject> pending = scanTables(object, key, true))
            return pending;
    }
    return object->getValueForProp(key);
}

// Null means that no usable pending value was found; the object's own value is not consulted.
// editSubObjects needs this distinction to know where a list came from.
NSmartPtr<NObject> NGLRenderManager::pendingValue(const NGLObject* object, int key)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled || m_cleanedUp || !NGLIsValidPropKey(key))
        return nullptr;
    return scanTables(object, key, false);
}

// Reads what the object holds now and ignores pending entries. After cleanup it gives null,
// whereas atomicValue still asks the object.
NSmartPtr<NObject> NGLRenderManager::renderSideValue(const NGLObject* object, int key)
{
    NParameterAssert(object != nullptr);
    NMutexLocker lock(m_mutex);
    if (m_cleanedUp)
        return nullptr;
    return object->getValueForProp(key);
}

bool NGLRenderManager::hasTransactionEntriesAffectingRendering()
{
    NMutexLocker lock(m_mutex);
    // The flag follows the working table: it rises when property entries arrive there and is
    // worked out again at each commit that walks. Changes still waiting in the requested or main
    // table do not count.
    return m_transactionsEnabled && m_entriesAffectRendering;
}

// Any live animation entry of the object is enough, even if a plain change for the same key was
// posted after it. scanTables, by contrast, lets the newest entry decide.
bool NGLRenderManager::isAnimatingProp(const NGLObject* object, int key)
{
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled || !NGLIsValidPropKey(key))
        return false;
    NGLTransactionTable* tables[] = {m_inTransaction ? &m_propTransactionRequested : nullptr,
                                     &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable};
    for (NGLTransactionTable* table : tables) {
        if (!table)
            continue;
        const NGLTransactionTable::EntryList& entries = table->entriesForKey(key);
        for (uint64_t i = 0; i < entries.count(); ++i) {
            NGLStateTransactionEntry* entry = entries.items()[i];
            if (entry->acceptorNR() == object && !entry->isRetired() && entry->isAnimationEntry())
                return true;
        }
    }
    return false;
}

void NGLRenderManager::setTransactionLoggingEnabled(bool enabled)
{
    NMutexLocker lock(m_mutex);
    m_transactionLogging = enabled;
}

// ------------------------------------------------------------- the bracket

void NGLRenderManager::beginTransaction(bool suspendTicks)
{
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled)
        return;
    // Brackets do not nest: one still open is closed first and its entries move on. Thus begin,
    // begin, end leaves no bracket open, and the second end of a would-be nested pair does
    // nothing.
    endTransaction(suspendTicks);
    // This must follow endTransaction, which was given the same flag and may just have switched
    // the ticks on again.
    if (suspendTicks)
        m_sceneTicksEnabled = false;
    m_inTransaction = true;
    m_transactionOwner = NThread::currentThreadID();
}

// Closes the bracket by moving its entries to the main table in one step under the lock, so the
// render side sees all of them or none. Without an open bracket it returns at once, and the ticks
// are not resumed either.
void NGLRenderManager::endTransaction(bool resumeTicks)
{
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled || !m_inTransaction)
        return;
#ifndef NDEBUG
    NAssert(m_transactionOwner == NThread::currentThreadID(),
            "NGLRenderManager: a transaction must be closed by the thread that opened it");
#endif
    bool anyEntries = false, anyPropertyEntries = false;
    // The two results are not used here, because the flags they could raise describe the working
    // table, which these entries have not reached yet.
    m_propTransactionRequested.moveAllTo(m_mainPropTransactionHashTable, &anyEntries, &anyPropertyEntries);
    m_inTransaction = false;
    m_transactionOwner = 0;
    if (markPendingScene())
        m_layoutRequested = true;
    if (resumeTicks)
        m_sceneTicksEnabled = true;
    scheduleMainThreadTick();
}

bool NGLRenderManager::inTransaction()
{
    NMutexLocker lock(m_mutex);
    return m_inTransaction;
}

bool NGLRenderManager::transactionsEnabled()
{
    NMutexLocker lock(m_mutex);
    return m_transactionsEnabled;
}

void NGLRenderManager::setTransactionsEnabled(bool enabled)
{
    NMutexLocker lock(m_mutex);
    // Switching off first sends the main table through one commit, because later changes go
    // straight to the objects and would otherwise overtake older ones still waiting. commitLocked
    // is called directly, so a requested change of continuous rendering is not taken over here.
    if (!enabled && m_transactionsEnabled && !m_cleanedUp) {
        restartMainTransaction();
        commitLocked();
    }
    m_transactionsEnabled = enabled;
}

// --------------------------------------------------------- travel and commit

void NGLRenderManager::restartMainTransaction()
{
    NMutexLocker lock(m_mutex);
    bool anyEntries = false, anyPropertyEntries = false;
    m_mainPropTransactionHashTable.moveAllTo(m_workingPropTransactionHashTable, &anyEntries, &anyPropertyEntries);
    if (anyEntries)
        m_workingEntriesPresent = true;
    if (anyPropertyEntries)
        m_entriesAffectRendering = true;
}

// The continuous-rendering request is taken over even when there is nothing to commit, because
// commitLocked may return at once.
void NGLRenderManager::commitTransaction()
{
    NMutexLocker lock(m_mutex);
    // A change of continuous rendering takes effect from this commit's frame.
    m_continuousRenderingThisFrame = m_continuousRenderingRequested;
    commitLocked();
}

// Applies each live working entry once, removes the finished ones and then derives the flags from
// what is left. The caller holds the lock.
void NGLRenderManager::commitLocked()
{
    if (!m_workingEntriesPresent || m_cleanedUp)
        return;
    // The clock is read once, so all animations applied in this walk are evaluated for the same
    // moment and stay in step with each other.
    double now = m_clock->now();
    bool changesSeen = false;
    bool anyRetired = false;
    bool keysWithRetired[NGLPropKeyCount] = {};
    NGLTransactionTable& working = m_workingPropTransactionHashTable;
    working.setWalking(true);
    // The count is read again at each step: an entry entered during the
    // walk (animatePropMonopolistic) is applied in the same walk. Finished
    // entries stay in place until the walk is over and leave together.
    for (uint64_t i = 0; i < working.count(); ++i) {
        // The smart pointer keeps the entry alive while its value is applied, whatever that does
        // to the tables.
        NSmartPtr<NGLStateTransactionEntry> entry(working.entryAt(i));
        if (entry->isRetired())
            continue;
        if (entry->key() != NGLDestructionPropKey)
            changesSeen = true;
        // A true result means the entry is finished. One that returns false, such as an animation
        // still under way, stays in the table for the next commit.
        if (entry->apply(now)) {
            entry->retire();
            keysWithRetired[entry->key()] = true;
            anyRetired = true;
        }
        if (m_cleanedUp) {
            // The tables and flags are left as they are from here on; only the walking mark is
            // taken back.
            working.setWalking(false);
            return; // an applied value shut the engine down
        }
    }
    working.setWalking(false);
    // The marked keys tell the table which keys had entries finish in this walk. Entries replaced
    // by a newer post were retired elsewhere and marked no key, so they are asked about
    // separately.
    if (anyRetired || working.hasReplacedEntries())
        working.removeRetired(keysWithRetired);
    // This has to come after the removal: lists applied in this walk would otherwise still be
    // counted as pending and keep the notes alive.
    forgetPendingParentsWhenNoListIsPending();
    bool left = !working.isEmpty();
    m_workingEntriesPresent = left;
    // changesSeen covers the entries walked, not those left. If a property change finished and
    // only a destruction entry remains, the flag stays up until the next commit, whose walk sees
    // no property change and lowers it.
    m_entriesAffectRendering = left && changesSeen;
    m_changesPosted = left;
    if (changesSeen)
        m_needsRender = true;
}

// ------------------------------------------------------- drops and rollback

void NGLRenderManager::dropAnimations(NGLObject* object, int key, NGLDroppingAnimationAction action)
{
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled || m_cleanedUp || !NGLIsValidPropKey(key))
        return;
    NGLTransactionTable* tables[] = {&m_workingPropTransactionHashTable, &m_mainPropTransactionHashTable,
                                     m_inTransaction ? &m_propTransactionRequested : nullptr};
    for (NGLTransactionTable* table : tables) {
        if (!table)
            continue;
        const NGLTransactionTable::EntryList& entries = table->entriesForKey(key);
        for (uint64_t i = 0; i < entries.count(); ++i) {
            NGLStateTransactionEntry* entry = entries.items()[i];
            if (entry->acceptorNR() == object && !entry->isRetired() && entry->isAnimationEntry())
                entry->setDropAction(action);
        }
    }
}

// Takes the object's live animations for the key out of the lists and drops them before returning,
// so readers no longer find them. Plain changes for the key stay pending.
void NGLRenderManager::dropAnimationsNonatomic(NGLObject* object, int key, NGLDroppingAnimationAction action)
{
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled || m_cleanedUp || !NGLIsValidPropKey(key))
        return;
    NGLTransactionTable* tables[] = {&m_workingPropTransactionHashTable, &m_mainPropTransactionHashTable,
                                     m_inTransaction ? &m_propTransactionRequested : nullptr};
    removeAndDrop(tables, key, action, [object](NGLStateTransactionEntry* entry) {
        return entry->acceptorNR() == object && !entry->isRetired() && entry->isAnimationEntry();
    });
}

// Withdraws everything pending for the object and key, plain changes as well as animations, from
// all stages. Once it returns, readers get the object's own value until something new is posted.
void NGLRenderManager::rollbackFromTransaction(NGLObject* object, int key)
{
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled || m_cleanedUp || !NGLIsValidPropKey(key))
        return;
    NGLTransactionTable* tables[] = {&m_workingPropTransactionHashTable, &m_mainPropTransactionHashTable,
                                     m_inTransaction ? &m_propTransactionRequested : nullptr};
    removeAndDrop(tables, key, NGLDroppingAnimationFinished,
                  [object](NGLStateTransactionEntry* entry) { return entry->acceptorNR() == object; });
}

// ------------------------------------------------------------ sub-objects

template <class Edit> void NGLRenderManager::editSubObjects(NGLObject* parent, Edit edit)
{
    NParameterAssert(parent != nullptr);
    // The lock spans reading, editing and posting. If it were released in between, two threads
    // could start from the same list and the later post would lose the other's edit.
    NMutexLocker lock(m_mutex);
    NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
    NSmartPtr<NArray> current = valueFromTransaction<NArray>(parent, NGLSubObjectsPropKey);
    const bool fromPending = current != nullptr;
    const uint64_t clearings = m_pendingParents.clearings();
    if (!current)
        current = getAtomicValueFromObjectInRenderThread<NArray>(parent, NGLSubObjectsPropKey);
    // The edit works on a copy, because the list just read may belong to a pending entry or to the
    // object itself and must not change under them.
    list->addObjectsFromArray(current);
    const uint64_t carried = list->count();
    edit(list.get());
    // Posted as addToTransaction posts. An edit removes members or appends
    // them: only the appended ones are new to the notes when the list it
    // edits is a pending one, noted since the notes were last cleared.
    const NResult posted = postOrSet(
        parent, list, NGLSubObjectsPropKey,
        [&] {
            retireReplacedEntry(parent, NGLSubObjectsPropKey);
            return NGLStateTransactionEntry::entry(parent, list, NGLSubObjectsPropKey);
        },
        false);
    // The transactions check is needed because postOrSet also reports NResultOK after setting the
    // list directly, when nothing is pending. Example: a pending list of 3 gains a child, so
    // carried is 3 and only index 3 is noted. After a removal the list has 2 members, and noting
    // from 3 does nothing. A list taken from the object is noted from 0.
    if (posted == NResultOK && m_transactionsEnabled)
        notePendingMembers(parent, list, fromPending && clearings == m_pendingParents.clearings() ? carried : 0);
}

void NGLRenderManager::addSubObjectAtomic(NGLObject* parent, NGLObject* child)
{
    NParameterAssert(child != nullptr);
    editSubObjects(parent, [child](NMutableArray* list) { list->addObject(child); });
}

void NGLRenderManager::addSubObjectsFromArrayAtomic(NGLObject* parent, NArray* children)
{
    editSubObjects(parent, [children](NMutableArray* list) { list->addObjectsFromArray(children); });
}

void NGLRenderManager::removeSubObjectAtomic(NGLObject* parent, NGLObject* child)
{
    NParameterAssert(child != nullptr);
    editSubObjects(parent, [child](NMutableArray* list) { list->removeObject(child); });
}

// The empty list is posted without reading the current one. As the parent's newest list it
// overrides older pending lists that still hold children.
void NGLRenderManager::removeAllSubObjectsAtomic(NGLObject* parent)
{
    NParameterAssert(parent != nullptr);
    addToTransaction(parent, NMutableArray::mutableArray(), NGLSubObjectsPropKey);
}

// Must be called after the list is in its table, since a rebuild reads only the tables and ignores
// the arguments. If the last build left 3000 pairs, the limit is the larger of 4096 and 6000, so
// the rebuild comes at the first call that finds more than 6000.
void NGLRenderManager::notePendingMembers(NGLObject* parent, NArray* list, uint64_t first)
{
    if (m_pendingParents.wantsRebuild()) {
        // Built again from the lists still pending, the one just posted included.
        m_pendingParents.clear();
        for (NGLTransactionTable* table :
             {&m_propTransactionRequested, &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable}) {
            const NGLTransactionTable::EntryList& entries = table->entriesForKey(NGLSubObjectsPropKey);
            for (uint64_t i = 0; i < entries.count(); ++i) {
                NGLStateTransactionEntry* entry = entries.items()[i];
                if (!entry->isRetired())
                    m_pendingParents.note(entry->acceptorNR(), NQueryClass<NArray>(entry->value().get()));
            }
        }
        m_pendingParents.built();
        return;
    }
    m_pendingParents.note(parent, list, first);
}

// The notes may go only when no table has a list left, the requested one included: dropping them
// earlier would make parentFromTransaction miss a parent whose list is still waiting.
void NGLRenderManager::forgetPendingParentsWhenNoListIsPending()
{
    for (NGLTransactionTable* table :
         {&m_propTransactionRequested, &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable})
        if (table->entriesForKey(NGLSubObjectsPropKey).count() > 0)
            return;
    m_pendingParents.clear();
}

// Finds the parent whose pending list is the most recent to hold the child. It looks at the lists
// of all parents, so parentFromTransaction uses it only when several hold the child.
NSmartPtr<NGLObject> NGLRenderManager::walkPendingLists(NGLObject* child)
{
    NGLTransactionTable* tables[] = {m_inTransaction ? &m_propTransactionRequested : nullptr,
                                     &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable};
    // Newest first over the tables; a parent's newest list decides for that
    // parent, so an older list that still held the child does not count
    // once a newer one dropped it.
    std::unordered_set<const NObject*> decided;
    for (NGLTransactionTable* table : tables) {
        if (!table)
            continue;
        const NGLTransactionTable::EntryList& entries = table->entriesForKey(NGLSubObjectsPropKey);
        for (uint64_t i = entries.count(); i-- > 0;) {
            NGLStateTransactionEntry* entry = entries.items()[i];
            if (entry->isRetired())
                continue;
            // The parent is marked as decided before its list is examined, so a newest list that
            // was dropped or lacks the child still rules out that parent's older lists.
            if (!decided.insert(entry->acceptorNR()).second)
                continue;
            // A dropped list holds nothing any more.
            if (entry->dropAction() == NGLDroppingAnimationNone && entry->valueListContains(child))
                return entry->acceptor();
        }
    }
    return nullptr;
}

// Answers which parent the child will have once pending edits are applied. Pending lists come
// first, and the stored parent is only a fallback. With transactions off the stored parent is
// returned unchecked, as there are no pending lists to contradict it.
NSmartPtr<NGLObject> NGLRenderManager::parentFromTransaction(NGLObject* child, NGLObject* storedParent)
{
    NParameterAssert(child != nullptr);
    NMutexLocker lock(m_mutex);
    if (!m_transactionsEnabled)
        return storedParent;
    if (!m_cleanedUp) {
        NGLTransactionTable* tables[] = {m_inTransaction ? &m_propTransactionRequested : nullptr,
                                         &m_mainPropTransactionHashTable, &m_workingPropTransactionHashTable};
        // Only the parents whose lists the child joined can hold it: the
        // newest pending list of each decides for that parent (a dropped
        // list holds nothing). The cost follows the child's parents, not
        // the number of pending lists.
        NGLStateTransactionEntry* holding = nullptr;
        int holders = 0;
        if (const std::vector<NGLObject*>* parents = m_pendingParents.parentsOf(child)) {
            for (NGLObject* parent : *parents) {
                NGLStateTransactionEntry* newest = nullptr;
                for (NGLTransactionTable* table : tables) {
                    // The search stops at the first table with a live list for this parent. Going
                    // on would find an older list, which may still hold a child that was removed
                    // since.
                    if (table && (newest = table->newestLiveSubObjectList(parent)))
                        break;
                }
                if (newest && newest->dropAction() == NGLDroppingAnimationNone && newest->valueListContains(child)) {
                    holding = newest;
                    ++holders;
                }
            }
        }
        // The usual case. For a child moved from A to B, A's newest list no longer holds it and
        // B's does, so holders is 1 and the order of the lists need not be compared.
        if (holders == 1)
            return holding->acceptor();
        // Held by the lists of several parents: the newest of those lists
        // names the parent, which the tables' order tells.
        if (holders > 1)
            return walkPendingLists(child);
    }
    // The stored parent may be out of date, so it counts only while its list still contains the
    // child. Otherwise the child has no parent and the result is null.
    if (storedParent) {
        NSmartPtr<NArray> siblings = getAtomicValueFromObject<NArray>(storedParent, NGLSubObjectsPropKey);
        if (siblings && siblings->containsObject(child))
            return storedParent;
    }
    return nullptr;
}

// --------------------------------------------------------------- diagnostics

uint64_t NGLRenderManager::requestedEntryCount()
{
    // The three counts cover every entry in a table, including retired ones not yet removed, so
    // they can exceed the number of changes still to be applied.
    NMutexLocker lock(m_mutex);
    return m_propTransactionRequested.count();
}

uint64_t NGLRenderManager::mainEntryCount()
{
    NMutexLocker lock(m_mutex);
    return m_mainPropTransactionHashTable.count();
}

uint64_t NGLRenderManager::workingEntryCount()
{
    NMutexLocker lock(m_mutex);
    return m_workingPropTransactionHashTable.count();
}
