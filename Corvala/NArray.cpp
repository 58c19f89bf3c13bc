/*
 * Implements the immutable array over a raw pointer store that does no reference counting itself.
 * The constructors and appendObjects therefore retain each element, and the destructor releases it
 * once. Equality, hashing and plain searches rely on the elements' own isEqual and hash, while the
 * sorted searches rely on a comparator and on a range already sorted by it.
 */
#include "NArray.h"

#include "NArrayEnumerator.h"
#include "NHash.h"
#include "NMutableArray.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NArray);

NArray::NArray(const NTArray<NObject*>& objects) { appendObjects(objects.items(), objects.count()); }

NArray::NArray(const NTArray<NSmartPtr<NObject>>& objects)
{
    uint64_t count = objects.count();
    if (!count)
        return;
    m_objects.resize(count);
    NObject** items = m_objects.items();
    for (uint64_t i = 0; i < count; ++i) {
        NObject* object = objects.items()[i];
        object->retain();
        items[i] = object;
    }
}

// A null source gives an empty array. The elements are shared with the source, not copied, and
// each gains a reference.
NArray::NArray(NArrayPlaceholder, NArray* other)
{
    if (other)
        appendObjects(other->objects(), other->count());
}

NArray::~NArray()
{
    NObject** items = m_objects.items();
    uint64_t count = m_objects.count();
    for (uint64_t i = 0; i < count; ++i)
        items[i]->release();
}

void NArray::appendObjects(NObject* const* objects, uint64_t count)
{
    if (!count)
        return;
    uint64_t start = m_objects.count();
    m_objects.resize(start + count);
    // Taken after the resize, which may move the storage; an earlier pointer could be stale.
    NObject** items = m_objects.items() + start;
    for (uint64_t i = 0; i < count; ++i) {
        objects[i]->retain();
        items[i] = objects[i];
    }
}

// ---------------------------------------------------------------- factories

NSmartPtr<NArray> NArray::arrayWithObject(NObject* object)
{
    NAssert(object != nullptr, "NULL value");
    return arrayWithObjectList(&object, 1);
}

NSmartPtr<NArray> NArray::arrayWithArray(NArray* other) { return NNew<NArray>(NArrayPlaceholder(), other); }

NSmartPtr<NArray> NArray::arrayWithObjectList(NObject* const* objects, uint64_t count)
{
    NSmartPtr<NArray> array = NNew<NArray>();
    array->appendObjects(objects, count);
    return array;
}

// ------------------------------------------------------------------ NObject

bool NArray::isEqual(NObject* other)
{
    // A null argument also ends up here as null, so comparing with null answers false.
    NArray* array = NQueryClass<NArray>(other);
    if (!array)
        return false;
    if (array == this)
        return true;
    uint64_t count = m_objects.count();
    if (array->count() != count)
        return false;
    NObject* const* mine = m_objects.items();
    NObject* const* theirs = array->objects();
    for (uint64_t i = 0; i < count; ++i) {
        // Identical pointers count as equal without calling isEqual, which spares the deep
        // comparison of shared elements.
        if (mine[i] != theirs[i] && !mine[i]->isEqual(theirs[i]))
            return false;
    }
    return true;
}

uint64_t NArray::hash()
{
    // Agrees with isEqual as long as equal elements have equal hashes. The order of the elements
    // counts too.
    return hashOfElements(m_objects.count(), [this](uint64_t i) { return m_objects.items()[i]->hash(); });
}

NSmartPtr<NString> NArray::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("[");
    uint64_t count = m_objects.count();
    for (uint64_t i = 0; i < count; ++i) {
        // The separator goes before each element but the first, giving "[a, b]", and "[]" for an
        // empty array.
        if (i)
            text->appendUTF8(", ");
        text << m_objects.items()[i];
    }
    text->appendUTF8("]");
    return text;
}

NSmartPtr<NObject> NArray::copy() { return NNew<NArray>(NArrayPlaceholder(), this); }

NSmartPtr<NObject> NArray::mutableCopy() { return NMutableArray::mutableArrayWithArray(this); }

// ------------------------------------------------------------------- access

NSmartPtr<NEnumerator> NArray::objectEnumerator() { return NNew<NArrayEnumerator>(this); }

uint64_t NArray::indexOfObject(NObject* object)
{
    return indexOfObjectInRange(object, NMakeRange(0, m_objects.count()));
}

uint64_t NArray::indexOfObjectInRange(NObject* object, NRange range)
{
    uint64_t count = m_objects.count();
    // The length is checked by subtraction because location + length could overflow. With 5
    // elements and location 3, a length of up to 2 passes; location 5 with length 0 is a valid
    // empty range.
    NAssert(range.location <= count && range.length <= count - range.location, "out of range");
    NObject* const* items = m_objects.items();
    for (uint64_t i = range.location; i < range.location + range.length; ++i) {
        // The scan runs upwards, so the lowest matching index is returned when there are
        // duplicates.
        if (items[i] == object || items[i]->isEqual(object))
            return i;
    }
    return NIndexNotFound;
}

bool NArray::containsObject(NObject* object) { return indexOfObject(object) != NIndexNotFound; }

NSmartPtr<NString> NArray::componentsJoinedByString(NString* separator)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    bool first = true;
    uint64_t count = m_objects.count();
    for (uint64_t i = 0; i < count; ++i) {
        NObject* object = m_objects.items()[i];
        if (!object)
            continue;
        // A null separator joins the descriptions with nothing between them.
        if (!first && separator)
            text->appendString(separator);
        text->appendString(object->description());
        first = false;
    }
    return text;
}

// ---------------------------------------------------------- sorted searches

int64_t NArray::binarySearch(NObject* object, NRange range, Comparator* comparator, bool exact)
{
    // Signed bounds are needed because hi drops to location - 1, which is -1 at the start of the
    // array, when the range is empty or no element is ordered before the object.
    int64_t lo = int64_t(range.location);
    int64_t hi = int64_t(range.location + range.length) - 1;
    while (hi >= lo) {
        int64_t mid = (lo + hi) / 2;
        // The element is the first argument and the sought object the second, so a negative order
        // means the element comes before it.
        long long order = comparator->perform(m_objects[uint64_t(mid)], object);
        if (order < 0)
            lo = mid + 1;
        else if (order == 0)
            return mid;
        else
            hi = mid - 1;
    }
    // Without a match, hi has stopped on the last smaller element. Searching 10, 20, 30, 40 for 25
    // tries 20, then 30, and leaves hi at 1.
    return exact ? int64_t(NIndexNotFound) : hi;
}

uint64_t NArray::indexOfObjectInSortedRange(NObject* object, NRange range, uint64_t options, Comparator* comparator)
{
    // The options are tested in turn, so the first-equal bit wins when several are set.
    bool first = options & NBinarySearchingFirstEqual;
    if (first || (options & NBinarySearchingLastEqual)) {
        int64_t found = binarySearch(object, range, comparator, true);
        if (found == int64_t(NIndexNotFound))
            return NIndexNotFound;
        // The range is sorted, so the elements equal to the one found stand
        // together around it: the walk ends at the first one that differs.
        int64_t step = first ? -1 : 1;
        // The limit lies one step outside the range: for location 2 and length 3 it is 1 going
        // down and 5 going up.
        int64_t limit = first ? int64_t(range.location) - 1 : int64_t(range.location + range.length);
        int64_t result = found;
        for (int64_t i = found + step; i != limit; i += step) {
            // Neighbours are compared with the element found, not with the sought object, so the
            // comparator must also order two elements. The walk is linear in the number of equal
            // elements.
            if (comparator->perform(m_objects[uint64_t(found)], m_objects[uint64_t(i)]) != 0)
                break;
            result = i;
        }
        return uint64_t(result);
    }
    // Adding 1 to the last smaller index gives the place to insert: 1 becomes 2 for 25 in 10, 20,
    // 30, 40, and an empty range gives its location. After an equal hit the place is just behind
    // that element, which need not be the last equal one.
    if (options & NBinarySearchingInsertionIndex)
        return uint64_t(binarySearch(object, range, comparator, false) + 1);
    return NIndexNotFound;
}

bool NArray::isSortedUsingSelector(Comparator* comparator)
{
    uint64_t count = m_objects.count();
    NObject* const* items = m_objects.items();
    // Written as i + 1 < count because count - 1 would wrap round for an empty array. Equal
    // neighbours pass as sorted.
    for (uint64_t i = 0; i + 1 < count; ++i) {
        if (comparator->perform(items[i], items[i + 1]) > 0)
            return false;
    }
    return true;
}

// Tells whether each element already satisfies the predicate, stopping at the first that does not;
// an empty array answers true.
bool NArray::isFilteredUsingSelector(Predicate* predicate)
{
    uint64_t count = m_objects.count();
    for (uint64_t i = 0; i < count; ++i) {
        if (!predicate->perform(m_objects.items()[i]))
            return false;
    }
    return true;
}
