// Plain pixel values as bitmaps store them, the conversions between them and
// their mixing.
//
// Conversions keep the high bits of a channel and drop the low ones. When a
// 16-bit value is widened to 8 bits a channel, RGB565 replicates its top bits
// into the new low bits (5-bit v becomes v<<3 | v>>2, 6-bit v becomes
// v<<2 | v>>4) and RGB555 does not (v<<3). Widened pixels are opaque.
//
// Mixing weights are 16.16 fixed point: w runs from 0 (all first) to 65536
// (all second) and each channel is (first·(65536 − w) + second·w) >> 16,
// truncated.
#pragma once

#include <cstdint>

// Word views of pixel memory: they may alias any bytes and need no alignment.
typedef uint32_t NPixelWord32 __attribute__((may_alias, aligned(1)));
typedef uint16_t NPixelWord16 __attribute__((may_alias, aligned(1)));

// One channel of a mix.
inline uint32_t NMixChannel(uint32_t first, uint32_t second, uint32_t weight)
{
    return (first * (65536u - weight) + second * weight) >> 16;
}

// Two 16-bit values mixed channel by channel in the widening of T16.
template <class T16> inline uint16_t NMix16(uint16_t first, uint16_t second, uint32_t weight)
{
    uint32_t r1, g1, b1, r2, g2, b2;
    T16::unpack(first, r1, g1, b1);
    T16::unpack(second, r2, g2, b2);
    return T16::pack(NMixChannel(r1, r2, weight), NMixChannel(g1, g2, weight), NMixChannel(b1, b2, weight));
}

// Memory bytes R, G, B, A: the little-endian word R + (G<<8) + (B<<16) + (A<<24).
struct NColorRGBA32 {
    uint8_t r, g, b, a;

    static NColorRGBA32 withWord(uint32_t word)
    {
        return NColorRGBA32{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }
    uint32_t word() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
    bool operator==(const NColorRGBA32&) const = default;

    // Mixes the four bytes of two words; the byte order does not matter.
    static uint32_t mixWords(uint32_t first, uint32_t second, uint32_t weight)
    {
        // Two channels a 64-bit word, 32 bits apart: no product reaches the
        // next lane (255 · 65536 < 2^24).
        const uint64_t lanes = 0x000000FF000000FFull;
        uint64_t firstLow = (first & 0xFFu) | uint64_t(first & 0xFF0000u) << 16;
        uint64_t firstHigh = ((first >> 8) & 0xFFu) | uint64_t((first >> 8) & 0xFF0000u) << 16;
        uint64_t secondLow = (second & 0xFFu) | uint64_t(second & 0xFF0000u) << 16;
        uint64_t secondHigh = ((second >> 8) & 0xFFu) | uint64_t((second >> 8) & 0xFF0000u) << 16;
        uint64_t keep = 65536u - weight;
        uint64_t low = ((firstLow * keep + secondLow * weight) >> 16) & lanes;
        uint64_t high = ((firstHigh * keep + secondHigh * weight) >> 16) & lanes;
        return uint32_t(low) | uint32_t(low >> 16) | uint32_t(high) << 8 | uint32_t(high >> 16) << 8;
    }
    void assignMix(NColorRGBA32 first, NColorRGBA32 second, uint32_t weight)
    {
        *this = withWord(mixWords(first.word(), second.word(), weight));
    }
};

// Memory bytes B, G, R, A: the little-endian word B + (G<<8) + (R<<16) + (A<<24).
struct NColorBGRA32 {
    uint8_t b, g, r, a;

    static NColorBGRA32 withWord(uint32_t word)
    {
        return NColorBGRA32{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }
    uint32_t word() const { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24; }
    bool operator==(const NColorBGRA32&) const = default;
};

// A raw pixel already in the target bitmap's 32-bit layout.
struct NColor32 {
    uint32_t value;
};

// A raw pixel already in the target bitmap's 16-bit layout.
struct NColorRGB16 {
    uint16_t value;
};

// Red bits 0-2, green bits 3-5, blue bits 6-7.
struct NColorRGB8 {
    uint8_t value;

    uint32_t red8() const { return uint32_t(value & 7u) << 5; }
    uint32_t green8() const { return uint32_t((value >> 3) & 7u) << 5; }
    uint32_t blue8() const { return uint32_t(value >> 6) << 6; }
};

// Red bits 11-15, green bits 5-10, blue bits 0-4.
struct NColorRGB565 {
    uint16_t value;

    static uint16_t pack(uint32_t r, uint32_t g, uint32_t b)
    {
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    static void unpack(uint16_t v, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        uint32_t r5 = v >> 11, g6 = (v >> 5) & 63u, b5 = v & 31u;
        r = r5 << 3 | r5 >> 2;
        g = g6 << 2 | g6 >> 4;
        b = b5 << 3 | b5 >> 2;
    }
    // The 3-3-2 fields in the top bits of the red, green and blue fields.
    static uint16_t fromRGB8(NColorRGB8 c)
    {
        return uint16_t((c.value & 7u) << 13 | ((c.value >> 3) & 7u) << 8 | (c.value >> 6) << 3);
    }
    void assignMix(NColorRGB565 first, NColorRGB565 second, uint32_t weight)
    {
        value = NMix16<NColorRGB565>(first.value, second.value, weight);
    }
};

// Bit 15 zero, red bits 10-14, green bits 5-9, blue bits 0-4.
struct NColorRGB555 {
    uint16_t value;

    static uint16_t pack(uint32_t r, uint32_t g, uint32_t b)
    {
        return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    }
    static void unpack(uint16_t v, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        r = ((v >> 10) & 31u) << 3;
        g = ((v >> 5) & 31u) << 3;
        b = (v & 31u) << 3;
    }
    static uint16_t fromRGB8(NColorRGB8 c)
    {
        return uint16_t((c.value & 7u) << 12 | ((c.value >> 3) & 7u) << 7 | (c.value >> 6) << 3);
    }
    void assignMix(NColorRGB555 first, NColorRGB555 second, uint32_t weight)
    {
        value = NMix16<NColorRGB555>(first.value, second.value, weight);
    }
};

// Word-level conversions used by the pixel loops.
namespace NPixel {

// RGBA32 <-> BGRA32.
inline uint32_t swapRedBlue(uint32_t word)
{
    return (word & 0xFF00FF00u) | (word & 0xFFu) << 16 | ((word >> 16) & 0xFFu);
}

// A 32-bit word whose bytes 0, 1, 2 are red, green, blue (RGBA32) to a
// 16-bit value; alpha is dropped.
template <class T16> inline uint16_t fromRGBAWord(uint32_t word)
{
    return T16::pack(word & 0xFFu, (word >> 8) & 0xFFu, (word >> 16) & 0xFFu);
}
// The same from a word whose bytes 0, 1, 2 are blue, green, red (BGRA32).
template <class T16> inline uint16_t fromBGRAWord(uint32_t word)
{
    return T16::pack((word >> 16) & 0xFFu, (word >> 8) & 0xFFu, word & 0xFFu);
}
// A 16-bit value widened to an opaque RGBA32 word.
template <class T16> inline uint32_t toRGBAWord(uint16_t v)
{
    uint32_t r, g, b;
    T16::unpack(v, r, g, b);
    return r | g << 8 | b << 16 | 0xFF000000u;
}
// A 16-bit value widened to an opaque BGRA32 word.
template <class T16> inline uint32_t toBGRAWord(uint16_t v)
{
    uint32_t r, g, b;
    T16::unpack(v, r, g, b);
    return b | g << 8 | r << 16 | 0xFF000000u;
}

// A 3-3-2 value widened to an opaque RGBA32 word (no replication).
inline uint32_t rgb8ToRGBAWord(NColorRGB8 c) { return c.red8() | c.green8() << 8 | c.blue8() << 16 | 0xFF000000u; }

} // namespace NPixel
