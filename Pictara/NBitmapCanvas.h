// The drawing object over one bitmap: pixel work on the processor (writing
// and reading blocks of pixels in any supported layout, fills, copies,
// masks, drawing other bitmaps unscaled, scaled, stretched or blended), and
// vector shapes and text through the bitmap's MBitmapDrawing interface.
//
// Coordinates are integer pixels, origin at the top-left (row 0, column 0)
// and y downwards. A stride is the distance in bytes between the starts of
// two rows of a caller's buffer; for 32-bit data it is rounded down to a
// multiple of 4 and for 16-bit data to a multiple of 2.
//
// Conversions between layouts keep the high bits of each channel (see
// NColorTypes.h); RGBA32 and BGRA32 convert by swapping red and blue, and
// 16-bit values copy unchanged between RGB555 and RGB565 bitmaps.
//
// The caller locks the bitmaps around the pixel operations (clearWithColor
// locks by itself). Fills clip to the bitmap; every other operation requires
// the area it addresses to lie inside the bitmap and asserts it. A canvas
// without a bitmap is only good for setBitmap.
//
// Vector and text operations go to the bitmap's MBitmapDrawing interface
// (see there); over a bitmap without one (a generic bitmap) they draw
// nothing, and the measuring ones answer zero.
#pragma once

#include "MBitmapDrawing.h"
#include "NBitmap.h"
#include "NColorTypes.h"

class NColor;

N_DECLARE_CLASSNAME(NBitmapCanvas);

class NBitmapCanvas : public NInherits<NBitmapCanvas, NObject, NBitmapCanvas_className> {
public:
    static NSmartPtr<NBitmapCanvas> canvasWithBitmap(NBitmap* bitmap);
    static NSmartPtr<NBitmapCanvas> canvas();

    NBitmapCanvas() = default;
    explicit NBitmapCanvas(NBitmap* bitmap) { setBitmap(bitmap); }

    void setBitmap(NBitmap* bitmap)
    {
        m_bitmap = bitmap;
        m_drawing = NQueryClass<MBitmapDrawing>(bitmap);
    }
    NBitmap* bitmap() const { return m_bitmap.get(); }
    // The bitmap's drawing interface, or null.
    MBitmapDrawing* drawing() const { return m_drawing.get(); }

    // Intersects the rectangle with the bitmap; it may become empty.
    void clipRectToBounds(NIntRect& rect);

    // Writing blocks: a w × h block of the caller's rows (stride bytes
    // apart) goes to the bitmap with its top-left pixel at `at`.
    //
    // Into an RGBA32 bitmap that answers MBitmapReadOnly the whole pixel
    // memory is copied, changed and handed back through writePixels.
    void putPixelsRGBA32(const NColorRGBA32* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    void putPixelsBGRA32(const NColorBGRA32* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    // 16-bit values: copied unchanged into 16-bit bitmaps, widened by the
    // rule of T16 (NColorRGB555 or NColorRGB565) into 32-bit ones.
    template <class T16> void putPixelsRGB16(const T16* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    // Raw words: copied into 32-bit bitmaps, taken as RGBA32 by 16-bit ones.
    void putPixels32(const NColor32* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    // Three bytes a pixel, written as the same three bytes and 255 (no
    // swap); 32-bit bitmaps only.
    void putPixels24(const unsigned char* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    void putPixelsRGB8(const NColorRGB8* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    // 4-bit grey, two pixels a byte, high nibble first. Nibble v becomes
    // grey v·16 on 32-bit bitmaps, 2v in each field on RGB555, and red and
    // blue 2v, green 4v on RGB565.
    void putPixelsGrayscale4(const unsigned char* pixels, NIntSize size, uint64_t stride, NIntPoint at);
    // 1 bit a pixel, most significant bit first: a set bit writes the
    // foreground, a clear bit the background when `opaque`, else nothing.
    void putPixelsRGB1(const unsigned char* bits, NIntSize size, uint64_t stride, NIntPoint at, NColorRGBA32 foreground,
                       NColorRGBA32 background, bool opaque);

    // Reading blocks of the bitmap into the caller's rows. 32-bit bitmaps
    // copy their words unchanged into both 32-bit layouts (no swap).
    void getPixelsRGB32(NIntRect rect, NColorRGBA32* pixels, uint64_t stride);
    void getPixelsBGR32(NIntRect rect, NColorBGRA32* pixels, uint64_t stride);
    template <class T16> void getPixelsRGB16(NIntRect rect, T16* pixels, uint64_t stride);
    // A new generic bitmap of the canvas bitmap's format with a copy of the
    // rectangle.
    NSmartPtr<NBitmap> bitmapWithSubrect(const NIntRect& rect);

    // Fills of the clipped rectangle.
    void fillColorRGBA32(NColorRGBA32 color, NIntRect rect);
    void fillColorBGRA32(NColorBGRA32 color, NIntRect rect);
    // The raw word into 32-bit bitmaps; as RGBA32 into 16-bit ones.
    void fillColor32(NColor32 color, NIntRect rect);
    // The raw value into 16-bit bitmaps; widened to opaque RGBA32 for
    // 32-bit ones.
    template <class T16> void fillColorRGB16(T16 color, NIntRect rect);
    void fillColorRGB8(NColorRGB8 color, NIntRect rect);
    // Locks the bitmap and fills all of it with the colour.
    void clearWithColor(NColor* color);

    // Copies a rectangle to another place in the same bitmap; overlapping
    // areas copy correctly.
    void copyRect(NIntRect rect, NIntPoint to);
    // Copies an 8 × 8 block; on 16-bit bitmaps both blocks and the row
    // length must be 4-byte aligned.
    void copy8x8(NIntPoint from, NIntPoint to);

    // Masks. fillAlphaBitmask sets the alpha byte of each pixel of the
    // block at the bitmap's origin to 255 or 0 by its mask bit (most
    // significant bit first), 32-bit bitmaps only.
    void fillAlphaBitmask(const unsigned char* mask, uint64_t stride, NIntSize size);
    // In the following four the bit of pixel (j, i) of the block is bit
    // k mod 8 (least significant first) of byte k / 8 of the mask: with a
    // stride the mask row i starts i·stride bytes in and k = j; with a
    // stride of 0 the mask is one bit stream and k = i·w + j.
    //
    // Two raw values by the bit (set: the first); the bitmap has the
    // values' width.
    void putMaskColorRGB32_32(const unsigned char* mask, NColorRGBA32 set, NColorRGBA32 clear, NIntSize size,
                              uint64_t stride, NIntPoint at);
    void putMaskColorRGB16_16(const unsigned char* mask, NColorRGB16 set, NColorRGB16 clear, NIntSize size,
                              uint64_t stride, NIntPoint at);
    // Set bits take the next colour of the buffer, clear bits leave the
    // pixel; `used` (when not null) receives the number of colours taken.
    // RGBA32 colours go raw into both 32-bit layouts.
    void putMaskColorBufferRGBA32(const unsigned char* mask, const NColorRGBA32* colors, NIntSize size, uint64_t stride,
                                  NIntPoint at, int* used);
    void putMaskColorBufferRGB8(const unsigned char* mask, const NColorRGB8* colors, NIntSize size, uint64_t stride,
                                NIntPoint at, int* used);

    // Draws the whole source at the point, converted from its format.
    void drawBitmap(NBitmap* source, NIntPoint at);
    // Draws a rectangle of the source into a rectangle of the canvas
    // bitmap: copied when the sizes match, scaled (bilinear) when they
    // differ and the source has the canvas bitmap's format.
    void drawBitmap(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect);
    void drawBitmapResize32(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect);
    void drawBitmapResize16(NBitmap* source, NIntRect sourceRect, NIntRect destinationRect);
    // Fills the whole canvas bitmap from a smaller source, keeping its
    // borders and repeating the middle band given as fractions of the
    // source size (x, y, width, height). Pixels are copied as raw bytes.
    void drawBitmapStretched(NBitmap* source, NRect band);
    // Composites a 32-bit source over the 32-bit canvas bitmap at the point,
    // clipped to the bitmap. Per byte position, with α the source alpha:
    // colour = source·α + destination·(1 − α) for straight sources and
    // source + destination·(1 − α) (at most 255) for premultiplied ones;
    // alpha = source alpha + destination alpha·(1 − α). Results truncate.
    void drawBitmapAlphaOver(NBitmap* source, NIntPoint at, bool premultiplied);

    // Line filters of the scaling. Positions are 16.16 fixed point
    // (i·step); the last pixel samples ((n − 1)·step) >> 16 alone;
    // vertical weights are 0..65535. A pixel at a whole position reads
    // only its own source pixel, not the next one: a source one pixel wide
    // needs step 0 and one pixel.
    static void resizeLine32Nearest(NColorRGBA32* target, const NColorRGBA32* source, int64_t count, int64_t step);
    static void resizeLine32Linear(NColorRGBA32* target, const NColorRGBA32* source, int64_t count, int64_t step);
    static void resizeLine32Bilinear(NColorRGBA32* target, const NColorRGBA32* upper, const NColorRGBA32* lower,
                                     int64_t count, int64_t step, uint32_t weight);
    template <class T16> static void resizeLine16Linear(T16* target, const T16* source, int64_t count, int64_t step);
    template <class T16>
    static void resizeLine16Bilinear(T16* target, const T16* upper, const T16* lower, int64_t count, int64_t step,
                                     uint32_t weight);

    // Vector and text drawing, forwarded to the bitmap's drawing interface.
    void setFillColor(NColor* color)
    {
        if (m_drawing)
            m_drawing->setFillColor(color);
    }
    void setStrokeColor(NColor* color)
    {
        if (m_drawing)
            m_drawing->setStrokeColor(color);
    }
    void setTextColor(NColor* color)
    {
        if (m_drawing)
            m_drawing->setTextColor(color);
    }
    void setTextAntialiasing(bool antialiasing)
    {
        if (m_drawing)
            m_drawing->setTextAntialiasing(antialiasing);
    }
    void setLineWidth(float width)
    {
        if (m_drawing)
            m_drawing->setLineWidth(width);
    }
    void setLineDash(const float* lengths, unsigned count)
    {
        if (m_drawing)
            m_drawing->setLineDash(lengths, count);
    }
    void setTransform(NTransform transform)
    {
        if (m_drawing)
            m_drawing->setTransform(transform);
    }
    void drawCircle(float x, float y, float radius)
    {
        if (m_drawing)
            m_drawing->drawCircle(x, y, radius);
    }
    void fillCircle(float x, float y, float radius)
    {
        if (m_drawing)
            m_drawing->fillCircle(x, y, radius);
    }
    void strokeCircle(float x, float y, float radius)
    {
        if (m_drawing)
            m_drawing->strokeCircle(x, y, radius);
    }
    void drawLine(float x1, float y1, float x2, float y2)
    {
        if (m_drawing)
            m_drawing->drawLine(x1, y1, x2, y2);
    }
    void drawArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise)
    {
        if (m_drawing)
            m_drawing->drawArc(x, y, radius, startAngle, endAngle, clockwise);
    }
    void drawRect(const NRect& rect)
    {
        if (m_drawing)
            m_drawing->drawRect(rect);
    }
    void fillRect(const NRect& rect)
    {
        if (m_drawing)
            m_drawing->fillRect(rect);
    }
    void strokeRect(const NRect& rect)
    {
        if (m_drawing)
            m_drawing->strokeRect(rect);
    }
    void fillRoundedRect(const NRect& rect, float radius)
    {
        if (m_drawing)
            m_drawing->fillRoundedRect(rect, radius);
    }
    void strokeRoundedRect(const NRect& rect, float radius)
    {
        if (m_drawing)
            m_drawing->strokeRoundedRect(rect, radius);
    }
    void pathMoveToPoint(float x, float y)
    {
        if (m_drawing)
            m_drawing->pathMoveToPoint(x, y);
    }
    void pathAddLineToPoint(float x, float y)
    {
        if (m_drawing)
            m_drawing->pathAddLineToPoint(x, y);
    }
    void pathAddCircle(float x, float y, float radius)
    {
        if (m_drawing)
            m_drawing->pathAddCircle(x, y, radius);
    }
    void pathAddRect(const NRect& rect)
    {
        if (m_drawing)
            m_drawing->pathAddRect(rect);
    }
    void pathAddRoundedRect(const NRect& rect, float radius)
    {
        if (m_drawing)
            m_drawing->pathAddRoundedRect(rect, radius);
    }
    void pathAddArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise)
    {
        if (m_drawing)
            m_drawing->pathAddArc(x, y, radius, startAngle, endAngle, clockwise);
    }
    void pathClose()
    {
        if (m_drawing)
            m_drawing->pathClose();
    }
    void fillPath()
    {
        if (m_drawing)
            m_drawing->fillPath();
    }
    void fillPathWithGradient(const NPoint& start, const NPoint& end, NArray* colors, NTArray<float>& offsets)
    {
        if (m_drawing)
            m_drawing->fillPathWithGradient(start, end, colors, offsets);
    }
    void strokePath()
    {
        if (m_drawing)
            m_drawing->strokePath();
    }
    void resetPath()
    {
        if (m_drawing)
            m_drawing->resetPath();
    }
    void drawStringInRect(NString* text, NFont* font, _NTextAlignment alignment, _NLineBreakMode lineBreak,
                          const NRect& rect)
    {
        if (m_drawing)
            m_drawing->drawStringInRect(text, font, alignment, lineBreak, rect);
    }
    void drawStringAtPoint(NString* text, NFont* font, float x, float y)
    {
        if (m_drawing)
            m_drawing->drawStringAtPoint(text, font, x, y);
    }
    NSize sizeOfStringConstrainedToSize(NString* text, NFont* font, _NLineBreakMode lineBreak, NSize limit)
    {
        return m_drawing ? m_drawing->sizeOfStringConstrainedToSize(text, font, lineBreak, limit) : NSize{0, 0};
    }
    NRect boundsOfString(NString* text, NFont* font)
    {
        return m_drawing ? m_drawing->boundsOfString(text, font) : NRect{NPoint{0, 0}, NSize{0, 0}};
    }
    void glyphWidthsForString(NString* text, NFont* font, NTArray<double>& widths)
    {
        if (m_drawing)
            m_drawing->glyphWidthsForString(text, font, widths);
    }
    void glyphABC(unsigned short character, NFont* font, float& a, float& b, float& c)
    {
        if (m_drawing)
            m_drawing->glyphABC(character, font, a, b, c);
    }

    // The size of the text on one line, not clipped: (0, 0) without a
    // drawing interface.
    NSize sizeOfString(NString* text, NFont* font);
    // Draws the runs of the attributed text from left to right, the first
    // with the left end of its baseline at (x, y). A run's attributes are
    // "NSFont" (NFont), "CTForegroundColor" and "CTBackgroundColor"
    // (NColor). A run without a font is skipped and takes no room; one
    // without a foreground colour takes its room and paints only its
    // background. Each run is measured by the font's fixed advance of "w"
    // per character when the font measured it, else by its glyph widths;
    // its background box reaches from the cap height above the baseline to
    // 2 × descent + cap height below that top. The fill and text colours
    // stay set to the last ones used.
    void drawAttributedStringAtPoint(NAttributedString* text, float x, float y);

private:
    NSmartPtr<NBitmap> m_bitmap;
    NSmartPtr<MBitmapDrawing> m_drawing;
};
