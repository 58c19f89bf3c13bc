// The text source: characters read one at a time.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(MTextInput);

class MTextInput : public NMixin<MTextInput, MTextInput_className> {
public:
    // The next UTF-16 unit; the pointer may be null.
    virtual NResult readChar(NUniChar* unit) = 0;
    // The next code point; the pointer may be null.
    virtual NResult readUTF32(uint32_t* codePoint) = 0;
};
