#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "CollidingKeys.h"
#include "NDictionary.h"
#include "NJSON.h"
#include "NNumber.h"
#include "NString.h"
#include "SanitizerBuild.h"
#include "TestSupport.h"
#include "VentoliTestSupport.h"

using ventolitest::canon;
using ventolitest::u16;

namespace {

std::string S(const std::u16string& text) { return "s:" + testsupport::toHex(text.data(), text.size() * 2); }
std::string I(long long value) { return "i:" + std::to_string(value); }
std::string D(double value) { return canon(NNumber::numberWithDouble(value)); }

const std::string kFail = "FAIL";

struct ReadCase {
    std::u16string text;
    std::string expected; // canon() of the value, or kFail
};

std::string readCanon(const std::u16string& text)
{
    NSmartPtr<NObject> value;
    NResult result = NJSON::JSONStringToObject(u16(text), value);
    if (result < 0) {
        EXPECT_EQ(result, NResultFail);
        EXPECT_EQ(value.get(), nullptr) << "the out-reference is set only on success";
        return kFail;
    }
    return canon(value);
}

} // namespace

TEST(JSONReader, ReadsTheLenientGrammarAndFailsMalformedText)
{
    const ReadCase cases[] = {
        // containers
        {u"{\"a\":1,\"a\":2}", "{" + S(u"a") + "=" + I(2) + "}"},
        {u"{1:\"x\"}", "{" + I(1) + "=" + S(u"x") + "}"},
        {u" { } ", "{}"},
        {u"[ ]", "[]"},
        {u"[[[]],{}]", "[[[]],{}]"},
        {u"[1, 2] and other words", "[" + I(1) + "," + I(2) + "]"},
        {u"[1,2,]", kFail},
        {u"{\"a\":1,}", kFail},
        {u"[1 2]", kFail},
        {u"{\"a\" 1}", kFail},
        {u"{\"a\":}", kFail},
        {u"{\"a\":1", kFail},
        {u"[1,", kFail},
        {u"[", kFail},
        {u"}", kFail},
        {u",", kFail},
        {u"", kFail},
        {u" \t\r\n ", kFail},
        // strings
        {u"\"a\\u0041\\x\"", S(u"aAx")},
        {u"\"\\\"\\\\\\/\\n\\r\\t\"", S(u"\"\\/\n\r\t")},
        {u"\"\\b\\f\"", S(u"\u0008\u000C")},
        {u"\"a\nb\"", S(u"a\nb")},
        {u"\"\\uD83D\\uDE00 \U0001F600\"", S(u"\U0001F600 \U0001F600")},
        {u"\"\\u00e9\\u00E9\"", S(u"\u00E9\u00E9")},
        {u"\"abc", kFail},
        {u"\"abc\\", kFail},
        {u"\"\\u12\"", kFail},
        {u"\"\\u12", kFail},
        {u"\"\\u00G1\"", kFail},
        {u"\"\\u-123\"", kFail},
        {u"\"\\u 123\"", kFail},
        // bare words
        {u"TRUE", "b:true"},
        {u"Null", "null"},
        {u"FaLsE", "b:false"},
        {u"truex", kFail},
        {u"abc", kFail},
        {u"[1.5, abc]", kFail},
        {u"inf", kFail},
        {u"-Infinity", kFail},
        {u"nan", kFail},
        {u"0x10", kFail},
        {u"1.2.3", kFail},
        {u"1e", kFail},
        {u"1e+", kFail},
        {u"1e5x", kFail},
        {u"-", kFail},
        {u"+", kFail},
        {u".", kFail},
        {u"--1", kFail},
        {u"1-2", kFail},
        // numbers
        {u"12", I(12)},
        {u"-7", I(-7)},
        {u"+5", I(5)},
        {u"12.0", D(12.0)},
        {u"1.5e3", D(1500.0)},
        {u"1E-2", D(0.01)},
        {u".5", D(0.5)},
        {u"-0.0", D(-0.0)},
        {u"0.1", D(0.1)},
        {u"-2147483649", I(-2147483649LL)},
        {u"-9223372036854775808", I(INT64_MIN)},
        {u"9223372036854775807", I(INT64_MAX)},
        {u"9223372036854775808", D(9223372036854775808.0)},
        {u"12345678901234567890", D(12345678901234567890.0)},
        {u"-12345678901234567890", D(-12345678901234567890.0)},
        {u"1e400", D(HUGE_VAL)},
        {u"[1,-2.5e-3,true]", "[" + I(1) + "," + D(-2.5e-3) + ",b:true]"},
    };
    for (const ReadCase& c : cases) {
        EXPECT_EQ(readCanon(c.text), c.expected) << "text: " << testsupport::utf8(u16(c.text));
    }
}

TEST(JSONReader, IntegersTakeTheNarrowestKindAndFractionsOrHugeIntegersADouble)
{
    const struct {
        const char* text;
        NNumberType type;
    } cases[] = {
        {"12", NNumberTypeInt32},          {"2147483647", NNumberTypeInt32},
        {"-2147483648", NNumberTypeInt32}, {"2147483648", NNumberTypeInt64},
        {"-2147483649", NNumberTypeInt64}, {"12.0", NNumberTypeDouble},
        {"1e2", NNumberTypeDouble},        {"12345678901234567890", NNumberTypeDouble},
    };
    for (const auto& c : cases) {
        NSmartPtr<NObject> value = NJSON::objectWithJSONString(NString::stringWithUTF8String(c.text));
        NNumber* number = NQueryClass<NNumber>(value.get());
        ASSERT_NE(number, nullptr) << c.text;
        EXPECT_EQ(number->type(), c.type) << c.text;
    }
    // The reader hands out the shared null and the shared bools.
    EXPECT_EQ(NJSON::objectWithJSONString(NSTR("null")).get(), NJSON::objectWithJSONString(NSTR("NULL")).get());
}

TEST(JSONReader, NestingFailsBeyondTheLimitWithoutExhaustingTheStack)
{
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (int i = 0; i < depth; ++i)
            text += close;
        return NString::stringWithUTF8String(text.c_str());
    };
    EXPECT_NE(NJSON::objectWithJSONString(nested(NJSON::kMaxDepth, "[", "]")).get(), nullptr);
    EXPECT_EQ(NJSON::objectWithJSONString(nested(NJSON::kMaxDepth + 1, "[", "]")).get(), nullptr);
    EXPECT_NE(NJSON::objectWithJSONString(nested(NJSON::kMaxDepth / 2, "{\"a\":[", "]}")).get(), nullptr);
    EXPECT_EQ(NJSON::objectWithJSONString(nested(NJSON::kMaxDepth / 2 + 1, "{\"a\":[", "]}")).get(), nullptr);
    // Far deeper than any stack would take one frame a level.
    EXPECT_EQ(NJSON::objectWithJSONString(nested(1000000, "[", "]")).get(), nullptr);
    EXPECT_EQ(NJSON::objectWithJSONString(nested(1000000, "{\"a\":", "}")).get(), nullptr);
}

TEST(JSONReader, TextsLongerThanSignedThirtyTwoBitPositionsAreRefused)
{
    // A complete value followed by zero units, 2^31 units in all: the pages
    // past the first are never touched, so they cost no memory.
    const uint64_t units = uint64_t(NJSON::kMaxTextLength) + 1;
    size_t bytes = size_t(units * sizeof(NUniChar));
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    NUniChar* text = static_cast<NUniChar*>(memory);
    text[0] = '[';
    text[1] = '1';
    text[2] = ']';
    {
        NSmartPtr<NString> huge = NString::stringWithConstCharacters(text, units);
        ASSERT_EQ(huge->length(), units);
        NSmartPtr<NObject> value;
        EXPECT_EQ(NJSON::JSONStringToObject(huge, value), NResultFail);
        EXPECT_EQ(value.get(), nullptr);
        // One unit shorter is read (the value ends at once).
        NSmartPtr<NString> longest = NString::stringWithConstCharacters(text, units - 1);
        EXPECT_EQ(canon(NJSON::objectWithJSONString(longest)), "[i:1]");
    }
    munmap(memory, bytes);
}

TEST(JSONReader, NullTextFails)
{
    NSmartPtr<NObject> value;
    EXPECT_EQ(NJSON::JSONStringToObject(nullptr, value), NResultFail);
    EXPECT_EQ(NJSON::objectWithJSONString(nullptr).get(), nullptr);
}

// Keys that all shared one hash under the former string hash (thousands of
// them once made every object quadratic to read) spread over the object's
// table, at the top of a document and in a GeoJSON feature's properties.
TEST(JSONReader, KeysChosenToShareAHashSpreadOverTheTable)
{
    constexpr size_t kKeys = 4000;
    std::vector<std::u16string> keys = testsupport::oldHashCollidingKeys(
        kKeys, [](char16_t unit) { return testsupport::isPlainUnit(unit) && unit != u'"' && unit != u'\\'; });
    ASSERT_EQ(keys.size(), kKeys);
    ASSERT_EQ(testsupport::oldStringHash(keys.front()), testsupport::oldStringHash(keys.back()));
    std::u16string members;
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string number = std::to_string(i);
        members += (i ? u",\"" : u"\"") + keys[i] + u"\":" + std::u16string(number.begin(), number.end());
    }
    const std::u16string documents[] = {
        u"{" + members + u"}",
        u"{\"type\":\"Feature\",\"id\":\"f\",\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[0,0],[1,0],[0,1]]]},"
        u"\"properties\":{"
            + members + u"}}",
    };
    for (const std::u16string& document : documents) {
        NSmartPtr<NObject> value;
        ASSERT_EQ(NJSON::JSONStringToObject(u16(document), value), NResultOK);
        NSmartPtr<NDictionary> object = NQueryClass<NDictionary>(value.get());
        ASSERT_TRUE(object);
        if (NSmartPtr<NDictionary> properties = object->objectForKey<NDictionary>(NSTR("properties")))
            object = properties;
        ASSERT_EQ(object->count(), kKeys);
        EXPECT_LE(testsupport::longestChain(object->buckets()), 16u);
        for (size_t i = 0; i < keys.size(); i += 97) {
            NSmartPtr<NNumber> number = object->objectForKey<NNumber>(u16(keys[i]));
            ASSERT_TRUE(number) << i;
            EXPECT_EQ(number->int64Value(), int64_t(i));
        }
    }
}

// The sanitizers' allocators end the process when the address space runs
// out rather than answer null.
#if !defined(VISTRANE_TEST_ADDRESS_SANITIZER) && !defined(VISTRANE_TEST_THREAD_SANITIZER)
namespace {

// Reads the text through each entry point in a process whose address space
// may grow by 64 MB only; exits with 0 when every read failed as it should,
// else says what went wrong.
[[noreturn]] void readOutOfMemory(const std::string& json)
{
    NSmartPtr<NString> text = testsupport::str(json);
    for (int entry = 0; entry < 2; ++entry) {
        NResult result = 0;
        NSmartPtr<NObject> value;
        size_t before = testsupport::mallocBytesInUse();
        std::string log = testsupport::captureDebugOutput([&] {
            testsupport::withAddressSpaceHeadroom(size_t(64) << 20, [&] {
                if (entry == 0) {
                    value = NJSON::objectWithJSONString(text);
                    result = value ? NResultOK : NResultFail;
                } else {
                    result = NJSON::JSONStringToObject(text, value);
                }
            });
        });
        if (result != NResultFail || value) {
            fprintf(stderr, "entry %d: result %d\n", entry, result);
            _exit(1);
        }
        // What was built of the tree is gone (the log's few bytes aside).
        size_t after = testsupport::mallocBytesInUse();
        if (after > before + (size_t(1) << 20)) {
            fprintf(stderr, "entry %d: %zu bytes stayed\n", entry, after - before);
            _exit(2);
        }
        size_t at = log.find("Parse error out of memory at ");
        if (at == std::string::npos || log.find('\n') != log.size() - 1) {
            fprintf(stderr, "entry %d: log: %s\n", entry, log.c_str());
            _exit(3);
        }
    }
    // The process goes on reading.
    const std::string small = "[{\"a\":[1]},{\"b\":\"c\"}]";
    NSmartPtr<NObject> value = NJSON::objectWithJSONString(testsupport::str(small));
    if (!value || testsupport::utf8(NJSON::JSONStringWithObject(value)) != small) {
        fprintf(stderr, "no read after running out of memory\n");
        _exit(4);
    }
    fprintf(stderr, "failed as it should\n");
    _exit(0);
}

} // namespace

// A text whose tree needs more memory than the process may have fails the
// read, frees what was built and logs once, rather than ending the process:
// 20 MB of small objects in an array, and one object of two million keys
// (its table grows as it fills). Each runs in a child process under an
// address-space limit.
TEST(JSONReaderDeathTest, ATreeBeyondTheMemoryLimitFailsTheReadAndIsFreed)
{
    std::string wide = "[";
    for (int i = 0; i < 2000000; ++i)
        wide += i ? ",{\"a\":[1]}" : "{\"a\":[1]}";
    wide += "]";
    EXPECT_EXIT(readOutOfMemory(wide), testing::ExitedWithCode(0), "failed as it should");
    std::string keys = "{";
    for (int i = 0; i < 2000000; ++i)
        keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    keys += "}";
    EXPECT_EXIT(readOutOfMemory(keys), testing::ExitedWithCode(0), "failed as it should");
}
#endif
