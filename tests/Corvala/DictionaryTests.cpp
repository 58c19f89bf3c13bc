/*
 * Exercises a chained hash table through NMutableDictionary, NDictionary and the NTDictionary and
 * NTSet templates: growth, walking order, key identity, typed reads, equality, copying and
 * enumeration. The tests build small tables from TestValue objects, whose value, hash and tag can
 * be set separately, so a test chooses which keys collide and can tell two equal keys apart.
 * Walking order is read back through allKeys, ownership through retain counts. The tests share no
 * dictionaries, but TestValue::s_destroyed is a static counter and has to be zeroed before a test
 * relies on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "CollectionTestSupport.h"
#include "NDictionaryEnumerator.h"
#include "NDictionaryIterator.h"
#include "NNumber.h"
#include "NTSet.h"
#include "TestSupport.h"

using testsupport::utf8;

namespace {

// Keys 0..n-1 mapped to their values plus 100.
NSmartPtr<NMutableDictionary> dictionaryOf(int n)
{
    // setObjectForKey takes the object first and the key second, so for n = 3 this stores 0 ->
    // 100, 1 -> 101 and 2 -> 102. Tests below count on the offset of 100 to tell a value from its
    // key.
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    for (int i = 0; i < n; ++i)
        dictionary->setObjectForKey(TestValue::make(i + 100), TestValue::make(i));
    return dictionary;
}

std::vector<int64_t> keysOf(NDictionary* dictionary)
{
    NSmartPtr<NArray> keys = dictionary->allKeys();
    return valuesOf(keys);
}

// The keys in ascending order, where the iteration order is not the point.
std::vector<int64_t> sortedKeysOf(NDictionary* dictionary)
{
    std::vector<int64_t> keys = keysOf(dictionary);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// A table may be exactly three quarters full; one entry more doubles it. With 8 buckets the limit
// is 6, so the 7th entry gives 16; with 16 it is 12, so the 13th gives 32; with 32 it is 24, so
// the 25th gives 64. The cases sit on both sides of each limit.
TEST(Dictionary, BucketsDoublePastThreeQuarters)
{
    struct Case {
        int entries;
        uint64_t buckets;
    };
    const Case cases[] = {{0, 8}, {6, 8}, {7, 16}, {12, 16}, {13, 32}, {24, 32}, {25, 64}};
    for (const Case& c : cases)
        EXPECT_EQ(dictionaryOf(c.entries)->buckets().bucketCount(), c.buckets) << c.entries << " entries";

    // 25 entries is the smallest count that reaches 64 buckets. Taking out keys 0 to 23 leaves
    // only key 24, which would fit easily in 8.
    NSmartPtr<NMutableDictionary> dictionary = dictionaryOf(25);
    for (int i = 0; i < 24; ++i)
        dictionary->removeObjectForKey(TestValue::make(i));
    EXPECT_EQ(dictionary->count(), 1u);
    EXPECT_EQ(dictionary->buckets().bucketCount(), 64u); // removal never shrinks
    // Unlike single removals, removeAllObjects goes back to the initial 8 buckets. Key 24, the
    // last survivor, must no longer be found, and the emptied table must still accept a new entry.
    dictionary->removeAllObjects();
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(dictionary->buckets().bucketCount(), 8u);
    EXPECT_EQ(dictionary->objectForKey(TestValue::make(24)).get(), nullptr);
    dictionary->setObjectForKey(NSTR("again"), NSTR("k"));
    EXPECT_EQ(dictionary->count(), 1u);

    // The requested capacity does not change the starting size: the table begins with 8 buckets
    // and grows by the same rule as others.
    NSmartPtr<NMutableDictionary> sized = NMutableDictionary::mutableDictionaryWithCapacity(1000);
    EXPECT_EQ(sized->count(), 0u);
    EXPECT_EQ(sized->buckets().bucketCount(), 8u);
}

// Chains keep insertion order; growth pushes the nodes that meet in a new
// bucket onto its head, reversing them.
TEST(Dictionary, IterationOrderFollowsBucketsAndChains)
{
    // The bucket is the one the key must land in, and nth tells apart the keys meant for the same
    // bucket.
    struct Key {
        int64_t value;
        uint64_t bucket;
        int nth;
    };
    // 1, 17 and 33 share a bucket of 8 and of 16; 2, 3, 4 and 5 follow it.
    const Key keys[] = {{1, 1, 0}, {17, 1, 1}, {33, 1, 2}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 5, 0}};
    // The hashes are kept by key value because a later removal builds a new key object, which must
    // carry the same hash to reach the right chain.
    std::map<int64_t, uint64_t> hashes;
    for (const Key& key : keys)
        hashes[key.value] = hashInBucket(key.bucket, key.nth);
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    // Six entries are the most that 8 buckets hold without growing, so the first walk still shows
    // the chain of bucket 1 in insertion order: 1, 17, 33.
    for (int64_t key : {1, 17, 33, 2, 3, 4})
        dictionary->setObjectForKey(NSTR("v"), TestValue::withHash(key, hashes[key]));
    EXPECT_EQ(keysOf(dictionary), (std::vector<int64_t>{1, 17, 33, 2, 3, 4}));
    // The seventh entry doubles the table to 16. Bucket 1's nodes are moved in the order 1, 17,
    // 33, each to the head of the new chain, which leaves 33, 17, 1. Code that walks a dictionary
    // can therefore see a different order after an insertion.
    dictionary->setObjectForKey(NSTR("v"), TestValue::withHash(5, hashes[5]));
    EXPECT_EQ(keysOf(dictionary), (std::vector<int64_t>{33, 17, 1, 2, 3, 4, 5}));
    // 17 now sits in the middle of its chain, so this checks that unlinking it joins 33 to 1 and
    // leaves the order of the rest alone.
    dictionary->removeObjectForKey(TestValue::withHash(17, hashes[17]));
    EXPECT_EQ(keysOf(dictionary), (std::vector<int64_t>{33, 1, 2, 3, 4, 5}));
}

// Number keys that differ only in their high bits (cells keyed as x << 32)
// or only above the low ones spread over the buckets: no chain grows long,
// and every key is still found after growth and removals.
TEST(Dictionary, NumberKeysDifferingAboveTheLowBitsSpreadOverBuckets)
{
    // Each case turns the index i into a key. The lambdas capture nothing, which lets them convert
    // to a plain function pointer, and the largest shifted key, 4095 << 40, stays below 2^52, so
    // no case overflows.
    struct Case {
        const char* name;
        int64_t (*key)(int64_t i);
    };
    const Case cases[] = {
        {"i << 32", [](int64_t i) { return i << 32; }},
        {"i << 40", [](int64_t i) { return i << 40; }},
        {"-(i << 32)", [](int64_t i) { return -(i << 32); }},
        {"i * 4096", [](int64_t i) { return i * 4096; }},
        {"i", [](int64_t i) { return i; }},
    };
    // 4096 entries are above three quarters of 4096 buckets (3072) but below three quarters of
    // 8192 (6144), so the table must end at 8192 buckets, half loaded.
    constexpr int64_t kKeys = 4096;
    for (const Case& c : cases) {
        NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
        // The value stored is the index i, not the key, so the lookups further down can check that
        // a key leads to its own entry and not to a neighbour in the chain.
        for (int64_t i = 0; i < kKeys; ++i)
            dictionary->setObjectForKey(NNumber::numberWithInt64(i), NNumber::numberWithInt64(c.key(i)));
        const NDictionary::Table& table = dictionary->buckets();
        uint64_t longest = 0, used = 0;
        // The chains are walked node by node through the table itself, since the dictionary's own
        // methods give no view of how entries are spread. An empty bucket has a null head and adds
        // nothing to used.
        for (uint64_t b = 0; b < table.bucketCount(); ++b) {
            uint64_t length = 0;
            for (auto* node = table.bucketHead(b); node; node = node->m_next)
                ++length;
            longest = std::max(longest, length);
            used += length != 0;
        }
        EXPECT_EQ(table.bucketCount(), 8192u) << c.name;
        // The buckets follow the process's random key: at half load a
        // chain of 9 comes about once in 10,000 runs, one of 17 about once
        // in 10^15. Unmixed, all but the last case put every key in one or
        // two buckets.
        EXPECT_LE(longest, 16u) << c.name;
        // An even spread of 4096 keys over 8192 buckets fills roughly 3200 of them, so the bound
        // of 2048 leaves a wide margin for the random key.
        EXPECT_GE(used, uint64_t(kKeys) / 2) << c.name;

        // Only the even indexes are removed, which leaves 2048 odd ones and takes nodes out of
        // chains that other keys still use.
        for (int64_t i = 0; i < kKeys; i += 2)
            dictionary->removeObjectForKey(NNumber::numberWithInt64(c.key(i)));
        EXPECT_EQ(dictionary->count(), uint64_t(kKeys / 2)) << c.name;
        int64_t found = 0, wrong = 0;
        // Both kinds of failure are counted here: found must come to 2048, and wrong rises when a
        // removed even key still answers or when an odd key returns a number other than its index.
        // The null test comes first because value is dereferenced after it.
        for (int64_t i = 0; i < kKeys; ++i) {
            NSmartPtr<NNumber> value = dictionary->objectForKey<NNumber>(NNumber::numberWithInt64(c.key(i)));
            found += value != nullptr;
            wrong += value && (i % 2 == 0 || value->int64Value() != i);
        }
        EXPECT_EQ(found, kKeys / 2) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// Two keys with value 1 but tags 1 and 2 are equal to the dictionary, so the second store replaces
// the value and keeps the key object already in the table. The tag shows which of the two was
// kept.
TEST(Dictionary, ReplacingAValueKeepsTheFirstKey)
{
    TestValue::s_destroyed = 0;
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    NSmartPtr<TestValue> firstKey = TestValue::make(1, 1), secondKey = TestValue::make(1, 2);
    NSmartPtr<TestValue> firstValue = TestValue::make(10), secondValue = TestValue::make(20);
    dictionary->setObjectForKey(firstValue, firstKey);
    dictionary->setObjectForKey(secondValue, secondKey);
    EXPECT_EQ(dictionary->count(), 1u);
    EXPECT_EQ(dictionary->objectForKey(firstKey).get(), secondValue.get());
    EXPECT_EQ(NQueryClass<TestValue>(dictionary->allKeys()->objectAtIndexNR(0))->tag(), 1);
    // Each object has one reference from its local variable. The table adds one to the first key
    // and the second value, giving 2, while the unused second key and the replaced first value are
    // back at 1.
    EXPECT_EQ(firstKey->retainCount(), 2);
    EXPECT_EQ(secondKey->retainCount(), 1);
    EXPECT_EQ(firstValue->retainCount(), 1);
    EXPECT_EQ(secondValue->retainCount(), 2);

    dictionary->setValueForKey(nullptr, TestValue::make(1)); // a null value removes
    EXPECT_EQ(dictionary->count(), 0u);
    EXPECT_EQ(firstKey->retainCount(), 1);
    EXPECT_EQ(secondValue->retainCount(), 1);
    // With the entry stored again, removing a key that is not there must leave the count at 1. The
    // four named objects are still held by their locals, so only the temporaries make(1) and
    // make(2) can have been destroyed.
    dictionary->setValueForKey(firstValue, firstKey);
    dictionary->removeObjectForKey(TestValue::make(2)); // absent: nothing changes
    EXPECT_EQ(dictionary->count(), 1u);
    EXPECT_EQ(TestValue::s_destroyed, 2); // the two probe keys only
}

TEST(Dictionary, TypedGetters)
{
    // The arguments come in pairs, object before key: "12" is stored under "text" and the
    // TestValue 5 under "value".
    NSmartPtr<NDictionary> dictionary =
        NDictionary::dictionaryWithObjectsAndKeysS(NSTR("12"), NSTR("text"), TestValue::make(5), NSTR("value"));
    EXPECT_EQ(dictionary->intForKey(NSTR("text")), 0); // a string is not converted
    EXPECT_EQ(dictionary->integerForKey(NSTR("text")), 0);
    EXPECT_EQ(dictionary->int64ForKey(NSTR("missing")), 0);
    // A getter treats an object of the wrong type like a missing key: boolForKey gives false,
    // stringForKey gives null. A caller cannot tell the two cases apart from the result.
    EXPECT_FALSE(dictionary->boolForKey(NSTR("value")));
    EXPECT_EQ(utf8(dictionary->stringForKey(NSTR("text"))), "12");
    EXPECT_EQ(dictionary->stringForKey(NSTR("value")).get(), nullptr);
    EXPECT_EQ(dictionary->stringForKey(NSTR("missing")).get(), nullptr);
    // The template argument works as a type filter on the stored object: asking for a TestValue
    // under a key that holds a string gives null, not a cast pointer.
    EXPECT_EQ(valueOf(dictionary->objectForKey<TestValue>(NSTR("value"))), 5);
    EXPECT_EQ(dictionary->objectForKey<TestValue>(NSTR("text")).get(), nullptr);
    EXPECT_EQ(dictionary->objectForKey<NString>(NSTR("missing")).get(), nullptr);
}

#include "NNumber.h"

TEST(Dictionary, NumberGetters)
{
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    // 5000000000 does not fit in 32 bits; cut down to them it would read back as 705032704, so
    // this shows that the integer and int64 paths keep the full width.
    dictionary->setIntegerForKey(5000000000LL, NSTR("big"));
    dictionary->setIntegerForKey(-7, NSTR("small"));
    dictionary->setBoolForKey(true, NSTR("flag"));
    // The text "3" looks like a number, yet intForKey must give 0 for it, and asking for an
    // NNumber must give null.
    dictionary->setObjectForKey(NSTR("3"), NSTR("text"));
    EXPECT_EQ(dictionary->integerForKey(NSTR("big")), 5000000000LL);
    EXPECT_EQ(dictionary->int64ForKey(NSTR("big")), 5000000000LL);
    EXPECT_EQ(dictionary->intForKey(NSTR("small")), -7);
    EXPECT_TRUE(dictionary->boolForKey(NSTR("flag")));
    EXPECT_FALSE(dictionary->boolForKey(NSTR("missing")));
    EXPECT_EQ(dictionary->intForKey(NSTR("text")), 0);
    EXPECT_EQ(dictionary->objectForKey<NNumber>(NSTR("text")).get(), nullptr);
    EXPECT_NE(dictionary->objectForKey<NNumber>(NSTR("small")).get(), nullptr);
}

TEST(Dictionary, Descriptions)
{
    EXPECT_EQ(describe(NNew<NDictionary>()), "{\n}\n");
    EXPECT_EQ(describe(NDictionary::dictionaryWithObjectForKey(NSTR("b"), NSTR("a"))), "{\n  a: b}\n");
    // The keys go in as 11 then 10, but sit in buckets 1 and 0, so the text lists 10 first. The
    // separator ", " and a line break come between entries, and the last entry is followed
    // directly by the closing brace.
    NSmartPtr<NMutableDictionary> two = NMutableDictionary::mutableDictionary();
    two->setObjectForKey(NSTR("y"), TestValue::withHash(11, hashInBucket(1)));
    two->setObjectForKey(NSTR("x"), TestValue::withHash(10, hashInBucket(0)));
    EXPECT_EQ(describe(two), "{\n  10: x, \n  11: y}\n");
    // Here the dictionary two is the key and the array the value. The key's whole description,
    // with its final line break, is written before the colon, which is why ": [1, 2]" starts a new
    // line.
    NSmartPtr<NDictionary> nested = NDictionary::dictionaryWithObjectForKey(testArray({1, 2}), two);
    EXPECT_EQ(describe(nested), "{\n  {\n  10: x, \n  11: y}\n: [1, 2]}\n");
}

TEST(Dictionary, EqualityIgnoresInsertionHistory)
{
    // All keys collide, so the two insertion orders give two chain orders.
    std::vector<int64_t> order = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    NSmartPtr<NMutableDictionary> forward = NMutableDictionary::mutableDictionary();
    NSmartPtr<NMutableDictionary> backward = NMutableDictionary::mutableDictionary();
    // Both dictionaries get the same nine pairs, each value ten times its key; at i = 0 forward
    // stores 1 -> 10 while backward stores 9 -> 90. The shared hash 42 puts them all in one chain.
    for (size_t i = 0; i < order.size(); ++i) {
        forward->setObjectForKey(TestValue::make(order[i] * 10), TestValue::withHash(order[i], 42));
        int64_t back = order[order.size() - 1 - i];
        backward->setObjectForKey(TestValue::make(back * 10), TestValue::withHash(back, 42));
    }
    // The rest of the test means something only if the chain orders really differ, so it stops
    // here if they do not.
    ASSERT_NE(keysOf(forward), keysOf(backward));
    EXPECT_TRUE(forward->isEqual(backward));
    EXPECT_TRUE(backward->isEqual(forward));
    // Equal objects must have equal hashes to work as keys, so the hash cannot depend on the order
    // in which entries are walked.
    EXPECT_EQ(forward->hash(), backward->hash());

    // So equal dictionaries find each other as keys.
    NSmartPtr<NMutableDictionary> index = NMutableDictionary::mutableDictionary();
    index->setObjectForKey(NSTR("found"), forward);
    EXPECT_EQ(utf8(index->stringForKey(backward)), "found");

    // tCopy yields an immutable dictionary, as the failed query for NMutableDictionary shows, and
    // equality must hold between the two classes in both directions.
    NSmartPtr<NDictionary> immutable = forward->tCopy<NDictionary>();
    EXPECT_EQ(NQueryClass<NMutableDictionary>(immutable), nullptr);
    EXPECT_TRUE(immutable->isEqual(forward));
    EXPECT_TRUE(forward->isEqual(immutable));

    // Key 9 goes from 90 to 0 while the keys stay the same, so both equality and the hash must
    // take values into account.
    backward->setObjectForKey(TestValue::make(0), TestValue::withHash(9, 42)); // one value differs
    EXPECT_FALSE(forward->isEqual(backward));
    EXPECT_NE(forward->hash(), backward->hash());
    backward->removeObjectForKey(TestValue::make(9));
    EXPECT_FALSE(forward->isEqual(backward));
    backward->setObjectForKey(TestValue::make(90), TestValue::withHash(99, 42)); // one key differs
    EXPECT_FALSE(forward->isEqual(backward));
    EXPECT_FALSE(forward->isEqual(testArray({1})));
    EXPECT_FALSE(forward->isEqual(nullptr));
    EXPECT_TRUE(NNew<NDictionary>()->isEqual(NMutableDictionary::mutableDictionary()));
    EXPECT_EQ(NNew<NDictionary>()->hash(), 0u);
}

// A random series of changes over colliding keys agrees with a Python dict.
TEST(Dictionary, ChangesMatchPythonDict)
{
    // The fixed seed makes the sequence of operations the same in each run, so a failure can be
    // repeated.
    std::mt19937 random(5);
    std::ostringstream script;
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    for (int step = 0; step < 5000; ++step) {
        // Keys range over 0 to 299 and their hash is the key modulo 37, so 8 or 9 keys share each
        // hash; 5, 42 and 79 all get 5. Operations on one key therefore keep meeting the others in
        // its chain.
        int64_t key = int64_t(random() % 300);
        int64_t value = int64_t(random() % 1000);
        NSmartPtr<TestValue> keyObject = TestValue::withHash(key, uint64_t(key % 37));
        // Half of the steps store a value and a quarter go to each way of removing. Both removals
        // are written to the script as "r", since they must have the same effect.
        switch (random() % 4) {
        case 0:
            dictionary->removeObjectForKey(keyObject);
            script << "r " << key << "\n";
            break;
        case 1:
            dictionary->setValueForKey(nullptr, keyObject);
            script << "r " << key << "\n";
            break;
        default:
            dictionary->setObjectForKey(TestValue::make(value), keyObject);
            script << "s " << key << " " << value << "\n";
        }
    }
    // The script pops with a default of None, so removing an absent key does nothing there either.
    // Its output is sorted by key, the order in which the std::map below is walked, so the texts
    // can be compared directly.
    std::string expected = testsupport::runPython("import sys\n"
                                                  "d = {}\n"
                                                  "for line in sys.stdin:\n"
                                                  "    op = line.split()\n"
                                                  "    if op[0] == 's': d[int(op[1])] = int(op[2])\n"
                                                  "    else: d.pop(int(op[1]), None)\n"
                                                  "for k in sorted(d): print(k, d[k])\n",
                                                  script.str());
    std::map<int64_t, int64_t> contents;
    NDictionaryIterator iterator(dictionary);
    NSmartPtr<NObject> value;
    // The iterator returns the key and fills in value, and a null key ends the walk. emplace
    // reports false for a key already in the map, which catches an entry visited twice.
    while (NSmartPtr<NObject> key = iterator.nextKeyWithValue(&value))
        EXPECT_TRUE(contents.emplace(valueOf(key), valueOf(value)).second) << "key walked twice";
    std::ostringstream actual;
    for (const auto& [k, v] : contents)
        actual << k << " " << v << "\n";
    EXPECT_EQ(actual.str(), expected);
    EXPECT_EQ(dictionary->count(), contents.size());
    // Looking up each key with a new object of the same value and hash checks that the chains can
    // be searched as well as walked.
    for (const auto& [k, v] : contents)
        ASSERT_EQ(valueOf(dictionary->objectForKey(TestValue::withHash(k, uint64_t(k % 37)))), v);
}

TEST(Dictionary, FactoriesAndCopies)
{
    NSmartPtr<NDictionary> pairs = NDictionary::dictionaryWithObjectsAndKeysS(
        TestValue::make(1), NSTR("a"), TestValue::make(2), NSTR("b"), TestValue::make(3), NSTR("a"));
    EXPECT_EQ(pairs->count(), 2u);
    EXPECT_EQ(valueOf(pairs->objectForKey(NSTR("a"))), 3); // the later pair wins

    // The objects come first and the keys second, matched by position: 10 goes under key 1 and 20
    // under key 2. Two null arrays give an empty dictionary.
    NSmartPtr<NDictionary> fromArrays =
        NDictionary::dictionaryWithObjectsForKeys(testArray({10, 20}), testArray({1, 2}));
    EXPECT_EQ(valueOf(fromArrays->objectForKey(TestValue::make(2))), 20);
    EXPECT_EQ(NDictionary::dictionaryWithObjectsForKeys(nullptr, nullptr)->count(), 0u);

    NTArray<NSmartPtr<NObject>> keys, objects;
    keys.addObject(NSTR("k"));
    objects.addObject(TestValue::make(7));
    // This constructor takes the keys first and the objects second, the reverse of the factory
    // above; swapping the two would compile, as both have the same type.
    EXPECT_EQ(valueOf(NNew<NDictionary>(keys, objects)->objectForKey(NSTR("k"))), 7);

    NSmartPtr<NMutableDictionary> source = dictionaryOf(10);
    NSmartPtr<NDictionary> frozen = source->tCopy<NDictionary>();
    NSmartPtr<NMutableDictionary> thawed = frozen->mCopy<NMutableDictionary>();
    ASSERT_NE(thawed.get(), nullptr);
    // Emptying the source and replacing key 0 in the mutable copy are both changes that would show
    // in frozen if the copies shared entries. It must keep its 10 entries and the value 100 under
    // key 0.
    source->removeAllObjects();
    thawed->setObjectForKey(NSTR("new"), TestValue::make(0));
    EXPECT_EQ(frozen->count(), 10u);
    EXPECT_EQ(valueOf(frozen->objectForKey(TestValue::make(0))), 100);
    EXPECT_EQ(sortedKeysOf(NNew<NDictionary>(thawed->buckets())), sortedKeysOf(thawed));

    NSmartPtr<NMutableDictionary> merged = dictionaryOf(3);
    NSmartPtr<NMutableDictionary> other =
        NMutableDictionary::mutableDictionaryWithObjectForKey(NSTR("x"), TestValue::make(1));
    other->setObjectForKey(NSTR("y"), TestValue::make(5));
    // The incoming entries win: key 1 exists in both and ends up as "x", while key 5 is added.
    // That makes 0, 1, 2 and 5.
    merged->addEntriesFromDictionary(other);
    EXPECT_EQ(sortedKeysOf(merged), (std::vector<int64_t>{0, 1, 2, 5}));
    EXPECT_EQ(utf8(merged->stringForKey(TestValue::make(1))), "x");
    // Adding a dictionary to itself stores into the table being read. The keys are already
    // present, so the count must stay at 4.
    merged->addEntriesFromDictionary(merged);
    EXPECT_EQ(merged->count(), 4u);
}

TEST(Dictionary, EnumeratorsAndForEachAgreeWithTheArrays)
{
    NSmartPtr<NMutableDictionary> dictionary = dictionaryOf(20);
    dictionary->setObjectForKey(NSTR("text value"), NSTR("text key"));
    std::vector<std::string> keys, values;
    NSmartPtr<NEnumerator> keyEnumerator = dictionary->keyEnumerator();
    NSmartPtr<NEnumerator> valueEnumerator = dictionary->objectEnumerator();
    EXPECT_NE(NQueryClass<NDictionaryEnumerator>(keyEnumerator), nullptr);
    while (NSmartPtr<NObject> key = keyEnumerator->nextObject())
        keys.push_back(describe(key));
    while (NSmartPtr<NObject> value = valueEnumerator->nextObject())
        values.push_back(describe(value));
    EXPECT_EQ(keys.size(), 21u);
    // Keys and values come from separate enumerators, so this checks that position i means the
    // same entry in both, in allKeys and allValues, and in a direct lookup.
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i], describe(dictionary->allKeys()->objectAtIndexNR(i)));
        EXPECT_EQ(values[i], describe(dictionary->allValues()->objectAtIndexNR(i)));
        EXPECT_EQ(values[i], describe(dictionary->objectForKey(dictionary->allKeys()->objectAtIndexNR(i))));
    }

    int numbers = 0, nulls = 0;
    // A typed walk does not skip keys of another class; it yields null for them. Loop bodies must
    // test the pointer before using it, as here for the one string key among 20 TestValues.
    for (TestValue* key : NForeach<TestValue>(dictionary)) {
        if (key) {
            EXPECT_EQ(valueOf(dictionary->objectForKey(key)), key->value() + 100);
            ++numbers;
        } else {
            ++nulls;
        }
    }
    EXPECT_EQ(numbers, 20);
    EXPECT_EQ(nulls, 1); // the text key
    std::vector<std::string> walkedValues;
    for (NObject* value : NForeachContainerValues<NObject>(dictionary))
        walkedValues.push_back(describe(value));
    EXPECT_EQ(walkedValues, values);
    for (NString* text : NForeachContainerValues<NString>(dictionary.get())) {
        if (text) {
            EXPECT_EQ(utf8(text), "text value");
        }
    }
    // Walking a null dictionary is allowed and runs the body zero times.
    for (NObject* key : NForeach(static_cast<NDictionary*>(nullptr)))
        ADD_FAILURE() << "null dictionary walked: " << key;
}

// The template tables also map object keys to plain values, which they
// store as they are.
TEST(DictionaryTemplates, PlainValuesAndCopies)
{
    // The values are raw pointers that the table does not retain, so the objects must stay alive
    // elsewhere, here through the locals one and two.
    NTDictionary<NSmartPtr<TestValue>, TestValue*> table;
    // In buckets 1 and 2, so that a walk meets one first.
    NSmartPtr<TestValue> one = TestValue::withHash(1, hashInBucket(1)), two = TestValue::withHash(2, hashInBucket(2));
    table.setObjectForKey(two.get(), one);
    table.setObjectForKey(one.get(), two);
    EXPECT_EQ(one->retainCount(), 2); // held once as a key, not as a value
    // valueForKey returns a pointer to the stored value, hence the dereference, and null when the
    // key is absent.
    EXPECT_EQ(*table.valueForKey(TestValue::withHash(1, one->hash())), two.get());
    EXPECT_EQ(table.valueForKey(TestValue::make(3)), nullptr);

    // The copy has its own entries: removing key 1 from the original leaves both in the copy,
    // which is then walked in bucket order, one before two.
    NTDictionary<NSmartPtr<TestValue>, TestValue*> copy(table);
    table.removeObjectForKey(TestValue::withHash(1, one->hash()));
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(copy.count(), 2);
    NTDictionaryIterator<NSmartPtr<TestValue>, TestValue*> iterator(&copy);
    TestValue* value = nullptr;
    EXPECT_EQ(iterator.next(&value).get(), one.get());
    EXPECT_EQ(value, two.get());
    EXPECT_EQ(iterator.next().get(), two.get());
    EXPECT_EQ(iterator.next().get(), nullptr);

    NTSet<NSmartPtr<TestValue>> set;
    set.addObject(one);
    // A set does the opposite of a dictionary key: adding an equal object replaces the one stored,
    // so the member now has tag 5.
    set.addObject(TestValue::withHash(1, one->hash(), 5)); // replaces the stored member
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ((*set.member(one))->tag(), 5);
    // The two references are the local variable and the key in copy. The original table let go
    // when the key was removed, and the set when its member was replaced.
    EXPECT_EQ(one->retainCount(), 2);
    NTSet<NSmartPtr<TestValue>> setCopy(set);
    // Removal goes by equality, so passing one takes out the tag 5 object. The earlier copy of the
    // set still holds it.
    set.removeObject(one);
    EXPECT_EQ(set.member(one), nullptr);
    NTSetIterator<NSmartPtr<TestValue>> members(&setCopy);
    EXPECT_EQ(members.next()->tag(), 5);
    EXPECT_EQ(members.next().get(), nullptr);
}
