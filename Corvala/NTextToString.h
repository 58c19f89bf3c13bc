// A text sink that appends to a mutable string.
#pragma once

#include "MTextOutput.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NTextToString);

class NTextToString : public NInheritsImplements1<NTextToString, NObject, MTextOutput, NTextToString_className> {
public:
    NTextToString() = default;

    // Retains the new target and releases the old one.
    void setString(NMutableString* string);
    NMutableString* string() const { return m_string; }

    // Each append goes to the target string: 0, or -1 when text was lost;
    // -120 ("Not ready") while no target is set.
    NResult appendCStringEncoding(const char* bytes, NStringEncoding encoding) override;
    NResult appendString(NString* string) override;
    NResult appendSubstring(NString* string, NRange range) override;
    NResult appendBuffer(const NUniChar* units, uint64_t count) override;
    NResult appendBuffer(const char* bytes, uint64_t count) override;
    NResult appendFormatV(NString* format, va_list args) override;
    using MTextOutput::appendFormatV;
    NResult appendChar(NUniChar unit) override;
    NResult appendChars(NUniChar unit, uint64_t count) override;

private:
    NSmartPtr<NMutableString> m_string;
};
