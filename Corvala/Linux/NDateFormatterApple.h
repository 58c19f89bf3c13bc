// Dates as text through ICU's date formatter, in the short date and short
// time styles of a locale until a template is set. The locale is the
// process's default (from the environment, as ICU reads it) unless one is
// named; the time zone is the process's (TZ).
#pragma once

#include <string>

#include "NDateFormatter.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NDateFormatterApple);

class NDateFormatterApple : public NInherits<NDateFormatterApple, NDateFormatter, NDateFormatterApple_className> {
public:
    NDateFormatterApple();
    // An ICU locale identifier such as "de_DE".
    explicit NDateFormatterApple(const char* locale);
    ~NDateFormatterApple() override;

    // The locale's pattern that best fits the template (ICU's date-time
    // pattern generator); a template ICU refuses is logged and changes nothing.
    void setFormat(NString* format) override;
    NSmartPtr<NDate> dateFromString(NString* string) override;
    // Null (logged) when ICU could not make the formatter or the text.
    NSmartPtr<NString> stringFromDate(NDate* date) override;

private:
    std::string m_locale;
    // ICU's UDateFormat.
    void* m_format;
};
