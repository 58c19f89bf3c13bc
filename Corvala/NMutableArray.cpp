/*
 * Changes an array in place while keeping the reference counts of its elements in step. Removals
 * first bring the storage into its final state and release the removed objects last, because a
 * release can run a destructor that looks at this array. Live enumerators are listed by plain
 * pointer; insertObjectAtIndex moves them to a snapshot, while the other changes shown here leave
 * them attached. Sorting and exchanging only move pointers, so they touch no reference counts.
 */
#include "NMutableArray.h"

#include "NMutableArrayEnumerator.h"

N_DEFINE_CLASSNAME(NMutableArray);

static constexpr uint8_t kMutableStorage = NTRawArray<NObject*>::kGrowPowerOfTwo;

NMutableArray::NMutableArray() : NInherits(kMutableStorage) {}

NMutableArray::NMutableArray(const NTArray<NObject*>& objects) : NInherits(objects)
{
    // The base constructor has already filled the storage, so the growth flag is set afterwards
    // for the appends to come.
    m_objects.setFlags(kMutableStorage);
}

NMutableArray::NMutableArray(const NTArray<NSmartPtr<NObject>>& objects) : NInherits(objects)
{
    m_objects.setFlags(kMutableStorage);
}

NMutableArray::NMutableArray(NArrayPlaceholder placeholder, NArray* other) : NInherits(placeholder, other)
{
    m_objects.setFlags(kMutableStorage);
}

// An enumerator retains its array, so none is attached any more here.
NMutableArray::~NMutableArray() = default;

NSmartPtr<NMutableArray> NMutableArray::mutableArray() { return NNew<NMutableArray>(); }

NSmartPtr<NMutableArray> NMutableArray::mutableArrayWithObject(NObject* object)
{
    NSmartPtr<NMutableArray> array = NNew<NMutableArray>();
    array->addObject(object);
    return array;
}

NSmartPtr<NMutableArray> NMutableArray::mutableArrayWithArray(NArray* other)
{
    return NNew<NMutableArray>(NArrayPlaceholder(), other);
}

// -------------------------------------------------------------- enumerators

NSmartPtr<NEnumerator> NMutableArray::objectEnumerator()
{
    NSmartPtr<NMutableArrayEnumerator> enumerator = NNew<NMutableArrayEnumerator>(this);
    // The list holds no reference. The enumerator retains the array instead, and its destructor
    // takes it off the list, so no dangling pointer stays behind.
    m_enumerators.addObject(enumerator.get());
    return enumerator;
}

void NMutableArray::notifyDetachEnumerator(NMutableArrayEnumerator* enumerator)
{
    m_enumerators.removeObject(enumerator);
}

void NMutableArray::detachEnumerators()
{
    // All the enumerators share this one copy, which must be taken before the insertion changes
    // the elements.
    NSmartPtr<NArray> snapshot = NNew<NArray>(NArrayPlaceholder(), this);
    // The list is emptied by the move before the loop, and a detached enumerator no longer reports
    // its end, so nothing edits the list while it is walked.
    NTArray<NMutableArrayEnumerator*> enumerators = std::move(m_enumerators);
    for (uint64_t i = 0; i < enumerators.count(); ++i)
        enumerators[i]->detach(snapshot);
}

// ------------------------------------------------------------------ changes

void NMutableArray::addObjectsFromArray(NArray* other)
{
    if (!other)
        return;
    // Adding an array to itself reads from a snapshot of its elements.
    NSmartPtr<NArray> source = other == this ? NNew<NArray>(NArrayPlaceholder(), other) : NSmartPtr<NArray>(other);
    appendObjects(source->objects(), source->count());
}

void NMutableArray::insertObjectAtIndex(NObject* object, uint64_t index)
{
    NAssert(object != nullptr, "NULL value");
    // The enumerators that detach release this array, and they may hold the
    // only references to it.
    NSmartPtr<NMutableArray> keepAlive;
    if (N_UNLIKELY(m_enumerators.count() > 0)) {
        keepAlive = this;
        detachEnumerators();
    }
    m_objects.insertObjectAtIndex(object, index);
    object->retain();
}

// Removals close the gap before releasing, so a destructor that runs on the
// release sees a consistent array.
void NMutableArray::removeObjectAtIndex(uint64_t index)
{
    // The pointer is read before the gap closes, since afterwards the slot holds the next element
    // or is gone.
    NObject* object = m_objects[index];
    m_objects.removeObjectAtIndex(index);
    object->release();
}

void NMutableArray::removeFirstObject()
{
    NAssert(m_objects.count() > 0, "Epic fail");
    removeObjectAtIndex(0);
}

void NMutableArray::removeLastObject()
{
    NAssert(m_objects.count() > 0, "Epic fail");
    removeObjectAtIndex(m_objects.count() - 1);
}

static void releaseObjects(const NTRawArray<NObject*>& objects)
{
    for (uint64_t i = 0; i < objects.count(); ++i)
        objects.items()[i]->release();
}

void NMutableArray::removeObjectsInRange(NRange range)
{
    uint64_t count = m_objects.count();
    // Comparing the length with what remains after the location avoids the sum of both, which
    // could overflow and pass the check.
    NAssert(range.location <= count && range.length <= count - range.location, "Out of bounds");
    if (!range.length)
        return;
    NTRawArray<NObject*> leaving;
    // The leaving pointers are copied out first, because closing the gap overwrites their slots.
    // The references move with them and are given up in releaseObjects.
    leaving.replaceItemsInRange(NMakeRange(0, 0), m_objects.items() + range.location, range.length);
    m_objects.replaceItemsInRange(range, nullptr, 0);
    releaseObjects(leaving);
}

void NMutableArray::removeAllObjects()
{
    NTRawArray<NObject*> leaving = std::move(m_objects);
    // New empty storage with the growth flag is in place before the first release, so a destructor
    // already finds an empty array.
    m_objects = NTRawArray<NObject*>(kMutableStorage);
    releaseObjects(leaving);
}

template <class Reject> void NMutableArray::removeObjectsWhere(Reject reject)
{
    // Storage and count are read once, so the reject callback must not change this array.
    NObject** items = m_objects.items();
    uint64_t count = m_objects.count();
    NTRawArray<NObject*> leaving(kMutableStorage);
    uint64_t kept = 0;
    for (uint64_t i = 0; i < count; ++i) {
        NObject* object = items[i];
        // Kept elements slide down over rejected ones: with a, b, c, d and b and d rejected, c
        // moves to slot 1, kept ends at 2 and leaving holds b and d.
        if (reject(object))
            leaving.addObject(object);
        else
            items[kept++] = object;
    }
    // With nothing rejected, each element was written back to its own slot, so the array is
    // unchanged.
    if (leaving.count() == 0)
        return;
    m_objects.resize(kept);
    releaseObjects(leaving);
}

void NMutableArray::removeObject(NObject* object)
{
    // The array may hold the last reference to the object that every
    // element is compared with.
    NSmartPtr<NObject> keepAlive(object);
    // Identity is tested first, which spares the isEqual call for the object itself.
    removeObjectsWhere([object](NObject* element) { return element == object || element->isEqual(object); });
}

void NMutableArray::filterUsingSelector(Predicate* predicate)
{
    // The predicate says what stays, while removeObjectsWhere asks what goes, hence the negation.
    removeObjectsWhere([predicate](NObject* element) { return !predicate->perform(element); });
}

void NMutableArray::replaceObjectAtIndexWithObject(uint64_t index, NObject* object)
{
    NAssert(object != nullptr, "object is NULL");
    NObject*& slot = m_objects[index];
    // Retaining the new object before releasing the old one matters when both are the same and the
    // array holds the only reference.
    object->retain();
    NObject* old = slot;
    slot = object;
    old->release();
}

void NMutableArray::exchangeObjectsWithIndexes(uint64_t index1, uint64_t index2)
{
    NObject*& first = m_objects[index1];
    NObject*& second = m_objects[index2];
    NObject* object = first;
    first = second;
    second = object;
}

// ------------------------------------------------------------------ sorting

// The classic two-index partition around the middle element; the larger
// right part is sorted by the loop, the left part by recursion. The scans
// stay inside [first, last] even for a comparator that is not an order.
template <class Compare> static void quickSort(NObject** items, int64_t first, int64_t last, const Compare& compare)
{
    for (;;) {
        // For 3, 1, 2 the pivot is 1: 3 and 1 change places, giving 1, 3, 2 with i = 1 and j = 0.
        // The left part is done, and the loop goes on with 3, 2.
        NObject* pivot = items[(first + last) / 2];
        int64_t i = first, j = last;
        do {
            while (i < last && compare(items[i], pivot) < 0)
                ++i;
            while (j > first && compare(items[j], pivot) > 0)
                --j;
            // Both indexes move on even when they meet, so every pass shrinks the range and the
            // loop ends.
            if (i <= j) {
                NObject* object = items[i];
                items[i] = items[j];
                items[j] = object;
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
            quickSort(items, first, j, compare);
        if (i >= last)
            return;
        first = i;
    }
}

void NMutableArray::sortUsingFunction(SortFunction function)
{
    // An empty array would give a last index of -1, and quickSort reads a pivot before it compares
    // any bounds.
    if (m_objects.count() == 0)
        return;
    quickSort(m_objects.items(), 0, int64_t(m_objects.count()) - 1,
              [function](NObject* a, NObject* b) { return function(a, b, nullptr); });
}

void NMutableArray::sortUsingSelector(Comparator* comparator)
{
    if (m_objects.count() == 0)
        return;
    // Holds the comparator for the whole sort, even if a comparison drops the caller's reference.
    NSmartPtr<Comparator> keepAlive(comparator);
    quickSort(m_objects.items(), 0, int64_t(m_objects.count()) - 1,
              [comparator](NObject* a, NObject* b) { return comparator->perform(a, b); });
}
