/*
 * Formats dates as locale-aware text through ICU's C API. The constructor opens one ICU formatter
 * with short date and time styles and keeps it until destruction; setFormat swaps its pattern, and
 * stringFromDate renders with whichever pattern is current. If opening fails, the handle stays
 * null, and from then on setFormat does nothing and stringFromDate returns null. Parsing is not
 * supported: dateFromString returns null for every input.
 */
#include "NDateFormatterApple.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <vector>

#include "NClassFactoryTable.h"
#include "NDate.h"
#include "NDebug.h"
#include "NModuleLog.h"
#include "NString.h"

// Objects made through this registration use ICU's default locale, since the factory calls the
// constructor without arguments.
static NClassFactoryRegistration s_NDateFormatterAppleRegistration(NDateFormatterApple_className, []() -> NObject* {
    return new NDateFormatterApple();
});

NDateFormatterApple::NDateFormatterApple() : NDateFormatterApple(uloc_getDefault()) {}

NDateFormatterApple::NDateFormatterApple(const char* locale) : m_locale(locale ? locale : ""), m_format(nullptr)
{
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_SHORT, m_locale.c_str(), nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status)) {
        NModuleLog("NDateFormatter", this, NLogLevelError, "cannot make a formatter for %s: %s", m_locale.c_str(),
                   u_errorName(status));
        return;
    }
    m_format = format;
}

NDateFormatterApple::~NDateFormatterApple()
{
    if (m_format)
        udat_close(static_cast<UDateFormat*>(m_format));
}

void NDateFormatterApple::setFormat(NString* format)
{
    NParameterAssert(format);
    if (!m_format)
        return;
    // The argument is a template naming the wanted fields, not a literal pattern; the generator
    // picks their order and separators for the locale.
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(m_locale.c_str(), &status);
    std::vector<UChar> pattern(64);
    int32_t length = 0;
    if (U_SUCCESS(status)) {
        const UChar* skeleton = reinterpret_cast<const UChar*>(format->UTF16String());
        int32_t skeletonLength = int32_t(format->length());
        length = udatpg_getBestPattern(generator, skeleton, skeletonLength, pattern.data(), int32_t(pattern.size()),
                                       &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // ICU calls return at once when entered with a failure status, so it must be cleared
            // before the retry. A 70-unit pattern overflows the 64 units, reports 70, and fits the
            // second time in 71, terminator included.
            status = U_ZERO_ERROR;
            pattern.resize(size_t(length) + 1);
            length = udatpg_getBestPattern(generator, skeleton, skeletonLength, pattern.data(), int32_t(pattern.size()),
                                           &status);
        }
    }
    if (generator)
        udatpg_close(generator);
    if (U_FAILURE(status)) {
        NModuleLog("NDateFormatter", this, NLogLevelWarning, "no pattern for the template %s: %s", format->UTF8String(),
                   u_errorName(status));
        // The formatter keeps its previous pattern.
        return;
    }
    udat_applyPattern(static_cast<UDateFormat*>(m_format), false, pattern.data(), length);
}

NSmartPtr<NDate> NDateFormatterApple::dateFromString(NString*) { return nullptr; }

NSmartPtr<NString> NDateFormatterApple::stringFromDate(NDate* date)
{
    NParameterAssert(date);
    if (!m_format)
        return nullptr;
    // UDate counts milliseconds since 1970, so 1.5 seconds becomes 1500.0.
    UDate millis = date->diffTimeIntervalSince1970() * 1000.0;
    UErrorCode status = U_ZERO_ERROR;
    std::vector<UChar> text(64);
    int32_t length =
        udat_format(static_cast<UDateFormat*>(m_format), millis, text.data(), int32_t(text.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        text.resize(size_t(length) + 1);
        length = udat_format(static_cast<UDateFormat*>(m_format), millis, text.data(), int32_t(text.size()), nullptr,
                             &status);
    }
    if (U_FAILURE(status)) {
        NModuleLog("NDateFormatter", this, NLogLevelWarning, "cannot format a date: %s", u_errorName(status));
        return nullptr;
    }
    // The length is passed explicitly because the vector is usually larger than the text.
    return NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(text.data()), uint64_t(length));
}
