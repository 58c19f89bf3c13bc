/*
 * Fills sets from single objects, argument lists, arrays and other sets, adding each object to the
 * inherited hash table, which keeps one of any equal objects.
 */
#include "NMutableSet.h"

#include <cstdarg>

N_DEFINE_CLASSNAME(NMutableSet);

NSmartPtr<NMutableSet> NMutableSet::mutableSet() { return NNew<NMutableSet>(); }

NSmartPtr<NMutableSet> NMutableSet::mutableSetWithObject(NObject* object)
{
    NSmartPtr<NMutableSet> set = NNew<NMutableSet>();
    set->addObject(object);
    return set;
}

NSmartPtr<NMutableSet> NMutableSet::mutableSetWithObjects(NObject* first, ...)
{
    // A null first object would end the list before it began. Later ones are read until a null
    // pointer, so the caller must end the list with one.
    NAssert(first != nullptr, "NULL value");
    NSmartPtr<NMutableSet> set = NNew<NMutableSet>();
    set->m_table.addObject(first);
    va_list args;
    va_start(args, first);
    while (NObject* object = va_arg(args, NObject*))
        set->m_table.addObject(object);
    va_end(args);
    return set;
}

void NMutableSet::unionSet(NSet* other)
{
    if (!other)
        return;
    // Members keep their cached hashes; they are not hashed again.
    NTHashTableCursor<Table::Node> cursor(&other->buckets());
    while (Table::Node* node = cursor.nextNode())
        m_table.addObject(node->m_member, node->m_hash);
}

void NMutableSet::addObjectsFromArray(NArray* array)
{
    if (!array)
        return;
    // Of equal elements the one with the highest index stays, as each addition replaces the equal
    // member.
    uint64_t count = array->count();
    for (uint64_t i = 0; i < count; ++i)
        m_table.addObject(array->objects()[i]);
}
