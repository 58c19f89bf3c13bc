/*
 * Checks NNumber from the outside: which calls hand back a shared object, which stored type a
 * value ends up in, and how conversion, text, equality, ordering and copying treat it. Most tests
 * build a number with a factory, hold it in an NSmartPtr and look at its address, retain count,
 * type or value. The cache of small numbers is the one piece of state that outlives a test, so the
 * tests that touch it either clean it first or measure counts relative to a starting value. Tables
 * list the edge cases, and their loops apply the same checks to each row.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>
#include <vector>

#include "NNumber.h"
#include "TestSupport.h"

using testsupport::utf8;

TEST(Number, SmallNumbersAreShared)
{
    // Holding the number keeps its address from being reused while the lines below compare it with
    // what the other factories return.
    NSmartPtr<NNumber> five = NNumber::numberWithInt(5);
    EXPECT_EQ(five.get(), NNumber::numberWithInt(5).get());
    EXPECT_EQ(five.get(), NNumber::numberWithUInt64(5).get());
    EXPECT_EQ(five.get(), NNumber::numberWithInteger(5).get());
    EXPECT_EQ(five.get(), NNumber::numberWithUnsignedChar(5).get());
    // 0 and 9 are the two ends of the shared range, checked across factories of different width.
    EXPECT_EQ(NNumber::numberWithInt(0).get(), NNumber::numberWithUInt(0).get());
    EXPECT_EQ(NNumber::numberWithInt(9).get(), NNumber::numberWithInt64(9).get());
    EXPECT_EQ(NNumber::numberWithBool(true).get(), NNumber::numberTrue().get());
    EXPECT_EQ(NNumber::numberWithBool(false).get(), NNumber::numberFalse().get());

    // Negative numbers, ten and up, floats and doubles are new every time.
    EXPECT_NE(NNumber::numberWithInt(-1).get(), NNumber::numberWithInt(-1).get());
    // Both temporaries live until the comparison is done, so the second object cannot land on a
    // freed first one. The addresses differ because there really are two objects. 10 is the first
    // value past the shared range.
    EXPECT_NE(NNumber::numberWithInt(10).get(), NNumber::numberWithInt(10).get());
    EXPECT_NE(NNumber::numberWithUnsignedChar(10).get(), NNumber::numberWithUnsignedChar(10).get());
    // A whole value does not make a double shared: 1.0 gets a new object each time although the
    // integer 1 lies in the shared range.
    EXPECT_NE(NNumber::numberWithDouble(1.0).get(), NNumber::numberWithDouble(1.0).get());
    EXPECT_NE(NNumber::numberWithFloat(1.0f).get(), NNumber::numberWithFloat(1.0f).get());

    // The cache keeps its own reference: a shared number survives its users.
    int32_t before = five->retainCount();
    {
        // Counts are taken relative to "before", since the cache holds a reference besides ours.
        // Asking again adds one reference, and leaving the block gives it back.
        NSmartPtr<NNumber> again = NNumber::numberWithInt(5);
        EXPECT_EQ(five->retainCount(), before + 1);
    }
    EXPECT_EQ(five->retainCount(), before);
}

TEST(Number, CleaningTheCacheMakesNewSharedNumbers)
{
    NSmartPtr<NNumber> seven = NNumber::numberWithInt(7);
    // The count includes the cache's reference, so cleaning has to lower it by exactly one.
    int32_t held = seven->retainCount();
    NNumber::cleanNNumberCache();
    // Our reference keeps the old object alive; the cache's went.
    EXPECT_EQ(seven->retainCount(), held - 1);
    NSmartPtr<NNumber> fresh = NNumber::numberWithInt(7);
    // "seven" is still alive here, so a new object cannot have its address. Were it released
    // first, the allocator might reuse the memory and the check would fail by chance.
    EXPECT_NE(fresh.get(), seven.get());
    // A second request finds the new object, so the cache refills itself after cleaning.
    EXPECT_EQ(fresh.get(), NNumber::numberWithInt(7).get());
    EXPECT_EQ(fresh->intValue(), 7);
    EXPECT_TRUE(fresh->isEqual(seven));
}

TEST(Number, SharedNumbersAreMadeOnceAcrossThreads)
{
    // Without an empty cache an earlier test could have left a 3 behind, and the threads would
    // merely read it instead of racing to create it.
    NNumber::cleanNNumberCache();
    // Sized before the threads start: each thread writes its own element and the vector never
    // reallocates under them. The joins below make those writes visible to the comparing loop.
    std::vector<NNumber*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = NNumber::numberWithInt(3).get(); });
    for (std::thread& thread : threads)
        thread.join();
    // The threads have dropped their own references by now, so these pointers are compared as
    // addresses and not followed.
    for (NNumber* number : seen)
        EXPECT_EQ(number, seen[0]);
}

TEST(Number, FactoriesNarrowToTheSmallestStoredType)
{
    struct Case {
        NSmartPtr<NNumber> number;
        NNumberType type;
    };
    // The rows sit on both sides of each type's limit. 2147483647 still fits a signed 32-bit
    // value, 2147483648 moves to unsigned 32-bit; -2147483648 stays at 32 bits, -2147483649 needs
    // 64. The input's own width does not decide: a 64-bit 2147483647 is stored as 32-bit.
    const Case cases[] = {
        {NNumber::numberWithBool(true), NNumberTypeBool},
        {NNumber::numberWithInt(-1), NNumberTypeInt32},
        {NNumber::numberWithUInt(2147483647u), NNumberTypeInt32},
        {NNumber::numberWithUInt(2147483648u), NNumberTypeUInt32},
        {NNumber::numberWithUInt(4294967295u), NNumberTypeUInt32},
        {NNumber::numberWithInteger(-2147483648LL), NNumberTypeInt32},
        {NNumber::numberWithInteger(-2147483649LL), NNumberTypeInt64},
        {NNumber::numberWithInteger(2147483647LL), NNumberTypeInt32},
        {NNumber::numberWithInteger(4294967296LL), NNumberTypeInt64},
        {NNumber::numberWithUInt64(2147483647u), NNumberTypeInt32},
        {NNumber::numberWithUInt64(2147483648u), NNumberTypeUInt32},
        {NNumber::numberWithUInt64(4294967294u), NNumberTypeUInt32},
        // 4294967295 itself is kept as unsigned 64-bit.
        {NNumber::numberWithUInt64(4294967295u), NNumberTypeUInt64},
        {NNumber::numberWithUInt64(UINT64_MAX), NNumberTypeUInt64},
        {NNumber::numberWithFloat(1.0f), NNumberTypeFloat},
        {NNumber::numberWithDouble(1.0), NNumberTypeDouble},
    };
    // The description is built only when a row fails, to show which value had the wrong type.
    for (const Case& c : cases)
        EXPECT_EQ(c.number->type(), c.type) << utf8(c.number->description());

    // The constructors narrow the same way.
    EXPECT_EQ(NNumber(uint32_t(7)).type(), NNumberTypeInt32);
    // 2^40 is 1099511627776, beyond both 32-bit types. The casts choose the constructor; a plain
    // literal might pick another overload.
    EXPECT_EQ(NNumber(int64_t(1) << 40).type(), NNumberTypeInt64);
    EXPECT_EQ(NNumber(uint64_t(4294967295u)).type(), NNumberTypeUInt64);
}

TEST(Number, TypeClassesAndFits)
{
    EXPECT_TRUE(NNumber::isIntegerType(NNumberTypeUInt64));
    // Bool is a class of its own, neither integer nor float, both in the static form that takes a
    // type and in the form asked of a number.
    EXPECT_FALSE(NNumber::isIntegerType(NNumberTypeBool));
    EXPECT_TRUE(NNumber::isFloatType(NNumberTypeFloat));
    EXPECT_FALSE(NNumber::isFloatType(NNumberTypeInt32));
    EXPECT_FALSE(NNumber::numberTrue()->isIntegerType());
    EXPECT_FALSE(NNumber::numberTrue()->isFloatType());

    EXPECT_TRUE(NNumber::numberWithInt(-5)->fitsInt());
    // 3000000000 is above the signed limit of 2147483647 but below 4294967296, so it fits the
    // unsigned type and not the signed one.
    EXPECT_FALSE(NNumber::numberWithUInt(3000000000u)->fitsInt());
    // The stored type counts as well as the value: a double of 1.0 does not fit although it is
    // whole.
    EXPECT_FALSE(NNumber::numberWithDouble(1.0)->fitsInt());

    // Zero is an unsigned 32-bit value; so is any integer up to 2^32 - 1,
    // whatever type it was stored as.
    EXPECT_TRUE(NNumber::numberWithInt(0)->fitsUInt());
    EXPECT_TRUE(NNumber::numberWithInt(12)->fitsUInt());
    EXPECT_TRUE(NNumber::numberWithUInt(3000000000u)->fitsUInt());
    EXPECT_TRUE(NNumber::numberWithInteger(3000000000LL)->fitsUInt());
    EXPECT_TRUE(NNumber::numberWithUInt64(4294967295u)->fitsUInt());
    // One past the last unsigned 32-bit value, so the limit itself is inclusive.
    EXPECT_FALSE(NNumber::numberWithUInt64(4294967296u)->fitsUInt());
    EXPECT_FALSE(NNumber::numberWithInt(-1)->fitsUInt());
    EXPECT_FALSE(NNumber::numberWithDouble(2.0)->fitsUInt());
}

TEST(Number, Conversions)
{
    NSmartPtr<NNumber> minusOne = NNumber::numberWithInt(-1);
    // The sign is carried into the upper half before the value is read as unsigned, so -1 becomes
    // 64 one bits and not 4294967295.
    EXPECT_EQ(minusOne->uint64Value(), UINT64_MAX);
    EXPECT_EQ(minusOne->uintValue(), UINT32_MAX);
    EXPECT_EQ(minusOne->int64Value(), -1);
    EXPECT_TRUE(minusOne->boolValue());

    NSmartPtr<NNumber> minus27 = NNumber::numberWithDouble(-2.7);
    // Fractions are cut off toward zero: -2.7 gives -2, where rounding or flooring would give -3.
    EXPECT_EQ(minus27->intValue(), -2);
    EXPECT_EQ(minus27->integerValue(), -2);
    // A negative double keeps its wrapped value here, 18446744073709551614, rather than being
    // clamped to 0.
    EXPECT_EQ(minus27->uint64Value(), uint64_t(-2));
    EXPECT_FLOAT_EQ(minus27->floatValue(), -2.7f);

    // Wide values keep their low 32 bits in the 32-bit conversions.
    NSmartPtr<NNumber> wide = NNumber::numberWithInteger(0x100000005LL);
    // 0x100000005 is 2^32 + 5; dropping the upper half leaves 5.
    EXPECT_EQ(wide->intValue(), 5);
    EXPECT_EQ(wide->uintValue(), 5u);
    EXPECT_EQ(wide->doubleValue(), 4294967301.0);
    NSmartPtr<NNumber> huge = NNumber::numberWithUInt64(UINT64_MAX);
    EXPECT_EQ(huge->int64Value(), -1);
    EXPECT_EQ(huge->uint64Value(), UINT64_MAX);
    // A double has 53 significant bits, so 2^64 - 1 rounds up to 2^64, the number written here.
    EXPECT_EQ(huge->doubleValue(), 18446744073709551616.0);
    // Widening must not go through a signed 32-bit value, which would turn 4000000000 into
    // -294967296.
    EXPECT_EQ(NNumber::numberWithUInt(4000000000u)->int64Value(), 4000000000LL);

    // Doubles out of range saturate instead of doing anything undefined.
    EXPECT_EQ(NNumber::numberWithDouble(1e30)->int64Value(), INT64_MAX);
    EXPECT_EQ(NNumber::numberWithDouble(1e30)->uint64Value(), UINT64_MAX);
    EXPECT_EQ(NNumber::numberWithDouble(-1e30)->int64Value(), INT64_MIN);
    // NaN has no nearest limit to saturate to, so it is given the fixed answer 0.
    EXPECT_EQ(NNumber::numberWithDouble(NAN)->int64Value(), 0);
    EXPECT_EQ(NNumber::numberWithFloat(3.9f)->uint64Value(), 3u);

    // Bools convert to 0 and 1; floats and doubles are true when not zero.
    EXPECT_EQ(NNumber::numberTrue()->doubleValue(), 1.0);
    EXPECT_EQ(NNumber::numberFalse()->intValue(), 0);
    EXPECT_TRUE(NNumber::numberWithDouble(0.25)->boolValue());
    EXPECT_FALSE(NNumber::numberWithDouble(0.0)->boolValue());
    // Negative zero has its sign bit set but compares equal to zero, so a test of the raw bits
    // would get this wrong.
    EXPECT_FALSE(NNumber::numberWithFloat(-0.0f)->boolValue());
    EXPECT_TRUE(NNumber::numberWithFloat(-3.0f)->boolValue());
}

TEST(Number, Text)
{
    EXPECT_EQ(utf8(NNumber::numberTrue()->stringValue()), "true");
    EXPECT_EQ(utf8(NNumber::numberFalse()->description()), "false");
    EXPECT_EQ(utf8(NNumber::numberWithInt(3)->stringValue()), "3");
    EXPECT_EQ(utf8(NNumber::numberWithInt(-42)->stringValue()), "-42");
    // Floats and doubles print with six decimals, whether or not the value needs them.
    EXPECT_EQ(utf8(NNumber::numberWithFloat(2.5f)->stringValue()), "2.500000");
    EXPECT_EQ(utf8(NNumber::numberWithDouble(1.5)->description()), "1.500000");
    EXPECT_EQ(utf8(NNumber::numberWithInteger(-4294967296LL)->stringValue()), "-4294967296");
    // The two unsigned rows would read "-2" and "-1" if formatted as signed values of the same
    // width.
    EXPECT_EQ(utf8(NNumber::numberWithUInt(4294967294u)->stringValue()), "4294967294");
    EXPECT_EQ(utf8(NNumber::numberWithUInt64(UINT64_MAX)->stringValue()), "18446744073709551615");
}

TEST(Number, EqualityFollowsKindAndValue)
{
    struct Case {
        NSmartPtr<NNumber> a, b;
        bool equal;
    };
    // Integers, floating-point values and bools are separate kinds, and values are compared within
    // a kind whatever the width. 0.5 is exact in both float and double, so that pair is equal;
    // 0.1f widens to about 0.100000001, which is not the double 0.1. -1 and UINT64_MAX share their
    // 64 bits yet differ in value.
    const Case cases[] = {
        {NNumber::numberWithInt(1), NNumber::numberWithDouble(1.0), false},
        {NNumber::numberWithFloat(0.5f), NNumber::numberWithDouble(0.5), true},
        {NNumber::numberWithFloat(1.5f), NNumber::numberWithDouble(1.5), true},
        {NNumber::numberWithFloat(0.1f), NNumber::numberWithDouble(0.1), false},
        {NNumber::numberWithUInt(3000000000u), NNumber::numberWithInteger(3000000000LL), true},
        {NNumber::numberWithUInt64(4294967295u), NNumber::numberWithUInt(4294967295u), true},
        {NNumber::numberWithInt(-1), NNumber::numberWithUInt64(UINT64_MAX), false},
        {NNumber::numberTrue(), NNumber::numberWithInt(1), false},
        {NNumber::numberTrue(), NNumber::numberWithBool(true), true},
        {NNumber::numberWithDouble(NAN), NNumber::numberWithDouble(NAN), false},
        {NNumber::numberWithDouble(0.0), NNumber::numberWithDouble(-0.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.a->description()) + " / " + utf8(c.b->description()));
        EXPECT_EQ(c.a->isEqual(c.b), c.equal);
        // Asked in both directions, because the two sides may have different stored types and the
        // answer must not depend on which one is the receiver.
        EXPECT_EQ(c.b->isEqual(c.a), c.equal);
        // Equal numbers must hash alike, or dictionaries lose them.
        if (c.equal) {
            // Zero and negative zero are the telling row: their bits differ, so hashing the raw
            // bits would separate them. Unequal pairs are left out, since they may share a hash.
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    NSmartPtr<NNumber> number = NNumber::numberWithInt(12);
    EXPECT_TRUE(number->isEqual(number));
    // Null and objects of another class are unequal; a string with the text "12" is not taken for
    // the number 12.
    EXPECT_FALSE(number->isEqual(nullptr));
    EXPECT_FALSE(number->isEqual(NString::stringWithUTF8String("12")));
}

TEST(Number, CompareOrdersByValue)
{
    struct Case {
        NSmartPtr<NNumber> a, b;
        int order;
    };
    // Unlike isEqual, compare crosses kinds: 2.0 against 2 gives 0 here, while isEqual tells an
    // integer 1 from a double 1.0. A result of 0 therefore does not promise equality.
    const Case cases[] = {
        {NNumber::numberWithInt(1), NNumber::numberWithDouble(1.5), -1},
        {NNumber::numberWithDouble(2.0), NNumber::numberWithInt(2), 0},
        {NNumber::numberWithInt(-3), NNumber::numberWithInt(2), -1},
        {NNumber::numberWithInteger(-5000000000LL), NNumber::numberWithInteger(-4000000000LL), -1},
        // Unsigned values above the signed range are large, not negative.
        {NNumber::numberWithUInt64(UINT64_MAX), NNumber::numberWithInt(-1), 1},
        {NNumber::numberWithUInt64(UINT64_MAX), NNumber::numberWithInteger(INT64_MAX), 1},
        {NNumber::numberWithUInt64(9223372036854775808ULL), NNumber::numberWithUInt64(UINT64_MAX), -1},
        {NNumber::numberWithUInt(4294967295u), NNumber::numberWithUInt64(4294967295u), 0},
        {NNumber::numberFalse(), NNumber::numberTrue(), -1},
        // A NaN orders after every number and equals another NaN.
        {NNumber::numberWithDouble(NAN), NNumber::numberWithDouble(INFINITY), 1},
        {NNumber::numberWithInt(7), NNumber::numberWithFloat(NAN), -1},
        {NNumber::numberWithDouble(NAN), NNumber::numberWithFloat(NAN), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.a->description()) + " / " + utf8(c.b->description()));
        EXPECT_EQ(c.a->compare(c.b), c.order);
        // Swapping the sides must flip the sign, as sorting needs: 1 against 1.5 gives -1, and 1.5
        // against 1 gives 1.
        EXPECT_EQ(c.b->compare(c.a), -c.order);
    }
}

// GoogleTest runs suites named "DeathTest" before the others, so the child process starts before
// tests here have created threads.
TEST(NumberDeathTest, CompareWithNullAsserts)
{
    // EXPECT_DEATH matches its pattern against the child's standard error, so the assertion text
    // has to be sent there.
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NNumber> number = NNumber::numberWithInt(1);
    EXPECT_DEATH(number->compare(nullptr), "NULL!");
}

TEST(Number, CopiesAreNewNumbersOfTheSameValue)
{
    NSmartPtr<NNumber> shared = NNumber::numberWithInt(4);
    NSmartPtr<NNumber> copied = shared->tCopy<NNumber>();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.get(), shared.get());
    // A count of 1 shows that the copy belongs to this pointer alone; an object taken from the
    // cache would carry the cache's reference too.
    EXPECT_EQ(copied->retainCount(), 1);
    EXPECT_TRUE(copied->isEqual(shared));

    const NSmartPtr<NNumber> originals[] = {
        NNumber::numberTrue(),
        NNumber::numberWithInteger(-7000000000LL),
        NNumber::numberWithFloat(0.25f),
        NNumber::numberWithDouble(-1e300),
        NNumber::numberWithUInt(3000000000u),
        NNumber::numberWithUInt64(UINT64_MAX),
    };
    for (const NSmartPtr<NNumber>& original : originals) {
        NSmartPtr<NNumber> copy = original->mCopy<NNumber>();
        ASSERT_TRUE(copy);
        // Checked apart from equality, because isEqual accepts differing widths and would miss a
        // copy stored in another type.
        EXPECT_EQ(copy->type(), original->type());
        EXPECT_TRUE(copy->isEqual(original)) << utf8(original->description());
    }
}
