// The string's number parsing: integers of any radix from 2 to 36 with
// their range checks, and decimal floating point.
#include "NMutableStringCFString.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "NChar.h"

// ----------------------------------------------------------- numeric values

// Reads: optional white space, an optional sign, one or more digits of the
// radix, optional white space. Digits must be below the radix.
static NResult parseInteger(const NUniChar* s, uint64_t n, int radix, bool allowMinus, uint64_t positiveLimit,
                            uint64_t negativeLimit, uint64_t* magnitude, bool* negative)
{
    if (radix < 2 || radix > 36)
        return NResultFail;
    uint64_t i = 0;
    while (i < n && NCharIsWhitespace(s[i]))
        ++i;
    if (i == n)
        return NResultFail;
    bool minus = false;
    if (s[i] == '+') {
        ++i;
    } else if (s[i] == '-') {
        if (!allowMinus)
            return NResultFail;
        minus = true;
        ++i;
    }
    uint64_t start = i;
    uint64_t value = 0;
    bool overflow = false;
    while (i < n && NCharIsRadixDigit(s[i], radix)) {
        uint64_t digit = uint64_t(NCharRadixToInt(s[i]));
        if (!overflow) {
            if (value > (UINT64_MAX - digit) / uint64_t(radix))
                overflow = true;
            else
                value = value * uint64_t(radix) + digit;
        }
        ++i;
    }
    if (i == start)
        return NResultFail;
    while (i < n && NCharIsWhitespace(s[i]))
        ++i;
    if (i != n)
        return NResultFail;
    if (overflow || value > (minus ? negativeLimit : positiveLimit))
        return NResultOverflow;
    *magnitude = value;
    *negative = minus;
    return NResultOK;
}

NResult NMutableStringCFString::int64Value(int64_t* value, int radix)
{
    uint64_t magnitude;
    bool negative;
    NResult result = parseInteger(m_units, m_length, radix, true, uint64_t(INT64_MAX), uint64_t(INT64_MAX) + 1,
                                  &magnitude, &negative);
    if (result < 0)
        return result;
    if (value)
        *value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return NResultOK;
}

NResult NMutableStringCFString::uint64Value(uint64_t* value, int radix)
{
    uint64_t magnitude;
    bool negative;
    NResult result = parseInteger(m_units, m_length, radix, false, UINT64_MAX, 0, &magnitude, &negative);
    if (result < 0)
        return result;
    if (value)
        *value = magnitude;
    return NResultOK;
}

NResult NMutableStringCFString::integerValue(int64_t* value, int radix) { return int64Value(value, radix); }

NResult NMutableStringCFString::intValue(int32_t* value, int radix)
{
    int64_t wide;
    NResult result = int64Value(&wide, radix);
    if (result < 0)
        return result;
    if (wide < INT32_MIN || wide > INT32_MAX)
        return NResultOverflow;
    if (value)
        *value = int32_t(wide);
    return NResultOK;
}

NResult NMutableStringCFString::doubleValue(double* value)
{
    // A full stop is the decimal separator whatever the user's locale. The
    // number is read whole however long it is, and rounded once: the text
    // handed to the parser is the first 512 ASCII units, and beyond them as
    // many as can still belong to a decimal number.
    uint64_t i = 0;
    while (i < m_length && NCharIsWhitespace(m_units[i]))
        ++i;
    bool plus = i < m_length && m_units[i] == '+';
    if (plus)
        ++i;
    auto belongsToNumber = [](NUniChar c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    };
    uint64_t start = i;
    while (i < m_length && m_units[i] < 0x80 && (i - start < 512 || belongsToNumber(m_units[i])))
        ++i;
    size_t n = size_t(i - start);
    char stackText[512];
    stackText[0] = 0; // quiets a false uninitialised-use warning when the text is empty
    std::string longText;
    char* text = stackText;
    if (n > sizeof(stackText)) {
        longText.resize(n);
        text = longText.data();
    }
    for (size_t k = 0; k < n; ++k)
        text[k] = char(m_units[start + k]);
    double parsed = 0.0;
    auto [end, error] = std::from_chars(text, text + n, parsed, std::chars_format::general);
    bool ok = error == std::errc() && end != text && !(plus && n && text[0] == '-');
    if (error == std::errc::result_out_of_range && end != text)
        ok = true; // from_chars leaves the value alone; keep what strtod would give
    if (!ok) {
        if (value)
            *value = 0.0;
        return NResultFail;
    }
    if (error == std::errc::result_out_of_range) {
        std::string copy(text, size_t(end - text));
        parsed = strtod(copy.c_str(), nullptr);
    }
    if (value)
        *value = parsed;
    return NResultOK;
}

// The value `read` parses, or zero when the text is not a number.
template <class T, class Read> static T valueOrZero(Read read)
{
    T value = 0;
    return read(&value) < 0 ? T(0) : value;
}

int32_t NMutableStringCFString::intValue()
{
    return valueOrZero<int32_t>([this](int32_t* value) { return intValue(value, 10); });
}

int64_t NMutableStringCFString::integerValue()
{
    return valueOrZero<int64_t>([this](int64_t* value) { return integerValue(value, 10); });
}

int64_t NMutableStringCFString::int64Value()
{
    return valueOrZero<int64_t>([this](int64_t* value) { return int64Value(value, 10); });
}

uint64_t NMutableStringCFString::uint64Value()
{
    return valueOrZero<uint64_t>([this](uint64_t* value) { return uint64Value(value, 10); });
}

double NMutableStringCFString::doubleValue()
{
    return valueOrZero<double>([this](double* value) { return doubleValue(value); });
}
