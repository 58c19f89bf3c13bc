// NTDictionary<K, V>: a chained hash map from object keys (raw or smart
// pointers) to values. With smart pointers a node holds one reference on
// its key and one on its value; plain values are stored as they are.
#pragma once

#include "NMemoryManager.h"
#include "NTHashTable.h"

template <class K, class V> struct NTDictionaryCons {
    NTDictionaryCons* m_next;
    uint64_t m_hash;
    K m_key;
    V m_value;

    const K& key() const { return m_key; }

    static void* operator new(size_t size) { return NMalloc(size); }
    static void operator delete(void* block) noexcept { NFree(block); }
};

template <class K, class V> class NTDictionary : public NTHashTable<NTDictionaryCons<K, V>> {
    typedef NTHashTable<NTDictionaryCons<K, V>> Table;

public:
    typedef NTDictionaryCons<K, V> Node;

    // A pointer to the stored value of the key, or null.
    template <class Q> V* valueForKey(const Q& key) const
    {
        Node* node = this->findNode(key);
        return node ? &node->m_value : nullptr;
    }

    // Inserts, or replaces the value of an equal key (the stored key stays).
    template <class Q, class W> void setObjectForKey(W&& value, const Q& key)
    {
        setObjectForKey(std::forward<W>(value), key, Table::hashOf(key));
    }
    template <class Q, class W> void setObjectForKey(W&& value, const Q& key, uint64_t hash)
    {
        Node** link;
        if (Node* node = this->findNodeOrLink(key, hash, link)) {
            node->m_value = std::forward<W>(value);
            return;
        }
        this->linkNode(link, new Node{nullptr, hash, K(key), V(std::forward<W>(value))});
    }

    // Removing an absent key does nothing.
    template <class Q> void removeObjectForKey(const Q& key) { delete this->unlinkNode(key); }
    void removeAllObjects() { this->removeAllNodes(); }
};

// Walks a table's entries; it does not hold the table.
template <class K, class V> class NTDictionaryIterator {
public:
    explicit NTDictionaryIterator(const NTDictionary<K, V>* table) : m_cursor(table) {}

    // The next key, with its value stored through `value` when given; a
    // null (empty) key at the end.
    K next(V* value = nullptr)
    {
        NTDictionaryCons<K, V>* node = m_cursor.nextNode();
        if (!node)
            return K();
        if (value)
            *value = node->m_value;
        return node->m_key;
    }

private:
    NTHashTableCursor<NTDictionaryCons<K, V>> m_cursor;
};
