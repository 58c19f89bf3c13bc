/*
 * Exercises NTRawArray and NTArray by comparing their contents, capacity, hash and the retain
 * counts of held objects with expected results. The NTRawArray tests go from single resizes over a
 * table of cases to long random edits mirrored in a std::vector, where the vector decides what is
 * right after each step. The NTArray tests look at element lifetime instead: retain counts show
 * when a slot takes or drops a reference, and a counting value type shows how often growth copies
 * the elements. That count is a static shared by all such values, so it has to be reset before
 * each measurement.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "NSmartPtr.h"
#include "NString.h"
#include "NTArray.h"
#include "NTRawArray.h"

namespace {
constexpr uint8_t kGrow = NTRawArray<int>::kGrowPowerOfTwo;
constexpr uint8_t kNeverShrink = NTRawArray<int>::kNeverShrink;
} // namespace

// Each row resizes an empty array to `from`, then to `to`, and pins the capacity after the second
// step. With kGrow the capacity is a power of two and at least 8: a count of 9 gives 16 and 33
// gives 64.
TEST(RawArray, GrowthFollowsPowersOfTwo)
{
    struct Case {
        uint8_t flags;
        uint64_t from; // count reached first
        uint64_t to;   // then resized to this
        uint64_t capacity;
    };
    // Shrinking depends on the rounded size, not on the count: from 64, a count of 10 rounds to
    // 16, which is below 32, so the storage shrinks, while 20 rounds to 32 and the 64 slots stay.
    // With kGrow a count of 0 still leaves 8 slots.
    const Case cases[] = {
        {kGrow, 0, 1, 8},    {kGrow, 0, 8, 8},
        {kGrow, 0, 9, 16},   {kGrow, 0, 33, 64},
        {kGrow, 64, 10, 16},                                     // shrinks below half
        {kGrow, 64, 20, 64},                                     // 32 is not below half of 64
        {kGrow, 64, 0, 8},   {kGrow | kNeverShrink, 64, 10, 64}, // never shrinks
        {0, 0, 5, 5},                                            // exact storage
        {0, 7, 7, 7},        {0, 9, 0, 0},                       // frees the storage
    };
    for (const Case& c : cases) {
        NTRawArray<int> array(c.flags);
        array.resize(c.from);
        // Distinct values go in before the second resize, so an element lost or shifted by a
        // change of storage shows up below.
        for (uint64_t i = 0; i < c.from; ++i)
            array[i] = int(i);
        array.resize(c.to);
        EXPECT_EQ(array.capacity(), c.capacity) << "flags " << int(c.flags) << " " << c.from << " -> " << c.to;
        EXPECT_EQ(array.count(), c.to);
        // Elements beyond the old count are left out, because the test has written nothing to
        // them.
        for (uint64_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(array[i], int(i)) << "element " << i << " lost";
        if (c.capacity == 0) {
            EXPECT_EQ(array.items(), nullptr);
        }
    }
}

TEST(RawArray, ZeroedArrayIsEmptyAndUsable)
{
    NTRawArray<int> array;
    EXPECT_EQ(array.count(), 0u);
    EXPECT_EQ(array.items(), nullptr);
    array.addObject(4);
    array.addObject(5);
    EXPECT_EQ(array.capacity(), 2u); // no growth flag: exact size
    EXPECT_EQ(array[1], 5);
}

// A random series of splices, checked against std::vector.
TEST(RawArray, SplicesMatchVectorModel)
{
    // The fixed seed gives the same series on every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(7);
    for (uint8_t flags : {uint8_t(0), kGrow}) {
        NTRawArray<int> array(flags);
        std::vector<int> model;
        for (int step = 0; step < 2000; ++step) {
            int op = int(random() % 6);
            int value = int(random() % 1000);
            // An empty model forces an append: the branches for ops 2 and 3 take a remainder by
            // model.size(), which must not be zero. Ops 4 and 5 both end in the range replacement.
            if (op == 0 || model.empty()) {
                array.addObject(value);
                model.push_back(value);
            } else if (op == 1) {
                // The added 1 lets the index equal the count, which inserts at the end.
                uint64_t index = random() % (model.size() + 1);
                array.insertObjectAtIndex(value, index);
                model.insert(model.begin() + long(index), value);
            } else if (op == 2) {
                uint64_t index = random() % model.size();
                array.removeObjectAtIndex(index);
                model.erase(model.begin() + long(index));
            } else if (op == 3) {
                // The target is taken from the model, so it exists; with duplicates, both sides
                // have to drop the first equal element.
                int target = model[random() % model.size()];
                array.removeObject(target);
                model.erase(std::find(model.begin(), model.end(), target));
            } else {
                uint64_t location = random() % (model.size() + 1);
                // The length stays inside the array: with 10 elements and location 7 it is 0 to 3.
                // Together with 0 to 4 new values this covers pure removal, pure insertion and
                // replacements that grow or shrink.
                uint64_t length = random() % (model.size() - location + 1);
                std::vector<int> values(random() % 5, value);
                array.replaceItemsInRange(NMakeRange(location, length), values.data(), values.size());
                model.erase(model.begin() + long(location), model.begin() + long(location + length));
                model.insert(model.begin() + long(location), values.begin(), values.end());
            }
            ASSERT_EQ(array.count(), model.size());
            ASSERT_TRUE(std::equal(model.begin(), model.end(), array.items())) << "step " << step;
            if (flags & kGrow) {
                ASSERT_GE(array.capacity(), 8u);
            }
        }
        // A copy takes over the flags but gets storage for exactly its elements, even when the
        // source rounds its capacity up.
        NTRawArray<int> copy(array);
        EXPECT_EQ(copy.capacity(), array.count());
        EXPECT_EQ(copy.flags(), flags);
        EXPECT_TRUE(std::equal(model.begin(), model.end(), copy.items()));
    }
}

TEST(RawArray, NullValuesOnlyOpenOrCloseTheGap)
{
    NTRawArray<int> array(kGrow);
    for (int i = 0; i < 5; ++i)
        array.addObject(i);
    // Opens two slots before the value 1, giving 0, ?, ?, 1, 2, 3, 4. The contents of the gap are
    // not checked, as no values were supplied for it.
    array.replaceItemsInRange(NMakeRange(1, 0), nullptr, 2);
    ASSERT_EQ(array.count(), 7u);
    EXPECT_EQ(array[3], 1);
    EXPECT_EQ(array[6], 4);
    // Closes over the 0 and the two unfilled slots, leaving 1, 2, 3, 4.
    array.replaceItemsInRange(NMakeRange(0, 3), nullptr, 0);
    EXPECT_EQ(array.count(), 4u);
    EXPECT_EQ(array[0], 1);
}

TEST(RawArray, ByteHash)
{
    struct Case {
        std::vector<unsigned char> bytes;
        uint64_t hash;
    };
    std::vector<unsigned char> sixteen(16), twenty(20, 0xAA);
    for (int i = 0; i < 16; ++i)
        sixteen[size_t(i)] = static_cast<unsigned char>(i + 1);
    // From 8 bytes on, the little-endian 8-byte words are XORed together and then with the byte
    // count. Shorter input leaves the count out: the single byte 0x41 hashes to 0x41, not to 0x41
    // ^ 1.
    const Case cases[] = {
        {{}, 0},
        {{0x41}, 0x41},
        {{0x01, 0x02, 0x03}, 0x030201},
        {{0x80}, 0x80},
        {{0, 0, 0, 0x80}, 0xFFFFFFFF80000000ULL}, // the 32-bit value is sign-extended
        {{0x01, 0, 0, 0, 0x10}, 0x11},            // byte 4 folds onto byte 0
        {{1, 2, 3, 4, 5, 6, 7, 8}, 0x0807060504030201ULL ^ 8},
        {sixteen, 0x0807060504030201ULL ^ 0x100F0E0D0C0B0A09ULL ^ 16},
        {twenty, 0 ^ 20ULL}, // two equal words cancel; the tail is ignored
    };
    for (const Case& c : cases) {
        NTRawArray<unsigned char> array;
        array.replaceItemsInRange(NMakeRange(0, 0), c.bytes.data(), c.bytes.size());
        EXPECT_EQ(array.hash(), c.hash) << c.bytes.size() << " bytes";
    }
    // Only the first 16 words count.
    std::vector<unsigned char> longer(200, 0);
    // Byte 128 opens the seventeenth 8-byte word, so the 1 has no effect and just the count of 200
    // remains.
    longer[128] = 1;
    NTRawArray<unsigned char> array;
    array.replaceItemsInRange(NMakeRange(0, 0), longer.data(), longer.size());
    EXPECT_EQ(array.hash(), 200u);
}

TEST(ConstructedArray, KeepsValuesAcrossResizes)
{
    // The local pointer and two slots give `text` a retain count of 3. Each slot that is removed
    // or cut off by a resize has to give its reference back at once, which takes the count to 2
    // and then to 1.
    NTArray<NSmartPtr<NString>> array;
    NSmartPtr<NString> text = NString::stringWithUTF8String("kept");
    NString* second = NSTR("second");
    array.addObject(text);
    array.addObject(second);
    array.addObject(text);
    EXPECT_EQ(text->retainCount(), 3);
    array.removeObject(text); // the first equal value only
    ASSERT_EQ(array.count(), 2u);
    EXPECT_EQ(array[0].get(), second);
    EXPECT_EQ(text->retainCount(), 2);
    array.resize(1);
    EXPECT_EQ(text->retainCount(), 1);
    NTArray<NSmartPtr<NString>> copy(array);
    EXPECT_EQ(copy[0].get(), second);
    array.resize(0);
    EXPECT_EQ(array.items(), nullptr);
}

namespace {

// A value that counts how often values of its kind are moved or copied.
struct CountedValue {
    // The declared copy operations suppress the implicit move operations, so a move of this type
    // also ends up in a counted copy.
    static inline uint64_t transfers = 0;
    int value = 0;
    CountedValue() = default;
    explicit CountedValue(int v) : value(v) {}
    CountedValue(const CountedValue& other) : value(other.value) { ++transfers; }
    CountedValue& operator=(const CountedValue& other)
    {
        value = other.value;
        ++transfers;
        return *this;
    }
};

} // namespace

// An array built value by value, as the readers build their lists, moves
// each value a constant number of times on average, not once per later
// value; reserving the count first moves none.
TEST(ConstructedArray, BuildingValueByValueMovesEachValueAFewTimes)
{
    constexpr int kValues = 20000;
    CountedValue::transfers = 0;
    NTArray<CountedValue> grown;
    for (int i = 0; i < kValues; ++i)
        grown.addObject(CountedValue(i));
    ASSERT_EQ(grown.count(), uint64_t(kValues));
    for (int i = 0; i < kValues; ++i)
        ASSERT_EQ(grown[uint64_t(i)].value, i);
    // Growing by one slot per append would copy about 200 million values here (20000 * 19999 / 2),
    // far over the limit of 80000.
    EXPECT_LT(CountedValue::transfers, uint64_t(4 * kValues));
    EXPECT_LT(grown.capacity(), uint64_t(2 * kValues));

    CountedValue::transfers = 0;
    NTArray<CountedValue> reserved;
    // With the room set aside first, appending must neither reallocate nor round the capacity up.
    reserved.reserve(kValues);
    for (int i = 0; i < kValues; ++i)
        reserved.addObject(CountedValue(i));
    EXPECT_EQ(reserved.capacity(), uint64_t(kValues));
    EXPECT_LE(CountedValue::transfers, uint64_t(2 * kValues)); // into the argument, then into the slot

    // Removing keeps the order and releases at once, with room to spare.
    NTArray<NSmartPtr<NString>> strings;
    NSmartPtr<NString> text = NString::stringWithUTF8String("held");
    for (int i = 0; i < 3; ++i)
        strings.addObject(text);
    strings.removeObjectAtIndex(1);
    EXPECT_EQ(strings.count(), 2u);
    EXPECT_EQ(text->retainCount(), 3);
}
