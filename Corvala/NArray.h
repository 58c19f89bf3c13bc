// NArray: an immutable, ordered array of objects.
//
// The array holds one reference on each element; elements are never null and
// their order never changes after construction. Elements are compared with
// their own isEqual and hash; ordering uses a comparator selector.
#pragma once

#include <initializer_list>

#include "NGeometry.h"
#include "NHash.h"
#include "NInherits.h"
#include "NSelectorMethodReturns.h"
#include "NTArray.h"
#include "NTRawArray.h"

N_DECLARE_CLASSNAME(NArray);

class NEnumerator;
class NString;

// Tag of the copying constructor.
struct NArrayPlaceholder {};

// Options of indexOfObjectInSortedRange, tested in this order.
enum : uint64_t {
    NBinarySearchingFirstEqual = 0x100,
    NBinarySearchingLastEqual = 0x200,
    NBinarySearchingInsertionIndex = 0x400,
};

class NArray : public NInherits<NArray, NObject, NArray_className> {
public:
    // Orders two objects: negative, 0 or positive.
    typedef NSelectorMethodReturns<long long, NObject*, NObject*> Comparator;
    typedef NSelectorMethodReturns<bool, NObject*> Predicate;
    // The same as a plain function with a caller's context.
    typedef long long (*SortFunction)(NObject* a, NObject* b, void* context);

    NArray() = default;
    // Retain each (non-null) object, in order.
    explicit NArray(const NTArray<NObject*>& objects);
    explicit NArray(const NTArray<NSmartPtr<NObject>>& objects);
    NArray(NArrayPlaceholder, NArray* other);
    ~NArray() override;

    static NSmartPtr<NArray> arrayWithObject(NObject* object);
    static NSmartPtr<NArray> arrayWithArray(NArray* other);
    // The arguments in order; each must be a non-null object.
    template <class... Rest> static NSmartPtr<NArray> arrayWithObjectsS(NObject* first, Rest&&... rest)
    {
        NObject* objects[] = {first, static_cast<NObject*>(rest)...};
        return arrayWithObjectList(objects, 1 + sizeof...(Rest));
    }

    // NObject
    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

    // What hash() answers for `count` elements whose hashes are
    // elementHash(0), elementHash(1)...: every element's hash in order,
    // through the process's keyed hash; no elements hash to 0. For a
    // caller that already knows the elements' hashes.
    template <class ElementHash> static uint64_t hashOfElements(uint64_t count, ElementHash&& elementHash)
    {
        if (count == 0)
            return 0;
        NHasher hasher;
        for (uint64_t i = 0; i < count; ++i)
            hasher.addWord(elementHash(i));
        return hasher.finish(count);
    }

    virtual NSmartPtr<NEnumerator> objectEnumerator();
    virtual NSmartPtr<NObject> objectAtIndex(uint64_t index) final { return m_objects[index]; }
    // The element without a retain: valid while the array holds it.
    virtual NObject* objectAtIndexNR(uint64_t index) final { return m_objects[index]; }
    virtual NSmartPtr<NObject> firstObject() final
    {
        NAssert(m_objects.count() > 0, "Epic fail");
        return m_objects.items()[0];
    }
    virtual NSmartPtr<NObject> lastObject() final
    {
        NAssert(m_objects.count() > 0, "Epic fail");
        return m_objects.items()[m_objects.count() - 1];
    }
    virtual uint64_t count() final { return m_objects.count(); }
    virtual uint64_t indexOfObject(NObject* object);
    virtual uint64_t indexOfObjectInRange(NObject* object, NRange range);
    virtual bool containsObject(NObject* object);
    virtual NSmartPtr<NString> componentsJoinedByString(NString* separator);
    virtual uint64_t indexOfObjectInSortedRange(NObject* object, NRange range, uint64_t options,
                                                Comparator* comparator);
    virtual bool isSortedUsingSelector(Comparator* comparator);
    virtual bool isFilteredUsingSelector(Predicate* predicate);

    // The element storage, for the cursors that walk it.
    NObject* const* objects() const noexcept { return m_objects.items(); }

protected:
    static NSmartPtr<NArray> arrayWithObjectList(NObject* const* objects, uint64_t count);
    explicit NArray(uint8_t storageFlags) : m_objects(storageFlags) {}
    // Appends and retains objects (none of them null).
    void appendObjects(NObject* const* objects, uint64_t count);
    // Index of the last element ordered before the object (location - 1
    // when none), or the index of an equal element; NIndexNotFound for an
    // exact search that finds nothing.
    int64_t binarySearch(NObject* object, NRange range, Comparator* comparator, bool exact);

    NTRawArray<NObject*> m_objects;
};
