/*
 * Feeds known text to a byte stream decoder and to a string reader, and checks the units, code
 * points and result codes that readChar and readUTF32 give back. The decoder reads from a stream
 * in memory that can be told to fail, and its handling of broken UTF-8 is compared with Python's.
 * Reading units and reading code points share one position, so the order of calls within a test
 * matters. Reads expected to log are wrapped in captureDebugOutput, and several tests check the
 * logged text. The misuse checks come last and expect the process to die.
 */
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MemoryStreams.h"
#include "NDebug.h"
#include "NStreamToString.h"
#include "NStringTextInput.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::toHex;

namespace {

// The optional stream argument hands back the source, so that a test can change its failure point
// while the reader is using it.
NSmartPtr<NStreamToString> reader(const std::string& bytes, NStringEncoding encoding = NUTF8StringEncoding,
                                  NSmartPtr<MemoryInputStream>* stream = nullptr)
{
    NSmartPtr<MemoryInputStream> source = NNew<MemoryInputStream>(bytes);
    NSmartPtr<NStreamToString> result = NNew<NStreamToString>();
    // This has to be an EXPECT, since gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(result->setInputStream(source, encoding), 0);
    if (stream)
        *stream = source;
    return result;
}

// Every unit up to the end, as little-endian UTF-16 hexadecimal.
std::string readAllUnits(MTextInput* input, NResult* last)
{
    std::u16string units;
    NUniChar unit;
    // Any nonzero result ends the loop, an error as well as the end of the input, so callers check
    // last to tell which it was.
    while ((*last = input->readChar(&unit)) == 0)
        units += unit;
    return toHex(units.data(), units.size() * 2);
}

} // namespace

TEST(StreamToString, ReadsUnitsAndPairs)
{
    NSmartPtr<NStreamToString> in = reader("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    NResult last = 0;
    // The euro sign U+20AC appears as ac20, low byte first. U+1F600 needs two units, D83D and
    // DE00, which appear as 3dd800de.
    std::string log = captureDebugOutput([&] { EXPECT_EQ(readAllUnits(in.get(), &last), "6100e900ac203dd800de7a00"); });
    EXPECT_EQ(last, NResultEOF);
    EXPECT_NE(log.find("with -103 (EOF)\n"), std::string::npos) << log;

    in = reader("\xF0\x9F\x98\x80"
                "b\xF0\xA0\x80\x80");
    uint32_t codePoint = 0;
    NUniChar unit = 0;
    EXPECT_EQ(in->readUTF32(&codePoint), 0);
    EXPECT_EQ(codePoint, 0x1F600u);
    // A null pointer still consumes a character: this call skips the b.
    EXPECT_EQ(in->readUTF32(nullptr), 0);
    EXPECT_EQ(in->readChar(&unit), 0);
    // U+20000 is the pair D840 DC00. readChar hands out the first half and keeps the second for
    // the next read, so readUTF32 then returns DC00 alone.
    EXPECT_EQ(unit, 0xD840);
    EXPECT_EQ(in->readUTF32(&codePoint), 0) << "the queued half comes first";
    EXPECT_EQ(codePoint, 0xDC00u);
    // At the end readUTF32 returns -1, whereas readChar returns NResultEOF.
    captureDebugOutput([&] { EXPECT_EQ(in->readUTF32(&codePoint), -1) << "the end"; });

    // ASCII hands out every byte as it is.
    in = reader("A\xE9", NASCIIStringEncoding);
    captureDebugOutput([&] { EXPECT_EQ(readAllUnits(in.get(), &last), "4100e900"); });
    EXPECT_EQ(last, NResultEOF);

    NSmartPtr<NStreamToString> empty = NNew<NStreamToString>();
    EXPECT_EQ(empty->readChar(&unit), NResultNotReady);
}

TEST(StreamToString, ReadFailuresLeaveTheCharacterToFinish)
{
    NSmartPtr<MemoryInputStream> stream;
    NSmartPtr<NStreamToString> in = reader("\xE2\x82\xAC!", NUTF8StringEncoding, &stream);
    stream->failAt = 2;
    NUniChar unit = 0;
    // The read fails before the three bytes of the euro sign are complete. The next read must
    // return the whole character, so the bytes already taken may not be lost.
    std::string log = captureDebugOutput([&] { EXPECT_EQ(in->readChar(&unit), -2); });
    EXPECT_NE(log.find("NStreamToString.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find(" with -2 (Timeout)\n"), std::string::npos) << log;
    // No position reaches SIZE_MAX, so this turns the failure off.
    stream->failAt = SIZE_MAX;
    EXPECT_EQ(in->readChar(&unit), 0);
    EXPECT_EQ(unit, 0x20AC);
    EXPECT_EQ(in->readChar(&unit), 0);
    EXPECT_EQ(unit, '!');
}

// Bytes that do not decode read as U+FFFD, one for each maximal piece of a
// broken sequence, exactly as Python's decoder with errors='replace' does.
TEST(StreamToString, BrokenUTF8AgreesWithPython)
{
    // The fixed seed gives the same samples on every run, so a failure can be reproduced.
    std::mt19937 random(3);
    const unsigned char interesting[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0,
                                         0xF1, 0xF4, 0xF5, 0xF8, 0xFC, 0xFE, 0xFF, 0x90, 0xA0, 0x9F, 0x8F, 'a'};
    // For example, F0 9F 98 before a bracket is one unfinished sequence and gives a single U+FFFD,
    // while ED A0 80 would encode a surrogate and gives three.
    std::vector<std::string> samples = {"\xE2\x82",         "\xF0\x9F\x98", "\xE0\x80\x80",   "\xED\xA0\x80",
                                        "\xF4\x90\x80\x80", "\xC3(",        "\xF0\x9F\x98(x", "\xFF\xFE"};
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        // The length is 1 to 12, never 0. An empty sample would be a blank line, which split()
        // drops in the script, and every later answer would then be matched with the wrong sample.
        int length = 1 + int(random() % 12);
        for (int j = 0; j < length; ++j) {
            if (random() % 2)
                bytes += char(interesting[random() % sizeof(interesting)]);
            else if (random() % 2)
                bytes += char(0x80 + random() % 0x40);
            else
                bytes += char(random() % 256);
        }
        samples.push_back(bytes);
    }
    std::string input, expectedUnits;
    for (const std::string& sample : samples)
        input += toHex(sample.data(), sample.size()) + "\n";
    // One Python process handles all samples and prints a line for each, in order: the UTF-16
    // units in hexadecimal, a space, then the code points separated by spaces.
    std::string expected =
        testsupport::runPython("import sys\n"
                               "for line in sys.stdin.read().split():\n"
                               "    text = bytes.fromhex(line).decode('utf-8', errors='replace')\n"
                               "    print(text.encode('utf-16-le').hex(), ' '.join('%x' % ord(c) for c in text))\n",
                               input);
    std::istringstream lines(expected);
    for (const std::string& sample : samples) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::string units = line.substr(0, line.find(' '));
        std::string codePoints = line.substr(line.find(' ') + 1);

        NResult last = 0;
        captureDebugOutput([&] {
            EXPECT_EQ(readAllUnits(reader(sample).get(), &last), units) << toHex(sample.data(), sample.size());
        });
        EXPECT_EQ(last, NResultEOF);

        // The first reader is used up, so the code points are read through a new one. They are
        // joined with single spaces to match Python's line.
        NSmartPtr<NStreamToString> in = reader(sample);
        std::string got;
        uint32_t codePoint;
        captureDebugOutput([&] {
            while (in->readUTF32(&codePoint) == 0) {
                char hex[16];
                snprintf(hex, sizeof(hex), got.empty() ? "%x" : " %x", codePoint);
                got += hex;
            }
        });
        EXPECT_EQ(got, codePoints) << toHex(sample.data(), sample.size());
    }
}

TEST(StringTextInput, ReadsUnitsAndCodePoints)
{
    // In order: a plain letter, a full pair, a lone low surrogate, a high surrogate followed by a
    // letter, and a high surrogate at the end. The pair gives 0x10000 + (0x40 << 10) + 0 =
    // 0x20000.
    static const NUniChar units[] = {'a', 0xD840, 0xDC00, 0xDC01, 0xD83D, 0x0041, 0xD83D};
    NSmartPtr<NStringTextInput> in = NNew<NStringTextInput>(NString::stringWithCharacters(units, 7));
    uint32_t codePoint = 0;
    EXPECT_EQ(in->readUTF32(&codePoint), 0);
    EXPECT_EQ(codePoint, uint32_t('a'));
    EXPECT_EQ(in->readUTF32(&codePoint), 0);
    EXPECT_EQ(codePoint, 0x20000u);
    EXPECT_EQ(in->readUTF32(&codePoint), 0) << "a lone low surrogate is its own value";
    EXPECT_EQ(codePoint, 0xDC01u);
    // The 65 in the log is the letter A, found where a low surrogate was due. The failed read
    // consumes both units, so the next one starts at the last D83D.
    std::string log = captureDebugOutput([&] { EXPECT_EQ(in->readUTF32(&codePoint), -1); });
    EXPECT_NE(log.find("[NStringTextInput] "), std::string::npos) << log;
    EXPECT_NE(log.find("bad low surrogate 65\n"), std::string::npos) << log;
    // A high surrogate at the very end has no partner to read.
    EXPECT_EQ(in->readUTF32(&codePoint), NResultEOF);
    EXPECT_EQ(in->readChar(nullptr), NResultEOF);

    in = NNew<NStringTextInput>(NSTR("xy"));
    NUniChar unit = 0;
    // Reading into null still moves on by one unit, so the next read returns y.
    EXPECT_EQ(in->readChar(nullptr), 0);
    EXPECT_EQ(in->readChar(&unit), 0);
    EXPECT_EQ(unit, u'y');
    EXPECT_EQ(in->readChar(&unit), NResultEOF);
}

// EXPECT_DEATH matches its pattern against what the dying process writes to stderr, so the debug
// output has to go there for the assertion text to be found.
class TextInputDeathTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

TEST_F(TextInputDeathTest, ReaderMisuseAsserts)
{
    NSmartPtr<NStreamToString> in = NNew<NStreamToString>();
    NSmartPtr<MemoryInputStream> stream = NNew<MemoryInputStream>("x");
    EXPECT_DEATH(in->setInputStream(stream, NUnicodeStringEncoding), "ASSERTION FAILED at .*\nUnsupported\n");
    NSmartPtr<NStreamToString> ascii = reader("x", NASCIIStringEncoding);
    // readUTF32 asserts on an ASCII reader, although readChar works on one. The null argument is
    // not the cause, as a UTF-8 reader accepts it.
    EXPECT_DEATH(ascii->readUTF32(nullptr), "ASSERTION FAILED at .*\nFAIL\n");
}
