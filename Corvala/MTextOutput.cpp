/*
 * Supplies the default text operations of a sink on top of the few it must implement itself. The
 * variadic formats forward to appendFormatV, which runs a format helper that writes back into this
 * sink; single and repeated units go through appendBuffer.
 */
#include "MTextOutput.h"

#include <cstring>

#include "NStringFormatHelper.h"

N_DEFINE_CLASSNAME(MTextOutput);

NResult MTextOutput::appendUTF8(const char* bytes) { return appendCStringEncoding(bytes, NUTF8StringEncoding); }

NResult MTextOutput::appendFormat(NString* format, ...)
{
    va_list args;
    va_start(args, format);
    NResult result = appendFormatV(format, args);
    va_end(args);
    return result;
}

NResult MTextOutput::appendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NResult result = appendFormatV(format, args);
    va_end(args);
    return result;
}

NResult MTextOutput::appendFormatV(NString* format, va_list args)
{
    // A null format writes nothing and counts as success.
    if (!format)
        return 0;
    NStringFormatHelper<MTextOutput> helper(this);
    helper.appendVFormat(format->UTF16String(), int64_t(format->length()), args);
    return helper.lostText() ? NResultFail : NResultOK;
}

NResult MTextOutput::appendFormatV(const char* format, va_list args)
{
    if (!format)
        return 0;
    NStringFormatHelper<MTextOutput> helper(this);
    helper.appendVFormat(format, int64_t(strlen(format)), args);
    return helper.lostText() ? NResultFail : NResultOK;
}

NResult MTextOutput::appendChar(NUniChar unit) { return appendBuffer(&unit, 1); }

NResult MTextOutput::appendChars(NUniChar unit, uint64_t count)
{
    // Written in runs of 16 units; the text is the same as unit by unit.
    NUniChar run[16];
    for (NUniChar& slot : run)
        slot = unit;
    while (count > 0) {
        // The last run may be shorter: 40 units go out as 16, 16 and 8. A count of 0 never reaches
        // the sink.
        uint64_t n = count < 16 ? count : 16;
        NResult result = appendBuffer(run, n);
        // Runs written before the failure stay in the sink.
        if (result < 0)
            return result;
        count -= n;
    }
    return 0;
}
