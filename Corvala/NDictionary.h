// NDictionary: an immutable map from object keys to objects.
//
// Keys are compared with their own hash and isEqual; keys and values are
// never null. Iteration order follows the keys' hashes and the insertion
// and growth history, and is the same for every walk of an unchanged
// dictionary.
#pragma once

#include "NArray.h"
#include "NTDictionary.h"

N_DECLARE_CLASSNAME(NDictionary);

class NEnumerator;
class NString;

class NDictionary : public NInherits<NDictionary, NObject, NDictionary_className> {
public:
    typedef NTDictionary<NSmartPtr<NObject>, NSmartPtr<NObject>> Table;

    NDictionary() = default;
    // Copies every entry of the table.
    explicit NDictionary(const Table& table) : m_table(table) {}
    // Object i under key i; the counts must match.
    NDictionary(const NTArray<NSmartPtr<NObject>>& keys, const NTArray<NSmartPtr<NObject>>& objects);

    static NSmartPtr<NDictionary> dictionaryWithObjectForKey(NObject* object, NObject* key);
    static NSmartPtr<NDictionary> dictionaryWithObjectsForKeys(NArray* objects, NArray* keys);
    // (object1, key1, object2, key2, ...): pairs inserted in argument order,
    // so of two equal keys the later pair wins.
    template <class... Rest>
    static NSmartPtr<NDictionary> dictionaryWithObjectsAndKeysS(NObject* object, NObject* key, Rest&&... rest)
    {
        static_assert(sizeof...(Rest) % 2 == 0, "objects and keys come in pairs");
        NObject* list[] = {object, key, static_cast<NObject*>(rest)...};
        NSmartPtr<NDictionary> dictionary = NNew<NDictionary>();
        dictionary->addPairs(list, 1 + sizeof...(Rest) / 2);
        return dictionary;
    }

    // NObject
    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

    // Arrays of the keys or values in iteration order.
    virtual NSmartPtr<NArray> allKeys();
    virtual NSmartPtr<NArray> allValues();
    virtual uint64_t count() final { return uint64_t(m_table.count()); }
    virtual NSmartPtr<NEnumerator> keyEnumerator();
    virtual NSmartPtr<NEnumerator> objectEnumerator();
    // The value of the key, or null. The key must not be null.
    virtual NSmartPtr<NObject> objectForKey(NObject* key) final { return objectForKeyNR(key); }
    // The value of a number (false or 0 for a missing key or another class).
    virtual bool boolForKey(NObject* key);
    virtual int32_t intForKey(NObject* key);
    virtual int64_t int64ForKey(NObject* key);
    virtual int64_t integerForKey(NObject* key);
    // The value when it is a string, else null.
    virtual NSmartPtr<NString> stringForKey(NObject* key);

    // The value when it is a T, else null (no conversion is tried).
    template <class T> NSmartPtr<T> objectForKey(NObject* key) { return NQueryClass<T>(objectForKeyNR(key)); }

    // The underlying table, for the cursors that walk it.
    const Table& buckets() const { return m_table; }

    // What hash() answers for a dictionary of this table whose values hash
    // as valueHash(value): a keyed hash of each entry's key and value
    // hashes, summed, and the count. For a caller that already knows the
    // values' hashes.
    template <class ValueHash> static uint64_t hashOfTable(const Table& table, ValueHash&& valueHash)
    {
        uint64_t h = 0;
        NTHashTableCursor<Table::Node> cursor(&table);
        while (Table::Node* node = cursor.nextNode())
            h += NHashKeyedPair(node->m_hash, valueHash(node->m_value.get()));
        return h ^ uint64_t(table.count());
    }

protected:
    NObject* objectForKeyNR(NObject* key) const
    {
        NSmartPtr<NObject>* value = m_table.valueForKey(key);
        return value ? value->get() : nullptr;
    }
    // Inserts (object, key) pairs from a flat list, checking each pair.
    void addPairs(NObject* const* list, uint64_t pairs);

    Table m_table;
};
