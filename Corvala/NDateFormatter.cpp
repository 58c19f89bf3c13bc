/*
 * Obtains a formatter from the class factory and sets its format only if one was made, so callers
 * must handle null.
 */
#include "NDateFormatter.h"

#include "NClassFactory.h"
#include "NDate.h"
#include "NString.h"

NSmartPtr<NDateFormatter> NDateFormatter::dateFormatter() { return NClassFactory::instance<NDateFormatter>(); }

NSmartPtr<NDateFormatter> NDateFormatter::dateFormatterWithDateFormat(NString* format)
{
    NSmartPtr<NDateFormatter> formatter = dateFormatter();
    if (formatter)
        formatter->setFormat(format);
    return formatter;
}

NSmartPtr<NDate> NDateFormatter::dateFromString(NString*) { return nullptr; }
