/*
 * Forwards appends to a mutable string and turns the outcome into a result code. The target has to
 * be set first, and it is checked on each append. Where the string reports a result, a negative
 * one of whatever kind becomes NResultFail and the rest NResultOK; the other appends return 0 once
 * the string's call is done.
 */
#include "NTextToString.h"

N_DEFINE_CLASSNAME(NTextToString);

void NTextToString::setString(NMutableString* string) { m_string = string; }

NResult NTextToString::appendCStringEncoding(const char* bytes, NStringEncoding encoding)
{
    if (!m_string)
        return NResultNotReady;
    return m_string->appendCStringEncoding(bytes, encoding) < 0 ? NResultFail : NResultOK;
}

NResult NTextToString::appendString(NString* string)
{
    if (!m_string)
        return NResultNotReady;
    m_string->appendString(string);
    return 0;
}

NResult NTextToString::appendSubstring(NString* string, NRange range)
{
    if (!m_string)
        return NResultNotReady;
    m_string->appendSubstring(string, range);
    return 0;
}

NResult NTextToString::appendBuffer(const NUniChar* units, uint64_t count)
{
    if (!m_string)
        return NResultNotReady;
    m_string->appendBuffer(units, count);
    return 0;
}

NResult NTextToString::appendBuffer(const char* bytes, uint64_t count)
{
    if (!m_string)
        return NResultNotReady;
    return m_string->appendBuffer(bytes, count) < 0 ? NResultFail : NResultOK;
}

// The string runs the engine itself.
NResult NTextToString::appendFormatV(NString* format, va_list args)
{
    if (!m_string)
        return NResultNotReady;
    return m_string->appendFormatV(format, args) < 0 ? NResultFail : NResultOK;
}

// The parameter itself serves as a buffer of one unit, valid only during the call; the check for a
// target comes with appendBuffer.
NResult NTextToString::appendChar(NUniChar unit) { return appendBuffer(&unit, 1); }

NResult NTextToString::appendChars(NUniChar unit, uint64_t count)
{
    if (!m_string)
        return NResultNotReady;
    // The string takes the count first and the unit second, the reverse of this method. Both are
    // integer types that convert silently, so a swap could go unnoticed.
    m_string->appendChars(int64_t(count), unit);
    return 0;
}
