// NMutableDictionary: a dictionary that can change. Setting an existing key
// replaces its value and keeps the key object stored first. The mutators
// are not virtual.
#pragma once

#include "NDictionary.h"

N_DECLARE_CLASSNAME(NMutableDictionary);

class NMutableDictionary : public NInherits<NMutableDictionary, NDictionary, NMutableDictionary_className> {
public:
    NMutableDictionary() = default;
    explicit NMutableDictionary(const Table& table) : NInherits(table) {}

    static NSmartPtr<NMutableDictionary> mutableDictionary();
    // The capacity is only a hint: the dictionary starts with 8 buckets.
    static NSmartPtr<NMutableDictionary> mutableDictionaryWithCapacity(uint64_t capacity);
    static NSmartPtr<NMutableDictionary> mutableDictionaryWithObjectForKey(NObject* object, NObject* key);

    // Both must be non-null.
    void setObjectForKey(NObject* object, NObject* key)
    {
        NAssert(object != nullptr && key != nullptr, "attempt to put NULL value as key or value");
        m_table.setObjectForKey(object, key);
    }
    // A null value removes the key.
    void setValueForKey(NObject* value, NObject* key);
    // Store the number of the flag or of the integer.
    void setBoolForKey(bool flag, NObject* key);
    void setIntegerForKey(int64_t value, NObject* key);
    // Removing an absent key does nothing.
    void removeObjectForKey(NObject* key)
    {
        NAssert(key != nullptr, "key is NULL");
        m_table.removeObjectForKey(key);
    }
    // Back to 8 empty buckets.
    void removeAllObjects() { m_table.removeAllObjects(); }
    // Every entry of the other dictionary, in its iteration order.
    void addEntriesFromDictionary(NDictionary* other);
};
