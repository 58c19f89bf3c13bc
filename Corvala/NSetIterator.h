// NSetIterator: a plain cursor over a set's members. It holds the set; the
// set must not change during the walk. A null set is walked as an empty one.
#pragma once

#include "NMutableSet.h"

class NSetIterator {
public:
    explicit NSetIterator(NSet* set) : m_set(set), m_cursor(set ? &set->buckets() : nullptr) {}

    // The next member (retained), or null at the end.
    NSmartPtr<NObject> nextObject() { return nextObjectNR(); }
    // The same without a retain.
    NObject* nextObjectNR()
    {
        NSet::Table::Node* node = m_cursor.nextNode();
        return node ? node->m_member.get() : nullptr;
    }

private:
    NSmartPtr<NSet> m_set;
    NTHashTableCursor<NSet::Table::Node> m_cursor;
};
