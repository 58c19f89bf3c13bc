// The preferred language and dates as text in pinned locales, checked
// against the texts the locales' data give and against ICU's own output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <vector>

#include "NDate.h"
#include "NDateFormatter.h"
#include "NDateFormatterApple.h"
#include "NLocale.h"
#include "NString.h"
#include "TestSupport.h"

using testsupport::utf8;

namespace {

// Sets the variables for the test's life and puts the old values back.
class ScopedEnvironment {
public:
    // Notes the variable's present state, then changes it; a null value unsets the variable.
    void set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        // The old text is copied before setenv or unsetenv can invalidate getenv's pointer, and
        // the flag keeps an unset variable apart from an empty one, since both are stored as "".
        m_saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Undone newest first, so a name set twice ends with the value it had before the first
        // set.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool present;
    };
    std::vector<Saved> m_saved;
};

// Newer locale data put a narrow no-break space (U+202F) before AM and PM
// and between some fields, older data a plain space: compare with spaces.
std::string normalised(std::string text)
{
    const std::string narrow = "\xE2\x80\xAF";
    // Each three-byte sequence shrinks to one space; resuming at the same position is enough, as a
    // space cannot start another match.
    for (size_t at = text.find(narrow); at != std::string::npos; at = text.find(narrow, at))
        text.replace(at, narrow.size(), " ");
    return text;
}

// ICU's own text for the instant, in a pattern of the locale's short
// styles or, with a template, the pattern ICU picks for it.
std::string icuText(const char* locale, double secondsSince1970, const char16_t* skeleton)
{
    // ICU calls do nothing once status holds a failure, so one status is passed through and a
    // later check also reports an earlier error.
    UErrorCode status = U_ZERO_ERROR;
    // The time style comes before the date style, the -1 marks the zone name as null-terminated,
    // and the null pattern with length 0 leaves the choice to the styles.
    UDateFormat* format = udat_open(UDAT_SHORT, UDAT_SHORT, locale, u"UTC", -1, nullptr, 0, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (skeleton) {
        UDateTimePatternGenerator* generator = udatpg_open(locale, &status);
        UChar pattern[128];
        int32_t length = udatpg_getBestPattern(generator, skeleton, -1, pattern, 128, &status);
        // The template only names the wanted fields; false says that the pattern found for it uses
        // the standard letters, not localised ones.
        udat_applyPattern(format, false, pattern, length);
        udatpg_close(generator);
    }
    UChar text[256];
    // ICU counts milliseconds since 1970, hence the factor 1000.
    int32_t length = udat_format(format, secondsSince1970 * 1000.0, text, 256, nullptr, &status);
    udat_close(format);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return utf8(NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(text), uint64_t(length)).get());
}

} // namespace

TEST(Locale, PreferredLanguageFollowsTheEnvironmentAndFallsBackToEnglish)
{
    // LC_ALL wins over LC_MESSAGES, and that over LANG. C and POSIX give en even when LANGUAGE
    // lists de:fr; otherwise LANGUAGE goes first and its empty entries are skipped, so "::sv"
    // gives sv. Encoding and modifier fall away: de_DE.UTF-8@euro becomes de-DE.
    struct Case {
        const char* language;
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {"", "C.UTF-8", nullptr, nullptr, "en"},
        {"de:fr", "POSIX", nullptr, "de_DE.UTF-8", "en"},
        {nullptr, "de_DE.UTF-8@euro", nullptr, "fr_FR.UTF-8", "de-DE"},
        {nullptr, nullptr, "ja_JP.UTF-8", "fr_FR.UTF-8", "ja-JP"},
        {nullptr, nullptr, nullptr, "fr_CA.UTF-8", "fr-CA"},
        {"pt_BR:fr", nullptr, nullptr, "fr_CA.UTF-8", "pt-BR"},
        {"::sv", nullptr, nullptr, "en_GB.UTF-8", "sv"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so one case's variables are restored before the next begins.
        ScopedEnvironment environment;
        environment.set("LANGUAGE", c.language);
        environment.set("LC_ALL", c.all);
        environment.set("LC_MESSAGES", c.messages);
        environment.set("LANG", c.lang);
        EXPECT_EQ(utf8(NLocale::preferredLanguage().get()), c.expected)
            << (c.language ? c.language : "-") << " " << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    }
    EXPECT_FALSE(NLocale::currentLocale()->getExtendedLanguageName());
}

TEST(DateFormatter, WritesTheShortStylesThenFollowsTheTemplateInEachLocalesOrder)
{
    // 2026-03-05 14:07:09 UTC; the tests run in UTC.
    const double instant = 1772719629.0;
    NSmartPtr<NDate> date = NDate::dateWithTimeIntervalSince1970(instant);
    struct Case {
        const char* locale;
        const char* shortStyles;
        const char* yearMonthDay;
    } cases[] = {
        {"en_US", "3/5/26, 2:07 PM", "Mar 5, 2026"},
        {"de_DE", "05.03.26, 14:07", "5. März 2026"},
        {"ja_JP", "2026/03/05 14:07", "2026年3月5日"},
    };
    for (const Case& c : cases) {
        NSmartPtr<NDateFormatterApple> formatter = NNew<NDateFormatterApple>(c.locale);
        std::string text = utf8(formatter->stringFromDate(date.get()).get());
        EXPECT_EQ(normalised(text), c.shortStyles) << c.locale;
        // The raw text must match ICU's exactly, down to the kind of space.
        EXPECT_EQ(text, icuText(c.locale, instant, nullptr)) << c.locale;
        // A format is a set of fields, not a literal pattern: yMMMd puts the month first in en_US
        // and the day first in de_DE.
        formatter->setFormat(NSTR("yMMMd"));
        text = utf8(formatter->stringFromDate(date.get()).get());
        EXPECT_EQ(normalised(text), c.yearMonthDay) << c.locale;
        EXPECT_EQ(text, icuText(c.locale, instant, u"yMMMd")) << c.locale;
        // Parsing gives null even for en_US, where this text is just what the formatter wrote.
        EXPECT_FALSE(formatter->dateFromString(NSTR("Mar 5, 2026"))) << c.locale;
    }
}

TEST(DateFormatter, TheFactoryMakesOneForTheProcessLocale)
{
    NSmartPtr<NDateFormatter> formatter = NDateFormatter::dateFormatterWithDateFormat(NSTR("yMd"));
    ASSERT_TRUE(formatter);
    EXPECT_EQ(normalised(utf8(formatter->stringFromDate(NDate::dateWithTimeIntervalSince1970(0).get()).get())),
              "1/1/1970")
        << "the tests run in C.UTF-8, which ICU reads as US English";
    EXPECT_FALSE(formatter->dateFromString(NSTR("1/1/1970")));
}
