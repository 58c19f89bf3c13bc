/*
 * Checks dates against known instants: the epochs of 1904, 1970 and 2001, RFC text in both
 * directions, calendar fields, comparison and the clocks. Intervals passed to or returned by the
 * component functions count from 2001, while most expected values count from 1970, so 978307200
 * seconds often stand between the two. The last test takes Python as an independent judge of the
 * text form.
 */
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "NDate.h"
#include "NTime.h"
#include "NTimeNano.h"
#include "TestSupport.h"

using testsupport::utf8;

// Gives null for text that is not accepted, so the tests use the result both as a date and as the
// verdict.
static NSmartPtr<NDate> parse(const char* text)
{
    return NDate::dateWithRFCString(NString::stringWithUTF8String(text));
}

TEST(Date, ReferenceDate)
{
    NSmartPtr<NDate> reference = NDate::dateWithTimeIntervalSinceReferenceDate(0);
    // From 1 January 1970 to 1 January 2001 are 11323 days of 86400 seconds.
    EXPECT_EQ(reference->diffTimeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(reference->diffTimeIntervalSinceReferenceDate(), 0.0);
    // The 1904 epoch lies a further 24107 days, or 2082844800 seconds, before 1970.
    EXPECT_EQ(reference->diffTimeIntervalSince1904(), 978307200.0 + 2082844800.0);
    EXPECT_EQ(utf8(reference->rfcString()), "Mon, 1 Jan 2001 00:00:00 GMT");
    EXPECT_EQ(NDate::diff_2001_1970(), 978307200);
    EXPECT_EQ(NDate::dateWithTimeIntervalSince1904(2082844800.0)->diffTimeIntervalSince1970(), 0.0);
    // A date made without arguments stands one second before 1970; it is not the current time.
    EXPECT_EQ(NNew<NDate>()->diffTimeIntervalSince1970(), -1.0);
}

TEST(Date, ParsesTheRFCForm)
{
    NSmartPtr<NDate> date = parse("Sun, 06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->diffTimeIntervalSince1970(), 784111777.0);
    // The day is written without its leading zero, so reading and writing keep the instant but not
    // the exact characters.
    EXPECT_EQ(utf8(date->rfcString()), "Sun, 6 Nov 1994 08:49:37 GMT");
    // The weekday is not examined; white space around the date is trimmed.
    NSmartPtr<NDate> other = parse("Xyz,   6 Nov 1994 08:49:37 GMT  ");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->isEqualToDate(date));
    // 2000 divides by 400 and so has a 29 February. The two dates after it use the last and the
    // first year accepted; 2200 and -1 are refused further down.
    ASSERT_TRUE(parse("Sat, 29 Feb 2000 23:59:59 GMT"));
    ASSERT_TRUE(parse("Thu, 31 Dec 2199 23:59:59 GMT"));
    ASSERT_TRUE(parse("Sat, 1 Jan 0 00:00:00 GMT"));

    // Spaces after the comma may repeat, but between day and month just one is allowed. The case
    // of the month and of GMT counts, and the time needs exactly three parts. 1900 divides by 100
    // but not by 400, so it has no 29 February, and second 60 is refused, which leaves leap
    // seconds unreadable.
    const char* rejected[] = {
        "06 Nov 1994 08:49:37 GMT",
        "Sun, 06 Nov 1994 08:49:37 UTC",
        "Sun, 06 Nov 1994 08:49:37 gmt",
        "Sun, 06 Nov 1994 08:49:37",
        "Sun, 06 Nov 1994 08:49:37 GMT extra",
        "Sun, 06  Nov 1994 08:49:37 GMT",
        "Sun, Mon, 06 Nov 1994 08:49:37 GMT",
        "Sun, 06 nov 1994 08:49:37 GMT",
        "Sun, 06 November 1994 08:49:37 GMT",
        "Sun, 0 Nov 1994 08:49:37 GMT",
        "Sun, 32 Jan 1994 08:49:37 GMT",
        // Days the month does not have.
        "Sat, 31 Feb 2001 00:00:00 GMT",
        "Thu, 29 Feb 2001 00:00:00 GMT",
        "Tue, 31 Apr 2001 00:00:00 GMT",
        "Sun, 29 Feb 1900 00:00:00 GMT",
        "Sun, 06 Nov 2200 08:49:37 GMT",
        "Sun, 06 Nov -1 08:49:37 GMT",
        "Sun, 06 Nov 1994 24:00:00 GMT",
        "Sun, 06 Nov 1994 08:60:00 GMT",
        "Sun, 06 Nov 1994 08:49:60 GMT",
        "Sun, 06 Nov 1994 08:49 GMT",
        "Sun, 06 Nov 1994 08:49:37:00 GMT",
        "Sun, 6x Nov 1994 08:49:37 GMT",
        "",
        ",",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(parse(text)) << text;
    EXPECT_FALSE(NDate::dateWithRFCString(nullptr));
    // The lone surrogate stands where the month belongs. The text has to be refused like any other
    // bad month, although it has no UTF-8 form.
    const NUniChar lone[] = {u'S', u',', u' ', u'1', u' ', 0xD800, u' ', u'1', u' ',
                             u'1', u':', u'1', u':', u'1', u' ',   u'G', u'M', u'T'};
    EXPECT_FALSE(NDate::dateWithRFCString(NString::stringWithCharacters(lone, sizeof(lone) / sizeof(lone[0]))));
}

TEST(Date, ComponentsFromDate)
{
    // No field expected below is -1, so an output that the call left untouched would show.
    int32_t day = -1, month = -1, year = -1, hour = -1, minute = -1, second = -1, weekday = -1;
    NSmartPtr<NDate> epoch = NDate::dateWithTimeIntervalSince1970(0);
    EXPECT_EQ(epoch->componentsFromDate(true, &day, &month, &year, &hour, &minute, &second, &weekday), 0);
    EXPECT_EQ(day, 1);
    EXPECT_EQ(month, 1);
    EXPECT_EQ(year, 1970);
    EXPECT_EQ(hour, 0);
    // Weekdays count from Sunday as 0, and 1 January 1970 was a Thursday. Months, in contrast,
    // count from 1.
    EXPECT_EQ(weekday, 4);
    // Null outputs are skipped.
    EXPECT_EQ(epoch->componentsFromDate(true, nullptr, nullptr, &year, nullptr, nullptr, nullptr, nullptr), 0);

    // Half a second before 1970 is still in 1969.
    NDate::componentsFromTimeInterval(-978307200.5, true, &day, &month, &year, &hour, &minute, &second, &weekday);
    // The interval counts from 2001, so -978307200 is the start of 1970 and the extra half second
    // has to round down to 23:59:59 on the day before. Truncating towards zero would land in 1970.
    EXPECT_EQ(year, 1969);
    EXPECT_EQ(month, 12);
    EXPECT_EQ(day, 31);
    EXPECT_EQ(second, 59);
    EXPECT_EQ(weekday, 3);

    // Beyond 2038 nothing wraps.
    NSmartPtr<NDate> later = NDate::dateWithComponents(19, 1, 2038, 3, 14, 8, true);
    // 2147483648 is 2^31, one more than a signed 32-bit count of seconds can hold.
    EXPECT_EQ(later->diffTimeIntervalSince1970(), 2147483648.0);
    later->componentsFromDate(true, &day, &month, &year, &hour, &minute, &second, &weekday);
    EXPECT_EQ(year, 2038);
    EXPECT_EQ(second, 8);

    // An instant the calendar cannot hold fails cleanly.
    EXPECT_EQ(NDate::distantFuture()->componentsFromDate(true, &day, &month, &year, &hour, &minute, &second, &weekday),
              NResultOverflow);
    // A failed call sets the outputs to zero, so the 2038 from the call before does not linger.
    EXPECT_EQ(year, 0);
    // Without calendar fields there is no text either, and the caller gets null.
    EXPECT_FALSE(NDate::distantFuture()->rfcString());
    // NaN compares false with every limit, so a check for too small or too large would miss it.
    EXPECT_EQ(NDate::componentsFromTimeInterval(NAN, true, &day, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              NResultOverflow);
}

TEST(Date, ComponentsRoundTrip)
{
    struct Case {
        int32_t day, month, year, hour, minute, second;
    };
    const Case cases[] = {
        {1, 1, 2040, 0, 0, 0},  {29, 2, 2000, 12, 30, 15},  {31, 12, 1969, 23, 59, 59}, {1, 1, 1601, 0, 0, 0},
        {28, 2, 2100, 6, 7, 8}, {31, 12, 2199, 23, 59, 59}, {15, 6, 3000, 11, 11, 11},
    };
    for (const Case& c : cases) {
        NSmartPtr<NDate> date = NDate::dateWithComponents(c.day, c.month, c.year, c.hour, c.minute, c.second, true);
        int32_t day, month, year, hour, minute, second;
        // The fields have no initial values, so a failure must stop the test before they are read.
        ASSERT_EQ(date->componentsFromDate(true, &day, &month, &year, &hour, &minute, &second, nullptr), 0);
        EXPECT_EQ((std::vector<int32_t>{day, month, year, hour, minute, second}),
                  (std::vector<int32_t>{c.day, c.month, c.year, c.hour, c.minute, c.second}));
        NSmartPtr<NDate> reparsed = NDate::dateWithRFCString(date->rfcString());
        // The parser stops at 2199, so the row for the year 3000 is checked through its components
        // alone.
        if (c.year <= 2199) {
            ASSERT_TRUE(reparsed) << utf8(date->rfcString());
            EXPECT_TRUE(reparsed->isEqual(date));
        }
    }
    EXPECT_EQ(NDate::timeIntervalFromComponents(1, 1, 2040, 0, 0, 0, true), 2208988800.0 - 978307200.0);
    // Fields out of range carry over.
    EXPECT_EQ(NDate::timeIntervalFromComponents(1, 13, 2000, 0, 0, 0, true),
              NDate::timeIntervalFromComponents(1, 1, 2001, 0, 0, 0, true));
    // The zone-string form works in UTC whatever the zone says.
    EXPECT_EQ(NDate::timeIntervalFromComponents(6, 11, 1994, 8, 49, 37, NString::stringWithUTF8String("PST")),
              784111777.0 - 978307200.0);
}

TEST(Date, LocalTimeFollowsTheZone)
{
    // The test runs with TZ=UTC, where local time and UTC agree.
    EXPECT_EQ(NDate::timeIntervalFromComponents(6, 11, 1994, 8, 49, 37, false),
              NDate::timeIntervalFromComponents(6, 11, 1994, 8, 49, 37, true));
    NSmartPtr<NDate> date = parse("Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(utf8(date->description()), "NDate: Sun 6 Nov 1994 08:49:37");
    // This date has no calendar form, yet description must still return text. rfind with position
    // 0 tests for the prefix only.
    EXPECT_EQ(utf8(NDate::distantFuture()->description()).rfind("NDate: ", 0), 0u);
}

TEST(Date, ComparisonAndIdentity)
{
    // 10.5 and 1.25 are exact in binary, so their sum and difference can be compared without a
    // tolerance.
    NSmartPtr<NDate> a = NDate::dateWithTimeIntervalSince1970(10.5);
    NSmartPtr<NDate> b = NDate::dateWithTimeIntervalSince1970(10.5);
    NSmartPtr<NDate> c = a->dateByAddingTimeInterval(1.25);
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_TRUE(a->isEqualToDate(b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(c));
    EXPECT_FALSE(a->isEqual(NString::stringWithUTF8String("10.5")));
    EXPECT_EQ(a->compare(c), -1);
    EXPECT_EQ(c->compare(a), 1);
    EXPECT_EQ(a->compare(b), 0);
    EXPECT_EQ(c->diffTimeIntervalSinceDate(a), 1.25);
    // NaN is neither less nor greater than a number, so compare gives 0. A result of 0 therefore
    // does not prove that two dates are equal.
    EXPECT_EQ(NDate::dateWithTimeIntervalSince1970(NAN)->compare(a), 0);
    // 0.0 and -0.0 are the same instant.
    NSmartPtr<NDate> zero = NDate::dateWithTimeIntervalSince1970(0.0);
    NSmartPtr<NDate> negativeZero = NDate::dateWithTimeIntervalSince1970(-0.0);
    EXPECT_TRUE(zero->isEqual(negativeZero));
    // The two zeros differ in their sign bit, so a hash over the raw bits would break the rule
    // that equal dates hash alike.
    EXPECT_EQ(zero->hash(), negativeZero->hash());
}

TEST(Date, Clocks)
{
    double before = double(std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count())
        / 1e6;
    double now = NDate::timeIntervalSince1970();
    int64_t micros = NDate::timeSince1970();
    // The lower bound allows a microsecond for rounding; the upper one is wide, so that a slow
    // machine does not fail the test.
    EXPECT_GE(now, before - 1e-6);
    EXPECT_LT(now - before, 5.0);
    EXPECT_GE(micros, int64_t(now * 1e6) - 1);
    EXPECT_NEAR(NDate::timeIntervalSinceReferenceDate(), now - 978307200.0, 5.0);
    EXPECT_NEAR(double(NDate::timeSinceReferenceDate()), double(micros) - 978307200e6, 5e6);
    EXPECT_NEAR(NDate::date()->diffTimeIntervalSinceNow(), 0.0, 5.0);
    EXPECT_NEAR(NDate::dateWithTimeIntervalSinceNow(100)->diffTimeIntervalSinceNow(), 100.0, 5.0);
    EXPECT_GT(NDate::distantFuture()->diffTimeIntervalSince1970(), 9e20);

    EXPECT_EQ(NDate::microsecondsFromTimeInterval(1.5), 1500000);
    // -2.6 microseconds become -3, where a plain cast to an integer would drop the fraction and
    // give -2.
    EXPECT_EQ(NDate::microsecondsFromTimeInterval(-0.0000026), -3);
    // Far beyond 32 bits, and saturating beyond 64.
    EXPECT_EQ(NDate::microsecondsFromTimeInterval(4000000.0), 4000000000000LL);
    // 1e21 seconds are 1e27 microseconds. Converting a double that does not fit, or NaN, to an
    // integer is undefined in C++, so these inputs need an answer before the cast.
    EXPECT_EQ(NDate::microsecondsFromTimeInterval(1e21), INT64_MAX);
    EXPECT_EQ(NDate::microsecondsFromTimeInterval(-1e21), INT64_MIN);
    EXPECT_EQ(NDate::microsecondsFromTimeInterval(NAN), 0);

    uint64_t micro1 = NTime::monotonicTime();
    uint64_t nano1 = NTimeNano::monotonicTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t micro2 = NTime::monotonicTime();
    uint64_t nano2 = NTimeNano::monotonicTime();
    // A sleep may last longer than asked, so only a lower bound is checked, with one of the 20
    // milliseconds as slack.
    EXPECT_GE(micro2 - micro1, 19000u);
    EXPECT_GE(nano2 - nano1, 19000000u);
    // Both clocks must count from the same origin: nanoseconds divided by 1000 have to agree with
    // the microseconds within a tenth of a second.
    EXPECT_NEAR(double(nano2) / 1000.0, double(micro2), 1e5);
}

// Random instants between 1970 and 2199 checked against Python's email.utils
// and calendar.timegm: our text must parse there to the same instant, and
// Python's text must parse here.
TEST(Date, RFCTextAgreesWithPython)
{
    // The fixed seed repeats the same instants from run to run, so a failure can be reproduced.
    std::mt19937_64 random(20240607);
    std::uniform_int_distribution<int64_t> instants(0, 7258118399LL); // up to 2199-12-31 23:59:59
    // Start of 1970, 29 February of 1972 and of 2000, the last second that fits in 31 bits and the
    // one after it, 1 March 2100 in a year without a leap day, and the end of 2199.
    std::vector<int64_t> seconds = {0, 68169600, 951782400, 2147483647, 2147483648LL, 4107542400LL, 7258118399LL};
    while (seconds.size() < 400)
        seconds.push_back(instants(random));

    std::ostringstream input;
    for (int64_t s : seconds) {
        NSmartPtr<NDate> date = NDate::dateWithTimeIntervalSince1970(double(s));
        input << s << "\t" << utf8(date->rfcString()) << "\n";
    }
    // For each line Python returns our seconds, the instant it reads from our text, the seconds
    // taken through its own calendar, and its own text. usegmt=True ends that text with GMT, the
    // only zone parse accepts.
    const char* script = R"PY(
import calendar, datetime, email.utils, sys
for line in sys.stdin:
    seconds, text = line.rstrip("\n").split("\t")
    parsed = email.utils.parsedate_to_datetime(text)
    back = calendar.timegm(parsed.utctimetuple())
    ours = datetime.datetime.fromtimestamp(int(seconds), datetime.timezone.utc)
    theirs = email.utils.format_datetime(ours, usegmt=True)
    fields = calendar.timegm(ours.timetuple())
    print(seconds, back, fields, theirs, sep="\t")
)PY";
    std::istringstream output(testsupport::runPython(script, input.str()));
    std::string line;
    size_t checked = 0;
    while (std::getline(output, line)) {
        std::istringstream fields(line);
        std::string seconds, back, fromFields, theirs;
        std::getline(fields, seconds, '\t');
        std::getline(fields, back, '\t');
        std::getline(fields, fromFields, '\t');
        std::getline(fields, theirs, '\t');
        EXPECT_EQ(back, seconds) << "Python reads our text as another instant";
        EXPECT_EQ(fromFields, seconds);
        NSmartPtr<NDate> ours = parse(theirs.c_str());
        ASSERT_TRUE(ours) << theirs;
        EXPECT_EQ(int64_t(ours->diffTimeIntervalSince1970()), std::stoll(seconds)) << theirs;
        // Same fields; we only leave the day unpadded.
        NSmartPtr<NDate> date = NDate::dateWithTimeIntervalSince1970(std::stod(seconds));
        std::string mine = utf8(date->rfcString());
        // The day begins at character 5. A space at 6 means it has a single digit, so a zero goes
        // in front: "6 Nov" becomes "06 Nov", while "16 Nov" stays as it is.
        std::string padded = theirs.substr(0, 5) + (mine[6] == ' ' ? "0" : "") + mine.substr(5);
        EXPECT_EQ(padded, theirs);
        ++checked;
    }
    // A script that stopped early would print fewer lines without failing any comparison; the
    // count reveals it.
    EXPECT_EQ(checked, seconds.size());
}
