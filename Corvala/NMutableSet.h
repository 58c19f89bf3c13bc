// NMutableSet: a set that can change. Adding an object equal to a stored
// member replaces that member by the new object.
#pragma once

#include "NSet.h"

N_DECLARE_CLASSNAME(NMutableSet);

class NMutableSet : public NInherits<NMutableSet, NSet, NMutableSet_className> {
public:
    NMutableSet() = default;
    explicit NMutableSet(const Table& table) : NInherits(table) {}
    explicit NMutableSet(const NTArray<NSmartPtr<NObject>>& objects) : NInherits(objects) {}

    static NSmartPtr<NMutableSet> mutableSet();
    static NSmartPtr<NMutableSet> mutableSetWithObject(NObject* object);
    // The objects up to the first null pointer; the first must not be null.
    static NSmartPtr<NMutableSet> mutableSetWithObjects(NObject* first, ...);

    void addObject(NObject* object)
    {
        NAssert(object != nullptr, "object is NULL");
        m_table.addObject(object);
    }
    // Removing an absent object does nothing.
    void removeObject(NObject* object) { m_table.removeObject(object); }
    // Back to 8 empty buckets.
    void removeAllObjects() { m_table.removeAllObjects(); }
    // Adds every member; null adds nothing.
    void unionSet(NSet* other);
    // Adds every element in index order; null adds nothing.
    void addObjectsFromArray(NArray* array);
};
