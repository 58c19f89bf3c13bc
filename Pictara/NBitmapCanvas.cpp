#include "NBitmapCanvas.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "MBitmapReadOnly.h"
#include "NAttributedString.h"
#include "NAttributedStringEnumerator.h"
#include "NColor.h"
#include "NDebug.h"
#include "NFont.h"
#include "NMemoryManager.h"

N_DEFINE_CLASSNAME(NBitmapCanvas);

namespace {

bool is32Bit(NBitmapFormat format) { return format == NBitmapFormatRGBA32 || format == NBitmapFormatBGRA32; }

// The canvas bitmap's memory, fetched once per operation. Row y starts
// y × bytesPerRow bytes after base.
struct Surface {
    uint8_t* base;
    int64_t bytesPerRow;
    int64_t bytesPerPixel;
    int64_t width;
    int64_t height;
    NBitmapFormat format;

    uint8_t* at(int64_t x, int64_t y) const { return base + y * bytesPerRow + x * bytesPerPixel; }
};

Surface surfaceOf(NBitmap* bitmap)
{
    NAssert(bitmap, "Pictara: canvas without a bitmap");
    NIntSize size = bitmap->size();
    return Surface{static_cast<uint8_t*>(bitmap->pixels()), bitmap->bytesPerRow(), bitmap->bytesPerPixel(),
                   size.width, size.height, bitmap->format()};
}

void assertInside(const Surface& surface, NIntRect rect, const char* operation)
{
    NAssert(rect.origin.x >= 0 && rect.origin.y >= 0 && rect.size.width <= surface.width - rect.origin.x &&
                rect.size.height <= surface.height - rect.origin.y,
            "Pictara: %s: (%lld, %lld, %lld, %lld) is outside the %lldx%lld bitmap", operation,
            (long long)rect.origin.x, (long long)rect.origin.y, (long long)rect.size.width,
            (long long)rect.size.height, (long long)surface.width, (long long)surface.height);
}

bool isEmpty(NIntSize size) { return size.width <= 0 || size.height <= 0; }

// A block of the canvas bitmap addressed by a put, get or mask operation:
// asserted to lie inside the bitmap, nothing for an empty size.
struct Block {
    Surface surface;
    NIntRect rect;
    bool empty;

    Block(NBitmap* bitmap, NIntRect area, const char* operation) : surface{}, rect(area), empty(isEmpty(area.size))
    {
        NAssert(bitmap, "Pictara: canvas without a bitmap");
        if (empty)
            return;
        surface = surfaceOf(bitmap);
        assertInside(surface, area, operation);
    }
    Block(NBitmap* bitmap, NIntPoint at, NIntSize size, const char* operation)
        : Block(bitmap, NIntRect{at, size}, operation)
    {
    }

    uint8_t* row(int64_t y) const { return surface.at(rect.origin.x, rect.origin.y + y); }

    // op(bitmap row, caller row, width) for every row.
    template <class Op> void rows(const void* caller, uint64_t stride, Op op) const
    {
        const uint8_t* callerRow = static_cast<const uint8_t*>(caller);
        for (int64_t y = 0; y < rect.size.height; ++y, callerRow += stride)
            op(row(y), callerRow, rect.size.width);
    }
    // op(caller row, bitmap row, width) for every row.
    template <class Op> void rowsOut(void* caller, uint64_t stride, Op op) const
    {
        uint8_t* callerRow = static_cast<uint8_t*>(caller);
        for (int64_t y = 0; y < rect.size.height; ++y, callerRow += stride)
            op(callerRow, row(y), rect.size.width);
    }
};

// Points a surface at a copy of a read-only bitmap's memory and hands the
// copy back when it goes out of scope; does nothing for other bitmaps.
class ReadOnlyCopy {
public:
    ReadOnlyCopy(NBitmap* bitmap, Surface& surface) : m_readOnly(NQueryClass<MBitmapReadOnly>(bitmap)), m_copy(nullptr)
    {
        if (!m_readOnly)
            return;
        m_surface = surface;
        size_t length = size_t(bitmap->allocatedSize());
        m_copy = static_cast<uint8_t*>(NMalloc(length));
        memcpy(m_copy, surface.base, length);
        surface.base = m_copy;
    }
    ~ReadOnlyCopy()
    {
        if (!m_readOnly)
            return;
        m_readOnly->writePixels(m_copy, m_surface.width, m_surface.height, m_surface.bytesPerRow);
        NFree(m_copy);
    }
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

    bool active() const { return m_readOnly != nullptr; }

private:
    MBitmapReadOnly* m_readOnly;
    uint8_t* m_copy;
    Surface m_surface{};
};

// Row operations: (bitmap or caller row, the other row, pixel count). The
// conversion is a template argument so that it inlines into the loop.
template <uint32_t (*Convert)(uint32_t)> void map32to32(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    for (int64_t i = 0; i < count; ++i)
        to[i] = Convert(from[i]);
}
template <uint16_t (*Convert)(uint32_t)> void map32to16(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord16* to = reinterpret_cast<NPixelWord16*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    for (int64_t i = 0; i < count; ++i)
        to[i] = Convert(from[i]);
}
template <uint32_t (*Convert)(uint16_t)> void map16to32(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord16* from = reinterpret_cast<const NPixelWord16*>(source);
    for (int64_t i = 0; i < count; ++i)
        to[i] = Convert(from[i]);
}
void copy32(uint8_t* target, const uint8_t* source, int64_t count) { memcpy(target, source, size_t(count) * 4); }
void copy16(uint8_t* target, const uint8_t* source, int64_t count) { memcpy(target, source, size_t(count) * 2); }

uint64_t stride32(uint64_t stride) { return stride & ~uint64_t(3); }
uint64_t stride16(uint64_t stride) { return stride & ~uint64_t(1); }

// An RGBA32 word as a bitmap of the format stores it (16-bit values in the
// low half).
uint32_t storedValue(NBitmapFormat format, uint32_t rgba)
{
    switch (format) {
    case NBitmapFormatRGBA32:
        return rgba;
    case NBitmapFormatBGRA32:
        return NPixel::swapRedBlue(rgba);
    case NBitmapFormatRGB555:
        return NPixel::fromRGBAWord<NColorRGB555>(rgba);
    case NBitmapFormatRGB565:
        return NPixel::fromRGBAWord<NColorRGB565>(rgba);
    }
    return rgba;
}

// A 3-3-2 value as a bitmap of the format stores it.
uint32_t storedValue(NBitmapFormat format, NColorRGB8 color)
{
    switch (format) {
    case NBitmapFormatRGBA32:
        return NPixel::rgb8ToRGBAWord(color);
    case NBitmapFormatBGRA32:
        return NPixel::swapRedBlue(NPixel::rgb8ToRGBAWord(color));
    case NBitmapFormatRGB555:
        return NColorRGB555::fromRGB8(color);
    case NBitmapFormatRGB565:
        return NColorRGB565::fromRGB8(color);
    }
    return 0;
}

// Pixel words as template arguments (attributes of the word typedefs do not
// survive template arguments).
struct Pixel32 {
    typedef NPixelWord32 Word;
};
struct Pixel16 {
    typedef NPixelWord16 Word;
};

template <class P> void fillRows(const Surface& surface, NIntRect rect, uint32_t value)
{
    typedef typename P::Word Word;
    for (int64_t y = 0; y < rect.size.height; ++y) {
        Word* row = reinterpret_cast<Word*>(surface.at(rect.origin.x, rect.origin.y + y));
        for (int64_t x = 0; x < rect.size.width; ++x)
            row[x] = Word(value);
    }
}

void fillSurface(const Surface& surface, NIntRect rect, uint32_t value)
{
    if (surface.bytesPerPixel == 4)
        fillRows<Pixel32>(surface, rect, value);
    else
        fillRows<Pixel16>(surface, rect, value);
}

// The bit of pixel (j, i) of a block in the masks of the put-mask
// operations: with a stride, mask row i and bit j; without, bit i·w + j of
// one stream. Least significant bit first.
struct MaskBits {
    const unsigned char* mask;
    uint64_t stride;
    int64_t width;

    // The first bit of row i.
    void rowStart(int64_t i, const unsigned char*& bytes, int64_t& first) const
    {
        if (stride) {
            bytes = mask + uint64_t(i) * stride;
            first = 0;
        } else {
            bytes = mask;
            first = i * width;
        }
    }
    static bool bit(const unsigned char* bytes, int64_t k) { return (bytes[k >> 3] >> (k & 7)) & 1; }
};

// Set bits write the first value, clear bits the second.
template <class P> void putMaskTwo(const Block& block, const MaskBits& bits, uint32_t set, uint32_t clear)
{
    typedef typename P::Word Word;
    for (int64_t i = 0; i < block.rect.size.height; ++i) {
        const unsigned char* bytes;
        int64_t k;
        bits.rowStart(i, bytes, k);
        Word* row = reinterpret_cast<Word*>(block.row(i));
        for (int64_t j = 0; j < block.rect.size.width; ++j, ++k)
            row[j] = Word(MaskBits::bit(bytes, k) ? set : clear);
    }
}

// Set bits take the next colour through `convert`; returns the number taken.
template <class P, class Color, class Convert>
int putMaskBuffer(const Block& block, const MaskBits& bits, const Color* colors, Convert convert)
{
    typedef typename P::Word Word;
    const Color* next = colors;
    for (int64_t i = 0; i < block.rect.size.height; ++i) {
        const unsigned char* bytes;
        int64_t k;
        bits.rowStart(i, bytes, k);
        Word* row = reinterpret_cast<Word*>(block.row(i));
        for (int64_t j = 0; j < block.rect.size.width; ++j, ++k)
            if (MaskBits::bit(bytes, k))
                row[j] = Word(convert(*next++));
    }
    return int(next - colors);
}

} // namespace

NSmartPtr<NBitmapCanvas> NBitmapCanvas::canvasWithBitmap(NBitmap* bitmap) { return NNew<NBitmapCanvas>(bitmap); }

NSmartPtr<NBitmapCanvas> NBitmapCanvas::canvas() { return NNew<NBitmapCanvas>(); }

void NBitmapCanvas::clipRectToBounds(NIntRect& rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NIntSize size = m_bitmap->size();
    if (isEmpty(rect.size) || isEmpty(size)) {
        rect = NIntRect{NIntPoint{0, 0}, NIntSize{0, 0}};
        return;
    }
    rect = NIntRectIntersection(rect, NIntRect{NIntPoint{0, 0}, size});
}

// ------------------------------------------------------------------ puts

namespace {

// One row operation for each bitmap format, indexed by the format's value:
// (bitmap row, caller row, pixels) for puts, (caller row, bitmap row,
// pixels) for gets.
typedef void (*RowOperation)(uint8_t*, const uint8_t*, int64_t);
typedef RowOperation RowOperations[4];

RowOperation operationFor(const RowOperations& operations, NBitmapFormat format)
{
    NAssert(uint32_t(format) < 4 && operations[format], "Pictara: no pixel transfer for bitmap format %d",
            int(format));
    return operations[format];
}

// Writes a block; into an RGBA32 bitmap with `readOnlyRule`, through a copy
// when the bitmap is read-only.
void putBlock(NBitmap* bitmap, const char* operation, const void* pixels, NIntSize size, uint64_t stride,
              NIntPoint at, const RowOperations& operations, bool readOnlyRule = false)
{
    Block block(bitmap, at, size, operation);
    if (block.empty)
        return;
    RowOperation rowOperation = operationFor(operations, block.surface.format);
    if (readOnlyRule && block.surface.format == NBitmapFormatRGBA32) {
        ReadOnlyCopy readOnly(bitmap, block.surface);
        block.rows(pixels, stride, rowOperation);
        return;
    }
    block.rows(pixels, stride, rowOperation);
}

void getBlock(NBitmap* bitmap, const char* operation, NIntRect rect, void* pixels, uint64_t stride,
              const RowOperations& operations)
{
    Block block(bitmap, rect, operation);
    if (block.empty)
        return;
    block.rowsOut(pixels, stride, operationFor(operations, block.surface.format));
}

void row24(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    for (int64_t x = 0; x < count; ++x, source += 3)
        to[x] = uint32_t(source[0]) | uint32_t(source[1]) << 8 | uint32_t(source[2]) << 16 | 0xFF000000u;
}

template <NBitmapFormat Format> void rowRGB8(uint8_t* target, const uint8_t* source, int64_t count)
{
    if (is32Bit(Format)) {
        NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
        for (int64_t x = 0; x < count; ++x)
            to[x] = storedValue(Format, NColorRGB8{source[x]});
    } else {
        NPixelWord16* to = reinterpret_cast<NPixelWord16*>(target);
        for (int64_t x = 0; x < count; ++x)
            to[x] = uint16_t(storedValue(Format, NColorRGB8{source[x]}));
    }
}

} // namespace

void NBitmapCanvas::putPixelsRGBA32(const NColorRGBA32* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    static const RowOperations kOperations = {copy32, map32to16<NPixel::fromRGBAWord<NColorRGB555>>,
                                              map32to32<NPixel::swapRedBlue>,
                                              map32to16<NPixel::fromRGBAWord<NColorRGB565>>};
    putBlock(m_bitmap, "putPixelsRGBA32", pixels, size, stride32(stride), at, kOperations, true);
}

void NBitmapCanvas::putPixelsBGRA32(const NColorBGRA32* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    static const RowOperations kOperations = {map32to32<NPixel::swapRedBlue>,
                                              map32to16<NPixel::fromBGRAWord<NColorRGB555>>, copy32,
                                              map32to16<NPixel::fromBGRAWord<NColorRGB565>>};
    putBlock(m_bitmap, "putPixelsBGRA32", pixels, size, stride32(stride), at, kOperations);
}

template <class T16> void NBitmapCanvas::putPixelsRGB16(const T16* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    static const RowOperations kOperations = {map16to32<NPixel::toRGBAWord<T16>>, copy16,
                                              map16to32<NPixel::toBGRAWord<T16>>, copy16};
    putBlock(m_bitmap, "putPixelsRGB16", pixels, size, stride16(stride), at, kOperations);
}
template void NBitmapCanvas::putPixelsRGB16<NColorRGB555>(const NColorRGB555*, NIntSize, uint64_t, NIntPoint);
template void NBitmapCanvas::putPixelsRGB16<NColorRGB565>(const NColorRGB565*, NIntSize, uint64_t, NIntPoint);

void NBitmapCanvas::putPixels32(const NColor32* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    // 16-bit bitmaps take the words as RGBA32.
    static const RowOperations kOperations = {copy32, map32to16<NPixel::fromRGBAWord<NColorRGB555>>, copy32,
                                              map32to16<NPixel::fromRGBAWord<NColorRGB565>>};
    putBlock(m_bitmap, "putPixels32", pixels, size, stride32(stride), at, kOperations);
}

void NBitmapCanvas::putPixels24(const unsigned char* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NAssert(is32Bit(m_bitmap->format()), "putPixels24 only supports 32bit bitmaps");
    static const RowOperations kOperations = {row24, nullptr, row24, nullptr};
    putBlock(m_bitmap, "putPixels24", pixels, size, stride, at, kOperations);
}

void NBitmapCanvas::putPixelsRGB8(const NColorRGB8* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    static const RowOperations kOperations = {rowRGB8<NBitmapFormatRGBA32>, rowRGB8<NBitmapFormatRGB555>,
                                              rowRGB8<NBitmapFormatBGRA32>, rowRGB8<NBitmapFormatRGB565>};
    putBlock(m_bitmap, "putPixelsRGB8", pixels, size, stride, at, kOperations);
}

void NBitmapCanvas::putPixelsGrayscale4(const unsigned char* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    Block block(m_bitmap, at, size, "putPixelsGrayscale4");
    if (block.empty)
        return;
    NBitmapFormat format = block.surface.format;
    // The stored value of each of the 16 greys.
    uint32_t greys[16];
    for (uint32_t v = 0; v < 16; ++v) {
        if (is32Bit(format))
            greys[v] = v * 16 * 0x010101u | 0xFF000000u;
        else if (format == NBitmapFormatRGB555)
            greys[v] = (2 * v) << 10 | (2 * v) << 5 | 2 * v;
        else
            greys[v] = (2 * v) << 11 | (4 * v) << 5 | 2 * v;
    }
    auto nibble = [](const uint8_t* from, int64_t x) { return x & 1 ? from[x >> 1] & 15u : uint32_t(from[x >> 1] >> 4); };
    if (is32Bit(format)) {
        block.rows(pixels, stride, [&](uint8_t* to, const uint8_t* from, int64_t n) {
            NPixelWord32* words = reinterpret_cast<NPixelWord32*>(to);
            for (int64_t x = 0; x < n; ++x)
                words[x] = greys[nibble(from, x)];
        });
    } else {
        block.rows(pixels, stride, [&](uint8_t* to, const uint8_t* from, int64_t n) {
            NPixelWord16* words = reinterpret_cast<NPixelWord16*>(to);
            for (int64_t x = 0; x < n; ++x)
                words[x] = uint16_t(greys[nibble(from, x)]);
        });
    }
}

void NBitmapCanvas::putPixelsRGB1(const unsigned char* bits, NIntSize size, uint64_t stride, NIntPoint at,
                                  NColorRGBA32 foreground, NColorRGBA32 background, bool opaque)
{
    Block block(m_bitmap, at, size, "putPixelsRGB1");
    if (block.empty)
        return;
    NBitmapFormat format = block.surface.format;
    uint32_t set = storedValue(format, foreground.word());
    uint32_t clear = storedValue(format, background.word());
    auto write = [&](auto* words, const uint8_t* from, int64_t n) {
        for (int64_t x = 0; x < n; ++x) {
            if ((from[x >> 3] >> (7 - (x & 7))) & 1)
                words[x] = set;
            else if (opaque)
                words[x] = clear;
        }
    };
    if (is32Bit(format)) {
        block.rows(bits, stride, [&](uint8_t* to, const uint8_t* from, int64_t n) {
            write(reinterpret_cast<NPixelWord32*>(to), from, n);
        });
    } else {
        block.rows(bits, stride, [&](uint8_t* to, const uint8_t* from, int64_t n) {
            write(reinterpret_cast<NPixelWord16*>(to), from, n);
        });
    }
}

// ------------------------------------------------------------------ gets

void NBitmapCanvas::getPixelsRGB32(NIntRect rect, NColorRGBA32* pixels, uint64_t stride)
{
    static const RowOperations kOperations = {copy32, map16to32<NPixel::toRGBAWord<NColorRGB555>>, copy32,
                                              map16to32<NPixel::toRGBAWord<NColorRGB565>>};
    getBlock(m_bitmap, "getPixelsRGB32", rect, pixels, stride32(stride), kOperations);
}

void NBitmapCanvas::getPixelsBGR32(NIntRect rect, NColorBGRA32* pixels, uint64_t stride)
{
    static const RowOperations kOperations = {copy32, map16to32<NPixel::toBGRAWord<NColorRGB555>>, copy32,
                                              map16to32<NPixel::toBGRAWord<NColorRGB565>>};
    getBlock(m_bitmap, "getPixelsBGR32", rect, pixels, stride32(stride), kOperations);
}

template <class T16> void NBitmapCanvas::getPixelsRGB16(NIntRect rect, T16* pixels, uint64_t stride)
{
    static const RowOperations kOperations = {map32to16<NPixel::fromRGBAWord<T16>>, copy16,
                                              map32to16<NPixel::fromBGRAWord<T16>>, copy16};
    getBlock(m_bitmap, "getPixelsRGB16", rect, pixels, stride16(stride), kOperations);
}
template void NBitmapCanvas::getPixelsRGB16<NColorRGB555>(NIntRect, NColorRGB555*, uint64_t);
template void NBitmapCanvas::getPixelsRGB16<NColorRGB565>(NIntRect, NColorRGB565*, uint64_t);

NSmartPtr<NBitmap> NBitmapCanvas::bitmapWithSubrect(const NIntRect& rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NBitmapFormat format = m_bitmap->format();
    NSmartPtr<NBitmap> result = NBitmap::bitmapWithFormat(format);
    result->setSize(rect.size);
    void* target = result->pixels();
    uint64_t stride = uint64_t(result->bytesPerRow());
    switch (format) {
    case NBitmapFormatRGB565:
        getPixelsRGB16(rect, static_cast<NColorRGB565*>(target), stride);
        break;
    case NBitmapFormatRGB555:
        getPixelsRGB16(rect, static_cast<NColorRGB555*>(target), stride);
        break;
    default:
        getPixelsRGB32(rect, static_cast<NColorRGBA32*>(target), stride);
        break;
    }
    return result;
}

// ----------------------------------------------------------------- fills

void NBitmapCanvas::fillColorRGBA32(NColorRGBA32 color, NIntRect rect)
{
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    Surface surface = surfaceOf(m_bitmap);
    ReadOnlyCopy readOnly(m_bitmap, surface);
    NAssert(!readOnly.active() || surface.format == NBitmapFormatRGBA32,
            "Pictara: fillColorRGBA32: a read-only bitmap must be RGBA32");
    fillSurface(surface, rect, storedValue(surface.format, color.word()));
}

void NBitmapCanvas::fillColorBGRA32(NColorBGRA32 color, NIntRect rect)
{
    fillColorRGBA32(NColorRGBA32::withWord(NPixel::swapRedBlue(color.word())), rect);
}

void NBitmapCanvas::fillColor32(NColor32 color, NIntRect rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    if (!is32Bit(m_bitmap->format())) {
        fillColorRGBA32(NColorRGBA32::withWord(color.value), rect);
        return;
    }
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    fillRows<Pixel32>(surfaceOf(m_bitmap), rect, color.value);
}

template <class T16> void NBitmapCanvas::fillColorRGB16(T16 color, NIntRect rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    if (is32Bit(m_bitmap->format())) {
        fillColorRGBA32(NColorRGBA32::withWord(NPixel::toRGBAWord<T16>(color.value)), rect);
        return;
    }
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    fillRows<Pixel16>(surfaceOf(m_bitmap), rect, color.value);
}
template void NBitmapCanvas::fillColorRGB16<NColorRGB555>(NColorRGB555, NIntRect);
template void NBitmapCanvas::fillColorRGB16<NColorRGB565>(NColorRGB565, NIntRect);

void NBitmapCanvas::fillColorRGB8(NColorRGB8 color, NIntRect rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NBitmapFormat format = m_bitmap->format();
    if (is32Bit(format)) {
        fillColorRGBA32(NColorRGBA32::withWord(NPixel::rgb8ToRGBAWord(color)), rect);
        return;
    }
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    fillRows<Pixel16>(surfaceOf(m_bitmap), rect, storedValue(format, color));
}

void NBitmapCanvas::clearWithColor(NColor* color)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(color);
    m_bitmap->lock();
    fillColorRGBA32(color->rgba32(), NIntRect{NIntPoint{0, 0}, m_bitmap->size()});
    m_bitmap->unlock();
}

// ---------------------------------------------------------------- copies

void NBitmapCanvas::copyRect(NIntRect rect, NIntPoint to)
{
    Block from(m_bitmap, rect, "copyRect");
    if (from.empty)
        return;
    Block into(m_bitmap, to, rect.size, "copyRect");
    size_t length = size_t(rect.size.width * from.surface.bytesPerPixel);
    if (rect.origin.y < to.y) {
        for (int64_t y = rect.size.height - 1; y >= 0; --y)
            memmove(into.row(y), from.row(y), length);
    } else {
        for (int64_t y = 0; y < rect.size.height; ++y)
            memmove(into.row(y), from.row(y), length);
    }
}

void NBitmapCanvas::copy8x8(NIntPoint from, NIntPoint to)
{
    const NIntSize block8{8, 8};
    Block source(m_bitmap, from, block8, "copy8x8");
    Block target(m_bitmap, to, block8, "copy8x8");
    if (source.surface.bytesPerPixel == 2) {
        NAssert(uintptr_t(source.row(0)) % 4 == 0 && uintptr_t(target.row(0)) % 4 == 0 &&
                    source.surface.bytesPerRow % 4 == 0,
                "All must be aligned to ui32");
    }
    size_t length = size_t(8 * source.surface.bytesPerPixel);
    for (int64_t y = 0; y < 8; ++y)
        memmove(target.row(y), source.row(y), length);
}

// ----------------------------------------------------------------- masks

void NBitmapCanvas::fillAlphaBitmask(const unsigned char* mask, uint64_t stride, NIntSize size)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NAssert(is32Bit(m_bitmap->format()), "fillAlphaBitmask only supports alpha bitmaps");
    Block block(m_bitmap, NIntPoint{0, 0}, size, "fillAlphaBitmask");
    if (block.empty)
        return;
    block.rows(mask, stride, [](uint8_t* to, const uint8_t* bits, int64_t n) {
        for (int64_t x = 0; x < n; ++x)
            to[4 * x + 3] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    });
}

void NBitmapCanvas::putMaskColorRGB32_32(const unsigned char* mask, NColorRGBA32 set, NColorRGBA32 clear,
                                         NIntSize size, uint64_t stride, NIntPoint at)
{
    Block block(m_bitmap, at, size, "putMaskColorRGB32_32");
    if (block.empty)
        return;
    NAssert(block.surface.bytesPerPixel == 4, "Pictara: putMaskColorRGB32_32 needs a 32-bit bitmap");
    putMaskTwo<Pixel32>(block, MaskBits{mask, stride, size.width}, set.word(), clear.word());
}

void NBitmapCanvas::putMaskColorRGB16_16(const unsigned char* mask, NColorRGB16 set, NColorRGB16 clear,
                                         NIntSize size, uint64_t stride, NIntPoint at)
{
    Block block(m_bitmap, at, size, "putMaskColorRGB16_16");
    if (block.empty)
        return;
    NAssert(block.surface.bytesPerPixel == 2, "Pictara: putMaskColorRGB16_16 needs a 16-bit bitmap");
    putMaskTwo<Pixel16>(block, MaskBits{mask, stride, size.width}, set.value, clear.value);
}

namespace {

// Set mask bits take the next colour, as convert(format, colour) stores it.
template <class Color, class Convert>
void putMaskColors(NBitmap* bitmap, const char* operation, const unsigned char* mask, const Color* colors,
                   NIntSize size, uint64_t stride, NIntPoint at, int* used, Convert convert)
{
    Block block(bitmap, at, size, operation);
    int taken = 0;
    if (!block.empty) {
        MaskBits bits{mask, stride, size.width};
        NBitmapFormat format = block.surface.format;
        auto stored = [format, convert](Color color) { return convert(format, color); };
        if (is32Bit(format))
            taken = putMaskBuffer<Pixel32>(block, bits, colors, stored);
        else
            taken = putMaskBuffer<Pixel16>(block, bits, colors, stored);
    }
    if (used)
        *used = taken;
}

} // namespace

void NBitmapCanvas::putMaskColorBufferRGBA32(const unsigned char* mask, const NColorRGBA32* colors, NIntSize size,
                                             uint64_t stride, NIntPoint at, int* used)
{
    // Raw into both 32-bit layouts.
    putMaskColors(m_bitmap, "putMaskColorBufferRGBA32", mask, colors, size, stride, at, used,
                  [](NBitmapFormat format, NColorRGBA32 color) {
                      return is32Bit(format) ? color.word() : storedValue(format, color.word());
                  });
}

void NBitmapCanvas::putMaskColorBufferRGB8(const unsigned char* mask, const NColorRGB8* colors, NIntSize size,
                                           uint64_t stride, NIntPoint at, int* used)
{
    putMaskColors(m_bitmap, "putMaskColorBufferRGB8", mask, colors, size, stride, at, used,
                  [](NBitmapFormat format, NColorRGB8 color) { return storedValue(format, color); });
}

// --------------------------------------------------------- line filters

void NBitmapCanvas::resizeLine32Nearest(NColorRGBA32* target, const NColorRGBA32* source, int64_t count,
                                        int64_t step)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    int64_t position = 0;
    for (int64_t i = 0; i < count; ++i, position += step)
        to[i] = from[position >> 16];
}

void NBitmapCanvas::resizeLine32Linear(NColorRGBA32* target, const NColorRGBA32* source, int64_t count,
                                       int64_t step)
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

void NBitmapCanvas::resizeLine32Bilinear(NColorRGBA32* target, const NColorRGBA32* upper,
                                         const NColorRGBA32* lower, int64_t count, int64_t step, uint32_t weight)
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

template <class T16>
void NBitmapCanvas::resizeLine16Linear(T16* target, const T16* source, int64_t count, int64_t step)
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
void NBitmapCanvas::resizeLine16Bilinear(T16* target, const T16* upper, const T16* lower, int64_t count,
                                         int64_t step, uint32_t weight)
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
template void NBitmapCanvas::resizeLine16Bilinear<NColorRGB555>(NColorRGB555*, const NColorRGB555*,
                                                                const NColorRGB555*, int64_t, int64_t, uint32_t);
template void NBitmapCanvas::resizeLine16Bilinear<NColorRGB565>(NColorRGB565*, const NColorRGB565*,
                                                                const NColorRGB565*, int64_t, int64_t, uint32_t);

// ------------------------------------------------------- bitmap drawing

void NBitmapCanvas::drawBitmap(NBitmap* source, NIntPoint at)
{
    NParameterAssert(source);
    drawBitmap(source, NIntRect{NIntPoint{0, 0}, source->size()}, NIntRect{at, source->size()});
}

void NBitmapCanvas::drawBitmap(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(source);
    NBitmapFormat format = source->format();
    if (sourceRect.size.width == destinationRect.size.width && sourceRect.size.height == destinationRect.size.height) {
        if (isEmpty(sourceRect.size))
            return;
        Surface from = surfaceOf(source);
        assertInside(from, sourceRect, "drawBitmap");
        const uint8_t* first =
            from.base + ((sourceRect.origin.y * from.bytesPerRow) / from.bytesPerPixel + sourceRect.origin.x) *
                            from.bytesPerPixel;
        uint64_t stride = uint64_t(from.bytesPerRow);
        switch (format) {
        case NBitmapFormatRGBA32:
            putPixelsRGBA32(reinterpret_cast<const NColorRGBA32*>(first), sourceRect.size, stride,
                            destinationRect.origin);
            break;
        case NBitmapFormatBGRA32:
            putPixelsBGRA32(reinterpret_cast<const NColorBGRA32*>(first), sourceRect.size, stride,
                            destinationRect.origin);
            break;
        case NBitmapFormatRGB555:
            putPixelsRGB16(reinterpret_cast<const NColorRGB555*>(first), sourceRect.size, stride,
                           destinationRect.origin);
            break;
        case NBitmapFormatRGB565:
            putPixelsRGB16(reinterpret_cast<const NColorRGB565*>(first), sourceRect.size, stride,
                           destinationRect.origin);
            break;
        }
        return;
    }
    NAssert(format == m_bitmap->format(), "not impl");
    if (is32Bit(format))
        drawBitmapResize32(source, sourceRect, destinationRect);
    else
        drawBitmapResize16(source, sourceRect, destinationRect);
}

namespace {

// The scaling of a source rectangle into a destination rectangle, one
// destination row at a time from at most two source rows. The destination
// lies inside the canvas bitmap; the source rectangle may take any values.
struct ResizePlan {
    NIntRect used; // the source area sampled
    int64_t step;  // 16.16 columns per destination column
    bool empty;

    ResizePlan(NIntRect source, NIntRect destination, const Surface& from, const char* operation)
        : used{}, step(0), empty(true)
    {
        NIntPoint nearCorner = NIntRectProjection(destination, destination.origin, source);
        NIntPoint farCorner = NIntRectProjection(
            destination,
            NIntPoint{destination.origin.x + destination.size.width, destination.origin.y + destination.size.height},
            source);
        used = NIntRectIntersection(NMakeIntRectPoints(nearCorner, farCorner), source);
        if (isEmpty(used.size))
            return;
        NAssert(used.origin.x >= 0 && used.size.width <= from.width - used.origin.x,
                "Pictara: %s: source columns %lld (%lld of them) outside the source bitmap", operation,
                (long long)used.origin.x, (long long)used.size.width);
        empty = false;
        // 64-bit: wide sources overflow 32-bit 16.16 positions.
        step = destination.size.width == 1 ? 0 : ((used.size.width - 1) * 65536) / (destination.size.width - 1);
    }

    // The source row and the 16-bit weight of the row below it for
    // destination row i of h. Rows may lie outside the source bitmap (the
    // caller skips them) and beyond the 64-bit range (INT64_MAX then).
    void sourceRow(int64_t i, int64_t height, int64_t& row, uint32_t& weight) const
    {
        __extension__ typedef __int128 Wide;
        Wide fraction = height == 1 ? 0 : (Wide(used.size.height - 1) * i * 256) / (height - 1);
        Wide exact = (Wide(used.origin.y) * 256 + fraction) >> 8;
        row = exact > Wide(INT64_MAX) ? INT64_MAX : int64_t(exact);
        weight = uint32_t(fraction % 256) * 256;
    }
};

// The rows of 32-bit pixels mixed byte by byte: the same result as
// NColorRGBA32::assignMix, written so that it runs in vector registers
// ((t·(65536 − w) + b·w) >> 16 equals t + (((b − t)·w) >> 16)).
void mixRows32(NColorRGBA32* target, const NColorRGBA32* upper, const NColorRGBA32* lower, int64_t count,
               uint32_t weight)
{
    uint8_t* to = reinterpret_cast<uint8_t*>(target);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(upper);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(lower);
    const int32_t w = int32_t(weight);
    for (int64_t i = 0; i < count * 4; ++i)
        to[i] = uint8_t(a[i] + (((int32_t(b[i]) - int32_t(a[i])) * w) >> 16));
}

template <class T16>
void mixRows16(T16* target, const T16* upper, const T16* lower, int64_t count, uint32_t weight)
{
    for (int64_t i = 0; i < count; ++i)
        target[i].assignMix(upper[i], lower[i], weight);
}

// Source rows filtered horizontally to the destination width, the last two
// kept: when scaling up, neighbouring destination rows share them.
template <class Pixel> class FilteredRows {
public:
    FilteredRows(int64_t width) : m_width(width), m_rows{-1, -1}
    {
        m_lines[0] = static_cast<Pixel*>(NMalloc(size_t(2 * width) * sizeof(Pixel)));
        m_lines[1] = m_lines[0] + width;
    }
    ~FilteredRows() { NFree(m_lines[0]); }
    FilteredRows(const FilteredRows&) = delete;
    FilteredRows& operator=(const FilteredRows&) = delete;

    // Source row `row` filtered by `linear`, keeping the line of `keep`.
    template <class Linear>
    const Pixel* line(int64_t row, int64_t keep, const Pixel* source, int64_t step, Linear linear)
    {
        for (int slot = 0; slot < 2; ++slot)
            if (m_rows[slot] == row)
                return m_lines[slot];
        int slot = m_rows[0] == keep ? 1 : 0;
        linear(m_lines[slot], source, m_width, step);
        m_rows[slot] = row;
        return m_lines[slot];
    }

private:
    int64_t m_width;
    Pixel* m_lines[2];
    int64_t m_rows[2];
};

// Scales row by row: a destination row is the linear filter of its source
// row, mixed with the filtered row below by the vertical weight when that
// row exists (the bilinear filter, computed once per source row).
template <class Pixel, class Linear, class Mix>
void resizeRows(NBitmap* canvasBitmap, NBitmap* sourceBitmap, NIntRect sourceRect, NIntRect destination,
                Linear linear, Mix mix, const char* operation)
{
    NAssert(canvasBitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(sourceBitmap);
    if (isEmpty(destination.size))
        return;
    Surface target = surfaceOf(canvasBitmap);
    assertInside(target, destination, operation);
    Surface from = surfaceOf(sourceBitmap);
    ResizePlan plan(sourceRect, destination, from, operation);
    if (plan.empty)
        return;
    const int64_t width = destination.size.width;
    FilteredRows<Pixel> filtered(width);
    auto sourceLine = [&](int64_t row) { return reinterpret_cast<const Pixel*>(from.at(plan.used.origin.x, row)); };
    for (int64_t i = 0; i < destination.size.height; ++i) {
        int64_t row;
        uint32_t weight;
        plan.sourceRow(i, destination.size.height, row, weight);
        if (row < 0 || row >= from.height)
            continue; // no source row: the destination row stays
        Pixel* out = reinterpret_cast<Pixel*>(target.at(destination.origin.x, destination.origin.y + i));
        if (row + 1 < from.height && weight != 0) {
            const Pixel* upper = filtered.line(row, row + 1, sourceLine(row), plan.step, linear);
            const Pixel* lower = filtered.line(row + 1, row, sourceLine(row + 1), plan.step, linear);
            mix(out, upper, lower, width, weight);
        } else {
            // A zero weight takes nothing of the row below.
            linear(out, sourceLine(row), width, plan.step);
        }
    }
}

} // namespace

void NBitmapCanvas::drawBitmapResize32(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect)
{
    resizeRows<NColorRGBA32>(m_bitmap, source, sourceRect, destinationRect, resizeLine32Linear, mixRows32,
                             "drawBitmapResize32");
}

void NBitmapCanvas::drawBitmapResize16(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    if (m_bitmap->format() == NBitmapFormatRGB555)
        resizeRows<NColorRGB555>(m_bitmap, source, sourceRect, destinationRect, resizeLine16Linear<NColorRGB555>,
                                 mixRows16<NColorRGB555>, "drawBitmapResize16");
    else
        resizeRows<NColorRGB565>(m_bitmap, source, sourceRect, destinationRect, resizeLine16Linear<NColorRGB565>,
                                 mixRows16<NColorRGB565>, "drawBitmapResize16");
}

namespace {

// One of the three parts of a stretched row or column: destination
// positions [start, end) take source positions from `source` on, repeating
// a period of `period` positions (0: no repetition).
struct StretchPart {
    int64_t start;
    int64_t end;
    int64_t source;
    int64_t period;
};

// Copies the pixels of one row through the parts with the given pixel copy.
template <class CopyPixel>
void stretchRow(uint8_t* to, const uint8_t* from, int64_t toBytes, int64_t fromBytes, const StretchPart* parts,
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

// The same for bitmaps of one pixel size, in block moves: the borders are
// copied whole, and the band is copied once and then doubled in place.
void stretchRowBlocks(uint8_t* to, const uint8_t* from, int64_t bytes, const StretchPart* parts, int64_t width,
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
            stretchRow(to, from, bytes, bytes, single, width, sourceWidth, [bytes](uint8_t* t, const uint8_t* f) {
                memcpy(t, f, size_t(bytes));
            });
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

} // namespace

void NBitmapCanvas::drawBitmapStretched(NBitmap* source, NRect band)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(source);
    Surface target = surfaceOf(m_bitmap);
    Surface from = surfaceOf(source);
    ReadOnlyCopy readOnly(m_bitmap, target);
    const int64_t sw = from.width, sh = from.height, W = target.width, H = target.height;
    int64_t left = NTruncateToInt64(double(sw) * band.origin.x);
    int64_t top = NTruncateToInt64(double(sh) * band.origin.y);
    int64_t bandWidth = NTruncateToInt64(double(sw) * band.size.width);
    int64_t bandHeight = NTruncateToInt64(double(sh) * band.size.height);
    if (bandWidth < 1)
        bandWidth = 1;
    if (bandHeight < 1)
        bandHeight = 1;
    // Bands far outside the source (fractions of any size) are cut to where
    // the sums below cannot overflow.
    const int64_t kFar = int64_t(1) << 40;
    auto limit = [kFar](int64_t v) { return v < -kFar ? -kFar : v > kFar ? kFar : v; };
    left = limit(left);
    top = limit(top);
    bandWidth = limit(bandWidth);
    bandHeight = limit(bandHeight);
    NAssert(W >= sw && H >= sh, "destination bitmap smaller than source.");
    const int64_t stretchedWidth = W - sw + bandWidth, stretchedHeight = H - sh + bandHeight;

    // Columns: the left border, the repeated band, the right border.
    const StretchPart columns[3] = {
        {0, left, 0, 0},
        {left, left + stretchedWidth, left, bandWidth},
        {left + stretchedWidth, W, left + stretchedWidth - (W - sw), 0},
    };
    const int64_t toBytes = target.bytesPerPixel, fromBytes = from.bytesPerPixel;
    const bool equalBytes = toBytes == fromBytes;
    const bool widen = toBytes > fromBytes;

    for (int64_t i = 0; i < H; ++i) {
        int64_t sourceRow;
        if (i < top) {
            sourceRow = i;
        } else if (i < top + stretchedHeight) {
            int64_t j = i - top;
            if (j == 0 || j == stretchedHeight - 1)
                sourceRow = top + bandHeight - 1;
            else
                sourceRow = top + (j - 1) % bandHeight;
        } else {
            sourceRow = i - (H - sh);
        }
        if (sourceRow < 0 || sourceRow >= sh)
            continue;
        uint8_t* to = target.at(0, i);
        const uint8_t* fromRow = from.at(0, sourceRow);
        if (equalBytes) {
            stretchRowBlocks(to, fromRow, toBytes, columns, W, sw);
        } else if (widen) {
            // Two bytes copied, the last byte of the wider pixel set to 255.
            stretchRow(to, fromRow, toBytes, fromBytes, columns, W, sw, [](uint8_t* t, const uint8_t* f) {
                t[0] = f[0];
                t[1] = f[1];
                t[3] = 255;
            });
        } else {
            stretchRow(to, fromRow, toBytes, fromBytes, columns, W, sw, [](uint8_t* t, const uint8_t* f) {
                t[0] = f[0];
                t[1] = f[1];
            });
        }
    }
}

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
    return gatherBytes(
        divideLanes255(spreadBytes(pixel | 0xFF000000u) * alpha + spreadBytes(under) * (255u - alpha)));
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

template <bool Premultiplied> void blendRow(uint8_t* to, const uint8_t* over, int64_t count)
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

void NBitmapCanvas::drawBitmapAlphaOver(NBitmap* source, NIntPoint at, bool premultiplied)
{
    NAssert(source, "NBitmapCanvas::drawBitmapAlphaOver: NULL bitmap");
    NAssert(is32Bit(source->format()),
            "NBitmapCanvas::drawBitmapAlphaOver: source bitmap has inappropriate format, only RGBA32 / BGRA32 are "
            "supported");
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NAssert(is32Bit(m_bitmap->format()),
            "NBitmapCanvas::drawBitmapAlphaOver: destination bitmap has inappropriate format, only RGBA32 / BGRA32 "
            "are supported");
    Surface target = surfaceOf(m_bitmap);
    Surface from = surfaceOf(source);
    // The part of the source that lands inside the canvas bitmap.
    NIntRect placed = NIntRectIntersection(NIntRect{at, NIntSize{from.width, from.height}},
                                           NIntRect{NIntPoint{0, 0}, NIntSize{target.width, target.height}});
    if (isEmpty(placed.size))
        return;
    const int64_t skipX = placed.origin.x - at.x, skipY = placed.origin.y - at.y;
    for (int64_t y = 0; y < placed.size.height; ++y) {
        uint8_t* to = target.at(placed.origin.x, placed.origin.y + y);
        const uint8_t* over = from.at(skipX, skipY + y);
        if (premultiplied)
            blendRow<true>(to, over, placed.size.width);
        else
            blendRow<false>(to, over, placed.size.width);
    }
}

// ------------------------------------------------------------ vector and text drawing

NSize NBitmapCanvas::sizeOfString(NString* text, NFont* font)
{
    return sizeOfStringConstrainedToSize(text, font, NLineBreakModeClip, NSize{1000000, 1000000});
}

void NBitmapCanvas::drawAttributedStringAtPoint(NAttributedString* text, float x, float y)
{
    if (!m_drawing || !text)
        return;
    NSmartPtr<NString> string = text->string();
    NSmartPtr<NAttributedStringEnumerator> runs = text->enumerateAttributes();
    NTArray<double> widths;
    NRange range;
    while (NSmartPtr<NDictionary> attributes = runs->nextObject(range)) {
        NSmartPtr<NColor> foreground = attributes->objectForKey<NColor>(NSTR("CTForegroundColor"));
        NSmartPtr<NColor> background = attributes->objectForKey<NColor>(NSTR("CTBackgroundColor"));
        NSmartPtr<NFont> font = attributes->objectForKey<NFont>(NSTR("NSFont"));
        if (!font)
            continue;
        NSmartPtr<NString> runText = string->substringWithRange(range);
        double width = 0;
        float height;
        if (font->measureGlyphMetrics()) {
            width = font->widthOfW() * double(range.length);
            height = float(font->lineHeight());
        } else {
            m_drawing->glyphWidthsForString(runText, font, widths);
            for (uint64_t i = 0; i < widths.count(); ++i)
                width += widths[i];
            height = std::round(2 * font->descent() + font->capHeight());
        }
        if (background) {
            m_drawing->setFillColor(background);
            double top = std::round(double(y) - std::ceil(double(font->capHeight())));
            m_drawing->fillRect(
                NRect{NPoint{std::round(double(x)), top}, NSize{std::ceil(width), std::round(double(height))}});
        }
        if (foreground) {
            m_drawing->setTextColor(foreground);
            m_drawing->drawStringAtPoint(runText, font, x, y);
        }
        x = float(x + width);
    }
}
