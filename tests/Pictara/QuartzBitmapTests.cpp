/*
 * Paints shapes, paths and gradients into small in-memory bitmaps and checks the result pixel by
 * pixel. A typical test calls makeQuartz, which asks NBitmap for the platform bitmap and then
 * sizes it; sizing creates the drawing context, so colours, line widths and paths are set after it
 * and are lost when the bitmap is sized again. Shapes are given in top-left image coordinates,
 * while a transform acts in a context whose y points up. The helpers pixel, alpha and inked lock
 * the bitmap around their reads. The last test provokes misuse in death tests and matches the
 * message that each call dies with.
 */
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "NArray.h"
#include "NMutableArray.h"
#include "QuartzTestSupport.h"

using namespace quartztest;

TEST(QuartzBitmap, MadeByTheClassFactoryForThePlatformBitmap)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    ASSERT_TRUE(NQueryClass<NBitmapQuartz>(bitmap.get()));
    EXPECT_TRUE(NQueryClass<MBitmapDrawing>(bitmap.get()));
    EXPECT_EQ(bitmap->format(), NBitmapFormatBGRA32);
    EXPECT_EQ(bitmap->size().width, 0);
    // The memory follows from the size: 100 pixels of 4 bytes make a row of 400 bytes, and 50 such
    // rows make 20000.
    bitmap->setSize(NIntSize{100, 50});
    EXPECT_EQ(bitmap->bytesPerPixel(), 4);
    EXPECT_EQ(bitmap->bytesPerRow(), 400) << "no padding";
    EXPECT_EQ(bitmap->allocatedSize(), 20000);
    EXPECT_EQ(inked(bitmap), 0) << "a new bitmap is transparent";

    // Its image lends the drawn memory.
    NPlatformImageRef image = bitmap->cgImage();
    ASSERT_TRUE(image);
    // pixels() may be called only while the bitmap is locked, so the lock encloses the address
    // comparison. The image itself is fetched before the lock.
    bitmap->lock();
    EXPECT_EQ(image->pixels, bitmap->pixels());
    bitmap->unlock();
    // Alpha first in a little-endian 32-bit word puts B, G, R, A in memory, which is the layout
    // that pixel() relies on when it reads 0xAARRGGBB.
    EXPECT_EQ(image->alphaInfo, NPlatformImageAlphaPremultipliedFirst);
    EXPECT_EQ(image->byteOrder, NPlatformImageByteOrder32Little);
}

TEST(QuartzBitmap, FillRectColoursTheTopLeftOfTheImage)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(100, 50);
    bitmap->setFillColor(color(255, 0, 0));
    bitmap->fillRect(quartzRect(0, 0, 10, 5));
    // Counting the corner and then the whole bitmap proves two things: 10 × 5 = 50 pixels are
    // painted there, and none anywhere else. Other tests use the same pair of counts.
    EXPECT_EQ(inked(bitmap, 0, 0, 10, 5), 50);
    EXPECT_EQ(inked(bitmap), 50);
    EXPECT_EQ(pixel(bitmap, 9, 4), 0xFFFF0000u);

    // Translucent colours land premultiplied.
    bitmap->setFillColor(color(255, 0, 0, 128));
    bitmap->fillRect(quartzRect(50, 40, 1, 1));
    uint32_t value = pixel(bitmap, 50, 40);
    EXPECT_EQ(value >> 24, 128u);
    // Red is stored multiplied by alpha: 255 × 128 / 255 = 128. Unmultiplied storage would give
    // 255 here.
    EXPECT_EQ(value >> 16 & 0xFF, 128u);
}

// Strokes the rectangle at (10, 10) with odd and even widths. For an odd width the outline's
// centre moves half a pixel right and half a pixel up in the image: width 3 around x = 10.5 covers
// 9 to 12, so columns 9 to 11, and around y = 9.5 covers 8 to 11, so rows 8 to 10. An even width
// stays centred on 10, so width 2 covers columns and rows 9 and 10.
TEST(QuartzBitmap, StrokedRoundedRectanglesAreSharp)
{
    // Line width 1 puts the straight edges on pixel centres (one column
    // fully covered), width 2 on pixel edges (two columns).
    struct Case {
        float width;
        int firstColumn, lastColumn; // of the left edge
        int firstRow, lastRow;       // of the top edge
    } cases[] = {{1, 10, 10, 9, 9}, {2, 9, 10, 9, 10}, {3, 9, 11, 8, 10}};
    for (const Case& c : cases) {
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(60, 50);
        bitmap->setStrokeColor(color(0, 0, 0));
        bitmap->setLineWidth(c.width);
        bitmap->strokeRoundedRect(quartzRect(10, 10, 30, 20), 4);
        // The loop goes one column past the stroke on both sides, so a blurred edge fails as
        // surely as a missing one. Row 20 is halfway down the rectangle, well clear of the corners
        // of radius 4; column 25 below is chosen the same way.
        for (int x = c.firstColumn - 1; x <= c.lastColumn + 1; ++x) {
            bool on = x >= c.firstColumn && x <= c.lastColumn;
            EXPECT_EQ(alpha(bitmap, x, 20), on ? 255 : 0) << "width " << c.width << " column " << x << "\n"
                                                          << picture(bitmap);
        }
        for (int y = c.firstRow - 1; y <= c.lastRow + 1; ++y) {
            bool on = y >= c.firstRow && y <= c.lastRow;
            EXPECT_EQ(alpha(bitmap, 25, y), on ? 255 : 0) << "width " << c.width << " row " << y;
        }
        EXPECT_EQ(alpha(bitmap, c.firstColumn, c.firstRow), 0) << "the corner is round";
    }

    // Radius 0 is a plain rectangle; filled, it covers the pixels exactly.
    NSmartPtr<NBitmapQuartz> plain = makeQuartz(20, 20);
    // The line width must not widen a fill: 5 × 4 = 20 pixels stay 20 although the width is 2.
    plain->setLineWidth(2);
    plain->fillRoundedRect(quartzRect(2, 3, 5, 4), 0);
    EXPECT_EQ(inked(plain), 20);
    EXPECT_EQ(inked(plain, 2, 3, 5, 4), 20);
}

// A line width beyond every integer is judged odd or even on the number
// itself, never through an integer made of it: a rounded rectangle stroked
// that wide, at once or through the stored path, leaves the bitmap either
// untouched or covered, as the drawing library strokes such a width.
TEST(QuartzBitmap, RoundedRectanglesStrokedBeyondEveryIntegerWidth)
{
    // Both widths are finite floats, the second close to the largest one, and both are far beyond
    // the range of a 64-bit integer.
    for (float width : {1e30f, 3e38f}) {
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(60, 50);
        bitmap->setStrokeColor(color(0, 0, 0));
        bitmap->setLineWidth(width);
        bitmap->strokeRoundedRect(quartzRect(10, 10, 30, 20), 4);
        bitmap->pathAddRoundedRect(quartzRect(10, 10, 30, 20), 4);
        bitmap->strokePath();
        // Both strokes land in the same bitmap, so one count judges them together: 0 if neither
        // painted, 3000 if at least one covered everything.
        const int covered = inked(bitmap);
        EXPECT_TRUE(covered == 0 || covered == 60 * 50) << "width " << width << "\n" << picture(bitmap);
    }
}

// Filling does not use up the stored path; it stays until resetPath.
TEST(QuartzBitmap, TheStoredPathPaintsUntilReset)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(20, 20);
    bitmap->setFillColor(color(0, 0, 255, 128));
    bitmap->pathAddRect(quartzRect(2, 2, 6, 6));
    bitmap->fillPath();
    EXPECT_EQ(alpha(bitmap, 4, 4), 128);
    bitmap->fillPath();
    // The second coat covers half of what the first left open: 128 + 128 × 127 / 255 is about 192.
    // A path dropped after the first fill would leave 128.
    EXPECT_EQ(alpha(bitmap, 4, 4), 192) << "painted twice";
    bitmap->resetPath();
    bitmap->fillPath();
    EXPECT_EQ(alpha(bitmap, 4, 4), 192) << "nothing after a reset";
    EXPECT_EQ(inked(bitmap), 36);

    // Lines, a close, a circle and an arc, in top-left coordinates.
    NSmartPtr<NBitmapQuartz> shapes = makeQuartz(40, 20);
    // The triangle has its right angle at (0, 0) and its long side where x + y = 10, so (1, 1) is
    // inside and (8, 8) outside. The circle spans rows 5 to 14, which leaves row 4 empty and row 6
    // solid at its centre column.
    shapes->pathMoveToPoint(0, 0);
    shapes->pathAddLineToPoint(10, 0);
    shapes->pathAddLineToPoint(0, 10);
    shapes->pathClose();
    shapes->pathAddCircle(30, 10, 5);
    shapes->fillPath();
    EXPECT_EQ(alpha(shapes, 1, 1), 255) << picture(shapes);
    EXPECT_EQ(alpha(shapes, 8, 8), 0);
    EXPECT_EQ(alpha(shapes, 30, 10), 255);
    EXPECT_EQ(alpha(shapes, 30, 4), 0);
    EXPECT_EQ(alpha(shapes, 30, 6), 255);
    // Without this reset the stroke would also outline the earlier circle, whose left edge at x =
    // 25 reaches into the area counted below, and the check would pass without the arc.
    shapes->resetPath();
    shapes->setStrokeColor(color(0, 0, 0));
    shapes->pathAddArc(20, 10, 6, 0, float(M_PI), false);
    shapes->strokePath();
    EXPECT_GT(inked(shapes, 14, 2, 13, 6), 0) << "anticlockwise from 0 to π passes the top";
}

TEST(QuartzBitmap, SizingAgainMakesANewContext)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(10, 10);
    bitmap->setFillColor(color(255, 0, 0));
    bitmap->fillRect(quartzRect(0, 0, 10, 10));
    // The size is the same as before on purpose: even then setSize starts over with clear memory
    // and default drawing state.
    bitmap->setSize(NIntSize{10, 10});
    EXPECT_EQ(inked(bitmap), 0) << "the pixels are lost";
    bitmap->fillRect(quartzRect(0, 0, 1, 1));
    // The default fill colour is opaque black, so a red pixel here would mean that the old state
    // had survived.
    EXPECT_EQ(pixel(bitmap, 0, 0), 0xFF000000u) << "and so is the fill colour";
    bitmap->setSize(NIntSize{3, 2});
    EXPECT_EQ(bitmap->bytesPerRow(), 12);
    EXPECT_EQ(bitmap->allocatedSize(), 24);
}

TEST(QuartzBitmap, ShapesCirclesLinesAndArcs)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(40, 40);
    bitmap->setFillColor(color(0, 255, 0));
    bitmap->setStrokeColor(color(0, 0, 255));
    bitmap->setLineWidth(2);
    // A stroke of width 2 on radius 10 covers distances 9 to 11 from the centre. Pixel (20, 10)
    // lies between 9 and 10 and shows the stroke over the fill; the nearest corner of pixel (11,
    // 11) is about 11.3 away, so it stays empty.
    bitmap->drawCircle(20, 20, 10);
    EXPECT_EQ(pixel(bitmap, 20, 20), 0xFF00FF00u) << "filled";
    EXPECT_EQ(pixel(bitmap, 20, 10), 0xFF0000FFu) << "then stroked";
    EXPECT_EQ(alpha(bitmap, 11, 11), 0);

    // An arc from 0 to π turns through the image's top anticlockwise and
    // through its bottom clockwise.
    for (bool clockwise : {false, true}) {
        NSmartPtr<NBitmapQuartz> arc = makeQuartz(40, 40);
        arc->setLineWidth(2);
        arc->drawArc(20, 20, 10, 0, float(M_PI), clockwise);
        // Rows 19 and 20 are left out because the arc's two ends lie at y = 20, where the stroke
        // may touch either side. The remaining 19 rows above and 19 below belong clearly to one
        // half.
        int top = inked(arc, 0, 0, 40, 19), bottom = inked(arc, 0, 21, 40, 19);
        EXPECT_GT(clockwise ? bottom : top, 0) << picture(arc);
        EXPECT_EQ(clockwise ? top : bottom, 0) << picture(arc);
    }

    NSmartPtr<NBitmapQuartz> line = makeQuartz(20, 10);
    // No width is set, so the default of 1 applies: centred on y = 5.5 the line fills row 5
    // exactly. On a whole y it would be smeared over two rows.
    line->drawLine(0, 5.5f, 20, 5.5f);
    EXPECT_EQ(inked(line), 20);
    EXPECT_EQ(inked(line, 0, 5, 20, 1), 20);

    NSmartPtr<NBitmapQuartz> box = makeQuartz(20, 20);
    box->setFillColor(color(255, 255, 255));
    // The half-pixel origin puts the default black stroke of width 1 exactly on column 4, from x =
    // 4 to 5.
    box->drawRect(quartzRect(4.5, 4.5, 10, 10));
    EXPECT_EQ(pixel(box, 4, 10), 0xFF000000u) << "the stroke on the left edge";
    EXPECT_EQ(pixel(box, 10, 10), 0xFFFFFFFFu) << "the fill inside";
}

TEST(QuartzBitmap, DashedLines)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(40, 4);
    // Three pixels on and two off repeat every 5, starting with the line's first point: columns 0
    // to 2 are solid, 3 and 4 empty, 5 solid again.
    const float dash[] = {3, 2};
    bitmap->setLineDash(dash, 2);
    bitmap->drawLine(0, 1.5f, 40, 1.5f);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(alpha(bitmap, x, 1), x % 5 < 3 ? 255 : 0) << x;
}

TEST(QuartzBitmap, TheTransformMovesShapesInTheContextsSpace)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(40, 40);
    // A default NTransform is the identity, and setting it counts as having no transform.
    bitmap->setTransform(NTransform());
    EXPECT_FALSE(bitmap->hasTransform());
    NTransform move;
    move.m[12] = 10; // right
    move.m[13] = 5;  // up in the image: the context's y points up
    bitmap->setTransform(move);
    EXPECT_TRUE(bitmap->hasTransform());
    // The rectangle at (0, 10) goes 10 right and 5 up, so it lands at (10, 5). Had y pointed down,
    // it would land at row 15.
    bitmap->fillRect(quartzRect(0, 10, 4, 4));
    EXPECT_EQ(inked(bitmap, 10, 5, 4, 4), 16) << picture(bitmap);
    EXPECT_EQ(inked(bitmap), 16);
    bitmap->pathAddRect(quartzRect(0, 30, 2, 2));
    bitmap->fillPath();
    EXPECT_EQ(inked(bitmap, 10, 25, 2, 2), 4) << "the stored path is painted transformed";

    // A scale of 0 draws nothing and breaks nothing.
    NTransform flat;
    flat.m[0] = 0;
    bitmap->setTransform(flat);
    bitmap->fillRect(quartzRect(0, 0, 40, 40));
    // Setting a transform replaces the earlier one. If the first move were still in force, the
    // rectangle at (39, 39) would land at x = 49, outside the bitmap.
    bitmap->setTransform(NTransform());
    bitmap->fillRect(quartzRect(39, 39, 1, 1));
    // The total is 16 pixels from the first rectangle, 4 from the path and 1 from the last corner;
    // the flattened rectangle adds none.
    EXPECT_EQ(inked(bitmap), 21);
}

TEST(QuartzBitmap, HostileNumbersDrawWhatIsInSight)
{
    // Each call on a 64 × 48 bitmap: whether it covers every pixel, or
    // none.
    NTransform scaled;
    scaled.m[0] = 1e30f;
    scaled.m[5] = 1e30f;
    struct Case {
        const char* name;
        bool transformed;
        std::function<void(NBitmapQuartz*)> draw;
        bool covers;
    } cases[] = {
        {"a circle of radius 1e30", false, [](NBitmapQuartz* b) { b->fillCircle(10, 10, 1e30f); }, true},
        {"a rectangle of 1e30", false, [](NBitmapQuartz* b) { b->fillRect(quartzRect(-1e30, -1e30, 2e30, 2e30)); },
         true},
        {"an arc around the bitmap sweeping 1e9", false,
         [](NBitmapQuartz* b) { b->drawArc(30, 20, 1000, 0, 1e9f, false); }, false},
        // Scaled about the bottom-left corner, which the first circle's
        // centre is on.
        {"a circle scaled by 1e30 over the bitmap", true, [](NBitmapQuartz* b) { b->fillCircle(0, 48, 1); }, true},
        {"a circle scaled by 1e30 away from it", true, [](NBitmapQuartz* b) { b->fillCircle(5, 5, 5); }, false},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(64, 48);
        bitmap->setFillColor(color(255, 0, 0));
        bitmap->setStrokeColor(color(255, 0, 0));
        if (c.transformed)
            bitmap->setTransform(scaled);
        c.draw(bitmap);
        // Two counts are needed: opaque demands full red on every covered pixel, while inked also
        // catches faint, partly covered pixels where nothing should be drawn.
        int opaque = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                opaque += pixel(bitmap, x, y) == 0xFFFF0000u;
        EXPECT_EQ(opaque, c.covers ? 64 * 48 : 0) << c.name << "\n" << picture(bitmap);
        EXPECT_EQ(inked(bitmap), c.covers ? 64 * 48 : 0) << c.name;
    }

    // An arc of many turns is the circle.
    NSmartPtr<NBitmapQuartz> turns = makeQuartz(64, 48), once = makeQuartz(64, 48);
    turns->drawArc(32, 24, 20, 0, 1e9f, false);
    once->drawArc(32, 24, 20, 0, float(2 * M_PI), false);
    // The outline of radius 20 is about 126 pixels long. This lower bound keeps the comparison
    // below from passing on two empty bitmaps.
    EXPECT_GT(inked(once), 100);
    EXPECT_NEAR(inked(turns), inked(once), 4) << picture(turns) << picture(once);
}

TEST(QuartzBitmap, GradientsSpanThePathsBoundingBox)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(60, 40);
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    colors->addObject(color(255, 0, 0));
    colors->addObject(color(0, 0, 255));
    NTArray<float> offsets;
    offsets.addObject(0);
    offsets.addObject(1);
    bitmap->pathAddRect(quartzRect(10, 10, 40, 20));
    // The two points are fractions of the path's bounding box, not pixels: 0 to 1 in x runs from
    // column 10 to column 50. Pixel 30 is close to halfway, so its red is near 128.
    bitmap->fillPathWithGradient(NPoint{0, 0}, NPoint{1, 0}, colors, offsets);
    EXPECT_EQ(inked(bitmap), 800) << "only the path";
    uint32_t left = pixel(bitmap, 10, 20), right = pixel(bitmap, 49, 20), middle = pixel(bitmap, 30, 20);
    EXPECT_GT(left >> 16 & 0xFF, 240u);
    EXPECT_GT(right & 0xFF, 240u);
    EXPECT_NEAR(double(middle >> 16 & 0xFF), 128, 8);

    // Fraction 0 of y is the box's bottom in the image.
    NSmartPtr<NBitmapQuartz> vertical = makeQuartz(60, 40);
    vertical->pathAddRect(quartzRect(10, 10, 40, 20));
    vertical->fillPathWithGradient(NPoint{0, 0}, NPoint{0, 1}, colors, offsets);
    EXPECT_GT(pixel(vertical, 30, 29) >> 16 & 0xFF, 240u) << "red at the bottom";
    EXPECT_GT(pixel(vertical, 30, 10) & 0xFF, 240u) << "blue at the top";

    // No colours: nothing to paint, nothing painted.
    NSmartPtr<NMutableArray> none = NMutableArray::mutableArray();
    NTArray<float> noOffsets;
    NSmartPtr<NBitmapQuartz> empty = makeQuartz(10, 10);
    empty->pathAddRect(quartzRect(0, 0, 10, 10));
    // Zero colours match zero offsets, so this passes the check on equal counts that otherwise
    // ends the program.
    empty->fillPathWithGradient(NPoint{0, 0}, NPoint{1, 0}, none, noOffsets);
    EXPECT_EQ(inked(empty), 0);
}

TEST(QuartzBitmap, CopiesArePixelForPixel)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(7, 5);
    bitmap->setFillColor(color(10, 20, 30));
    bitmap->fillRect(quartzRect(1, 1, 3, 2));
    NSmartPtr<NBitmapQuartz> copied(NQueryClass<NBitmapQuartz>(bitmap->copy().get()));
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->size().width, 7);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(pixel(copied, x, y), pixel(bitmap, x, y));
    // Painting the copy and looking at the original shows whether they share memory. Pixel (0, 0)
    // lies outside the first rectangle, so it was empty before.
    copied->fillRect(quartzRect(0, 0, 7, 5));
    EXPECT_EQ(alpha(bitmap, 0, 0), 0) << "its own memory";
    // makeQuartz(0, 0) skips setSize, so this copies a bitmap that has no context yet.
    NSmartPtr<NObject> unsized = makeQuartz(0, 0)->copy();
    EXPECT_EQ(NQueryClass<NBitmap>(unsized.get())->size().width, 0);
}

TEST(QuartzBitmap, RGB555KeepsPixelsButDoesNotDraw)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatRGB555, nullptr);
    ASSERT_TRUE(NQueryClass<NBitmapQuartz>(bitmap.get()));
    bitmap->setSize(NIntSize{5, 3});
    EXPECT_EQ(bitmap->bytesPerPixel(), 2);
    EXPECT_EQ(bitmap->bytesPerRow(), 10);
    bitmap->lock();
    // Rows are 5 pixels of 2 bytes without padding, so pixel 4 of row 2 is element 2 × 5 + 4 = 14
    // counted from the start.
    static_cast<uint16_t*>(bitmap->row(2))[4] = 0x7C00;
    EXPECT_EQ(static_cast<uint16_t*>(bitmap->pixels())[14], 0x7C00);
    bitmap->unlock();
}

// The fixture sends debug output to stderr because EXPECT_DEATH matches its pattern against what
// the dying child process writes there. Bitmaps made with 0, 0 have no context; those of 4 × 4
// have one, so there only the misuse itself can be the cause.
TEST_F(QuartzDeathTest, ContractViolations)
{
    EXPECT_DEATH(makeQuartz(0, 0)->setFormat(NBitmapFormatRGBA32), "Unsupported bitmap format");
    EXPECT_DEATH(makeQuartz(0, 0)->setFormat(NBitmapFormatRGB565), "Unsupported bitmap format");
    EXPECT_DEATH(makeQuartz(0, 0)->strokeRect(quartzRect(0, 0, 1, 1)), "NBitmapQuartz: drawing on invalid context");
    EXPECT_DEATH(makeQuartz(0, 0)->fillRect(quartzRect(0, 0, 1, 1)), "NBitmapQuartz: drawing on invalid context");
    EXPECT_DEATH(makeQuartz(0, 0)->setFillColor(color(0, 0, 0)), "NBitmapQuartz: drawing on invalid context");
    EXPECT_DEATH(makeQuartz(0, 0)->pathMoveToPoint(1, 1), "NBitmapQuartz: operating incorrect path");
    EXPECT_DEATH(makeQuartz(4, 4)->pixels(), "NBitmapQuartz: get pixels with bitmap unlocked");
    EXPECT_DEATH(makeQuartz(4, 4)->setLineDash(nullptr, 0), "NBitmapQuartz: incorrect line dash pattern");
    // setSize is called directly because makeQuartz ignores widths that are not positive.
    EXPECT_DEATH(makeQuartz(4, 4)->setSize(NIntSize{-1, 4}), "NBitmapQuartz: Failed to creating context");
    EXPECT_DEATH(
        {
            NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(4, 4);
            NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
            for (int i = 0; i < 3; ++i)
                colors->addObject(color(0, 0, 0));
            NTArray<float> offsets(2);
            bitmap->fillPathWithGradient(NPoint{0, 0}, NPoint{1, 1}, colors, offsets);
        },
        "NBitmapQuartz: number of colors and offsets differs, cannot create gradient");
    // Sizing an RGB555 bitmap works; it is the drawing call that ends the program.
    EXPECT_DEATH(
        {
            NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatRGB555, nullptr);
            bitmap->setSize(NIntSize{4, 4});
            NQueryClass<MBitmapDrawing>(bitmap.get())->fillRect(quartzRect(0, 0, 1, 1));
        },
        "Unsupported bitmap format");
}
