// NMutableArray: an array of objects that can change.
//
// Storage grows in powers of two, so repeated addObject costs amortised
// constant time. Enumerators made by objectEnumerator stay attached to the
// live array until an insertion, which hands each of them a private copy of
// the elements as they were; the other mutations leave them walking the
// changing array.
#pragma once

#include "NArray.h"

N_DECLARE_CLASSNAME(NMutableArray);

class NMutableArrayEnumerator;

class NMutableArray : public NInherits<NMutableArray, NArray, NMutableArray_className> {
public:
    NMutableArray();
    explicit NMutableArray(const NTArray<NObject*>& objects);
    explicit NMutableArray(const NTArray<NSmartPtr<NObject>>& objects);
    NMutableArray(NArrayPlaceholder, NArray* other);
    ~NMutableArray() override;

    static NSmartPtr<NMutableArray> mutableArray();
    static NSmartPtr<NMutableArray> mutableArrayWithObject(NObject* object);
    static NSmartPtr<NMutableArray> mutableArrayWithArray(NArray* other);

    NSmartPtr<NEnumerator> objectEnumerator() override;

    virtual void addObject(NObject* object) final
    {
        NAssert(object != nullptr, "NULL value");
        object->retain();
        m_objects.addObject(object);
    }
    // Null adds nothing.
    virtual void addObjectsFromArray(NArray* other);
    virtual void insertObjectAtIndex(NObject* object, uint64_t index);
    virtual void removeObjectAtIndex(uint64_t index);
    // Removes every element equal to the object.
    virtual void removeObject(NObject* object);
    virtual void removeAllObjects();
    virtual void removeFirstObject();
    virtual void removeLastObject();
    virtual void removeObjectsInRange(NRange range);
    virtual void replaceObjectAtIndexWithObject(uint64_t index, NObject* object);
    virtual void exchangeObjectsWithIndexes(uint64_t index1, uint64_t index2);
    // In-place quicksort; not stable.
    virtual void sortUsingFunction(SortFunction function);
    virtual void sortUsingSelector(Comparator* comparator);
    // Keeps the elements the predicate accepts, in their order.
    virtual void filterUsingSelector(Predicate* predicate);

    // Forgets an attached enumerator (it is going away).
    void notifyDetachEnumerator(NMutableArrayEnumerator* enumerator);

private:
    // Gives every attached enumerator a private copy of the elements.
    void detachEnumerators();
    // Removes the elements for which reject is true, keeping the order of
    // the others, and releases them once the array is consistent again.
    template <class Reject> void removeObjectsWhere(Reject reject);

    NTArray<NMutableArrayEnumerator*> m_enumerators;
};
