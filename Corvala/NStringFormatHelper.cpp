/*
 * Formats printf-style text into a sink, which is either an MTextOutput or an
 * NMutableStringCFString. Both appendVFormat() overloads end in run(), one scanner for UTF-16 and
 * byte formats: it copies literal runs, parses flags, width, precision and length, and hands the
 * matching argument to a conversion method. Numbers are written right to left into a stack buffer,
 * then get sign and padding in appendNumberText(). Doubles use 64-bit arithmetic while the scaled
 * value is small enough, and BigUnsigned otherwise. Overloaded sink functions hide the difference
 * between the two sinks.
 */
#include "NStringFormatHelper.h"

#include <cmath>
#include <cstring>

#include "MTextOutput.h"
#include "NMemoryManager.h"
#include "NMutableStringCFString.h"
#include "NObject.h"
#include "NString.h"
#include "NStringUnicodeHelper.h"

namespace {

enum : uint64_t {
    kFlagZero = 1,
    kFlagLeft = 2,
    kFlagPlus = 4,
    kFlagBlank = 8,
    // Not a flag character of the format: %x and %p set it to choose the lower-case digits.
    kFlagLowerCase = 16,
};

// Picks the type that va_arg reads. It must match what the caller passed, or this argument and
// those after it may be misread.
enum LengthModifier {
    kLengthNone,
    kLengthLong,
    kLengthLongLong
};

// The sink operations, for the interface and for the concrete string (whose
// own operations are called directly).
inline NResult sinkUnits(MTextOutput* sink, const NUniChar* units, uint64_t count)
{
    return sink->appendBuffer(units, count);
}
inline NResult sinkBytes(MTextOutput* sink, const char* bytes, uint64_t count)
{
    return sink->appendBuffer(bytes, count);
}
inline NResult sinkChar(MTextOutput* sink, NUniChar unit) { return sink->appendChar(unit); }
inline NResult sinkChars(MTextOutput* sink, NUniChar unit, uint64_t count) { return sink->appendChars(unit, count); }
inline NResult sinkCString(MTextOutput* sink, const char* text)
{
    return sink->appendCStringEncoding(text, NUTF8StringEncoding);
}
inline NResult sinkString(MTextOutput* sink, NString* string) { return sink->appendString(string); }

inline NResult sinkUnits(NMutableStringCFString* sink, const NUniChar* units, uint64_t count)
{
    // The qualified name calls this class's own method without virtual dispatch. That method
    // returns nothing, so 0 is reported to match the interface version.
    sink->NMutableStringCFString::appendBuffer(units, count);
    return 0;
}
inline NResult sinkBytes(NMutableStringCFString* sink, const char* bytes, uint64_t count)
{
    return sink->NMutableStringCFString::appendBuffer(bytes, count);
}
inline NResult sinkChar(NMutableStringCFString* sink, NUniChar unit)
{
    sink->NMutableStringCFString::appendChar(unit);
    return 0;
}
inline NResult sinkChars(NMutableStringCFString* sink, NUniChar unit, uint64_t count)
{
    // The string's appendChars takes the count first, the interface's takes it last.
    sink->NMutableStringCFString::appendChars(int64_t(count), unit);
    return 0;
}
inline NResult sinkCString(NMutableStringCFString* sink, const char* text)
{
    return sink->NMutableStringCFString::appendBuffer(text, strlen(text));
}
inline NResult sinkString(NMutableStringCFString* sink, NString* string)
{
    sink->NMutableStringCFString::appendString(string);
    return 0;
}

inline uint32_t unitAt(const NUniChar* format, int64_t i) { return format[i]; }
// Goes through unsigned char so that the byte 0xE9 reads as 233; a signed char would widen to a
// huge value and upset the range tests.
inline uint32_t unitAt(const char* format, int64_t i) { return static_cast<unsigned char>(format[i]); }

// Skips what is left of a character whose first unit (or byte) was taken as
// an unknown conversion, so that no broken piece of it becomes text.
inline void skipRestOfCharacter(const NUniChar* format, int64_t length, int64_t* i, uint32_t first)
{
    // *i is already past the first unit. Only a high surrogate followed by a low one is skipped as
    // a pair.
    if (first >= 0xD800 && first <= 0xDBFF && *i < length && format[*i] >= 0xDC00 && format[*i] <= 0xDFFF)
        ++*i;
}
inline void skipRestOfCharacter(const char* format, int64_t length, int64_t* i, uint32_t first)
{
    if (first < 0xC0)
        return;
    while (*i < length && (static_cast<unsigned char>(format[*i]) & 0xC0) == 0x80)
        ++*i;
}

const char kDigitsUpper[] = "0123456789ABCDEF";
const char kDigitsLower[] = "0123456789abcdef";

// Exact powers of ten up to 10^22 (the largest that a double holds exactly).
constexpr double kPow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kPow10U[20] = {1ULL,
                                  10ULL,
                                  100ULL,
                                  1000ULL,
                                  10000ULL,
                                  100000ULL,
                                  1000000ULL,
                                  10000000ULL,
                                  100000000ULL,
                                  1000000000ULL,
                                  10000000000ULL,
                                  100000000000ULL,
                                  1000000000000ULL,
                                  10000000000000ULL,
                                  100000000000000ULL,
                                  1000000000000000ULL,
                                  10000000000000000ULL,
                                  100000000000000000ULL,
                                  1000000000000000000ULL,
                                  10000000000000000000ULL};

// The largest double below one half.
constexpr double kAlmostHalf = 0.49999999999999994;
constexpr double kTwoTo53 = 9007199254740992.0;

// Room for a fixed-point number: sign, up to 309 integer digits, the full
// stop and the largest precision.
constexpr int kDoubleTextSize = 448;

// An unsigned integer of up to 34 x 32 bits, enough for any finite double
// and for a 53-bit mantissa times 10^100.
class BigUnsigned {
public:
    explicit BigUnsigned(uint64_t value) : m_count(0)
    {
        // Limbs run from least to most significant and the top one in use is nonzero, so zero has
        // no limbs at all. isZero() depends on this.
        while (value) {
            m_limbs[m_count++] = uint32_t(value);
            value >>= 32;
        }
    }
    bool isZero() const { return m_count == 0; }
    void multiply(uint32_t factor)
    {
        uint64_t carry = 0;
        for (int i = 0; i < m_count; ++i) {
            // Cannot overflow: (2^32 - 1) squared plus a carry below 2^32 still fits in 64 bits.
            uint64_t product = uint64_t(m_limbs[i]) * factor + carry;
            m_limbs[i] = uint32_t(product);
            carry = product >> 32;
        }
        if (carry)
            m_limbs[m_count++] = uint32_t(carry);
    }
    void shiftLeft(int bits)
    {
        int words = bits / 32, rest = bits % 32;
        if (m_count == 0)
            return;
        m_limbs[m_count] = 0;
        // Works from the top down, because limbs move to higher indexes and would otherwise
        // overwrite ones still to be read. The limb 5 shifted by 33 has words 1 and rest 1: limb 1
        // becomes 10, limb 0 becomes 0.
        for (int i = m_count; i >= 0; --i) {
            uint32_t high = rest ? (m_limbs[i] << rest) : m_limbs[i];
            // Shifting a 32-bit value by 32 is undefined, so a rest of 0 must take nothing from
            // the neighbour.
            uint32_t low = (rest && i > 0) ? (m_limbs[i - 1] >> (32 - rest)) : 0;
            m_limbs[i + words] = high | low;
        }
        for (int i = 0; i < words; ++i)
            m_limbs[i] = 0;
        m_count += words + 1;
        trim();
    }
    bool bit(int index) const
    {
        int word = index / 32;
        // Bits above the top limb read as 0, so a value far below the last decimal does not round
        // up.
        return word < m_count && ((m_limbs[word] >> (index % 32)) & 1);
    }
    void shiftRight(int bits)
    {
        int words = bits / 32, rest = bits % 32;
        if (words >= m_count) {
            m_count = 0;
            return;
        }
        // Ascending order is needed here, since each limb is filled from limbs at its own or a
        // higher index.
        for (int i = 0; i + words < m_count; ++i) {
            uint32_t low = m_limbs[i + words] >> rest;
            uint32_t high = (rest && i + words + 1 < m_count) ? (m_limbs[i + words + 1] << (32 - rest)) : 0;
            m_limbs[i] = low | high;
        }
        m_count -= words;
        trim();
    }
    void addOne()
    {
        // The carry goes on only while a limb wraps to 0. If all of them wrap, or there are none,
        // a new top limb is added.
        for (int i = 0; i < m_count; ++i)
            if (++m_limbs[i] != 0)
                return;
        m_limbs[m_count++] = 1;
    }
    // Divides in place and returns the remainder.
    uint32_t divide(uint32_t divisor)
    {
        uint64_t remainder = 0;
        for (int i = m_count - 1; i >= 0; --i) {
            // The remainder is smaller than the divisor, so the quotient of each step fits in 32
            // bits.
            uint64_t current = (remainder << 32) | m_limbs[i];
            m_limbs[i] = uint32_t(current / divisor);
            remainder = current % divisor;
        }
        trim();
        return uint32_t(remainder);
    }

private:
    void trim()
    {
        while (m_count > 0 && m_limbs[m_count - 1] == 0)
            --m_count;
    }

    uint32_t m_limbs[36];
    int m_count;
};

// Writes `value` in decimal right to left, ending before `end`, with at
// least `minDigits` digits; returns the new start.
NUniChar* putDecimalBackwards(NUniChar* end, uint64_t value, int minDigits)
{
    NUniChar* p = end;
    // Runs at least once, so 0 gives "0". The value 7 with minDigits 2 gets a zero from the second
    // loop: "07".
    do {
        *--p = NUniChar('0' + value % 10);
        value /= 10;
    } while (value);
    while (end - p < minDigits)
        *--p = '0';
    return p;
}

// The digits of |value| with `precision` decimals, rounded half away from
// zero on the exact binary value, right-aligned before `end`. For values
// whose scaled magnitude reaches 2^53, and for precisions above 22.
NUniChar* putExactFixedBackwards(NUniChar* end, double magnitude, int precision)
{
    int exponent = 0;
    // For a nonzero value the fraction lies in [0.5, 1), so the mantissa is a whole number of 53
    // bits and the value is exactly mantissa * 2^shift. 2^53 gives fraction 0.5 and exponent 54,
    // hence mantissa 2^52 and shift 1.
    double fraction = std::frexp(magnitude, &exponent);
    uint64_t mantissa = uint64_t(std::ldexp(fraction, 53));
    int shift = exponent - 53;
    BigUnsigned number(mantissa);
    if (shift >= 0) {
        // The value is whole, so its decimals are all zeros; they come first because the text
        // grows leftwards. Clearing precision afterwards keeps putDigit() from adding a second
        // full stop.
        number.shiftLeft(shift);
        for (int i = 0; i < precision; ++i)
            *--end = '0';
        if (precision > 0)
            *--end = '.';
        precision = 0;
    } else {
        // Scales by 10^precision in factors that fit 32 bits: precision 25 multiplies by 10^9,
        // 10^9 and 10^7.
        for (int left = precision; left > 0; left -= 9)
            number.multiply(left >= 9 ? 1000000000u : uint32_t(kPow10U[left]));
        // The highest bit to be shifted out is worth one half and decides the rounding alone. It
        // has to be read before shiftRight() discards it.
        bool roundUp = number.bit(-shift - 1);
        number.shiftRight(-shift);
        if (roundUp)
            number.addOne();
    }
    // Decimal digits, nine at a time, with the full stop `precision` digits
    // from the right.
    NUniChar* p = end;
    int written = 0;
    auto putDigit = [&](NUniChar digit) {
        // `written` counts digits only. With precision 2 the stop goes in just before the third
        // digit from the right.
        if (precision > 0 && written == precision)
            *--p = '.';
        *--p = digit;
        ++written;
    };
    do {
        uint32_t chunk = number.divide(1000000000u);
        bool last = number.isZero();
        // A chunk that is not the last must give nine digits with its leading zeros: 1000000007
        // splits into 7, written as 000000007, and then 1. The last chunk stops after its highest
        // nonzero digit, and i == 0 lets the number zero still give one digit.
        for (int i = 0; i < 9 && (!last || chunk != 0 || i == 0); ++i) {
            putDigit(NUniChar('0' + chunk % 10));
            chunk /= 10;
        }
    } while (!number.isZero());
    // Small values are filled up to one digit before the full stop: the scaled number 5 with
    // precision 3 becomes 0.005.
    while (written <= precision)
        putDigit('0');
    return p;
}

} // namespace

// ------------------------------------------------------------ sink access

template <class T> void NStringFormatHelper<T>::writeUnits(const NUniChar* units, uint64_t count)
{
    if (count)
        check(sinkUnits(m_sink, units, count));
}

template <class T> void NStringFormatHelper<T>::writeBytes(const char* bytes, uint64_t count)
{
    if (count)
        check(sinkBytes(m_sink, bytes, count));
}

template <class T> void NStringFormatHelper<T>::writeChar(NUniChar unit) { check(sinkChar(m_sink, unit)); }

template <class T> void NStringFormatHelper<T>::writeChars(NUniChar unit, uint64_t count)
{
    if (count)
        check(sinkChars(m_sink, unit, count));
}

// ------------------------------------------------------------ the scanner

template <class T> int64_t NStringFormatHelper<T>::appendVFormat(const NUniChar* format, int64_t length, va_list args)
{
    return run(format, length, args);
}

template <class T> int64_t NStringFormatHelper<T>::appendVFormat(const char* format, int64_t length, va_list args)
{
    return run(format, length, args);
}

template <class T>
template <class C>
uint64_t NStringFormatHelper<T>::parseIntField(const C* format, int64_t length, int64_t* position)
{
    int64_t i = *position;
    // The caller has checked that a digit stands here, so the first unit is taken without a test.
    uint64_t value = unitAt(format, i) - '0';
    ++i;
    // Ten digits at most are read, which keeps the value far from overflow. An eleventh stays in
    // the format and is then taken as an unknown conversion.
    for (int more = 0; more < 9 && i < length; ++more, ++i) {
        uint32_t c = unitAt(format, i);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    *position = i;
    return value;
}

template <class T> template <class C> int64_t NStringFormatHelper<T>::run(const C* format, int64_t length, va_list args)
{
    if (!format || length <= 0)
        return 0;
    va_list ap;
    // Reading from a copy keeps this function from advancing the caller's list. The copy needs its
    // va_end, so the exits below break out of the loop and do not return.
    va_copy(ap, args);
    int64_t count = 0;
    // The units from runStart up to i are literal text not yet written. An exit from the loop uses
    // runStart to choose what the final writeRun() puts out: i drops the directive, `directive`
    // keeps it as plain text.
    int64_t runStart = 0;
    int64_t i = 0;
    // True when the format is over at position k: its length or a zero unit.
    auto ended = [&](int64_t k) { return k >= length || unitAt(format, k) == 0; };

    while (!ended(i)) {
        if (unitAt(format, i) != '%') {
            ++i;
            continue;
        }
        writeRun(format + runStart, i - runStart);
        int64_t directive = i++;
        runStart = i;
        if (i < length && unitAt(format, i) == 0)
            break; // "%" and a zero unit: the "%" is dropped
        if (i >= length) {
            // runStart already equals i, so the final writeRun() adds nothing after this: "100%"
            // keeps its one percent sign.
            writeRun(format + directive, 1); // a lone "%" at the very end stays
            break;
        }

        uint64_t flags = 0;
        // Flags may come in any order and may repeat. A 0 at this point is taken as a flag, which
        // is why a width starts with 1 to 9.
        for (; !ended(i); ++i) {
            uint32_t c = unitAt(format, i);
            if (c == ' ')
                flags |= kFlagBlank;
            else if (c == '+')
                flags |= kFlagPlus;
            else if (c == '-')
                flags |= kFlagLeft;
            else if (c == '0')
                flags |= kFlagZero;
            else
                break;
        }
        if (ended(i)) {
            runStart = i; // ended in its flags: dropped
            break;
        }

        uint64_t width = 0;
        if (unitAt(format, i) >= '1' && unitAt(format, i) <= '9') {
            width = parseIntField(format, length, &i);
            if (ended(i)) {
                runStart = directive; // ended in its width: plain text
                break;
            }
        }
        int64_t precision = -1;
        if (unitAt(format, i) == '.') {
            ++i;
            // A full stop without digits means precision 0; no full stop leaves -1, which
            // formatDouble() turns into 6.
            precision = 0;
            if (!ended(i) && unitAt(format, i) >= '0' && unitAt(format, i) <= '9') {
                uint64_t value = parseIntField(format, length, &i);
                precision = int64_t(value < kMaxPrecision ? value : kMaxPrecision);
            }
            if (ended(i)) {
                runStart = directive; // ended at its full stop or in its precision: plain text
                break;
            }
        }

        LengthModifier lengthModifier = kLengthNone;
        uint32_t c = unitAt(format, i);
        if (c == 'l') {
            ++i;
            lengthModifier = kLengthLong;
            if (!ended(i) && unitAt(format, i) == 'l') {
                ++i;
                lengthModifier = kLengthLongLong;
            }
        } else if (c == 'h') {
            // h and hh are skipped and change nothing: the argument is read as an int, the type
            // that short and char are promoted to.
            ++i;
            if (!ended(i) && unitAt(format, i) == 'h')
                ++i;
        }
        if (ended(i)) {
            runStart = i; // ended in its length: dropped
            break;
        }

        uint32_t conversion = unitAt(format, i++);
        runStart = i;
        // Bounds the padding, since ten digits of width could otherwise ask for billions of units.
        if (width > kMaxFieldWidth)
            width = kMaxFieldWidth;
        // Counted ahead of the switch and taken back for an unknown conversion. %% counts as well,
        // so "%d%%" returns 2.
        ++count;
        switch (conversion) {
        case '%':
            writeChar('%');
            break;
        case '@':
            appendObjC(va_arg(ap, NObject*));
            break;
        case 'N':
        case 'O':
        case 'n':
            // %n prints an object here, while C's printf stores a count through a pointer.
            appendObject(va_arg(ap, NObject*));
            break;
        case 'C':
            // A char or a 16-bit unit is promoted to int when passed, so an int is read and
            // masked. Width and flags are not used.
            writeChar(NUniChar(va_arg(ap, int) & 0xFFFF));
            break;
        case 'c':
            writeChar(NUniChar(va_arg(ap, int) & 0xFF));
            break;
        case 's':
            // %ls takes NUniChar units, as %S does, not wchar_t.
            if (lengthModifier == kLengthLong)
                appendBufferExt(va_arg(ap, const NUniChar*), width, flags);
            else
                appendCharBuffer(va_arg(ap, const char*), width, flags);
            break;
        case 'S':
            appendBufferExt(va_arg(ap, const NUniChar*), width, flags);
            break;
        case 'd':
        case 'i': {
            int64_t value;
            if (lengthModifier == kLengthLongLong)
                value = va_arg(ap, long long);
            else if (lengthModifier == kLengthLong)
                value = va_arg(ap, long);
            else
                value = va_arg(ap, int);
            appendInt64(value, width, flags);
            break;
        }
        case 'u':
        case 'o':
        case 'b':
        case 'x':
        case 'X': {
            uint64_t value;
            if (lengthModifier == kLengthLongLong)
                value = va_arg(ap, unsigned long long);
            else if (lengthModifier == kLengthLong)
                value = va_arg(ap, unsigned long);
            else
                value = va_arg(ap, unsigned int);
            // The sign flags go along for unsigned numbers too: "%+u" with 5 gives "+5".
            unsigned radix = conversion == 'u' ? 10 : conversion == 'o' ? 8 : conversion == 'b' ? 2 : 16;
            formatNumber(value, radix, false, width, conversion == 'x' ? flags | kFlagLowerCase : flags);
            break;
        }
        case 'p':
            // No 0x is written in front, and a null pointer prints as 0.
            formatNumber(uint64_t(reinterpret_cast<uintptr_t>(va_arg(ap, void*))), 16, false, width,
                         flags | kFlagLowerCase);
            break;
        case 'f':
            // The precision is passed on only here; the other conversions parse it and go on
            // without it.
            formatDouble(va_arg(ap, double), width, precision, flags);
            break;
        default:
            // Not a conversion of the engine: the directive is dropped.
            --count;
            // No argument is taken, so the next directive reads the one meant for this. In "%*d"
            // the star is the unknown conversion and "d" becomes text.
            skipRestOfCharacter(format, length, &i, conversion);
            runStart = i;
            break;
        }
    }
    writeRun(format + runStart, i - runStart);
    va_end(ap);
    return count;
}

// ------------------------------------------------------------ the parts

template <class T>
void NStringFormatHelper<T>::appendPadded(const NUniChar* units, uint64_t count, uint64_t width, uint64_t flags)
{
    // Compared first because the unsigned width - count would wrap. Text longer than the width is
    // not cut.
    uint64_t padding = width > count ? width - count : 0;
    if (!(flags & kFlagLeft))
        writeChars(' ', padding);
    writeUnits(units, count);
    if (flags & kFlagLeft)
        writeChars(' ', padding);
}

template <class T> void NStringFormatHelper<T>::appendBufferExt(const NUniChar* units, uint64_t width, uint64_t flags)
{
    // A null string writes nothing, not even its padding.
    if (!units)
        return;
    uint64_t count = 0;
    while (units[count])
        ++count;
    appendPadded(units, count, width, flags);
}

template <class T> void NStringFormatHelper<T>::appendCharBuffer(const char* bytes, uint64_t width, uint64_t flags)
{
    if (!bytes)
        return;
    size_t length = strlen(bytes);
    NUniChar stackUnits[4096];
    // UTF-16 never needs more units than UTF-8 has bytes, so `length` units are enough. Up to 4095
    // bytes stay on the stack.
    NUniChar* units = length < sizeof(stackUnits) / sizeof(NUniChar)
        ? stackUnits
        : static_cast<NUniChar*>(NMalloc(length * sizeof(NUniChar)));
    int64_t count = 0;
    // Text that does not decode is left out whole, padding included, and only m_lostText records
    // it.
    if (NStringUnicodeHelper::convertUTF8toUTF16(units, int64_t(length), bytes, int64_t(length), &count))
        appendPadded(units, uint64_t(count), width, flags);
    else
        m_lostText = true;
    if (units != stackUnits)
        NFree(units);
}

template <class T>
void NStringFormatHelper<T>::appendNumberText(NUniChar* start, NUniChar* end, bool negative, uint64_t width,
                                              uint64_t flags)
{
    // A minus wins over the plus flag, and plus over blank; 0 stands for no sign.
    NUniChar sign = negative ? '-' : (flags & kFlagPlus) ? '+' : (flags & kFlagBlank) ? ' ' : 0;
    uint64_t total = uint64_t(end - start) + (sign ? 1 : 0);
    // -42 at width 6 with the zero flag has total 3 and gives "-00042". The left flag turns zero
    // filling off.
    if (width > total && !(flags & kFlagLeft) && (flags & kFlagZero)) {
        // Zeros go between the sign and the digits.
        if (sign)
            writeChar(sign);
        writeChars('0', width - total);
        writeUnits(start, uint64_t(end - start));
        return;
    }
    // The sign goes into the unit before the digits, so callers must leave one free unit at the
    // front of their buffer.
    if (sign)
        *--start = sign;
    appendPadded(start, total, width, flags);
}

template <class T>
void NStringFormatHelper<T>::formatNumber(uint64_t magnitude, unsigned radix, bool negative, uint64_t width,
                                          uint64_t flags)
{
    // 64 binary digits and a sign at most.
    NUniChar buffer[72];
    NUniChar* end = buffer + sizeof(buffer) / sizeof(NUniChar);
    NUniChar* p = end;
    const char* digits = (flags & kFlagLowerCase) ? kDigitsLower : kDigitsUpper;
    do {
        *--p = NUniChar(digits[magnitude % radix]);
        magnitude /= radix;
    } while (magnitude);
    appendNumberText(p, end, negative, width, flags);
}

template <class T> void NStringFormatHelper<T>::appendInt64(int64_t value, uint64_t width, uint64_t flags)
{
    bool negative = value < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart; its magnitude
    // comes out as 9223372036854775808.
    uint64_t magnitude = negative ? 0 - uint64_t(value) : uint64_t(value);
    formatNumber(magnitude, 10, negative, width, flags);
}

template <class T>
void NStringFormatHelper<T>::formatDouble(double value, uint64_t width, int64_t precision, uint64_t flags)
{
    if (width > kMaxDoubleWidth)
        width = kMaxDoubleWidth;
    int digits = precision < 0 ? 6 : int(precision);
    NUniChar buffer[kDoubleTextSize];
    NUniChar* end = buffer + kDoubleTextSize;
    NUniChar* p = end;
    // False for -0.0 and for NaN, so neither gets a minus.
    bool negative = value < 0;
    bool special = !std::isfinite(value);
    if (std::isnan(value)) {
        p -= 3;
        p[0] = 'n', p[1] = 'a', p[2] = 'n';
    } else if (std::isinf(value)) {
        p -= 3;
        p[0] = 'i', p[1] = 'n', p[2] = 'f';
    } else {
        double magnitude = std::fabs(value);
        // The scaled double is the exact product rounded to an integer only
        // while it lies below 2^53; from there on its last digits are those
        // of the nearest double, so the exact path takes over.
        double product = digits <= 22 ? magnitude * kPow10[digits] : kTwoTo53;
        // Precisions above 22 arrive as 2^53 and a product that overflowed as infinity, so both
        // take the exact path.
        if (product < kTwoTo53) {
            // Adding 0.5 itself would go wrong just below a half: 0.49999999999999994 + 0.5 rounds
            // to 1.0 as a double.
            uint64_t scaled = uint64_t(product + kAlmostHalf);
            // 3.14159 with two digits scales to 314, which splits into 3 and 14. From 20 digits on
            // the integer part is 0, because scaled is below 2^53 and so below 10^20, a power the
            // table does not hold.
            uint64_t integerPart = digits <= 19 ? scaled / kPow10U[digits] : 0;
            uint64_t fractionPart = scaled - (digits <= 19 ? integerPart * kPow10U[digits] : 0);
            if (digits > 0) {
                // Padding to `digits` keeps the leading zeros of the fraction: 3.07 scales to 307,
                // and its 7 is written as 07.
                p = putDecimalBackwards(p, fractionPart, digits);
                *--p = '.';
            }
            p = putDecimalBackwards(p, integerPart, 1);
        } else {
            p = putExactFixedBackwards(p, magnitude, digits);
        }
    }
    // "nan" and "inf" are padded with blanks only.
    appendNumberText(p, end, negative, width, special ? flags & ~uint64_t(kFlagZero) : flags);
}

template <class T> void NStringFormatHelper<T>::appendObject(NObject* object)
{
    // A null object and a null description both print as "(null)". Width and flags do not reach
    // this method.
    NSmartPtr<NString> description = object ? object->description() : nullptr;
    if (description)
        check(sinkString(m_sink, description));
    else
        check(sinkCString(m_sink, "(null)"));
}

// The objects behind %@ are foundation objects on this platform: a string
// stands for itself, any other object for its description.
template <class T> void NStringFormatHelper<T>::appendObjC(NObject* object) { appendObject(object); }

// The member bodies stand in this file, so a further sink type needs its own line here and its own
// set of sink functions above.
template class NStringFormatHelper<MTextOutput>;
template class NStringFormatHelper<NMutableStringCFString>;
