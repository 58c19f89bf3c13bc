/*
 * Tests the conversions between UTF-8, UTF-16 and UTF-32, and a set of character helpers with
 * ASCII-only rules. The converters return a bool and report counts through pointers, so the tests
 * check the result, the counts and the memory just past the room given. Malformed UTF-8 makes the
 * decoder write a message to the debug output, which is captured to compare its text and line
 * count. Random byte strings also go through a Python process, whose answers are matched to the
 * inputs by order.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <vector>

#include "NChar.h"
#include "NStringUnicodeHelper.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;

// UTF-8 gives no more UTF-16 units than it has bytes (four bytes give two units), so a buffer of
// the input's size is enough; the extra unit keeps it non-empty for empty input. A negative
// capacity means the whole buffer.
static std::vector<NUniChar> utf8To16(const std::string& bytes, bool* ok, int64_t capacity = -1)
{
    std::vector<NUniChar> out(bytes.size() + 1);
    // No conversion can yield this count: if a success left it unset, the resize below would ask
    // for a huge size and throw.
    int64_t count = -7;
    *ok = NStringUnicodeHelper::convertUTF8toUTF16(out.data(), capacity < 0 ? int64_t(out.size()) : capacity,
                                                   bytes.data(), int64_t(bytes.size()), &count);
    // A failure also returns an empty vector, so callers need ok to tell it from empty input.
    out.resize(*ok ? size_t(count) : 0);
    return out;
}

TEST(Unicode, SurrogatePairsRoundTrip)
{
    // The pair stands for 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8.
    const NUniChar smile[] = {0xD83D, 0xDE00};
    char bytes[8];
    int64_t read = 0, written = 0;
    ASSERT_TRUE(NStringUnicodeHelper::convertUTF16toUTF8(bytes, 8, smile, 2, &read, &written, true));
    EXPECT_EQ(testsupport::toHex(bytes, size_t(written)), "f09f9880");
    EXPECT_EQ(read, 2);

    // The lowest pair gives U+10000, the first code point beyond a single UTF-16 unit. Null is
    // passed here for the read count, which is optional.
    const NUniChar first[] = {0xD800, 0xDC00};
    ASSERT_TRUE(NStringUnicodeHelper::convertUTF16toUTF8(bytes, 8, first, 2, nullptr, &written, true));
    EXPECT_EQ(testsupport::toHex(bytes, size_t(written)), "f0908080");

    bool ok;
    EXPECT_EQ(utf8To16("\xF0\x9F\x98\x80", &ok), (std::vector<NUniChar>{0xD83D, 0xDE00}));
    EXPECT_TRUE(ok);
}

TEST(Unicode, UTF16ToUTF8Failures)
{
    char bytes[16];
    int64_t read = -1, written = -1;
    const NUniChar lone[] = {0xDC00};
    EXPECT_FALSE(NStringUnicodeHelper::convertUTF16toUTF8(bytes, 16, lone, 1, &read, &written, true));
    EXPECT_EQ(read, 0);
    EXPECT_EQ(written, 0);

    // The counts cover what was converted before the failure: 'a' is read and written, the
    // unpaired high surrogate is neither.
    const NUniChar highAtEnd[] = {'a', 0xD83D};
    EXPECT_FALSE(NStringUnicodeHelper::convertUTF16toUTF8(bytes, 16, highAtEnd, 2, &read, &written, true));
    EXPECT_EQ(read, 1);
    EXPECT_EQ(written, 1);

    const NUniChar accented[] = {'a', 0xE9};
    EXPECT_FALSE(NStringUnicodeHelper::convertUTF16toUTF8(bytes, 16, accented, 2, &read, &written, false))
        << "non-ASCII refused when not allowed";
    EXPECT_EQ(read, 1);

    // Output room is respected: three bytes of room take "ab" and stop before U+00E9.
    const NUniChar text[] = {'a', 'b', 0xE9};
    // The fill pattern reveals a write beyond the three bytes of room. U+00E9 needs two bytes and
    // only one is left after "ab".
    memset(bytes, 0x55, sizeof(bytes));
    EXPECT_FALSE(NStringUnicodeHelper::convertUTF16toUTF8(bytes, 3, text, 3, &read, &written, true));
    EXPECT_EQ(written, 2);
    EXPECT_EQ(bytes[3], 0x55);
}

TEST(Unicode, StrictUTF8DecodingRejectsMalformedInput)
{
    // Rows must hold no zero byte, because their length is found by strlen. As an example of the
    // limits, F4 90 80 80 holds (4 << 18) + (0x10 << 12) = 0x110000, one past the last code point.
    const struct {
        const char* bytes;
        const char* message;
    } rejected[] = {
        {"\xED\xA0\x80", "conv utf8 fail surrogate1"}, // U+D800
        {"\xC0\xAF", "conv utf8 fail3"},               // overlong "/"
        {"\xC0\x80", "conv utf8 fail3"},               // overlong NUL
        {"\xE0\x80\xAF", "conv utf8 fail2"},           // overlong, three bytes
        {"\xF0\x80\x80\xAF", "conv utf8 fail2"},       // overlong, four bytes
        {"\xF4\x90\x80\x80", "utf8 fail surrogate1"},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", "conv utf8 fail3"},   // five-byte form
        {"\xFC\x84\x80\x80\x80\x80", "conv utf8 fail3"},
        {"\xF0\x9F\x98", "conv utf8 fail2"}, // truncated
        {"\xC3", "conv utf8 fail1"},
        {"\xC3\x28", "conv utf8 fail1"},
        {"\x80", "conv utf8 fail3"},
        {"\xFF", "conv utf8 fail3"},
    };
    for (const auto& row : rejected) {
        bool ok = true;
        std::string output = captureDebugOutput([&] { utf8To16(row.bytes, &ok); });
        EXPECT_FALSE(ok) << testsupport::toHex(row.bytes, strlen(row.bytes));
        EXPECT_NE(output.find(std::string(" ") + row.message + "\n"), std::string::npos) << output;

        // The UTF-32 decoder must refuse the same rows. Room for 16 points exceeds the longest
        // row, six bytes, so lack of room cannot be the cause.
        std::vector<uint32_t> points(16);
        EXPECT_FALSE(NStringUnicodeHelper::convertUTF8toUTF32(points.data(), 16, row.bytes, int64_t(strlen(row.bytes)),
                                                              nullptr));
    }
    bool ok;
    EXPECT_TRUE(utf8To16("", &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(Unicode, FailureDumpIsCapped)
{
    // The only bad byte comes last, so the decoder fails with 1001 bytes of input at hand; dumped
    // whole at sixteen bytes a line, they would fill 63 lines.
    std::string input(1000, 'a');
    input.push_back('\xFF');
    bool ok;
    std::string output = captureDebugOutput([&] { utf8To16(input, &ok); });
    EXPECT_FALSE(ok);
    // 64 bytes dump as four lines, then the message.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 5) << output;
}

TEST(Unicode, OutputRoomIsNeverExceeded)
{
    // The buffer is one unit larger than the room given below, so the last unit shows an overrun.
    std::vector<NUniChar> out(4, 0x5555);
    int64_t count = -1;
    captureDebugOutput([&] {
        EXPECT_FALSE(NStringUnicodeHelper::convertUTF8toUTF16(out.data(), 3, "abcd", 4, &count));
        // After 'a' one unit of room is left, but the surrogate pair needs two.
        EXPECT_FALSE(NStringUnicodeHelper::convertUTF8toUTF16(out.data(), 2, "a\xF0\x9F\x98\x80", 5, &count));
    });
    EXPECT_EQ(out[3], 0x5555);
    EXPECT_EQ(count, -1) << "the count is left alone on failure";

    uint32_t points[2] = {0, 0x5555};
    captureDebugOutput([&] { EXPECT_FALSE(NStringUnicodeHelper::convertUTF8toUTF32(points, 1, "ab", 2, nullptr)); });
    EXPECT_EQ(points[1], 0x5555u);
}

TEST(Unicode, LengthsAndCounts)
{
    // The length comes from the lead byte alone; a continuation byte such as A9 cannot start a
    // sequence and gives -1.
    EXPECT_EQ(NStringUnicodeHelper::UTF8SequenceLength('\xC3'), 2);
    EXPECT_EQ(NStringUnicodeHelper::UTF8SequenceLength('\xA9'), -1);
    EXPECT_EQ(NStringUnicodeHelper::UTF8SequenceLength('\xFE'), -1);
    EXPECT_EQ(NStringUnicodeHelper::UTF8SequenceLength('a'), 1);
    EXPECT_EQ(NStringUnicodeHelper::UTF8SequenceLength('\xE2'), 3);
    EXPECT_EQ(NStringUnicodeHelper::UTF8SequenceLength('\xF0'), 4);

    EXPECT_EQ(NStringUnicodeHelper::utf8StringCharLength("a\xC3\xA9", 3), 2);
    std::string output =
        captureDebugOutput([] { EXPECT_EQ(NStringUnicodeHelper::utf8StringCharLength("\xF0\x9F\x98", 3), -1); });
    EXPECT_NE(output.find("len utf8 fail2"), std::string::npos) << output;
    captureDebugOutput([] { EXPECT_EQ(NStringUnicodeHelper::utf8StringCharLength("\xC3", 1), -1); });
    // Code points are counted, not UTF-16 units: the four-byte sequence and 'x' make 2, where
    // units would make 3.
    EXPECT_EQ(NStringUnicodeHelper::utf8StringCharLength("\xF0\x9F\x98\x80x", 5), 2);
}

// The decoder accepts exactly what Python's strict UTF-8 codec accepts, and
// gives the same code units.
TEST(Unicode, DecoderAgreesWithPython)
{
    // A fixed seed and plain remainders give the same inputs on every run and platform, so a
    // failure can be repeated.
    std::mt19937 random(20261214);
    // Values at the edges of the lead and continuation byte ranges, such as C1 and C2 or F4 and
    // F5, where a wrong comparison would show.
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                         0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3,
                                         0xF4, 0xF5, 0xF7, 0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    std::vector<std::string> inputs;
    for (int n = 0; n < 3000; ++n) {
        std::string bytes;
        int length = 1 + int(random() % 6);
        for (int i = 0; i < length; ++i) {
            // About a third of the bytes come from the table, a third are continuation bytes and a
            // third are arbitrary, which makes multi-byte sequences likelier than uniform bytes
            // would.
            if (random() % 3 == 0)
                bytes.push_back(char(interesting[random() % sizeof(interesting)]));
            else if (random() % 2 == 0)
                bytes.push_back(char(0x80 + random() % 0x40)); // continuation bytes
            else
                bytes.push_back(char(random() % 256));
        }
        inputs.push_back(bytes);
    }
    std::string request;
    for (const auto& bytes : inputs)
        request += testsupport::toHex(bytes.data(), bytes.size()) + "\n";
    std::string answer = testsupport::runPython("import sys\n"
                                                "for line in sys.stdin:\n"
                                                "    data = bytes.fromhex(line.strip())\n"
                                                "    try:\n"
                                                "        print(data.decode('utf-8').encode('utf-16-be').hex())\n"
                                                "    except UnicodeDecodeError:\n"
                                                "        print('ERR')\n",
                                                request);
    std::istringstream lines(answer);
    int accepted = 0;
    for (const auto& bytes : inputs) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        bool ok;
        std::vector<NUniChar> units;
        captureDebugOutput([&] { units = utf8To16(bytes, &ok); });
        std::string actual = "ERR";
        if (ok) {
            ++accepted;
            actual.clear();
            for (NUniChar unit : units) {
                // High byte first, to match Python's utf-16-be whatever the host's byte order:
                // 0xD83D becomes "d83d".
                unsigned char be[2] = {static_cast<unsigned char>(unit >> 8), static_cast<unsigned char>(unit)};
                actual += testsupport::toHex(be, 2);
            }
        }
        EXPECT_EQ(actual, expected) << testsupport::toHex(bytes.data(), bytes.size());
    }
    EXPECT_GT(accepted, 100) << "the sample should hold valid text too";
}

TEST(CharacterFunctions, AsciiRules)
{
    // Vertical tab and form feed do not count as whitespace here, unlike in C's isspace.
    EXPECT_FALSE(NCharIsWhitespace(11));
    EXPECT_FALSE(NCharIsWhitespace(12));
    for (NUniChar c : {9, 10, 13, 32})
        EXPECT_TRUE(NCharIsWhitespace(c));
    EXPECT_TRUE(NCharIsPrintable(' '));
    EXPECT_FALSE(NCharIsPrintable(127));
    EXPECT_FALSE(NCharIsAlpha(0xE9));
    EXPECT_TRUE(NCharIsAlnum('7'));
    // Letters continue after 9 in either case, so 'z' is 10 + 25.
    EXPECT_EQ(NCharRadixToInt('z'), 35);
    EXPECT_EQ(NCharRadixToInt('Z'), 35);
    EXPECT_EQ(NCharRadixToInt(' '), -1);
    EXPECT_TRUE(NCharIsRadixDigit('f', 16));
    EXPECT_FALSE(NCharIsRadixDigit('g', 16));
    EXPECT_FALSE(NCharIsRadixDigit('9', 8)) << "a digit must be below the radix";
    EXPECT_EQ(NCharToUpper('q'), 'Q');
    EXPECT_EQ(NCharToLower(0xC9), 0xC9) << "only ASCII letters map";

    NUniChar hex[2];
    NCharUInt8ToHex(0xAB, hex, false);
    EXPECT_EQ(hex[0], 'a');
    EXPECT_EQ(hex[1], 'b');
    NCharUInt8ToHex(0x0F, hex, true);
    EXPECT_EQ(hex[0], '0');
    EXPECT_EQ(hex[1], 'F');

    EXPECT_EQ(NCharHexToUInt8('7'), 7);
    EXPECT_EQ(NCharHexToUInt8('C'), 12);
    EXPECT_EQ(NCharHexToUInt8('c'), 12);
    EXPECT_EQ(NCharHexToUInt8('g'), -1);
    EXPECT_EQ(NCharHexToUInt8(':'), -1);
    // The first digit is the high one: 15 * 16 + 14 = 0xFE. The result must be wider than a byte,
    // or -1 could not be told from 0xFF.
    EXPECT_EQ(NCharHex2ToUInt8('f', 'E'), 0xFE);
    EXPECT_EQ(NCharHex2ToUInt8('x', '0'), -1);

    const NUniChar units[] = {'a', 'b', 0, 'c'};
    // The scan ends at the first zero unit or at the given limit, whichever comes first.
    EXPECT_EQ(NCharStrLen(units, 10), 2);
    EXPECT_EQ(NCharStrLen(units, 1), 1);
}
