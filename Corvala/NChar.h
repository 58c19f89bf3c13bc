// Character functions on single UTF-16 units, by ASCII rules only.
#pragma once

#include "NTypes.h"

inline bool NCharIsPrintable(NUniChar c) { return c >= 32 && c <= 126; }
inline bool NCharIsUpper(NUniChar c) { return c >= 'A' && c <= 'Z'; }
inline bool NCharIsLower(NUniChar c) { return c >= 'a' && c <= 'z'; }
inline bool NCharIsAlpha(NUniChar c) { return NCharIsUpper(c) || NCharIsLower(c); }
inline bool NCharIsDigit(NUniChar c) { return c >= '0' && c <= '9'; }
inline bool NCharIsAlnum(NUniChar c) { return NCharIsAlpha(c) || NCharIsDigit(c); }
// Exactly tab, line feed, carriage return and space.
inline bool NCharIsWhitespace(NUniChar c) { return c == 9 || c == 10 || c == 13 || c == 32; }
inline bool NCharIsHexDigit(NUniChar c) { return NCharIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// 0-9 give 0-9, a-z and A-Z give 10-35, anything else -1.
inline int NCharRadixToInt(NUniChar c)
{
    if (NCharIsDigit(c))
        return c - '0';
    if (NCharIsLower(c))
        return c - 'a' + 10;
    if (NCharIsUpper(c))
        return c - 'A' + 10;
    return -1;
}
// A digit of the radix: its value is below the radix.
inline bool NCharIsRadixDigit(NUniChar c, int radix)
{
    int value = NCharRadixToInt(c);
    return value >= 0 && value < radix;
}
inline NUniChar NCharToUpper(NUniChar c) { return NCharIsLower(c) ? NUniChar(c - 32) : c; }
inline NUniChar NCharToLower(NUniChar c) { return NCharIsUpper(c) ? NUniChar(c + 32) : c; }

// Two hexadecimal digits, high nibble first, into out[0] and out[1].
void NCharUInt8ToHex(unsigned char byte, NUniChar* out, bool upperCase);
// The value (0-15) of a hexadecimal digit, or -1 when the unit is not one.
int NCharHexToUInt8(NUniChar c);
// high * 16 + low, or -1 when either unit is not a hexadecimal digit.
int NCharHex2ToUInt8(NUniChar high, NUniChar low);
// The number of units before the first zero unit, at most `maximum`.
long long NCharStrLen(const NUniChar* units, long long maximum);
