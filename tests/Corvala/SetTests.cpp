/*
 * Checks which instances a hashed set keeps, how its buckets grow and shrink, and how it prints,
 * compares, copies and walks its members. TestValue objects drive the tests: the value decides
 * equality, the tag does not, and a forced hash can make members collide. The static counter
 * s_destroyed shows when an object is released. Results that depend on member order go through
 * membersOf, which keeps the order of allObjects.
 */
#include <gtest/gtest.h>

#include <set>

#include "CollectionTestSupport.h"
#include "NMutableDictionary.h"
#include "NSetEnumerator.h"
#include "TestSupport.h"

namespace {

std::vector<int64_t> membersOf(NSet* set)
{
    NSmartPtr<NArray> members = set->allObjects();
    return valuesOf(members);
}

} // namespace

TEST(Set, MembersAreTheStoredInstances)
{
    // The counter is static and carries over between tests, so it must be zeroed before the exact
    // counts below mean anything.
    TestValue::s_destroyed = 0;
    NSmartPtr<NMutableSet> set = NMutableSet::mutableSet();
    set->addObject(TestValue::make(1, 1));
    set->addObject(TestValue::make(2));
    // The probe has tag 9 and the stored member tag 1, so getting 1 back proves that member()
    // returns the stored instance and not its argument.
    EXPECT_EQ(NQueryClass<TestValue>(set->member(TestValue::make(1, 9)))->tag(), 1);
    EXPECT_EQ(TestValue::s_destroyed, 1); // the probe only

    // An equal object replaces the stored member.
    set->addObject(TestValue::make(1, 2));
    EXPECT_EQ(set->count(), 2u);
    EXPECT_EQ(NQueryClass<TestValue>(set->member(TestValue::make(1)))->tag(), 2);
    EXPECT_EQ(TestValue::s_destroyed, 3); // the replaced member and the probe

    EXPECT_TRUE(set->containsObject(TestValue::make(2)));
    EXPECT_FALSE(set->containsObject(TestValue::make(3)));
    EXPECT_EQ(set->member(NSTR("1")).get(), nullptr);
    set->removeObject(TestValue::make(2));
    set->removeObject(TestValue::make(5)); // absent: nothing changes
    EXPECT_EQ(membersOf(set), (std::vector<int64_t>{1}));
}

TEST(Set, BucketsGrowAndClearLikeDictionaries)
{
    NSmartPtr<NMutableSet> set = NMutableSet::mutableSet();
    // Six members still fit 8 buckets and the seventh doubles them to 16, so the growth step lies
    // exactly between 6 and 7.
    for (int i = 0; i < 6; ++i)
        set->addObject(TestValue::make(i));
    EXPECT_EQ(set->buckets().bucketCount(), 8u);
    set->addObject(TestValue::make(6));
    EXPECT_EQ(set->buckets().bucketCount(), 16u);
    set->removeAllObjects();
    EXPECT_EQ(set->count(), 0u);
    EXPECT_EQ(set->buckets().bucketCount(), 8u);
}

TEST(Set, Descriptions)
{
    EXPECT_EQ(describe(NMutableSet::mutableSet()), "{s: }");
    // Members in bucket order: 1 sits in bucket 1, 2 in bucket 2.
    NSmartPtr<NMutableSet> set = NMutableSet::mutableSetWithObjects(
        TestValue::withHash(2, hashInBucket(2)), static_cast<NObject*>(TestValue::withHash(1, hashInBucket(1)).get()),
        static_cast<NObject*>(nullptr));
    // Object 2 went in first, so the printed order comes from the buckets and not from insertion.
    // The closing null ends the argument list and is no member.
    EXPECT_EQ(describe(set), "{s: 1 2 }");
}

TEST(Set, EqualityIgnoresInsertionHistory)
{
    NSmartPtr<NMutableSet> forward = NMutableSet::mutableSet();
    NSmartPtr<NMutableSet> backward = NMutableSet::mutableSet();
    for (int64_t i = 1; i <= 12; ++i) {
        forward->addObject(TestValue::withHash(i, 7)); // all collide
        backward->addObject(TestValue::withHash(13 - i, 7));
    }
    // If both orders were the same, the equality and hash checks below would pass without proving
    // that order is ignored.
    ASSERT_NE(membersOf(forward), membersOf(backward));
    EXPECT_TRUE(forward->isEqual(backward));
    EXPECT_EQ(forward->hash(), backward->hash());
    NSmartPtr<NMutableDictionary> index = NMutableDictionary::mutableDictionary();
    index->setObjectForKey(NSTR("found"), forward);
    EXPECT_NE(index->objectForKey(backward).get(), nullptr);

    NSmartPtr<NSet> immutable = forward->tCopy<NSet>();
    EXPECT_EQ(NQueryClass<NMutableSet>(immutable), nullptr);
    EXPECT_TRUE(immutable->isEqual(forward));
    backward->removeObject(TestValue::make(12));
    backward->addObject(TestValue::withHash(99, 7));
    EXPECT_FALSE(forward->isEqual(backward));
    EXPECT_FALSE(forward->isEqual(testArray({1})));
    EXPECT_FALSE(forward->isEqual(nullptr));
    EXPECT_EQ(NMutableSet::mutableSet()->hash(), 0u);
    EXPECT_TRUE(NNew<NSet>()->isEqual(NMutableSet::mutableSet()));
}

TEST(Set, BuildersAndCopies)
{
    NSmartPtr<NSet> one = NSet::setWithObject(NSTR("a"));
    EXPECT_EQ(one->count(), 1u);

    NTArray<NSmartPtr<NObject>> objects;
    // The value 3 comes twice, so four objects make a set of three.
    for (int64_t v : {3, 1, 3, 2})
        objects.addObject(TestValue::make(v));
    NSmartPtr<NSet> fromArray = NNew<NSet>(objects);
    EXPECT_EQ(fromArray->count(), 3u);

    NSmartPtr<NMutableSet> set = NMutableSet::mutableSetWithObject(TestValue::make(1));
    set->unionSet(fromArray);
    set->unionSet(nullptr);
    set->addObjectsFromArray(testArray({4, 4, 5}));
    set->addObjectsFromArray(nullptr);
    std::vector<int64_t> members = membersOf(set);
    EXPECT_EQ(std::set<int64_t>(members.begin(), members.end()), (std::set<int64_t>{1, 2, 3, 4, 5}));
    // The std::set above would hide duplicates; the plain size shows that the overlapping 1 and
    // the repeated 4 were stored once.
    EXPECT_EQ(members.size(), 5u);

    NSmartPtr<NMutableSet> copy = set->mCopy<NMutableSet>();
    copy->removeAllObjects();
    EXPECT_EQ(set->count(), 5u);
    // The copy is a snapshot: emptying the mutable source afterwards leaves its five members in
    // place.
    NSmartPtr<NSet> frozen = set->tCopy<NSet>();
    set->removeAllObjects();
    EXPECT_EQ(frozen->count(), 5u);

    std::vector<int64_t> walked;
    NSmartPtr<NEnumerator> enumerator = frozen->objectEnumerator();
    EXPECT_NE(NQueryClass<NSetEnumerator>(enumerator), nullptr);
    while (NSmartPtr<NObject> member = enumerator->nextObject())
        walked.push_back(valueOf(member));
    EXPECT_EQ(walked, membersOf(frozen));
    NSetIterator empty(nullptr);
    EXPECT_EQ(empty.nextObject().get(), nullptr);
}
