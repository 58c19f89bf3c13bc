/*
 * Turns the process's locale variables into language tags, most preferred first.
 * preferredLanguages picks the message locale, joins it to the LANGUAGE list and passes each entry
 * through languageTag, which drops what has no usable tag. getPreferredLanguage takes the head of
 * that list, and the variables are read again on each call.
 */
#include "NLocaleApple.h"

#include <cstdlib>
#include <unicode/uloc.h>

#include "NClassFactoryTable.h"
#include "NString.h"

static NClassFactoryRegistration s_NLocaleAppleRegistration(NLocaleApple_className,
                                                            []() -> NObject* { return new NLocaleApple(); });

namespace {

std::string environment(const char* name)
{
    const char* value = getenv(name);
    // Unset and empty read the same, so the caller falls through to its next variable in both
    // cases.
    return value ? value : "";
}

bool isPosixLocale(const std::string& locale)
{
    return locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0;
}

// "de_DE.UTF-8@euro" as the tag "de-DE"; empty when ICU cannot read it.
std::string languageTag(const std::string& entry)
{
    std::string name = entry.substr(0, entry.find_first_of(".@"));
    if (name.empty() || isPosixLocale(name))
        return "";
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_toLanguageTag(name.c_str(), tag, sizeof(tag), false, &status);
    // A tag that exactly fills the buffer has no terminator, and ICU only warns of it, so the
    // length is tested before tag is read as a C string.
    if (U_FAILURE(status) || length <= 0 || length >= int32_t(sizeof(tag)) || std::string(tag) == "und")
        return "";
    return std::string(tag, size_t(length));
}

} // namespace

std::vector<std::string> NLocaleApple::preferredLanguages()
{
    std::string locale = environment("LC_ALL");
    if (locale.empty())
        locale = environment("LC_MESSAGES");
    if (locale.empty())
        locale = environment("LANG");
    std::vector<std::string> languages;
    if (locale.empty() || isPosixLocale(locale))
        return languages;
    std::string list = environment("LANGUAGE");
    // LANGUAGE=fr:de with LANG=de_DE.UTF-8 gives fr:de:de_DE.UTF-8, hence the tags fr, de and
    // de-DE.
    list += (list.empty() ? "" : ":") + locale;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string tag = languageTag(list.substr(start, end - start));
        bool repeated = false;
        for (const std::string& known : languages)
            repeated = repeated || known == tag;
        if (!tag.empty() && !repeated)
            languages.push_back(tag);
        start = end + 1;
    }
    return languages;
}

NSmartPtr<NString> NLocaleApple::getPreferredLanguage()
{
    std::vector<std::string> languages = preferredLanguages();
    if (languages.empty())
        return NSTR("en");
    return NString::stringWithUTF8String(languages.front().c_str());
}
