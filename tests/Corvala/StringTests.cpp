/*
 * Exercises strings from decoding bytes through parsing, comparing, editing and normalising to
 * reading files. Most tests walk a table of inputs with expected results, and str and utf8 carry
 * text into and out of the string class. Where a table could not cover enough, the inputs go to
 * Python one per line and its answers are compared in the same order. Changing methods need a
 * string made as mutable, since an immutable one passes the same class query and stops the process
 * only when it is changed.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "NString.h"
#include "Posix/NStringCFString/NMutableStringCFString.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::str;
using testsupport::utf8;

// Passes the bytes with their count, so zeros inside UTF-16 and UTF-32 data do not end the text.
// The result is null when the bytes are not valid in the encoding, and callers must expect that.
static NSmartPtr<NString> bytesString(std::initializer_list<unsigned char> bytes, NStringEncoding encoding)
{
    std::vector<unsigned char> data(bytes);
    return NString::stringWithBytes(data.data(), data.size(), encoding);
}

TEST(Strings, DecodingFromBytes)
{
    // Null input gives a null string, while an empty C string gives a real string of length 0; the
    // two are kept apart.
    EXPECT_EQ(NString::stringWithCString(nullptr, NUTF8StringEncoding).get(), nullptr);
    EXPECT_EQ(NString::stringWithUTF8String("")->length(), 0u);
    // The byte-order mark decides how the pairs are read and is then dropped: FF FE 41 00 and FE
    // FF 00 41 both give just "A". The encodings that name their byte order get no mark in the
    // lines below.
    EXPECT_EQ(utf8(bytesString({0xFF, 0xFE, 0x41, 0x00}, NUnicodeStringEncoding)), "A");
    EXPECT_EQ(utf8(bytesString({0xFE, 0xFF, 0x00, 0x41}, NUnicodeStringEncoding)), "A");
    EXPECT_EQ(utf8(bytesString({0x00, 0x41}, NUTF16BigEndianStringEncoding)), "A");
    EXPECT_EQ(utf8(bytesString({0x41, 0x00}, NUTF16LittleEndianStringEncoding)), "A");
    EXPECT_EQ(utf8(bytesString({0x00, 0x01, 0xF6, 0x00}, NUTF32BigEndianStringEncoding)), "\xF0\x9F\x98\x80");
    captureDebugOutput([] {
        // C3 announces a two-byte sequence, but 28 is no continuation byte. The valid 61 before it
        // does not rescue the result: decoding is all or nothing here, unlike appendBuffer, which
        // keeps the good start.
        EXPECT_EQ(bytesString({0x61, 0xC3, 0x28}, NUTF8StringEncoding).get(), nullptr);
        EXPECT_EQ(bytesString({0x41}, NUTF16BigEndianStringEncoding).get(), nullptr) << "odd length";
        // The value is 0x110000, one above the last code point U+10FFFF.
        EXPECT_EQ(bytesString({0x00, 0x11, 0x00, 0x00}, NUTF32BigEndianStringEncoding).get(), nullptr);
        EXPECT_EQ(bytesString({0xE9}, NASCIIStringEncoding).get(), nullptr);
    });
    NSmartPtr<NString> immutable = str("abc");
    // Both kinds of string answer the mutable class query, so isMutable is what tells them apart.
    EXPECT_EQ(NQueryClass<NMutableStringCFString>(immutable.get())->isMutable(), false);
    EXPECT_NE(NQueryClass<NMutableString>(immutable.get()), nullptr) << "every string answers the mutable class";
}

TEST(StringsDeathTest, UnsupportedEncodingAndImmutableChanges)
{
    // The death checks search the standard error of the child process, so the debug output has to
    // go there before the first of them.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(NString::stringWithCString("a", 2), "Unsupported encoding");
    EXPECT_DEATH(str("a")->cStringUsingEncoding(12345), "Unsupported encoding");
    NSmartPtr<NString> immutable = str("abc");
    NMutableString* asMutable = NQueryClass<NMutableString>(immutable.get());
    EXPECT_DEATH(asMutable->appendString(NSTR("x")), "Not mutable string");
    EXPECT_DEATH(asMutable->uppercase(), "Not mutable string");
    EXPECT_DEATH(asMutable->appendUTF8("x"), "Not mutable string");
}

TEST(Strings, ConversionCache)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableStringWithCString("caf\xC3\xA9", NUTF8StringEncoding);
    // A character the encoding lacks makes the whole conversion null; nothing is replaced or
    // dropped.
    EXPECT_EQ(text->cStringUsingEncoding(NASCIIStringEncoding), nullptr);
    const char* first = text->UTF8String();
    const char* utf32 = text->cStringUsingEncoding(NUTF32LittleEndianStringEncoding);
    const char* latin = text->cStringUsingEncoding(NWindowsCP1251StringEncoding);
    EXPECT_EQ(latin, nullptr) << "U+00E9 is not in windows-1251";
    // Compares addresses, not text: the UTF-8 buffer must survive the conversions to other
    // encodings made in between.
    EXPECT_EQ(text->UTF8String(), first) << "an unchanged string reuses its conversion";
    // Both forms stay valid together.
    EXPECT_STREQ(first, "caf\xC3\xA9");
    // UTF-32 text is full of zero bytes, so it is compared by size: four characters of four bytes
    // each are 16.
    EXPECT_EQ(memcmp(utf32, "c\0\0\0a\0\0\0f\0\0\0\xE9\0\0\0", 16), 0);

    // The pointers first and utf32 belong to the text before this change and are not read again
    // below; a caller has to ask for a new conversion after each edit.
    text->appendChar('!');
    EXPECT_STREQ(text->UTF8String(), "caf\xC3\xA9!") << "rebuilt after a change";
    EXPECT_STREQ(str("abc")->cStringUsingEncoding(NASCIIStringEncoding), "abc");

    NSmartPtr<NString> letter = str("A");
    const char* withMark = letter->cStringUsingEncoding(NUnicodeStringEncoding);
    EXPECT_EQ(memcmp(withMark, "\xFF\xFE\x41\x00", 4), 0) << "encoding 10 writes a byte-order mark";

    const NUniChar* units = text->UTF16String();
    // The text is five units long, "café!", so index 4 is the mark just added and index 5 the
    // closing zero that the buffer must have.
    EXPECT_EQ(units[4], u'!');
    EXPECT_EQ(units[5], 0);

    EXPECT_STREQ(str("/tmp/caf\xC3\xA9")->fileSystemRepresentation(), "/tmp/caf\xC3\xA9")
        << "file names are plain UTF-8, not decomposed";
    // As a C string this name would end after the a and mean another file, so the conversion gives
    // null instead.
    const NUniChar withZero[] = {'a', 0, 'b'};
    EXPECT_EQ(NString::stringWithCharacters(withZero, 3)->fileSystemRepresentation(), nullptr);
}

TEST(Strings, ImmutableStringsAreSafeToReadFromManyThreads)
{
    // Each round makes a new string, so the threads meet conversions that have not been done yet;
    // with one string for all rounds only the first could show a race.
    for (int round = 0; round < 20; ++round) {
        NSmartPtr<NString> shared = str("Gr\xC3\xBC\xC3\x9F"
                                        "e aus Z\xC3\xBCrich");
        std::vector<std::thread> threads;
        // The vector gets its full size before the threads start, and each thread writes only its
        // own slot, so the results need no lock.
        std::vector<std::string> seen(8);
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                static const NStringEncoding encodings[] = {NUTF8StringEncoding, NUTF16BigEndianStringEncoding,
                                                            NUTF32LittleEndianStringEncoding, NUnicodeStringEncoding};
                for (int i = 0; i < 50; ++i) {
                    // Adding the thread number makes neighbours start with different encodings:
                    // thread 0 begins with UTF-8 while thread 1 begins with big-endian UTF-16, so
                    // different conversions are requested at the same time.
                    const char* bytes = shared->cStringUsingEncoding(encodings[(t + i) % 4]);
                    ASSERT_NE(bytes, nullptr);
                }
                seen[size_t(t)] = shared->UTF8String();
            });
        // The slots in seen may be read only once their threads have finished.
        for (auto& thread : threads)
            thread.join();
        for (const auto& text : seen)
            EXPECT_EQ(text,
                      "Gr\xC3\xBC\xC3\x9F"
                      "e aus Z\xC3\xBCrich");
    }
}

TEST(Strings, IntegerParsing)
{
    // White space is allowed at both ends but not inside or after the sign, at most one sign may
    // lead, and each digit must be below the radix, so "19" fails in base 8. Result -1 means the
    // text is no number and -4 that it is one but does not fit. The lowest value must parse
    // although its magnitude, 9223372036854775808, is itself out of range as a positive number.
    const struct {
        const char* text;
        int radix;
        NResult result;
        int64_t value;
    } table[] = {
        {" -42 ", 10, 0, -42},
        {"+7", 10, 0, 7},
        {"\t12\n", 10, 0, 12},
        {"4 2", 10, -1, 0},
        {"-", 10, -1, 0},
        {"", 10, -1, 0},
        {"   ", 10, -1, 0},
        {"42-", 10, -1, 0},
        {"--5", 10, -1, 0},
        {"- 5", 10, -1, 0},
        {"ff", 16, 0, 255},
        {"FF", 16, 0, 255},
        {"19", 8, -1, 0},
        {"17", 8, 0, 15},
        {"z", 36, 0, 35},
        {"9223372036854775807", 10, 0, INT64_MAX},
        {"-9223372036854775808", 10, 0, INT64_MIN},
        {"9223372036854775808", 10, -4, 0},
        {"12345678901234567890", 10, -4, 0},
        {"123456789012345678901234", 10, -4, 0},
    };
    for (const auto& row : table) {
        // The 99 is no expected value of a row, so finding it afterwards proves that a failed call
        // stored nothing.
        int64_t value = 99;
        NResult result = str(row.text)->int64Value(&value, row.radix);
        EXPECT_EQ(result, row.result) << '"' << row.text << '"';
        EXPECT_EQ(value, row.result == 0 ? row.value : 99) << '"' << row.text << "\": nothing stored on failure";
    }

    int32_t small = 5;
    // One above the 32-bit maximum: it parses as a number but fails the narrower range, and small
    // keeps its 5.
    EXPECT_EQ(str("2147483648")->intValue(&small, 10), -4);
    EXPECT_EQ(small, 5);
    EXPECT_EQ(str("-2147483648")->intValue(&small, 10), 0);
    EXPECT_EQ(small, INT32_MIN);

    uint64_t unsignedValue = 0;
    // A negative number is reported to the unsigned parser's caller as malformed (-1) and not as
    // out of range (-4).
    EXPECT_EQ(str("-5")->uint64Value(&unsignedValue, 10), -1);
    EXPECT_EQ(str("18446744073709551615")->uint64Value(&unsignedValue, 10), 0);
    EXPECT_EQ(unsignedValue, UINT64_MAX);
    EXPECT_EQ(str("18446744073709551616")->uint64Value(&unsignedValue, 10), -4);

    EXPECT_EQ(str(" 31 ")->intValue(), 31);
    // The forms without an output argument give 0 for bad text and for overflow alike, so a caller
    // who must tell these from a real 0 needs the form that returns a result.
    EXPECT_EQ(str("x")->intValue(), 0);
    EXPECT_EQ(str("2147483648")->intValue(), 0);
    EXPECT_EQ(str("-12")->integerValue(), -12);
    EXPECT_EQ(str("12")->uint64Value(), 12u);
}

TEST(Strings, DoubleParsing)
{
    // Parsing takes the longest number at the start and ignores the rest, so "2.5kg" gives 2.5,
    // which the integer parsers would refuse. Overflow counts as success and gives infinity.
    const struct {
        const char* text;
        NResult result;
        double value;
    } table[] = {
        {"3.25", 0, 3.25}, {"  -1e3", 0, -1000.0}, {"+.5", 0, 0.5},  {"2.5kg", 0, 2.5},
        {"abc", -1, 0.0},  {"", -1, 0.0},          {"+-1", -1, 0.0}, {"1e999", 0, HUGE_VAL},
    };
    for (const auto& row : table) {
        double value = 99;
        EXPECT_EQ(str(row.text)->doubleValue(&value), row.result) << row.text;
        // Also checked on failure: the 99 is overwritten with 0.0, whereas int64Value leaves its
        // output alone.
        EXPECT_EQ(value, row.value) << row.text;
    }
    EXPECT_EQ(str("abc")->doubleValue(), 0.0);
    EXPECT_EQ(str("1,5")->doubleValue(), 1.0) << "the full stop is the separator whatever the locale";
}

// Numbers of any length are read whole and rounded once, as Python's
// float() reads them: long runs of zeros, digits far past the seventeenth,
// and exponents that bring a long mantissa back into range.
TEST(Strings, LongNumbersParseLikePython)
{
    // The long forms hide simple values: 600 zeros and e600 make 0.1, and 3000 zeros and e3000
    // make -0.25. The number 9007199254740993 is 2^53 + 1, halfway between two doubles, so with
    // zeros alone behind it the tie goes to the even neighbour 9007199254740992. The last input
    // lies just under 2e308, above the largest double, and becomes infinity.
    std::vector<std::string> inputs = {
        "0." + std::string(600, '0') + "1e600",
        "1" + std::string(600, '0') + "e-600",
        std::string(1000, '0') + "1.5",
        "-" + std::string(3000, '0') + "." + std::string(3000, '0') + "25e3000",
        // 2^-1074 / 2 and just above it: the rounding depends on digit 800.
        "2."
        "4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234"
        "7" + std::string(700, '0')
            + "1e-324",
        "9007199254740993" + std::string(900, '0') + "e-900",
        "9007199254740993" + std::string(900, '0') + "1e-900",
        "1." + std::string(5000, '9') + "e308",
    };
    // The fixed seed gives the same 300 texts on each run, so a failure can be repeated.
    std::mt19937_64 random(20261214);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        if (random() % 2)
            text += "-+"[random() % 2];
        auto digits = [&](size_t count) {
            std::string run;
            // Mostly zeros, so that long runs of them meet significant digits.
            for (size_t i = 0; i < count; ++i)
                run += random() % 4 == 0 ? char('0' + random() % 10) : '0';
            return run;
        };
        size_t integerDigits = random() % 3 == 0 ? 0 : size_t(random() % 1500);
        size_t fractionDigits = random() % 3 == 0 ? 0 : size_t(random() % 1500);
        // Without this, both counts could be 0 and the text would be empty or a lone full stop,
        // which is no number.
        if (integerDigits + fractionDigits == 0)
            integerDigits = 1;
        text += digits(integerDigits);
        // The full stop may come without digits after it, as in "12.", and without digits before
        // it when integerDigits is 0, as in ".5". Both forms must be read as numbers.
        if (fractionDigits || random() % 2)
            text += "." + digits(fractionDigits);
        if (random() % 4) {
            // Exponents run from -2000 to 1999, enough to cancel the up to 1499 digits on either
            // side as well as to push a number out of range.
            int64_t exponent = int64_t(random() % 4000) - 2000;
            text += (random() % 2 ? "e" : "E") + std::to_string(exponent);
        }
        inputs.push_back(text);
    }
    std::string request;
    for (const auto& text : inputs)
        request += text + "\n";
    // Prints the eight bytes of each double, highest first, as 16 hex digits. A decimal print
    // could round away the very difference being looked for.
    std::string answer = testsupport::runPython("import struct, sys\n"
                                                "for line in sys.stdin:\n"
                                                "    print(struct.pack('>d', float(line)).hex())\n",
                                                request);
    std::istringstream lines(answer);
    for (const auto& text : inputs) {
        std::string expected;
        ASSERT_TRUE(std::getline(lines, expected));
        double value = 99;
        EXPECT_EQ(str(text.c_str())->doubleValue(&value), 0) << text;
        // The bits are compared instead of the values, so an error in the last place is caught,
        // and so is a lost sign of zero: 0.0 and -0.0 compare equal as numbers.
        unsigned char bytes[8];
        uint64_t bits;
        memcpy(&bits, &value, sizeof(bits));
        // The shift goes from 56 down to 0, which puts the highest byte first on any machine and
        // so matches the '>d' layout.
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
        EXPECT_EQ(testsupport::toHex(bytes, 8), expected)
            << text.substr(0, 80) << "... (" << text.size() << " characters)";
    }
    EXPECT_DOUBLE_EQ(str(("0." + std::string(600, '0') + "1e600").c_str())->doubleValue(), 0.1);
}

TEST(Strings, EqualityHashAndNormalisation)
{
    // Mutable and immutable strings with the same text must be equal in both directions and share
    // a hash, or one could not be found in a collection by means of the other.
    NSmartPtr<NMutableString> mutableText = NMutableString::mutableStringWithString(NSTR("same"));
    NSmartPtr<NString> immutableText = str("same");
    EXPECT_TRUE(mutableText->isEqual(immutableText));
    EXPECT_TRUE(immutableText->isEqual(mutableText));
    EXPECT_EQ(mutableText->hash(), immutableText->hash());
    EXPECT_TRUE(NSTR("same")->isEqual(immutableText));
    EXPECT_FALSE(immutableText->isEqual(NNew<NObject>()));
    EXPECT_FALSE(immutableText->isEqual(nullptr));
    EXPECT_NE(str("ab")->hash(), str("ba")->hash());

    // Equality compares the stored units: e followed by U+0301 is not the single U+00E9, though
    // both look the same. Callers who want them to match must normalise first.
    NSmartPtr<NString> decomposed = str("e\xCC\x81");
    NSmartPtr<NString> precomposed = str("\xC3\xA9");
    EXPECT_FALSE(decomposed->isEqual(precomposed));
    EXPECT_TRUE(decomposed->precomposedStringWithCanonicalMapping()->isEqual(precomposed));
    EXPECT_TRUE(precomposed->decomposedStringWithCanonicalMapping()->isEqual(decomposed));
    // The ligature U+FB01 turns into the two letters f and i only under the compatibility mapping.
    EXPECT_EQ(utf8(str("\xEF\xAC\x81")->precomposedStringWithCompatibilityMapping()), "fi");

    EXPECT_TRUE(NString_IsEqual(nullptr, nullptr));
    EXPECT_FALSE(NString_IsEqual(NSTR("a"), nullptr));
    EXPECT_EQ(utf8(NSTR("a")->description()), "a");
}

TEST(Strings, AppendingUTF8Bytes)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    // The cast is needed because 0xC3 does not fit a signed char, and braces allow no narrowing.
    // The c and d at the end are valid but come after the bad pair, so they must not be appended.
    const char bad[] = {0x61, 0x62, char(0xC3), 0x28, 0x63, 0x64};
    EXPECT_EQ(text->appendBuffer(bad, 6), -1) << "the failure is reported";
    EXPECT_EQ(utf8(text), "ab") << "what came before the bad sequence stays";
    EXPECT_EQ(text->appendBuffer("\xF0\x9F\x98\x80z", 5), 0);
    // The four-byte character takes two UTF-16 units, so "ab", the pair and z make 2 + 2 + 1 = 5.
    EXPECT_EQ(text->length(), 5u);
    // Nothing valid comes before the cut sequence, so the length stays at 5.
    EXPECT_EQ(text->appendBuffer("\xF0\x9F", 2), -1) << "a truncated sequence fails";
    EXPECT_EQ(text->length(), 5u);
}

TEST(Strings, MutationOperations)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendUTF8("hello");
    text->appendChars(3, '.');
    text->appendChar('!');
    EXPECT_EQ(utf8(text), "hello...!");
    // A range is a start and a length: 1 and 2 pick "yz" out of "xyz".
    text->appendSubstring(NSTR("xyz"), NMakeRange(1, 2));
    text->insertStringAtIndex(NSTR(">"), 0);
    EXPECT_EQ(utf8(text), ">hello...!yz");
    // In ">hello...!yz" the first full stop has index 6, since the > moved everything up by one.
    text->deleteCharactersInRange(NMakeRange(6, 3));
    EXPECT_EQ(utf8(text), ">hello!yz");
    text->replaceCharactersInRangeWithString(NMakeRange(0, 1), NSTR("<<"));
    EXPECT_EQ(utf8(text), "<<hello!yz");
    text->append(NMutableString::mutableStringWithString(NSTR("+")));
    // Appending null changes nothing, as the check below shows.
    text->appendString(nullptr);
    EXPECT_EQ(utf8(text), "<<hello!yz+");
    // An edit with the string's own text.
    text->insertStringAtIndex(text, 2);
    // The inserted text is the string as it was before the edit: two brackets, then the whole old
    // "<<hello!yz+", then the old rest "hello!yz+". Reading the source while it was being shifted
    // would give something else.
    EXPECT_EQ(utf8(text), "<<<<hello!yz+hello!yz+");
    EXPECT_EQ(text->replaceOccurrencesOfString(NSTR("hello"), NSTR("hi"), 0), 2u);
    EXPECT_EQ(utf8(text), "<<<<hi!yz+hi!yz+");
    // A null replacement deletes the match. The range covers indexes 0 to 7, so the first
    // exclamation mark at 6 goes and the second at 12 stays, and the call returns 1.
    EXPECT_EQ(text->replaceOccurrencesOfString(NSTR("!"), nullptr, 0, NMakeRange(0, 8)), 1u);
    EXPECT_EQ(utf8(text), "<<<<hiyz+hi!yz+");
    text->setString(NSTR("  padded \t\n"));
    text->trimWhitespaces();
    EXPECT_EQ(utf8(text), "padded");
    text->deleteAllCharacters();
    EXPECT_EQ(text->length(), 0u);
    // Even an emptied string must offer a buffer with the closing zero.
    EXPECT_EQ(text->UTF16String()[0], 0);

    NSmartPtr<NMutableString> big = NMutableString::mutableString();
    // Single appends force the storage to grow many times; the last unit, at index 9999, must
    // still be 'a' + 15, a p.
    for (int i = 0; i < 10000; ++i)
        big->appendChar(NUniChar('a' + i % 26));
    EXPECT_EQ(big->length(), 10000u);
    EXPECT_EQ(big->charAtIndex(9999), NUniChar('a' + 9999 % 26));
}

TEST(Strings, CaseMappingAndTrimming)
{
    // The ß becomes SS, so six characters turn into seven. The result cannot be assumed to fit a
    // buffer of the old length.
    EXPECT_EQ(utf8(str("Stra\xC3\x9F"
                       "e")
                       ->uppercaseString()),
              "STRASSE")
        << "the length may change";
    EXPECT_EQ(utf8(str("\xC3\x89T\xC3\x89")->lowercaseString()), "\xC3\xA9t\xC3\xA9");
    NSmartPtr<NMutableString> text = NMutableString::mutableStringWithString(NSTR("MiXeD"));
    text->lowercase();
    EXPECT_EQ(utf8(text), "mixed");
    text->uppercase();
    EXPECT_EQ(utf8(text), "MIXED");
    // The no-break space U+00A0 and the em space U+2003 are trimmed like plain spaces, while the
    // space between the words stays.
    EXPECT_EQ(utf8(str("\xC2\xA0 inner space \xE2\x80\x83")->stringByTrimmingWhitespaces()), "inner space");
}

TEST(Strings, CompareAndSearch)
{
    // Option 1 ignores case, accents included in the folding, so É equals é. Option 64 compares
    // runs of digits as numbers: file10 comes after file9, where plain order puts it before, and
    // file009 equals file9.
    const struct {
        const char* a;
        const char* b;
        uint64_t options;
        int expected;
    } comparisons[] = {
        {"abc", "abd", 0, -1},
        {"ab", "abc", 0, -1},
        {"abc", "ab", 0, 1},
        {"abc", "abc", 0, 0},
        {"ABC", "abc", 1, 0},
        {"ABC", "abc", 0, -1},
        {"file10", "file9", 64, 1},
        {"file10", "file9", 0, -1},
        {"file009", "file9", 64, 0},
        {"a2b", "a10b", 64, -1},
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole",
         1, 0},
        {"x", "x", 0x100, 0},
    };
    for (const auto& row : comparisons)
        EXPECT_EQ(str(row.a)->compare(str(row.b), row.options), row.expected) << row.a << " vs " << row.b;
    // The range applies to the receiver only: "abc" is cut out of "xxabc" and then compared with
    // the whole argument.
    EXPECT_EQ(str("xxabc")->compare(NSTR("abc"), 0, NMakeRange(2, 3)), 0);

    // Null equals null and sorts before a string, so the free function can be used where either
    // side may be absent.
    EXPECT_EQ(NString_Compare(nullptr, nullptr, 0), 0);
    EXPECT_EQ(NString_Compare(nullptr, NSTR("a"), 0), -1);
    EXPECT_EQ(NString_Compare(NSTR("a"), nullptr, 0), 1);

    // Option 4 searches from the end, but the location still counts from the start: the last slash
    // of "a/b/c" is at 3. Option 8 accepts a match only at the start of the text, or at its end
    // when combined with 4, so "xabc" gives 1 for 4 | 8 and nothing for 8 alone. An empty needle
    // is never found.
    const struct {
        const char* haystack;
        const char* needle;
        uint64_t options;
        uint64_t location;
    } searches[] = {
        {"a/b/c", "/", 4, 3},
        {"a/b/c", "/", 0, 1},
        {"a/b/c", "x", 0, NIndexNotFound},
        {"Hello", "LL", 1, 2},
        {"Hello", "LL", 0, NIndexNotFound},
        {"abcabc", "abc", 8, 0},
        {"xabc", "abc", 8, NIndexNotFound},
        {"abcx", "abc", 4 | 8, NIndexNotFound},
        {"xabc", "abc", 4 | 8, 1},
        {"abc", "", 0, NIndexNotFound},
    };
    for (const auto& row : searches) {
        NRange found = str(row.haystack)->rangeOfString(str(row.needle), row.options);
        EXPECT_EQ(found.location, row.location) << row.haystack << " / " << row.needle;
        // The length is 0 when nothing is found. Counting bytes with strlen works because the
        // needles are plain ASCII, one unit per byte.
        EXPECT_EQ(found.length, row.location == NIndexNotFound ? 0 : strlen(row.needle));
    }
    NRange inRange = str("abcabc")->rangeOfString(NSTR("abc"), 0, NMakeRange(1, 5));
    // The location counts from the start of the string and not of the range: the match is 3, not
    // 2. The "abc" at 0 is out because the range begins after its first letter.
    EXPECT_EQ(inRange.location, 3u);

    EXPECT_TRUE(str("prefix-body")->hasPrefix(NSTR("prefix")));
    EXPECT_FALSE(str("prefix-body")->hasPrefix(NSTR("body")));
    EXPECT_TRUE(str("prefix-body")->hasSuffix(NSTR("body")));
    // The suffix is longer than the text, which must give false and not reach before its start.
    EXPECT_FALSE(str("dy")->hasSuffix(NSTR("body")));

    EXPECT_EQ(str("abc")->compareCStringWithEncoding("abd", NUTF8StringEncoding), -1);
    EXPECT_EQ(str("abc")->compareCStringWithEncoding("abc", NASCIIStringEncoding), 0);
}

TEST(Strings, SubstringsAndReplacing)
{
    NSmartPtr<NString> text = str("one two one");
    EXPECT_EQ(utf8(text->substringWithRange(NMakeRange(4, 3))), "two");
    EXPECT_EQ(utf8(text->substringFromIndex(8)), "one");
    EXPECT_EQ(utf8(text->substringToIndex(3)), "one");
    EXPECT_EQ(utf8(text->stringByAppendingString(NSTR("!"))), "one two one!");
    EXPECT_EQ(utf8(text->stringByReplacingOccurrencesOfString(NSTR("one"), NSTR("1"))), "1 two 1");
    // The range leaves out index 0, so the first "one" is not wholly inside and survives; only the
    // last one is replaced. The text outside the range is still part of the result.
    EXPECT_EQ(utf8(text->stringByReplacingOccurrencesOfString(NSTR("one"), NSTR("1"), 0, NMakeRange(1, 10))),
              "one two 1");
    EXPECT_EQ(utf8(text->stringByReplacingCharactersInRangeWithString(NMakeRange(4, 3), NSTR("2"))), "one 2 one");
    EXPECT_EQ(utf8(text), "one two one") << "the receiver is unchanged";
}

TEST(Strings, LiteralsAndAppendOperators)
{
    // Non-ASCII characters are written as themselves (or as \u escapes).
    NString* literal = NSTR("café 😀");
    // Lengths count UTF-16 units: four letters, a space and two units for the emoji make 7.
    EXPECT_EQ(literal->length(), 7u);
    EXPECT_TRUE(NSTR("caf\u00e9 \U0001F600")->isEqual(literal));
    EXPECT_STREQ(literal->UTF8String(), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    NSmartPtr<NString> copied = literal->tCopy<NString>();
    EXPECT_TRUE(copied->isEqual(literal));
    NSmartPtr<NMutableString> changed = literal->mCopy<NMutableString>();
    changed->appendChar('!');
    EXPECT_EQ(literal->length(), 7u) << "a literal never changes";

    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    // The cast selects the object form of the operator. A null object is written as "(null)",
    // unlike appendString, which adds nothing for null.
    text << NSTR("n=") << 42ULL << static_cast<NObject*>(nullptr);
    EXPECT_EQ(utf8(text), "n=42(null)");
}

// The normal forms and the byte encodings agree with Python's unicodedata and codecs.
TEST(Strings, AgreesWithPythonOnNormalFormsAndCodecs)
{
    const char* samples[] = {
        "plain ascii",
        "e\xCC\x81 \xC3\xA9 \xC3\x85 A\xCC\x8A",              // composed and decomposed accents
        "\xEF\xAC\x81 \xE2\x84\xAB \xE2\x91\xA0 \xC2\xBD",    // ligature, Angstrom sign, circled one, one half
        "\xED\x95\x9C\xEA\xB8\x80 \xE1\x84\x92\xE1\x85\xA1",  // Hangul syllables and jamo
        "\xF0\x9F\x98\x80 \xF0\x9D\x90\x80 \xF0\xAF\xA0\x80", // emoji, math bold A, CJK compatibility
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",   // Cyrillic
    };
    std::string request;
    for (const char* sample : samples)
        request += testsupport::toHex(sample, strlen(sample)) + "\n";
    // Each answer has eight fields: NFD, NFC, NFKD and NFKC at 0 to 3, then the four codecs at 4
    // to 7. The forms are sent as UTF-8 in hex, so different normal forms cannot be confused by
    // how they look.
    std::string answer = testsupport::runPython(
        "import sys, unicodedata\n"
        "def enc(text, codec):\n"
        "    try:\n"
        "        return text.encode(codec).hex()\n"
        "    except UnicodeEncodeError:\n"
        "        return 'ERR'\n"
        "for line in sys.stdin:\n"
        "    text = bytes.fromhex(line.strip()).decode('utf-8')\n"
        "    forms = [unicodedata.normalize(f, text).encode('utf-8').hex() for f in ('NFD','NFC','NFKD','NFKC')]\n"
        "    codecs = [enc(text, c) for c in ('cp1251', 'utf-32-be', 'utf-32-le', 'utf-16-be')]\n"
        "    print(' '.join(forms + codecs))\n",
        request);
    std::istringstream lines(answer);
    for (const char* sample : samples) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        std::vector<std::string> expected;
        for (std::string field; fields >> field;)
            expected.push_back(field);
        // The fixed indexes below need all eight fields; a character missing from a codec still
        // fills its place with ERR.
        ASSERT_EQ(expected.size(), 8u);
        NSmartPtr<NString> text = str(sample);
        // Measuring with strlen is enough here, because none of the samples contains a zero
        // character.
        auto hexOf = [](NString* s) { return testsupport::toHex(s->UTF8String(), strlen(s->UTF8String())); };
        EXPECT_EQ(hexOf(text->decomposedStringWithCanonicalMapping()), expected[0]) << sample;
        EXPECT_EQ(hexOf(text->precomposedStringWithCanonicalMapping()), expected[1]) << sample;
        EXPECT_EQ(hexOf(text->decomposedStringWithCompatibilityMapping()), expected[2]) << sample;
        EXPECT_EQ(hexOf(text->precomposedStringWithCompatibilityMapping()), expected[3]) << sample;

        // The order must match the codec list in the script, since entry i is checked against
        // field 4 + i.
        const NStringEncoding encodings[] = {NWindowsCP1251StringEncoding, NUTF32BigEndianStringEncoding,
                                             NUTF32LittleEndianStringEncoding, NUTF16BigEndianStringEncoding};
        for (int i = 0; i < 4; ++i) {
            const char* bytes = text->cStringUsingEncoding(encodings[i]);
            if (expected[size_t(4 + i)] == "ERR") {
                EXPECT_EQ(bytes, nullptr) << sample << " in " << encodings[i];
                // There are no bytes to compare or decode in this case, so the rest of the round
                // is left out.
                continue;
            }
            ASSERT_NE(bytes, nullptr) << sample << " in " << encodings[i];
            std::vector<unsigned char> raw = testsupport::fromHex(expected[size_t(4 + i)]);
            // Only as many bytes as Python wrote are compared, because UTF-16 and UTF-32 contain
            // zeros and strlen would stop early. A byte-order mark in front would make this fail,
            // so these encodings must not write one.
            EXPECT_EQ(testsupport::toHex(bytes, raw.size()), expected[size_t(4 + i)]) << sample;
            // And back: decoding the bytes gives the text again.
            NSmartPtr<NString> decoded = NString::stringWithBytes(raw.data(), raw.size(), encodings[i]);
            EXPECT_TRUE(NString_IsEqual(decoded, text)) << sample << " from " << encodings[i];
        }
    }
}

TEST(Strings, ContentsOfFile)
{
    testsupport::TemporaryDirectory dir;
    // The accented letter and the emoji take two and four bytes in UTF-8 but two and four in
    // UTF-16 as well, while the 3000 letters double in size, so the two files differ in length yet
    // must give one text.
    const std::string text = "caf\xC3\xA9 \xF0\x9F\x98\x80\n" + std::string(3000, 'y');
    testsupport::writeFile(dir.file("utf8"), text);
    // The same text in UTF-16, big-endian, as Python encodes it.
    std::string utf16 = testsupport::runPython("import sys\n"
                                               "sys.stdout.write(bytes.fromhex(sys.stdin.read()).decode('utf-8')"
                                               ".encode('utf-16-be').hex())\n",
                                               testsupport::toHex(text.data(), text.size()));
    std::vector<unsigned char> utf16Bytes = testsupport::fromHex(utf16);
    testsupport::writeFile(dir.file("utf16"), std::string(utf16Bytes.begin(), utf16Bytes.end()));
    // C3 starts a two-byte sequence and the file ends right after it, so the whole read must give
    // null and not the readable "ok ".
    testsupport::writeFile(dir.file("broken"), "ok \xC3");

    EXPECT_EQ(utf8(NString::stringWithContentsOfFile(str(dir.file("utf8").c_str()), NUTF8StringEncoding)), text);
    EXPECT_EQ(utf8(NString::stringWithContentsOfFile(str(dir.file("utf16").c_str()), NUTF16BigEndianStringEncoding)),
              text);
    captureDebugOutput(
        [&] { EXPECT_FALSE(NString::stringWithContentsOfFile(str(dir.file("broken").c_str()), NUTF8StringEncoding)); });
    // A missing file gives null, the same answer as undecodable contents, so the result alone does
    // not tell the caller which of the two happened.
    EXPECT_FALSE(NString::stringWithContentsOfFile(str(dir.file("missing").c_str()), NUTF8StringEncoding));
}
