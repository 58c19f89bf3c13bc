/*
 * Checks a 16-byte identifier class through its text form, raw bytes, hash, equality and copying.
 * Identifiers are made from integers, text, bytes, a structure or at random, then compared as
 * upper-case text or as plain hex. The layout test also pipes the hex of 22 identifiers to a
 * Python script and expects the same text back, so the byte order is judged by an independent
 * implementation.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>

#include "NData.h"
#include "NGUID.h"
#include "NRandom.h"
#include "TestSupport.h"

using testsupport::str;
using testsupport::toHex;
using testsupport::utf8;

namespace {

std::string hexOf(NGUID* guid) { return toHex(guid->bytes(), 16); }

} // namespace

// The integer fills the last four bytes, most significant first, so 0x12345678 ends the text as
// 12345678. A negative value is not sign-extended beyond them: -1 gives 0000FFFFFFFF, not twelve
// Fs.
TEST(GUID, IntegerIdentifierPrintsAndReadsBack)
{
    NSmartPtr<NGUID> one = NGUID::guidWithInt(1);
    EXPECT_EQ(utf8(one->toString()), "00000000-0000-0000-0000-000000000001");
    // The braces belong to this form only. The reader refuses an opening brace, so toString() is
    // what gets read back.
    EXPECT_EQ(utf8(one->description()), "{00000000-0000-0000-0000-000000000001}");
    NSmartPtr<NGUID> read = NGUID::guid(one->toString());
    ASSERT_NE(read.get(), nullptr);
    EXPECT_TRUE(read->isEqual(one));
    EXPECT_EQ(read->hash(), one->hash());
    EXPECT_EQ(utf8(NGUID::guidWithInt(0x12345678)->toString()), "00000000-0000-0000-0000-000012345678");
    EXPECT_EQ(utf8(NGUID::guidWithInt(-1)->toString()), "00000000-0000-0000-0000-0000FFFFFFFF");
    EXPECT_EQ(hexOf(NNew<NGUID>()), std::string(32, '0'));
}

// Leading white space is skipped, either letter case is read, and whatever follows the 36
// characters is ignored. An opening brace, a missing hyphen, a non-hex digit or too few digits
// gives a null pointer.
TEST(GUID, TextForms)
{
    struct Case {
        const char* text;
        const char* read; // null: not an identifier
    } const cases[] = {
        {"00112233-4455-6677-8899-AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFF"},
        {"  00112233-4455-6677-8899-aabbccddeeff\n", "00112233-4455-6677-8899-AABBCCDDEEFF"},
        {"00112233-4455-6677-8899-AABBCCDDEEFF}trailing", "00112233-4455-6677-8899-AABBCCDDEEFF"},
        {"{00112233-4455-6677-8899-AABBCCDDEEFF}", nullptr},
        {"00112233-4455-6677-8899-AABBCCDDEE", nullptr},
        {"00112233-4455-6677-8899AABBCCDDEEFF", nullptr},
        {"0011223G-4455-6677-8899-AABBCCDDEEFF", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGUID> guid = NGUID::guid(str(c.text));
        if (!c.read) {
            EXPECT_EQ(guid.get(), nullptr) << c.text;
            continue;
        }
        ASSERT_NE(guid.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(guid->toString()), c.read) << c.text;
    }
    NSmartPtr<NGUID> kept = NGUID::guidWithInt(5);
    EXPECT_EQ(kept->fromString(str("nope")), NResultFail);
    EXPECT_EQ(kept->fromString(nullptr), NResultFail);
    EXPECT_TRUE(kept->isEqual(NGUID::guidWithInt(5))) << "a failed read leaves the bytes";
}

// The byte layout, the text form and the version and variant bits agree
// with Python's uuid.UUID(bytes_le=...).
TEST(GUID, LayoutAgreesWithPythonUuid)
{
    // With bytes_le the first three fields are little-endian, so 0x00112233 is fed as 33221100 and
    // 0x4455 as 5544, while the last eight bytes keep their printed order.
    std::ostringstream input, ours;
    NTGUID structure = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    std::vector<NSmartPtr<NGUID>> guids = {NNew<NGUID>(structure), NGUID::guidWithInt(1)};
    for (int i = 0; i < 20; ++i)
        guids.push_back(NGUID::randomGuid());
    for (NSmartPtr<NGUID>& guid : guids) {
        ASSERT_NE(guid.get(), nullptr);
        input << hexOf(guid) << "\n";
        ours << utf8(guid->toString()) << "\n";
        NSmartPtr<NData> data = guid->data();
        EXPECT_EQ(toHex(data->bytes(), data->length()), hexOf(guid));
    }
    EXPECT_EQ(utf8(guids[0]->toString()), "00112233-4455-6677-8899-AABBCCDDEEFF");
    std::string python = testsupport::runPython("import sys, uuid\n"
                                                "for line in sys.stdin.read().split():\n"
                                                "    print(str(uuid.UUID(bytes_le=bytes.fromhex(line))).upper())\n",
                                                input.str());
    EXPECT_EQ(ours.str(), python);

    // The slice drops the two fixed identifiers pushed first, leaving the 20 random ones, so the
    // order of the vector matters here.
    std::string versions = testsupport::runPython("import sys, uuid\n"
                                                  "for line in sys.stdin.read().split()[2:]:\n"
                                                  "    u = uuid.UUID(bytes_le=bytes.fromhex(line))\n"
                                                  "    print(u.version, u.variant == uuid.RFC_4122)\n",
                                                  input.str());
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += "4 True\n";
    EXPECT_EQ(versions, expected);
}

TEST(GUID, RandomIdentifiersDoNotRepeat)
{
    std::unordered_set<std::string> seen;
    std::unordered_set<uint64_t> hashes;
    for (int i = 0; i < 100000; ++i) {
        NSmartPtr<NGUID> guid = NGUID::randomGuid();
        ASSERT_NE(guid.get(), nullptr);
        ASSERT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(guid->bytes()), 16)).second)
            << "repeated " << utf8(guid->toString());
        hashes.insert(guid->hash());
    }
    // The hash folds to 32 bits, so about one collision is expected among 100000 draws (n squared
    // / 2 / 2^32); the bound tolerates nine.
    EXPECT_GT(hashes.size(), 99990u) << "hashes spread like the bytes";
}

TEST(GUID, EqualityHashAndCopy)
{
    NTGUIDBytes bytes = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    NSmartPtr<NGUID> guid = NGUID::guid(bytes);
    // The hash is the XOR of the four little-endian 32-bit words, here 0x10000000.
    EXPECT_EQ(guid->hash(), uint64_t(0x04030201u ^ 0x08070605u ^ 0x0C0B0A09u ^ 0x100F0E0Du));
    NSmartPtr<NGUID> copy = guid->tCopy<NGUID>();
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_NE(copy.get(), guid.get());
    EXPECT_TRUE(copy->isEqual(guid));
    // Changing the last byte alone must break equality; guid still holds the 16 it was made with.
    bytes.bytes[15] = 0;
    EXPECT_FALSE(NGUID::guid(bytes)->isEqual(guid));
    EXPECT_FALSE(guid->isEqual(guid->toString()));
    EXPECT_FALSE(guid->isEqual(nullptr));
}
