/*
 * Checks what NBitmapCanvas does to a target bitmap when it copies, scales, stretches or blends a
 * source into it, and which calls it refuses. A typical test fills a small source with
 * recognisable pixels, draws it through a canvas made by canvasWithBitmap, compares the target
 * pixel by pixel, and then uses untouchedOutside to show that nothing else was written. The
 * scaling tests build on each other: LineFilters fixes the row filters with values worked out by
 * hand, and ScalingAgreesWithTheLineFilters then takes those filters as the expected result for
 * whole bitmaps. Horizontal positions and steps are 16.16 fixed point, while vertical positions
 * carry an 8-bit fraction.
 */
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "CanvasTestSupport.h"

using namespace canvastest;

namespace {

// Pixel (x, y) holds x in its low byte and y in the next.
NSmartPtr<NBitmap> coordinates(NBitmapFormat format, int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = makeBitmap(format, width, height);
    // The shift binds tighter than the or, so pixel (3, 2) becomes 0x0203 in a 16-bit format and
    // 0x77000203 in a 32-bit one. Coordinates must stay below 256 or the two bytes run into each
    // other. The 0x77 is neither 0 nor 255, so a lost or forced alpha byte shows up.
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
            setPixelAt(bitmap, x, y, uint32_t(x | y << 8) | (bitmap->bytesPerPixel() == 4 ? 0x77000000u : 0));
    return bitmap;
}

uint32_t grey(uint32_t v) { return rgba(v, v, v, 255); }

} // namespace

TEST(CanvasDrawing, UnscaledDrawingConvertsTheSource)
{
    NSmartPtr<NBitmap> source = makeBitmap(NBitmapFormatRGB565, 2, 2);
    // In the 5-6-5 layout these four words are full red, full green, full blue and white, so each
    // channel is checked by itself and then together.
    setPixel16(source, 0, 0, 0xF800);
    setPixel16(source, 1, 0, 0x07E0);
    setPixel16(source, 0, 1, 0x001F);
    setPixel16(source, 1, 1, 0xFFFF);
    NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatBGRA32, 4, 4);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(target);
    canvas->drawBitmap(source, NIntPoint{1, 2});
    // In a BGRA word red and blue trade places against the argument order of rgba(), so the red
    // source pixel 0xF800 is expected with its 255 in the third argument. The five set bits must
    // widen to 255, not to 248.
    EXPECT_EQ(pixel32(target, 1, 2), rgba(0, 0, 255, 255));
    EXPECT_EQ(pixel32(target, 2, 2), rgba(0, 255, 0, 255));
    EXPECT_EQ(pixel32(target, 1, 3), rgba(255, 0, 0, 255));
    EXPECT_EQ(pixel32(target, 2, 3), 0xFFFFFFFFu);
    EXPECT_TRUE(untouchedOutside(target, rect(1, 2, 2, 2)));

    // A rectangle of the source to a rectangle of the same size.
    NSmartPtr<NBitmap> grid = coordinates(NBitmapFormatRGBA32, 6, 5);
    NSmartPtr<NBitmap> into = makeBitmap(NBitmapFormatBGRA32, 4, 4);
    // The formats differ here, which is allowed because both rectangles are 2 by 3 and nothing is
    // scaled; DrawingMisuse expects the same pair of formats to die once the sizes differ. The
    // source rectangle ends exactly at the last row of the grid, 2 + 3 = 5.
    NBitmapCanvas::canvasWithBitmap(into)->drawBitmap(grid, rect(3, 2, 2, 3), rect(0, 1, 2, 3));
    // Target pixel (1, 3) comes from grid pixel (4, 4), which is 0x77000404; with red and blue
    // swapped it must read 0x77040400. The alpha byte passes through unchanged.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixel32(into, x, 1 + y), NPixel::swapRedBlue(uint32_t((3 + x) | (2 + y) << 8) | 0x77000000u));
    EXPECT_TRUE(untouchedOutside(into, rect(0, 1, 2, 3)));
}

TEST(CanvasDrawing, ScalingFilters)
{
    // Black and white to three pixels: the middle one is the 50 % mix.
    NSmartPtr<NBitmap> pair = makeBitmap(NBitmapFormatRGBA32, 2, 1);
    setPixel32(pair, 0, 0, grey(0));
    setPixel32(pair, 1, 0, grey(255));
    NSmartPtr<NBitmap> wide = makeBitmap(NBitmapFormatRGBA32, 3, 1);
    // The first and last pixels of both rectangles are matched, so the step is (2 − 1) · 65536 /
    // (3 − 1) = 32768 and the target samples source positions 0, 0.5 and 1.
    NBitmapCanvas::canvasWithBitmap(wide)->drawBitmap(pair, rect(0, 0, 2, 1), rect(0, 0, 3, 1));
    EXPECT_EQ(pixel32(wide, 0, 0), grey(0));
    // Half of 255 is 127.5, and the filter cuts the fraction off instead of rounding up.
    EXPECT_EQ(pixel32(wide, 1, 0), grey(127));
    EXPECT_EQ(pixel32(wide, 2, 0), grey(255));

    // A one-row source scaled to four rows: the linear filter on each row.
    NSmartPtr<NBitmap> tall = makeBitmap(NBitmapFormatRGBA32, 3, 4);
    // With a single source row there is no second row to mix with, so each target row must repeat
    // the horizontal result.
    NBitmapCanvas::canvasWithBitmap(tall)->drawBitmap(pair, rect(0, 0, 2, 1), rect(0, 0, 3, 4));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(pixel32(tall, 1, y), grey(127)) << y;

    // Down to one column: only the first column of the source is sampled;
    // rows mix their two source rows by the 8-bit vertical fraction.
    NSmartPtr<NBitmap> ramp = makeBitmap(NBitmapFormatRGBA32, 4, 3);
    // The largest value is 100 · 2 + 3 = 203, which still fits a byte. The columns differ by one
    // grey level, so sampling a column other than the first would change the result.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            setPixel32(ramp, x, y, grey(uint32_t(100 * y + x)));
    NSmartPtr<NBitmap> column = makeBitmap(NBitmapFormatRGBA32, 1, 5);
    NBitmapCanvas::canvasWithBitmap(column)->drawBitmap(ramp, rect(0, 0, 4, 3), rect(0, 0, 1, 5));
    // fy = 2·i·256/4 = 128·i: rows 0, 0.5, 1, 1.5, 2.
    const uint32_t expected[5] = {0, 50, 100, 150, 200};
    // At i = 1, fy is 128, so source rows 0 and 1 are mixed half and half: (0 + 100) / 2 = 50. At
    // i = 2 the fraction is zero and row 1 appears unmixed.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pixel32(column, 0, i), grey(expected[i])) << i;

    // 16-bit bitmaps mix in their own widening.
    NSmartPtr<NBitmap> pair565 = makeBitmap(NBitmapFormatRGB565, 2, 1);
    setPixel16(pair565, 0, 0, 0x0000);
    setPixel16(pair565, 1, 0, 0xFFFF);
    NSmartPtr<NBitmap> wide565 = makeBitmap(NBitmapFormatRGB565, 3, 1);
    NBitmapCanvas::canvasWithBitmap(wide565)->drawBitmap(pair565, rect(0, 0, 2, 1), rect(0, 0, 3, 1));
    // White widens to 255 and its half is cut to 127, which is then narrowed again to 15, 31 and
    // 15 in the three fields, giving 0x7BEF.
    EXPECT_EQ(pixel16(wide565, 1, 0), (127 >> 3) << 11 | (127 >> 2) << 5 | (127 >> 3));
    NSmartPtr<NBitmap> pair555 = makeBitmap(NBitmapFormatRGB555, 2, 2);
    // Both rows are alike, so the vertical mix has no effect and the three target rows must show
    // the same three colours.
    for (int y = 0; y < 2; ++y) {
        setPixel16(pair555, 0, y, 0x0000);
        setPixel16(pair555, 1, y, 0x7FFF);
    }
    NSmartPtr<NBitmap> wide555 = makeBitmap(NBitmapFormatRGB555, 3, 3);
    NBitmapCanvas::canvasWithBitmap(wide555)->drawBitmap(pair555, rect(0, 0, 2, 2), rect(0, 0, 3, 3));
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(pixel16(wide555, 0, y), 0x0000);
        EXPECT_EQ(pixel16(wide555, 1, y), 15 << 10 | 15 << 5 | 15) << "124 of 248";
        EXPECT_EQ(pixel16(wide555, 2, y), 0x7FFF);
    }
}

TEST(CanvasDrawing, ScalingLargeSourcesKeepsPositionsExact)
{
    // 40000 columns: 16.16 positions of this width overflow 32 bits.
    const int64_t width = 40000;
    NSmartPtr<NBitmap> line = makeBitmap(NBitmapFormatRGBA32, width, 1);
    for (int64_t x = 0; x < width; ++x)
        setPixel32(line, x, 0, uint32_t(x)); // column number in the low bytes
    NSmartPtr<NBitmap> three = makeBitmap(NBitmapFormatRGBA32, 3, 1);
    NBitmapCanvas::canvasWithBitmap(three)->drawBitmap(line, rect(0, 0, width, 1), rect(0, 0, 3, 1));
    EXPECT_EQ(pixel32(three, 0, 0), 0u);
    // Step (39999 · 65536) / 2: the middle samples column 19999 mixed
    // half-way with 20000, byte by byte.
    uint32_t middle = NColorRGBA32::mixWords(19999, 20000, 32768);
    // The two neighbours are 0x4E1F and 0x4E20, which differ in the low byte alone. A position
    // that had wrapped around would land on an entirely different column number.
    EXPECT_EQ(pixel32(three, 1, 0), middle);
    EXPECT_EQ(pixel32(three, 2, 0), uint32_t(width - 1));

    // 3000 rows to 3000 rows: (rows − 1) · i · 256 overflows 32 bits.
    const int64_t height = 3000;
    NSmartPtr<NBitmap> tall = makeBitmap(NBitmapFormatRGBA32, 2, height);
    for (int64_t y = 0; y < height; ++y) {
        // Both columns carry the row number, so the expected value does not depend on how the two
        // columns are reduced to one.
        setPixel32(tall, 0, y, uint32_t(y));
        setPixel32(tall, 1, y, uint32_t(y));
    }
    NSmartPtr<NBitmap> copy = makeBitmap(NBitmapFormatRGBA32, 1, height);
    NBitmapCanvas::canvasWithBitmap(copy)->drawBitmap(tall, rect(0, 0, 2, height), rect(0, 0, 1, height));
    // The product 2999 · i · 256 passes 2147483647 from row 2798 on. Steps of 111 reach rows 2886
    // and 2997 in that range, and the check after the loop adds the last row, 2999. ASSERT stops
    // at the first mismatch instead of reporting each row.
    for (int64_t y = 0; y < height; y += 111)
        ASSERT_EQ(pixel32(copy, 0, y), uint32_t(y)) << y;
    EXPECT_EQ(pixel32(copy, 0, height - 1), uint32_t(height - 1));
}

// Destination rows whose source row lies outside the source bitmap stay as
// they were, also when the source rectangle reaches past the 64-bit range.
TEST(CanvasDrawing, ScalingLeavesRowsWithoutASourceRow)
{
    // Rows and columns are treated differently: source rows outside the bitmap are skipped, as
    // checked here, while source columns outside it end the program, as DrawingMisuse checks.
    NSmartPtr<NBitmap> source = coordinates(NBitmapFormatRGBA32, 4, 4);
    struct Case {
        NIntRect source;
        int64_t drawnRows; // from the top
    };
    // In the first case the rectangle is so tall that target row 1 already samples far below the
    // four source rows, which leaves row 0. In the second the rectangle ends before row 0, so
    // nothing is drawn. In the third eight rows map one to one from row 2, so rows 2 and 3 exist
    // and the other six do not.
    const Case cases[] = {
        {rect(0, 0, 4, INT64_MAX), 1},
        {rect(0, INT64_MIN, 4, INT64_MAX), 0},
        {rect(0, 2, 4, 8), 2},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatRGBA32, 8, 8);
        NBitmapCanvas::canvasWithBitmap(target)->drawBitmap(source, c.source, rect(0, 0, 8, 8));
        EXPECT_TRUE(untouchedOutside(target, rect(0, 0, 8, c.drawnRows))) << c.source.origin.y;
        // Column 0 of the target samples column 0 of the source with no weight on its neighbour,
        // so it can be compared directly. Most of the other columns are mixes, because four
        // columns are spread over eight.
        for (int64_t y = 0; y < c.drawnRows; ++y)
            EXPECT_EQ(pixel32(target, 0, y), pixel32(source, 0, c.source.origin.y + y));
    }
}

TEST(CanvasDrawing, LineFilters)
{
    // The three pixels are the whole of each row. A step of 32768 for five outputs gives positions
    // 0, 0.5, 1, 1.5 and 2, so the last output sits exactly on the last pixel and has no right
    // neighbour.
    const NColorRGBA32 a[3] = {{0, 0, 0, 0}, {100, 100, 100, 100}, {200, 200, 200, 200}};
    const NColorRGBA32 b[3] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    NColorRGBA32 out[5];
    NBitmapCanvas::resizeLine32Nearest(out, a, 5, 32768);
    // Position 0.5 falls back to pixel 0: the nearest filter drops the fraction and does not round
    // it up.
    EXPECT_EQ(out[1], a[0]);
    EXPECT_EQ(out[4], a[2]);
    NBitmapCanvas::resizeLine32Linear(out, a, 5, 32768);
    EXPECT_EQ(out[1], (NColorRGBA32{50, 50, 50, 50}));
    EXPECT_EQ(out[4], a[2]) << "the last pixel is sampled alone";
    // The last argument weighs the second row in 65536ths, so 32768 is an even mix. The last
    // output is (200 + 255) / 2 = 227.5, cut to 227.
    NBitmapCanvas::resizeLine32Bilinear(out, a, b, 5, 32768, 32768);
    EXPECT_EQ(out[1], (NColorRGBA32{152, 152, 152, 152})) << "(50 + 255) / 2";
    EXPECT_EQ(out[4], (NColorRGBA32{227, 227, 227, 227}));

    // A count of 1 writes the last-pixel rule only; 0 writes nothing.
    NColorRGBA32 single[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
    // The nines mark pixels that have not been written. single[1] must still hold them after both
    // calls, and single[0] keeps a[0] from this call through the next one.
    NBitmapCanvas::resizeLine32Linear(single, a, 1, 65536);
    EXPECT_EQ(single[0], a[0]);
    NBitmapCanvas::resizeLine32Bilinear(single, a, b, 0, 65536, 100);
    EXPECT_EQ(single[0], a[0]);
    EXPECT_EQ(single[1], (NColorRGBA32{9, 9, 9, 9}));

    const NColorRGB565 c[2] = {{0x0000}, {0xFFFF}};
    NColorRGB565 out16[3];
    NBitmapCanvas::resizeLine16Linear(out16, c, 3, 32768);
    EXPECT_EQ(out16[0].value, 0);
    EXPECT_EQ(out16[2].value, 0xFFFF);
    // A zero weight on the second row reduces the bilinear filter to the linear one, so the middle
    // pixel must be the plain half mix of black and white.
    NBitmapCanvas::resizeLine16Bilinear(out16, c, c, 3, 32768, 0);
    EXPECT_EQ(out16[1].value, (127 >> 3) << 11 | (127 >> 2) << 5 | (127 >> 3));
}

TEST(CanvasDrawing, StretchingRepeatsTheMiddleBand)
{
    NSmartPtr<NBitmap> source = coordinates(NBitmapFormatRGBA32, 10, 10);
    NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatRGBA32, 30, 20);
    // The rectangle is given in fractions of the source: 0.5 of ten pixels puts the band at column
    // 5 and row 5. Its size of zero still repeats one column and one row.
    NBitmapCanvas::canvasWithBitmap(target)->drawBitmapStretched(source, NRect{{0.5, 0.5}, {0, 0}});
    // The target is 20 columns wider, so column 5 appears 21 times, at x = 5 to 25, and x = 26
    // continues with source column 6. Down the page the surplus is 10, so row 5 appears 11 times,
    // at y = 5 to 15.
    auto sourceColumn = [](int64_t x) { return x < 5 ? x : x <= 25 ? 5 : x - 20; };
    auto sourceRow = [](int64_t y) { return y < 5 ? y : y <= 15 ? 5 : y - 10; };
    for (int64_t y = 0; y < 20; ++y)
        for (int64_t x = 0; x < 30; ++x)
            ASSERT_EQ(pixel32(target, x, y), pixel32(source, sourceColumn(x), sourceRow(y))) << x << ", " << y;

    // A band two pixels wide and high: columns repeat 4, 5, 4, 5 ...; the
    // band's first and last rows repeat its last source row.
    NSmartPtr<NBitmap> wider = makeBitmap(NBitmapFormatRGBA32, 13, 13);
    // The fractions 0.4 and 0.2 of ten pixels select columns and rows 4 and 5. Four pixels before
    // the band and four after it keep their size, which leaves 13 − 8 = 5 places for the band.
    NBitmapCanvas::canvasWithBitmap(wider)->drawBitmapStretched(source, NRect{{0.4, 0.4}, {0.2, 0.2}});
    // The two tables differ on purpose in the band: columns begin with 4 and rows begin with 5.
    // Swapping them or making them equal would break the comparison.
    const int64_t columns[13] = {0, 1, 2, 3, 4, 5, 4, 5, 4, 6, 7, 8, 9};
    const int64_t rows[13] = {0, 1, 2, 3, 5, 4, 5, 4, 5, 6, 7, 8, 9};
    for (int64_t y = 0; y < 13; ++y)
        for (int64_t x = 0; x < 13; ++x)
            ASSERT_EQ(pixel32(wider, x, y), pixel32(source, columns[x], rows[y])) << x << ", " << y;
}

// A band far outside the source, past the 64-bit range or before it,
// leaves the whole source at the near border and nothing of the band.
TEST(CanvasDrawing, StretchingBandsFarOutsideTheSource)
{
    NSmartPtr<NBitmap> source = coordinates(NBitmapFormatRGBA32, 4, 4);
    // The vertical band is an ordinary one at 0.5 of four rows. Row 2 therefore fills its own
    // place and the four surplus ones, so that only the horizontal position is extreme.
    const int64_t rows[8] = {0, 1, 2, 2, 2, 2, 2, 3};
    struct Case {
        double x;
        int64_t firstColumn; // where the source's columns land
    };
    // Four times -1e12 still fits a 64-bit integer, while 1e300, its negative and infinity do not,
    // and converting such doubles directly is undefined in C++. A band far to the right leaves the
    // source in columns 0 to 3, and one far to the left pushes it to columns 4 to 7.
    for (Case c : {Case{1e300, 0}, Case{INFINITY, 0}, Case{-1e300, 4}, Case{-1e12, 4}}) {
        NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatRGBA32, 8, 8);
        NBitmapCanvas::canvasWithBitmap(target)->drawBitmapStretched(source, NRect{{c.x, 0.5}, {0, 0}});
        for (int64_t y = 0; y < 8; ++y)
            for (int64_t x = 0; x < 4; ++x)
                ASSERT_EQ(pixel32(target, c.firstColumn + x, y), pixel32(source, x, rows[y])) << x << ", " << y;
        EXPECT_TRUE(untouchedOutside(target, rect(c.firstColumn, 0, 4, 8))) << c.x;
    }
}

TEST(CanvasDrawing, StretchingCopiesRawBytes)
{
    // 16-bit into 32-bit: two bytes copied, the pixel's last byte set to
    // 255, the third kept.
    NSmartPtr<NBitmap> source16 = coordinates(NBitmapFormatRGB565, 2, 2);
    NSmartPtr<NBitmap> target32 = makeBitmap(NBitmapFormatBGRA32, 3, 2);
    NBitmapCanvas::canvasWithBitmap(target32)->drawBitmapStretched(source16, NRect{{0.5, 0}, {0.5, 0}});
    // Target pixel (0, 1) takes the bytes 00 01 from source word 0x0100. The 0xEE is what
    // makeBitmap left in the third byte, and the 0xFF is the forced last byte. No colour
    // conversion takes place, unlike in drawBitmap.
    EXPECT_EQ(pixel32(target32, 0, 1), 0xFFEE0100u);
    EXPECT_EQ(pixel32(target32, 2, 0), 0xFFEE0001u);

    // 32-bit into 16-bit: the first two bytes.
    NSmartPtr<NBitmap> source32 = coordinates(NBitmapFormatRGBA32, 2, 2);
    NSmartPtr<NBitmap> target16 = makeBitmap(NBitmapFormatRGB555, 2, 2);
    NBitmapCanvas::canvasWithBitmap(target16)->drawBitmapStretched(source32, NRect{{0, 0}, {1, 1}});
    // Source word 0x77000101 loses its upper half, and the rest is stored as it stands, not
    // converted to 5-5-5.
    EXPECT_EQ(pixel16(target16, 1, 1), 0x0101);

    // A read-only canvas bitmap gets the whole new image.
    NSmartPtr<ReadOnlyBitmap> readOnly = makeReadOnly(NBitmapFormatRGBA32, 3, 3);
    NBitmapCanvas::canvasWithBitmap(readOnly)->drawBitmapStretched(source32, NRect{{0.5, 0.5}, {0.5, 0.5}});
    // An empty rectangle excludes nothing, so this requires the bitmap's own pixels to be entirely
    // unchanged. The result must arrive through a single write instead.
    EXPECT_TRUE(untouchedOutside(readOnly, rect(0, 0, 0, 0)));
    ASSERT_EQ(readOnly->writes, 1);
    // Stretching 2 by 2 to 3 by 3 repeats the second column and row, so the far corner shows
    // source pixel (1, 1).
    EXPECT_EQ(readOnly->writtenPixel32(2, 2), pixel32(source32, 1, 1));
    EXPECT_EQ(readOnly->writtenPixel32(0, 0), pixel32(source32, 0, 0));
}

TEST(CanvasDrawing, AlphaOver)
{
    struct Case {
        uint32_t source, destination;
        bool premultiplied;
        uint32_t expected;
    };
    // Results are cut, not rounded: 200 · 128 / 255 = 100.4 gives 100, and the alpha is 128 + 255
    // · 127 / 255 = 255. In the premultiplied clamping case 200 + 255 · 155 / 255 = 355 must stop
    // at 255.
    const Case cases[] = {
        {rgba(200, 100, 50, 0), rgba(1, 2, 3, 4), false, rgba(1, 2, 3, 4)},
        {rgba(200, 100, 50, 255), rgba(1, 2, 3, 4), false, rgba(200, 100, 50, 255)},
        // Half over opaque is opaque.
        {rgba(200, 100, 50, 128), rgba(0, 0, 0, 255), false, rgba(100, 50, 25, 255)},
        {rgba(200, 100, 50, 128), rgba(0, 0, 0, 255), true, rgba(200, 100, 50, 255)},
        // Straight: 200·α + 200·(1 − α) = 200; alpha 128 + 128·(1 − α) = 191.75 -> 191.
        {rgba(200, 200, 200, 128), rgba(200, 200, 200, 128), false, rgba(200, 200, 200, 191)},
        // Premultiplied sums above 255 clamp instead of wrapping.
        {rgba(200, 200, 200, 100), rgba(255, 255, 255, 255), true, rgba(255, 255, 255, 255)},
        {rgba(0, 0, 0, 0), rgba(10, 20, 30, 40), true, rgba(10, 20, 30, 40)},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> source = makeBitmap(NBitmapFormatRGBA32, 1, 1);
        setPixel32(source, 0, 0, c.source);
        // The target is BGRA and the source RGBA, yet the expected words are not swapped: blending
        // works on the bytes by position and does not convert between the two orders.
        NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatBGRA32, 1, 1);
        setPixel32(target, 0, 0, c.destination);
        NBitmapCanvas::canvasWithBitmap(target)->drawBitmapAlphaOver(source, NIntPoint{0, 0}, c.premultiplied);
        EXPECT_EQ(pixel32(target, 0, 0), c.expected)
            << std::hex << c.source << " over " << c.destination << (c.premultiplied ? " premultiplied" : "");
    }
}

// Whole rows (several pixels at a time where the processor allows) agree
// with the per-byte rule for every kind of pixel.
TEST(CanvasDrawing, AlphaOverRowsFollowTheRule)
{
    // A fixed seed makes std::mt19937 yield the same pixels on each run, so a failure can be
    // repeated.
    std::mt19937 random(11);
    const int64_t width = 1003; // not a multiple of any vector width
    NSmartPtr<NBitmap> source = makeBitmap(NBitmapFormatBGRA32, width, 2);
    NSmartPtr<NBitmap> under = makeBitmap(NBitmapFormatBGRA32, width, 2);
    const uint32_t alphas[] = {0, 1, 127, 128, 254, 255};
    for (int64_t y = 0; y < 2; ++y)
        for (int64_t x = 0; x < width; ++x) {
            uint32_t alpha = x % 3 ? random() & 255 : alphas[x % 6];
            setPixel32(source, x, y, (random() & 0xFFFFFF) | alpha << 24);
            setPixel32(under, x, y, uint32_t(random()));
        }
    for (bool premultiplied : {false, true}) {
        // Each mode draws on a fresh copy, so the second is not blended over the result of the
        // first, and under keeps the original values needed for the expected result.
        NSmartPtr<NBitmap> target = under->tCopy<NBitmap>();
        NBitmapCanvas::canvasWithBitmap(target)->drawBitmapAlphaOver(source, NIntPoint{0, 0}, premultiplied);
        for (int64_t y = 0; y < 2; ++y)
            for (int64_t x = 0; x < width; ++x) {
                uint32_t s = pixel32(source, x, y), d = pixel32(under, x, y), alpha = s >> 24, expected = 0;
                for (int k = 0; k < 4; ++k) {
                    uint32_t sk = (s >> (8 * k)) & 255, dk = (d >> (8 * k)) & 255, value;
                    // The divisions cut off, so their grouping matters. Straight colours add both
                    // products before one division, whereas alpha and premultiplied bytes divide
                    // the destination product first and then add. Only the premultiplied sum needs
                    // a clamp, since a straight mix cannot exceed 255.
                    if (premultiplied)
                        value = std::min(255u, sk + dk * (255 - alpha) / 255);
                    else if (k == 3)
                        value = alpha + dk * (255 - alpha) / 255;
                    else
                        value = (sk * alpha + dk * (255 - alpha)) / 255;
                    expected |= value << (8 * k);
                }
                ASSERT_EQ(pixel32(target, x, y), expected)
                    << std::hex << s << " over " << d << (premultiplied ? " premultiplied" : " straight") << " at "
                    << std::dec << x;
            }
    }
}

// Scaling whole bitmaps gives what the line filters give row by row.
TEST(CanvasDrawing, ScalingAgreesWithTheLineFilters)
{
    std::mt19937 random(5);
    struct Case {
        NBitmapFormat format;
        NIntRect source, destination;
    };
    // Between them the cases enlarge and shrink, and use rectangles that start inside the bitmap.
    // When 40 columns shrink to 13, the step is 39 · 65536 / 12 = 212992, or 3.25 pixels, so some
    // source columns are passed over entirely.
    const Case cases[] = {
        {NBitmapFormatBGRA32, rect(0, 0, 37, 23), rect(2, 1, 91, 57)},
        {NBitmapFormatRGBA32, rect(3, 4, 40, 30), rect(0, 0, 13, 11)},
        {NBitmapFormatRGB565, rect(0, 0, 37, 23), rect(0, 0, 64, 50)},
        {NBitmapFormatRGB555, rect(1, 1, 30, 20), rect(1, 1, 17, 41)},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> source = makeBitmap(c.format, 44, 36);
        // The 16-bit mask keeps the top bit clear, because the 5-5-5 layout has fifteen colour
        // bits.
        for (int64_t y = 0; y < 36; ++y)
            for (int64_t x = 0; x < 44; ++x)
                setPixelAt(source, x, y, uint32_t(random()) & (source->bytesPerPixel() == 4 ? 0xFFFFFFFFu : 0x7FFFu));
        NSmartPtr<NBitmap> target = makeBitmap(c.format, 100, 60);
        NBitmapCanvas::canvasWithBitmap(target)->drawBitmap(source, c.source, c.destination);

        const NIntRect& s = c.source;
        const NIntRect& d = c.destination;
        int64_t step = ((s.size.width - 1) * 65536) / (d.size.width - 1);
        for (int64_t i = 0; i < d.size.height; ++i) {
            // Multiplying before dividing keeps the fraction. In the first case row 10 gives 22 ·
            // 10 · 256 / 56 = 1005, which is source row 3 with 237/256 of row 4, and the weight
            // passed to the filter is 237 · 256 = 60672.
            int64_t fy = ((s.size.height - 1) * i * 256) / (d.size.height - 1);
            int64_t row = (s.origin.y * 256 + fy) >> 8;
            uint32_t weight = uint32_t(fy % 256) * 256;
            std::vector<uint32_t> expected(size_t(d.size.width));
            const void* upper = static_cast<uint8_t*>(source->row(row)) + s.origin.x * source->bytesPerPixel();
            // The row below is addressed even when its weight is zero. The rectangles leave room
            // for that: the lowest one ends at source row 33, so row 34 is still among the 36.
            const void* lower = static_cast<uint8_t*>(source->row(row + 1)) + s.origin.x * source->bytesPerPixel();
            if (c.format == NBitmapFormatRGB565 || c.format == NBitmapFormatRGB555) {
                std::vector<NColorRGB565> line565(expected.size());
                std::vector<NColorRGB555> line555(expected.size());
                // The pointer types select the overload, and with it the 5-6-5 or 5-5-5 mixing.
                // Only the matching one of the two vectors is filled, and the loop below picks it
                // by the same test.
                if (c.format == NBitmapFormatRGB565)
                    NBitmapCanvas::resizeLine16Bilinear(line565.data(), static_cast<const NColorRGB565*>(upper),
                                                        static_cast<const NColorRGB565*>(lower), d.size.width, step,
                                                        weight);
                else
                    NBitmapCanvas::resizeLine16Bilinear(line555.data(), static_cast<const NColorRGB555*>(upper),
                                                        static_cast<const NColorRGB555*>(lower), d.size.width, step,
                                                        weight);
                for (size_t k = 0; k < expected.size(); ++k)
                    expected[k] = c.format == NBitmapFormatRGB565 ? line565[k].value : line555[k].value;
            } else {
                // BGRA rows go through the RGBA pixel type as well. The filter mixes byte by byte,
                // so the order of the channels does not affect the result.
                std::vector<NColorRGBA32> line(expected.size());
                NBitmapCanvas::resizeLine32Bilinear(line.data(), static_cast<const NColorRGBA32*>(upper),
                                                    static_cast<const NColorRGBA32*>(lower), d.size.width, step,
                                                    weight);
                for (size_t k = 0; k < expected.size(); ++k)
                    expected[k] = line[k].word();
            }
            for (int64_t x = 0; x < d.size.width; ++x)
                ASSERT_EQ(pixelAt(target, d.origin.x + x, d.origin.y + i), expected[size_t(x)])
                    << NBitmapFormatName(c.format) << " row " << i << " column " << x;
        }
        EXPECT_TRUE(untouchedOutside(target, d)) << NBitmapFormatName(c.format);
    }
}

TEST(CanvasDrawing, AlphaOverClipsToTheBitmap)
{
    NSmartPtr<NBitmap> source = makeBitmap(NBitmapFormatRGBA32, 4, 4);
    // The source is fully opaque, so blending amounts to copying and the covered pixels can be
    // compared with the source directly.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            setPixel32(source, x, y, uint32_t(x | y << 8) | 0xFF000000u);
    struct Case {
        NIntPoint at;
        NIntRect covered;
    };
    // The target is 5 by 5. At (-2, -1) the last two columns and last three rows of the source
    // remain visible, while at (-4, 0) and (5, 0) the source just touches the border and covers
    // nothing. In the far cases, adding the size of 4 to INT64_MAX - 1 or negating INT64_MIN would
    // overflow, so clipping has to avoid both.
    const Case cases[] = {
        {{-2, -1}, rect(0, 0, 2, 3)},
        {{3, 4}, rect(3, 4, 2, 1)},
        {{-4, 0}, rect(0, 0, 0, 0)},
        {{5, 0}, rect(0, 0, 0, 0)},
        {{1, 1}, rect(1, 1, 4, 4)},
        // Far from the bitmap, where the source's far edge lies past the
        // 64-bit range, or its near edge before it.
        {{INT64_MAX - 1, 0}, rect(0, 0, 0, 0)},
        {{INT64_MAX, INT64_MAX}, rect(0, 0, 0, 0)},
        {{2, INT64_MAX - 2}, rect(0, 0, 0, 0)},
        {{INT64_MIN, 1}, rect(0, 0, 0, 0)},
        {{INT64_MIN, INT64_MIN}, rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> target = makeBitmap(NBitmapFormatRGBA32, 5, 5);
        NBitmapCanvas::canvasWithBitmap(target)->drawBitmapAlphaOver(source, c.at, false);
        // For an empty covered rectangle the loops do not run, and the check after them requires
        // the whole target to be unchanged. At (-2, -1), target pixel (0, 0) must show source
        // pixel (2, 1).
        for (int64_t y = c.covered.origin.y; y < c.covered.origin.y + c.covered.size.height; ++y)
            for (int64_t x = c.covered.origin.x; x < c.covered.origin.x + c.covered.size.width; ++x)
                EXPECT_EQ(pixel32(target, x, y), pixel32(source, x - c.at.x, y - c.at.y)) << x << ", " << y;
        EXPECT_TRUE(untouchedOutside(target, c.covered)) << c.at.x << ", " << c.at.y;
    }
}

TEST_F(CanvasDeathTest, DrawingMisuse)
{
    NSmartPtr<NBitmap> bgra = makeBitmap(NBitmapFormatBGRA32, 8, 8);
    NSmartPtr<NBitmap> rgb565 = makeBitmap(NBitmapFormatRGB565, 4, 4);
    // EXPECT_DEATH runs its statement in a child process, so the canvas and bitmaps here stay as
    // they are and serve all the checks below.
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bgra);
    EXPECT_DEATH(canvas->drawBitmap(rgb565, rect(0, 0, 4, 4), rect(0, 0, 8, 8)), "not impl");
    EXPECT_DEATH(canvas->drawBitmap(makeBitmap(NBitmapFormatRGBA32, 4, 4), rect(0, 0, 4, 4), rect(0, 0, 8, 8)),
                 "not impl");
    // Equal sizes take the unscaled way, where columns 6 to 9 do not fit. The check with a 7 by 2
    // destination further down tests the same limit for scaling, whose message names
    // drawBitmapResize32.
    EXPECT_DEATH(canvas->drawBitmap(bgra, rect(0, 0, 4, 4), rect(6, 0, 4, 4)), "outside the 8x8 bitmap");
    EXPECT_DEATH(canvas->drawBitmap(rgb565, NIntPoint{6, 6}), "outside the 8x8 bitmap");
    EXPECT_DEATH(canvas->drawBitmap(bgra, rect(0, 0, 4, 4), rect(2, 2, 7, 2)), "drawBitmapResize32: .* outside");
    // Rectangles reaching past the 64-bit range are refused like any other
    // outside the bitmaps.
    EXPECT_DEATH(canvas->drawBitmap(bgra, rect(0, 0, 2, 2), rect(INT64_MAX - 2, 0, 4, 4)),
                 "drawBitmapResize32: .* outside the 8x8 bitmap");
    EXPECT_DEATH(canvas->drawBitmap(bgra, rect(0, 0, 2, 2), rect(INT64_MIN, INT64_MIN, 4, 4)),
                 "drawBitmapResize32: .* outside the 8x8 bitmap");
    // Both rectangles of a scaled draw are checked: this one and the next have a valid destination
    // and fail on the source columns.
    EXPECT_DEATH(canvas->drawBitmap(bgra, rect(0, 0, INT64_MAX, 4), rect(0, 0, 8, 8)),
                 "drawBitmapResize32: source columns .* outside the source bitmap");
    EXPECT_DEATH(canvas->drawBitmap(bgra, rect(INT64_MIN, 0, 4, 4), rect(0, 0, 8, 8)),
                 "drawBitmapResize32: source columns .* outside the source bitmap");
    // The source is one column too wide, although its two rows would fit; stretching can enlarge a
    // bitmap but not shrink it.
    EXPECT_DEATH(canvas->drawBitmapStretched(makeBitmap(NBitmapFormatBGRA32, 9, 2), NRect{{0.5, 0.5}, {0, 0}}),
                 "destination bitmap smaller than source.");
    EXPECT_DEATH(canvas->drawBitmapAlphaOver(nullptr, NIntPoint{0, 0}, false),
                 "NBitmapCanvas::drawBitmapAlphaOver: NULL bitmap");
    EXPECT_DEATH(canvas->drawBitmapAlphaOver(rgb565, NIntPoint{0, 0}, false),
                 "NBitmapCanvas::drawBitmapAlphaOver: source bitmap has inappropriate format, only RGBA32 / BGRA32 "
                 "are supported");
    NSmartPtr<NBitmapCanvas> canvas565 = NBitmapCanvas::canvasWithBitmap(rgb565);
    // The source format is acceptable here, so the message has to blame the destination.
    EXPECT_DEATH(canvas565->drawBitmapAlphaOver(bgra, NIntPoint{0, 0}, false),
                 "NBitmapCanvas::drawBitmapAlphaOver: destination bitmap has inappropriate format, only RGBA32 / "
                 "BGRA32 are supported");
}

namespace {

// A bitmap whose rows are packed tight and whose memory ends with its last
// pixel, so that a read past the last row is a read past the allocation.
NSmartPtr<NBitmap> tightBitmap(NBitmapFormat format, int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    bitmap->setSizeAndBytesPerRow(NIntSize{width, height}, 0);
    // This holds the helper to its purpose: any padding would hide a read past the end from a
    // memory checker. It must be an EXPECT, since the ASSERT macros return without a value and
    // cannot be used in a function that returns a bitmap.
    EXPECT_EQ(bitmap->allocatedSize(), width * height * bitmap->bytesPerPixel());
    return bitmap;
}

// A distinct colour of the format for each index.
uint32_t colourOf(NBitmapFormat format, int64_t index)
{
    // The tests use indices 0 to 4, so the value is at most 933 + 4 · 2531 = 11057, below 0x7FFF,
    // and neither mask cuts anything off. For 32-bit formats the multiplier is odd, so different
    // values keep different low 24 bits after the top byte is forced to opaque.
    uint32_t value = uint32_t(0x3A5 + 0x9E3 * index);
    return format == NBitmapFormatRGB555 ? value & 0x7FFF
        : format == NBitmapFormatRGB565  ? value & 0xFFFF
                                         : value * 0x01000193u | 0xFF000000u;
}

} // namespace

// A source one pixel wide has no neighbour to mix with: every destination
// row is the colour of its source pixel, and nothing past the source is
// read. The same for one pixel high, column by column.
TEST(CanvasDrawing, ScalingOnePixelWideOrHighSources)
{
    struct Case {
        NIntSize source, destination;
    };
    const Case cases[] = {
        {{1, 5}, {4, 5}}, {{1, 3}, {4, 3}}, {{1, 1}, {4, 4}}, {{1, 1}, {7, 1}},
        {{1, 4}, {9, 7}}, {{5, 1}, {5, 4}}, {{1, 2}, {3, 1}},
    };
    const NBitmapFormat formats[] = {NBitmapFormatRGBA32, NBitmapFormatBGRA32, NBitmapFormatRGB565,
                                     NBitmapFormatRGB555};
    for (NBitmapFormat format : formats)
        for (const Case& c : cases) {
            NSmartPtr<NBitmap> source = tightBitmap(format, c.source.width, c.source.height);
            // One of the two dimensions is 1, so x + y is simply the index along the other one.
            for (int64_t y = 0; y < c.source.height; ++y)
                for (int64_t x = 0; x < c.source.width; ++x)
                    setPixelAt(source, x, y, colourOf(format, x + y));
            // The spare column and row make a write past the destination rectangle visible to
            // untouchedOutside.
            NSmartPtr<NBitmap> target = makeBitmap(format, c.destination.width + 1, c.destination.height + 1);
            NBitmapCanvas::canvasWithBitmap(target)->drawBitmap(source, NIntRect{{0, 0}, c.source},
                                                                NIntRect{{0, 0}, c.destination});
            for (int64_t y = 0; y < c.destination.height; ++y)
                for (int64_t x = 0; x < c.destination.width; ++x) {
                    // A one-wide source: the source row, where the vertical
                    // fraction lands on one (rows mixed between two are
                    // checked by ScalingAgreesWithTheLineFilters). A one-high
                    // source of the destination's width: the column.
                    int64_t index = x;
                    if (c.source.width == 1) {
                        // A destination one row high samples source row 0, and treating it apart
                        // avoids a division by zero. For 4 rows drawn to 7, y = 1 gives 3 · 256 /
                        // 6 = 128, a mix that is skipped, and y = 2 gives 256, which is source row
                        // 1.
                        int64_t fraction = c.destination.height == 1
                            ? 0
                            : (c.source.height - 1) * y * 256 / (c.destination.height - 1);
                        if (fraction % 256)
                            continue;
                        index = fraction / 256;
                    }
                    ASSERT_EQ(pixelAt(target, x, y), colourOf(format, index))
                        << NBitmapFormatName(format) << " " << c.source.width << "x" << c.source.height << " to "
                        << c.destination.width << "x" << c.destination.height << " at " << x << ", " << y;
                }
            EXPECT_TRUE(untouchedOutside(target, NIntRect{{0, 0}, c.destination})) << NBitmapFormatName(format);
        }
}

// The line filters read only the pixels they mix: a zero weight takes
// nothing of the next pixel and does not read it.
TEST(CanvasDrawing, LineFiltersReadNoFurtherThanTheirWeights)
{
    // Each vector holds exactly one pixel, so touching a neighbour would read past its end. A step
    // of 0 keeps all six outputs on that pixel.
    std::vector<NColorRGBA32> one32(1, NColorRGBA32{10, 20, 30, 40});
    std::vector<NColorRGBA32> other32(1, NColorRGBA32{50, 60, 70, 80});
    std::vector<NColorRGBA32> out32(6);
    NBitmapCanvas::resizeLine32Linear(out32.data(), one32.data(), 6, 0);
    for (const NColorRGBA32& pixel : out32)
        EXPECT_EQ(pixel, one32[0]);
    NBitmapCanvas::resizeLine32Bilinear(out32.data(), one32.data(), other32.data(), 6, 0, 32768);
    // The even vertical mix gives (10 + 50) / 2 = 30, and likewise 40, 50 and 60 for the other
    // channels.
    for (const NColorRGBA32& pixel : out32)
        EXPECT_EQ(pixel, (NColorRGBA32{30, 40, 50, 60}));

    // Whole steps land on pixels: the last one is read but never the one
    // after it.
    std::vector<NColorRGB565> three16 = {{0x1111}, {0x2222}, {0x3333}};
    std::vector<NColorRGB565> out16(3);
    // The positions are 0, 1 and 2 with no fraction, so the row must come out unchanged.
    NBitmapCanvas::resizeLine16Linear(out16.data(), three16.data(), 3, 65536);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(out16[i].value, three16[i].value);
    std::vector<NColorRGB555> one555(1, NColorRGB555{0x1234}), out555(4);
    NBitmapCanvas::resizeLine16Linear(out555.data(), one555.data(), 4, 0);
    // Mixing a row with itself must return the same colour whatever the weight, so 0x1234 has to
    // survive being widened and narrowed again.
    NBitmapCanvas::resizeLine16Bilinear(out555.data(), one555.data(), one555.data(), 4, 0, 100);
    for (const NColorRGB555& pixel : out555)
        EXPECT_EQ(pixel.value, 0x1234);
}
