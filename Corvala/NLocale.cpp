/*
 * Looks the locale up through the class factory at each call; without one the preferred language
 * is null.
 */
#include "NLocale.h"

#include "NClassFactory.h"
#include "NString.h"

NSmartPtr<NLocale> NLocale::currentLocale() { return NClassFactory::instance<NLocale>(); }

NSmartPtr<NString> NLocale::preferredLanguage()
{
    NSmartPtr<NLocale> locale = currentLocale();
    return locale ? locale->getPreferredLanguage() : nullptr;
}

NSmartPtr<NString> NLocale::getExtendedLanguageName() { return nullptr; }
