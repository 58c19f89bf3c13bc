// One table of the property transactions: an order list that owns its
// entries in posting order, and one list per property key indexing the
// same entries (not owning them), also in posting order. An entry is in
// exactly one table's order list; it is in that table's per-key list of
// its key until it is dropped, rolled back or removed. Neither list has a
// capacity limit. Nothing here locks: the render manager's mutex guards
// every table.
#pragma once

#include <cstdint>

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
    EntryList& entriesForKey(int key) { return m_byKey[key]; }
    const EntryList& entriesForKey(int key) const { return m_byKey[key]; }

    // Takes the retired entries out of the per-key lists of the marked
    // keys and out of the order list, and releases them.
    void removeRetired(const bool* keysWithRetired);
    // Releases every entry unapplied.
    void removeAll();

private:
    const char* m_name;
    EntryList m_order; // owns one reference per entry
    EntryList m_byKey[NGLPropKeyCount];
};
