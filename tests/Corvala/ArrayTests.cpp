/*
 * Checks arrays through their public calls and through the retain counts and destruction counter
 * of the test objects they hold. Most tests fill an array from a list of integers, act on it, then
 * read the values back in order, so ownership and contents are checked side by side. Raw pointers
 * are used on purpose to look at an element without adding a reference to it. The enumerator tests
 * depend on call order: an enumerator stays tied to the live array until an insertion detaches it
 * onto the old elements. Tests that read the destruction counter set it to zero first, because it
 * is static and shared.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "CollectionTestSupport.h"
#include "NArrayEnumerator.h"
#include "NForeachContainer.h"
#include "NMutableArrayEnumerator.h"
#include "TestSupport.h"

using testsupport::utf8;

// The inner block owns all four arrays, so leaving it must bring both counts back to the one
// reference held by the local variables.
TEST(Array, FactoriesRetainEachElementOnce)
{
    NSmartPtr<TestValue> a = TestValue::make(1), b = TestValue::make(2);
    {
        NSmartPtr<NArray> one = NArray::arrayWithObject(a);
        NSmartPtr<NArray> two = NArray::arrayWithObjectsS(a, b, a);
        NSmartPtr<NArray> copied = NArray::arrayWithArray(two);
        NTArray<NObject*> raw;
        raw.addObject(b);
        NSmartPtr<NArray> fromRaw = NNew<NArray>(raw);
        // One for the local pointer, one for the single-element array, two for the array that
        // lists it twice and two for that array's copy. The raw list adds nothing to the count of
        // b on the next line: its four are the local, both three-element arrays and the array
        // built from the list.
        EXPECT_EQ(a->retainCount(), 1 + 1 + 2 + 2);
        EXPECT_EQ(b->retainCount(), 1 + 1 + 1 + 1);
        EXPECT_EQ(valuesOf(two), (std::vector<int64_t>{1, 2, 1}));
        EXPECT_EQ(valuesOf(copied), valuesOf(two));
        EXPECT_EQ(fromRaw->objectAtIndexNR(0), b.get());
        EXPECT_EQ(one->count(), 1u);
    }
    EXPECT_EQ(a->retainCount(), 1);
    EXPECT_EQ(b->retainCount(), 1);
}

TEST(Array, CopiesAreNewObjectsOfTheRightKind)
{
    NSmartPtr<NMutableArray> mutableArray = testArray({1, 2});
    NSmartPtr<NArray> immutable = mutableArray->tCopy<NArray>();
    ASSERT_NE(immutable.get(), nullptr);
    EXPECT_NE(immutable.get(), static_cast<NArray*>(mutableArray.get()));
    // A class query yields null when the object is not of the class, which shows that the copy
    // cannot be edited even though its source could.
    EXPECT_EQ(NQueryClass<NMutableArray>(immutable), nullptr);
    NSmartPtr<NArray> again = immutable->tCopy<NArray>();
    EXPECT_NE(again.get(), immutable.get()); // never the receiver itself
    NSmartPtr<NMutableArray> mutableAgain = immutable->mCopy<NMutableArray>();
    ASSERT_NE(mutableAgain.get(), nullptr);
    // Growing the mutable copy must leave the array it came from at two elements, so the two
    // cannot share storage.
    mutableAgain->addObject(TestValue::make(3));
    EXPECT_EQ(valuesOf(immutable), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(valuesOf(mutableAgain), (std::vector<int64_t>{1, 2, 3}));
}

TEST(Array, AccessRetainsOnlyWhereAsked)
{
    NSmartPtr<NMutableArray> array = testArray({5, 6});
    // The access adds no reference, so the count of 1 is the array's own. The pointer is good only
    // while the array keeps the element.
    NObject* first = array->objectAtIndexNR(0);
    EXPECT_EQ(first->retainCount(), 1);
    {
        NSmartPtr<NObject> held = array->objectAtIndex(0);
        EXPECT_EQ(first->retainCount(), 2);
    }
    // What these calls return is gone by the end of each statement, so the last check finds the
    // count at 1 again.
    EXPECT_EQ(valueOf(array->firstObject()), 5);
    EXPECT_EQ(valueOf(array->lastObject()), 6);
    EXPECT_EQ(first->retainCount(), 1);
}

TEST(Array, EqualityHashAndText)
{
    NSmartPtr<NMutableArray> ab = testArray({1, 2});
    NSmartPtr<NArray> abImmutable = NArray::arrayWithArray(testArray({1, 2}));
    NSmartPtr<NMutableArray> ba = testArray({2, 1});
    EXPECT_TRUE(ab->isEqual(abImmutable));
    EXPECT_TRUE(abImmutable->isEqual(ab));
    EXPECT_EQ(ab->hash(), abImmutable->hash());
    EXPECT_FALSE(ab->isEqual(ba));
    EXPECT_FALSE(ab->isEqual(testArray({1, 2, 3})));
    EXPECT_FALSE(ab->isEqual(nullptr));
    // A string with the same text as the array's description is still not equal to it.
    EXPECT_FALSE(ab->isEqual(NSTR("[1, 2]")));
    // Mutability plays no part in equality, not even for empty arrays.
    EXPECT_TRUE(NMutableArray::mutableArray()->isEqual(NNew<NArray>()));

    // The hash takes every element, in order, and does not let equal
    // elements cancel out.
    EXPECT_EQ(NNew<NArray>()->hash(), 0u);
    EXPECT_NE(testArray({1, 2})->hash(), testArray({2, 1})->hash());
    // Only the sixth element differs, so a hash that read just the first few would fail here.
    EXPECT_NE(testArray({1, 2, 3, 4, 5, 6})->hash(), testArray({1, 2, 3, 4, 5, 7})->hash());
    // A plain XOR of the element hashes would give 0 for both pairs.
    EXPECT_NE(testArray({7, 7})->hash(), testArray({8, 8})->hash());

    EXPECT_EQ(describe(NNew<NArray>()), "[]");
    EXPECT_EQ(describe(testArray({1, 22, 333})), "[1, 22, 333]");
    NSmartPtr<NArray> nested = NArray::arrayWithObjectsS(NSTR("a"), testArray({1}));
    EXPECT_EQ(describe(nested), "[a, [1]]");

    // The separator goes between elements only: three elements take two, one takes none, and an
    // empty array gives an empty text.
    EXPECT_EQ(utf8(testArray({1, 2, 3})->componentsJoinedByString(NSTR(" - "))), "1 - 2 - 3");
    EXPECT_EQ(utf8(testArray({7})->componentsJoinedByString(NSTR(","))), "7");
    EXPECT_EQ(utf8(NNew<NArray>()->componentsJoinedByString(NSTR(","))), "");
}

TEST(Array, LinearSearch)
{
    NSmartPtr<NMutableArray> array = testArray({4, 5, 4, 6});
    // This object is not one of the array's own, so finding it shows that the search goes by
    // equality and not by address.
    NSmartPtr<TestValue> four = TestValue::make(4, 99);
    EXPECT_EQ(array->indexOfObject(four), 0u);
    // The range covers indexes 1 to 3, that is 5, 4 and 6. The answer is the index in the whole
    // array, 2, and not the offset 1 inside the range. The next search covers only the 5 and finds
    // nothing.
    EXPECT_EQ(array->indexOfObjectInRange(four, NMakeRange(1, 3)), 2u);
    EXPECT_EQ(array->indexOfObjectInRange(four, NMakeRange(1, 1)), NIndexNotFound);
    EXPECT_EQ(array->indexOfObject(TestValue::make(9)), NIndexNotFound);
    EXPECT_TRUE(array->containsObject(TestValue::make(6)));
    EXPECT_FALSE(array->containsObject(NSTR("6")));
}

TEST(Array, BinarySearch)
{
    // One search over a whole array. The options are bit flags that can be combined, and the
    // expected result is an index or NIndexNotFound.
    struct Case {
        std::vector<int64_t> elements;
        int64_t searched;
        uint64_t options;
        uint64_t expected;
    };
    const std::vector<int64_t> tens = {10, 20, 30}, runs = {1, 2, 2, 2, 3};
    // For 25 in 10, 20, 30 the two equality searches find nothing, while the insertion index is 2,
    // between 20 and 30. A value above all others gives the count, 3, which is a valid place to
    // insert but not an element. With no option set the result is NIndexNotFound even though 2 is
    // present. The eight equal elements force the search on to the very ends, 0 and 7, from
    // wherever it first meets a match.
    const Case cases[] = {
        {tens, 25, NBinarySearchingFirstEqual, NIndexNotFound},
        {tens, 25, NBinarySearchingLastEqual, NIndexNotFound},
        {tens, 25, NBinarySearchingInsertionIndex, 2},
        {tens, 5, NBinarySearchingInsertionIndex, 0},
        {tens, 40, NBinarySearchingInsertionIndex, 3},
        {tens, 20, NBinarySearchingInsertionIndex, 2}, // just after the equal element
        {tens, 30, NBinarySearchingFirstEqual, 2},
        {runs, 2, NBinarySearchingFirstEqual, 1},
        {runs, 2, NBinarySearchingLastEqual, 3},
        {runs, 2, 0, NIndexNotFound},
        {runs, 1, NBinarySearchingLastEqual, 0},
        {runs, 3, NBinarySearchingFirstEqual, 4},
        {runs, 2, NBinarySearchingFirstEqual | NBinarySearchingLastEqual, 1}, // first-equal wins
        {{}, 2, NBinarySearchingInsertionIndex, 0},
        {{2, 2, 2, 2, 2, 2, 2, 2}, 2, NBinarySearchingFirstEqual, 0},
        {{2, 2, 2, 2, 2, 2, 2, 2}, 2, NBinarySearchingLastEqual, 7},
    };
    NSmartPtr<NArray::Comparator> comparator = ascendingComparator();
    for (const Case& c : cases) {
        NSmartPtr<NMutableArray> array = testArray(c.elements);
        uint64_t found = array->indexOfObjectInSortedRange(TestValue::make(c.searched), NMakeRange(0, array->count()),
                                                           c.options, comparator);
        EXPECT_EQ(found, c.expected) << c.searched << " with options 0x" << std::hex << c.options;
    }

    // A sub-range: the equal run is cut at the range's ends.
    NSmartPtr<NMutableArray> array = testArray(runs);
    // Indexes 2 to 4 hold 2, 2 and 3. The equal element at index 1 lies outside, so the first
    // match is 2.
    EXPECT_EQ(
        array->indexOfObjectInSortedRange(TestValue::make(2), NMakeRange(2, 3), NBinarySearchingFirstEqual, comparator),
        2u);
    // Indexes 0 to 2 hold 1, 2 and 2, so the last match is 2 although index 3 is equal as well.
    EXPECT_EQ(
        array->indexOfObjectInSortedRange(TestValue::make(2), NMakeRange(0, 3), NBinarySearchingLastEqual, comparator),
        2u);
    // The value 0 is below everything, yet the insertion index stops at the start of the range, 2,
    // and does not fall to 0.
    EXPECT_EQ(array->indexOfObjectInSortedRange(TestValue::make(0), NMakeRange(2, 3), NBinarySearchingInsertionIndex,
                                                comparator),
              2u);
}

TEST(Array, SortedAndFilteredChecks)
{
    NSmartPtr<NArray::Comparator> comparator = ascendingComparator();
    NSmartPtr<NArray::Predicate> positive = predicate([](int64_t v) { return v > 0; });
    // An empty array passes both checks, as there is no pair out of order and no element to
    // reject.
    EXPECT_TRUE(NNew<NArray>()->isSortedUsingSelector(comparator));
    EXPECT_TRUE(NNew<NArray>()->isFilteredUsingSelector(positive));
    // Equal neighbours count as sorted.
    EXPECT_TRUE(testArray({1, 1, 2})->isSortedUsingSelector(comparator));
    EXPECT_FALSE(testArray({1, 3, 2})->isSortedUsingSelector(comparator));
    EXPECT_TRUE(testArray({1, 2})->isFilteredUsingSelector(positive));
    EXPECT_FALSE(testArray({1, -2, 3})->isFilteredUsingSelector(positive));
}

// A positive result puts b first, which turns the order round. The values sorted with it lie
// between 0 and 49, so the subtraction cannot overflow. The context must arrive as null because
// the sort is called without one.
static long long descending(NObject* a, NObject* b, void* context)
{
    EXPECT_EQ(context, nullptr);
    return valueOf(b) - valueOf(a);
}

// Sorting random arrays agrees with Python's sorted().
TEST(Array, SortingMatchesPython)
{
    // A fixed seed gives the same arrays on every run.
    std::mt19937 random(11);
    std::ostringstream input;
    std::vector<NSmartPtr<NMutableArray>> arrays;
    // Size 0 writes an empty line, for which Python prints only the bar, just as the loop below
    // does.
    for (int size : {0, 1, 2, 3, 7, 100, 1000}) {
        std::vector<int64_t> values;
        for (int i = 0; i < size; ++i)
            values.push_back(int64_t(random() % 50)); // many equal elements
        arrays.push_back(testArray(values));
        for (int64_t v : values)
            input << v << ' ';
        input << '\n';
    }
    // Each input line gives one output line: the ascending values, a bar, then the descending
    // ones.
    std::string expected = testsupport::runPython(
        "import sys\n"
        "for line in sys.stdin:\n"
        "    v = [int(x) for x in line.split()]\n"
        "    print(' '.join(map(str, sorted(v))) + '|' + ' '.join(map(str, sorted(v, reverse=True))))\n",
        input.str());
    std::ostringstream actual;
    int calls = 0;
    NSmartPtr<NArray::Comparator> comparator = ascendingComparator(&calls);
    for (NSmartPtr<NMutableArray>& array : arrays) {
        array->sortUsingSelector(comparator);
        EXPECT_TRUE(array->isSortedUsingSelector(comparator));
        std::vector<int64_t> ascending = valuesOf(array);
        // This second sort starts from ascending data, so it also covers input that is in exactly
        // the wrong order.
        array->sortUsingFunction(descending);
        std::vector<int64_t> descendingValues = valuesOf(array);
        for (size_t i = 0; i < ascending.size(); ++i)
            actual << (i ? " " : "") << ascending[i];
        actual << '|';
        for (size_t i = 0; i < descendingValues.size(); ++i)
            actual << (i ? " " : "") << descendingValues[i];
        actual << '\n';
    }
    // Only values are compared, so the test says nothing about the order among equal elements.
    EXPECT_EQ(actual.str(), expected);
    EXPECT_EQ(comparator->retainCount(), 1); // held only for the sort
}

TEST(MutableArray, EditsKeepOwnershipRight)
{
    TestValue::s_destroyed = 0;
    NSmartPtr<NMutableArray> array = testArray({1, 2, 3, 4, 5, 6});
    array->insertObjectAtIndex(TestValue::make(0), 0);
    array->insertObjectAtIndex(TestValue::make(7), array->count());
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Takes out the 1, then the 0 and the 7 at the ends, and leaves 2 to 6. No one else holds
    // those three, so each removal destroys its object at once.
    array->removeObjectAtIndex(1);
    array->removeFirstObject();
    array->removeLastObject();
    EXPECT_EQ(TestValue::s_destroyed, 3);
    // Position 1, length 2: of 2, 3, 4, 5, 6 the 3 and the 4 go.
    array->removeObjectsInRange(NMakeRange(1, 2));
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{2, 5, 6}));
    EXPECT_EQ(TestValue::s_destroyed, 5);

    NSmartPtr<TestValue> replacement = TestValue::make(9);
    array->replaceObjectAtIndexWithObject(0, replacement);
    // One reference is the local variable's and one the array's.
    EXPECT_EQ(replacement->retainCount(), 2);
    array->replaceObjectAtIndexWithObject(0, replacement); // by itself: harmless
    EXPECT_EQ(replacement->retainCount(), 2);
    array->exchangeObjectsWithIndexes(0, 2);
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{6, 5, 9}));

    array->addObjectsFromArray(array); // reads a snapshot of itself
    array->addObjectsFromArray(nullptr);
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{6, 5, 9, 6, 5, 9}));
    // The array now lists the object twice, and the local variable holds it too.
    EXPECT_EQ(replacement->retainCount(), 3);

    // Elements for which the predicate is true stay. The predicate object is a temporary that
    // lives to the end of the statement, which is long enough for the raw pointer passed here.
    array->filterUsingSelector(predicate([](int64_t v) { return v != 5; }).get());
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{6, 9, 6, 9}));
    int before = TestValue::s_destroyed;
    array->removeAllObjects();
    EXPECT_EQ(array->count(), 0u);
    EXPECT_EQ(TestValue::s_destroyed, before + 1); // the 6 (the 9 is still held here)
    EXPECT_EQ(replacement->retainCount(), 1);
    // An emptied array must still accept new elements.
    array->addObject(replacement);
    EXPECT_EQ(array->count(), 1u);
}

TEST(MutableArray, RemoveObjectRemovesEveryEqualElement)
{
    // The neighbouring 3s at indexes 2 and 3 matter: a loop that removes one and then steps
    // forward would pass over the other. The 3s at both ends cover the borders.
    NSmartPtr<NMutableArray> array = testArray({3, 1, 3, 3, 2, 3});
    array->removeObject(TestValue::make(3, 1));
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{1, 2}));
    array->removeObject(TestValue::make(8));
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{1, 2}));
}

// The array may hold the last reference to the object it compares with:
// that object must live until the last comparison (AddressSanitizer
// reports the use after free otherwise).
TEST(MutableArray, RemoveObjectKeepsItsArgumentAlive)
{
    TestValue::s_destroyed = 0;
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    array->addObject(TestValue::make(1));
    TestValue* only = new TestValue(2, 2, 1);
    array->addObject(only); // the array's reference is the only one
    array->addObject(TestValue::make(2, 2));
    array->addObject(TestValue::make(3));
    // Elements lie on both sides of the argument, so comparisons remain after it leaves the array
    // whichever way the array is walked. The pointer is dead after this call and must not be used
    // again.
    array->removeObject(only);
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(TestValue::s_destroyed, 2);
}

TEST(MutableArray, SortingKeepsReferenceCounts)
{
    NSmartPtr<NMutableArray> array = testArray({3, 1, 2});
    // Taken without a reference, so the final count shows whether the sort gained or lost one
    // while moving the pointer from index 0 to index 2.
    NObject* three = array->objectAtIndexNR(0);
    array->sortUsingSelector(ascendingComparator());
    EXPECT_EQ(valuesOf(array), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(array->objectAtIndexNR(2), three);
    EXPECT_EQ(three->retainCount(), 1);
}

// A comparator that is no order must not lead the sort out of the array.
TEST(MutableArray, SortSurvivesABrokenComparator)
{
    NSmartPtr<NMutableArray> array = testArray({5, 4, 3, 2, 1, 0, 9, 8});
    // Claims that the first object comes before the second for every pair, whichever way round it
    // is asked, so no order can satisfy it.
    NSmartPtr<NArray::Comparator> liar =
        NNew<FunctionSelector<long long, NObject*, NObject*>>([](NObject*, NObject*) -> long long { return -1; });
    array->sortUsingSelector(liar);
    std::vector<int64_t> values = valuesOf(array);
    // The order left by such a comparator means nothing. Sorting the values here checks only that
    // each element is still present exactly once.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 8, 9}));
}

TEST(ArrayEnumerators, ImmutableArrayEnumerator)
{
    NSmartPtr<NMutableArray> source = testArray({1, 2});
    NSmartPtr<NArray> array = source->tCopy<NArray>();
    NSmartPtr<NEnumerator> enumerator = array->objectEnumerator();
    EXPECT_NE(NQueryClass<NArrayEnumerator>(enumerator), nullptr);
    EXPECT_EQ(valueOf(enumerator->nextObject()), 1);
    EXPECT_EQ(valueOf(enumerator->nextObject()), 2);
    EXPECT_EQ(enumerator->nextObject().get(), nullptr);
    // Asking again after the end keeps giving null.
    EXPECT_EQ(enumerator->nextObject().get(), nullptr);
}

TEST(ArrayEnumerators, InsertionDetachesTheEnumeratorOntoTheOldElements)
{
    NSmartPtr<NMutableArray> array = testArray({1, 2, 3});
    NSmartPtr<NEnumerator> enumerator = array->objectEnumerator();
    // A second enumerator that has not moved yet, to show that detaching keeps each one's own
    // position.
    NSmartPtr<NEnumerator> late = array->objectEnumerator();
    EXPECT_EQ(array->retainCount(), 3); // each attached enumerator holds the array
    EXPECT_EQ(valueOf(enumerator->nextObject()), 1);
    array->insertObjectAtIndex(TestValue::make(0), 0);
    EXPECT_EQ(array->retainCount(), 1);
    EXPECT_FALSE(NQueryClass<NMutableArrayEnumerator>(enumerator)->isAttached());
    // Both enumerators read the old elements 1, 2, 3 by now, so neither the 0 in front nor this 4
    // reaches them.
    array->addObject(TestValue::make(4));
    EXPECT_EQ(valueOf(enumerator->nextObject()), 2);
    EXPECT_EQ(valueOf(enumerator->nextObject()), 3);
    EXPECT_EQ(enumerator->nextObject().get(), nullptr);
    EXPECT_EQ(valueOf(late->nextObject()), 1); // its own snapshot, from the start

    // After the detach the registry is empty: a later insertion finds no
    // enumerator to touch, and a new enumerator attaches again.
    enumerator = nullptr;
    late = nullptr;
    NSmartPtr<NEnumerator> fresh = array->objectEnumerator();
    array->insertObjectAtIndex(TestValue::make(9), 0);
    // The insertion of 9 detached the new enumerator onto 0, 1, 2, 3, 4, so it starts with 0 and
    // not with 9.
    EXPECT_EQ(valueOf(fresh->nextObject()), 0);
}

TEST(ArrayEnumerators, OtherChangesAreSeenThroughTheIndex)
{
    NSmartPtr<NMutableArray> array = testArray({1, 2, 3});
    NSmartPtr<NEnumerator> enumerator = array->objectEnumerator();
    EXPECT_EQ(valueOf(enumerator->nextObject()), 1);
    // The enumerator's next index is 1. After the removal and the addition the array holds 2, 3,
    // 4, so index 1 gives 3. Neither change detaches the enumerator.
    array->removeObjectAtIndex(0); // the enumerator skips 2
    array->addObject(TestValue::make(4));
    EXPECT_EQ(valueOf(enumerator->nextObject()), 3);
    EXPECT_EQ(valueOf(enumerator->nextObject()), 4);
    EXPECT_EQ(enumerator->nextObject().get(), nullptr);
    EXPECT_TRUE(NQueryClass<NMutableArrayEnumerator>(enumerator)->isAttached());
}

TEST(ArrayEnumerators, DestroyedEnumeratorsLeaveTheRegistry)
{
    NSmartPtr<NMutableArray> array = testArray({1});
    for (int i = 0; i < 3; ++i)
        array->objectEnumerator(); // made and dropped at once
    // Each dropped enumerator has given back its reference to the array.
    EXPECT_EQ(array->retainCount(), 1);
    array->insertObjectAtIndex(TestValue::make(0), 0); // must not reach a destroyed enumerator
    EXPECT_EQ(array->count(), 2u);
}

// The enumerator may hold the only reference to the array; the insertion
// that detaches it must not free the array under its own feet
// (AddressSanitizer reports the use after free otherwise).
TEST(ArrayEnumerators, InsertionIntoAnArrayHeldOnlyByItsEnumerator)
{
    NSmartPtr<NMutableArray> array = testArray({1, 2});
    NSmartPtr<NEnumerator> enumerator = array->objectEnumerator();
    // Adds no reference. Once the local pointer is cleared, the enumerator alone keeps the array
    // alive, and this pointer is dead after the insertion.
    NMutableArray* raw = array.get();
    array = nullptr;
    TestValue::s_destroyed = 0;
    raw->insertObjectAtIndex(TestValue::make(0), 0);
    // Nobody holds the array after the call: it went, with the new element.
    EXPECT_EQ(TestValue::s_destroyed, 1);
    // The enumerator holds the old elements itself, so it can go on after the array is gone.
    EXPECT_EQ(valueOf(enumerator->nextObject()), 1);
    EXPECT_EQ(valueOf(enumerator->nextObject()), 2);
}

TEST(ArrayIterator, FollowsTheCurrentContents)
{
    NSmartPtr<NMutableArray> array = testArray({1});
    NArrayIterator iterator(array);
    EXPECT_EQ(valueOf(iterator.nextObject()), 1);
    // Null here means only that nothing is left at the moment. The iterator keeps its index, so
    // the 2 added next is found.
    EXPECT_EQ(iterator.nextObject().get(), nullptr);
    array->addObject(TestValue::make(2));
    EXPECT_EQ(valueOf(iterator.nextObject()), 2);
    NArrayIterator empty(nullptr);
    EXPECT_EQ(empty.nextObject().get(), nullptr);
}

TEST(Foreach, ElementsOfAnotherClassReachTheBodyAsNull)
{
    NSmartPtr<NArray> array = NArray::arrayWithObjectsS(NSTR("a"), TestValue::make(1), NSTR("b"));
    std::vector<std::string> seen;
    // The end of the walk is told apart from a null element, so the loop goes on past the number
    // to reach "b".
    for (NString* text : NForeach<NString>(array))
        seen.push_back(text ? utf8(text) : "<null>");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "<null>", "b"}));

    int steps = 0;
    for (NObject* object : NForeach(array)) {
        EXPECT_NE(object, nullptr);
        if (++steps == 2)
            break;
    }
    EXPECT_EQ(steps, 2);
    // A null container gives a loop with no passes.
    for (NObject* object : NForeach(static_cast<NArray*>(nullptr)))
        ADD_FAILURE() << "null container walked: " << object;
}

TEST(Foreach, HoldsTheContainerAndTheElementItMayLose)
{
    TestValue::s_destroyed = 0;
    NSmartPtr<NMutableArray> array = testArray({1, 2, 3, 4});
    std::vector<int64_t> seen;
    {
        NForeachContainer<NMutableArray, TestValue> walk(array);
        EXPECT_EQ(array->retainCount(), 2);
        // The walk takes 1 and the removal leaves 2, 3, 4. Index 1 then gives 3, its removal
        // leaves 2, 4, and index 2 is past the end.
        while (TestValue* value = walk.nextObject()) {
            seen.push_back(value->value());
            // The array gives up the element the body is holding.
            array->removeObjectAtIndex(array->indexOfObject(value));
            // The array's reference is gone here, so reading the value relies on the one held by
            // the walk until its next step.
            EXPECT_EQ(value->value(), seen.back());
        }
        EXPECT_FALSE(walk.hasCurrent());
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 3})); // each removal skips the next element
    // The 1 and the 3 are destroyed, so the walk has let go of both of them.
    EXPECT_EQ(TestValue::s_destroyed, 2);
    EXPECT_EQ(array->retainCount(), 1);

    // An immutable array cannot lose elements: the walk needs no extra references.
    NSmartPtr<NArray> fixed = array->tCopy<NArray>();
    // One reference is from the mutable array and one from its copy. A third would mean that the
    // walk had added its own.
    for (TestValue* value : NForeach<TestValue>(fixed))
        EXPECT_EQ(value->retainCount(), 2);
}
