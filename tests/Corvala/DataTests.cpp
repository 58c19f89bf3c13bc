/*
 * Exercises fixed and growable byte data: who owns the bytes, equality and hashing, searching,
 * editing, and conversion to and from hex text, strings, files and streams. Contents are mostly
 * compared as hex text through hexOf. Conversions and reads report failure as a null result, so
 * the tests keep null apart from empty data throughout, while ranges that break an operation's
 * limits are checked in death tests. Two tests record allocation sizes through a malloc hook and
 * remove it before they look at the result.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "MemoryStreams.h"
#include "NConstData.h"
#include "NData.h"
#include "NDebug.h"
#include "NMemoryManager.h"
#include "NMutableData.h"
#include "NString.h"
#include "TestSupport.h"

using testsupport::toHex;
using testsupport::utf8;

// Null becomes "<null>", which no hex text can equal, so a failed conversion shows up as a
// readable mismatch instead of a crash.
static std::string hexOf(NData* data) { return data ? toHex(data->bytes(), data->length()) : "<null>"; }

TEST(Data, EmptyData)
{
    NSmartPtr<NData> a = NData::dataWithBytes(nullptr, 0);
    const char text[] = "abc";
    // A length of 0 drops the pointer even when it leads to real text, so both ways of making
    // empty data end with null bytes.
    NSmartPtr<NData> b = NData::dataWithBytes(text, 0);
    EXPECT_EQ(a->bytes(), nullptr);
    EXPECT_EQ(b->bytes(), nullptr);
    EXPECT_EQ(a->length(), 0u);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_EQ(a->hash(), 0u);
    EXPECT_EQ(utf8(a->description()), "<data: >");
    EXPECT_EQ(utf8(a->hexString()), "");
    // An empty mutable data with storage equals it too.
    EXPECT_TRUE(a->isEqual(NMutableData::mutableDataWithCapacity(100)));
    EXPECT_TRUE(NMutableData::mutableDataWithCapacity(100)->isEqual(a));
}

TEST(Data, OwnedAndBorrowedBytes)
{
    unsigned char stack[3] = {7, 8, 9};
    NSmartPtr<NData> copied = NData::dataWithBytes(stack, 3);
    EXPECT_NE(copied->bytes(), static_cast<const void*>(stack));
    // Changing the source after the copy shows that the data holds bytes of its own.
    stack[0] = 1;
    EXPECT_EQ(hexOf(copied), "070809");

    // The false leaves ownership with the caller, so the stack array must outlive this object.
    NSmartPtr<NData> borrowed = NData::dataWithBytesNoCopy(stack, 3, false);
    EXPECT_EQ(borrowed->bytes(), static_cast<const void*>(stack));
    borrowed = nullptr; // must not free the stack

    unsigned char* owned = static_cast<unsigned char*>(NMalloc(4));
    memcpy(owned, "\x01\x02\x03\x04", 4);
    // Without the third argument the data takes the buffer over, which is why it comes from
    // NMalloc and is not freed here.
    NSmartPtr<NData> taken = NData::dataWithBytesNoCopy(owned, 4);
    EXPECT_EQ(taken->bytes(), static_cast<const void*>(owned));
    EXPECT_EQ(hexOf(taken), "01020304");
    // An empty buffer handed over is freed at once (the sanitizer build
    // reports a leak otherwise).
    NSmartPtr<NData> emptyTaken = NData::dataWithBytesNoCopy(NMalloc(16), 0, true);
    EXPECT_EQ(emptyTaken->bytes(), nullptr);

    // getBytes copies no more than the data holds. Asking for 2 leaves out[2] at zero; asking for
    // 8 copies the 4 bytes there are and leaves out[4] at zero. A null destination is accepted and
    // ignored.
    unsigned char out[8] = {0};
    taken->getBytes(out, 2);
    EXPECT_EQ(toHex(out, 3), "010200");
    taken->getBytes(out, 8);
    EXPECT_EQ(toHex(out, 5), "0102030400");
    taken->getBytes(nullptr, 8);
}

TEST(Data, HexText)
{
    struct Case {
        const char* text;
        const char* bytes; // null: no data
    };
    // Both the C string and the NString route must agree on each row. The rejected ones have an
    // odd length or a character that is no digit, including the space and the sign that a lenient
    // number parser would let pass.
    const Case cases[] = {
        {"0aFf", "0aff"}, {"", ""},        {"00", "00"},    {"DEADbeef", "deadbeef"}, {"abc", nullptr},
        {"zz", nullptr},  {"0g", nullptr}, {"0 ", nullptr}, {"-1", nullptr},
    };
    for (const Case& c : cases) {
        NSmartPtr<NData> fromC = NData::dataWithHexCString(c.text);
        NSmartPtr<NData> fromString = NData::dataWithHexString(NString::stringWithUTF8String(c.text));
        if (!c.bytes) {
            EXPECT_FALSE(fromC) << c.text;
            EXPECT_FALSE(fromString) << c.text;
            continue;
        }
        EXPECT_EQ(hexOf(fromC), c.bytes) << c.text;
        EXPECT_EQ(hexOf(fromString), c.bytes) << c.text;
        // hexString writes lower case, so "DEADbeef" comes back as "deadbeef".
        EXPECT_EQ(utf8(fromC->hexString()), c.bytes);
    }
    // A unit beyond ASCII whose low byte is a hexadecimal digit is still no digit.
    const NUniChar units[] = {0x0130, u'0'};
    // Cut to its low byte, 0x0130 would become 0x30, the character 0, and the pair would pass as
    // "00".
    EXPECT_FALSE(NData::dataWithHexString(NString::stringWithCharacters(units, 2)));
}

TEST(Data, HashAndDescription)
{
    // Every byte counts: data of one length differing in one byte, short
    // or far past the start, hash differently.
    const unsigned char five[5] = {1, 2, 3, 4, 5};
    const unsigned char otherFive[5] = {1, 2, 3, 4, 6};
    EXPECT_NE(NData::dataWithBytes(five, 5)->hash(), NData::dataWithBytes(otherFive, 5)->hash());

    std::vector<unsigned char> bytes(200);
    // The first two values are 11 and 48, that is 0x0B and 0x30, which the description check at
    // the end relies on.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    NSmartPtr<NData> big = NData::dataWithBytes(bytes.data(), 200);
    EXPECT_EQ(NData::dataWithBytes(bytes.data(), 200)->hash(), big->hash());
    // big copied the bytes, so it still has the old value at 150 and the two now differ in that
    // one place.
    bytes[150] ^= 0xFF;
    EXPECT_NE(NData::dataWithBytes(bytes.data(), 200)->hash(), big->hash());
    EXPECT_FALSE(NData::dataWithBytes(bytes.data(), 200)->isEqual(big));

    EXPECT_EQ(utf8(NData::dataWithBytes(five, 3)->description()), "<data: 010203>");
    // The description switches from digits to a mere count between 63 and 64 bytes, so both sides
    // of the limit are checked.
    EXPECT_EQ(utf8(NData::dataWithBytes(bytes.data(), 64)->description()),
              "<data: huge amount (64) of uninteresting bytes>");
    std::string desc63 = utf8(NData::dataWithBytes(bytes.data(), 63)->description());
    // Seven characters for "<data: ", 63 * 2 = 126 digits and the closing bracket. Unlike
    // hexString, the description writes its digits in upper case.
    EXPECT_EQ(desc63.size(), 7u + 126u + 1u);
    EXPECT_EQ(desc63.substr(0, 11), "<data: 0B30");
}

TEST(Data, EqualityAcrossKinds)
{
    const char text[] = "hello";
    NSmartPtr<NData> constant = NData::dataWithBytes(text, 5);
    NSmartPtr<NMutableData> mutableData = NMutableData::mutableDataWithBytes(text, 5);
    // Equality has to hold from both sides and bring equal hashes with it, or a hashed collection
    // could miss a key because of its class.
    EXPECT_TRUE(constant->isEqual(mutableData));
    EXPECT_TRUE(mutableData->isEqual(constant));
    EXPECT_EQ(constant->hash(), mutableData->hash());
    EXPECT_FALSE(constant->isEqual(NData::dataWithBytes(text, 4)));
    EXPECT_FALSE(constant->isEqual(NString::stringWithUTF8String("hello")));
    EXPECT_FALSE(constant->isEqual(nullptr));
    EXPECT_TRUE(NQueryClass<NData>(static_cast<NObject*>(mutableData.get())));
    EXPECT_TRUE(NQueryClass<NData>(static_cast<NObject*>(constant.get())));
    EXPECT_FALSE(NQueryClass<NMutableData>(static_cast<NObject*>(constant.get())));

    // copy gives fixed bytes, mutableCopy growable ones; both are copies.
    NSmartPtr<NObject> copied = mutableData->copy();
    EXPECT_TRUE(NQueryClass<NConstData>(copied.get()));
    EXPECT_TRUE(copied->isEqual(constant));
    NSmartPtr<NMutableData> grown = constant->mCopy<NMutableData>();
    ASSERT_TRUE(grown);
    // Growing the copy must leave the constant it came from unchanged.
    grown->appendByte('!');
    EXPECT_EQ(hexOf(constant), toHex("hello", 5));
    EXPECT_EQ(hexOf(grown), toHex("hello!", 6));
}

TEST(Data, Search)
{
    const unsigned char bytes[5] = {1, 2, 3, 2, 3};
    const unsigned char pattern[2] = {2, 3};
    NSmartPtr<NData> data = NData::dataWithBytes(bytes, 5);
    struct Case {
        NRange range;
        uint64_t options;
        NRange expected;
    };
    const NRange notFound = {NIndexNotFound, 0};
    // The pattern stands at 1 and 3. Range {2, 2} covers only 3, 2 and finds nothing. Anchored,
    // {1, 4} matches at both its ends and the start wins, while {0, 4} fails twice: it begins with
    // 1, 2 and ends with 3, 2.
    const Case cases[] = {
        {{0, 5}, 0, {1, 2}},
        {{2, 3}, 0, {3, 2}},
        {{1, 2}, 0, {1, 2}},
        {{2, 2}, 0, notFound},
        {{4, 1}, 0, notFound}, // pattern longer than the range
        {{4, 2}, 0, notFound}, // range beyond the data
        {{6, 0}, 0, notFound},
        // Anchored: only at the start or the end of the range, reported in
        // positions of the data.
        {{0, 5}, NDataSearchAnchored, {3, 2}},
        {{1, 4}, NDataSearchAnchored, {1, 2}},
        {{2, 3}, NDataSearchAnchored, {3, 2}},
        {{0, 4}, NDataSearchAnchored, notFound},
    };
    for (const Case& c : cases) {
        // A range that leaves the data is answered with notFound here, whereas subdataWithRange
        // asserts on one.
        NRange found = data->rangeOfBytes(pattern, 2, c.options, c.range);
        EXPECT_TRUE(NEqualRanges(found, c.expected))
            << "range {" << c.range.location << "," << c.range.length << "} options " << c.options << " gave {"
            << found.location << "," << found.length << "}";
    }
    EXPECT_TRUE(NEqualRanges(data->rangeOfBytes(pattern, 2, 0), NRange{1, 2}));
    // An empty pattern is found at once, at the start of the range and with length 0.
    EXPECT_TRUE(NEqualRanges(data->rangeOfBytes(pattern, 0, 0, NRange{2, 1}), NRange{2, 0}));
    // The needle is 3, 2, 3 and occupies positions 2 to 4, so a range that stops after position 3
    // cuts off its last byte.
    NSmartPtr<NData> needle = NData::dataWithBytes(bytes + 2, 3);
    EXPECT_TRUE(NEqualRanges(data->rangeOfData(needle, 0, NRange{0, 5}), NRange{2, 3}));
    EXPECT_TRUE(NEqualRanges(data->rangeOfData(needle, 0, NRange{0, 4}), notFound));
}

TEST(Data, Subdata)
{
    NSmartPtr<NData> data = NData::dataWithHexCString("00112233");
    EXPECT_EQ(hexOf(data->subdataWithRange(NRange{1, 2})), "1122");
    // A start equal to the length is allowed as long as nothing is taken from there.
    EXPECT_EQ(data->subdataWithRange(NRange{4, 0})->length(), 0u);
}

TEST(DataDeathTest, Limits)
{
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NData> data = NData::dataWithHexCString("00112233");
    // 3 + 2 = 5 is one more than the four bytes there are.
    EXPECT_DEATH(data->subdataWithRange(NRange{3, 2}), "Range out of bounds");
    // UINT64_MAX + 2 wraps round to 1, so a check that simply added location and length would
    // accept this range.
    EXPECT_DEATH(data->subdataWithRange(NRange{UINT64_MAX, 2}), "Range out of bounds");
    // A backward search is refused by an assertion, not answered with notFound.
    EXPECT_DEATH(data->rangeOfBytes("\x11", 1, NDataSearchBackwards), "ASSERTION FAILED");
    NSmartPtr<NMutableData> mutableData = NMutableData::mutableDataWithLength(4);
    EXPECT_DEATH(mutableData->deleteBytesInRange(NRange{2, 3}), "Range out of bounds");
}

TEST(MutableData, GrowsAndEdits)
{
    NSmartPtr<NMutableData> zeros = NMutableData::mutableDataWithLength(5);
    EXPECT_EQ(hexOf(zeros), "0000000000");
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    EXPECT_EQ(data->length(), 0u);
    for (int i = 0; i < 300; ++i)
        data->appendByte(static_cast<uint8_t>(i));
    EXPECT_EQ(data->length(), 300u);
    // The counter passes 255, so the stored byte wraps: position 299 holds 299 - 256 = 43.
    EXPECT_EQ(static_cast<const unsigned char*>(data->bytes())[299], 299 % 256);

    data->setData(NData::dataWithHexCString("0102030405"));
    EXPECT_EQ(hexOf(data), "0102030405");
    // Three bytes take the place of two, so the tail 04 05 has to move up by one before they are
    // written.
    data->replaceBytesInRange(NRange{1, 2}, "\xAA\xBB\xCC", 3);
    EXPECT_EQ(hexOf(data), "01aabbcc0405");
    // Now one byte replaces four and the tail moves down by three.
    data->replaceBytesInRange(NRange{0, 4}, "\xEE", 1);
    EXPECT_EQ(hexOf(data), "ee0405");
    // The null source supplies nothing to put in the gap, so only the length is checked. The
    // delete that follows removes the gap together with the 04 05 before it.
    data->replaceBytesInRange(NRange{3, 0}, nullptr, 2); // opens a gap at the end
    EXPECT_EQ(data->length(), 5u);
    data->deleteBytesInRange(NRange{1, 4});
    EXPECT_EQ(hexOf(data), "ee");
    data->appendBytes("\x10\x20", 2);
    // None of the next three calls may change the data: no bytes, null data and empty data.
    data->appendBytes("ignored", 0);
    data->appendData(nullptr);
    data->appendData(NData::dataWithBytes(nullptr, 0));
    data->appendData(NData::dataWithHexCString("30"));
    EXPECT_EQ(hexOf(data), "ee102030");
    data->setLength(2);
    EXPECT_EQ(hexOf(data), "ee10");
    static_cast<unsigned char*>(data->mutableBytes())[0] = 0x55;
    EXPECT_EQ(hexOf(data), "5510");
    data->setData(nullptr);
    EXPECT_EQ(data->length(), 0u);
}

TEST(MutableData, AppendingItsOwnBytes)
{
    // The source moves when the storage grows.
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithBytes("abcdefgh", 8);
    data->appendBytes(data->bytes(), data->length());
    EXPECT_EQ(hexOf(data), toHex("abcdefghabcdefgh", 16));
    data->appendData(data);
    EXPECT_EQ(data->length(), 32u);
    // The source starts at byte 1 and overlaps the tail that moves, so it must be read as it was
    // before the edit. The length becomes 32 - 1 + 20 = 51, and the data now begins with the old
    // second byte.
    data->replaceBytesInRange(NRange{0, 1}, static_cast<const char*>(data->bytes()) + 1, 20);
    EXPECT_EQ(data->length(), 51u);
    EXPECT_EQ(toHex(data->bytes(), 4), toHex("bcde", 4));
    // Setting data to itself must not empty it before the bytes are read.
    data->setData(data);
    EXPECT_EQ(data->length(), 51u);
}

TEST(MutableData, StorageFollowsPowersOfTwo)
{
    std::vector<size_t> sizes;
    static std::vector<size_t>* s_sizes;
    // The hook is a lambda without captures, so it can reach the local vector only through a
    // static pointer.
    s_sizes = &sizes;
    // Created before the hook is set, so the allocation of the object itself is not recorded.
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    NSetMallocHook([](size_t size) { s_sizes->push_back(size); });
    for (int i = 0; i < 100; ++i)
        data->appendByte(1);
    data->setLength(3);
    // The hook must go before sizes does, or a later allocation would write through a dangling
    // pointer.
    NSetMallocHook(nullptr);
    // Storage starts at 8 and doubles until 128 holds the 100 bytes. Cutting the length to 3 moves
    // the data back to a block of 8, so shrinking gives memory up as well.
    EXPECT_EQ(sizes, (std::vector<size_t>{8, 16, 32, 64, 128, 8}));
}

TEST(Data, StringsFromData)
{
    NSmartPtr<NData> data = NData::dataWithHexCString("68c3a96c6c6f"); // "héllo" in UTF-8
    EXPECT_EQ(utf8(NString::stringWithData(data, NUTF8StringEncoding)), "h\xc3\xa9llo");
    NSmartPtr<NMutableString> mutableString = NMutableString::mutableStringWithData(data, NUTF8StringEncoding);
    ASSERT_TRUE(mutableString);
    mutableString->appendUTF8("!");
    EXPECT_EQ(utf8(mutableString), "h\xc3\xa9llo!");
    // 0xC3 opens a two-byte sequence that ends here, so both string classes must return null and
    // not a shortened text.
    NSmartPtr<NData> broken = NData::dataWithHexCString("68c3");
    EXPECT_FALSE(NString::stringWithData(broken, NUTF8StringEncoding));
    EXPECT_FALSE(NMutableString::mutableStringWithData(broken, NUTF8StringEncoding));
    EXPECT_EQ(NString::stringWithData(NData::dataWithBytes(nullptr, 0), NUTF8StringEncoding)->length(), 0u);
}

TEST(Data, StringsToData)
{
    NSmartPtr<NString> accented = NString::stringWithUTF8String("caf\xc3\xa9");
    struct Case {
        NStringEncoding encoding;
        const char* hex;
    };
    // The last letter is U+00E9: c3 a9 in UTF-8 and the single unit 00e9 in UTF-16. ASCII and
    // CP1251 lack it, and the conversion then gives null instead of a substitute character. The
    // host-order row expects a little-endian machine.
    const Case cases[] = {
        {NUTF8StringEncoding, "636166c3a9"},
        {NUTF16BigEndianStringEncoding,
         "0063006100660"
         "0e9"},
        {NUTF16LittleEndianStringEncoding, "630061006600e900"},
        // Host order, and no byte-order mark.
        {NUnicodeStringEncoding, "630061006600e900"},
        {NUTF32BigEndianStringEncoding,
         "00000063000000610000006600"
         "0000e9"},
        {NWindowsCP1251StringEncoding, nullptr},
        {NASCIIStringEncoding, nullptr},
    };
    for (const Case& c : cases) {
        NSmartPtr<NData> data = accented->dataUsingEncoding(c.encoding);
        if (c.hex)
            EXPECT_EQ(hexOf(data), c.hex) << c.encoding;
        else
            EXPECT_FALSE(data) << c.encoding;
    }
    EXPECT_EQ(hexOf(NString::stringWithUTF8String("abc")->dataUsingEncoding(NASCIIStringEncoding)), "616263");
    NSmartPtr<NData> empty = NString::string()->dataUsingEncoding(NUTF8StringEncoding);
    // An empty string gives an empty data object, since null would mean that the conversion
    // failed.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);
    // A lone surrogate has no UTF-8 form.
    const NUniChar lone[] = {u'a', 0xD800};
    EXPECT_FALSE(NString::stringWithCharacters(lone, 2)->dataUsingEncoding(NUTF8StringEncoding));
}

TEST(Data, LongStringsToData)
{
    // 700 units need more than the stack scratch; 682 fit in it.
    for (size_t units : {682u, 683u, 700u, 5000u}) {
        // At the worst case of three bytes a unit, 682 units need 2046 bytes and 683 need 2049, so
        // the first two sizes fall on either side of the limit.
        std::string text;
        for (size_t i = 0; i < units; ++i)
            text += (i % 2) ? "\xe2\x82\xac" : "x"; // euro signs: three UTF-8 bytes each
        NSmartPtr<NString> string = NString::stringWithUTF8String(text.c_str());
        ASSERT_EQ(string->length(), units);
        NSmartPtr<NData> data = string->dataUsingEncoding(NUTF8StringEncoding);
        ASSERT_TRUE(data);
        // The real size is below the worst case: 682 units take 341 + 341 * 3 = 1364 bytes. The
        // data must have that length, not the size of the scratch.
        EXPECT_EQ(data->length(), text.size());
        EXPECT_EQ(memcmp(data->bytes(), text.data(), text.size()), 0);
        NSmartPtr<NString> back = NString::stringWithData(data, NUTF8StringEncoding);
        EXPECT_TRUE(back->isEqual(string));
    }
}

TEST(Data, ShortStringsConvertWithoutHeapScratch)
{
    static std::vector<size_t>* s_sizes;
    std::vector<size_t> sizes;
    s_sizes = &sizes;
    std::string text(600, 'q');
    NSmartPtr<NString> string = NString::stringWithUTF8String(text.c_str());
    // Set only once the string exists, so that the conversion alone is recorded.
    NSetMallocHook([](size_t size) { s_sizes->push_back(size); });
    NSmartPtr<NData> data = string->dataUsingEncoding(NUTF16BigEndianStringEncoding);
    NSetMallocHook(nullptr);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->length(), 1200u);
    // The object and its exact bytes, nothing of the 3600-byte scratch.
    for (size_t size : sizes)
        EXPECT_LE(size, 1200u);
}

TEST(Data, PrintData)
{
    // The expected text holds a single line, so printing null data must add nothing. The byte 01
    // has no printable form and appears as a dot.
    std::string out = testsupport::captureDebugOutput([] {
        NPrintData(NData::dataWithBytes("ABC\x01", 4));
        NPrintData(nullptr);
    });
    // One line: the offset, the bytes in groups of four, the printable text.
    EXPECT_EQ(out, "0000  41424301  ABC.\n");
}

TEST(Data, ContentsOfFile)
{
    testsupport::TemporaryDirectory dir;
    // Sizes around the 2048-byte read step.
    for (size_t size : {size_t(0), size_t(1), size_t(2047), size_t(2048), size_t(2049), size_t(4096), size_t(100003)}) {
        std::string bytes(size, '\0');
        // 131 is odd, so the longer files run through all 256 byte values. A reader that stopped
        // at a zero byte would be caught.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + 7) % 256);
        std::string path = dir.file("data" + std::to_string(size));
        testsupport::writeFile(path, bytes);
        NSmartPtr<NData> data = NData::dataWithContentsOfFile(NString::stringWithUTF8String(path.c_str()));
        ASSERT_TRUE(data) << size;
        EXPECT_EQ(data->length(), size);
        // Wrapped in EXPECT_TRUE, so a mismatch does not print up to 100003 bytes.
        EXPECT_TRUE(std::string(static_cast<const char*>(data->bytes()), data->length()) == bytes) << size;
    }
    EXPECT_FALSE(NData::dataWithContentsOfFile(NString::stringWithUTF8String(dir.file("missing").c_str())));
    // Besides returning null, the read must log its cause; on Linux, errno 21 is EISDIR.
    std::string log = testsupport::captureDebugOutput([&] {
        EXPECT_FALSE(NData::dataWithContentsOfFile(NString::stringWithUTF8String(dir.path().c_str())))
            << "a directory cannot be read";
    });
    EXPECT_NE(log.find("errno 21 Is a directory"), std::string::npos) << log;
}

TEST(Data, ContentsOfStream)
{
    std::string bytes(5000, 'x');
    bytes[0] = 'a';
    bytes[4999] = 'z';
    NSmartPtr<MemoryInputStream> stream = NNew<MemoryInputStream>(bytes);
    NSmartPtr<NData> data = NData::dataWithContentsOfStream(stream);
    ASSERT_TRUE(data);
    EXPECT_TRUE(std::string(static_cast<const char*>(data->bytes()), data->length()) == bytes);
    // 2048 + 2048 + 904 = 5000, so the short third step has to end the reading without a fourth
    // call.
    EXPECT_EQ(stream->calls, 3) << "2048 bytes a step";

    NSmartPtr<MemoryInputStream> failing = NNew<MemoryInputStream>(bytes);
    failing->failAt = 3000;
    // What was read before the failure is dropped: the result is null, not shorter data.
    EXPECT_FALSE(NData::dataWithContentsOfStream(failing));

    // An empty stream is a success and gives empty data, in contrast to the failing one above.
    NSmartPtr<NData> empty = NData::dataWithContentsOfStream(NNew<MemoryInputStream>(""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);
}
