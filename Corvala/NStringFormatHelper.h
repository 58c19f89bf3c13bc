// The foundation's printf-style format engine.
//
// NStringFormatHelper<T> writes formatted text into a sink T: either any
// MTextOutput or, directly and without virtual calls, the concrete mutable
// string NMutableStringCFString. Both give the same text.
//
// Directives: "%" [flags] [width] ["." precision] [length] conversion.
//   flags       blank, "+", "-" (left-justify), "0" (pad numbers with zeros)
//   width       1-9 followed by up to 9 more digits; capped at kMaxFieldWidth
//   precision   used by %f only (6 when absent; "." alone means 0)
//   length      "ll" (long long), "l" (long; with %s a UTF-16 string),
//               "h" and "hh" (ignored)
//   conversions %% %@ %N %O %n (an NObject's description, "(null)" for
//               null), %C (a UTF-16 unit), %c (a byte), %s (UTF-8 text),
//               %S (UTF-16 text), %d %i %u %o %b %x %X, %p (hexadecimal, no
//               prefix), %f (fixed point; "nan", "inf", values of any size)
// The "+" and blank flags apply to every integer conversion, unsigned ones
// included; integers ignore the precision. A conversion not listed (e, g,
// "*" ...) drops its directive without taking an argument. A zero unit ends
// the format whatever length was given.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "NResult.h"
#include "NTypes.h"

class NObject;
class MTextOutput;
class NMutableStringCFString;

template <class T> class NStringFormatHelper {
public:
    static constexpr uint64_t kMaxFieldWidth = 4096;
    static constexpr uint64_t kMaxDoubleWidth = 256;
    static constexpr uint64_t kMaxPrecision = 100;

    explicit NStringFormatHelper(T* sink) : m_sink(sink), m_lostText(false) {}

    // Appends the formatted text and returns the number of directives
    // carried out. A length of 0 or less writes nothing.
    int64_t appendVFormat(const NUniChar* format, int64_t length, va_list args);
    int64_t appendVFormat(const char* format, int64_t length, va_list args);

    // True once some text did not reach the sink: the sink refused a piece,
    // or UTF-8 text of %s did not convert.
    bool lostText() const { return m_lostText; }

private:
    template <class C> int64_t run(const C* format, int64_t length, va_list args);
    template <class C> static uint64_t parseIntField(const C* format, int64_t length, int64_t* position);

    void appendBufferExt(const NUniChar* units, uint64_t width, uint64_t flags);
    void appendCharBuffer(const char* bytes, uint64_t width, uint64_t flags);
    void appendPadded(const NUniChar* units, uint64_t count, uint64_t width, uint64_t flags);
    // Sign, digits (which have room for the sign before them) and padding.
    void appendNumberText(NUniChar* start, NUniChar* end, bool negative, uint64_t width, uint64_t flags);
    void formatNumber(uint64_t magnitude, unsigned radix, bool negative, uint64_t width, uint64_t flags);
    void appendInt64(int64_t value, uint64_t width, uint64_t flags);
    void formatDouble(double value, uint64_t width, int64_t precision, uint64_t flags);
    void appendObject(NObject* object);
    void appendObjC(NObject* object);

    void writeUnits(const NUniChar* units, uint64_t count);
    void writeBytes(const char* bytes, uint64_t count);
    void writeRun(const NUniChar* units, int64_t count) { writeUnits(units, uint64_t(count)); }
    void writeRun(const char* bytes, int64_t count) { writeBytes(bytes, uint64_t(count)); }
    void writeChar(NUniChar unit);
    void writeChars(NUniChar unit, uint64_t count);
    void check(NResult result)
    {
        if (result < 0)
            m_lostText = true;
    }

    T* m_sink;
    bool m_lostText;
};

extern template class NStringFormatHelper<MTextOutput>;
extern template class NStringFormatHelper<NMutableStringCFString>;
