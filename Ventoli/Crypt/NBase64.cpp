/*
 * Turns bytes into Base64 text and back. Both encoders size the destination with encodedLength and
 * then have encode fill it through a raw pointer, so those two helpers must agree on the length.
 * Decoding looks characters up in a table built at compile time from the encoder's own alphabet,
 * and tests each group before writing it.
 */
#include "NBase64.h"

#include <string>

#include "NDebug.h"
#include "NMutableData.h"
#include "NString.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each ASCII character of the alphabet, -1 for the others.
struct DecodeTable {
    // Explicitly signed, because plain char is unsigned on some platforms and -1 would then read
    // as 255.
    signed char value[128];
    constexpr DecodeTable() : value()
    {
        for (int c = 0; c < 128; ++c)
            value[c] = -1;
        for (int i = 0; i < 64; ++i)
            value[int(kAlphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr DecodeTable kDecode;

// Units from 128 up would index past the table, so they get -1 without a lookup.
inline int sextet(NUniChar c) { return c < 128 ? kDecode.value[c] : -1; }

// Writes the text of `length` bytes into `out`, which holds 4 * ceil(length / 3) bytes.
void encode(const unsigned char* bytes, uint64_t length, char* out)
{
    uint64_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Bytes 1, 2, 3 make 0x010203, whose 6-bit values 0, 16, 8, 3 give AQID.
        uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = kAlphabet[group >> 18];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    // One byte left over: 255 splits into 63 and 48, its low two bits padded with zeros, and gives
    // /w==.
    if (length - i == 1) {
        *out++ = kAlphabet[bytes[i] >> 2];
        *out++ = kAlphabet[(bytes[i] & 3) << 4];
        *out++ = '=';
        *out++ = '=';
    } else if (length - i == 2) {
        *out++ = kAlphabet[bytes[i] >> 2];
        *out++ = kAlphabet[((bytes[i] & 3) << 4) | (bytes[i + 1] >> 4)];
        *out++ = kAlphabet[(bytes[i + 1] & 15) << 2];
        *out++ = '=';
    }
}

// Rounds up before multiplying: 4 bytes give 6 / 3 * 4 = 8 characters.
uint64_t encodedLength(uint64_t length) { return (length + 2) / 3 * 4; }

} // namespace

NSmartPtr<NString> NBase64::base64encode(NData* data)
{
    NParameterAssert(data != nullptr);
    uint64_t length = data->length();
    std::string text(encodedLength(length), '\0');
    encode(static_cast<const unsigned char*>(data->bytes()), length, text.data());
    return NString::stringWithBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                    NASCIIStringEncoding);
}

void NBase64::base64encodeToData(NData* source, NMutableData* target)
{
    NParameterAssert(source != nullptr && target != nullptr);
    uint64_t length = source->length();
    uint64_t start = target->length();
    target->setLength(start + encodedLength(length));
    // Both pointers are fetched after the resize, which may move the target's bytes.
    encode(static_cast<const unsigned char*>(source->bytes()), length,
           static_cast<char*>(target->mutableBytes()) + start);
}

NSmartPtr<NMutableData> NBase64::base64decode(NString* text)
{
    NParameterAssert(text != nullptr);
    const NUniChar* units = text->UTF16String();
    uint64_t n = text->length();
    while (n > 0 && units[n - 1] == '=')
        --n;
    uint64_t remainder = n % 4;
    if (remainder == 1)
        return nullptr;
    // The remainder is 0, 2 or 3 here: 7 characters give 3 + 2 = 5 bytes.
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithLength(n / 4 * 3 + (remainder ? remainder - 1 : 0));
    unsigned char* out = static_cast<unsigned char*>(data->mutableBytes());
    uint64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        int a = sextet(units[i]), b = sextet(units[i + 1]), c = sextet(units[i + 2]), d = sextet(units[i + 3]);
        // A single -1 makes the whole OR negative, so one test covers the group.
        if ((a | b | c | d) < 0)
            return nullptr;
        uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
        *out++ = uint8_t(group >> 16);
        *out++ = uint8_t(group >> 8);
        *out++ = uint8_t(group);
    }
    if (remainder >= 2) {
        int a = sextet(units[i]), b = sextet(units[i + 1]);
        int c = remainder == 3 ? sextet(units[i + 2]) : 0;
        if ((a | b | c) < 0)
            return nullptr;
        uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6;
        *out++ = uint8_t(group >> 16);
        // The last character's unused low bits are dropped: AQ and AR both give the single byte 1.
        if (remainder == 3)
            *out++ = uint8_t(group >> 8);
    }
    return data;
}
