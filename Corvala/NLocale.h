// The user's locale: which language they prefer. NLocale is abstract and
// made through the class factory, which supplies NLocaleApple.
#pragma once

#include "NInherits.h"

class NString;

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NLocale);

class NLocale : public NInherits<NLocale, NObject, NLocale_className> {
public:
    // A locale object from the class factory, or null when it has none.
    static NSmartPtr<NLocale> currentLocale();
    // currentLocale()'s preferred language, or null without a locale object.
    static NSmartPtr<NString> preferredLanguage();

    // The user's most preferred language as a language tag ("en", "de-DE").
    virtual NSmartPtr<NString> getPreferredLanguage() = 0;
    // Not offered here: null.
    virtual NSmartPtr<NString> getExtendedLanguageName();

protected:
    NLocale() = default;
};
