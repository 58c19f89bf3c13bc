/*
 * Stores an instant as a double of seconds since 1970 and converts it to and from other epochs,
 * calendar fields and text. Factories shift their argument to the 1970 base before storing it, and
 * the diff methods shift it back. Calendar work runs through two helpers: secondsFromComponents
 * builds an instant with the system's calendar functions, and components takes one apart. The
 * static component methods count from 2001, so they add or subtract kReferenceDateSince1970 around
 * those helpers. Printing and parsing of the RFC text share the same English name table, so both
 * directions accept the same month names.
 */
#include "NDate.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "NDebug.h"
#include "NGeometry.h"
#include "NHash.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NDate);

// Indexed by tm_wday, where 0 is Sunday. Fixed tables keep the text English whatever the process
// locale.
static const char* const kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
static const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// ------------------------------------------------------------------- clocks

static struct timespec wallClock()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

int64_t NDate::timeSince1970()
{
    struct timespec now = wallClock();
    // Widened before multiplying so that the product is computed in 64 bits; the division drops
    // the part below a microsecond.
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

double NDate::timeIntervalSince1970()
{
    struct timespec now = wallClock();
    // Nanoseconds are cut to whole microseconds first, so this agrees with timeSince1970 on the
    // resolution.
    return double(now.tv_sec) + double(now.tv_nsec / 1000) / 1e6;
}

double NDate::timeIntervalSinceReferenceDate() { return timeIntervalSince1970() - double(kReferenceDateSince1970); }

int64_t NDate::timeSinceReferenceDate() { return timeSince1970() - kReferenceDateSince1970 * 1000000; }

int64_t NDate::microsecondsFromTimeInterval(double seconds) { return NTruncateToInt64(std::round(seconds * 1e6)); }

// ---------------------------------------------------------------- factories

NDate::NDate() : m_value(-1.0) {}
NDate::NDate(double secondsSince1970) : m_value(secondsSince1970) {}

NSmartPtr<NDate> NDate::date() { return NNew<NDate>(timeIntervalSince1970()); }

NSmartPtr<NDate> NDate::dateWithTimeIntervalSince1970(double seconds) { return NNew<NDate>(seconds); }

NSmartPtr<NDate> NDate::dateWithTimeIntervalSinceReferenceDate(double seconds)
{
    return NNew<NDate>(seconds + double(kReferenceDateSince1970));
}

NSmartPtr<NDate> NDate::dateWithTimeIntervalSince1904(double seconds)
{
    // 2082844800 seconds after 1904 is 0 here, the start of 1970.
    return NNew<NDate>(seconds - double(k1970Since1904));
}

NSmartPtr<NDate> NDate::dateWithTimeIntervalSinceNow(double seconds)
{
    return NNew<NDate>(timeIntervalSince1970() + seconds);
}

// The sum lies far beyond the 64-bit range of about 9.2e18 seconds, so breakDown refuses it:
// rfcString gives null and description prints the plain number.
NSmartPtr<NDate> NDate::distantFuture() { return NNew<NDate>(timeIntervalSince1970() + 1e21); }

NSmartPtr<NDate> NDate::dateWithComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                           int32_t second, bool utc)
{
    // The helper counts from 2001, so the offset is added back to reach the 1970 base that the
    // constructor takes.
    return NNew<NDate>(timeIntervalFromComponents(day, month, year, hour, minute, second, utc)
                       + double(kReferenceDateSince1970));
}

// ----------------------------------------------------------------- calendar

// Seconds since 1970 of a calendar date; NaN when the year does not fit the
// system's calendar record.
static double secondsFromComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                    int32_t second, bool utc)
{
    // Computed in 64 bits because a year near INT32_MIN minus 1900 would overflow 32 bits.
    // Subtracting can only leave the range at the low end, so one check is enough.
    int64_t tmYear = int64_t(year) - 1900;
    if (tmYear < INT32_MIN)
        return NAN;
    struct tm fields;
    memset(&fields, 0, sizeof(fields));
    fields.tm_mday = day;
    fields.tm_mon = month - 1;
    fields.tm_year = int(tmYear);
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Local time decides daylight saving itself.
    fields.tm_isdst = -1;
    // Both calls normalise fields that are out of range: day 1, month 13 of 2000 at midnight UTC
    // becomes 1 January 2001, which is 978307200.
    time_t seconds = utc ? timegm(&fields) : mktime(&fields);
    return double(seconds);
}

double NDate::timeIntervalFromComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                         int32_t second, bool utc)
{
    return secondsFromComponents(day, month, year, hour, minute, second, utc) - double(kReferenceDateSince1970);
}

double NDate::timeIntervalFromComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                         int32_t second, NString*)
{
    // Passing true selects the bool overload, so this does not call itself.
    return timeIntervalFromComponents(day, month, year, hour, minute, second, true);
}

// Breaks seconds since 1970 down, whole seconds rounded toward the past.
static bool breakDown(double seconds, bool utc, struct tm* fields)
{
    // Floor rather than a cast, which would round toward zero: -0.5 becomes -1, that is 23:59:59
    // on 31 December 1969, not midnight of 1970.
    double whole = std::floor(seconds);
    // The limits are -2^63 and 2^63, both exact as doubles; the upper one is excluded because it
    // does not fit time_t. Writing the test as a negated range also refuses NaN, for which every
    // comparison is false.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        return false;
    time_t t = time_t(whole);
    return (utc ? gmtime_r(&t, fields) : localtime_r(&t, fields)) != nullptr;
}

static NResult components(double secondsSince1970, bool utc, int32_t* day, int32_t* month, int32_t* year, int32_t* hour,
                          int32_t* minute, int32_t* second, int32_t* weekday)
{
    struct tm fields;
    memset(&fields, 0, sizeof(fields));
    bool ok = breakDown(secondsSince1970, utc, &fields);
    // Clears whatever a failed conversion left behind, since the time fields and the weekday are
    // copied out unconditionally. Day, month and year choose 0 explicitly, as the offsets added to
    // month and year would turn a cleared field into 1 and 1900.
    if (!ok)
        memset(&fields, 0, sizeof(fields));
    if (day)
        *day = ok ? fields.tm_mday : 0;
    if (month)
        *month = ok ? fields.tm_mon + 1 : 0;
    if (year)
        *year = ok ? int32_t(int64_t(fields.tm_year) + 1900) : 0;
    if (hour)
        *hour = fields.tm_hour;
    if (minute)
        *minute = fields.tm_min;
    if (second)
        *second = fields.tm_sec;
    if (weekday)
        *weekday = fields.tm_wday;
    return ok ? NResultOK : NResultOverflow;
}

NResult NDate::componentsFromTimeInterval(double seconds, bool utc, int32_t* day, int32_t* month, int32_t* year,
                                          int32_t* hour, int32_t* minute, int32_t* second, int32_t* weekday)
{
    // An input of 0 becomes 978307200 and gives Monday, 1 January 2001, 00:00:00 in UTC.
    return components(seconds + double(kReferenceDateSince1970), utc, day, month, year, hour, minute, second, weekday);
}

NResult NDate::componentsFromDate(bool utc, int32_t* day, int32_t* month, int32_t* year, int32_t* hour, int32_t* minute,
                                  int32_t* second, int32_t* weekday)
{
    return components(m_value, utc, day, month, year, hour, minute, second, weekday);
}

// ------------------------------------------------------------------ RFC text

NSmartPtr<NString> NDate::rfcString()
{
    int32_t day, month, year, hour, minute, second, weekday;
    // Leaving here on failure matters for the tables below: a month of 0 would index kMonthNames
    // at -1.
    if (componentsFromDate(true, &day, &month, &year, &hour, &minute, &second, &weekday) < 0)
        return nullptr;
    return NString::stringWithFormat("%s, %d %s %d %02d:%02d:%02d GMT", kWeekdayNames[weekday], day,
                                     kMonthNames[month - 1], year, hour, minute, second);
}

// The parts of a text between the separators (empty parts included).
static std::vector<NSmartPtr<NString>> splitString(NString* text, NUniChar separator)
{
    std::vector<NSmartPtr<NString>> parts;
    const NUniChar* units = text->cfStringRef();
    uint64_t length = text->length();
    uint64_t start = 0;
    // The loop runs one step past the last unit so that the end closes the final part; the length
    // test comes first, so units[length] is not read. "a,,b" gives "a", "" and "b", and an empty
    // text gives one empty part.
    for (uint64_t i = 0; i <= length; ++i) {
        if (i == length || units[i] == separator) {
            parts.push_back(text->substringWithRange(NMakeRange(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

// Whether the text is exactly the ASCII name.
static bool hasName(NString* text, const char* name)
{
    uint64_t length = strlen(name);
    // Equal lengths are required first, which keeps the loop inside the text and stops "June" from
    // matching "Jun". The comparison is case-sensitive.
    if (text->length() != length)
        return false;
    const NUniChar* units = text->cfStringRef();
    for (uint64_t i = 0; i < length; ++i)
        if (units[i] != NUniChar(name[i]))
            return false;
    return true;
}

// 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
static bool isLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

static int32_t daysInMonth(int32_t month, int32_t year)
{
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table directly.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

NSmartPtr<NDate> NDate::dateWithRFCString(NString* text)
{
    if (!text)
        return nullptr;
    // "<weekday>, <day> <month> <year> <hh:mm:ss> GMT"; the weekday is not examined.
    std::vector<NSmartPtr<NString>> halves = splitString(text, u',');
    if (halves.size() != 2)
        return nullptr;
    // Trimming removes the space after the comma, which would otherwise give an empty first field.
    // A doubled space inside still gives an extra part and fails the count of five.
    std::vector<NSmartPtr<NString>> fields = splitString(halves[1]->stringByTrimmingWhitespaces(), u' ');
    if (fields.size() != 5)
        return nullptr;
    int32_t day = fields[0]->intValue();
    int32_t month = 0;
    for (int32_t i = 0; i < 12; ++i)
        if (hasName(fields[1], kMonthNames[i]))
            month = i + 1;
    int32_t year = fields[2]->intValue();
    // The month is tested before daysInMonth is called, because 0, meaning no name matched, would
    // index before its table. 29 Feb 2024 passes and 29 Feb 2023 is refused.
    if (month == 0 || year < 0 || year > 2199 || day < 1 || day > daysInMonth(month, year))
        return nullptr;
    std::vector<NSmartPtr<NString>> time = splitString(fields[3], u':');
    if (time.size() != 3)
        return nullptr;
    int32_t hour = time[0]->intValue();
    int32_t minute = time[1]->intValue();
    int32_t second = time[2]->intValue();
    // A leap second written as 60 is refused.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return nullptr;
    if (!hasName(fields[4], "GMT"))
        return nullptr;
    // The fields have been range-checked, so nothing carries over here. "Sun, 6 Nov 1994 08:49:37
    // GMT" gives 784111777.
    return NNew<NDate>(secondsFromComponents(day, month, year, hour, minute, second, true));
}

// ----------------------------------------------------------------- instances

NSmartPtr<NDate> NDate::dateByAddingTimeInterval(double seconds) { return NNew<NDate>(m_value + seconds); }

// Exact comparison of the doubles, without tolerance: instants a microsecond apart differ.
bool NDate::isEqualToDate(NDate* other) { return other && other->m_value == m_value; }

double NDate::diffTimeIntervalSince1970() { return m_value; }
double NDate::diffTimeIntervalSinceReferenceDate() { return m_value - double(kReferenceDateSince1970); }
double NDate::diffTimeIntervalSince1904() { return m_value + double(k1970Since1904); }
// Positive for an instant in the future; the clock is read at each call.
double NDate::diffTimeIntervalSinceNow() { return m_value - timeIntervalSince1970(); }

double NDate::diffTimeIntervalSinceDate(NDate* other)
{
    NParameterAssert(other != nullptr);
    return m_value - other->m_value;
}

int NDate::compare(NDate* other)
{
    NParameterAssert(other != nullptr);
    if (m_value < other->m_value)
        return -1;
    // With a NaN on either side both comparisons are false, so a result of 0 does not imply that
    // isEqual holds.
    return m_value > other->m_value ? 1 : 0;
}

bool NDate::isEqual(NObject* other)
{
    NDate* date = NQueryClass<NDate>(other);
    return date && date->m_value == m_value;
}

// The bit pattern of the value; 0.0 and -0.0 are equal and hash alike. A
// NaN instant equals no date, and hashes by the object's address.
uint64_t NDate::hash()
{
    if (std::isnan(m_value))
        return NHashOfIdentity(this);
    double value = m_value == 0.0 ? 0.0 : m_value;
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

NSmartPtr<NString> NDate::description()
{
    int32_t day, month, year, hour, minute, second, weekday;
    // An instant the calendar cannot hold is still described, by its raw seconds since 1970.
    if (componentsFromDate(false, &day, &month, &year, &hour, &minute, &second, &weekday) < 0)
        return NString::stringWithFormat("NDate: %f", m_value);
    return NString::stringWithFormat("NDate: %s %d %s %04d %02d:%02d:%02d", kWeekdayNames[weekday], day,
                                     kMonthNames[month - 1], year, hour, minute, second);
}
