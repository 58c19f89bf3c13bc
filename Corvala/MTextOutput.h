// The text sink: anything formatted text can be written to.
//
// A sink takes UTF-16 units, UTF-8 bytes, whole strings and formats. The
// format operations run the foundation's format engine (NStringFormatHelper)
// into the sink; they return 0, or -1 when part of the text was lost (a
// piece the sink refused, or text that does not convert).
#pragma once

#include <cstdarg>
#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"
#include "NResult.h"
#include "NString.h"

N_DECLARE_CLASSNAME(MTextOutput);

class MTextOutput : public NMixin<MTextOutput, MTextOutput_className> {
public:
    // Zero-terminated bytes in an encoding.
    virtual NResult appendCStringEncoding(const char* bytes, NStringEncoding encoding) = 0;
    virtual NResult appendUTF8(const char* bytes);
    virtual NResult appendString(NString* string) = 0;
    virtual NResult appendSubstring(NString* string, NRange range) = 0;
    // UTF-16 units.
    virtual NResult appendBuffer(const NUniChar* units, uint64_t count) = 0;
    // UTF-8 bytes.
    virtual NResult appendBuffer(const char* bytes, uint64_t count) = 0;
    virtual NResult appendFormat(NString* format, ...);
    virtual NResult appendFormat(const char* format, ...);
    virtual NResult appendFormatV(NString* format, va_list args);
    virtual NResult appendFormatV(const char* format, va_list args);
    virtual NResult appendChar(NUniChar unit);
    // The unit, count times; stops at the first failure and returns it.
    virtual NResult appendChars(NUniChar unit, uint64_t count);
};
