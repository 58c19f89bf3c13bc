// The scaling filters, stretching and blending loops (NPixelKernels.h),
// and the canvas's line filters (NBitmapCanvas.h).
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "NBitmapCanvas.h"
#include "NPixelKernels.h"

// --------------------------------------------------------- line filters

void NBitmapCanvas::resizeLine32Nearest(NColorRGBA32* target, const NColorRGBA32* source, int64_t count, int64_t step)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    int64_t position = 0;
    for (int64_t i = 0; i < count; ++i, position += step)
        to[i] = from[position >> 16];
}

void NBitmapCanvas::resizeLine32Linear(NColorRGBA32* target, const NColorRGBA32* source, int64_t count, int64_t step)
{
    if (count <= 0)
        return;
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    int64_t position = 0;
    for (int64_t i = 0; i < count - 1; ++i, position += step) {
        int64_t k = position >> 16;
        uint32_t f = uint32_t(position & 0xFFFF);
        // A zero weight takes nothing of the next pixel and does not read
        // it: a source one pixel wide has none.
        to[i] = NColorRGBA32::mixWords(from[k], from[k + (f != 0)], f);
    }
    to[count - 1] = from[((count - 1) * step) >> 16];
}

void NBitmapCanvas::resizeLine32Bilinear(NColorRGBA32* target, const NColorRGBA32* upper, const NColorRGBA32* lower,
                                         int64_t count, int64_t step, uint32_t weight)
{
    if (count <= 0)
        return;
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord32* a = reinterpret_cast<const NPixelWord32*>(upper);
    const NPixelWord32* b = reinterpret_cast<const NPixelWord32*>(lower);
    int64_t position = 0;
    for (int64_t i = 0; i < count - 1; ++i, position += step) {
        int64_t k = position >> 16;
        uint32_t f = uint32_t(position & 0xFFFF);
        int64_t next = k + (f != 0); // read only when it weighs
        to[i] = NColorRGBA32::mixWords(NColorRGBA32::mixWords(a[k], a[next], f),
                                       NColorRGBA32::mixWords(b[k], b[next], f), weight);
    }
    int64_t k = ((count - 1) * step) >> 16;
    to[count - 1] = NColorRGBA32::mixWords(a[k], b[k], weight);
}

template <class T16> void NBitmapCanvas::resizeLine16Linear(T16* target, const T16* source, int64_t count, int64_t step)
{
    if (count <= 0)
        return;
    int64_t position = 0;
    for (int64_t i = 0; i < count - 1; ++i, position += step) {
        int64_t k = position >> 16;
        uint32_t f = uint32_t(position & 0xFFFF);
        target[i].assignMix(source[k], source[k + (f != 0)], f); // the next pixel only when it weighs
    }
    target[count - 1] = source[((count - 1) * step) >> 16];
}
template void NBitmapCanvas::resizeLine16Linear<NColorRGB555>(NColorRGB555*, const NColorRGB555*, int64_t, int64_t);
template void NBitmapCanvas::resizeLine16Linear<NColorRGB565>(NColorRGB565*, const NColorRGB565*, int64_t, int64_t);

template <class T16>
void NBitmapCanvas::resizeLine16Bilinear(T16* target, const T16* upper, const T16* lower, int64_t count, int64_t step,
                                         uint32_t weight)
{
    if (count <= 0)
        return;
    int64_t position = 0;
    for (int64_t i = 0; i < count - 1; ++i, position += step) {
        int64_t k = position >> 16;
        uint32_t f = uint32_t(position & 0xFFFF);
        int64_t next = k + (f != 0); // read only when it weighs
        T16 top, bottom;
        top.assignMix(upper[k], upper[next], f);
        bottom.assignMix(lower[k], lower[next], f);
        target[i].assignMix(top, bottom, weight);
    }
    int64_t k = ((count - 1) * step) >> 16;
    target[count - 1].assignMix(upper[k], lower[k], weight);
}
template void NBitmapCanvas::resizeLine16Bilinear<NColorRGB555>(NColorRGB555*, const NColorRGB555*, const NColorRGB555*,
                                                                int64_t, int64_t, uint32_t);
template void NBitmapCanvas::resizeLine16Bilinear<NColorRGB565>(NColorRGB565*, const NColorRGB565*, const NColorRGB565*,
                                                                int64_t, int64_t, uint32_t);

namespace NPixelKernels {

// --------------------------------------------------------------- scaling

// The rows of 32-bit pixels mixed byte by byte: the same result as
// NColorRGBA32::assignMix, written so that it runs in vector registers
// ((t·(65536 − w) + b·w) >> 16 equals t + (((b − t)·w) >> 16)).
void mixRows(NColorRGBA32* target, const NColorRGBA32* upper, const NColorRGBA32* lower, int64_t count, uint32_t weight)
{
    uint8_t* to = reinterpret_cast<uint8_t*>(target);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(upper);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(lower);
    const int32_t w = int32_t(weight);
    for (int64_t i = 0; i < count * 4; ++i)
        to[i] = uint8_t(a[i] + (((int32_t(b[i]) - int32_t(a[i])) * w) >> 16));
}

namespace {

template <class T16> void mixRows16Of(T16* target, const T16* upper, const T16* lower, int64_t count, uint32_t weight)
{
    for (int64_t i = 0; i < count; ++i)
        target[i].assignMix(upper[i], lower[i], weight);
}

} // namespace

void mixRows(NColorRGB555* target, const NColorRGB555* upper, const NColorRGB555* lower, int64_t count, uint32_t weight)
{
    mixRows16Of(target, upper, lower, count, weight);
}

void mixRows(NColorRGB565* target, const NColorRGB565* upper, const NColorRGB565* lower, int64_t count, uint32_t weight)
{
    mixRows16Of(target, upper, lower, count, weight);
}

// ------------------------------------------------------------ stretching

namespace {

// Copies the pixels of one row through the parts with the given pixel copy.
template <class CopyPixel>
void stretchRowPixels(uint8_t* to, const uint8_t* from, int64_t toBytes, int64_t fromBytes, const StretchPart* parts,
                      int64_t width, int64_t sourceWidth, CopyPixel copyPixel)
{
    for (int p = 0; p < 3; ++p) {
        const StretchPart& part = parts[p];
        int64_t end = part.end < width ? part.end : width;
        // Columns left of the bitmap are skipped, not walked through.
        int64_t first = part.start > 0 ? part.start : 0;
        int64_t phase = part.period && first > part.start ? (first - part.start) % part.period : 0;
        for (int64_t x = first; x < end; ++x) {
            int64_t column = part.period ? part.source + phase : part.source + (x - part.start);
            if (part.period && ++phase == part.period)
                phase = 0;
            if (x >= 0 && column >= 0 && column < sourceWidth)
                copyPixel(to + x * toBytes, from + column * fromBytes);
        }
    }
}

} // namespace

// The same for bitmaps of one pixel size, in block moves: the borders are
// copied whole, and the band is copied once and then doubled in place.
void stretchRow(uint8_t* to, const uint8_t* from, int64_t bytes, const StretchPart* parts, int64_t width,
                int64_t sourceWidth)
{
    for (int p = 0; p < 3; ++p) {
        const StretchPart& part = parts[p];
        int64_t start = part.start > 0 ? part.start : 0;
        int64_t end = part.end < width ? part.end : width;
        if (start >= end)
            continue;
        if (!part.period) {
            // Columns whose source column lies inside the source.
            int64_t shift = part.source - part.start;
            int64_t low = start > -shift ? start : -shift;
            int64_t high = end < sourceWidth - shift ? end : sourceWidth - shift;
            if (low < high)
                memcpy(to + low * bytes, from + (low + shift) * bytes, size_t((high - low) * bytes));
            continue;
        }
        if (start != part.start || part.source < 0 || part.source + part.period > sourceWidth) {
            const StretchPart single[3] = {part, {0, 0, 0, 0}, {0, 0, 0, 0}};
            stretchRowPixels(to, from, bytes, bytes, single, width, sourceWidth,
                             [bytes](uint8_t* t, const uint8_t* f) { memcpy(t, f, size_t(bytes)); });
            continue;
        }
        int64_t count = end - start;
        int64_t filled = count < part.period ? count : part.period;
        uint8_t* band = to + start * bytes;
        memcpy(band, from + part.source * bytes, size_t(filled * bytes));
        while (filled < count) {
            int64_t chunk = filled < count - filled ? filled : count - filled;
            memcpy(band + filled * bytes, band, size_t(chunk * bytes));
            filled += chunk;
        }
    }
}

void stretchRowWidening(uint8_t* target, const uint8_t* source, const StretchPart* parts, int64_t width,
                        int64_t sourceWidth)
{
    stretchRowPixels(target, source, 4, 2, parts, width, sourceWidth, [](uint8_t* t, const uint8_t* f) {
        t[0] = f[0];
        t[1] = f[1];
        t[3] = 255;
    });
}

void stretchRowNarrowing(uint8_t* target, const uint8_t* source, const StretchPart* parts, int64_t width,
                         int64_t sourceWidth)
{
    stretchRowPixels(target, source, 2, 4, parts, width, sourceWidth, [](uint8_t* t, const uint8_t* f) {
        t[0] = f[0];
        t[1] = f[1];
    });
}

// -------------------------------------------------------------- blending

namespace {

// The four bytes of a pixel in the four 16-bit lanes of a word, and back.
// Products of two bytes fit a lane, so one multiplication scales all four.
inline uint64_t spreadBytes(uint32_t pixel)
{
    uint64_t x = pixel;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & 0x00FF00FF00FF00FFull;
}
inline uint32_t gatherBytes(uint64_t lanes)
{
    lanes = (lanes | lanes >> 8) & 0x0000FFFF0000FFFFull;
    return uint32_t(lanes | lanes >> 16);
}
// Each lane x (at most 255 · 255) divided by 255, rounded down.
inline uint64_t divideLanes255(uint64_t x)
{
    const uint64_t bytes = 0x00FF00FF00FF00FFull;
    return ((x + 0x0001000100010001ull + ((x >> 8) & bytes)) >> 8) & bytes;
}

// Straight source over the destination: colour s·α + d·(1 − α); alpha
// α + d·(1 − α), computed as (255·α + d·(255 − α)) / 255.
inline uint32_t blendStraight(uint32_t pixel, uint32_t under)
{
    uint32_t alpha = pixel >> 24;
    return gatherBytes(divideLanes255(spreadBytes(pixel | 0xFF000000u) * alpha + spreadBytes(under) * (255u - alpha)));
}

// Premultiplied source over the destination: s + d·(1 − α) in every byte,
// sums above 255 clamped.
inline uint32_t blendPremultiplied(uint32_t pixel, uint32_t under)
{
    uint64_t sum = spreadBytes(pixel) + divideLanes255(spreadBytes(under) * (255u - (pixel >> 24)));
    uint64_t overflow = (sum >> 8) & 0x0001000100010001ull;
    return gatherBytes((sum | overflow * 0xFF) & 0x00FF00FF00FF00FFull);
}

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes, with the same arithmetic.
inline __m128i divideLanes255(__m128i x)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha in the four lanes of that pixel: pixels 0, 1 (low)
// and 2, 3 (high).
inline void spreadAlpha(__m128i pixels, __m128i& low, __m128i& high)
{
    __m128i alpha = _mm_srli_epi32(pixels, 24);
    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    low = _mm_unpacklo_epi32(alpha, alpha);
    high = _mm_unpackhi_epi32(alpha, alpha);
}

template <bool Premultiplied> int64_t blendRowVector(NPixelWord32* target, const NPixelWord32* source, int64_t count)
{
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int64_t x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + x));
        __m128i alphaLow, alphaHigh;
        spreadAlpha(over, alphaLow, alphaHigh);
        __m128i keepLow = _mm_sub_epi16(full, alphaLow), keepHigh = _mm_sub_epi16(full, alphaHigh);
        __m128i underLow = _mm_mullo_epi16(_mm_unpacklo_epi8(under, zero), keepLow);
        __m128i underHigh = _mm_mullo_epi16(_mm_unpackhi_epi8(under, zero), keepHigh);
        __m128i low, high;
        if (Premultiplied) {
            // The pack saturates: sums above 255 clamp.
            low = _mm_add_epi16(_mm_unpacklo_epi8(over, zero), divideLanes255(underLow));
            high = _mm_add_epi16(_mm_unpackhi_epi8(over, zero), divideLanes255(underHigh));
        } else {
            __m128i colours = _mm_or_si128(over, opaque);
            low = divideLanes255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(colours, zero), alphaLow), underLow));
            high =
                divideLanes255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(colours, zero), alphaHigh), underHigh));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_packus_epi16(low, high));
    }
    return x;
}
#endif

template <bool Premultiplied> void blendRowAs(uint8_t* to, const uint8_t* over, int64_t count)
{
    NPixelWord32* target = reinterpret_cast<NPixelWord32*>(to);
    const NPixelWord32* source = reinterpret_cast<const NPixelWord32*>(over);
    int64_t x = 0;
#if defined(__SSE2__)
    x = blendRowVector<Premultiplied>(target, source, count);
#endif
    for (; x < count; ++x)
        target[x] = Premultiplied ? blendPremultiplied(source[x], target[x]) : blendStraight(source[x], target[x]);
}

} // namespace

void blendRow(uint8_t* target, const uint8_t* source, int64_t count, bool premultiplied)
{
    if (premultiplied)
        blendRowAs<true>(target, source, count);
    else
        blendRowAs<false>(target, source, count);
}

} // namespace NPixelKernels
