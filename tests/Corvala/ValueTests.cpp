/*
 * Tests value objects that keep raw bytes together with a type string, and the shared null object.
 * The type string fixes how many bytes a value holds, and the typed accessors return the stored
 * record only when the string fits them, otherwise zero. Equality compares both bytes and type,
 * while the hash follows the bytes alone. Creating a value whose length or type string is wrong
 * ends the process, so those cases run as death tests.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "NNull.h"
#include "NNumber.h"
#include "NValue.h"
#include "TestSupport.h"

using testsupport::utf8;

TEST(Value, CountSizeCType)
{
    struct Case {
        const char* type;
        int64_t size;
    };
    // Sizes are plain sums without alignment padding: "{X=ci}" is 1 + 4 = 5, and the nested
    // "{Outer={Inner=ss}d}" is 2 + 2 + 8 = 12. A string must hold exactly one complete type, so
    // "ii" and "{X=i}i" give -1. Void has the valid size 0, which is distinct from the -1 of an
    // error. A record needs a name that does not begin with a digit.
    const Case cases[] = {
        {"{NRange=LL}", 16},
        {"^v", 8},
        {"{X=ci}", 5},
        {"ii", -1},
        {"{=i}", -1},
        {"c", 1},
        {"C", 1},
        {"B", 1},
        {"s", 2},
        {"S", 2},
        {"i", 4},
        {"I", 4},
        {"f", 4},
        {"l", 8},
        {"L", 8},
        {"q", 8},
        {"Q", 8},
        {"d", 8},
        {"*", 8},
        {"v", 0},
        {"^{X=ci}", 8},
        {"^^i", 8},
        {"{Outer={Inner=ss}d_}", -1},
        {"{Outer={Inner=ss}d}", 12},
        {"{_a1=c}", 1},
        {"{1a=c}", -1},
        {"{X-Y=c}", -1},
        {"{X", -1},
        {"{X=i", -1},
        {"{X=i}i", -1},
        {"^", -1},
        {"", -1},
        {"x", -1},
        {"{X=x}", -1},
        {NPoint::cType(), 16},
        {NSize::cType(), 16},
        {NRect::cType(), 32},
        {NIntPoint::cType(), 16},
        {NIntSize::cType(), 16},
        {NIntRect::cType(), 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NValue::countSizeCType(c.type), c.size) << c.type;
    EXPECT_EQ(NValue::countSizeCType(nullptr), -1);
}

TEST(Value, RecordsRoundTripWithTheirTypes)
{
    NRect rect = {{1.5, -2.25}, {100.0, 0.125}};
    NSmartPtr<NValue> rectValue = NValue::valueWithRect(rect);
    EXPECT_STREQ(rectValue->cType(), "{NRect=dddd}");
    EXPECT_TRUE(NRectEqualsNRect(rectValue->rectValue(), rect));

    NSmartPtr<NValue> point = NValue::valueWithPoint(NPoint{3.0, 4.0});
    EXPECT_STREQ(point->cType(), "{NPoint=dd}");
    EXPECT_EQ(point->pointValue().y, 4.0);
    NSmartPtr<NValue> size = NValue::valueWithSize(NSize{5.0, 6.0});
    EXPECT_STREQ(size->cType(), "{NSize=dd}");
    EXPECT_EQ(size->sizeValue().width, 5.0);

    // The extreme values would be damaged by a detour through 32-bit integers or doubles.
    NIntRect intRect = {{-1, INT64_MIN}, {INT64_MAX, 7}};
    NSmartPtr<NValue> intRectValue = NValue::valueWithIntRect(intRect);
    EXPECT_STREQ(intRectValue->cType(), "{NIntRect=LLLL}");
    NIntRect back = intRectValue->intRectValue();
    EXPECT_EQ(memcmp(&back, &intRect, sizeof(back)), 0);
    EXPECT_EQ(NValue::valueWithIntPoint(NIntPoint{8, 9})->intPointValue().y, 9);
    EXPECT_EQ(NValue::valueWithIntSize(NIntSize{10, 11})->intSizeValue().width, 10);

    NRange range = {UINT64_MAX, 3};
    NSmartPtr<NValue> rangeValue = NValue::valueWithRange(range);
    EXPECT_TRUE(NEqualRanges(rangeValue->rangeValue(), range));

    int anything = 0;
    NSmartPtr<NValue> pointer = NValue::valueWithPointer(&anything);
    EXPECT_STREQ(pointer->cType(), "^v");
    EXPECT_EQ(pointer->pointerValue(), &anything);

    // value() copies all stored bytes.
    NRange copied = {0, 0};
    // The call takes no size, so the target must have room for the whole stored record, here 16
    // bytes.
    rangeValue->value(&copied);
    EXPECT_TRUE(NEqualRanges(copied, range));
}

TEST(Value, AccessorsOfAnotherTypeGiveZero)
{
    // A 5-byte record must not be read as 16 or 32 bytes.
    const unsigned char bytes[5] = {1, 2, 3, 4, 5};
    NSmartPtr<NValue> small = NValue::valueWithBytes(bytes, 5, "{X=ci}");
    EXPECT_EQ(small->rangeValue().location, 0u);
    EXPECT_EQ(small->rectValue().size.height, 0.0);
    EXPECT_EQ(small->intRectValue().size.height, 0);
    EXPECT_EQ(small->pointerValue(), nullptr);

    // Same size, other type: still zero.
    NSmartPtr<NValue> range = NValue::valueWithRange(NRange{4, 5});
    EXPECT_EQ(range->pointValue().x, 0.0);
    // Size alone cannot decide: reading the range's bytes as an integer size would give a width of
    // 4.
    EXPECT_EQ(range->intSizeValue().width, 0);
    NSmartPtr<NValue> point = NValue::valueWithPoint(NPoint{1.0, 2.0});
    EXPECT_EQ(point->sizeValue().width, 0.0);
    EXPECT_EQ(point->rangeValue().length, 0u);

    // Any pointer type reads as a pointer.
    int target = 0;
    // The value stores the eight bytes of the pointer variable itself, hence the address of the
    // pointer and not of the int.
    int* pointer = &target;
    EXPECT_EQ(NValue::valueWithBytes(&pointer, 8, "^i")->pointerValue(), &target);
}

TEST(Value, EqualityAndHash)
{
    NSmartPtr<NValue> a = NValue::valueWithRange(NRange{1, 2});
    NSmartPtr<NValue> b = NValue::valueWithRange(NRange{1, 2});
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(NValue::valueWithRange(NRange{1, 3})));
    // Same bytes, other type.
    EXPECT_FALSE(a->isEqual(NValue::valueWithIntPoint(NIntPoint{1, 2})));
    EXPECT_FALSE(a->isEqual(NNumber::numberWithInt(1)));
    EXPECT_FALSE(a->isEqual(nullptr));

    // The byte-array hash: from 8 bytes on the XOR of the little-endian
    // words and the count; below, the bytes folded into 32 bits.
    EXPECT_EQ(a->hash(), (1u ^ 2u) ^ 16u);
    // The fifth byte lands on the lowest position again, where the result has 0x05; XOR with the
    // 0x01 already there would give 0x04.
    const unsigned char five[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    EXPECT_EQ(NValue::valueWithBytes(five, 5, "{X=ci}")->hash(), 0x04030205u);
    // The 32-bit result is sign-extended to 64 bits, so a set top bit fills the upper half with
    // ones.
    const unsigned char high[4] = {0, 0, 0, 0x80};
    EXPECT_EQ(NValue::valueWithBytes(high, 4, "i")->hash(), 0xFFFFFFFF80000000ull);
    // Void has size 0, so a null pointer with length 0 is a valid, empty value.
    EXPECT_EQ(NValue::valueWithBytes(nullptr, 0, "v")->hash(), 0u);

    NSmartPtr<NValue> copied = a->tCopy<NValue>();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied.get(), a.get());
    EXPECT_TRUE(copied->isEqual(a));
    EXPECT_STREQ(copied->cType(), "{NRange=LL}");
}

TEST(Value, Descriptions)
{
    struct Case {
        NSmartPtr<NValue> value;
        const char* text;
    };
    const unsigned char bytes[5] = {0};
    // The dot separates two fields and is not a decimal point: the first row is location
    // 4294967296 (2^32) and length 2, and a 32-bit print would show the location as 0. Doubles
    // print with six decimals. A record of no known type falls back to its type string and size.
    const Case cases[] = {
        // 64-bit fields print whole.
        {NValue::valueWithRange(NRange{4294967296ull, 2}), "<NValue: NRange 4294967296.2>"},
        {NValue::valueWithPoint(NPoint{1.5, -2.0}), "<NValue: NPoint 1.500000.-2.000000>"},
        {NValue::valueWithSize(NSize{3.0, 4.0}), "<NValue: NSize 3.000000.4.000000>"},
        {NValue::valueWithRect(NRect{{1, 2}, {3, 4}}), "<NValue: NRect 1.000000.2.000000 3.000000.4.000000>"},
        {NValue::valueWithIntPoint(NIntPoint{-5000000000LL, 6}), "<NValue: NIntPoint -5000000000.6>"},
        {NValue::valueWithIntSize(NIntSize{7, 8}), "<NValue: NIntSize 7.8>"},
        {NValue::valueWithIntRect(NIntRect{{1, 2}, {3, 4}}), "<NValue: NIntRect 1.2 3.4>"},
        {NValue::valueWithPointer(reinterpret_cast<void*>(0xabc)), "<NValue: ptr 0x00000abc>"},
        {NValue::valueWithBytes(bytes, 5, "{X=ci}"), "<NValue: type {X=ci} size 5>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(c.value->description()), c.text);
}

TEST(ValueDeathTest, LengthMustMatchTheType)
{
    // Death tests match their pattern against the standard error of the dying process, so the
    // messages must be sent there first.
    testsupport::routeDebugOutputToStderr();
    const unsigned char bytes[16] = {0};
    EXPECT_DEATH(NValue::valueWithBytes(bytes, 8, "{NRange=LL}"), "cType length mismatch");
    // The malformed "ii" has size -1, which no real length equals, so it ends in the mismatch
    // message too.
    EXPECT_DEATH(NValue::valueWithBytes(bytes, 8, "ii"), "cType length mismatch");
    // This constructor gets no length and must take it from the type, so a malformed string has
    // its own message.
    EXPECT_DEATH(NNew<NValue>(bytes, "{=i}"), "malformed cType");
}

TEST(Null, SharedAndOnlyEqualToItself)
{
    NSmartPtr<NNull> null = NNull::null();
    ASSERT_TRUE(null);
    EXPECT_EQ(null.get(), NNull::null().get());
    EXPECT_TRUE(null->isEqual(NNull::null()));
    // The number zero is not null, even though null's hash is 0.
    EXPECT_FALSE(null->isEqual(NNumber::numberWithInt(0)));
    EXPECT_FALSE(null->isEqual(nullptr));
    EXPECT_EQ(null->hash(), 0u);
    EXPECT_EQ(utf8(null->description()), "NNull");
    EXPECT_EQ(NQueryClass<NNull>(static_cast<NObject*>(null.get())), null.get());
}

TEST(Value, ConstructedFromByteArraysAsTheyAre)
{
    NRange range = NMakeRange(3, 4);
    NTRawArray<unsigned char> bytes;
    // Replacing the empty range at 0 inserts the bytes into the empty array.
    bytes.replaceItemsInRange(NMakeRange(0, 0), reinterpret_cast<const unsigned char*>(&range), sizeof(range));
    NTRawArray<unsigned char> type;
    // Twelve bytes are the eleven characters and the terminating zero, which cType() needs to be
    // read as a C string.
    type.replaceItemsInRange(NMakeRange(0, 0), reinterpret_cast<const unsigned char*>("{NRange=LL}"), 12);
    NSmartPtr<NValue> value = NNew<NValue>(bytes, type);
    EXPECT_STREQ(value->cType(), "{NRange=LL}");
    EXPECT_EQ(value->rangeValue().location, 3u);
    EXPECT_TRUE(value->isEqual(NValue::valueWithRange(range)));
    // The type does not enter the hash, so values with the same bytes but different types share a
    // hash and are told apart by isEqual.
    EXPECT_EQ(value->hash(), bytes.hash());
    NSmartPtr<NValue> copied = value->tCopy<NValue>();
    EXPECT_TRUE(copied->isEqual(value));
}
