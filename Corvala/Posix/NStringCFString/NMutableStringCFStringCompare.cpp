// The string's searching and comparing (with simple case folding and
// numeric runs), case mapping, trimming and Unicode normalisation.
#include "NMutableStringCFString.h"

#include <cstring>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <vector>

#include "NDebug.h"

// --------------------------------------------------- searching and comparing

// Simple case folding code point by code point; it keeps the number of units.
static void foldUnits(const NUniChar* s, uint64_t n, NUniChar* out)
{
    for (uint64_t i = 0; i < n; ++i) {
        NUniChar c = s[i];
        if (c < 0x80) {
            // ASCII is folded here without a call into ICU: 'A' (65) plus 32 gives 'a' (97).
            out[i] = (c >= 'A' && c <= 'Z') ? NUniChar(c + 32) : c;
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // A surrogate pair is folded as one code point and written back as two units: D801
            // DC00 is U+10400, which folds to U+10428, stored as D801 DC28.
            UChar32 codePoint = U16_GET_SUPPLEMENTARY(c, s[i + 1]);
            UChar32 folded = u_foldCase(codePoint, U_FOLD_CASE_DEFAULT);
            if (folded < 0x10000) // cannot happen with simple folding; keep the text as it is
                folded = codePoint;
            out[i] = U16_LEAD(folded);
            out[i + 1] = U16_TRAIL(folded);
            ++i;
        } else {
            // A lone surrogate also lands here and folds to itself. A result above U+FFFF would
            // need two units where there is room for one, so the original unit stays.
            UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            out[i] = folded < 0x10000 ? NUniChar(folded) : c;
        }
    }
}

// Holds either the original units or a case-folded copy of them.
class FoldedUnits {
public:
    // Without `fold` nothing is copied and the object only borrows the caller's buffer, which must
    // outlive it.
    FoldedUnits(const NUniChar* s, uint64_t n, bool fold) : m_units(s)
    {
        if (fold) {
            // The copy gets its full size before its address is taken, because a later resize
            // could move the buffer and leave m_units dangling.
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

// Only ASCII digits count; digits of other scripts compare as ordinary units.
static inline bool isDigitUnit(NUniChar c) { return c >= '0' && c <= '9'; }

// -1, 0 or 1; with `numeric`, runs of digits compare by their value.
static int compareUnits(const NUniChar* a, uint64_t an, const NUniChar* b, uint64_t bn, bool numeric)
{
    uint64_t i = 0, j = 0;
    // The two indexes move separately, since digit runs of equal value can differ in length.
    while (i < an && j < bn) {
        if (numeric && isDigitUnit(a[i]) && isDigitUnit(b[j])) {
            uint64_t si = i, sj = j;
            while (i < an && isDigitUnit(a[i]))
                ++i;
            while (j < bn && isDigitUnit(b[j]))
                ++j;
            // Leading zeros are skipped but the last digit is kept, so "000" is reduced to "0" and
            // not to nothing.
            while (si + 1 < i && a[si] == '0')
                ++si;
            while (sj + 1 < j && b[sj] == '0')
                ++sj;
            // With the zeros gone, the run with more digits is the larger number: "12" beats "9"
            // by two digits to one. Nothing is converted to an integer, so a run of any length
            // cannot overflow.
            if (i - si != j - sj)
                return (i - si) < (j - sj) ? -1 : 1;
            for (; si < i; ++si, ++sj)
                if (a[si] != b[sj])
                    return a[si] < b[sj] ? -1 : 1;
            // Equal values go on after both runs, so "a007" and "a7" end up equal.
            continue;
        }
        // The order is that of UTF-16 units, not of code points: a surrogate pair sorts before
        // U+FF01, because its lead unit is at most 0xDBFF.
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    bool aDone = i == an, bDone = j == bn;
    if (aDone && bDone)
        return 0;
    // One text is a beginning of the other here, and the shorter one sorts first.
    return aDone ? -1 : 1;
}

NRange NMutableStringCFString::rangeOfString(NString* other, uint64_t options, NRange range)
{
    NRange notFound = {NIndexNotFound, 0};
    // The location is tested first, so the subtraction in the second test cannot wrap below zero.
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    if (!other)
        return notFound;
    uint64_t needleLength = other->length();
    // An empty needle is never found. Ruling out a needle longer than the range also keeps
    // `range.length - needleLength` below from wrapping.
    if (needleLength == 0 || needleLength > range.length)
        return notFound;
    bool fold = options & NCaseInsensitiveSearch;
    FoldedUnits haystack(m_units + range.location, range.length, fold);
    FoldedUnits needle(other->cfStringRef(), needleLength, fold);
    // Matching is unit by unit, without normalisation: a precomposed "é" does not match "e"
    // followed by U+0301.
    std::u16string_view h(haystack.data(), range.length);
    std::u16string_view n(needle.data(), needleLength);
    size_t found;
    if (options & NBackwardsSearch) {
        // Searching backwards, the anchor is the end of the range, so just the last needleLength
        // units are tested.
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
    // Folding keeps the number of units, so an index in the folded copy is also valid in the
    // original. The result counts from the start of the string: a match at 1 in a range starting
    // at 2 is reported at 3.
    return NMakeRange(range.location + found, needleLength);
}

// The match is exact, unit for unit. A null or empty `other` gives false, and the length test must
// come before memcmp so that it does not read past the end.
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

// Compares the given range of this string with the whole of `other`.
int NMutableStringCFString::compare(NString* other, uint64_t options, NRange range)
{
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    NParameterAssert(other != nullptr);
    // Option bits outside this mask are dropped before the flags are tested below.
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

// Compares encoded bytes, not units, and stops at the first zero byte. Null `bytes` count as an
// empty string.
int NMutableStringCFString::compareCStringWithEncoding(const char* bytes, NStringEncoding encoding)
{
    const char* mine = cStringUsingEncoding(encoding);
    NAssert(mine != nullptr, "string cannot be converted to encoding %u", encoding);
    int result = strcmp(mine, bytes ? bytes : "");
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// ---------------------------------------- case, trimming and normalisation

void NMutableStringCFString::mapCase(bool upper)
{
    if (m_length == 0) {
        willChange();
        return;
    }
    // The mapping follows the default locale: under Turkish rules "i" becomes a dotted capital I.
    const char* locale = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    const UChar* source = reinterpret_cast<const UChar*>(m_units);
    // This first call has no output buffer and only measures, as the length can change: "ß"
    // becomes "SS".
    int32_t needed = upper ? u_strToUpper(nullptr, 0, source, int32_t(m_length), locale, &status)
                           : u_strToLower(nullptr, 0, source, int32_t(m_length), locale, &status);
    std::vector<NUniChar> mapped(size_t(needed) + 1);
    // Measuring leaves a buffer overflow error in `status`; ICU does nothing when it is called
    // with a failed status, so it has to be cleared.
    status = U_ZERO_ERROR;
    if (upper)
        u_strToUpper(reinterpret_cast<UChar*>(mapped.data()), needed + 1, source, int32_t(m_length), locale, &status);
    else
        u_strToLower(reinterpret_cast<UChar*>(mapped.data()), needed + 1, source, int32_t(m_length), locale, &status);
    if (U_FAILURE(status))
        return;
    // `source` points at m_units, so the text is replaced only after the mapping has finished in
    // its own buffer.
    replaceUnits(0, m_length, mapped.data(), uint64_t(needed));
}

void NMutableStringCFString::uppercase()
{
    // The check stands here because mapCase() makes none itself.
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
    // If all is white space, `start` reaches the end and the second loop does not run.
    while (start < end && u_isUWhiteSpace(m_units[start]))
        ++start;
    while (end > start && u_isUWhiteSpace(m_units[end - 1]))
        --end;
    // The tail goes first, because removing the head would shift `end`. For "  ab " start is 2 and
    // end is 4: one unit is removed at 4, then two at 0, leaving "ab".
    replaceUnits(end, m_length - end, nullptr, 0);
    replaceUnits(0, start, nullptr, 0);
}

NSmartPtr<NString> NMutableStringCFString::stringByTrimmingWhitespaces()
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    // checkMutable() runs on the new string here, not on this one.
    result->trimWhitespaces();
    return result;
}

NSmartPtr<NMutableString> NMutableStringCFString::normalized(int form)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = nullptr;
    // The normalizers are shared instances owned by ICU and must not be closed.
    switch (form) {
    case 0:
        normalizer = unorm2_getNFDInstance(&status);
        break;
    case 1:
        normalizer = unorm2_getNFKDInstance(&status);
        break;
    case 2:
        normalizer = unorm2_getNFCInstance(&status);
        break;
    default:
        normalizer = unorm2_getNFKCInstance(&status);
        break;
    }
    NSmartPtr<NMutableStringCFString> result = make(true, nullptr, 0);
    // If no normalizer can be had, the result is the text unchanged, not null.
    if (U_FAILURE(status) || m_length == 0) {
        result->replaceUnits(0, 0, m_units, m_length);
        return result;
    }
    const UChar* source = reinterpret_cast<const UChar*>(m_units);
    int32_t needed = unorm2_normalize(normalizer, source, int32_t(m_length), nullptr, 0, &status);
    std::vector<NUniChar> out(size_t(needed) + 1);
    // As in mapCase(), the measuring call leaves an overflow error that would stop the second
    // call.
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, source, int32_t(m_length), reinterpret_cast<UChar*>(out.data()), needed + 1, &status);
    if (U_FAILURE(status))
        result->replaceUnits(0, 0, m_units, m_length);
    else
        result->replaceUnits(0, 0, out.data(), uint64_t(needed));
    return result;
}

// Canonical decomposition splits "é" into "e" and U+0301.
NSmartPtr<NMutableString> NMutableStringCFString::decomposedStringWithCanonicalMapping() { return normalized(0); }
// The compatibility mapping also replaces presentation forms: the ligature U+FB01 becomes "f" and
// "i".
NSmartPtr<NMutableString> NMutableStringCFString::decomposedStringWithCompatibilityMapping() { return normalized(1); }
NSmartPtr<NMutableString> NMutableStringCFString::precomposedStringWithCanonicalMapping() { return normalized(2); }
// Form 3 is handled by the default case of normalized().
NSmartPtr<NMutableString> NMutableStringCFString::precomposedStringWithCompatibilityMapping() { return normalized(3); }
