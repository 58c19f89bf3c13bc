#include "NMutableStringCFString.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uloc.h>
#include <vector>

#include "NChar.h"
#include "NData.h"
#include "NDebug.h"
#include "NHash.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NStringCodecs.h"
#include "NStringFormatHelper.h"
#include "NStringUnicodeHelper.h"

N_DEFINE_CLASSNAME(NMutableStringCFString);

// Guards the conversion caches of all strings. Readers walk a cache without
// it; entries are only added under it and only removed by a change to the
// string or by its destruction.
static std::mutex g_nmscfMutex;

struct NMutableStringCFString::CacheEntry {
    CacheEntry* next;
    uint32_t tag;
    char bytes[1];
};

static const NUniChar kEmptyUnits[1] = {0};

// ------------------------------------------------------------------ storage

NMutableStringCFString::NMutableStringCFString(bool isMutable)
    : m_units(const_cast<NUniChar*>(kEmptyUnits)), m_length(0), m_capacity(0),
      m_flags(isMutable ? kFlagMutable : 0), m_cache(nullptr)
{
}

NMutableStringCFString::NMutableStringCFString(const NUniChar* constantUnits, uint64_t length)
    : m_units(const_cast<NUniChar*>(constantUnits)), m_length(length), m_capacity(0), m_flags(0), m_cache(nullptr)
{
}

NMutableStringCFString::~NMutableStringCFString()
{
    freeCache();
    if (m_capacity)
        NFree(m_units);
}

NSmartPtr<NMutableStringCFString> NMutableStringCFString::make(bool isMutable, const NUniChar* units,
                                                               uint64_t length)
{
    NSmartPtr<NMutableStringCFString> result(new NMutableStringCFString(isMutable));
    if (length)
        result->replaceUnits(0, 0, units, length);
    return result;
}

void NMutableStringCFString::setMutable(bool isMutable)
{
    if (isMutable)
        m_flags |= kFlagMutable;
    else
        m_flags &= uint8_t(~kFlagMutable);
}

void NMutableStringCFString::checkEncoding(NStringEncoding encoding)
{
    NAssert(NStringCodecs::isSupported(encoding), "Unsupported encoding");
}

void NMutableStringCFString::checkMutable() { NAssert(m_flags & kFlagMutable, "Not mutable string"); }

void NMutableStringCFString::freeCache()
{
    CacheEntry* entry = m_cache.exchange(nullptr, std::memory_order_acq_rel);
    while (entry) {
        CacheEntry* next = entry->next;
        NFree(entry);
        entry = next;
    }
}

void NMutableStringCFString::willChange()
{
    m_flags |= kFlagChanged;
    if (m_cache.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(g_nmscfMutex);
        freeCache();
    }
}

void NMutableStringCFString::reserve(uint64_t capacity)
{
    if (capacity <= m_capacity)
        return;
    uint64_t newCapacity = m_capacity * 2;
    if (newCapacity < capacity)
        newCapacity = capacity;
    if (newCapacity < 15)
        newCapacity = 15;
    NUniChar* units;
    if (m_capacity) {
        units = static_cast<NUniChar*>(NRealloc(m_units, (newCapacity + 1) * sizeof(NUniChar)));
    } else {
        units = static_cast<NUniChar*>(NMalloc((newCapacity + 1) * sizeof(NUniChar)));
        memcpy(units, m_units, m_length * sizeof(NUniChar));
        units[m_length] = 0;
    }
    m_units = units;
    m_capacity = newCapacity;
}

void NMutableStringCFString::replaceUnits(uint64_t location, uint64_t length, const NUniChar* units,
                                          uint64_t count)
{
    NAssert(location <= m_length && length <= m_length - location, "Range out of bounds");
    willChange();
    // The new units may come from this very string.
    std::vector<NUniChar> aliasCopy;
    if (count && units >= m_units && units < m_units + m_length + 1) {
        aliasCopy.assign(units, units + count);
        units = aliasCopy.data();
    }
    uint64_t newLength = m_length - length + count;
    if (newLength > m_capacity || (m_capacity == 0 && (length || count)))
        reserve(newLength);
    uint64_t tail = m_length - location - length;
    if (count != length && tail)
        memmove(m_units + location + count, m_units + location + length, tail * sizeof(NUniChar));
    if (count)
        memcpy(m_units + location, units, count * sizeof(NUniChar));
    m_length = newLength;
    if (m_capacity)
        m_units[m_length] = 0;
}

NResult NMutableStringCFString::initWithBytes(const unsigned char* bytes, uint64_t length, NStringEncoding encoding)
{
    checkEncoding(encoding);
    if (!isMutable())
        NAssert(m_cache.load() == nullptr, "must be null");
    uint64_t capacity = NStringCodecs::maxDecodedUnits(length);
    NUniChar stackUnits[256];
    NUniChar* out = capacity <= 256 ? stackUnits : static_cast<NUniChar*>(NMalloc(capacity * sizeof(NUniChar)));
    uint64_t written = 0;
    bool ok = NStringCodecs::decode(bytes, length, encoding, out, capacity, &written);
    if (ok)
        replaceUnits(m_length, 0, out, written);
    if (out != stackUnits)
        NFree(out);
    return ok ? 0 : -1;
}

// ------------------------------------------------------------------ NObject

bool NMutableStringCFString::isEqual(NObject* other)
{
    NMutableStringCFString* string = NQueryClass<NMutableStringCFString>(other);
    if (!string)
        return false;
    if (string == this)
        return true;
    return string->m_length == m_length && memcmp(string->m_units, m_units, m_length * sizeof(NUniChar)) == 0;
}

static inline uint64_t rotl64(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t NMutableStringCFString::hash()
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_units);
    uint64_t size = m_length * sizeof(NUniChar);
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ (size * 0xFF51AFD7ED558CCDULL);
    const uint64_t c1 = 0x87C37B91114253D5ULL, c2 = 0x4CF5AD432745937FULL;
    uint64_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t k;
        memcpy(&k, bytes + i, 8);
        k *= c1;
        k = rotl64(k, 31);
        k *= c2;
        h ^= k;
        h = rotl64(h, 27) * 5 + 0x52DCE729;
    }
    uint64_t k = 0;
    for (uint64_t j = 0; i + j < size; ++j)
        k |= uint64_t(bytes[i + j]) << (8 * j);
    k *= c1;
    k = rotl64(k, 31);
    k *= c2;
    h ^= k;
    return NHashMix(h);
}

NSmartPtr<NObject> NMutableStringCFString::copy()
{
    if (m_capacity == 0)
        return NSmartPtr<NObject>(new NMutableStringCFString(m_units, m_length));
    return make(false, m_units, m_length);
}

NSmartPtr<NObject> NMutableStringCFString::mutableCopy() { return make(true, m_units, m_length); }

// ---------------------------------------------------------------- NString

NSmartPtr<NString> NMutableStringCFString::stringByAppendingString(NString* other)
{
    NParameterAssert(other != nullptr);
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->replaceUnits(m_length, 0, other->cfStringRef(), other->length());
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::stringByAppendingFormatV(NString* format, va_list args)
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->appendFormatV(format, args);
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::substringWithRange(NRange range)
{
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    return make(false, m_units + range.location, range.length);
}

NUniChar NMutableStringCFString::charAtIndex(uint64_t index)
{
    NAssert(index < m_length, "Index out of bounds");
    return m_units[index];
}

// ----------------------------------------------------------- numeric values

// Reads: optional white space, an optional sign, one or more digits of the
// radix, optional white space. Digits must be below the radix.
static NResult parseInteger(const NUniChar* s, uint64_t n, int radix, bool allowMinus, uint64_t positiveLimit,
                            uint64_t negativeLimit, uint64_t* magnitude, bool* negative)
{
    if (radix < 2 || radix > 36)
        return -1;
    uint64_t i = 0;
    while (i < n && NCharIsWhitespace(s[i]))
        ++i;
    if (i == n)
        return -1;
    bool minus = false;
    if (s[i] == '+') {
        ++i;
    } else if (s[i] == '-') {
        if (!allowMinus)
            return -1;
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
        return -1;
    while (i < n && NCharIsWhitespace(s[i]))
        ++i;
    if (i != n)
        return -1;
    if (overflow || value > (minus ? negativeLimit : positiveLimit))
        return -4;
    *magnitude = value;
    *negative = minus;
    return 0;
}

NResult NMutableStringCFString::int64Value(int64_t* value, int radix)
{
    uint64_t magnitude;
    bool negative;
    NResult result =
        parseInteger(m_units, m_length, radix, true, uint64_t(INT64_MAX), uint64_t(INT64_MAX) + 1, &magnitude, &negative);
    if (result < 0)
        return result;
    if (value)
        *value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return 0;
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
    return 0;
}

NResult NMutableStringCFString::integerValue(int64_t* value, int radix) { return int64Value(value, radix); }

NResult NMutableStringCFString::intValue(int32_t* value, int radix)
{
    int64_t wide;
    NResult result = int64Value(&wide, radix);
    if (result < 0)
        return result;
    if (wide < INT32_MIN || wide > INT32_MAX)
        return -4;
    if (value)
        *value = int32_t(wide);
    return 0;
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
        return -1;
    }
    if (error == std::errc::result_out_of_range) {
        std::string copy(text, size_t(end - text));
        parsed = strtod(copy.c_str(), nullptr);
    }
    if (value)
        *value = parsed;
    return 0;
}

int32_t NMutableStringCFString::intValue()
{
    int32_t value = 0;
    return intValue(&value, 10) < 0 ? 0 : value;
}

int64_t NMutableStringCFString::integerValue()
{
    int64_t value = 0;
    return integerValue(&value, 10) < 0 ? 0 : value;
}

int64_t NMutableStringCFString::int64Value()
{
    int64_t value = 0;
    return int64Value(&value, 10) < 0 ? 0 : value;
}

uint64_t NMutableStringCFString::uint64Value()
{
    uint64_t value = 0;
    return uint64Value(&value, 10) < 0 ? 0 : value;
}

double NMutableStringCFString::doubleValue()
{
    double value = 0.0;
    return doubleValue(&value) < 0 ? 0.0 : value;
}

// ------------------------------------------------------------- conversions

const char* NMutableStringCFString::cachedConversion(uint32_t tag, NStringEncoding encoding, bool fileSystem)
{
    for (CacheEntry* entry = m_cache.load(std::memory_order_acquire); entry; entry = entry->next)
        if (entry->tag == tag)
            return entry->bytes;

    std::lock_guard<std::mutex> lock(g_nmscfMutex);
    for (CacheEntry* entry = m_cache.load(std::memory_order_acquire); entry; entry = entry->next)
        if (entry->tag == tag)
            return entry->bytes;

    if (fileSystem && std::u16string_view(m_units, m_length).find(u'\0') != std::u16string_view::npos)
        return nullptr; // a path cannot hold a zero byte
    uint64_t capacity = NStringCodecs::maxEncodedBytes(m_length);
    const size_t header = offsetof(CacheEntry, bytes);
    CacheEntry* entry = static_cast<CacheEntry*>(NMalloc(header + capacity + 4));
    int64_t written = NStringCodecs::encode(m_units, m_length, encoding, cfStringIsExternal(encoding) && !fileSystem,
                                            entry->bytes, capacity);
    if (written < 0) {
        NFree(entry);
        return nullptr;
    }
    if (capacity - uint64_t(written) > 64)
        entry = static_cast<CacheEntry*>(NRealloc(entry, header + size_t(written) + 4));
    memset(entry->bytes + written, 0, 4);
    entry->tag = tag;
    entry->next = m_cache.load(std::memory_order_relaxed);
    m_cache.store(entry, std::memory_order_release);
    m_flags &= uint8_t(~kFlagChanged);
    return entry->bytes;
}

const char* NMutableStringCFString::cStringUsingEncoding(NStringEncoding encoding)
{
    checkEncoding(encoding);
    return cachedConversion(encoding, encoding, false);
}

const char* NMutableStringCFString::fileSystemRepresentation()
{
    return cachedConversion(kFileSystemTag, NUTF8StringEncoding, true);
}

NSmartPtr<NData> NMutableStringCFString::dataUsingEncoding(NStringEncoding encoding)
{
    checkEncoding(encoding);
    if (m_length == 0)
        return NData::dataWithBytes(nullptr, 0);
    // Six bytes a unit hold every encoding; short texts convert on the stack.
    uint64_t capacity = m_length * 6;
    if (capacity <= 4095) {
        char scratch[4095];
        int64_t written = NStringCodecs::encode(m_units, m_length, encoding, false, scratch, capacity);
        if (written < 0)
            return nullptr;
        return NData::dataWithBytes(scratch, uint64_t(written));
    }
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    data->setLength(capacity);
    int64_t written = NStringCodecs::encode(m_units, m_length, encoding, false,
                                            static_cast<char*>(data->mutableBytes()), capacity);
    if (written < 0)
        return nullptr;
    data->setLength(uint64_t(written));
    return data;
}

// --------------------------------------------------- searching and comparing

// Simple case folding code point by code point; it keeps the number of units.
static void foldUnits(const NUniChar* s, uint64_t n, NUniChar* out)
{
    for (uint64_t i = 0; i < n; ++i) {
        NUniChar c = s[i];
        if (c < 0x80) {
            out[i] = (c >= 'A' && c <= 'Z') ? NUniChar(c + 32) : c;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            UChar32 codePoint = U16_GET_SUPPLEMENTARY(c, s[i + 1]);
            UChar32 folded = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
            if (folded < 0x10000) // cannot happen with simple folding; keep the text as it is
                folded = codePoint;
            out[i] = U16_LEAD(folded);
            out[i + 1] = U16_TRAIL(folded);
            ++i;
        } else {
            UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            out[i] = folded < 0x10000 ? NUniChar(folded) : c;
        }
    }
}

// Holds either the original units or a case-folded copy of them.
class FoldedUnits {
public:
    FoldedUnits(const NUniChar* s, uint64_t n, bool fold) : m_units(s)
    {
        if (fold) {
            m_copy.resize(n);
            foldUnits(s, n, m_copy.data());
            m_units = m_copy.data();
        }
    }
    const NUniChar* data() const { return m_units; }

private:
    const NUniChar* m_units;
    std::vector<NUniChar> m_copy;
};

static inline bool isDigitUnit(NUniChar c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1; with `numeric`, runs of digits compare by their value.
static int compareUnits(const NUniChar* a, uint64_t an, const NUniChar* b, uint64_t bn, bool numeric)
{
    uint64_t i = 0, j = 0;
    while (i < an && j < bn) {
        if (numeric && isDigitUnit(a[i]) && isDigitUnit(b[j])) {
            uint64_t si = i, sj = j;
            while (i < an && isDigitUnit(a[i]))
                ++i;
            while (j < bn && isDigitUnit(b[j]))
                ++j;
            while (si + 1 < i && a[si] == '0')
                ++si;
            while (sj + 1 < j && b[sj] == '0')
                ++sj;
            if (i - si != j - sj)
                return (i - si) < (j - sj) ? -1 : 1;
            for (; si < i; ++si, ++sj)
                if (a[si] != b[sj])
                    return a[si] < b[sj] ? -1 : 1;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    bool aDone = i == an, bDone = j == bn;
    if (aDone && bDone)
        return 0;
    return aDone ? -1 : 1;
}

NRange NMutableStringCFString::rangeOfString(NString* other, uint64_t options, NRange range)
{
    NRange notFound = {NIndexNotFound, 0};
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    if (!other)
        return notFound;
    uint64_t needleLength = other->length();
    if (needleLength == 0 || needleLength > range.length)
        return notFound;
    bool fold = options & NCaseInsensitiveSearch;
    FoldedUnits haystack(m_units + range.location, range.length, fold);
    FoldedUnits needle(other->cfStringRef(), needleLength, fold);
    std::u16string_view h(haystack.data(), range.length);
    std::u16string_view n(needle.data(), needleLength);
    size_t found;
    if (options & NBackwardsSearch) {
        if (options & NAnchoredSearch)
            found = h.substr(range.length - needleLength) == n ? range.length - needleLength : h.npos;
        else
            found = h.rfind(n);
    } else {
        if (options & NAnchoredSearch)
            found = h.substr(0, needleLength) == n ? 0 : h.npos;
        else
            found = h.find(n);
    }
    if (found == h.npos)
        return notFound;
    return NMakeRange(range.location + found, needleLength);
}

bool NMutableStringCFString::hasPrefix(NString* other)
{
    uint64_t n = other ? other->length() : 0;
    return n && n <= m_length && memcmp(m_units, other->cfStringRef(), n * sizeof(NUniChar)) == 0;
}

bool NMutableStringCFString::hasSuffix(NString* other)
{
    uint64_t n = other ? other->length() : 0;
    return n && n <= m_length && memcmp(m_units + m_length - n, other->cfStringRef(), n * sizeof(NUniChar)) == 0;
}

int NMutableStringCFString::compare(NString* other, uint64_t options, NRange range)
{
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    NParameterAssert(other != nullptr);
    options &= 0x4D;
    bool fold = options & NCaseInsensitiveSearch;
    uint64_t otherLength = other->length();
    FoldedUnits mine(m_units + range.location, range.length, fold);
    FoldedUnits theirs(other->cfStringRef(), otherLength, fold);
    return compareUnits(mine.data(), range.length, theirs.data(), otherLength, options & NNumericSearch);
}

int NMutableStringCFString::compare(NString* other, uint64_t options)
{
    return compare(other, options, NMakeRange(0, m_length));
}

int NMutableStringCFString::compare(NString* other) { return compare(other, 0); }

int NMutableStringCFString::compareCStringWithEncoding(const char* bytes, NStringEncoding encoding)
{
    const char* mine = cStringUsingEncoding(encoding);
    NAssert(mine != nullptr, "string cannot be converted to encoding %u", encoding);
    int result = strcmp(mine, bytes ? bytes : "");
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// ---------------------------------------- case, trimming and normalisation

void NMutableStringCFString::mapCase(bool upper)
{
    if (m_length == 0) {
        willChange();
        return;
    }
    const char* locale = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    const UChar* source = reinterpret_cast<const UChar*>(m_units);
    int32_t needed = upper ? u_strToUpper(nullptr, 0, source, int32_t(m_length), locale, &status)
                           : u_strToLower(nullptr, 0, source, int32_t(m_length), locale, &status);
    std::vector<NUniChar> mapped(size_t(needed) + 1);
    status = U_ZERO_ERROR;
    if (upper)
        u_strToUpper(reinterpret_cast<UChar*>(mapped.data()), needed + 1, source, int32_t(m_length), locale, &status);
    else
        u_strToLower(reinterpret_cast<UChar*>(mapped.data()), needed + 1, source, int32_t(m_length), locale, &status);
    if (U_FAILURE(status))
        return;
    replaceUnits(0, m_length, mapped.data(), uint64_t(needed));
}

void NMutableStringCFString::uppercase()
{
    checkMutable();
    mapCase(true);
}

void NMutableStringCFString::lowercase()
{
    checkMutable();
    mapCase(false);
}

NSmartPtr<NString> NMutableStringCFString::uppercaseString()
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->mapCase(true);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::lowercaseString()
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->mapCase(false);
    return result;
}

void NMutableStringCFString::trimWhitespaces()
{
    checkMutable();
    uint64_t start = 0, end = m_length;
    while (start < end && u_isUWhiteSpace(m_units[start]))
        ++start;
    while (end > start && u_isUWhiteSpace(m_units[end - 1]))
        --end;
    replaceUnits(end, m_length - end, nullptr, 0);
    replaceUnits(0, start, nullptr, 0);
}

NSmartPtr<NString> NMutableStringCFString::stringByTrimmingWhitespaces()
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->trimWhitespaces();
    return result;
}

NSmartPtr<NMutableString> NMutableStringCFString::normalized(int form)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = nullptr;
    switch (form) {
    case 0: normalizer = unorm2_getNFDInstance(&status); break;
    case 1: normalizer = unorm2_getNFKDInstance(&status); break;
    case 2: normalizer = unorm2_getNFCInstance(&status); break;
    default: normalizer = unorm2_getNFKCInstance(&status); break;
    }
    NSmartPtr<NMutableStringCFString> result = make(true, nullptr, 0);
    if (U_FAILURE(status) || m_length == 0) {
        result->replaceUnits(0, 0, m_units, m_length);
        return result;
    }
    const UChar* source = reinterpret_cast<const UChar*>(m_units);
    int32_t needed = unorm2_normalize(normalizer, source, int32_t(m_length), nullptr, 0, &status);
    std::vector<NUniChar> out(size_t(needed) + 1);
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, source, int32_t(m_length), reinterpret_cast<UChar*>(out.data()), needed + 1, &status);
    if (U_FAILURE(status))
        result->replaceUnits(0, 0, m_units, m_length);
    else
        result->replaceUnits(0, 0, out.data(), uint64_t(needed));
    return result;
}

NSmartPtr<NMutableString> NMutableStringCFString::decomposedStringWithCanonicalMapping() { return normalized(0); }
NSmartPtr<NMutableString> NMutableStringCFString::decomposedStringWithCompatibilityMapping() { return normalized(1); }
NSmartPtr<NMutableString> NMutableStringCFString::precomposedStringWithCanonicalMapping() { return normalized(2); }
NSmartPtr<NMutableString> NMutableStringCFString::precomposedStringWithCompatibilityMapping() { return normalized(3); }

// ------------------------------------------------------------- replacing

NSmartPtr<NString> NMutableStringCFString::stringByReplacingOccurrencesOfString(NString* target,
                                                                               NString* replacement)
{
    return stringByReplacingOccurrencesOfString(target, replacement, 0, NMakeRange(0, m_length));
}

NSmartPtr<NString> NMutableStringCFString::stringByReplacingOccurrencesOfString(NString* target, NString* replacement,
                                                                               uint64_t options, NRange range)
{
    NAssert(options == 0, "not impl");
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->replaceOccurrencesOfString(target, replacement, 0, range);
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::stringByReplacingCharactersInRangeWithString(NRange range, NString* other)
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->replaceUnits(range.location, range.length, other ? other->cfStringRef() : nullptr,
                         other ? other->length() : 0);
    result->setMutable(false);
    return result;
}

void NMutableStringCFString::replaceCharactersInRangeWithString(NRange range, NString* other)
{
    checkMutable();
    replaceUnits(range.location, range.length, other ? other->cfStringRef() : nullptr, other ? other->length() : 0);
}

uint64_t NMutableStringCFString::replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t,
                                                           NRange range)
{
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    uint64_t targetLength = target ? target->length() : 0;
    if (targetLength == 0 || targetLength > range.length)
        return 0;
    // Keep both alive and unchanged while this string changes (either may be this string).
    NSmartPtr<NString> needle = NQueryClass<NString>(target->copy().get());
    NSmartPtr<NString> insert = replacement ? NSmartPtr<NString>(NQueryClass<NString>(replacement->copy().get()))
                                            : NString::string();
    std::u16string_view n(needle->cfStringRef(), targetLength);
    uint64_t insertLength = insert->length();
    uint64_t position = range.location;
    uint64_t end = range.location + range.length;
    uint64_t count = 0;
    while (position + targetLength <= end) {
        std::u16string_view h(m_units + position, end - position);
        size_t found = h.find(n);
        if (found == h.npos)
            break;
        replaceUnits(position + found, targetLength, insert->cfStringRef(), insertLength);
        position += found + insertLength;
        end = end - targetLength + insertLength;
        ++count;
    }
    return count;
}

uint64_t NMutableStringCFString::replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t options)
{
    return replaceOccurrencesOfString(target, replacement, options, NMakeRange(0, m_length));
}

void NMutableStringCFString::setString(NString* other)
{
    replaceUnits(0, m_length, other ? other->cfStringRef() : nullptr, other ? other->length() : 0);
}

void NMutableStringCFString::deleteCharactersInRange(NRange range) { replaceUnits(range.location, range.length, nullptr, 0); }

void NMutableStringCFString::deleteAllCharacters() { replaceUnits(0, m_length, nullptr, 0); }

void NMutableStringCFString::insertStringAtIndex(NString* other, uint64_t index)
{
    if (!other)
        return;
    replaceUnits(index, 0, other->cfStringRef(), other->length());
}

// ---------------------------------------------------------------- splitting

// The string, made immutable.
static NSmartPtr<NString> immutable(NSmartPtr<NMutableStringCFString> string)
{
    string->setMutable(false);
    return string;
}

NSmartPtr<NArray> NMutableStringCFString::componentsSeparatedByString(NString* separator)
{
    NSmartPtr<NMutableArray> fields = NMutableArray::mutableArray();
    uint64_t position = 0;
    while (position < m_length) {
        NRange found = rangeOfString(separator, 0, NMakeRange(position, m_length - position));
        if (found.location == NIndexNotFound) {
            fields->addObject(make(false, m_units + position, m_length - position));
            break;
        }
        fields->addObject(make(false, m_units + position, found.location - position));
        position = NMaxRange(found);
    }
    return fields;
}

// ------------------------------------------------------------ URL escapes

// The characters left as they are: the unreserved characters of a URI
// (letters, digits, "-._~"), the sub-delimiters "!$&'()*+,;=" and "@".
// Everything else, the colon and the slash included, is escaped, so that
// an escaped text can stand as one component of a URL.
static bool isLeftUnescaped(unsigned char c)
{
    return NCharIsAlnum(c) || (c != 0 && strchr("-._~!$&'()*+,;=@", c) != nullptr);
}

NSmartPtr<NString> NMutableStringCFString::stringByAddingPercentEscapesUsingEncoding(NStringEncoding)
{
    // Null when the text holds a lone surrogate, which has no UTF-8 form.
    NSmartPtr<NData> bytes = dataUsingEncoding(NUTF8StringEncoding);
    if (!bytes)
        return nullptr;
    const unsigned char* in = static_cast<const unsigned char*>(bytes->bytes());
    std::vector<NUniChar> out;
    out.reserve(bytes->length());
    for (uint64_t i = 0; i < bytes->length(); ++i) {
        if (isLeftUnescaped(in[i])) {
            out.push_back(in[i]);
            continue;
        }
        NUniChar escape[3] = {'%', 0, 0};
        NCharUInt8ToHex(in[i], escape + 1, true);
        out.insert(out.end(), escape, escape + 3);
    }
    return make(false, out.data(), out.size());
}

// Escaped bytes and plain ASCII characters gather into a run of bytes that
// is decoded as UTF-8 as a whole; any other character ends the run and is
// kept as it is. A run that does not decode fails the whole operation.
NSmartPtr<NString> NMutableStringCFString::stringByReplacingPercentEscapesUsingEncoding(NStringEncoding)
{
    NSmartPtr<NMutableStringCFString> result = make(true, nullptr, 0);
    std::string run;
    for (uint64_t i = 0; i < m_length; ++i) {
        NUniChar unit = m_units[i];
        int escaped = unit == '%' && m_length - i > 2 ? NCharHex2ToUInt8(m_units[i + 1], m_units[i + 2]) : -1;
        if (escaped >= 0) {
            run.push_back(char(escaped));
            i += 2;
        } else if (unit < 0x80) {
            run.push_back(char(unit));
        } else {
            if (result->appendBuffer(run.data(), run.size()) < 0)
                return nullptr;
            run.clear();
            result->appendChar(unit);
        }
    }
    if (result->appendBuffer(run.data(), run.size()) < 0)
        return nullptr;
    return immutable(result);
}

// -------------------------------------------------------------------- paths

uint64_t NMutableStringCFString::lastIndexOf(NUniChar unit) const
{
    for (uint64_t i = m_length; i > 0; --i)
        if (m_units[i - 1] == unit)
            return i - 1;
    return NIndexNotFound;
}

NSmartPtr<NMutableStringCFString> NMutableStringCFString::cleanedPath()
{
    std::u16string path;
    path.reserve(m_length);
    for (uint64_t i = 0; i < m_length; ++i) {
        if (m_units[i] == '/' && !path.empty() && path.back() == u'/')
            continue;
        path.push_back(char16_t(m_units[i]));
    }
    if (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    return make(true, reinterpret_cast<const NUniChar*>(path.data()), path.size());
}

NSmartPtr<NArray> NMutableStringCFString::pathComponents()
{
    NSmartPtr<NMutableArray> components = NMutableArray::mutableArray();
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    const NUniChar* units = path->m_units;
    uint64_t length = path->m_length;
    uint64_t start = 0;
    if (length && units[0] == '/') {
        components->addObject(make(false, units, 1));
        start = 1;
    }
    for (uint64_t i = start; i < length; ++i) {
        if (units[i] == '/') {
            components->addObject(make(false, units + start, i - start));
            start = i + 1;
        }
    }
    if (start < length)
        components->addObject(make(false, units + start, length - start));
    return components;
}

NSmartPtr<NString> NMutableStringCFString::lastPathComponent()
{
    // A cleaned path ends with a slash only when it is "/", its one component.
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    if (path->m_length == 1 && path->m_units[0] == '/')
        return immutable(path);
    uint64_t slash = path->lastIndexOf('/');
    uint64_t start = slash == NIndexNotFound ? 0 : slash + 1;
    return make(false, path->m_units + start, path->m_length - start);
}

NSmartPtr<NString> NMutableStringCFString::pathExtension()
{
    NSmartPtr<NString> last = lastPathComponent();
    NMutableStringCFString* component = static_cast<NMutableStringCFString*>(last.get());
    uint64_t dot = component->lastIndexOf('.');
    if (dot == NIndexNotFound)
        return make(false, nullptr, 0);
    return make(false, component->m_units + dot + 1, component->m_length - dot - 1);
}

NSmartPtr<NString> NMutableStringCFString::stringByDeletingPathExtension()
{
    // Only a full stop in the last component starts an extension: a full
    // stop in a directory name ("dir.d/file") leaves the path as it is.
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    uint64_t dot = path->lastIndexOf('.');
    uint64_t slash = path->lastIndexOf('/');
    if (dot != NIndexNotFound && (slash == NIndexNotFound || dot > slash))
        path->replaceUnits(dot, path->m_length - dot, nullptr, 0);
    return immutable(path);
}

NSmartPtr<NString> NMutableStringCFString::stringByDeletingLastPathComponent()
{
    NSmartPtr<NMutableStringCFString> path = cleanedPath();
    if (path->m_length == 1 && (path->m_units[0] == '/' || path->m_units[0] == '\\'))
        return immutable(path);
    uint64_t slash = path->lastIndexOf('/');
    if (slash == NIndexNotFound)
        return make(false, nullptr, 0);
    // The root keeps its slash; elsewhere the slash goes with the component.
    uint64_t keep = slash == 0 ? 1 : slash;
    path->replaceUnits(keep, path->m_length - keep, nullptr, 0);
    return immutable(path);
}

NSmartPtr<NString> NMutableStringCFString::stringByAppendingPathComponent(NString* component)
{
    NParameterAssert(component != nullptr);
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->appendPathComponent(component);
    return immutable(result);
}

NSmartPtr<NString> NMutableStringCFString::pathnameWithSeparator(NString* separator)
{
    NParameterAssert(separator != nullptr);
    NSmartPtr<NArray> components = pathComponents();
    NSmartPtr<NMutableStringCFString> result = make(true, nullptr, 0);
    bool previousIsRoot = false;
    for (uint64_t i = 0; i < components->count(); ++i) {
        NString* component = static_cast<NString*>(components->objectAtIndexNR(i));
        if (i == 0) {
            // Only a first component can be a root; it is written as the separator.
            previousIsRoot = component->length() == 1 &&
                             (component->charAtIndex(0) == '/' || component->charAtIndex(0) == '\\');
            result->appendString(previousIsRoot ? separator : component);
            continue;
        }
        if (!previousIsRoot)
            result->appendString(separator);
        result->appendString(component);
        previousIsRoot = false;
    }
    return immutable(result);
}

NSmartPtr<NString> NMutableStringCFString::genericPathname() { return pathnameWithSeparator(NSTR("/")); }

void NMutableStringCFString::appendPathComponent(NString* component)
{
    checkMutable();
    NParameterAssert(component != nullptr);
    // An empty path stays relative: the component alone, with no slash before it.
    if (m_length && m_units[m_length - 1] != '/')
        appendChar('/');
    replaceUnits(m_length, 0, component->cfStringRef(), component->length());
}

void NMutableStringCFString::deleteLastPathComponent()
{
    checkMutable();
    if (m_length == 1 && (m_units[0] == '/' || m_units[0] == '\\'))
        return;
    uint64_t slash = lastIndexOf('/');
    if (slash != NIndexNotFound)
        replaceUnits(slash, m_length - slash, nullptr, 0);
}

// ---------------------------------------------------------------- appending

NResult NMutableStringCFString::appendCStringEncoding(const char* bytes, NStringEncoding encoding)
{
    checkMutable();
    checkEncoding(encoding);
    if (!bytes)
        return -1;
    return initWithBytes(reinterpret_cast<const unsigned char*>(bytes), strlen(bytes), encoding);
}

void NMutableStringCFString::appendString(NString* other)
{
    checkMutable();
    if (!other) {
        willChange();
        return;
    }
    replaceUnits(m_length, 0, other->cfStringRef(), other->length());
}

void NMutableStringCFString::append(NMutableString* other)
{
    checkMutable();
    NParameterAssert(other != nullptr);
    replaceUnits(m_length, 0, other->cfStringRef(), other->length());
}

void NMutableStringCFString::appendBuffer(const NUniChar* units, uint64_t count)
{
    if (count)
        replaceUnits(m_length, 0, units, count);
}

NResult NMutableStringCFString::appendBuffer(const char* bytes, uint64_t count)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    NUniChar stackUnits[256];
    uint64_t pending = 0;
    uint64_t i = 0;
    NResult result = 0;
    while (i < count) {
        uint32_t codePoint;
        const char* error = nullptr;
        int used = NStringUnicodeHelper::decodeUTF8Sequence(in + i, int64_t(count - i), &codePoint, &error);
        if (used == 0) {
            result = -1;
            break;
        }
        if (pending + 2 > 256) {
            replaceUnits(m_length, 0, stackUnits, pending);
            pending = 0;
        }
        if (codePoint >= 0x10000) {
            stackUnits[pending++] = NUniChar(0xD800 + ((codePoint - 0x10000) >> 10));
            stackUnits[pending++] = NUniChar(0xDC00 + (codePoint & 0x3FF));
        } else {
            stackUnits[pending++] = NUniChar(codePoint);
        }
        i += uint64_t(used);
    }
    if (pending)
        replaceUnits(m_length, 0, stackUnits, pending);
    return result;
}

void NMutableStringCFString::appendChar(NUniChar unit) { replaceUnits(m_length, 0, &unit, 1); }

void NMutableStringCFString::appendChars(int64_t count, NUniChar unit)
{
    if (count <= 0)
        return;
    willChange();
    reserve(m_length + uint64_t(count));
    for (int64_t i = 0; i < count; ++i)
        m_units[m_length++] = unit;
    m_units[m_length] = 0;
}

void NMutableStringCFString::appendSubstring(NString* other, NRange range)
{
    if (range.length == 0)
        return;
    NAssert(range.location <= other->length() && range.length <= other->length() - range.location,
            "Range out of bounds");
    replaceUnits(m_length, 0, other->cfStringRef() + range.location, range.length);
}

// Formatting runs the format engine with this string as its sink. The
// result is the number of directives carried out, or -1 when part of the
// text was lost (UTF-8 that does not decode).
NResult NMutableStringCFString::appendFormatV(const char* format, va_list args)
{
    checkMutable();
    // The format may be one of this string's own conversions, which the
    // first append frees: work on a copy then.
    std::string ownCopy;
    if (format && holdsConversion(format)) {
        ownCopy = format;
        format = ownCopy.c_str();
    }
    willChange();
    if (!format)
        return -1;
    NStringFormatHelper<NMutableStringCFString> helper(this);
    int64_t count = helper.appendVFormat(format, int64_t(strlen(format)), args);
    return formatResult(helper.lostText(), count);
}

NResult NMutableStringCFString::appendFormatV(NString* format, va_list args)
{
    checkMutable();
    willChange();
    if (!format)
        return -1;
    // Formatting a string with itself as the format reads a copy.
    NSmartPtr<NString> ownCopy;
    if (format == this) {
        ownCopy = make(false, m_units, m_length);
        format = ownCopy;
    }
    NStringFormatHelper<NMutableStringCFString> helper(this);
    int64_t count = helper.appendVFormat(format->UTF16String(), int64_t(format->length()), args);
    return formatResult(helper.lostText(), count);
}

NResult NMutableStringCFString::formatResult(bool lostText, int64_t count)
{
    if (lostText)
        return -1;
    return count > INT32_MAX ? INT32_MAX : NResult(count);
}

bool NMutableStringCFString::holdsConversion(const char* bytes)
{
    for (CacheEntry* entry = m_cache.load(std::memory_order_acquire); entry; entry = entry->next)
        if (bytes >= entry->bytes && bytes <= entry->bytes + strlen(entry->bytes))
            return true;
    return false;
}
