/*
 * Builds and changes dictionaries by passing each edit to the inherited hash table after checking
 * the key. Flags and integers are wrapped as number objects first, so the table holds objects
 * only.
 */
#include "NMutableDictionary.h"

#include "NNumber.h"

N_DEFINE_CLASSNAME(NMutableDictionary);

NSmartPtr<NMutableDictionary> NMutableDictionary::mutableDictionary() { return NNew<NMutableDictionary>(); }

NSmartPtr<NMutableDictionary> NMutableDictionary::mutableDictionaryWithCapacity(uint64_t)
{
    return NNew<NMutableDictionary>();
}

NSmartPtr<NMutableDictionary> NMutableDictionary::mutableDictionaryWithObjectForKey(NObject* object, NObject* key)
{
    // Checked here because the entry goes straight to the table, past the check in
    // setObjectForKey.
    NAssert(object != nullptr && key != nullptr, "NULL key or value");
    NSmartPtr<NMutableDictionary> dictionary = NNew<NMutableDictionary>();
    dictionary->m_table.setObjectForKey(object, key);
    return dictionary;
}

void NMutableDictionary::setValueForKey(NObject* value, NObject* key)
{
    NAssert(key != nullptr, "NULL key is wrong");
    if (value)
        m_table.setObjectForKey(value, key);
    else
        m_table.removeObjectForKey(key);
}

// The other dictionary must not be null. Where both have a key, the other's value wins.
void NMutableDictionary::addEntriesFromDictionary(NDictionary* other)
{
    // Entries keep their cached hashes; the keys are not hashed again.
    NTHashTableCursor<Table::Node> cursor(&other->buckets());
    while (Table::Node* node = cursor.nextNode())
        m_table.setObjectForKey(node->m_value, node->m_key, node->m_hash);
}

void NMutableDictionary::setBoolForKey(bool flag, NObject* key)
{
    NAssert(key != nullptr, "NULL key is wrong");
    m_table.setObjectForKey(NNumber::numberWithBool(flag), key);
}

void NMutableDictionary::setIntegerForKey(int64_t value, NObject* key)
{
    NAssert(key != nullptr, "NULL key is wrong");
    // Integers 0 to 9 store a shared number object; other values get a new one.
    m_table.setObjectForKey(NNumber::numberWithInteger(value), key);
}
