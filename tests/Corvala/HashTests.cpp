// Hashes of the value classes: equal objects hash alike whatever their
// representation (constant or made, mutable or not, decoded from any
// encoding, numbers of any stored type), so dictionaries and sets find
// them; and the keyed hashes take all of their input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NArray.h"
#include "NConstData.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NMutableDictionary.h"
#include "NMutableSet.h"
#include "NNumber.h"
#include "NSet.h"
#include "NString.h"

namespace {

// The size is passed along explicitly, so zero bytes inside UTF-16 text do not end it.
NSmartPtr<NString> fromBytes(const std::string& bytes, NStringEncoding encoding)
{
    return NString::stringWithBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), encoding);
}

} // namespace

// Builds the same values by different routes, then checks each pair for equality both ways, equal
// hashes and dictionary lookup. Containers are filled with members that are themselves in
// different forms, so a container's hash agrees only if its members' hashes do.
TEST(Hashing, EqualObjectsHashAlikeAcrossRepresentations)
{
    // "Grüße" as UTF-8, UTF-16 of either byte order, a mutable string and a
    // copy of one.
    NSmartPtr<NString> utf8 = fromBytes("Gr\xC3\xBC\xC3\x9F"
                                        "e",
                                        NUTF8StringEncoding);
    // The count of 10 is needed: built from the literal alone, the string would stop at the first
    // zero byte and hold just "G".
    NSmartPtr<NString> littleEndian =
        fromBytes(std::string("G\0r\0\xFC\0\xDF\0e\0", 10), NUTF16LittleEndianStringEncoding);
    NSmartPtr<NString> bigEndian = fromBytes(std::string("\0G\0r\0\xFC\0\xDF\0e", 10), NUTF16BigEndianStringEncoding);
    NSmartPtr<NMutableString> built = NMutableString::mutableString();
    built->appendUTF8("Gr\xC3\xBC");
    // The literal is split because a hex escape takes every hex digit after it; joined, the final
    // e would become part of \x9F.
    built->appendUTF8("\xC3\x9F"
                      "e");
    NSmartPtr<NString> frozen = built->tCopy<NString>();

    std::vector<unsigned char> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    NSmartPtr<NData> constant = NData::dataWithBytes(bytes.data(), bytes.size());
    NSmartPtr<NMutableData> grown = NMutableData::mutableData();
    // Filling in two steps gives the same 300 bytes as the constant data, so the hash must not
    // depend on how the buffer grew.
    grown->appendBytes(bytes.data(), 100);
    grown->appendBytes(bytes.data() + 100, 200);

    NSmartPtr<NArray> array = NArray::arrayWithObjectsS(NNumber::numberWithInt(1).get(), NSTR("key"), utf8.get());
    NSmartPtr<NMutableArray> mutableArray = NMutableArray::mutableArray();
    mutableArray->addObject(NNumber::numberWithUInt64(1));
    mutableArray->addObject(NString::stringWithUTF8String("key"));
    mutableArray->addObject(bigEndian);

    // Both dictionaries end up with the same 41 entries. The numbered keys go in from opposite
    // ends, and the last entry has an equal key and an equal array in different representations.
    // The object comes first in the call, the key second.
    NSmartPtr<NMutableDictionary> forward = NMutableDictionary::mutableDictionary();
    NSmartPtr<NMutableDictionary> backward = NMutableDictionary::mutableDictionary();
    for (int i = 0; i < 40; ++i) {
        forward->setObjectForKey(NNumber::numberWithInt(i), NString::stringWithFormat("k%d", i));
        backward->setObjectForKey(NNumber::numberWithInt64(39 - i), NString::stringWithFormat("k%d", 39 - i));
    }
    forward->setObjectForKey(array, littleEndian);
    backward->setObjectForKey(mutableArray, frozen);
    // Copied only after the last entry is in, since it is later compared with the full dictionary.
    NSmartPtr<NDictionary> immutable = forward->tCopy<NDictionary>();

    NSmartPtr<NSet> set = NNew<NSet>();
    NSmartPtr<NMutableSet> mutableSet = NMutableSet::mutableSet();
    NSmartPtr<NMutableSet> reversedSet = NMutableSet::mutableSet();
    // The values run from 0x7FFFFFF0 to 0x8000000D and cross 2^31 at i = 16. From there a hash
    // that read the unsigned 32-bit value as signed would differ from the 64-bit one.
    for (int i = 0; i < 30; ++i) {
        mutableSet->addObject(NNumber::numberWithUInt(uint32_t(i) + 0x7FFFFFF0u));
        reversedSet->addObject(NNumber::numberWithInt64(int64_t(29 - i) + 0x7FFFFFF0));
    }
    NSmartPtr<NSet> frozenSet = mutableSet->tCopy<NSet>();

    struct Pair {
        const char* what;
        NSmartPtr<NObject> a, b;
    };
    // The numeric rows compare values, not stored bits. 0.0 and -0.0 are equal but differ in the
    // sign bit, so hashing the raw bits would separate them; 1.5 is exact as both float and
    // double.
    const Pair pairs[] = {
        {"constant and decoded text", NSTR("key"), NString::stringWithUTF8String("key")},
        {"UTF-8 and UTF-16 little-endian", utf8, littleEndian},
        {"UTF-8 and UTF-16 big-endian", utf8, bigEndian},
        {"decoded and built text", utf8, built},
        {"built text and its copy", built, frozen},
        {"empty constant and empty mutable text", NString::string(), NMutableString::mutableString()},
        {"constant and mutable data", constant, grown},
        {"arrays of equal members in other forms", array, mutableArray},
        {"dictionaries filled in other orders", forward, backward},
        {"mutable and immutable dictionary", forward, immutable},
        {"sets filled in other orders", mutableSet, reversedSet},
        {"mutable and immutable set", mutableSet, frozenSet},
        {"empty sets", set, NMutableSet::mutableSet()},
        {"int32 and uint64", NNumber::numberWithInt(5), NNumber::numberWithUInt64(5)},
        {"uint32 2^31 and int64 2^31", NNumber::numberWithUInt(0x80000000u), NNumber::numberWithInt64(0x80000000LL)},
        {"int32 -1 and int64 -1", NNumber::numberWithInt(-1), NNumber::numberWithInt64(-1)},
        {"float and double 1.5", NNumber::numberWithFloat(1.5f), NNumber::numberWithDouble(1.5)},
        {"0.0 and -0.0", NNumber::numberWithDouble(0.0), NNumber::numberWithDouble(-0.0)},
        {"dates at 0 and -0", NDate::dateWithTimeIntervalSinceReferenceDate(0.0),
         NDate::dateWithTimeIntervalSinceReferenceDate(-0.0)},
    };
    // Equality is asserted first, since equal hashes are only required of equal objects, and in
    // both directions because each side may use its own class's comparison.
    for (const Pair& pair : pairs) {
        ASSERT_TRUE(pair.a && pair.b) << pair.what;
        ASSERT_TRUE(pair.a->isEqual(pair.b.get())) << pair.what;
        ASSERT_TRUE(pair.b->isEqual(pair.a.get())) << pair.what;
        EXPECT_EQ(pair.a->hash(), pair.b->hash()) << pair.what;
    }

    // And each finds the other in a dictionary.
    NSmartPtr<NMutableDictionary> table = NMutableDictionary::mutableDictionary();
    // Some keys are equal to one another: utf8 opens three pairs and built another. The lookup
    // below therefore checks only that something is found, not which index.
    for (size_t i = 0; i < std::size(pairs); ++i)
        table->setObjectForKey(NNumber::numberWithInt64(int64_t(i)), pairs[i].a);
    for (size_t i = 0; i < std::size(pairs); ++i)
        EXPECT_TRUE(table->objectForKey(pairs[i].b)) << pairs[i].what;
}

// Texts and data hash every unit or byte, wherever two of one length differ.
TEST(Hashing, TextsAndDataDifferingAnywhereHashApart)
{
    // 4096 bytes and 2048 UTF-16 units take the same space, so one list of positions serves both.
    std::vector<unsigned char> bytes(4096, 'x');
    NSmartPtr<NData> base = NData::dataWithBytes(bytes.data(), bytes.size());
    std::u16string units(2048, u'x');
    NSmartPtr<NString> text = NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(units.data()), 2048);
    // Each round changes one element in a fresh copy, at the start, at the last unit or in
    // between. A hash that sampled only part of a long input would miss some of these. The byte
    // offset is doubled, so unit 1000 matches byte 2000.
    for (size_t at : {size_t(0), size_t(7), size_t(127), size_t(128), size_t(1000), size_t(2047)}) {
        std::vector<unsigned char> changed = bytes;
        changed[at * 2] = 'y';
        EXPECT_NE(NData::dataWithBytes(changed.data(), changed.size())->hash(), base->hash()) << at;
        std::u16string other = units;
        other[at] = u'y';
        EXPECT_NE(NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(other.data()), 2048)->hash(),
                  text->hash())
            << at;
    }
}
