/*
 * Builds foundation values in memory, writes them as JSON and compares the resulting text, mostly
 * through written(), which gives the writer's string as UTF-8. Two ways of failing are told apart:
 * JSONStringWithObject returns null, while objectToJSONString returns a result code and leaves
 * what it had written so far in its out-reference. The failure tests read that partial text to see
 * exactly where the writer stopped. Doubles are also sent back through the reader, so the writer's
 * number format and the reader's choice of number kind have to agree.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "NArray.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NJSON.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"
#include "VentoliTestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::utf8;
using ventolitest::u16;

namespace {

std::string written(NObject* object) { return utf8(NJSON::JSONStringWithObject(object)); }

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(JSONWriter, WritesCompactTextWithShortestDoubles)
{
    NSmartPtr<NArray> list =
        NArray::arrayWithObjectsS(NNumber::numberWithInt(1), NNumber::numberWithDouble(2.5), NNull::null());
    EXPECT_EQ(written(NDictionary::dictionaryWithObjectForKey(list, NSTR("k"))), "{\"k\":[1,2.5,null]}");
    EXPECT_EQ(written(nullptr), "null");

    // A whole double keeps its ".0" and minus zero its sign, while the integer kinds are written
    // without a fraction. The float 0.1f is expected as "0.1", the shortest text for a float;
    // widened to a double first, it would need many more digits.
    const struct {
        NSmartPtr<NNumber> number;
        const char* text;
    } cases[] = {
        {NNumber::numberWithDouble(1e-7), "1e-07"},
        {NNumber::numberWithDouble(1e300), "1e+300"},
        {NNumber::numberWithDouble(12.0), "12.0"},
        {NNumber::numberWithDouble(-0.0), "-0.0"},
        {NNumber::numberWithDouble(0.1), "0.1"},
        {NNumber::numberWithDouble(1.0 / 3.0), "0.3333333333333333"},
        {NNumber::numberWithDouble(5e-324), "5e-324"},
        {NNumber::numberWithDouble(DBL_MAX), "1.7976931348623157e+308"},
        {NNumber::numberWithDouble(123456789012.0), "123456789012.0"},
        {NNumber::numberWithFloat(0.1f), "0.1"},
        {NNumber::numberWithInt(-7), "-7"},
        {NNumber::numberWithInteger(INT64_MIN), "-9223372036854775808"},
        {NNumber::numberWithUInt64(UINT64_MAX), "18446744073709551615"},
        {NNumber::numberWithBool(true), "true"},
        {NNumber::numberWithBool(false), "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.number), c.text);
}

TEST(JSONWriter, DoublesReadBackExactlyAsDoubles)
{
    // The literal 9007199254740993.0 is 2^53 + 1, which no double can hold, so the array stores
    // 9007199254740992.0, and that is the value which must come back.
    const double values[] = {0.1,    2.5,     1e-7, 1e300,     -1e-300,           12.0,
                             5e-324, DBL_MAX, 4.35, 1.0 / 7.0, 9007199254740993.0};
    for (double value : values) {
        NSmartPtr<NString> text = NJSON::JSONStringWithObject(NNumber::numberWithDouble(value));
        NSmartPtr<NNumber> back = NQueryClass<NNumber>(NJSON::objectWithJSONString(text).get());
        ASSERT_NE(back.get(), nullptr) << utf8(text);
        // Comparing values alone would let 12.0 come back as the integer 12; the type check is
        // what requires the ".0" in the text.
        EXPECT_EQ(back->type(), NNumberTypeDouble) << utf8(text);
        EXPECT_EQ(back->doubleValue(), value) << utf8(text);
    }
}

TEST(JSONWriter, NonFiniteNumbersFail)
{
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
    for (double value : values) {
        NSmartPtr<NArray> list = NArray::arrayWithObjectsS(NNumber::numberWithInt(1), NNumber::numberWithDouble(value));
        NSmartPtr<NString> partial;
        EXPECT_EQ(NJSON::objectToJSONString(list, partial), NResultFail) << value;
        // The 1 and the comma are out before the bad number is reached. Unlike the reader, the
        // writer fills its out-reference on failure as well.
        EXPECT_EQ(utf8(partial), "[1,") << value;
        EXPECT_EQ(NJSON::JSONStringWithObject(NNumber::numberWithFloat(float(value))).get(), nullptr) << value;
    }
}

TEST(JSONWriter, EscapesQuotesBackslashesControlsAndEverythingBeyondASCII)
{
    const struct {
        std::u16string text;
        const char* json;
    } cases[] = {
        {u"say \"hi\" \\ /", "\"say \\\"hi\\\" \\\\ /\""},
        {u"\u00E9", "\"\\u00E9\""},
        {u"\t\n\r", "\"\\t\\n\\r\""},
        {u"\u0001\u0008\u000C\u001F", "\"\\u0001\\u0008\\u000C\\u001F\""},
        {u"\u007F~", "\"\u007F~\""},
        {u"\U0001F600", "\"\\uD83D\\uDE00\""},
        {u"\u20AC\uFFFF", "\"\\u20AC\\uFFFF\""},
        {u"", "\"\""},
    };
    // Each text goes through the whole writer and through writeQuotedString directly, which adds
    // the surrounding quotes itself; both must give the same JSON.
    for (const auto& c : cases) {
        EXPECT_EQ(written(u16(c.text)), c.json);
        NSmartPtr<NMutableString> out = NMutableString::mutableString();
        NSmartPtr<NJSON> writer = NNew<NJSON>();
        EXPECT_EQ(writer->writeQuotedString(u16(c.text), out), NResultOK);
        EXPECT_EQ(utf8(out), c.json);
    }
}

TEST(JSONWriter, NonStringKeysFail)
{
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    // The object comes first and the key second, so the number 1 is the key here and "v" its
    // value.
    dictionary->setObjectForKey(NSTR("v"), NNumber::numberWithInt(1));
    NSmartPtr<NString> partial;
    EXPECT_EQ(NJSON::objectToJSONString(dictionary, partial), NResultFail);
    EXPECT_EQ(utf8(partial), "{");
    EXPECT_EQ(NJSON::JSONStringWithObject(dictionary).get(), nullptr);
}

TEST(JSONWriter, UnsupportedClassLogsOnceAndFails)
{
    NSmartPtr<NDate> date = NDate::dateWithTimeIntervalSince1970(0);
    // The 2 after the date shows that writing stops at the first unsupported element: the partial
    // text ends at "[1,".
    NSmartPtr<NArray> list = NArray::arrayWithObjectsS(NNumber::numberWithInt(1), date, NNumber::numberWithInt(2));
    NResult result = 0;
    NSmartPtr<NString> partial;
    // Only this one call is captured, so the count below is of the messages from a single write.
    std::string log = captureDebugOutput([&] { result = NJSON::objectToJSONString(list, partial); });
    EXPECT_EQ(result, NResultFail);
    EXPECT_EQ(utf8(partial), "[1,");
    EXPECT_EQ(occurrences(log, "don't know how to jsonize "), 1u) << log;
    EXPECT_NE(log.find("[NJSON"), std::string::npos) << log;
    EXPECT_EQ(NJSON::JSONStringWithObject(list).get(), nullptr);
}
