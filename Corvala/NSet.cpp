#include "NSet.h"

#include "NMutableArray.h"
#include "NMutableSet.h"
#include "NSetEnumerator.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NSet);

NSet::NSet(const NTArray<NSmartPtr<NObject>>& objects)
{
    for (uint64_t i = 0; i < objects.count(); ++i)
        m_table.addObject(objects[i]);
}

NSmartPtr<NSet> NSet::setWithObject(NObject* object)
{
    NAssert(object != nullptr, "NULL value");
    NSmartPtr<NSet> set = NNew<NSet>();
    set->m_table.addObject(object);
    return set;
}

bool NSet::isEqual(NObject* other)
{
    NSet* set = NQueryClass<NSet>(other);
    if (!set)
        return false;
    if (set == this)
        return true;
    return m_table.matchesNodes(set->m_table, [](Table::Node* mine, Table::Node* theirs) {
        return mine->m_member == theirs->m_member || mine->m_member->isEqual(theirs->m_member);
    });
}

// Independent of the order of the members: a sum over all of them, so that
// equal sets hash alike whatever their insertion history. Each member is
// hashed with the process's key, so that members cannot be chosen to cancel
// out.
uint64_t NSet::hash()
{
    uint64_t h = 0;
    NTHashTableCursor<Table::Node> cursor(&m_table);
    while (Table::Node* node = cursor.nextNode())
        h += NHashKeyedWord(node->m_hash);
    return h;
}

NSmartPtr<NString> NSet::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("{s: ");
    NTHashTableCursor<Table::Node> cursor(&m_table);
    while (Table::Node* node = cursor.nextNode()) {
        text << node->m_member.get();
        text->appendUTF8(" ");
    }
    text->appendUTF8("}");
    return text;
}

NSmartPtr<NObject> NSet::copy() { return NNew<NSet>(m_table); }

NSmartPtr<NObject> NSet::mutableCopy() { return NNew<NMutableSet>(m_table); }

NSmartPtr<NArray> NSet::allObjects()
{
    NSmartPtr<NMutableArray> objects = NMutableArray::mutableArray();
    NTHashTableCursor<Table::Node> cursor(&m_table);
    while (Table::Node* node = cursor.nextNode())
        objects->addObject(node->m_member);
    return objects;
}

NSmartPtr<NEnumerator> NSet::objectEnumerator() { return NNew<NSetEnumerator>(this); }
