// Base64 of RFC 4648, section 4: the standard alphabet
// "A-Z a-z 0-9 + /" with "=" padding and no line breaks.
//
// Decoding ignores every trailing "=" and then needs groups of four
// characters, with a last group of two or three; it gives null for any
// character outside the alphabet (white space and line breaks included) and
// for a last group of a single character, which can hold no whole byte.
// The empty text and a text of "=" only give empty data.
#pragma once

#include "NSmartPtr.h"

class NData;
class NMutableData;
class NString;

class NBase64 {
public:
    static NSmartPtr<NString> base64encode(NData* data);
    // Appends the text, as ASCII bytes, to the target: 4 bytes for every
    // started group of three source bytes.
    static void base64encodeToData(NData* source, NMutableData* target);
    static NSmartPtr<NMutableData> base64decode(NString* text);
};
