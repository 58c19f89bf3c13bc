// The JSON reader: a recursive-descent parser over the text's UTF-16 units.
// The writer is in NJSONWriter.cpp.
#include "NJSON.h"

#include <charconv>
#include <cstdlib>
#include <new>
#include <string>

#include "NChar.h"
#include "NMemoryManager.h"
#include "NModuleLog.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NJSON);

namespace {

// Units that belong to a bare token: ASCII letters and digits, plus and
// minus signs, full stops.
struct TokenTable {
    bool member[128] = {};
    constexpr TokenTable()
    {
        for (int c = 0; c < 128; ++c)
            member[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+'
                || c == '-' || c == '.';
    }
};
constexpr TokenTable kToken;

inline bool isTokenUnit(NUniChar c) { return c < 128 && kToken.member[c]; }

// Whether the units spell the lower-case ASCII word in any letter case.
bool equalsIgnoringCase(const NUniChar* units, int32_t count, const char* word)
{
    for (int32_t i = 0; i < count; ++i) {
        if (word[i] == 0 || NCharToLower(units[i]) != NUniChar(word[i]))
            return false;
    }
    return word[count] == 0;
}

// The double of a validated decimal number (ASCII units, no plus sign).
double toDouble(const NUniChar* units, int32_t count)
{
    char stackText[64];
    std::string longText;
    char* text = stackText;
    if (size_t(count) > sizeof(stackText)) {
        longText.resize(size_t(count));
        text = longText.data();
    }
    for (int32_t i = 0; i < count; ++i)
        text[i] = char(units[i]);
    double value = 0.0;
    auto [end, error] = std::from_chars(text, text + count, value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small for a double: what strtod gives (infinity
        // or a rounded tiny value), as other readers do.
        std::string copy(text, size_t(count));
        value = strtod(copy.c_str(), nullptr);
    }
    return value;
}

} // namespace

NSmartPtr<NObject> NJSON::objectWithJSONString(NString* text)
{
    NSmartPtr<NObject> object;
    if (JSONStringToObject(text, object) < 0)
        return nullptr;
    return object;
}

NResult NJSON::JSONStringToObject(NString* text, NSmartPtr<NObject>& out)
{
    NSmartPtr<NJSON> parser = NNew<NJSON>();
    return parser->parseJSONString(text, out);
}

NResult NJSON::parseJSONString(NString* text, NSmartPtr<NObject>& out)
{
    if (!text)
        return NResultFail;
    uint64_t length = text->length();
    if (length > kMaxTextLength)
        return NResultFail;
    m_text = text;
    m_units = text->UTF16String();
    m_length = int32_t(length);
    m_position = 0;
    {
        // The text decides how large a tree this builds, which may not fit
        // in memory: the read then fails rather than the process. The
        // values built so far go as the exception leaves the parse steps
        // (nested at most kMaxDepth deep), so that the line below has room.
        NMallocFailureThrows outOfMemoryThrows;
        try {
            return parseObject(out);
        } catch (const std::bad_alloc&) {
            // Reported below, once what was built is gone.
        }
    }
    NModuleLog("NJSON", this, NLogLevelWarning, "Parse error out of memory at %d", int(m_position));
    return NResultFail;
}

void NJSON::skipWhitespace()
{
    while (m_position < m_length && NCharIsWhitespace(m_units[m_position]))
        ++m_position;
}

NResult NJSON::parseObject(NSmartPtr<NObject>& out) { return parseValue(out, 0); }

NResult NJSON::parseValue(NSmartPtr<NObject>& out, int depth)
{
    skipWhitespace();
    if (atEnd())
        return NResultFail;
    switch (m_units[m_position]) {
    case '"':
        return parseString(out);
    case '{':
        return parseDictionary(out, depth + 1);
    case '[':
        return parseArray(out, depth + 1);
    default:
        return parseBoolOrNumber(out);
    }
}

NResult NJSON::parseString(NSmartPtr<NObject>& out)
{
    ++m_position;
    NSmartPtr<NMutableString> string = NMutableString::mutableString();
    int32_t runStart = m_position;
    for (;;) {
        if (atEnd())
            return NResultFail;
        NUniChar c = m_units[m_position];
        if (c == '"') {
            if (m_position > runStart)
                string->appendBuffer(m_units + runStart, uint64_t(m_position - runStart));
            ++m_position;
            out = string;
            return NResultOK;
        }
        if (c != '\\') {
            ++m_position;
            continue;
        }
        if (m_position > runStart)
            string->appendBuffer(m_units + runStart, uint64_t(m_position - runStart));
        ++m_position;
        if (atEnd())
            return NResultFail;
        NUniChar escaped = m_units[m_position];
        switch (escaped) {
        case 'n':
            string->appendChar(10);
            break;
        case 'r':
            string->appendChar(13);
            break;
        case 't':
            string->appendChar(9);
            break;
        case 'b':
            string->appendChar(8);
            break;
        case 'f':
            string->appendChar(12);
            break;
        case 'u': {
            if (m_length - m_position <= 4)
                return NResultFail;
            const NUniChar* digits = m_units + m_position + 1;
            int high = NCharHex2ToUInt8(digits[0], digits[1]);
            int low = NCharHex2ToUInt8(digits[2], digits[3]);
            if (high < 0 || low < 0)
                return NResultFail;
            string->appendChar(NUniChar(high * 256 + low));
            m_position += 4;
            break;
        }
        default:
            string->appendChar(escaped);
            break;
        }
        ++m_position;
        runStart = m_position;
    }
}

NResult NJSON::parseDictionary(NSmartPtr<NObject>& out, int depth)
{
    if (depth > kMaxDepth)
        return NResultFail;
    ++m_position;
    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    skipWhitespace();
    if (atEnd())
        return NResultFail;
    if (m_units[m_position] == '}') {
        ++m_position;
        out = dictionary;
        return NResultOK;
    }
    NSmartPtr<NObject> key;
    NSmartPtr<NObject> value;
    for (;;) {
        if (parseValue(key, depth) < 0)
            return NResultFail;
        skipWhitespace();
        if (atEnd() || m_units[m_position] != ':')
            return NResultFail;
        ++m_position;
        if (parseValue(value, depth) < 0)
            return NResultFail;
        dictionary->setObjectForKey(value, key);
        skipWhitespace();
        if (atEnd())
            return NResultFail;
        NUniChar c = m_units[m_position++];
        if (c == '}') {
            out = dictionary;
            return NResultOK;
        }
        if (c != ',')
            return NResultFail;
    }
}

NResult NJSON::parseArray(NSmartPtr<NObject>& out, int depth)
{
    if (depth > kMaxDepth)
        return NResultFail;
    ++m_position;
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    skipWhitespace();
    if (atEnd())
        return NResultFail;
    if (m_units[m_position] == ']') {
        ++m_position;
        out = array;
        return NResultOK;
    }
    NSmartPtr<NObject> element;
    for (;;) {
        if (parseValue(element, depth) < 0)
            return NResultFail;
        array->addObject(element);
        skipWhitespace();
        if (atEnd())
            return NResultFail;
        NUniChar c = m_units[m_position++];
        if (c == ']') {
            out = array;
            return NResultOK;
        }
        if (c != ',')
            return NResultFail;
    }
}

NResult NJSON::parseBoolOrNumber(NSmartPtr<NObject>& out)
{
    int32_t start = m_position;
    while (m_position < m_length && isTokenUnit(m_units[m_position]))
        ++m_position;
    const NUniChar* token = m_units + start;
    int32_t count = m_position - start;
    if (count == 0)
        return NResultFail;

    if (count == 4 || count == 5) {
        if (equalsIgnoringCase(token, count, "true")) {
            out = NNumber::numberTrue();
            return NResultOK;
        }
        if (equalsIgnoringCase(token, count, "false")) {
            out = NNumber::numberFalse();
            return NResultOK;
        }
        if (equalsIgnoringCase(token, count, "null")) {
            out = NNull::null();
            return NResultOK;
        }
    }

    // A decimal number and nothing else: an optional sign, digits with at
    // most one full stop (at least one digit), an optional exponent. The
    // digits are gathered on the way for the integer and short-decimal paths.
    int32_t i = 0;
    bool negative = false;
    if (token[0] == '+' || token[0] == '-') {
        negative = token[0] == '-';
        ++i;
    }
    int32_t numberStart = negative ? 0 : i; // from_chars takes a minus sign but no plus sign
    uint64_t mantissa = 0;
    bool overflow = false;
    int32_t digits = 0;
    int32_t fractionDigits = 0;
    for (; i < count && NCharIsDigit(token[i]); ++i, ++digits) {
        uint64_t digit = uint64_t(token[i] - '0');
        if (mantissa > (UINT64_MAX - digit) / 10)
            overflow = true;
        else
            mantissa = mantissa * 10 + digit;
    }
    bool integer = true;
    if (i < count && token[i] == '.') {
        integer = false;
        for (++i; i < count && NCharIsDigit(token[i]); ++i, ++digits, ++fractionDigits) {
            if (digits < 19)
                mantissa = mantissa * 10 + uint64_t(token[i] - '0');
        }
    }
    if (digits == 0)
        return NResultFail;
    bool exponent = false;
    if (i < count && (token[i] == 'e' || token[i] == 'E')) {
        integer = false;
        exponent = true;
        ++i;
        if (i < count && (token[i] == '+' || token[i] == '-'))
            ++i;
        int32_t exponentStart = i;
        while (i < count && NCharIsDigit(token[i]))
            ++i;
        if (i == exponentStart)
            return NResultFail;
    }
    if (i != count)
        return NResultFail;

    if (integer && !overflow) {
        if (negative ? mantissa <= uint64_t(INT32_MAX) + 1 : mantissa <= uint64_t(INT32_MAX)) {
            out = NNumber::numberWithInt(negative ? int32_t(0 - int64_t(mantissa)) : int32_t(mantissa));
            return NResultOK;
        }
        if (negative ? mantissa <= uint64_t(INT64_MAX) + 1 : mantissa <= uint64_t(INT64_MAX)) {
            out = NNumber::numberWithInteger(negative ? int64_t(0 - mantissa) : int64_t(mantissa));
            return NResultOK;
        }
    }
    if (!integer && !exponent && digits <= 15) {
        // Map coordinates: at most 15 digits, so the digits and the power
        // of ten are exact doubles and one division rounds correctly.
        static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        double magnitude = double(mantissa) / powers[fractionDigits];
        out = NNumber::numberWithDouble(negative ? -magnitude : magnitude);
        return NResultOK;
    }
    // A longer fraction, an exponent, or an integer beyond 64 bits.
    out = NNumber::numberWithDouble(toDouble(token + numberStart, count - numberStart));
    return NResultOK;
}
