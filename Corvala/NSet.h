// NSet: an immutable set of objects, compared with their own hash and
// isEqual. Members are never null.
#pragma once

#include "NArray.h"
#include "NTSet.h"

N_DECLARE_CLASSNAME(NSet);

class NEnumerator;
class NString;

class NSet : public NInherits<NSet, NObject, NSet_className> {
public:
    typedef NTSet<NSmartPtr<NObject>> Table;

    NSet() = default;
    // Copies every member of the table.
    explicit NSet(const Table& table) : m_table(table) {}
    // The (non-null) objects added in order.
    explicit NSet(const NTArray<NSmartPtr<NObject>>& objects);

    static NSmartPtr<NSet> setWithObject(NObject* object);

    // NObject
    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

    // An array of the members in iteration order.
    virtual NSmartPtr<NArray> allObjects();
    virtual uint64_t count() final { return uint64_t(m_table.count()); }
    virtual NSmartPtr<NEnumerator> objectEnumerator();
    // The stored member equal to the object (not the argument), or null.
    virtual NSmartPtr<NObject> member(NObject* object) final
    {
        NSmartPtr<NObject>* stored = m_table.member(object);
        return stored ? *stored : nullptr;
    }
    virtual bool containsObject(NObject* object) final { return m_table.findNode(object) != nullptr; }

    // The underlying table, for the cursors that walk it.
    const Table& buckets() const { return m_table; }

protected:
    Table m_table;
};
