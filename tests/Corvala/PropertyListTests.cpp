// Binary property lists: the writer's bytes, de-duplication, the reader's
// checks on malformed lists, and round trips through Python's plistlib.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "CollidingKeys.h"
#include "MemoryStreams.h"
#include "NArray.h"
#include "NDataOutputStream.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NMutableData.h"
#include "NNull.h"
#include "NNumber.h"
#include "NPropertyList.h"
#include "NPropertyListWriter.h"
#include "NSet.h"
#include "NString.h"
#include "NValue.h"
#include "SanitizerBuild.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::readFile;
using testsupport::runPython;
using testsupport::str;
using testsupport::TemporaryDirectory;
using testsupport::toHex;
using testsupport::writeFile;

namespace {

std::string listDataBytes(NData* data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string();
}

std::string listBytes(NObject* root, bool unique = true)
{
    NSmartPtr<NMutableData> data = NPropertyList::dataWithPropertyList(root, unique);
    EXPECT_TRUE(data);
    return listDataBytes(data.get());
}

NSmartPtr<NObject> readList(const std::string& bytes)
{
    return NPropertyList::propertyListWithBytes(bytes.data(), bytes.size());
}

uint64_t bigEndian(const std::string& bytes, size_t offset, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | uint8_t(bytes[offset + i]);
    return value;
}

struct Trailer {
    uint64_t offsetIntSize, objectRefSize, numObjects, topObject, offsetTableOffset;
};

Trailer trailerOf(const std::string& bytes)
{
    size_t t = bytes.size() - 32;
    return {uint8_t(bytes[t + 6]), uint8_t(bytes[t + 7]), bigEndian(bytes, t + 8, 8), bigEndian(bytes, t + 16, 8),
            bigEndian(bytes, t + 24, 8)};
}

// A list of the given encoded objects, object 0 the root, with references
// `refSize` bytes wide (the objects carry them already) and one-byte,
// two-byte or four-byte offsets as the size needs.
std::string buildList(const std::vector<std::string>& objects, uint8_t refSize = 1)
{
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    uint64_t tableOffset = out.size();
    uint8_t width = tableOffset < 256 ? 1 : (tableOffset < 65536 ? 2 : 4);
    for (uint64_t offset : offsets)
        for (int i = width - 1; i >= 0; --i)
            out.push_back(char(offset >> (8 * i)));
    std::string trailer(32, '\0');
    trailer[6] = char(width);
    trailer[7] = char(refSize);
    for (int i = 0; i < 8; ++i) {
        trailer[8 + i] = char(uint64_t(objects.size()) >> (56 - 8 * i));
        trailer[24 + i] = char(tableOffset >> (56 - 8 * i));
    }
    return out + trailer;
}

// A list whose root is the very last byte of the buffer (the low byte of the
// offset-table offset, which the padding before the table makes `marker`), so
// that whatever the marker says follows lies outside the buffer.
std::string markerAtTheLastByte(uint8_t marker)
{
    std::string bytes = buildList({std::string(marker - 8, '\x09')});
    bytes[bytes.size() - 33] = char(bytes.size() - 1);
    return bytes;
}

// `count` arrays, each holding the next one twice, then a one-letter string:
// 2^(count + 1) - 1 objects to a walk that does not notice the sharing.
// `first` is the number of the first array.
std::vector<std::string> doublingLevels(int count, int first = 0)
{
    std::vector<std::string> levels;
    for (int i = 0; i < count; ++i)
        levels.push_back(std::string("\xA2", 1) + char(first + i + 1) + char(first + i + 1));
    levels.push_back("\x51z");
    return levels;
}

std::string hexBytes(const std::string& hex)
{
    std::vector<unsigned char> bytes = testsupport::fromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// A canonical text of a tree, written the same way by the Python script
// below, so that the two sides compare as text: integers by value, reals
// by their double bits, dates in microseconds since 2001, data and strings
// as hexadecimal (strings of their UTF-8), dictionaries with their entries
// sorted, and the null object as "n".
std::string canonical(NObject* object)
{
    if (!object || NQueryClass<NNull>(object))
        return "n";
    if (NNumber* number = NQueryClass<NNumber>(object)) {
        switch (number->type()) {
        case NNumberTypeBool:
            return number->boolValue() ? "b:1" : "b:0";
        case NNumberTypeFloat:
        case NNumberTypeDouble: {
            double value = number->doubleValue();
            uint64_t bits;
            memcpy(&bits, &value, 8);
            char hex[17];
            snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(bits));
            return std::string("r:") + hex;
        }
        case NNumberTypeUInt64:
            return "i:" + std::to_string(number->uint64Value());
        default:
            return "i:" + std::to_string(number->int64Value());
        }
    }
    if (NDate* date = NQueryClass<NDate>(object))
        return "d:" + std::to_string(std::llround(date->diffTimeIntervalSinceReferenceDate() * 1e6));
    if (NString* string = NQueryClass<NString>(object)) {
        std::string text = testsupport::utf8(string);
        return "s:" + toHex(text.data(), text.size());
    }
    if (NData* data = NQueryClass<NData>(object))
        return "x:" + toHex(data->bytes(), data->length());
    if (NArray* array = NQueryClass<NArray>(object)) {
        std::string out = "[";
        for (uint64_t i = 0; i < array->count(); ++i)
            out += (i ? "," : "") + canonical(array->objectAtIndexNR(i));
        return out + "]";
    }
    if (NDictionary* dictionary = NQueryClass<NDictionary>(object)) {
        std::vector<std::string> entries;
        NSmartPtr<NArray> keys = dictionary->allKeys();
        for (uint64_t i = 0; i < keys->count(); ++i) {
            NObject* key = keys->objectAtIndexNR(i);
            entries.push_back(canonical(key) + "=" + canonical(dictionary->objectForKey(key).get()));
        }
        std::sort(entries.begin(), entries.end());
        std::string out = "{";
        for (size_t i = 0; i < entries.size(); ++i)
            out += (i ? "," : "") + entries[i];
        return out + "}";
    }
    return std::string("?") + object->className();
}

const char* const kPythonCanonical = R"(
import datetime, plistlib, struct, sys
def canon(o):
    if o is None or isinstance(o, plistlib.UID): return 'n'
    if isinstance(o, bool): return 'b:%d' % o
    if isinstance(o, int): return 'i:%d' % o
    if isinstance(o, float): return 'r:' + struct.pack('>d', o).hex()
    if isinstance(o, datetime.datetime):
        return 'd:%d' % ((o - datetime.datetime(2001, 1, 1)) // datetime.timedelta(microseconds=1))
    if isinstance(o, bytes): return 'x:' + o.hex()
    if isinstance(o, str): return 's:' + o.encode('utf-8', 'surrogatepass').hex()
    if isinstance(o, list): return '[' + ','.join(canon(x) for x in o) + ']'
    if isinstance(o, dict): return '{' + ','.join(sorted(canon(k) + '=' + canon(v) for k, v in o.items())) + '}'
    raise TypeError(type(o))
)";

// Every kind the format holds except sets (which plistlib does not know),
// with enough objects and bytes for two-byte references and four-byte offsets.
NSmartPtr<NObject> mixedTree()
{
    NTArray<NSmartPtr<NObject>> many;
    for (int i = 0; i < 300; ++i)
        many.addObject(i % 3 ? NSmartPtr<NObject>(NNumber::numberWithInt(i * 1000 - 7))
                             : NSmartPtr<NObject>(NString::stringWithFormat("item %d", i % 10)));
    std::vector<unsigned char> big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 31);
    NSmartPtr<NArray> numbers = NArray::arrayWithObjectsS(
        NNumber::numberWithInt(0).get(), NNumber::numberWithInt(-1).get(), NNumber::numberWithInt(300).get(),
        NNumber::numberWithUInt(4294967295u).get(), NNumber::numberWithInt64(INT64_MIN).get(),
        NNumber::numberWithInt64(INT64_MAX).get(), NNumber::numberWithUInt64(UINT64_MAX).get(),
        NNumber::numberWithUInt64(1ull << 40).get(), NNumber::numberWithFloat(1.5f).get(),
        NNumber::numberWithDouble(-0.1).get(), NNumber::numberWithDouble(1e300).get(), NNumber::numberTrue().get(),
        NNumber::numberFalse().get());
    NSmartPtr<NArray> strings = NArray::arrayWithObjectsS(
        str("").get(), str("fourteen chars").get(), str("fifteen chars!!").get(), str("déjà vu").get(),
        str("\xF0\x9F\x98\x80 smile").get(), str("a").get(), str("a").get());
    NSmartPtr<NArray> dates =
        NArray::arrayWithObjectsS(NDate::dateWithTimeIntervalSinceReferenceDate(0).get(),
                                  NDate::dateWithTimeIntervalSinceReferenceDate(604800123.25).get(),
                                  NDate::dateWithTimeIntervalSinceReferenceDate(-3187296000.5).get());
    NSmartPtr<NDictionary> nested = NDictionary::dictionaryWithObjectsAndKeysS(
        NArray::arrayWithObject(
            NDictionary::dictionaryWithObjectForKey(NNumber::numberTrue().get(), str("deep").get()).get())
            .get(),
        str("list").get(), NNew<NDictionary>().get(), str("empty").get(), NNew<NArray>().get(), str("none").get());
    return NDictionary::dictionaryWithObjectsAndKeysS(
        numbers.get(), str("numbers").get(), strings.get(), str("strings").get(), dates.get(), str("dates").get(),
        NData::dataWithBytes("\x00\x01\xFF", 3).get(), str("data").get(),
        NData::dataWithBytes(big.data(), big.size()).get(), str("big").get(), nested.get(), str("nested").get(),
        NNew<NArray>(many).get(), str("many").get(), NNull::null().get(), str("null").get());
}

// Trees whose dictionaries and sets hold enough members that the tables of
// two processes, hashed under keys of their own, hold them in different
// orders. The first has text keys only, as plistlib reads them: ASCII keys
// and keys beyond it, among them one outside the basic plane, whose first
// UTF-16 unit (D83D) comes before U+FF41 although its character comes after.
NSmartPtr<NDictionary> textKeyedTree()
{
    NTArray<NSmartPtr<NObject>> keys, values, innerKeys, innerValues;
    for (int i = 0; i < 60; ++i) {
        keys.addObject(NString::stringWithFormat("key %d", i));
        values.addObject(NNumber::numberWithInt(i));
        innerKeys.addObject(NString::stringWithFormat("%c%d", 'a' + i % 26, i));
        innerValues.addObject(NArray::arrayWithObjectsS(NNumber::numberWithInt(i).get(), str("v").get()));
    }
    for (const char* key : {"", "Z", "zz", "\xC3\xA9", "\xC3\xA4", "\xF0\x9F\x98\x80", "\xEF\xBD\x81", "key"}) {
        keys.addObject(str(key));
        values.addObject(str(key));
    }
    keys.addObject(str("mixed"));
    values.addObject(mixedTree());
    keys.addObject(str("inner"));
    values.addObject(NNew<NDictionary>(innerKeys, innerValues));
    return NNew<NDictionary>(keys, values);
}

// Keys and members of every kind, among them numbers of one value and two
// kinds, -0 and +0, NaN numbers and dates that are objects of their own
// (NaN date keys of one bit pattern, told apart by their values), texts,
// data, arrays, sets and dictionaries.
NSmartPtr<NObject> everyKindTree()
{
    auto nan = [] { return NNumber::numberWithDouble(std::nan("")); };
    auto nanDate = [] { return NDate::dateWithTimeIntervalSinceReferenceDate(std::nan("")); };
    NTArray<NSmartPtr<NObject>> members;
    std::vector<NSmartPtr<NObject>> kinds = {
        NNumber::numberWithInt(1),
        NNumber::numberWithDouble(1.0),
        NNumber::numberTrue(),
        NNumber::numberFalse(),
        NNumber::numberWithFloat(1.5f),
        NNumber::numberWithDouble(-0.0),
        NNumber::numberWithUInt64(UINT64_MAX),
        NNumber::numberWithInt64(INT64_MIN),
        NNumber::numberWithInt64(-5),
        NNumber::numberWithUInt(7),
        str("text"),
        str("Text"),
        str("t\xC3\xA9xt"),
        NData::dataWithBytes("\x00\x01", 2),
        NData::dataWithBytes("\x00", 1),
        NDate::dateWithTimeIntervalSinceReferenceDate(86400.5),
        NDate::dateWithTimeIntervalSinceReferenceDate(-1.0),
        NArray::arrayWithObjectsS(NNumber::numberWithInt(1).get(), str("a").get()),
        NArray::arrayWithObjectsS(NNumber::numberWithInt(1).get(), str("b").get()),
        NArray::arrayWithObject(NNumber::numberWithInt(1).get()),
        NSet::setWithObject(str("s").get()),
        NDictionary::dictionaryWithObjectForKey(str("v").get(), str("k").get()),
        NDictionary::dictionaryWithObjectForKey(str("w").get(), str("k").get()),
        NNull::null(),
    };
    for (int i = 0; i < 30; ++i)
        kinds.push_back(NNumber::numberWithInt(i * 37 - 500));
    NTArray<NSmartPtr<NObject>> keys, values;
    for (size_t i = 0; i < kinds.size(); ++i) {
        members.addObject(kinds[i]);
        keys.addObject(kinds[i]);
        values.addObject(NNumber::numberWithInt(int32_t(i)));
    }
    for (int i = 0; i < 3; ++i) {
        members.addObject(nan());
        members.addObject(nanDate());
        keys.addObject(nanDate());
        values.addObject(str(i == 1 ? "first" : "second"));
    }
    NSmartPtr<NSet> set = NNew<NSet>(members);
    NSmartPtr<NDictionary> dictionary = NNew<NDictionary>(keys, values);
    // Containers as keys: the set and the dictionary above.
    NSmartPtr<NDictionary> containerKeys =
        NDictionary::dictionaryWithObjectsAndKeysS(str("set").get(), set.get(), str("dictionary").get(),
                                                   dictionary.get(), str("array").get(), NNew<NArray>().get());
    return NArray::arrayWithObjectsS(set.get(), dictionary.get(), containerKeys.get());
}

// Both trees written unique and not, in hexadecimal, a line each, then the
// text tree's keys in its table's own order.
std::string writtenOrderTrees()
{
    NSmartPtr<NDictionary> text = textKeyedTree();
    NSmartPtr<NObject> every = everyKindTree();
    std::string out;
    for (NObject* tree : {static_cast<NObject*>(text.get()), every.get()})
        for (bool unique : {true, false}) {
            std::string bytes = listBytes(tree, unique);
            out += toHex(bytes.data(), bytes.size()) + "\n";
        }
    NSmartPtr<NArray> keys = text->allKeys();
    for (uint64_t i = 0; i < keys->count(); ++i)
        out += testsupport::utf8(NQueryClass<NString>(keys->objectAtIndexNR(i))) + "|";
    return out;
}

} // namespace

TEST(PropertyListWriter, EncodesEachKindAsTheFormatSays)
{
    struct Case {
        const char* name;
        NSmartPtr<NObject> object;
        std::string encoding; // hexadecimal
    } cases[] = {
        {"int32 -1", NNumber::numberWithInt(-1), "13ffffffffffffffff"},
        {"300", NNumber::numberWithInt(300), "11012c"},
        {"255", NNumber::numberWithInt(255), "10ff"},
        {"65536", NNumber::numberWithInt(65536), "1200010000"},
        {"2^32", NNumber::numberWithInt64(1ll << 32), "130000000100000000"},
        {"uint64 max", NNumber::numberWithUInt64(UINT64_MAX), "140000000000000000ffffffffffffffff"},
        {"true", NNumber::numberTrue(), "09"},
        {"false", NNumber::numberFalse(), "08"},
        {"float", NNumber::numberWithFloat(1.5f), "223fc00000"},
        {"double", NNumber::numberWithDouble(1.5), "233ff8000000000000"},
        {"date", NDate::dateWithTimeIntervalSinceReferenceDate(1.0), "333ff0000000000000"},
        {"data", NData::dataWithBytes("\x01\x02\x03", 3), "43010203"},
        {"15 ASCII", str("abcdefghijklmno"), "5f100f6162636465666768696a6b6c6d6e6f"},
        {"14 ASCII", str("abcdefghijklmn"), "5e6162636465666768696a6b6c6d6e"},
        {"empty string", str(""), "50"},
        {"non-ASCII", str("a\xC3\xA9"), "62006100e9"},
        {"surrogate pair", str("\xF0\x9F\x98\x80"), "62d83dde00"},
        {"empty dictionary", NNew<NDictionary>(), "d0"},
        {"null", NNull::null(), "00"},
    };
    for (const Case& c : cases) {
        std::string bytes = listBytes(c.object.get());
        ASSERT_GT(bytes.size(), 8u + 32u) << c.name;
        EXPECT_EQ(bytes.substr(0, 8), "bplist00") << c.name;
        Trailer trailer = trailerOf(bytes);
        EXPECT_EQ(trailer.numObjects, 1u) << c.name;
        EXPECT_EQ(toHex(bytes.data() + 8, trailer.offsetTableOffset - 8), c.encoding) << c.name;
    }
}

TEST(PropertyListWriter, EmptyArrayRootIsTheSame42BytesAsPlistlibWrites)
{
    std::string ours = listBytes(NNew<NArray>().get());
    ASSERT_EQ(ours.size(), 42u);
    Trailer trailer = trailerOf(ours);
    EXPECT_EQ(trailer.offsetIntSize, 1u);
    EXPECT_EQ(trailer.objectRefSize, 1u);
    EXPECT_EQ(trailer.numObjects, 1u);
    EXPECT_EQ(trailer.topObject, 0u);
    std::string python = runPython("import plistlib, sys\n"
                                   "sys.stdout.write(plistlib.dumps([], fmt=plistlib.FMT_BINARY).hex())\n",
                                   "");
    EXPECT_EQ(toHex(ours.data(), ours.size()), python);
}

TEST(PropertyListWriter, UniqueWritesEqualValuesOnceAndOtherwiseRefersToTheLastCopy)
{
    NSmartPtr<NArray> twice = NArray::arrayWithObjectsS(str("a").get(), str("a").get());
    struct Case {
        bool unique;
        uint64_t objects;
        const char* refs;
    } cases[] = {{true, 2, "0101"}, {false, 3, "0202"}};
    for (const Case& c : cases) {
        std::string bytes = listBytes(twice.get(), c.unique);
        EXPECT_EQ(trailerOf(bytes).numObjects, c.objects) << c.unique;
        EXPECT_EQ(toHex(bytes.data() + 8, 3), std::string("a2") + c.refs) << c.unique;
        EXPECT_EQ(canonical(readList(bytes).get()), canonical(twice.get()));
    }
}

TEST(PropertyListWriter, UniqueWritesAContainerSeenTwiceOnce)
{
    NSmartPtr<NArray> inner = NArray::arrayWithObject(str("a").get());
    NSmartPtr<NArray> twice = NArray::arrayWithObjectsS(inner.get(), inner.get());
    struct Case {
        bool unique;
        uint64_t objects;
        const char* encoding;
    } cases[] = {{true, 3, "a20101a10251"}, {false, 5, "a20303a10451"}};
    for (const Case& c : cases) {
        std::string bytes = listBytes(twice.get(), c.unique);
        EXPECT_EQ(trailerOf(bytes).numObjects, c.objects) << c.unique;
        EXPECT_EQ(toHex(bytes.data() + 8, 6), c.encoding) << c.unique;
        EXPECT_EQ(canonical(readList(bytes).get()), "[[s:61],[s:61]]");
    }

    // A list whose arrays each hold the next one twice reads as shared
    // arrays, and writes back as the same 24 objects, not 2^24 - 1 copies.
    NSmartPtr<NObject> shared = readList(buildList(doublingLevels(23)));
    ASSERT_TRUE(shared);
    EXPECT_EQ(trailerOf(listBytes(shared.get(), true)).numObjects, 24u);
}

TEST(PropertyListWriter, NumbersOfDifferentKindsOrBitsAreNeverMerged)
{
    // Each pair is equal or hashes alike as numbers, but is written differently.
    NSmartPtr<NArray> numbers = NArray::arrayWithObjectsS(
        NNumber::numberWithInt64(-1).get(), NNumber::numberWithUInt64(UINT64_MAX).get(),
        NNumber::numberWithFloat(1.5f).get(), NNumber::numberWithDouble(1.5).get(),
        NNumber::numberWithDouble(0.0).get(), NNumber::numberWithDouble(-0.0).get(), NNumber::numberTrue().get(),
        NNumber::numberWithInt(1).get(), NNumber::numberWithInt(1).get());
    std::string bytes = listBytes(numbers.get(), true);
    EXPECT_EQ(trailerOf(bytes).numObjects, 9u) << "the array, eight numbers, the repeated 1 once";
    NSmartPtr<NArray> back = NQueryClass<NArray>(readList(bytes).get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count(), 9u);
    auto at = [&](uint64_t i) { return NQueryClass<NNumber>(back->objectAtIndexNR(i)); };
    EXPECT_EQ(at(0)->int64Value(), -1);
    EXPECT_EQ(at(1)->type(), NNumberTypeUInt64);
    EXPECT_EQ(at(1)->uint64Value(), UINT64_MAX);
    EXPECT_EQ(at(2)->type(), NNumberTypeFloat);
    EXPECT_EQ(at(3)->type(), NNumberTypeDouble);
    EXPECT_FALSE(std::signbit(at(4)->doubleValue()));
    EXPECT_TRUE(std::signbit(at(5)->doubleValue()));
    EXPECT_EQ(at(6)->type(), NNumberTypeBool);
    EXPECT_EQ(at(7)->int64Value(), 1);
}

TEST(PropertyListWriter, ReferenceAndOffsetWidthsFollowTheCounts)
{
    struct Case {
        uint64_t count;
        uint8_t width;
    } cases[] = {{0, 1},     {255, 1},           {256, 2},           {65536, 2},
                 {65537, 4}, {4294967295ull, 4}, {4294967296ull, 8}, {UINT64_MAX, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(NPropertyListWriter::byteCount(c.count), c.width) << c.count;

    std::string bytes = listBytes(mixedTree().get());
    Trailer trailer = trailerOf(bytes);
    EXPECT_EQ(trailer.objectRefSize, 2u);
    EXPECT_EQ(trailer.offsetIntSize, 4u);
    EXPECT_EQ(trailer.offsetTableOffset + trailer.numObjects * 4 + 32, bytes.size());
}

TEST(PropertyListWriter, FailsOnUnsupportedClassesAndPassesOnStreamFailures)
{
    NSmartPtr<NArray> withValue =
        NArray::arrayWithObjectsS(str("ok").get(), NValue::valueWithRange(NRange{1, 2}).get());
    NSmartPtr<MemoryOutputStream> stream = NNew<MemoryOutputStream>();
    std::string log = captureDebugOutput(
        [&] { EXPECT_EQ(NPropertyList::writePropertyList(withValue.get(), stream.get(), true), NResultFail); });
    EXPECT_NE(log.find("NPropertyListWriter: unsupported data type NValue"), std::string::npos) << log;
    EXPECT_FALSE(NPropertyList::dataWithPropertyList(withValue.get()));

    NSmartPtr<MemoryOutputStream> failing = NNew<MemoryOutputStream>();
    failing->failFromWrite = 0;
    failing->failure = NResultFileNoSpace;
    EXPECT_EQ(NPropertyList::writePropertyList(str("x").get(), failing.get(), true), NResultFileNoSpace);
}

// One tree is written as the same bytes in every process, although the
// tables it is made of hold their keys and members in another order in
// each (their hashes are keyed anew in each process): a new process of
// this program writes the same trees, and the keys come in the order of
// their UTF-16 units, as plistlib reads them.
TEST(PropertyListWriter, OneTreeIsTheSameBytesInEveryProcess)
{
    const std::string here = writtenOrderTrees();
    const std::string there =
        testsupport::runTestInNewProcess("PropertyListWriter.DISABLED_WritesTheOrderTreesForAnotherProcess");
    auto linesOf = [](const std::string& text) {
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        lines.push_back(text.substr(text.rfind('\n') + 1));
        return lines;
    };
    const std::vector<std::string> ours = linesOf(here), theirs = linesOf(there);
    ASSERT_EQ(ours.size(), 5u);
    ASSERT_EQ(theirs.size(), 5u) << there.substr(0, 200);
    // Compared whole, not shown: each is a list in hexadecimal.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(theirs[i] == ours[i]) << "list " << i << " (text keys, every kind; unique, not) differs";
    // The two processes' tables did hold the keys in orders of their own.
    EXPECT_NE(theirs[4], ours[4]);

    TemporaryDirectory directory;
    NSmartPtr<NDictionary> tree = textKeyedTree();
    for (bool unique : {true, false}) {
        std::string path = directory.file(unique ? "unique.plist" : "plain.plist");
        ASSERT_EQ(NPropertyList::writePropertyListToFile(tree.get(), str(path.c_str()).get(), unique), NResultOK);
        std::string python = runPython(std::string(kPythonCanonical) + R"(
def check(o):
    if isinstance(o, dict):
        keys = list(o)
        assert keys == sorted(keys, key=lambda k: k.encode('utf-16-be', 'surrogatepass')), keys
        for v in o.values(): check(v)
    elif isinstance(o, list):
        for v in o: check(v)
with open(sys.stdin.read(), 'rb') as f:
    tree = plistlib.load(f)
check(tree)
sys.stdout.write(canon(tree))
)",
                                       path);
        EXPECT_EQ(python, canonical(tree.get())) << unique;
    }

    // Every kind reads back here as it was: NaN keys and members keep their
    // count and their values.
    NSmartPtr<NArray> every = NQueryClass<NArray>(everyKindTree().get());
    for (bool unique : {true, false}) {
        NSmartPtr<NArray> back = NQueryClass<NArray>(readList(listBytes(every.get(), unique)).get());
        ASSERT_TRUE(back);
        NSet* set = NQueryClass<NSet>(back->objectAtIndexNR(0));
        NDictionary* dictionary = NQueryClass<NDictionary>(back->objectAtIndexNR(1));
        ASSERT_TRUE(set && dictionary);
        EXPECT_EQ(dictionary->count(), NQueryClass<NDictionary>(every->objectAtIndexNR(1))->count());
        EXPECT_EQ(canonical(dictionary), canonical(every->objectAtIndexNR(1))) << unique;
        // NaN numbers of one bit pattern are written as one object (or
        // referred to as the last one written), NaN dates each as its own.
        EXPECT_EQ(set->count(), NQueryClass<NSet>(every->objectAtIndexNR(0))->count() - 2);
    }
}

TEST(PropertyListWriter, DISABLED_WritesTheOrderTreesForAnotherProcess)
{
    if (!testsupport::startedByAnotherTest())
        GTEST_SKIP();
    testsupport::handBack(writtenOrderTrees());
}

TEST(PropertyListReader, ShortOrForeignBuffersAreNullWithoutALogLine)
{
    std::string valid = listBytes(NNew<NArray>().get());
    std::string longer = listBytes(str("abc").get());
    std::string badDigit = longer;
    badDigit[6] = '1';
    std::string noRoom = longer;
    noRoom[longer.size() - 1] = char(longer.size() - 32); // offset table at the trailer
    std::string noObjects = longer;
    noObjects[longer.size() - 17] = 0;
    const std::string cases[] = {valid.substr(0, 38), std::string(39, '\0'), badDigit, noRoom, noObjects};
    for (const std::string& bytes : cases) {
        std::string log =
            captureDebugOutput([&] { EXPECT_FALSE(readList(bytes)) << toHex(bytes.data(), bytes.size()); });
        EXPECT_EQ(log, "");
    }
    EXPECT_TRUE(readList(valid));
    EXPECT_TRUE(readList(longer));
}

// A root holding a chain of `chain` arrays and the head of a second chain of
// `tail` arrays, which the first chain's last array holds too, so that the
// longest path runs through both; the second chain's head first or last.
std::vector<std::string> chainsSharingATail(uint64_t chain, uint64_t tail, bool tailFirst)
{
    auto ref = [](uint64_t number) { return std::string{char(number >> 8), char(number & 0xFF)}; };
    const uint64_t tailHead = 1 + chain, leaf = 1 + chain + tail;
    std::vector<std::string> objects{"\xA2" + (tailFirst ? ref(tailHead) + ref(1) : ref(1) + ref(tailHead))};
    for (uint64_t i = 1; i < leaf; ++i)
        objects.push_back("\xA1" + ref(i == chain ? tailHead : i + 1));
    objects.push_back("\x09");
    return objects;
}

// Read once, a shared array is first met by whichever path comes first; a
// list whose longest path is too deep fails however its references are
// ordered, and one at the limit reads either way, so that what is read
// writes back (a set's or a dictionary's members in an order of its own)
// and reads again.
TEST(PropertyListReader, NestingCountsTheLongestPathWhateverTheOrder)
{
    // The longest path: the root, the first chain, the second: chain + tail
    // + 1 references.
    for (bool tailFirst : {true, false}) {
        const std::string over = buildList(chainsSharingATail(256, 256, tailFirst), 2);
        std::string log = captureDebugOutput([&] { EXPECT_FALSE(readList(over)) << tailFirst; });
        EXPECT_NE(log.find("NPropertyList: out of bounds"), std::string::npos) << tailFirst << ":\n" << log;
        EXPECT_TRUE(readList(buildList(chainsSharingATail(255, 256, tailFirst), 2))) << tailFirst;
    }
}

TEST(PropertyListReader, MalformedListsFailWithOneLineThatSaysWhy)
{
    std::string nested;
    for (uint64_t i = 0; i < NPropertyList::kMaxDepth + 2; ++i) {
        uint16_t next = uint16_t(i + 1);
        nested += std::string("\xA1", 1) + char(next >> 8) + char(next & 0xFF);
    }
    std::vector<std::string> deep;
    for (uint64_t i = 0; i < NPropertyList::kMaxDepth + 2; ++i)
        deep.push_back(nested.substr(3 * i, 3));
    deep.push_back("\x09");
    std::string offsetPastEnd = buildList({"\xA1\x01", "\x09"});
    offsetPastEnd[offsetPastEnd.size() - 32 - 1] = char(0xF0);
    std::vector<std::string> tooMany = doublingLevels(24);
    std::vector<std::string> setsOfShared = {"\xA3\x01\x02\x03", "\xC1\x04", "\xC1\x04", "\xC1\x04"};
    for (const std::string& level : doublingLevels(22, 4))
        setsOfShared.push_back(level);
    std::string tableTooLong = buildList({"\x09"});
    tableTooLong[tableTooLong.size() - 17] = 9; // nine objects, one table entry

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<const char*> lines;
    } cases[] = {
        {"reference equal to numObjects", buildList({"\xA1\x02", "\x09"}), {"NPropertyList: out of bounds"}},
        {"offset past the end", offsetPastEnd, {"NPropertyList: out of bounds"}},
        {"offset table past the trailer", tableTooLong, {"NPropertyList: out of bounds"}},
        {"array count past the end",
         buildList({std::string("\xAF\x13\x7f\xff\xff\xff\xff\xff\xff\xff", 10)}),
         {"NPropertyList: out of bounds"}},
        {"references run past the end", buildList({"\xAF\x10\x40\x00"}), {"NPropertyList: out of bounds"}},
        {"string longer than the buffer", buildList({"\x5F\x10\xF0hello"}), {"NPropertyList: out of bounds"}},
        {"UTF-16 count past the end", buildList({"\x6F\x10\x40\x00\x61"}), {"NPropertyList: out of bounds"}},
        {"data count past the end",
         buildList({std::string("\x4F\x12\xff\xff\xff\xf0", 6)}),
         {"NPropertyList: out of bounds"}},
        {"integer cut off", markerAtTheLastByte(0x13), {"NPropertyList: out of bounds"}},
        {"double cut off", markerAtTheLastByte(0x23), {"NPropertyList: out of bounds"}},
        {"date cut off", markerAtTheLastByte(0x33), {"NPropertyList: out of bounds"}},
        {"count cut off", markerAtTheLastByte(0x4F), {"NPropertyList: out of bounds"}},
        {"UID cut off", markerAtTheLastByte(0x81), {"NPropertyList: out of bounds"}},
        {"array holding itself", buildList({"\xA2\x01\x00", "\x09"}), {"NPropertyList: out of bounds"}},
        {"two arrays holding each other", buildList({"\xA1\x01", "\xA1\x00"}), {"NPropertyList: out of bounds"}},
        {"nesting deeper than the limit", buildList(deep, 2), {"NPropertyList: out of bounds"}},
        {"2^25 objects when unshared", buildList(tooMany), {"NPropertyList: out of bounds"}},
        {"sets of a shared tree", buildList(setsOfShared), {"NPropertyList: out of bounds"}},
        {"count that is not an integer", buildList({"\xAF\x50"}), {"NPropertyList: bad int"}},
        {"32-byte integer", buildList({std::string(33, '\x15')}), {"int bigger than 16 bytes in bin plist"}},
        {"2-byte real", buildList({"\x21\x00\x00"}), {"float less than 4 or bigger than 8 bytes in bin plist"}},
        {"unknown marker", buildList({"\x70"}), {"unknown encoding in bin plist"}},
        {"ASCII string with a high byte", buildList({"\x52\x61\xE9"}), {"NPropertyList: fail"}},
        {"dictionary value that fails",
         buildList({"\xD1\x01\x02", "\x51k", "\x7F"}),
         {"unknown encoding in bin plist", "NPropertyList: fail"}},
    };
    for (const Case& c : cases) {
        std::string log = captureDebugOutput([&] { EXPECT_FALSE(readList(c.bytes)) << c.name; });
        size_t lines = size_t(std::count(log.begin(), log.end(), '\n'));
        EXPECT_EQ(lines, c.lines.size()) << c.name << ":\n" << log;
        size_t from = 0;
        for (const char* line : c.lines) {
            from = log.find(line, from);
            EXPECT_NE(from, std::string::npos) << c.name << " should log " << line << ":\n" << log;
        }
    }
    // One level less than the limit reads.
    deep.erase(deep.begin(), deep.begin() + 2);
    for (uint64_t i = 0; i < deep.size() - 1; ++i) {
        uint16_t next = uint16_t(i + 1);
        deep[i] = std::string("\xA1", 1) + char(next >> 8) + char(next & 0xFF);
    }
    EXPECT_TRUE(readList(buildList(deep, 2)));
}

TEST(PropertyListReader, KeyedArchiveReferencesReadAsTheNullObject)
{
    NSmartPtr<NObject> hand = readList(buildList({"\xA2\x01\x02", "\x80\x07", "\x51x"}));
    EXPECT_EQ(canonical(hand.get()), "[n,s:78]");

    std::string archive = runPython("import plistlib, sys\n"
                                    "top = {'$archiver': 'NSKeyedArchiver', '$top': {'root': plistlib.UID(1)},\n"
                                    "       '$objects': ['$null', {'$class': plistlib.UID(2), 'v': 5}]}\n"
                                    "sys.stdout.write(plistlib.dumps(top, fmt=plistlib.FMT_BINARY).hex())\n",
                                    "");
    NSmartPtr<NDictionary> top = NQueryClass<NDictionary>(readList(hexBytes(archive)).get());
    ASSERT_TRUE(top);
    NSmartPtr<NDictionary> root = top->objectForKey<NDictionary>(str("$top").get());
    ASSERT_TRUE(root);
    EXPECT_TRUE(NQueryClass<NNull>(root->objectForKey(str("root").get()).get()));
}

TEST(PropertyListReader, SharedObjectsAreReadOnce)
{
    // Each array holds the next one twice: read naively, 2^23 leaves.
    NSmartPtr<NArray> root = NQueryClass<NArray>(readList(buildList(doublingLevels(23))).get());
    ASSERT_TRUE(root);
    NArray* level = root.get();
    for (int i = 0; i < 22; ++i) {
        ASSERT_EQ(level->count(), 2u);
        EXPECT_EQ(level->objectAtIndexNR(0), level->objectAtIndexNR(1));
        level = NQueryClass<NArray>(level->objectAtIndexNR(0));
        ASSERT_TRUE(level);
    }
}

// Equal keys and members that are objects of their own in the list: a
// dictionary keeps the first key with the last value, a set the last
// member, as when they are added one by one; the same holds in every
// container that holds such a pair, and for arrays that are equal.
TEST(PropertyListReader, EqualKeysAndMembersOfTheirOwnMergeAsWhenAddedInTurn)
{
    // 0: [1, 2, 3, 4, 5, 9, 10, 11, 12]; 1-3: {k: 1, k': 2} three times;
    // 4: {k, k'}; 5: {[k]: 1, [k']: 2}; 6, 7: 1, 2; 8: unused; 9, 10: "k",
    // "k" (k and k'); 11, 12: [k], [k'].
    NSmartPtr<NArray> root = NQueryClass<NArray>(
        readList(buildList({"\xA9\x01\x02\x03\x04\x05\x09\x0A\x0B\x0C", "\xD2\x09\x0A\x06\x07", "\xD2\x09\x0A\x06\x07",
                            "\xD2\x09\x0A\x06\x07", "\xC2\x09\x0A", "\xD2\x0B\x0C\x06\x07", "\x10\x01", "\x10\x02",
                            "\x09", "\x51k", "\x51k", "\xA1\x09", "\xA1\x0A"}))
            .get());
    ASSERT_TRUE(root);
    NObject* first = root->objectAtIndexNR(5);
    NObject* second = root->objectAtIndexNR(6);
    ASSERT_NE(first, second);
    for (uint64_t i = 0; i < 3; ++i) {
        NDictionary* dictionary = NQueryClass<NDictionary>(root->objectAtIndexNR(i));
        ASSERT_TRUE(dictionary) << i;
        ASSERT_EQ(dictionary->count(), 1u) << i;
        EXPECT_EQ(dictionary->allKeys()->objectAtIndexNR(0), first) << i;
        EXPECT_EQ(dictionary->intForKey(str("k").get()), 2) << i;
    }
    NSet* set = NQueryClass<NSet>(root->objectAtIndexNR(3));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->count(), 1u);
    EXPECT_EQ(set->member(str("k").get()).get(), second);
    NDictionary* arrayKeys = NQueryClass<NDictionary>(root->objectAtIndexNR(4));
    ASSERT_TRUE(arrayKeys);
    ASSERT_EQ(arrayKeys->count(), 1u);
    EXPECT_EQ(arrayKeys->allKeys()->objectAtIndexNR(0), root->objectAtIndexNR(7));
    EXPECT_EQ(arrayKeys->intForKey(NArray::arrayWithObject(str("k").get()).get()), 2);
}

TEST(PropertyListRoundTrip, OurListsReadTheSameInPlistlib)
{
    TemporaryDirectory directory;
    NSmartPtr<NObject> tree = mixedTree();
    for (bool unique : {true, false}) {
        std::string path = directory.file(unique ? "unique.plist" : "plain.plist");
        ASSERT_EQ(NPropertyList::writePropertyListToFile(tree.get(), str(path.c_str()).get(), unique), NResultOK);
        std::string python = runPython(std::string(kPythonCanonical)
                                           + "with open(sys.stdin.read(), 'rb') as f:\n"
                                             "    sys.stdout.write(canon(plistlib.load(f)))\n",
                                       path);
        EXPECT_EQ(python, canonical(tree.get())) << unique;
        NSmartPtr<NObject> back = NPropertyList::propertyListWithFile(str(path.c_str()).get());
        EXPECT_EQ(canonical(back.get()), canonical(tree.get()));
    }
}

// One array object met at several depths, under keys and in arrays, next to
// containers met once and empty ones: written once, each place refers to it.
TEST(PropertyListRoundTrip, ContainersMetAgainReadTheSameInPlistlib)
{
    TemporaryDirectory directory;
    NSmartPtr<NArray> shared = NArray::arrayWithObjectsS(
        str("leaf").get(),
        NDictionary::dictionaryWithObjectForKey(
            NArray::arrayWithObjectsS(NNumber::numberWithInt(1).get(), NNumber::numberWithInt(2).get()).get(),
            str("k").get())
            .get());
    const std::string longKey(100, 'L');
    NSmartPtr<NArray> tree = NArray::arrayWithObjectsS(
        NDictionary::dictionaryWithObjectsAndKeysS(shared.get(), str(longKey.c_str()).get(), shared.get(),
                                                   str("a").get())
            .get(),
        shared.get(),
        NDictionary::dictionaryWithObjectForKey(
            NArray::arrayWithObjectsS(shared.get(), NNew<NDictionary>().get(), shared.get()).get(),
            str(longKey.c_str()).get())
            .get(),
        NNew<NArray>().get(), shared.get());
    std::string path = directory.file("shared.plist");
    ASSERT_EQ(NPropertyList::writePropertyListToFile(tree.get(), str(path.c_str()).get(), true), NResultOK);
    std::string python = runPython(std::string(kPythonCanonical)
                                       + "with open(sys.stdin.read(), 'rb') as f:\n"
                                         "    sys.stdout.write(canon(plistlib.load(f)))\n",
                                   path);
    EXPECT_EQ(python, canonical(tree.get()));
    // The root, two dictionaries, the long key, "a", the array under it,
    // the empty dictionary, the empty array; the shared array, "leaf", its
    // dictionary, "k", [1, 2], 1 and 2.
    NSmartPtr<NData> bytes = NData::dataWithContentsOfFile(str(path.c_str()).get());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(trailerOf(std::string(static_cast<const char*>(bytes->bytes()), bytes->length())).numObjects, 15u);
}

TEST(PropertyListRoundTrip, PlistlibListsReadTheSameHere)
{
    TemporaryDirectory directory;
    std::string path = directory.file("python.plist");
    std::string expected = runPython(std::string(kPythonCanonical) + R"(
tree = {
    'ints': [0, 1, 14, 15, 255, 256, 65535, 65536, 2**31, 2**32 - 1, 2**32, 2**63 - 1, 2**63, 2**64 - 1,
             -1, -255, -2**63],
    'reals': [0.5, -1e300, float('inf'), 1 / 3],
    'dates': [datetime.datetime(2020, 2, 29, 12, 30, 15, 250000), datetime.datetime(1900, 1, 1),
              datetime.datetime(2001, 1, 1)],
    'data': [b'', bytes(range(256)) * 3],
    'strings': ['', 'a' * 14, 'b' * 15, 'ünïcode', '\U0001F600', 'x' * 70000, '$'],
    'nested': [[[{'deep': [True, False]}]], {}, []],
    'uid': plistlib.UID(7),
    'many': [{'i': i, 's': 'k%d' % (i % 7)} for i in range(400)],
}
with open(sys.stdin.read(), 'wb') as f:
    plistlib.dump(tree, f, fmt=plistlib.FMT_BINARY)
sys.stdout.write(canon(tree))
)",
                                     path);
    NSmartPtr<NObject> ours = NPropertyList::propertyListWithFile(str(path.c_str()).get());
    ASSERT_TRUE(ours);
    EXPECT_EQ(canonical(ours.get()), expected);
    // And the same tree written here reads the same in plistlib.
    std::string again = directory.file("again.plist");
    ASSERT_EQ(NPropertyList::writePropertyListToFile(ours.get(), str(again.c_str()).get()), NResultOK);
    std::string python = runPython(std::string(kPythonCanonical)
                                       + "with open(sys.stdin.read(), 'rb') as f:\n"
                                         "    sys.stdout.write(canon(plistlib.load(f)))\n",
                                   again);
    EXPECT_EQ(python, expected);
}

// A long array reads in time linear in its length: 200,000 members, which
// an array grown one member at a time took most of a minute to read.
TEST(PropertyListRoundTrip, LongPlistlibArraysReadBackWhole)
{
    TemporaryDirectory directory;
    std::string path = directory.file("long.plist");
    constexpr int64_t kMembers = 200000;
    runPython("import plistlib, sys\n"
              "with open(sys.stdin.read(), 'wb') as f:\n"
              "    plistlib.dump([i * 3 - 7 for i in range(200000)], f, fmt=plistlib.FMT_BINARY)\n",
              path);
    NSmartPtr<NArray> array = NQueryClass<NArray>(NPropertyList::propertyListWithFile(str(path.c_str()).get()).get());
    ASSERT_TRUE(array);
    ASSERT_EQ(array->count(), uint64_t(kMembers));
    for (int64_t i = 0; i < kMembers; ++i) {
        NNumber* number = NQueryClass<NNumber>(array->objectAtIndexNR(uint64_t(i)));
        ASSERT_TRUE(number) << i;
        ASSERT_EQ(number->int64Value(), i * 3 - 7) << i;
    }
}

// Dictionaries keyed by one long string read and write back in time linear
// in the list: 20,000 dictionaries under a key of a million characters,
// which took most of a minute when each dictionary hashed its key anew and
// the writer looked the key up by its text at each place.
TEST(PropertyListRoundTrip, ManyDictionariesUnderOneLongKeyReadAndWriteBackWhole)
{
    TemporaryDirectory directory;
    std::string path = directory.file("keys.plist");
    constexpr uint64_t kDictionaries = 20000;
    constexpr uint64_t kKeyLength = 1000000;
    runPython("import plistlib, sys\n"
              "key = 'k' * 1000000\n"
              "with open(sys.stdin.read(), 'wb') as f:\n"
              "    plistlib.dump([{key: i % 5, 'n': i} for i in range(20000)], f, fmt=plistlib.FMT_BINARY)\n",
              path);
    NSmartPtr<NArray> array = NQueryClass<NArray>(NPropertyList::propertyListWithFile(str(path.c_str()).get()).get());
    ASSERT_TRUE(array);
    ASSERT_EQ(array->count(), kDictionaries);
    // Looked up by an equal key made here once; then each dictionary is
    // walked for the key object the first one holds, which every one
    // shares (a lookup hashes the million characters each time).
    NSmartPtr<NString> key = NString::stringWithCharacters(std::u16string(kKeyLength, u'k').data(), kKeyLength);
    NDictionary* first = NQueryClass<NDictionary>(array->objectAtIndexNR(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->intForKey(key.get()), 0);
    NObject* sharedKey = nullptr;
    NTHashTableCursor<NDictionary::Table::Node> firstKeys(&first->buckets());
    while (NDictionary::Table::Node* node = firstKeys.nextNode())
        if (node->m_key->isEqual(key.get()))
            sharedKey = node->m_key.get();
    ASSERT_TRUE(sharedKey);
    for (uint64_t i = 0; i < kDictionaries; ++i) {
        NDictionary* dictionary = NQueryClass<NDictionary>(array->objectAtIndexNR(i));
        ASSERT_TRUE(dictionary) << i;
        ASSERT_EQ(dictionary->count(), 2u) << i;
        NTHashTableCursor<NDictionary::Table::Node> entries(&dictionary->buckets());
        int found = 0;
        while (NDictionary::Table::Node* node = entries.nextNode()) {
            if (node->m_key.get() != sharedKey)
                continue;
            ++found;
            ASSERT_EQ(NQueryClass<NNumber>(node->m_value.get())->int64Value(), int64_t(i % 5)) << i;
        }
        ASSERT_EQ(found, 1) << i;
        ASSERT_EQ(dictionary->int64ForKey(str("n").get()), int64_t(i)) << i;
    }
    std::string again = directory.file("again.plist");
    ASSERT_EQ(NPropertyList::writePropertyListToFile(array.get(), str(again.c_str()).get()), NResultOK);
    std::string python =
        runPython("import plistlib, sys\n"
                  "with open(sys.stdin.read(), 'rb') as f:\n"
                  "    top = plistlib.load(f)\n"
                  "key = max(top[0], key=len)\n"
                  "print(len(top), key == 'k' * 1000000,\n"
                  "      all(len(d) == 2 and d[key] == i % 5 and d['n'] == i for i, d in enumerate(top)))\n",
                  again);
    EXPECT_EQ(python, "20000 True True\n");
    // The key is written once: the dictionaries, the array, the two keys
    // and the 20,000 distinct numbers (the five values among them).
    EXPECT_EQ(trailerOf(readFile(again)).numObjects, 2 * kDictionaries + 3);
}

// Keys and members that all shared one hash under the former hashes spread
// over the tables they are read into: texts made to collide, arrays [i, i]
// (whose equal members cancelled out), and data that differ only past their
// first 128 bytes.
TEST(PropertyListReader, KeysChosenToShareAHashSpreadOverTheTable)
{
    constexpr size_t kKeys = 2000;
    std::vector<std::u16string> texts = testsupport::oldHashCollidingKeys(kKeys, testsupport::isPlainUnit);
    ASSERT_EQ(texts.size(), kKeys);
    NTArray<NSmartPtr<NObject>> strings, pairs, blobs, values;
    for (size_t i = 0; i < kKeys; ++i) {
        strings.addObject(NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(texts[i].data()), 8));
        NSmartPtr<NNumber> number = NNumber::numberWithInt64(int64_t(i));
        pairs.addObject(NArray::arrayWithObjectsS(number.get(), number.get()));
        std::vector<unsigned char> bytes(200, 0x5A);
        memcpy(bytes.data() + 150, &i, sizeof(i));
        blobs.addObject(NData::dataWithBytes(bytes.data(), bytes.size()));
        values.addObject(number);
    }
    struct Case {
        const char* name;
        NSmartPtr<NObject> root;
    };
    const Case cases[] = {
        {"dictionary of texts", NNew<NDictionary>(strings, values)},
        {"dictionary of [i, i]", NNew<NDictionary>(pairs, values)},
        {"set of [i, i]", NNew<NSet>(pairs)},
        {"set of data", NNew<NSet>(blobs)},
    };
    for (const Case& c : cases) {
        NSmartPtr<NObject> back = readList(listBytes(c.root.get()));
        ASSERT_TRUE(back) << c.name;
        EXPECT_TRUE(back->isEqual(c.root.get())) << c.name;
        uint64_t longest = 0;
        if (NDictionary* dictionary = NQueryClass<NDictionary>(back.get()))
            longest = testsupport::longestChain(dictionary->buckets());
        else if (NSet* set = NQueryClass<NSet>(back.get()))
            longest = testsupport::longestChain(set->buckets());
        EXPECT_GT(longest, 0u) << c.name;
        EXPECT_LE(longest, 16u) << c.name;
    }
}

// A NaN number or date equals no object but itself, and NaNs of one bit
// pattern once hashed alike: sets and dictionaries of many of them, each an
// object of its own, beside as many finite ones, read with short chains (in
// time that grows with their count, not its cube), each NaN kept and found
// again, and a NaN met twice (the same object) held once.
TEST(PropertyListReader, NaNMembersAndKeysOfTheirOwnSpreadOverTheTable)
{
    auto ref4 = [](uint64_t number) {
        return std::string{char(number >> 24), char(number >> 16), char(number >> 8), char(number)};
    };
    auto real = [](uint8_t marker, double value) {
        uint64_t bits;
        memcpy(&bits, &value, sizeof(bits));
        std::string bytes(1, char(marker));
        for (int i = 7; i >= 0; --i)
            bytes.push_back(char(bits >> (8 * i)));
        return bytes;
    };
    struct Case {
        const char* name;
        uint8_t marker; // 0x23 doubles, 0x33 dates
        bool dictionary;
        uint64_t count;
    };
    const Case cases[] = {
        {"set of doubles x10", 0x23, false, 10000},         {"set of dates x10", 0x33, false, 10000},
        {"dictionary of dates x10", 0x33, true, 10000},     {"set of doubles x100", 0x23, false, 100000},
        {"dictionary of doubles x100", 0x23, true, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0 the container: the NaNs 1 ... n, the first NaN again, then the
        // finite members n + 1 ... 2n; a dictionary's values are the
        // integers 2n + 1 ... 4n + 1, one a key, the last one for the NaN
        // met again.
        const uint64_t n = c.count, refs = 2 * n + 1;
        std::string container(1, char((c.dictionary ? 0xDF : 0xCF)));
        container += "\x13" + std::string(4, '\0') + ref4(refs);
        for (uint64_t i = 0; i < n; ++i)
            container += ref4(1 + i);
        container += ref4(1);
        for (uint64_t i = 0; i < n; ++i)
            container += ref4(1 + n + i);
        if (c.dictionary)
            for (uint64_t i = 0; i < refs; ++i)
                container += ref4(2 * n + 1 + i);
        std::vector<std::string> objects{container};
        for (uint64_t i = 0; i < n; ++i)
            objects.push_back(real(c.marker, std::nan("")));
        for (uint64_t i = 0; i < n; ++i)
            objects.push_back(real(c.marker, double(i) + 0.5));
        if (c.dictionary)
            for (uint64_t i = 0; i < refs; ++i)
                objects.push_back("\x13" + std::string(4, '\0') + ref4(i));
        NSmartPtr<NObject> back = readList(buildList(objects, 4));
        ASSERT_TRUE(back);
        auto finite = [&](double value) -> NSmartPtr<NObject> {
            if (c.marker == 0x33)
                return NDate::dateWithTimeIntervalSinceReferenceDate(value);
            return NNumber::numberWithDouble(value);
        };

        std::vector<NSmartPtr<NObject>> members;
        uint64_t longest = 0, count = 0;
        if (NSet* set = NQueryClass<NSet>(back.get())) {
            count = set->count();
            longest = testsupport::longestChain(set->buckets());
            NTHashTableCursor<NSet::Table::Node> cursor(&set->buckets());
            while (NSet::Table::Node* node = cursor.nextNode())
                members.push_back(node->m_member);
            for (const NSmartPtr<NObject>& member : members)
                ASSERT_EQ(set->member(member.get()).get(), member.get());
            for (uint64_t i = 0; i < n; i += n / 10)
                EXPECT_TRUE(set->containsObject(finite(double(i) + 0.5).get()));
        } else {
            NDictionary* dictionary = NQueryClass<NDictionary>(back.get());
            ASSERT_TRUE(dictionary);
            count = dictionary->count();
            longest = testsupport::longestChain(dictionary->buckets());
            NTHashTableCursor<NDictionary::Table::Node> cursor(&dictionary->buckets());
            while (NDictionary::Table::Node* node = cursor.nextNode())
                members.push_back(node->m_key);
            // Every key finds its own value; the NaN met twice took the
            // value of its second place (n) for that of its first (0).
            std::vector<int> seen(refs, 0);
            for (const NSmartPtr<NObject>& key : members) {
                NSmartPtr<NNumber> value = dictionary->objectForKey<NNumber>(key.get());
                ASSERT_TRUE(value);
                ASSERT_LT(value->uint64Value(), refs);
                ++seen[value->uint64Value()];
            }
            EXPECT_EQ(seen[0], 0);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(2 * n));
            for (uint64_t i = 0; i < n; i += n / 10) {
                NSmartPtr<NNumber> value = dictionary->objectForKey<NNumber>(finite(double(i) + 0.5).get());
                ASSERT_TRUE(value);
                EXPECT_EQ(value->uint64Value(), n + 1 + i);
            }
        }
        EXPECT_EQ(count, 2 * n);
        EXPECT_LE(longest, 16u);
        uint64_t nans = 0;
        for (const NSmartPtr<NObject>& member : members) {
            double value = c.marker == 0x33 ? NQueryClass<NDate>(member.get())->diffTimeIntervalSinceReferenceDate()
                                            : NQueryClass<NNumber>(member.get())->doubleValue();
            nans += std::isnan(value) ? 1 : 0;
        }
        EXPECT_EQ(nans, n);
    }
}

TEST(PropertyListRoundTrip, SetsAndDictionariesWithAnyKeysReadBack)
{
    NTArray<NSmartPtr<NObject>> members;
    members.addObject(str("one"));
    members.addObject(NNumber::numberWithInt(2));
    members.addObject(NArray::arrayWithObject(str("three").get()));
    NSmartPtr<NSet> set = NNew<NSet>(members);
    NSmartPtr<NDictionary> numberKeys = NDictionary::dictionaryWithObjectsAndKeysS(
        str("five").get(), NNumber::numberWithInt(5).get(), set.get(), NNumber::numberWithDouble(0.5).get());
    std::string bytes = listBytes(numberKeys.get());
    NSmartPtr<NObject> back = readList(bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(numberKeys.get()));
    NSmartPtr<NDictionary> dictionary = NQueryClass<NDictionary>(back.get());
    EXPECT_TRUE(NQueryClass<NSet>(dictionary->objectForKey(NNumber::numberWithDouble(0.5).get()).get()));

    // Keys and members that are containers of containers, each found again
    // by an equal object made here: a read key hashes as an equal key does.
    auto containerKeys = [&] {
        NSmartPtr<NDictionary> inner = NDictionary::dictionaryWithObjectsAndKeysS(
            NArray::arrayWithObjectsS(NNumber::numberWithInt(1).get(), str("b").get()).get(), str("a").get());
        NSmartPtr<NArray> mixed = NArray::arrayWithObjectsS(set.get(), inner.get(), str("c").get());
        NTArray<NSmartPtr<NObject>> nested;
        nested.addObject(mixed);
        nested.addObject(inner);
        return std::make_tuple(inner, mixed, NNew<NSet>(nested));
    };
    auto [inner, mixed, nested] = containerKeys();
    NSmartPtr<NDictionary> deepKeys =
        NDictionary::dictionaryWithObjectsAndKeysS(str("inner").get(), inner.get(), str("mixed").get(), mixed.get(),
                                                   str("nested").get(), nested.get(), nested.get(), str("set").get());
    NSmartPtr<NDictionary> deepBack = NQueryClass<NDictionary>(readList(listBytes(deepKeys.get())).get());
    ASSERT_TRUE(deepBack);
    EXPECT_TRUE(deepBack->isEqual(deepKeys.get()));
    auto [innerAgain, mixedAgain, nestedAgain] = containerKeys();
    EXPECT_EQ(deepBack->objectForKey<NString>(innerAgain.get())->UTF8String(), std::string("inner"));
    EXPECT_EQ(deepBack->objectForKey<NString>(mixedAgain.get())->UTF8String(), std::string("mixed"));
    EXPECT_EQ(deepBack->objectForKey<NString>(nestedAgain.get())->UTF8String(), std::string("nested"));
    NSmartPtr<NSet> nestedBack = deepBack->objectForKey<NSet>(str("set").get());
    ASSERT_TRUE(nestedBack);
    EXPECT_TRUE(nestedBack->member(innerAgain.get()));
    EXPECT_TRUE(nestedBack->member(mixedAgain.get()));
}

TEST(PropertyListFiles, MissingOrUnwritablePathsFail)
{
    TemporaryDirectory directory;
    EXPECT_FALSE(NPropertyList::propertyListWithFile(str(directory.file("missing.plist").c_str()).get()));
    EXPECT_EQ(NPropertyList::writePropertyListToFile(str("x").get(), str(directory.file("no/such/dir").c_str()).get()),
              NResultFail);
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithBytes("pre", 3);
    ASSERT_EQ(NPropertyList::writePropertyListToData(NNumber::numberWithInt(7).get(), data.get()), NResultOK);
    std::string bytes = listDataBytes(data.get());
    EXPECT_EQ(bytes.substr(0, 11), "prebplist00");
    EXPECT_EQ(canonical(readList(bytes.substr(3)).get()), "i:7");
}

// The sanitizers' allocators end the process when the address space runs
// out rather than answer null.
#if !defined(VISTRANE_TEST_ADDRESS_SANITIZER) && !defined(VISTRANE_TEST_THREAD_SANITIZER)
namespace {

// Reads the list that plistlib writes of the tree (a Python expression)
// through each entry point in a process whose address space may grow by 64
// MB only; exits with 0 when every read failed as it should, else says what
// went wrong. The list is made here, in the child process.
[[noreturn]] void readOutOfMemory(const char* tree)
{
    std::string list = runPython(std::string("import plistlib, sys\n"
                                             "sys.stdout.buffer.write(plistlib.dumps(")
                                     + tree + ", fmt=plistlib.FMT_BINARY))\n",
                                 "");
    if (list.size() < (size_t(20) << 20)) {
        fprintf(stderr, "a list of %zu bytes\n", list.size());
        _exit(5);
    }
    NSmartPtr<NData> data = NData::dataWithBytes(list.data(), list.size());
    for (int entry = 0; entry < 2; ++entry) {
        NSmartPtr<NObject> tree;
        size_t before = testsupport::mallocBytesInUse();
        std::string log = captureDebugOutput([&] {
            testsupport::withAddressSpaceHeadroom(size_t(64) << 20, [&] {
                tree = entry == 0 ? NPropertyList::propertyListWithData(data.get())
                                  : NPropertyList::propertyListWithBytes(list.data(), list.size());
            });
        });
        if (tree) {
            fprintf(stderr, "entry %d: the list read\n", entry);
            _exit(1);
        }
        // What was read of the list is gone (the log's few bytes aside).
        size_t after = testsupport::mallocBytesInUse();
        if (after > before + (size_t(1) << 20)) {
            fprintf(stderr, "entry %d: %zu bytes stayed\n", entry, after - before);
            _exit(2);
        }
        if (log.find("NPropertyList: out of memory") == std::string::npos || log.find('\n') != log.size() - 1) {
            fprintf(stderr, "entry %d: log: %s\n", entry, log.c_str());
            _exit(3);
        }
    }
    // The process goes on reading.
    NSmartPtr<NMutableData> small = NPropertyList::dataWithPropertyList(NArray::arrayWithObject(str("a")).get());
    NSmartPtr<NObject> read = NPropertyList::propertyListWithData(small.get());
    NArray* again = NQueryClass<NArray>(read.get());
    if (!again || again->count() != 1 || !again->objectAtIndexNR(0)->isEqual(str("a").get())) {
        fprintf(stderr, "no read after running out of memory\n");
        _exit(4);
    }
    fprintf(stderr, "failed as it should\n");
    _exit(0);
}

} // namespace

// A list whose tree needs more memory than the process may have fails the
// read, frees what was read and logs once, rather than ending the process:
// lists that plistlib wrote, a dictionary of 600,000 distinct keys (21 MB,
// whose objects and tables take many small blocks) and an array of 50
// texts of a megabyte (50 MB, each text twice that read). Each is made and
// read in a child process under an address-space limit.
TEST(PropertyListReaderDeathTest, ATreeBeyondTheMemoryLimitFailsTheReadAndIsFreed)
{
    for (const char* tree :
         {"{'k%013d' % i: i for i in range(600000)}", "[chr(97 + i % 26) * 1000000 + str(i) for i in range(50)]"})
        EXPECT_EXIT(readOutOfMemory(tree), testing::ExitedWithCode(0), "failed as it should") << tree;
}
#endif
