/*
 * Converts between bytes and hexadecimal digits in UTF-16 units, and measures zero-ended text
 * within a limit.
 */
#include "NChar.h"

void NCharUInt8ToHex(unsigned char byte, NUniChar* out, bool upperCase)
{
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    // For 0xA7 the high nibble 10 selects 'A' and the low nibble 7 selects '7'; no zero unit is
    // added.
    out[0] = static_cast<NUniChar>(digits[byte >> 4]);
    out[1] = static_cast<NUniChar>(digits[byte & 0x0F]);
}

int NCharHexToUInt8(NUniChar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int NCharHex2ToUInt8(NUniChar high, NUniChar low)
{
    int h = NCharHexToUInt8(high);
    int l = NCharHexToUInt8(low);
    if (h < 0 || l < 0)
        return -1;
    return (h << 4) | l;
}

long long NCharStrLen(const NUniChar* units, long long maximum)
{
    long long n = 0;
    // The limit is tested first, so units[maximum] is never read.
    while (n < maximum && units[n] != 0)
        ++n;
    return n;
}
