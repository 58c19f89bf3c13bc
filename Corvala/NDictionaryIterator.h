// NDictionaryIterator: a plain cursor over a dictionary's keys or values.
// It holds the dictionary; the dictionary must not change during the walk.
// A null dictionary is walked as an empty one.
//
// The for-each form walks a dictionary's keys
//     for (NString* key : NForeach<NString>(dictionary)) ...
// and its values through NForeachContainerValues
//     for (NNumber* value : NForeachContainerValues<NNumber>(dictionary)) ...
#pragma once

#include "NForeachContainer.h"
#include "NMutableDictionary.h"

class NDictionaryIterator {
public:
    // Walks the keys when `keys` is true, else the values.
    explicit NDictionaryIterator(NDictionary* dictionary, bool keys = true)
        : m_dictionary(dictionary), m_keys(keys), m_cursor(dictionary ? &dictionary->buckets() : nullptr)
    {
    }

    // The next key or value (retained), or null at the end.
    NSmartPtr<NObject> nextObject() { return nextObjectNR(); }
    // The same without a retain.
    NObject* nextObjectNR()
    {
        NDictionary::Table::Node* node = m_cursor.nextNode();
        if (!node)
            return nullptr;
        return m_keys ? node->m_key.get() : node->m_value.get();
    }
    // The next key, storing its value; only for a walk over the keys.
    NSmartPtr<NObject> nextKeyWithValue(NSmartPtr<NObject>* value)
    {
        NAssert(m_keys, "EPIC");
        NDictionary::Table::Node* node = m_cursor.nextNode();
        if (!node)
            return nullptr;
        if (value)
            *value = node->m_value;
        return node->m_key;
    }
    // Whether an entry can leave the dictionary while it is being walked.
    bool elementsMayLeave() const { return m_dictionary && m_dictionary->queryClass(NMutableDictionary_className); }

private:
    NSmartPtr<NDictionary> m_dictionary;
    bool m_keys;
    NTHashTableCursor<NDictionary::Table::Node> m_cursor;
};

template <> struct NForeachTraits<NDictionary> {
    typedef NDictionaryIterator Iterator;
};
template <> struct NForeachTraits<NMutableDictionary> {
    typedef NDictionaryIterator Iterator;
};

// The for-each cursor over a dictionary's values.
template <class T> class NForeachContainerValues : public NForeachCursor<NDictionaryIterator, T> {
public:
    explicit NForeachContainerValues(NDictionary* dictionary)
        : NForeachCursor<NDictionaryIterator, T>(NDictionaryIterator(dictionary, false))
    {
    }
};
