/*
 * Exercises a bitmap canvas's fills, puts, gets, copies and masks in four pixel formats, comparing
 * stored words with values worked out by hand. Typically a test makes a bitmap whose bytes hold a
 * known fill, runs canvas calls on it, then reads the pixels back directly and checks that the
 * area around the target still holds the fill. Where a table has four expected values, the
 * target's format picks the column. Fills are clipped to the bitmap, while blocks with pixels
 * outside it must end the process; the last test covers that and other misuse.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "NColor.h"

using namespace canvastest;

namespace {

// The four-column expected tables below list their values in this same order, but are indexed by
// the enum value itself.
const NBitmapFormat kFormats[] = {NBitmapFormatRGBA32, NBitmapFormatRGB555, NBitmapFormatBGRA32, NBitmapFormatRGB565};

std::string text(NIntRect r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width)
        + ", " + std::to_string(r.size.height) + ")";
}

} // namespace

// Clipping happens in place with half-open edges: x = -10 with width 20 ends at 10, so 0 to 9
// remain, while a one-pixel rectangle at x = 100 lies just outside a width of 100. A result
// without area, also from a zero or negative size, becomes (0, 0, 0, 0) and loses its origin.
TEST(CanvasTransfer, ClipIntersectsWithTheBitmap)
{
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(makeBitmap(NBitmapFormatRGBA32, 100, 50));
    struct Case {
        NIntRect in, out;
    };
    const NIntRect empty = rect(0, 0, 0, 0);
    const Case cases[] = {
        {rect(-10, 5, 20, 5), rect(0, 5, 10, 5)},
        {rect(120, 0, 10, 10), empty},
        {rect(90, 40, 20, 20), rect(90, 40, 10, 10)},
        {rect(-5, -5, 200, 200), rect(0, 0, 100, 50)},
        {rect(10, 10, 0, 5), empty},
        {rect(10, 10, -3, 5), empty},
        {rect(99, 49, 1, 1), rect(99, 49, 1, 1)},
        {rect(100, 0, 1, 1), empty},
        {rect(0, -1, 1, 1), empty},
    };
    for (const Case& c : cases) {
        NIntRect r = c.in;
        canvas->clipRectToBounds(r);
        EXPECT_EQ(text(r), text(c.out)) << "from " << text(c.in);
    }

    // An empty result writes nothing, also on bitmaps without width.
    NSmartPtr<NBitmap> bitmap = makeBitmap(NBitmapFormatRGBA32, 100, 50);
    canvas->setBitmap(bitmap);
    // The first rectangle starts right of the bitmap; the second spans x from -20 up to but not
    // including 0, so it merely touches the left edge.
    canvas->fillColorRGBA32(NColorRGBA32{1, 2, 3, 4}, rect(120, 0, 10, 10));
    canvas->fillColorRGBA32(NColorRGBA32{1, 2, 3, 4}, rect(-20, 10, 20, 10));
    EXPECT_TRUE(untouchedOutside(bitmap, empty));
    for (NBitmapFormat format : kFormats) {
        // With a width of 0 there is no pixel to compare, so the fills just have to return, and a
        // rectangle within the height still has to clip to the empty one.
        NSmartPtr<NBitmap> narrow = makeBitmap(format, 0, 5);
        canvas->setBitmap(narrow);
        canvas->fillColorRGBA32(NColorRGBA32{1, 2, 3, 4}, rect(0, 0, 10, 10));
        canvas->fillColorRGB16(NColorRGB565{0xFFFF}, rect(0, 0, 10, 10));
        NIntRect r = rect(3, 1, 4, 4);
        canvas->clipRectToBounds(r);
        EXPECT_EQ(text(r), text(empty));
    }
}

// Puts one pixel from each source type into the target formats. Channels narrow by dropping low
// bits: 128 gives 128 >> 3 = 16 in five bits and 128 >> 2 = 32 in six, so orange becomes 0x7E00 in
// RGB555 and 0xFC00 in RGB565. Sources with named channels are reordered for BGRA32, whereas raw
// 32-bit and 24-bit data keeps its byte order.
TEST(CanvasTransfer, PutConvertsForEachTarget)
{
    const NColorRGBA32 orange[1] = {{255, 128, 0, 255}};
    // Blue comes first in the initialiser: blue 30, green 20, red 10. In RGB565 that is 10 >> 3 =
    // 1, 20 >> 2 = 5 and 30 >> 3 = 3.
    const NColorBGRA32 bgra[1] = {{30, 20, 10, 40}};
    // A 16-bit value goes into either 16-bit target bit for bit, with no conversion between 565
    // and 555, so 0xFFFF is expected even in RGB555.
    const NColorRGB565 white565[1] = {{0xFFFF}};
    // Widening differs by type: 565 white reaches 255 through bit replication, but 555 white is
    // merely shifted, 31 << 3 = 248.
    const NColorRGB555 white555[1] = {{0x7FFF}};
    const NColorRGB565 mixed565[1] = {{0x8A51}};
    // For a 16-bit target the lowest byte counts as red: 0x11 >> 3 = 2, then 0x22 >> 3 = 4 (or >>
    // 2 = 8 in RGB565) and 0x33 >> 3 = 6. The top byte is dropped.
    const NColor32 raw[1] = {{0x44332211}};
    const unsigned char threeBytes[3] = {1, 2, 3};
    const NColorRGB8 rgb8[1] = {{0xC7}}; // red 7, green 0, blue 3
    struct Case {
        const char* name;
        std::function<void(NBitmapCanvas*)> put;
        uint32_t expected[4]; // by target format 0..3
    };
    const NIntSize one{1, 1};
    const NIntPoint at{1, 1};
    const Case cases[] = {
        {"RGBA32 orange",
         [&](NBitmapCanvas* c) { c->putPixelsRGBA32(orange, one, 4, at); },
         {rgba(255, 128, 0, 255), 0x7E00, rgba(0, 128, 255, 255), 0xFC00}},
        {"BGRA32",
         [&](NBitmapCanvas* c) { c->putPixelsBGRA32(bgra, one, 4, at); },
         {rgba(10, 20, 30, 40), 1 << 10 | 2 << 5 | 3, rgba(30, 20, 10, 40), 1 << 11 | 5 << 5 | 3}},
        {"RGB16<565> white",
         [&](NBitmapCanvas* c) { c->putPixelsRGB16(white565, one, 2, at); },
         {0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFF}},
        {"RGB16<555> white",
         [&](NBitmapCanvas* c) { c->putPixelsRGB16(white555, one, 2, at); },
         {rgba(248, 248, 248, 255), 0x7FFF, rgba(248, 248, 248, 255), 0x7FFF}},
        // 0x8A51: red 17, green 18, blue 17 -> 140, 73, 140 with replication.
        {"RGB16<565> replicated",
         [&](NBitmapCanvas* c) { c->putPixelsRGB16(mixed565, one, 2, at); },
         {rgba(140, 73, 140, 255), 0x8A51, rgba(140, 73, 140, 255), 0x8A51}},
        {"raw 32",
         [&](NBitmapCanvas* c) { c->putPixels32(raw, one, 4, at); },
         {0x44332211, 2 << 10 | 4 << 5 | 6, 0x44332211, 2 << 11 | 8 << 5 | 6}},
        {"24-bit",
         [&](NBitmapCanvas* c) { c->putPixels24(threeBytes, one, 3, at); },
         {rgba(1, 2, 3, 255), 0, rgba(1, 2, 3, 255), 0}},
        {"RGB8",
         [&](NBitmapCanvas* c) { c->putPixelsRGB8(rgb8, one, 1, at); },
         {rgba(224, 0, 192, 255), 0x7018, rgba(192, 0, 224, 255), 0xE018}},
    };
    for (const Case& c : cases) {
        for (NBitmapFormat format : kFormats) {
            // putPixels24 ends the process on a 16-bit bitmap, as TransferMisuse checks, so the
            // zeros in those two columns are never compared.
            if (std::string(c.name) == "24-bit" && (format == NBitmapFormatRGB555 || format == NBitmapFormatRGB565))
                continue;
            // The target is the middle of a 3 × 3 bitmap, so a write that spills to any side hits
            // a filled neighbour.
            NSmartPtr<NBitmap> bitmap = makeBitmap(format, 3, 3);
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
            c.put(canvas);
            EXPECT_EQ(pixelAt(bitmap, 1, 1), c.expected[format])
                << c.name << " into " << NBitmapFormatName(format) << std::hex << " got " << pixelAt(bitmap, 1, 1);
            EXPECT_TRUE(untouchedOutside(bitmap, rect(1, 1, 1, 1))) << c.name << " into " << NBitmapFormatName(format);
        }
    }
}

TEST(CanvasTransfer, PutBlocksUseTheStride)
{
    // A 3 × 2 block from rows 13 bytes apart: the stride is used as 12.
    uint8_t source[28] = {};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            uint32_t v = rgba(uint32_t(10 * y + x), 0, 0, 255);
            memcpy(source + 12 * y + 4 * x, &v, 4);
        }
    NSmartPtr<NBitmap> bitmap = makeBitmap(NBitmapFormatRGBA32, 5, 4);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    // 13 / 4 is 3 whole pixels, or 12 bytes. Taken literally, 13 would start the second row one
    // byte late and mix the channels.
    canvas->putPixelsRGBA32(reinterpret_cast<NColorRGBA32*>(source), NIntSize{3, 2}, 13, NIntPoint{2, 1});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel32(bitmap, 2 + x, 1 + y), rgba(uint32_t(10 * y + x), 0, 0, 255));
    EXPECT_TRUE(untouchedOutside(bitmap, rect(2, 1, 3, 2)));

    // An empty block touches nothing, wherever it is.
    canvas->putPixelsRGBA32(nullptr, NIntSize{0, 5}, 0, NIntPoint{99, 99});
    canvas->putPixelsGrayscale4(nullptr, NIntSize{0, 1}, 0, NIntPoint{0, 0});
    EXPECT_TRUE(untouchedOutside(bitmap, rect(2, 1, 3, 2)));
}

// A 4-bit grey is shifted up, not stretched to 255: 15 becomes 15 << 4 = 240 and 10 becomes 160.
// The 16-bit values follow from these bytes, for example 240 >> 3 = 30 and 240 >> 2 = 60.
TEST(CanvasTransfer, GreyscaleAndOneBitSources)
{
    // 0xF0, 0xA5: nibbles 15, 0, 10 (odd width: the last from a high nibble).
    const unsigned char greys[2] = {0xF0, 0xA5};
    struct Case {
        NBitmapFormat format;
        uint32_t expected[3];
    };
    const Case cases[] = {
        {NBitmapFormatRGBA32, {rgba(240, 240, 240, 255), rgba(0, 0, 0, 255), rgba(160, 160, 160, 255)}},
        {NBitmapFormatBGRA32, {rgba(240, 240, 240, 255), rgba(0, 0, 0, 255), rgba(160, 160, 160, 255)}},
        {NBitmapFormatRGB555, {30u << 10 | 30u << 5 | 30u, 0, 20u << 10 | 20u << 5 | 20u}},
        {NBitmapFormatRGB565, {30u << 11 | 60u << 5 | 30u, 0, 20u << 11 | 40u << 5 | 20u}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> bitmap = makeBitmap(c.format, 4, 1);
        NBitmapCanvas::canvasWithBitmap(bitmap)->putPixelsGrayscale4(greys, NIntSize{3, 1}, 2, NIntPoint{0, 0});
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(bitmap, x, 0), c.expected[x]) << NBitmapFormatName(c.format) << " " << x;
        EXPECT_TRUE(untouchedOutside(bitmap, rect(0, 0, 3, 1)));
    }

    // Read from the most significant bit: 0x80 sets pixel 0 and 0x01 sets pixel 15.
    const unsigned char bits[2] = {0x80, 0x01};
    const NColorRGBA32 foreground{255, 0, 0, 255}, background{0, 0, 255, 255};
    NSmartPtr<NBitmap> bitmap = makeBitmap(NBitmapFormatBGRA32, 16, 2);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    // The last argument decides about clear bits: false leaves those pixels alone, true paints
    // them with the background. Here pixel 0 alone changes, although the block is eight wide.
    canvas->putPixelsRGB1(bits, NIntSize{8, 1}, 2, NIntPoint{0, 0}, foreground, background, false);
    EXPECT_EQ(pixel32(bitmap, 0, 0), rgba(0, 0, 255, 255)) << "red in BGRA order";
    EXPECT_TRUE(untouchedOutside(bitmap, rect(0, 0, 1, 1)));
    canvas->putPixelsRGB1(bits, NIntSize{16, 1}, 2, NIntPoint{0, 1}, foreground, background, true);
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(pixel32(bitmap, x, 1), x == 0 || x == 15 ? rgba(0, 0, 255, 255) : rgba(255, 0, 0, 255)) << x;

    NSmartPtr<NBitmap> bitmap565 = makeBitmap(NBitmapFormatRGB565, 8, 1);
    NBitmapCanvas::canvasWithBitmap(bitmap565)->putPixelsRGB1(bits, NIntSize{2, 1}, 1, NIntPoint{0, 0}, foreground,
                                                              background, true);
    EXPECT_EQ(pixel16(bitmap565, 0, 0), 0xF800);
    EXPECT_EQ(pixel16(bitmap565, 1, 0), 0x001F);
}

TEST(CanvasTransfer, GetConvertsFromEachSource)
{
    struct Case {
        NBitmapFormat format;
        uint32_t stored;
        uint32_t rgb32, bgr32;
        uint16_t rgb565, rgb555;
    };
    // Both 32-bit rows hold the same colour: 255 >> 3 = 31, 128 >> 2 = 32 and 8 >> 3 = 1 make
    // 0xFC01. Blue 16 widens to 16 << 3 | 16 >> 2 = 132 from RGB565 but to 128 from RGB555.
    // Reading one 16-bit layout as the other returns the stored bits unchanged.
    const Case cases[] = {
        // 32-bit words come back unchanged in both layouts.
        {NBitmapFormatRGBA32, rgba(255, 128, 8, 77), rgba(255, 128, 8, 77), rgba(255, 128, 8, 77), 0xFC01, 0x7E01},
        {NBitmapFormatBGRA32, rgba(8, 128, 255, 77), rgba(8, 128, 255, 77), rgba(8, 128, 255, 77), 0xFC01, 0x7E01},
        // 16-bit values widen in the order asked for.
        {NBitmapFormatRGB565, 0xF810, rgba(255, 0, 132, 255), rgba(255, 0, 132, 255), 0xF810, 0xF810},
        {NBitmapFormatRGB555, 0x7C10, rgba(248, 0, 128, 255), rgba(248, 0, 128, 255), 0x7C10, 0x7C10},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> bitmap = makeBitmap(c.format, 3, 2);
        setPixelAt(bitmap, 2, 1, c.stored);
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        NColorRGBA32 rgbaOut[2];
        NColorBGRA32 bgraOut[2];
        NColorRGB565 out565[2];
        NColorRGB555 out555[2];
        // Reads a column one pixel wide and two high, so element 1 of each output is the stored
        // pixel at (2, 1). That holds because strides are rounded down to whole pixels: 6 acts as
        // 4 here, and 3 acts as 2 below.
        canvas->getPixelsRGB32(rect(2, 0, 1, 2), rgbaOut, 6);
        canvas->getPixelsBGR32(rect(2, 0, 1, 2), bgraOut, 4);
        canvas->getPixelsRGB16(rect(2, 0, 1, 2), out565, 3);
        canvas->getPixelsRGB16(rect(2, 0, 1, 2), out555, 2);
        EXPECT_EQ(rgbaOut[1].word(), c.rgb32) << NBitmapFormatName(c.format);
        // Rebuilds the word as it lies in memory, blue lowest. For 16-bit sources the table holds
        // the red-first word, so red and blue are swapped before comparing; 32-bit sources come
        // back as stored.
        EXPECT_EQ(bgraOut[1].b | bgraOut[1].g << 8 | bgraOut[1].r << 16 | uint32_t(bgraOut[1].a) << 24,
                  c.format == NBitmapFormatRGB565 || c.format == NBitmapFormatRGB555 ? NPixel::swapRedBlue(c.bgr32)
                                                                                     : c.bgr32)
            << NBitmapFormatName(c.format);
        EXPECT_EQ(out565[1].value, c.rgb565) << NBitmapFormatName(c.format);
        EXPECT_EQ(out555[1].value, c.rgb555) << NBitmapFormatName(c.format);
    }

    // getPixelsRGB32 on BGRA32 hands out B, G, R, A bytes as they are.
    NSmartPtr<NBitmap> bgra = makeBitmap(NBitmapFormatBGRA32, 1, 1);
    setPixel32(bgra, 0, 0, rgba(1, 2, 3, 4));
    NColorRGBA32 raw[1];
    NBitmapCanvas::canvasWithBitmap(bgra)->getPixelsRGB32(rect(0, 0, 1, 1), raw, 4);
    EXPECT_EQ(raw[0], (NColorRGBA32{1, 2, 3, 4}));
}

TEST(CanvasTransfer, SubrectCopies)
{
    for (NBitmapFormat format : kFormats) {
        NSmartPtr<NBitmap> bitmap = makeBitmap(format, 6, 5);
        // Each pixel gets its own value, at most 0x4005, which fits 16 bits. The 0xAB in 32-bit
        // words makes the top byte count too.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                setPixelAt(bitmap, x, y, uint32_t(0x1000 * y + x) | (bitmap->bytesPerPixel() == 4 ? 0xAB000000u : 0));
        // The rectangle ends exactly at the bottom edge, 1 + 4 = 5, and is narrower than the
        // bitmap, so copying one contiguous run would give wrong rows.
        NSmartPtr<NBitmap> part = NBitmapCanvas::canvasWithBitmap(bitmap)->bitmapWithSubrect(rect(2, 1, 3, 4));
        EXPECT_EQ(part->format(), format);
        EXPECT_EQ(part->size().width, 3);
        EXPECT_EQ(part->size().height, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixelAt(part, x, y), pixelAt(bitmap, 2 + x, 1 + y)) << NBitmapFormatName(format);
    }
}

TEST(CanvasTransfer, Fills)
{
    // 16-bit fills of any width and parity.
    struct Span {
        int64_t x, w;
    };
    // Odd starts and widths matter wherever two 16-bit pixels are written as one 32-bit word: {1,
    // 6} would leave a single pixel at both ends.
    for (Span span : {Span{0, 1}, Span{1, 3}, Span{1, 6}, Span{0, 8}, Span{3, 2}}) {
        NSmartPtr<NBitmap> bitmap = makeBitmap(NBitmapFormatRGB565, 8, 3);
        NBitmapCanvas::canvasWithBitmap(bitmap)->fillColorRGB16(NColorRGB565{0x1234}, rect(span.x, 1, span.w, 1));
        for (int64_t x = span.x; x < span.x + span.w; ++x)
            EXPECT_EQ(pixel16(bitmap, x, 1), 0x1234);
        EXPECT_TRUE(untouchedOutside(bitmap, rect(span.x, 1, span.w, 1))) << span.x << " " << span.w;
    }

    struct Case {
        const char* name;
        std::function<void(NBitmapCanvas*, NIntRect)> fill;
        uint32_t expected[4];
    };
    // The first two entries are the same orange with alpha 9, which survives in the 32-bit formats
    // and is lost in the 16-bit ones. The raw word 0x09FF8000 has the bytes 00, 80, FF from the
    // bottom, taken as red, green and blue for 16-bit targets: 16 << 5 | 31 = 0x021F in RGB555.
    const Case cases[] = {
        {"RGBA32",
         [](NBitmapCanvas* c, NIntRect r) {
             c->fillColorRGBA32(NColorRGBA32{255, 128, 0, 9}, r);
         },
         {rgba(255, 128, 0, 9), 0x7E00, rgba(0, 128, 255, 9), 0xFC00}},
        {"BGRA32",
         [](NBitmapCanvas* c, NIntRect r) {
             c->fillColorBGRA32(NColorBGRA32{0, 128, 255, 9}, r);
         },
         {rgba(255, 128, 0, 9), 0x7E00, rgba(0, 128, 255, 9), 0xFC00}},
        {"raw 32",
         [](NBitmapCanvas* c, NIntRect r) { c->fillColor32(NColor32{0x09FF8000}, r); },
         {0x09FF8000, 0x021F, 0x09FF8000, 0x041F}},
        {"RGB16<555>",
         [](NBitmapCanvas* c, NIntRect r) { c->fillColorRGB16(NColorRGB555{0x7C00}, r); },
         {rgba(248, 0, 0, 255), 0x7C00, rgba(0, 0, 248, 255), 0x7C00}},
        {"RGB8",
         [](NBitmapCanvas* c, NIntRect r) { c->fillColorRGB8(NColorRGB8{0xC7}, r); },
         {rgba(224, 0, 192, 255), 0x7018, rgba(192, 0, 224, 255), 0xE018}},
    };
    for (const Case& c : cases) {
        for (NBitmapFormat format : kFormats) {
            NSmartPtr<NBitmap> bitmap = makeBitmap(format, 5, 4);
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
            // Clips on two sides: x from 3 to 12 shrinks to 3 and 4, y from -2 to 1 shrinks to 0
            // and 1, leaving the 2 × 2 block checked below.
            c.fill(canvas, rect(3, -2, 10, 4));
            for (int y = 0; y < 2; ++y)
                for (int x = 3; x < 5; ++x)
                    EXPECT_EQ(pixelAt(bitmap, x, y), c.expected[format])
                        << c.name << " into " << NBitmapFormatName(format);
            EXPECT_TRUE(untouchedOutside(bitmap, rect(3, 0, 2, 2))) << c.name << " into " << NBitmapFormatName(format);
        }
    }

    // Clearing must lock the bitmap exactly once, not per row, and release it again. No known fill
    // is needed because each pixel is compared. A BGRA32 word has blue lowest, so the colour (1,
    // 2, 3, 4) reads back as rgba(3, 2, 1, 4).
    NSmartPtr<CountingBitmap> counted = NNew<CountingBitmap>();
    counted->setFormat(NBitmapFormatBGRA32);
    counted->setSize(NIntSize{3, 2});
    NBitmapCanvas::canvasWithBitmap(counted)->clearWithColor(NColor::colorWithRGBA(1, 2, 3, 4));
    EXPECT_EQ(counted->locks, 1);
    EXPECT_EQ(counted->depth, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixel32(counted, x, y), rgba(3, 2, 1, 4));
}

// Fills clip whatever the rectangle: edges past the 64-bit range clip like
// any other.
TEST(CanvasTransfer, FillsClipRectanglesReachingPastTheLimits)
{
    const int64_t max = INT64_MAX, min = INT64_MIN;
    struct Case {
        NIntRect fill, covered;
    };
    const NIntRect none = rect(0, 0, 0, 0);
    // Computing origin + size can overflow: 5 + max does not fit in int64_t, yet the fill must
    // still cover 5 to 7. Other ends fall near zero without wrapping: min + 1 + max is 0, so
    // nothing is covered, and min + 8 + max is 7, so rows 0 to 6 are. With width -1 at min, the
    // end would wrap round to max, but the result must be empty.
    const Case cases[] = {
        {rect(5, 5, max, max), rect(5, 5, 3, 3)}, {rect(-3, -3, max, max), rect(0, 0, 8, 8)},
        {rect(max, max, max, max), none},         {rect(max - 1, 2, 2, 2), none},
        {rect(min, min, max, max), none},         {rect(min, 3, -1, 2), none},
        {rect(min + 1, 6, max, 1), none},         {rect(2, min + 8, 3, max), rect(2, 0, 3, 7)},
    };
    for (NBitmapFormat format : kFormats)
        for (const Case& c : cases) {
            NSmartPtr<NBitmap> bitmap = makeBitmap(format, 8, 8);
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
            canvas->fillColorRGBA32(NColorRGBA32{255, 0, 0, 255}, c.fill);
            NIntRect clipped = c.fill;
            canvas->clipRectToBounds(clipped);
            EXPECT_EQ(text(clipped), text(c.covered)) << "from " << text(c.fill);
            // Red lies in the lowest byte of an RGBA32 word and in the third byte of a BGRA32
            // word; the 16-bit formats keep it in their top five colour bits.
            uint32_t red = format == NBitmapFormatRGBA32 ? rgba(255, 0, 0, 255)
                : format == NBitmapFormatBGRA32          ? rgba(0, 0, 255, 255)
                : format == NBitmapFormatRGB565          ? 0xF800u
                                                         : 0x7C00u;
            for (int64_t y = c.covered.origin.y; y < c.covered.origin.y + c.covered.size.height; ++y)
                for (int64_t x = c.covered.origin.x; x < c.covered.origin.x + c.covered.size.width; ++x)
                    ASSERT_EQ(pixelAt(bitmap, x, y), red) << NBitmapFormatName(format) << " " << text(c.fill);
            EXPECT_TRUE(untouchedOutside(bitmap, c.covered)) << NBitmapFormatName(format) << " " << text(c.fill);
        }
}

// A read-only bitmap gets its changes through writePixels as a complete new image. The test class
// stores that image apart and does not update its own memory, so the bitmap's pixels keep 0xEE
// through both writes.
TEST(CanvasTransfer, ReadOnlyBitmapsGetANewImage)
{
    NSmartPtr<ReadOnlyBitmap> bitmap = makeReadOnly(NBitmapFormatRGBA32, 4, 3);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    canvas->fillColorRGBA32(NColorRGBA32{1, 2, 3, 4}, rect(1, 1, 2, 1));
    EXPECT_TRUE(untouchedOutside(bitmap, rect(0, 0, 0, 0))) << "memory not written in place";
    // Asserted, not just expected: without a write the recorded vector is empty and the pixel
    // reads below would run past it.
    ASSERT_EQ(bitmap->writes, 1);
    EXPECT_EQ(bitmap->writtenSize.width, 4);
    EXPECT_EQ(bitmap->writtenSize.height, 3);
    EXPECT_EQ(bitmap->writtenRow, bitmap->bytesPerRow());
    EXPECT_EQ(bitmap->writtenPixel32(1, 1), rgba(1, 2, 3, 4));
    EXPECT_EQ(bitmap->writtenPixel32(0, 1), 0xEEEEEEEEu) << "the rest of the image comes along";

    const NColorRGBA32 pixel[1] = {{9, 8, 7, 6}};
    canvas->putPixelsRGBA32(pixel, NIntSize{1, 1}, 4, NIntPoint{3, 2});
    EXPECT_TRUE(untouchedOutside(bitmap, rect(0, 0, 0, 0)));
    ASSERT_EQ(bitmap->writes, 2);
    EXPECT_EQ(bitmap->writtenPixel32(3, 2), rgba(9, 8, 7, 6));
    // Other writes than these are not routed (the only read-only bitmaps
    // are RGBA32 and take these two).
    canvas->fillColorRGBA32(NColorRGBA32{1, 2, 3, 4}, rect(9, 9, 1, 1));
    EXPECT_EQ(bitmap->writes, 2) << "an empty fill hands nothing back";
}

TEST(CanvasTransfer, CopiesWithinTheBitmap)
{
    // Each row holds its own index: a copy that smears would repeat rows.
    for (bool down : {true, false}) {
        // Moving ten rows by five makes rows 5 to 9 both source and target. Going down, a copy
        // from the top would overwrite row 5 with row 0 before reading it; going up, a copy from
        // the bottom fails the same way. So the row order has to follow the direction.
        NSmartPtr<NBitmap> bitmap = makeBitmap(NBitmapFormatRGBA32, 12, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12; ++x)
                setPixel32(bitmap, x, y, uint32_t(y << 8 | x));
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        if (down)
            canvas->copyRect(rect(0, 0, 10, 10), NIntPoint{0, 5});
        else
            canvas->copyRect(rect(0, 5, 10, 10), NIntPoint{0, 0});
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                int target = down ? y + 5 : y, source = down ? y : y + 5;
                ASSERT_EQ(pixel32(bitmap, x, target), uint32_t(source << 8 | x)) << (down ? "down" : "up");
            }
        EXPECT_EQ(pixel32(bitmap, 10, 7), uint32_t(7 << 8 | 10)) << "outside the rectangle";
    }

    // Sideways within the same rows.
    NSmartPtr<NBitmap> row = makeBitmap(NBitmapFormatRGB565, 8, 1);
    for (int x = 0; x < 8; ++x)
        setPixel16(row, x, 0, uint16_t(x));
    // Pixels 2 to 5 are both read and written. The row should become 0, 1, 0, 1, 2, 3, 4, 5; a
    // plain left-to-right copy would repeat 0, 1 to the end.
    NBitmapCanvas::canvasWithBitmap(row)->copyRect(rect(0, 0, 6, 1), NIntPoint{2, 0});
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pixel16(row, x, 0), x < 2 ? x : x - 2);

    NSmartPtr<NBitmap> blocks = makeBitmap(NBitmapFormatRGB565, 24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            setPixel16(blocks, x, y, uint16_t(y << 8 | x));
    // Both x positions are even, which keeps 16-bit pixels on 4-byte boundaries; an odd source x
    // ends the process, as TransferMisuse shows. The first target pixel should hold 0x0102, from
    // row 1, column 2.
    NBitmapCanvas::canvasWithBitmap(blocks)->copy8x8(NIntPoint{2, 1}, NIntPoint{16, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(pixel16(blocks, 16 + x, 8 + y), uint16_t((1 + y) << 8 | (2 + x)));
}

TEST(CanvasTransfer, Masks)
{
    // Alpha from an MSB-first mask, colour bytes untouched.
    const unsigned char alphaMask[4] = {0xA0, 0x00, 0x40, 0xFF};
    NSmartPtr<NBitmap> bitmap = makeBitmap(NBitmapFormatBGRA32, 4, 2, 0x11);
    NBitmapCanvas::canvasWithBitmap(bitmap)->fillAlphaBitmask(alphaMask, 2, NIntSize{3, 2});
    // Alpha is replaced both ways, 0xFF for a set bit and 0 for a clear one. Column 3 lies outside
    // the mask and keeps its 0x11.
    const uint32_t opaque = 0xFF111111u, clear = 0x00111111u;
    const uint32_t expectedAlpha[2][4] = {{opaque, clear, opaque, 0x11111111u}, {clear, opaque, clear, 0x11111111u}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixel32(bitmap, x, y), expectedAlpha[y][x]) << x << ", " << y;

    // Two-colour masks, LSB first. With a stride each row starts its own
    // bytes; without, the bits run on from row to row.
    const unsigned char rows[4] = {0x05, 0xEE, 0x02, 0xEE}; // rows 2 bytes apart
    // The byte is 0x15, binary 10101: bits 0 to 2 are row 0 and bits 3 to 5 are row 1, the same
    // picture as the strided array.
    const unsigned char stream[1] = {0x05 | 0x02 << 3};     // 3 bits a row
    for (uint64_t stride : {2u, 0u}) {
        NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatRGBA32, 5, 3);
        NBitmapCanvas::canvasWithBitmap(target)->putMaskColorRGB32_32(stride ? rows : stream, NColorRGBA32{1, 1, 1, 1},
                                                                      NColorRGBA32{2, 2, 2, 2}, NIntSize{3, 2}, stride,
                                                                      NIntPoint{1, 1});
        const uint32_t s = 0x01010101u, c = 0x02020202u;
        const uint32_t expected[2][3] = {{s, c, s}, {c, s, c}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixel32(target, 1 + x, 1 + y), expected[y][x]) << "stride " << stride << " " << x << "," << y;
        EXPECT_TRUE(untouchedOutside(target, rect(1, 1, 3, 2)));
    }
    NSmartPtr<NBitmap> target16 = makeBitmap(NBitmapFormatRGB555, 4, 1);
    // The same byte read as one row of four: bits 1, 0, 1, 0 pick the values 1, 2, 1, 2, stored as
    // they are.
    NBitmapCanvas::canvasWithBitmap(target16)->putMaskColorRGB16_16(stream, NColorRGB16{0x0001}, NColorRGB16{0x0002},
                                                                    NIntSize{4, 1}, 0, NIntPoint{0, 0});
    EXPECT_EQ(pixel16(target16, 0, 0), 1);
    EXPECT_EQ(pixel16(target16, 1, 0), 2);
    EXPECT_EQ(pixel16(target16, 2, 0), 1);
    EXPECT_EQ(pixel16(target16, 3, 0), 2);

    // Colour buffers: set bits take the next colour, clear bits keep the pixel.
    const NColorRGBA32 colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    const unsigned char buffered[2] = {0x05, 0x01}; // row 0: pixels 0 and 2; row 1: pixel 0
    for (NBitmapFormat format : kFormats) {
        NSmartPtr<NBitmap> target = makeBitmap(format, 3, 2);
        // Starts at -1 so that a call which never reports a count fails. The count is of colours
        // taken, one for each set bit: two in row 0 and one in row 1.
        int used = -1;
        NBitmapCanvas::canvasWithBitmap(target)->putMaskColorBufferRGBA32(buffered, colours, NIntSize{3, 2}, 1,
                                                                          NIntPoint{0, 0}, &used);
        EXPECT_EQ(used, 3);
        bool wide = target->bytesPerPixel() == 4;
        // 32-bit targets receive the colour word unchanged, so BGRA32 is not reordered here,
        // unlike with the RGB8 buffer below; 16-bit targets get a converted colour.
        uint32_t red = wide ? colours[0].word() : format == NBitmapFormatRGB565 ? 0xF800 : 0x7C00;
        uint32_t green = wide ? colours[1].word() : format == NBitmapFormatRGB565 ? 0x07E0 : 0x03E0;
        uint32_t blue = wide ? colours[2].word() : 0x001F;
        uint32_t untouched = wide ? 0xEEEEEEEEu : 0xEEEEu;
        EXPECT_EQ(pixelAt(target, 0, 0), red) << NBitmapFormatName(format) << " raw into both 32-bit layouts";
        EXPECT_EQ(pixelAt(target, 2, 0), green) << NBitmapFormatName(format);
        EXPECT_EQ(pixelAt(target, 0, 1), blue) << NBitmapFormatName(format);
        EXPECT_EQ(pixelAt(target, 1, 0), untouched);
        EXPECT_EQ(pixelAt(target, 1, 1), untouched);
        EXPECT_EQ(pixelAt(target, 2, 1), untouched);
    }
    const NColorRGB8 rgb8[1] = {{0x07}}; // red 7
    const unsigned char single[1] = {0x02};
    struct Rgb8Case {
        NBitmapFormat format;
        uint32_t expected;
    };
    // Red 7 widens to 7 << 5 = 224 and is placed by format. In five bits it is 28, giving 28 << 11
    // = 0xE000 or 28 << 10 = 0x7000.
    for (Rgb8Case c :
         {Rgb8Case{NBitmapFormatRGBA32, rgba(224, 0, 0, 255)}, Rgb8Case{NBitmapFormatBGRA32, rgba(0, 0, 224, 255)},
          Rgb8Case{NBitmapFormatRGB565, 0xE000}, Rgb8Case{NBitmapFormatRGB555, 0x7000}}) {
        NSmartPtr<NBitmap> target = makeBitmap(c.format, 2, 1);
        int used = -1;
        NBitmapCanvas::canvasWithBitmap(target)->putMaskColorBufferRGB8(single, rgb8, NIntSize{2, 1}, 0,
                                                                        NIntPoint{0, 0}, &used);
        EXPECT_EQ(used, 1);
        EXPECT_EQ(pixelAt(target, 1, 0), c.expected) << NBitmapFormatName(c.format);
        EXPECT_TRUE(untouchedOutside(target, rect(1, 0, 1, 1)));
    }
}

// ------------------------------------------------------------- misuse

TEST_F(CanvasDeathTest, TransferMisuse)
{
    // EXPECT_DEATH runs its statement in a child process, so the failing calls leave this canvas
    // and bitmap unchanged and they can serve several checks. The 16-bit format is what makes the
    // 24-bit, alpha and 32-bit mask calls invalid.
    NSmartPtr<NBitmap> bitmap565 = makeBitmap(NBitmapFormatRGB565, 16, 16);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap565);
    const unsigned char bytes[64] = {};
    EXPECT_DEATH(canvas->putPixels24(bytes, NIntSize{1, 1}, 3, NIntPoint{0, 0}),
                 "putPixels24 only supports 32bit bitmaps");
    EXPECT_DEATH(canvas->fillAlphaBitmask(bytes, 1, NIntSize{1, 1}), "fillAlphaBitmask only supports alpha bitmaps");
    EXPECT_DEATH(canvas->copy8x8(NIntPoint{1, 0}, NIntPoint{8, 8}), "All must be aligned to ui32");
    EXPECT_DEATH(
        canvas->putMaskColorRGB32_32(bytes, NColorRGBA32{}, NColorRGBA32{}, NIntSize{1, 1}, 1, NIntPoint{0, 0}),
        "needs a 32-bit bitmap");

    // Blocks must lie inside the bitmap.
    const NColorRGBA32 pixels[16] = {};
    // 15 + 2 = 17 exceeds the width of 16, and a put is rejected where a fill would be clipped.
    // The parentheses are escaped because the pattern is a regular expression.
    EXPECT_DEATH(canvas->putPixelsRGBA32(pixels, NIntSize{2, 2}, 8, NIntPoint{15, 0}),
                 "Pictara: putPixelsRGBA32: \\(15, 0, 2, 2\\) is outside the 16x16 bitmap");
    EXPECT_DEATH(canvas->putPixelsRGBA32(pixels, NIntSize{2, 2}, 8, NIntPoint{-1, 3}), "outside the 16x16 bitmap");
    NColorRGB565 out[4];
    EXPECT_DEATH(canvas->getPixelsRGB16(rect(0, 15, 1, 2), out, 2), "getPixelsRGB16: .* outside");
    // The source fits; the target would end at 14 + 4 = 18.
    EXPECT_DEATH(canvas->copyRect(rect(0, 0, 4, 4), NIntPoint{14, 0}), "copyRect: .* outside");
    // x = 10 is even, so the alignment rule is met and the bounds check is what fails: 10 + 8 =
    // 18.
    EXPECT_DEATH(canvas->copy8x8(NIntPoint{0, 0}, NIntPoint{10, 0}), "copy8x8: .* outside");

    NSmartPtr<ReadOnlyBitmap> readOnly = makeReadOnly(NBitmapFormatBGRA32, 2, 2);
    canvas->setBitmap(readOnly);
    // The same kind of fill succeeds on the RGBA32 bitmap in ReadOnlyBitmapsGetANewImage; here the
    // BGRA32 format is what makes it fail.
    EXPECT_DEATH(canvas->fillColorRGBA32(NColorRGBA32{}, rect(0, 0, 1, 1)), "read-only bitmap must be RGBA32");
    EXPECT_DEATH(NBitmapCanvas::canvas()->fillColorRGBA32(NColorRGBA32{}, rect(0, 0, 1, 1)), "canvas without a bitmap");
}
