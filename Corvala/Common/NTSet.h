// NTSet<T>: a chained hash set of objects (raw or smart pointers), on the
// same table as NTDictionary.
#pragma once

#include "NMemoryManager.h"
#include "NTHashTable.h"

template <class T> struct NTSetCons {
    NTSetCons* m_next;
    uint64_t m_hash;
    T m_member;

    const T& key() const { return m_member; }

    static void* operator new(size_t size) { return NMalloc(size); }
    static void operator delete(void* block) noexcept { NFree(block); }
};

template <class T> class NTSet : public NTHashTable<NTSetCons<T>> {
    typedef NTHashTable<NTSetCons<T>> Table;

public:
    typedef NTSetCons<T> Node;

    // The stored member equal to the object, or null.
    template <class Q> T* member(const Q& object) const
    {
        Node* node = this->findNode(object);
        return node ? &node->m_member : nullptr;
    }

    // Inserts; an equal stored member is replaced by the new object.
    template <class Q> void addObject(const Q& object) { addObject(object, Table::hashOf(object)); }
    template <class Q> void addObject(const Q& object, uint64_t hash)
    {
        Node** link;
        if (Node* node = this->findNodeOrLink(object, hash, link)) {
            node->m_member = object;
            return;
        }
        this->linkNode(link, new Node{nullptr, hash, T(object)});
    }

    // Removing an absent object does nothing.
    template <class Q> void removeObject(const Q& object) { delete this->unlinkNode(object); }
    void removeAllObjects() { this->removeAllNodes(); }
};

// Walks a set's members; it does not hold the set.
template <class T> class NTSetIterator {
public:
    explicit NTSetIterator(const NTSet<T>* set) : m_cursor(set) {}

    // The next member; a null (empty) one at the end.
    T next()
    {
        NTSetCons<T>* node = m_cursor.nextNode();
        return node ? node->m_member : T();
    }

private:
    NTHashTableCursor<NTSetCons<T>> m_cursor;
};
