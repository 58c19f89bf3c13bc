// Reads the characters of a string one at a time.
#pragma once

#include <cstdint>

#include "MTextInput.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NStringTextInput);

class NStringTextInput
    : public NInheritsImplements1<NStringTextInput, NObject, MTextInput, NStringTextInput_className> {
public:
    // Retains the string; reading starts at its first unit.
    explicit NStringTextInput(NString* string);

    // The next unit; -103 ("EOF") at the end.
    NResult readChar(NUniChar* unit) override;
    // The next code point, joining surrogate pairs; -1 (logged) when a high
    // surrogate is not followed by a low one.
    NResult readUTF32(uint32_t* codePoint) override;

private:
    NSmartPtr<NString> m_string;
    uint64_t m_position;
};
