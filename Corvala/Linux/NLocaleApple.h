// The user's preferred languages on Linux, as the C library's message
// catalogues choose them: the colon-separated list of LANGUAGE, then the
// locale that names the messages' language (LC_ALL, else LC_MESSAGES, else
// LANG). In the "C" or "POSIX" locale, or with none set, the list is empty
// and LANGUAGE is ignored. Entries are turned into language tags
// ("de_DE.UTF-8@euro" becomes "de-DE").
#pragma once

#include <string>
#include <vector>

#include "NLocale.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NLocaleApple);

class NLocaleApple : public NInherits<NLocaleApple, NLocale, NLocaleApple_className> {
public:
    // The first preferred language, or "en" when there is none.
    NSmartPtr<NString> getPreferredLanguage() override;

    // The list, most preferred first, without repeats.
    static std::vector<std::string> preferredLanguages();
};
