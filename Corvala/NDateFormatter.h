// Dates as text in the user's locale. NDateFormatter is abstract and made
// through the class factory, which supplies NDateFormatterApple.
#pragma once

#include "NInherits.h"

class NDate;
class NString;

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NDateFormatter);

class NDateFormatter : public NInherits<NDateFormatter, NObject, NDateFormatter_className> {
public:
    // A formatter from the class factory, or null when it has none.
    static NSmartPtr<NDateFormatter> dateFormatter();
    // The same, given the format (see setFormat) when one was made.
    static NSmartPtr<NDateFormatter> dateFormatterWithDateFormat(NString* format);

    // `format` is a template of date-field symbols ("yMMMd": year,
    // abbreviated month, day), not a literal pattern: the formatter writes
    // those fields in the order and with the separators of its locale.
    virtual void setFormat(NString* format) = 0;
    // Parsing is not offered: null.
    virtual NSmartPtr<NDate> dateFromString(NString* string);
    // The date as text; before any setFormat, in the locale's short date
    // style followed by its short time style.
    virtual NSmartPtr<NString> stringFromDate(NDate* date) = 0;

protected:
    NDateFormatter() = default;
};
