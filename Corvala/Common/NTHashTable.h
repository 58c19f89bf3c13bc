// The chained hash table behind NTDictionary and NTSet.
//
// Keys are objects (raw or smart pointers) compared by their own hash and
// isEqual. Each node caches its key's hash, so growth never hashes again and
// a lookup calls isEqual only on equal hashes. The table starts with 8
// buckets and doubles when (buckets x loadFactor) / 100 < count; a node sits
// in bucket NHashBucket(hash, buckets) and new nodes go to the tail of their
// chain. The hash is mixed with the process's key before taking the bucket:
// the bucket count is a power of two, and keys whose hashes differ only in
// their high bits (numbers hash by value, so x << 32), or were chosen to
// meet in one bucket, would otherwise share one chain. Nodes keep the key's
// own hash. Buckets are never removed except by clearing,
// which returns to 8.
//
// Iteration order: buckets in ascending index, each chain from head to tail.
// A table must not change while it is being walked.
#pragma once

#include <cstring>

#include "NHash.h"
#include "NObject.h"
#include "NTRawArray.h"

// The object behind a key, whether the key is a raw or a smart pointer.
template <class T> inline T* NTHashKeyObject(T* key) { return key; }
template <class T> inline T* NTHashKeyObject(const NSmartPtr<T>& key) { return key.get(); }

template <class Node> class NTHashTableCursor;

template <class Node> class NTHashTable {
public:
    static constexpr uint64_t kInitialBuckets = 8;

    NTHashTable() : m_buckets(NTRawArray<Node*>::kGrowPowerOfTwo), m_count(0), m_loadFactor(75) { resetBuckets(); }
    // Copies every node, in the other table's iteration order.
    NTHashTable(const NTHashTable& other) : NTHashTable() { appendCopies(other); }
    NTHashTable& operator=(const NTHashTable& other)
    {
        if (this != &other) {
            removeAllNodes();
            appendCopies(other);
        }
        return *this;
    }
    ~NTHashTable() { deleteChains(m_buckets); }

    int64_t count() const { return m_count; }
    uint64_t bucketCount() const { return m_buckets.count(); }
    Node* bucketHead(uint64_t index) const { return m_buckets.items()[index]; }

    template <class Q> static uint64_t hashOf(const Q& key) { return NTHashKeyObject(key)->hash(); }

    // The bucket of a key's hash in a table of `buckets` (a power of two).
    static uint64_t bucketIndex(uint64_t hash, uint64_t buckets) { return NHashBucket(hash, buckets); }

    // The node whose key equals the given one, or null.
    template <class Q> Node* findNode(const Q& key) const { return findNode(key, hashOf(key)); }
    template <class Q> Node* findNode(const Q& key, uint64_t hash) const
    {
        uint64_t buckets = m_buckets.count();
        if (N_UNLIKELY(buckets == 0))
            return nullptr;
        for (Node* node = m_buckets.items()[bucketIndex(hash, buckets)]; node; node = node->m_next) {
            if (node->m_hash == hash && keysMatch(node->key(), key))
                return node;
        }
        return nullptr;
    }

    // Whether the other table holds as many nodes, an equal key for each
    // key of this one, and match(node, other's node) holds for every pair.
    template <class Match> bool matchesNodes(const NTHashTable& other, Match match) const
    {
        if (other.m_count != m_count)
            return false;
        NTHashTableCursor<Node> cursor(this);
        while (Node* node = cursor.nextNode()) {
            Node* theirs = other.findNode(node->key(), node->m_hash);
            if (!theirs || !match(node, theirs))
                return false;
        }
        return true;
    }

    // Deletes every node (releasing what the nodes hold) and goes back to 8
    // empty buckets. The table is empty before the first release runs.
    void removeAllNodes()
    {
        NTRawArray<Node*> old = std::move(m_buckets);
        m_buckets = NTRawArray<Node*>(NTRawArray<Node*>::kGrowPowerOfTwo);
        resetBuckets();
        m_count = 0;
        deleteChains(old);
    }

protected:
    template <class K, class Q> static bool keysMatch(const K& stored, const Q& key)
    {
        auto* storedObject = NTHashKeyObject(stored);
        auto* keyObject = NTHashKeyObject(key);
        return storedObject == keyObject || storedObject->isEqual(keyObject);
    }

    // The node whose key equals the given one; when there is none, null,
    // with `link` set to where a new node of that hash goes (the chain's
    // tail link, or the bucket head of an empty bucket).
    template <class Q> Node* findNodeOrLink(const Q& key, uint64_t hash, Node**& link)
    {
        link = &m_buckets.items()[bucketIndex(hash, m_buckets.count())];
        for (Node* node = *link; node; node = node->m_next) {
            if (node->m_hash == hash && keysMatch(node->key(), key))
                return node;
            link = &node->m_next;
        }
        return nullptr;
    }

    // Links a new node where findNodeOrLink said, then grows when needed.
    void linkNode(Node** link, Node* node)
    {
        *link = node;
        ++m_count;
        uint64_t buckets = m_buckets.count();
        if ((buckets * uint64_t(m_loadFactor)) / 100 < uint64_t(m_count))
            rehash(buckets * 2);
    }

    // Unlinks the node whose key equals the given one and returns it (the
    // caller deletes it), or null.
    template <class Q> Node* unlinkNode(const Q& key)
    {
        uint64_t hash = hashOf(key);
        Node** link = &m_buckets.items()[bucketIndex(hash, m_buckets.count())];
        for (Node* node = *link; node; node = node->m_next) {
            if (node->m_hash == hash && keysMatch(node->key(), key)) {
                *link = node->m_next;
                --m_count;
                return node;
            }
            link = &node->m_next;
        }
        return nullptr;
    }

private:
    // The keys of the other table are distinct, so each copy goes to the
    // tail of its chain without comparing keys.
    void appendCopies(const NTHashTable& other)
    {
        NTHashTableCursor<Node> cursor(&other);
        while (Node* node = cursor.nextNode()) {
            Node** link = &m_buckets.items()[bucketIndex(node->m_hash, m_buckets.count())];
            while (*link)
                link = &(*link)->m_next;
            Node* copy = new Node(*node);
            copy->m_next = nullptr;
            linkNode(link, copy);
        }
    }

    void resetBuckets()
    {
        m_buckets.resize(kInitialBuckets);
        memset(m_buckets.items(), 0, kInitialBuckets * sizeof(Node*));
    }

    // Every node goes onto the head of its new bucket, old buckets visited
    // in index order and each chain from its head.
    void rehash(uint64_t buckets)
    {
        NTRawArray<Node*> fresh(NTRawArray<Node*>::kGrowPowerOfTwo);
        fresh.resize(buckets);
        Node** heads = fresh.items();
        memset(heads, 0, buckets * sizeof(Node*));
        Node** old = m_buckets.items();
        for (uint64_t b = 0; b < m_buckets.count(); ++b) {
            for (Node* node = old[b]; node;) {
                Node* next = node->m_next;
                Node*& head = heads[bucketIndex(node->m_hash, buckets)];
                node->m_next = head;
                head = node;
                node = next;
            }
        }
        m_buckets = std::move(fresh);
    }

    static void deleteChains(NTRawArray<Node*>& buckets)
    {
        for (uint64_t b = 0; b < buckets.count(); ++b) {
            for (Node* node = buckets.items()[b]; node;) {
                Node* next = node->m_next;
                delete node;
                node = next;
            }
        }
    }

    NTRawArray<Node*> m_buckets;
    int64_t m_count;
    int64_t m_loadFactor;
};

// Walks a table's nodes in iteration order. It does not hold the table.
template <class Node> class NTHashTableCursor {
public:
    explicit NTHashTableCursor(const NTHashTable<Node>* table) : m_table(table), m_node(nullptr), m_bucketIndex(-1) {}

    // The next node, or null at the end.
    Node* nextNode()
    {
        if (m_node && m_node->m_next)
            return m_node = m_node->m_next;
        int64_t buckets = m_table ? int64_t(m_table->bucketCount()) : 0;
        while (++m_bucketIndex < buckets) {
            if (Node* head = m_table->bucketHead(uint64_t(m_bucketIndex)))
                return m_node = head;
        }
        m_bucketIndex = buckets;
        return m_node = nullptr;
    }

private:
    const NTHashTable<Node>* m_table;
    Node* m_node;
    int64_t m_bucketIndex;
};
