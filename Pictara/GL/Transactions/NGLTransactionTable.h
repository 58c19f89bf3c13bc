// One table of the property transactions: an order list that owns its
// entries in posting order, and one list per property key indexing the
// same entries (not owning them), also in posting order. An entry is in
// exactly one table's order list; it is in that table's per-key list of
// its key until it is dropped, rolled back or removed. Neither list has a
// capacity limit. A hashed index (NGLEntryIndex) answers the newest entry
// of one object and key in constant time, so that a newer value can
// replace a pending one without a scan. The entries of the sub-object key
// are also listed by their object, so that the newest list of one parent is
// found without a scan. Nothing here locks: the render manager's mutex
// guards every table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "NGLEntryIndex.h"
#include "NGLObject.h"
#include "NTRawArray.h"

class NGLStateTransactionEntry;

class NGLTransactionTable {
public:
    typedef NTRawArray<NGLStateTransactionEntry*> EntryList;

    // The name appears in the trace lines of the getters.
    explicit NGLTransactionTable(const char* name);
    ~NGLTransactionTable();
    NGLTransactionTable(const NGLTransactionTable&) = delete;
    NGLTransactionTable& operator=(const NGLTransactionTable&) = delete;

    const char* name() const { return m_name; }

    // Appends the entry (retained) to the order list and to the per-key
    // list of its key, which must lie in 0 .. NGLPropKeyCount - 1.
    void add(NGLStateTransactionEntry* entry);
    // Appends every per-key list to the same key's list of `destination`
    // and the order list to its order list, then empties this table; no
    // entry is copied or retained again. Reports whether a per-key list was
    // not empty and whether one of a key other than 0 was.
    void moveAllTo(NGLTransactionTable& destination, bool* anyEntries, bool* anyPropertyEntries);

    uint64_t count() const { return m_order.count(); }
    bool isEmpty() const { return m_order.count() == 0; }
    NGLStateTransactionEntry* entryAt(uint64_t index) { return m_order[index]; }
    const EntryList& entriesForKey(int key) const { return m_byKey[key]; }
    // Takes the entry at `index` out of the key's list; it stays in the
    // order list.
    void removeFromKeyList(int key, uint64_t index);

    // The newest entry of the object in the sub-object key's list that is
    // not retired (dropped ones included), or null.
    NGLStateTransactionEntry* newestLiveSubObjectList(const NGLObject* object) const;

    // The newest entry of the object and key still in the order list
    // (dropped ones included), or null.
    NGLStateTransactionEntry* newestEntry(const NGLObject* object, int key) const;
    // The newest entry of the object whose key reads the object's other
    // state (NGLObject::readsEarlierChangesOfProp), or null.
    NGLStateTransactionEntry* newestReader(const NGLObject* object) const;

    // Retires a pending entry that a newer one of the same object and key
    // replaces, and lets go of its value at once. The entry leaves the
    // lists with the next removeRetired, which runs here as soon as retired
    // entries make up half of the order list (not while the commit walks
    // the table), so the lists stay within twice the live entries.
    void retireReplaced(NGLStateTransactionEntry* entry);
    // While set, retireReplaced leaves every entry at its index.
    void setWalking(bool walking) { m_walking = walking; }
    bool hasReplacedEntries() const { return m_replacedCount > 0; }

    // Takes the retired entries out of the per-key lists of the marked
    // keys (and of the keys of entries retireReplaced retired) and out of
    // the order list, and releases them.
    void removeRetired(const bool* keysWithRetired);
    // Releases every entry unapplied.
    void removeAll();

private:
    void noteNewest(NGLStateTransactionEntry* entry);
    void forgetSubObjectList(NGLStateTransactionEntry* entry);
    void pruneSubObjectLists();
    static constexpr size_t kKeptListPlaces = 64;

    // The sub-object key's list, split by object, each in list order; an
    // object whose lists have left keeps its emptied place for a while.
    typedef std::unordered_map<const NGLObject*, std::vector<NGLStateTransactionEntry*>> ListsByObject;

    const char* m_name;
    NGLEntryIndex m_newest;
    EntryList m_order; // owns one reference per entry
    EntryList m_byKey[NGLPropKeyCount];
    ListsByObject m_subObjectLists;
    bool m_replacedKeys[NGLPropKeyCount] = {}; // keys of entries retireReplaced retired
    uint64_t m_replacedCount = 0;
    bool m_walking = false;
    // Whether a pair left m_newest on its own since it was last emptied;
    // until one does, it is what noting every entry of m_order in order
    // would give.
    bool m_newestThinned = false;
};
