/*
 * Computes MD5 by running start, update and finish over a context. Updating compresses whole
 * blocks straight from the input and keeps the tail in the context's buffer; finishing sends the
 * padding and the bit count through that same update path. An object works on its own context, set
 * up by the constructor, while md5 uses one on the stack.
 */
#include "NMD5.h"

#include <cstring>

#include "NChar.h"
#include "NData.h"
#include "NDebug.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NMD5);

namespace {

// The count must lie between 1 and 31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t loadLE(const unsigned char* p)
{
    // Assembling single bytes works at any alignment and on either byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeLE(unsigned char* p, uint32_t x)
{
    p[0] = uint8_t(x);
    p[1] = uint8_t(x >> 8);
    p[2] = uint8_t(x >> 16);
    p[3] = uint8_t(x >> 24);
}

// The sine table and the rotations of the four rounds.
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// One 64-byte block into the chaining words.
void MD5Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = loadLE(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int k;
        int round = i / 16;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // Steps 16, 17, 18 read words 1, 6, 11. The odd multipliers here and below make each
            // round visit all sixteen words once.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        uint32_t rotated = rotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        // The order matters: each word takes its neighbour's old value before that neighbour is
        // overwritten.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the previous chaining words, not stored over them.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

NMD5::NMD5() { startInternal(&m_context); }

void NMD5::startInternal(NMD5Context* context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count[0] = 0;
    context->count[1] = 0;
}

void NMD5::updateInternal(NMD5Context* context, const unsigned char* bytes, uint64_t length)
{
    if (length == 0)
        return;
    // The count is in bits: after 100 bytes it is 800, and 100 & 63 puts the next byte at offset
    // 36. Read it before the count moves on.
    uint32_t used = (context->count[0] >> 3) & 63;
    // Joining both words lets a carry out of the low one reach the high one.
    uint64_t bits = (uint64_t(context->count[1]) << 32 | context->count[0]) + (length << 3);
    context->count[0] = uint32_t(bits);
    context->count[1] = uint32_t(bits >> 32);
    if (used > 0) {
        uint64_t take = 64 - used;
        if (length < take) {
            memcpy(context->buffer + used, bytes, length);
            return;
        }
        memcpy(context->buffer + used, bytes, take);
        MD5Transform(context->state, context->buffer);
        bytes += take;
        length -= take;
    }
    for (; length >= 64; bytes += 64, length -= 64)
        MD5Transform(context->state, bytes);
    // No partial block is pending here, so the tail starts at the front of the buffer.
    if (length > 0)
        memcpy(context->buffer, bytes, length);
}

void NMD5::finishInternal(NMD5Context* context, unsigned char digest[16])
{
    unsigned char bits[8];
    // The count is saved first, because feeding the padding advances it.
    storeLE(bits, context->count[0]);
    storeLE(bits + 4, context->count[1]);
    uint32_t used = (context->count[0] >> 3) & 63;
    static const unsigned char padding[64] = {0x80};
    // Padding stops 8 bytes short of a block's end, leaving room for the count. With 3 bytes used
    // it adds 53; with 60 used it adds 60 and runs into another block. It adds at least 1 byte, so
    // the 0x80 marker goes in every time, and at most 64, the size of the array.
    updateInternal(context, padding, used < 56 ? 56 - used : 120 - used);
    updateInternal(context, bits, 8);
    for (int i = 0; i < 4; ++i)
        storeLE(digest + 4 * i, context->state[i]);
    // Zeros are not the starting chaining words, so the context needs startInternal before another
    // message.
    memset(context, 0, sizeof(*context));
}

void NMD5::finish(NMD5Context*, unsigned char digest[16]) { finishInternal(&m_context, digest); }

void NMD5::md5(const unsigned char* bytes, uint64_t length, unsigned char digest[16])
{
    NMD5Context context;
    startInternal(&context);
    updateInternal(&context, bytes, length);
    finishInternal(&context, digest);
}

NSmartPtr<NString> NMD5::md5string(NString* text, bool upperCase)
{
    NParameterAssert(text != nullptr);
    unsigned char digest[16];
    NSmartPtr<NData> bytes = text->dataUsingEncoding(NUTF8StringEncoding);
    if (!bytes)
        return nullptr;
    md5(static_cast<const unsigned char*>(bytes->bytes()), bytes->length(), digest);
    // Two units for each digest byte and no terminator; the length is passed explicitly below.
    NUniChar hex[32];
    for (int i = 0; i < 16; ++i)
        NCharUInt8ToHex(digest[i], hex + 2 * i, upperCase);
    return NString::stringWithCharacters(hex, 32);
}
