// An instant: seconds since 1970-01-01 00:00:00 UTC as a double, with the
// calendar conversions and the RFC 1123 text form ("Sun, 6 Nov 1994
// 08:49:37 GMT"). Time is 64-bit throughout; nothing here reads or changes
// the process environment beyond the system's own local-time rules.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(NDate);

class NDate : public NInherits<NDate, NObject, NDate_className> {
public:
    // Seconds from 1970 to the reference date 2001-01-01 00:00:00 UTC, and
    // from 1904-01-01 to 1970.
    static constexpr int64_t kReferenceDateSince1970 = 978307200;
    static constexpr int64_t k1970Since1904 = 2082844800;

    // The time of day now, in seconds (microsecond resolution) or in
    // microseconds, since 1970 or since the reference date.
    static double timeIntervalSince1970();
    static int64_t timeSince1970();
    static double timeIntervalSinceReferenceDate();
    static int64_t timeSinceReferenceDate();
    static int64_t diff_2001_1970() { return kReferenceDateSince1970; }
    // Seconds rounded to the nearest microsecond; beyond the 64-bit range
    // the nearest limit, and 0 for a NaN.
    static int64_t microsecondsFromTimeInterval(double seconds);

    static NSmartPtr<NDate> date();
    static NSmartPtr<NDate> dateWithTimeIntervalSince1970(double seconds);
    static NSmartPtr<NDate> dateWithTimeIntervalSinceReferenceDate(double seconds);
    static NSmartPtr<NDate> dateWithTimeIntervalSince1904(double seconds);
    static NSmartPtr<NDate> dateWithTimeIntervalSinceNow(double seconds);
    // Now plus 1e21 seconds.
    static NSmartPtr<NDate> distantFuture();
    static NSmartPtr<NDate> dateWithComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                               int32_t second, bool utc);
    // The RFC 1123 form with the zone "GMT"; null when the text does not
    // have exactly that form or names a day the month does not have.
    static NSmartPtr<NDate> dateWithRFCString(NString* text);

    // Seconds since the reference date of a calendar date (month 1 to 12),
    // in UTC or in local time. Fields out of range carry over (month 13 is
    // January of the next year).
    static double timeIntervalFromComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                             int32_t second, bool utc);
    // The same in UTC; the zone is not looked at.
    static double timeIntervalFromComponents(int32_t day, int32_t month, int32_t year, int32_t hour, int32_t minute,
                                             int32_t second, NString* zone);
    // Breaks seconds since the reference date down into day 1 to 31, month 1
    // to 12, full year, hour, minute, second and weekday 0 (Sunday) to 6.
    // Null outputs are skipped. An instant the calendar cannot hold gives
    // NResultOverflow and zero outputs.
    static NResult componentsFromTimeInterval(double seconds, bool utc, int32_t* day, int32_t* month, int32_t* year,
                                              int32_t* hour, int32_t* minute, int32_t* second, int32_t* weekday);

    // -1.0 seconds since 1970.
    NDate();
    explicit NDate(double secondsSince1970);

    virtual NSmartPtr<NDate> dateByAddingTimeInterval(double seconds);
    virtual bool isEqualToDate(NDate* other);
    virtual double diffTimeIntervalSince1970();
    virtual double diffTimeIntervalSinceReferenceDate();
    virtual double diffTimeIntervalSince1904();
    virtual double diffTimeIntervalSinceNow();
    virtual double diffTimeIntervalSinceDate(NDate* other);
    virtual NResult componentsFromDate(bool utc, int32_t* day, int32_t* month, int32_t* year, int32_t* hour,
                                       int32_t* minute, int32_t* second, int32_t* weekday);

    // -1, 0 or 1 (a NaN compares as 0).
    int compare(NDate* other);
    // The UTC text "Mon, 1 Jan 2001 00:00:00 GMT"; null for an instant the
    // calendar cannot hold.
    NSmartPtr<NString> rfcString();

    bool isEqual(NObject* other) override;
    // A NaN instant equals no date, so it hashes by the object's address.
    uint64_t hash() override;
    // "NDate: Mon 1 Jan 2001 00:00:00" in local time.
    NSmartPtr<NString> description() override;

private:
    double m_value;
};
