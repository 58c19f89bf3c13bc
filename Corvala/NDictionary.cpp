/*
 * Fills, compares, prints and reads a map whose entries live in one hash table, m_table. The
 * constructors and factories fill that table before the dictionary is handed out, and the public
 * interface here only reads it afterwards. The number getters look a key up through objectForKeyNR
 * and then filter the value by class. Lists, description and hash walk the same table with a
 * cursor, so they meet the entries of an unchanged dictionary in one order.
 */
#include "NDictionary.h"

#include "NNumber.h"

#include "NDictionaryEnumerator.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NDictionary);

// Equal keys collapse into one entry holding the later object, so count() may be lower than the
// arrays' length: keys a, b, a with objects 1, 2, 3 leave a with 3 and b with 2.
NDictionary::NDictionary(const NTArray<NSmartPtr<NObject>>& keys, const NTArray<NSmartPtr<NObject>>& objects)
{
    // The loop is bounded by the keys alone yet indexes both arrays, so the counts have to agree
    // first.
    NAssert(keys.count() == objects.count(), "key/objects mismatch");
    for (uint64_t i = 0; i < keys.count(); ++i) {
        NAssert(objects[i] != nullptr && keys[i] != nullptr, "NULL key or value");
        m_table.setObjectForKey(objects[i], keys[i]);
    }
}

// The list must hold 2 * pairs pointers, each object before its key. With two pairs, i = 1 reads
// the object from list[2] and the key from list[3].
void NDictionary::addPairs(NObject* const* list, uint64_t pairs)
{
    for (uint64_t i = 0; i < pairs; ++i) {
        NObject* object = list[2 * i];
        NObject* key = list[2 * i + 1];
        NAssert(object != nullptr && key != nullptr, "NULL key or value");
        m_table.setObjectForKey(object, key);
    }
}

// ---------------------------------------------------------------- factories

NSmartPtr<NDictionary> NDictionary::dictionaryWithObjectForKey(NObject* object, NObject* key)
{
    // With no further arguments the template passes 1 + 0 / 2 = 1 pair to addPairs, which aborts
    // on a null object or key.
    return dictionaryWithObjectsAndKeysS(object, key);
}

NSmartPtr<NDictionary> NDictionary::dictionaryWithObjectsForKeys(NArray* objects, NArray* keys)
{
    // A null array counts as empty: two nulls give an empty dictionary, while null beside a filled
    // array fails the assertion below.
    uint64_t count = objects ? objects->count() : 0;
    NAssert(count == (keys ? keys->count() : 0), "key/objects mismatch");
    NSmartPtr<NDictionary> dictionary = NNew<NDictionary>();
    for (uint64_t i = 0; i < count; ++i)
        dictionary->m_table.setObjectForKey(objects->objects()[i], keys->objects()[i]);
    return dictionary;
}

// ------------------------------------------------------------------ NObject

bool NDictionary::isEqual(NObject* other)
{
    NDictionary* dictionary = NQueryClass<NDictionary>(other);
    if (!dictionary)
        return false;
    if (dictionary == this)
        return true;
    // The lambda judges only the values of two paired nodes; the pointer test spares an isEqual
    // call when both dictionaries hold the same object.
    return m_table.matchesNodes(dictionary->m_table, [](Table::Node* mine, Table::Node* theirs) {
        return mine->m_value == theirs->m_value || mine->m_value->isEqual(theirs->m_value);
    });
}

// Independent of the order of the entries: a sum over all of them, so that
// equal dictionaries hash alike whatever their insertion history. Each
// entry is hashed with the process's key, so that entries cannot be chosen
// to cancel out.
uint64_t NDictionary::hash()
{
    // Key hashes come from the nodes, but values are hashed anew on each call, so changing a value
    // in place can change the result.
    return hashOfTable(m_table, [](NObject* value) { return value->hash(); });
}

// The separator goes before each entry but the first, and no new line follows the last one. An
// empty dictionary gives "{\n}\n", two entries give "{\n  k1: v1, \n  k2: v2}\n".
NSmartPtr<NString> NDictionary::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("{\n");
    bool first = true;
    NTHashTableCursor<Table::Node> cursor(&m_table);
    while (Table::Node* node = cursor.nextNode()) {
        if (!first)
            text->appendUTF8(", \n");
        first = false;
        text->appendUTF8("  ");
        text << node->m_key.get();
        text->appendUTF8(": ");
        text << node->m_value.get();
    }
    text->appendUTF8("}\n");
    return text;
}

// The new dictionary has its own table, but the entries are pointers, so both share the same key
// and value objects.
NSmartPtr<NObject> NDictionary::copy() { return NNew<NDictionary>(m_table); }

NSmartPtr<NObject> NDictionary::mutableCopy() { return NNew<NMutableDictionary>(m_table); }

// ------------------------------------------------------------------- access

static NSmartPtr<NArray> arrayOfEntries(const NDictionary::Table& table, bool keys)
{
    // Keys and values come from the same walk, so index i of allKeys and of allValues belongs to
    // one entry while the dictionary is unchanged.
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    NTHashTableCursor<NDictionary::Table::Node> cursor(&table);
    while (NDictionary::Table::Node* node = cursor.nextNode())
        array->addObject(keys ? node->m_key : node->m_value);
    return array;
}

NSmartPtr<NArray> NDictionary::allKeys() { return arrayOfEntries(m_table, true); }

NSmartPtr<NArray> NDictionary::allValues() { return arrayOfEntries(m_table, false); }

// The enumerator's iterator retains this dictionary, so the walk outlives the caller's own
// reference.
NSmartPtr<NEnumerator> NDictionary::keyEnumerator() { return NNew<NDictionaryEnumerator>(this, true); }

NSmartPtr<NEnumerator> NDictionary::objectEnumerator() { return NNew<NDictionaryEnumerator>(this, false); }

NSmartPtr<NString> NDictionary::stringForKey(NObject* key) { return objectForKey<NString>(key); }

// A missing key and a stored false look alike here, as do a missing key and 0 in the integer
// getters; use objectForKey to tell them apart.
bool NDictionary::boolForKey(NObject* key)
{
    NNumber* number = NQueryClass<NNumber>(objectForKeyNR(key));
    return number ? number->boolValue() : false;
}

int32_t NDictionary::intForKey(NObject* key)
{
    NNumber* number = NQueryClass<NNumber>(objectForKeyNR(key));
    return number ? number->intValue() : 0;
}

int64_t NDictionary::int64ForKey(NObject* key)
{
    NNumber* number = NQueryClass<NNumber>(objectForKeyNR(key));
    return number ? number->int64Value() : 0;
}

int64_t NDictionary::integerForKey(NObject* key)
{
    NNumber* number = NQueryClass<NNumber>(objectForKeyNR(key));
    return number ? number->integerValue() : 0;
}
