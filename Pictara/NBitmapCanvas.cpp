// The canvas's bookkeeping: clipping, checks of the addressed areas against
// the bitmaps, read-only copies, and the choice of a pixel loop by format.
// The loops themselves are in internal/NPixelKernels*.cpp.
#include "NBitmapCanvas.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "MBitmapReadOnly.h"
#include "NAttributedString.h"
#include "NAttributedStringEnumerator.h"
#include "NColor.h"
#include "NDebug.h"
#include "NFont.h"
#include "NMemoryManager.h"
#include "NPixelKernels.h"

N_DEFINE_CLASSNAME(NBitmapCanvas);

using namespace NPixelKernels;

namespace {

// Both 32-bit layouts keep alpha in the same byte and differ only in the places of red and blue.
bool is32Bit(NBitmapFormat format) { return format == NBitmapFormatRGBA32 || format == NBitmapFormatBGRA32; }

// The canvas bitmap's memory, fetched once per operation. Row y starts
// y × bytesPerRow bytes after base.
struct Surface {
    // Stays usable only while the bitmap keeps its memory where it is. A ReadOnlyCopy may redirect
    // it to a temporary copy.
    uint8_t* base;
    int64_t bytesPerRow;
    int64_t bytesPerPixel;
    int64_t width;
    int64_t height;
    NBitmapFormat format;

    // Makes no range check, so the coordinates must have been clipped or passed through
    // assertInside first.
    uint8_t* at(int64_t x, int64_t y) const { return base + y * bytesPerRow + x * bytesPerPixel; }
    // The rectangle's pixels for the kernels.
    Rows rows(NIntRect rect) const
    {
        return Rows{at(rect.origin.x, rect.origin.y), bytesPerRow, bytesPerPixel, rect.size.width, rect.size.height};
    }
};

// Calls pixels(), so the caller must hold the bitmap's lock from here until it has finished with
// the surface.
Surface surfaceOf(NBitmap* bitmap)
{
    NAssert(bitmap, "Pictara: canvas without a bitmap");
    NIntSize size = bitmap->size();
    return Surface{static_cast<uint8_t*>(bitmap->pixels()),
                   bitmap->bytesPerRow(),
                   bitmap->bytesPerPixel(),
                   size.width,
                   size.height,
                   bitmap->format()};
}

void assertInside(const Surface& surface, NIntRect rect, const char* operation)
{
    // The sizes are compared with the room left after the origin, since adding origin and size
    // could overflow. In a bitmap 100 wide, x 90 with width 20 fails because 20 is more than 10. A
    // negative size would pass, which is why callers sort out empty sizes before they come here.
    NAssert(rect.origin.x >= 0 && rect.origin.y >= 0 && rect.size.width <= surface.width - rect.origin.x
                && rect.size.height <= surface.height - rect.origin.y,
            "Pictara: %s: (%lld, %lld, %lld, %lld) is outside the %lldx%lld bitmap", operation,
            (long long)rect.origin.x, (long long)rect.origin.y, (long long)rect.size.width, (long long)rect.size.height,
            (long long)surface.width, (long long)surface.height);
}

bool isEmpty(NIntSize size) { return size.width <= 0 || size.height <= 0; }

// A block of the canvas bitmap addressed by a put, get or mask operation:
// asserted to lie inside the bitmap, nothing for an empty size.
struct Block {
    Surface surface;
    NIntRect rect;
    bool empty;

    // A bitmap is required even for an empty area, but the position of an empty area is not
    // checked. The surface then stays zeroed, with a null base, so users of a block must look at
    // `empty` before they touch its rows.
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

    // y counts from the top of the block, not of the bitmap.
    uint8_t* row(int64_t y) const { return surface.at(rect.origin.x, rect.origin.y + y); }
    Rows rows() const { return surface.rows(rect); }

    // op(bitmap row, caller row, width) for every row.
    template <class Op> void rows(const void* caller, uint64_t stride, Op op) const
    {
        // The caller's rows advance by its own stride in bytes and start at its first row; only
        // the bitmap side is offset by the block's origin.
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
    // The surface is changed through the reference, so whatever draws through it afterwards writes
    // into the copy without knowing. The original is kept in m_surface because the destructor
    // needs its dimensions.
    ReadOnlyCopy(NBitmap* bitmap, Surface& surface) : m_readOnly(NQueryClass<MBitmapReadOnly>(bitmap)), m_copy(nullptr)
    {
        if (!m_readOnly)
            return;
        m_surface = surface;
        size_t length = size_t(bitmap->allocatedSize());
        m_copy = static_cast<uint8_t*>(NMalloc(length));
        // The whole pixel memory is copied, not just the area to be drawn, because the destructor
        // hands back the full width × height. Pixels that the operation does not touch must still
        // hold their old values then.
        memcpy(m_copy, surface.base, length);
        surface.base = m_copy;
    }
    ~ReadOnlyCopy()
    {
        if (!m_readOnly)
            return;
        // The result reaches the bitmap only here, so all drawing has to be finished before the
        // object leaves its scope. The redirected surface points at freed memory afterwards and
        // must not be used again.
        m_readOnly->writePixels(m_copy, m_surface.width, m_surface.height, m_surface.bytesPerRow);
        NFree(m_copy);
    }
    // A second object with the same m_copy would write it back and free it twice.
    ReadOnlyCopy(const ReadOnlyCopy&) = delete;
    ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

    bool active() const { return m_readOnly != nullptr; }

private:
    MBitmapReadOnly* m_readOnly;
    uint8_t* m_copy;
    Surface m_surface{};
};

// Strides are rounded down to whole pixels so that each caller row starts on a pixel boundary
// relative to the first: stride32(415) gives 412 and stride16(415) gives 414.
uint64_t stride32(uint64_t stride) { return stride & ~uint64_t(3); }
uint64_t stride16(uint64_t stride) { return stride & ~uint64_t(1); }

} // namespace

NSmartPtr<NBitmapCanvas> NBitmapCanvas::canvasWithBitmap(NBitmap* bitmap) { return NNew<NBitmapCanvas>(bitmap); }

// The pixel operations assert that there is a bitmap, so a canvas made this way needs one before
// it can draw pixels.
NSmartPtr<NBitmapCanvas> NBitmapCanvas::canvas() { return NNew<NBitmapCanvas>(); }

// Changes the caller's rectangle in place. In a 100x50 bitmap, origin (-5, 10) with size 20x20
// becomes origin (0, 10) with size 15x20. An empty rectangle or an empty bitmap gives the zero
// rectangle, so callers test the size afterwards and return early.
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

RowOperation operationFor(const RowOperations& operations, NBitmapFormat format)
{
    // The cast turns a negative format into a large number, so one comparison covers both ends of
    // the table before it is indexed. A null entry means that the table has no transfer for that
    // format.
    NAssert(uint32_t(format) < 4 && operations[format], "Pictara: no pixel transfer for bitmap format %d", int(format));
    return operations[format];
}

// Writes a block; into an RGBA32 bitmap with `readOnlyRule`, through a copy
// when the bitmap is read-only.
void putBlock(NBitmap* bitmap, const char* operation, const void* pixels, NIntSize size, uint64_t stride, NIntPoint at,
              const RowOperations& operations, bool readOnlyRule = false)
{
    Block block(bitmap, at, size, operation);
    if (block.empty)
        return;
    // The row function is chosen once per block, so the format is not looked at again for each
    // row.
    RowOperation rowOperation = operationFor(operations, block.surface.format);
    if (readOnlyRule && block.surface.format == NBitmapFormatRGBA32) {
        // Redirects the surface inside `block`, so the same rows() call below writes into the
        // copy. The braces matter: the copy is written back when this scope ends, while `block`
        // still exists.
        ReadOnlyCopy readOnly(bitmap, block.surface);
        block.rows(pixels, stride, rowOperation);
        return;
    }
    block.rows(pixels, stride, rowOperation);
}

void getBlock(NBitmap* bitmap, const char* operation, NIntRect rect, void* pixels, uint64_t stride,
              const RowOperations& operations)
{
    // The rectangle is asserted rather than clipped, so a caller's buffer is either filled for the
    // full size asked for or, for an empty size, left alone.
    Block block(bitmap, rect, operation);
    if (block.empty)
        return;
    block.rowsOut(pixels, stride, operationFor(operations, block.surface.format));
}

} // namespace

void NBitmapCanvas::putPixelsRGBA32(const NColorRGBA32* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    putBlock(m_bitmap, "putPixelsRGBA32", pixels, size, stride32(stride), at, kPutRGBA32, true);
}

void NBitmapCanvas::putPixelsBGRA32(const NColorBGRA32* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    putBlock(m_bitmap, "putPixelsBGRA32", pixels, size, stride32(stride), at, kPutBGRA32);
}

// The source type selects the table and the bitmap's format then selects the row function within
// it, so one body serves both 16-bit pixel types.
template <class T16> void NBitmapCanvas::putPixelsRGB16(const T16* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    putBlock(m_bitmap, "putPixelsRGB16", pixels, size, stride16(stride), at,
             std::is_same_v<T16, NColorRGB555> ? kPutRGB555 : kPutRGB565);
}
// The template's body is visible only in this source file, so these instantiations are what other
// files link against. Another pixel type needs its own line here, as it does for the gets and
// fills below.
template void NBitmapCanvas::putPixelsRGB16<NColorRGB555>(const NColorRGB555*, NIntSize, uint64_t, NIntPoint);
template void NBitmapCanvas::putPixelsRGB16<NColorRGB565>(const NColorRGB565*, NIntSize, uint64_t, NIntPoint);

void NBitmapCanvas::putPixels32(const NColor32* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    // 16-bit bitmaps take the words as RGBA32.
    putBlock(m_bitmap, "putPixels32", pixels, size, stride32(stride), at, kPut32);
}

void NBitmapCanvas::putPixels24(const unsigned char* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    // The format is read before putBlock makes its own check for a bitmap, so the check is needed
    // here as well. The format is asserted even when the size is empty.
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NAssert(is32Bit(m_bitmap->format()), "putPixels24 only supports 32bit bitmaps");
    // The stride goes through unrounded: rows of 3-byte pixels need not be a multiple of 4 bytes
    // long, for example 5 pixels in 15 bytes.
    putBlock(m_bitmap, "putPixels24", pixels, size, stride, at, kPut24);
}

void NBitmapCanvas::putPixelsRGB8(const NColorRGB8* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    putBlock(m_bitmap, "putPixelsRGB8", pixels, size, stride, at, kPutRGB8);
}

void NBitmapCanvas::putPixelsGrayscale4(const unsigned char* pixels, NIntSize size, uint64_t stride, NIntPoint at)
{
    Block block(m_bitmap, at, size, "putPixelsGrayscale4");
    if (block.empty)
        return;
    NBitmapFormat format = block.surface.format;
    // The stored value of each of the 16 greys.
    uint32_t greys[16];
    // Converting the 16 possible greys once leaves a table lookup per pixel. Grey 15 becomes
    // 0xFFF0F0F0 in a 32-bit bitmap, the same for both layouts because red and blue are equal. In
    // the 16-bit formats it becomes 30 of 31 for the five-bit channels and 60 of 63 for the
    // six-bit green of RGB565.
    for (uint32_t v = 0; v < 16; ++v) {
        if (is32Bit(format))
            greys[v] = v * 16 * 0x010101u | 0xFF000000u;
        else if (format == NBitmapFormatRGB555)
            greys[v] = (2 * v) << 10 | (2 * v) << 5 | 2 * v;
        else
            greys[v] = (2 * v) << 11 | (4 * v) << 5 | 2 * v;
    }
    const int64_t bytesPerPixel = block.surface.bytesPerPixel;
    block.rows(pixels, stride,
               [&](uint8_t* to, const uint8_t* from, int64_t n) { putGrey4Row(to, bytesPerPixel, from, n, greys); });
}

void NBitmapCanvas::putPixelsRGB1(const unsigned char* bits, NIntSize size, uint64_t stride, NIntPoint at,
                                  NColorRGBA32 foreground, NColorRGBA32 background, bool opaque)
{
    Block block(m_bitmap, at, size, "putPixelsRGB1");
    if (block.empty)
        return;
    NBitmapFormat format = block.surface.format;
    // Both colours are converted to the bitmap's own representation before the loop, so the row
    // function needs only the pixel size and not the format.
    uint32_t set = storedValue(format, foreground.word());
    uint32_t clear = storedValue(format, background.word());
    const int64_t bytesPerPixel = block.surface.bytesPerPixel;
    block.rows(bits, stride, [&](uint8_t* to, const uint8_t* from, int64_t n) {
        putBitsRow(to, bytesPerPixel, from, n, set, clear, opaque);
    });
}

// ------------------------------------------------------------------ gets

void NBitmapCanvas::getPixelsRGB32(NIntRect rect, NColorRGBA32* pixels, uint64_t stride)
{
    getBlock(m_bitmap, "getPixelsRGB32", rect, pixels, stride32(stride), kGetRGB32);
}

void NBitmapCanvas::getPixelsBGR32(NIntRect rect, NColorBGRA32* pixels, uint64_t stride)
{
    getBlock(m_bitmap, "getPixelsBGR32", rect, pixels, stride32(stride), kGetBGR32);
}

template <class T16> void NBitmapCanvas::getPixelsRGB16(NIntRect rect, T16* pixels, uint64_t stride)
{
    // The caller's pixel type selects the table, and getBlock then picks the entry for the
    // bitmap's format.
    getBlock(m_bitmap, "getPixelsRGB16", rect, pixels, stride16(stride),
             std::is_same_v<T16, NColorRGB555> ? kGetRGB555 : kGetRGB565);
}
template void NBitmapCanvas::getPixelsRGB16<NColorRGB555>(NIntRect, NColorRGB555*, uint64_t);
template void NBitmapCanvas::getPixelsRGB16<NColorRGB565>(NIntRect, NColorRGB565*, uint64_t);

// The rectangle is not clipped: the get it ends in asserts that it lies inside the bitmap. The new
// bitmap's own row length serves as the stride, so any padding it adds to its rows is respected.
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
    // After clipping, the rectangle is either empty or inside the bitmap, so the fill needs no
    // further check. This is how fills differ from puts, which assert their area instead.
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    Surface surface = surfaceOf(m_bitmap);
    // Made only once there is something to fill, since for a read-only bitmap it costs a copy of
    // the whole pixel memory and a write back.
    ReadOnlyCopy readOnly(m_bitmap, surface);
    NAssert(!readOnly.active() || surface.format == NBitmapFormatRGBA32,
            "Pictara: fillColorRGBA32: a read-only bitmap must be RGBA32");
    fill(surface.rows(rect), storedValue(surface.format, color.word()));
}

void NBitmapCanvas::fillColorBGRA32(NColorBGRA32 color, NIntRect rect)
{
    // Red and blue change places to give the RGBA word that fillColorRGBA32 expects; clipping and
    // conversion to the bitmap's format happen there.
    fillColorRGBA32(NColorRGBA32::withWord(NPixel::swapRedBlue(color.word())), rect);
}

void NBitmapCanvas::fillColor32(NColor32 color, NIntRect rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    // A 16-bit bitmap cannot hold the word as it is, so it is taken as RGBA32 and converted. A
    // 32-bit bitmap gets the word unchanged, in either layout, with no exchange of red and blue.
    if (!is32Bit(m_bitmap->format())) {
        fillColorRGBA32(NColorRGBA32::withWord(color.value), rect);
        return;
    }
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    fill(surfaceOf(m_bitmap).rows(rect), color.value);
}

template <class T16> void NBitmapCanvas::fillColorRGB16(T16 color, NIntRect rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    // A 32-bit bitmap needs the colour widened first. fillColorRGBA32 then arranges the channels
    // for the layout and takes care of read-only bitmaps.
    if (is32Bit(m_bitmap->format())) {
        fillColorRGBA32(NColorRGBA32::withWord(NPixel::toRGBAWord<T16>(color.value)), rect);
        return;
    }
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    fill(surfaceOf(m_bitmap).rows(rect), color.value);
}
template void NBitmapCanvas::fillColorRGB16<NColorRGB555>(NColorRGB555, NIntRect);
template void NBitmapCanvas::fillColorRGB16<NColorRGB565>(NColorRGB565, NIntRect);

void NBitmapCanvas::fillColorRGB8(NColorRGB8 color, NIntRect rect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NBitmapFormat format = m_bitmap->format();
    // The two paths convert differently: 32-bit bitmaps go through an RGBA word, while 16-bit ones
    // get their stored value straight from the three channels.
    if (is32Bit(format)) {
        fillColorRGBA32(NColorRGBA32::withWord(NPixel::rgb8ToRGBAWord(color)), rect);
        return;
    }
    clipRectToBounds(rect);
    if (isEmpty(rect.size))
        return;
    fill(surfaceOf(m_bitmap).rows(rect), storedValue(format, color));
}

void NBitmapCanvas::clearWithColor(NColor* color)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(color);
    // Takes the lock itself, whereas the puts, gets and other fills here leave locking to their
    // caller. As locks nest, calling it with the lock already held is fine.
    m_bitmap->lock();
    fillColorRGBA32(color->rgba32(), NIntRect{NIntPoint{0, 0}, m_bitmap->size()});
    m_bitmap->unlock();
}

// ---------------------------------------------------------------- copies

void NBitmapCanvas::copyRect(NIntRect rect, NIntPoint to)
{
    // An empty rectangle returns before the target is examined, so a target outside the bitmap
    // matters only when there is something to copy.
    Block from(m_bitmap, rect, "copyRect");
    if (from.empty)
        return;
    Block into(m_bitmap, to, rect.size, "copyRect");
    size_t length = size_t(rect.size.width * from.surface.bytesPerPixel);
    // Source and target may overlap, so the row order keeps unread rows from being overwritten.
    // Moving rows 0 to 3 down to 2 to 5 starts with row 3 to 5; going from the top, row 0 would
    // replace row 2 before it was read. On equal y a row overlaps only itself, which memmove
    // handles.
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
    // For 16-bit pixels both blocks must start on a 4-byte boundary and the row length must keep
    // them there. With an aligned bitmap row, x 4 is at byte 8 and passes, while x 3 is at byte 6
    // and fails; x therefore has to be even.
    if (source.surface.bytesPerPixel == 2) {
        NAssert(uintptr_t(source.row(0)) % 4 == 0 && uintptr_t(target.row(0)) % 4 == 0
                    && source.surface.bytesPerRow % 4 == 0,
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
    // The mask is laid over the bitmap from its top left corner and may be smaller than the
    // bitmap, but not larger. Pixels beyond the given size are not visited.
    Block block(m_bitmap, NIntPoint{0, 0}, size, "fillAlphaBitmask");
    if (block.empty)
        return;
    block.rows(mask, stride, fillAlphaRow);
}

void NBitmapCanvas::putMaskColorRGB32_32(const unsigned char* mask, NColorRGBA32 set, NColorRGBA32 clear, NIntSize size,
                                         uint64_t stride, NIntPoint at)
{
    Block block(m_bitmap, at, size, "putMaskColorRGB32_32");
    if (block.empty)
        return;
    // putMaskTwo is not told the format, so the two words go over as given and only the pixel size
    // is checked. putPixelsRGB1, in contrast, converts its colours to the bitmap's format.
    NAssert(block.surface.bytesPerPixel == 4, "Pictara: putMaskColorRGB32_32 needs a 32-bit bitmap");
    putMaskTwo(block.rows(), MaskBits{mask, stride, size.width}, set.word(), clear.word());
}

void NBitmapCanvas::putMaskColorRGB16_16(const unsigned char* mask, NColorRGB16 set, NColorRGB16 clear, NIntSize size,
                                         uint64_t stride, NIntPoint at)
{
    Block block(m_bitmap, at, size, "putMaskColorRGB16_16");
    if (block.empty)
        return;
    // NColorRGB16 does not say which 16-bit format it holds, so the caller passes values already
    // in the format of the bitmap.
    NAssert(block.surface.bytesPerPixel == 2, "Pictara: putMaskColorRGB16_16 needs a 16-bit bitmap");
    putMaskTwo(block.rows(), MaskBits{mask, stride, size.width}, set.value, clear.value);
}

namespace {

// Set mask bits take the next colour, as the bitmap's format stores it.
template <class Color>
void putMaskColors(NBitmap* bitmap, const char* operation, const unsigned char* mask, const Color* colors,
                   NIntSize size, uint64_t stride, NIntPoint at, int* used)
{
    Block block(bitmap, at, size, operation);
    // An empty area reports 0 colours used instead of leaving the caller's counter unset.
    // Otherwise the count is the kernel's, and it tells the caller how far its colour list has
    // been consumed. `used` may be null.
    int taken = 0;
    if (!block.empty)
        taken = putMaskColours(block.rows(), block.surface.format, MaskBits{mask, stride, size.width}, colors);
    if (used)
        *used = taken;
}

} // namespace

void NBitmapCanvas::putMaskColorBufferRGBA32(const unsigned char* mask, const NColorRGBA32* colors, NIntSize size,
                                             uint64_t stride, NIntPoint at, int* used)
{
    // Raw into both 32-bit layouts.
    putMaskColors(m_bitmap, "putMaskColorBufferRGBA32", mask, colors, size, stride, at, used);
}

void NBitmapCanvas::putMaskColorBufferRGB8(const unsigned char* mask, const NColorRGB8* colors, NIntSize size,
                                           uint64_t stride, NIntPoint at, int* used)
{
    putMaskColors(m_bitmap, "putMaskColorBufferRGB8", mask, colors, size, stride, at, used);
}

// ------------------------------------------------------- bitmap drawing

void NBitmapCanvas::drawBitmap(NBitmap* source, NIntPoint at)
{
    NParameterAssert(source);
    // Equal source and destination sizes lead to the unscaled path of the overload below, which
    // can convert between formats.
    drawBitmap(source, NIntRect{NIntPoint{0, 0}, source->size()}, NIntRect{at, source->size()});
}

void NBitmapCanvas::drawBitmap(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(source);
    NBitmapFormat format = source->format();
    // Only the sizes decide between copying and scaling. The copy goes through the puts, so source
    // and canvas may differ in format, but the destination must lie inside the canvas because puts
    // do not clip.
    if (sourceRect.size.width == destinationRect.size.width && sourceRect.size.height == destinationRect.size.height) {
        if (isEmpty(sourceRect.size))
            return;
        Surface from = surfaceOf(source);
        assertInside(from, sourceRect, "drawBitmap");
        // The row offset is first brought down to whole pixels and x is added in pixels. For y 2,
        // x 3, rows of 416 bytes and 4-byte pixels this is (832 / 4 + 3) × 4 = 844 bytes after the
        // base.
        const uint8_t* first = from.base
            + ((sourceRect.origin.y * from.bytesPerRow) / from.bytesPerPixel + sourceRect.origin.x)
                * from.bytesPerPixel;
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
    // Scaling reads and writes one pixel type and has no conversion step, so both bitmaps must
    // have the same format.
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
        // Two opposite corners of the destination are projected into the source. The rectangle
        // they span, cut to the source rectangle, is the area to sample.
        NIntPoint nearCorner = NIntRectProjection(destination, destination.origin, source);
        NIntPoint farCorner = NIntRectProjection(
            destination,
            NIntPoint{destination.origin.x + destination.size.width, destination.origin.y + destination.size.height},
            source);
        used = NIntRectIntersection(NMakeIntRectPoints(nearCorner, farCorner), source);
        if (isEmpty(used.size))
            return;
        // Only the columns are asserted here, because a whole line is filtered without further
        // column checks. Rows outside the source are allowed: resizeRows tests each one and skips
        // it.
        NAssert(used.origin.x >= 0 && used.size.width <= from.width - used.origin.x,
                "Pictara: %s: source columns %lld (%lld of them) outside the source bitmap", operation,
                (long long)used.origin.x, (long long)used.size.width);
        // The step spreads the used columns over the destination. For 5 used columns and 9
        // destination columns it is 4 × 65536 / 8 = 32768, half a column, so eight steps cover the
        // four columns between the first and the last. A single destination column would mean
        // dividing by zero and gets step 0.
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
        // The position is kept in 1/256 rows. With 3 used rows and 5 destination rows, i = 1 gives
        // 2 × 1 × 256 / 4 = 128: row 0 of the area with weight 32768, half of the row below. The
        // last row, i = 4, gives exactly 512: row 2 with weight 0, so nothing below the area is
        // mixed in. The 128-bit type keeps the product from overflowing.
        Wide fraction = height == 1 ? 0 : (Wide(used.size.height - 1) * i * 256) / (height - 1);
        Wide exact = (Wide(used.origin.y) * 256 + fraction) >> 8;
        // INT64_MAX is at or beyond any bitmap height, so the caller skips such a row before it
        // computes row + 1.
        row = exact > Wide(INT64_MAX) ? INT64_MAX : int64_t(exact);
        weight = uint32_t(fraction % 256) * 256;
    }
};

// The kernels' mix of two rows, for each pixel type.
const auto kMixRows = [](auto* target, const auto* upper, const auto* lower, int64_t count, uint32_t weight) {
    mixRows(target, upper, lower, count, weight);
};

// Source rows filtered horizontally to the destination width, the last two
// kept: when scaling up, neighbouring destination rows share them.
template <class Pixel> class FilteredRows {
public:
    // -1 marks a slot as unused. It cannot be mistaken for a real row because resizeRows skips
    // negative rows before asking for a line.
    FilteredRows(int64_t width) : m_width(width), m_rows{-1, -1}
    {
        // Both lines share one allocation that the first pointer owns, so the destructor frees
        // only that one.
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
        // A line is recognised by its row number alone. The source bitmap, first column, step and
        // filter must therefore stay the same for the life of the object.
        for (int slot = 0; slot < 2; ++slot)
            if (m_rows[slot] == row)
                return m_lines[slot];
        // The slot that does not hold `keep` is overwritten. After rows 4 and 5 have filled slots
        // 0 and 1, the pair 5 and 6 finds row 5 in slot 1 and puts row 6 in slot 0. Without
        // `keep`, fetching the second row of a pair could destroy the line just returned for the
        // first.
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
void resizeRows(NBitmap* canvasBitmap, NBitmap* sourceBitmap, NIntRect sourceRect, NIntRect destination, Linear linear,
                Mix mix, const char* operation)
{
    NAssert(canvasBitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(sourceBitmap);
    // Has to come before assertInside, which does not catch negative sizes, and before the line
    // buffers are sized by the width.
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
    // Lines start at the first used column, so position 0 of the horizontal filter is that column.
    // The row has to be checked against the source height before this is called.
    auto sourceLine = [&](int64_t row) { return reinterpret_cast<const Pixel*>(from.at(plan.used.origin.x, row)); };
    for (int64_t i = 0; i < destination.size.height; ++i) {
        int64_t row;
        uint32_t weight;
        plan.sourceRow(i, destination.size.height, row, weight);
        if (row < 0 || row >= from.height)
            continue; // no source row: the destination row stays
        Pixel* out = reinterpret_cast<Pixel*>(target.at(destination.origin.x, destination.origin.y + i));
        // Mixing needs a row below and a nonzero weight. Otherwise the line is filtered straight
        // into the canvas, which saves the mixing step and leaves the cached lines as they are.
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
    // NColorRGBA32 serves as the pixel type for both 32-bit layouts. drawBitmap has asserted equal
    // formats before it calls this, and resizeRows itself compares none.
    resizeRows<NColorRGBA32>(m_bitmap, source, sourceRect, destinationRect, resizeLine32Linear, kMixRows,
                             "drawBitmapResize32");
}

void NBitmapCanvas::drawBitmapResize16(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    // The canvas's format alone picks the pixel type, which is then used to read the source as
    // well.
    if (m_bitmap->format() == NBitmapFormatRGB555)
        resizeRows<NColorRGB555>(m_bitmap, source, sourceRect, destinationRect, resizeLine16Linear<NColorRGB555>,
                                 kMixRows, "drawBitmapResize16");
    else
        resizeRows<NColorRGB565>(m_bitmap, source, sourceRect, destinationRect, resizeLine16Linear<NColorRGB565>,
                                 kMixRows, "drawBitmapResize16");
}

void NBitmapCanvas::drawBitmapStretched(NBitmap* source, NRect band)
{
    NAssert(m_bitmap, "Pictara: canvas without a bitmap");
    NParameterAssert(source);
    Surface target = surfaceOf(m_bitmap);
    Surface from = surfaceOf(source);
    // Must follow surfaceOf, whose result it redirects. For a read-only canvas bitmap the rows
    // below are drawn into the copy, which is written back when the method returns.
    ReadOnlyCopy readOnly(m_bitmap, target);
    const int64_t sw = from.width, sh = from.height, W = target.width, H = target.height;
    // The band is given in fractions of the source. With a source 20 wide, x 0.25 and width 0.5
    // give left 5 and bandWidth 10.
    int64_t left = NTruncateToInt64(double(sw) * band.origin.x);
    int64_t top = NTruncateToInt64(double(sh) * band.origin.y);
    int64_t bandWidth = NTruncateToInt64(double(sw) * band.size.width);
    int64_t bandHeight = NTruncateToInt64(double(sh) * band.size.height);
    // A band narrower than one pixel still needs something to repeat, and bandHeight is the
    // divisor of the remainder below, so neither may be zero or negative.
    if (bandWidth < 1)
        bandWidth = 1;
    if (bandHeight < 1)
        bandHeight = 1;
    // Bands far outside the source (fractions of any size) are cut to where
    // the sums below cannot overflow.
    const int64_t kFar = int64_t(1) << 40;
    auto limit = [](int64_t v) { return v < -kFar ? -kFar : v > kFar ? kFar : v; };
    left = limit(left);
    top = limit(top);
    bandWidth = limit(bandWidth);
    bandHeight = limit(bandHeight);
    // With the canvas at least as large as the source, the stretched part is never smaller than
    // the band itself.
    NAssert(W >= sw && H >= sh, "destination bitmap smaller than source.");
    // The borders keep their size and the band takes up all the extra room. For a source 20 wide
    // with left 5 and band 10, a canvas 50 wide gives 50 - 20 + 10 = 40. The three parts then
    // cover columns 0 to 5, 5 to 45 and 45 to 50, the last of them reading from source column 45 -
    // 30 = 15.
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

    // Rows follow the same three parts as the columns. With height 20 stretched to 50, top 5 and a
    // band of 10, rows 0 to 4 are copied one to one and rows 45 to 49 come from 15 to 19.
    for (int64_t i = 0; i < H; ++i) {
        int64_t sourceRow;
        if (i < top) {
            sourceRow = i;
        } else if (i < top + stretchedHeight) {
            int64_t j = i - top;
            // The first and last stretched rows take the band's last row, and those between cycle
            // through the band from its top. In the example, j = 0 and j = 39 read row 14, j = 1
            // reads row 5 and j = 11 reads row 5 again. The lower border thus follows row 14, as
            // it does in the source.
            if (j == 0 || j == stretchedHeight - 1)
                sourceRow = top + bandHeight - 1;
            else
                sourceRow = top + (j - 1) % bandHeight;
        } else {
            sourceRow = i - (H - sh);
        }
        // A band that reaches outside the source can lead to rows that do not exist; the canvas
        // row then keeps its content.
        if (sourceRow < 0 || sourceRow >= sh)
            continue;
        uint8_t* to = target.at(0, i);
        const uint8_t* fromRow = from.at(0, sourceRow);
        // The choice goes by pixel size alone, and the row functions are not told either format.
        if (equalBytes)
            stretchRow(to, fromRow, toBytes, columns, W, sw);
        else if (widen)
            stretchRowWidening(to, fromRow, columns, W, sw);
        else
            stretchRowNarrowing(to, fromRow, columns, W, sw);
    }
}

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
    // Unlike the puts, this clips, so a source partly or wholly outside the canvas is allowed.
    if (isEmpty(placed.size))
        return;
    // The source pixels cut off at the left and top. A source 10 wide placed at x -3 is cut to x 0
    // with width 7, so reading starts at source column 3.
    const int64_t skipX = placed.origin.x - at.x, skipY = placed.origin.y - at.y;
    for (int64_t y = 0; y < placed.size.height; ++y) {
        uint8_t* to = target.at(placed.origin.x, placed.origin.y + y);
        blendRow(to, from.at(skipX, skipY + y), placed.size.width, premultiplied);
    }
}

// ------------------------------------------------------------ vector and text drawing

NSize NBitmapCanvas::sizeOfString(NString* text, NFont* font)
{
    // The box is so large that ordinary text does not reach its limits, which makes the result the
    // natural size of the text.
    return sizeOfStringConstrainedToSize(text, font, NLineBreakModeClip, NSize{1000000, 1000000});
}

void NBitmapCanvas::drawAttributedStringAtPoint(NAttributedString* text, float x, float y)
{
    // Without a drawing interface this quietly does nothing, where the pixel operations would
    // assert.
    if (!m_drawing || !text)
        return;
    NSmartPtr<NString> string = text->string();
    NSmartPtr<NAttributedStringEnumerator> runs = text->enumerateAttributes();
    NTArray<double> widths;
    NRange range;
    // nextObject() sets `range` to the characters that the returned attributes cover; a null
    // result ends the loop.
    while (NSmartPtr<NDictionary> attributes = runs->nextObject(range)) {
        NSmartPtr<NColor> foreground = attributes->objectForKey<NColor>(NSTR("CTForegroundColor"));
        NSmartPtr<NColor> background = attributes->objectForKey<NColor>(NSTR("CTBackgroundColor"));
        NSmartPtr<NFont> font = attributes->objectForKey<NFont>(NSTR("NSFont"));
        // A run without a font can be neither measured nor drawn. It is left out and x does not
        // move, so the next run takes its place.
        if (!font)
            continue;
        NSmartPtr<NString> runText = string->substringWithRange(range);
        double width = 0;
        float height;
        // Such fonts are measured as a grid: each character is as wide as the W, so 5 characters
        // at 8 units make 40. Other fonts have the widths of their glyphs added up.
        if (font->measureGlyphMetrics()) {
            width = font->widthOfW() * double(range.length);
            height = float(font->lineHeight());
        } else {
            m_drawing->glyphWidthsForString(runText, font, widths);
            for (uint64_t i = 0; i < widths.count(); ++i)
                width += widths[i];
            height = std::round(2 * font->descent() + font->capHeight());
        }
        // The background goes first so that the text lands on top of it. The box begins the
        // rounded-up cap height above y: with y 20 and a cap height of 9.3 its top is 10. With a
        // descent of 3 the glyph-measured height is 15.3, rounded to 15.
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
        // The pen moves by the unrounded width, even when the run had no colours and drew nothing,
        // so rounding of the background boxes does not add up along the line.
        x = float(x + width);
    }
}
