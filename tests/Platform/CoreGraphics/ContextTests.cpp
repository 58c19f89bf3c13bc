/*
 * Paints into small bitmap contexts and reads the pixels back, so drawing is judged by what lands
 * in memory. User space has y upwards, while the helpers count image rows from the top: in a
 * bitmap of height h, the user rows from y to y + 1 are image row h - 1 - y. A typical test sets
 * state, builds a path, paints it and then counts inked pixels or looks at single ones. Painting
 * uses the path up, so anything to be read from the path has to be read before. The tests make
 * their own contexts and share none.
 */
#include <cairo.h>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "CoreGraphicsTestSupport.h"

using namespace cgtest;
using vcg::makeRect;

TEST(BitmapContext, LayoutsAndMemory)
{
    vcg::ColorSpaceRef rgb = vcg::ColorSpace::createDeviceRGB();
    vcg::ContextRef context = makeContext(5, 3);
    ASSERT_TRUE(context);
    // A row length of 0 was passed, so the context works it out: 5 pixels × 4 bytes.
    EXPECT_EQ(context->bytesPerRow(), 20u);
    EXPECT_EQ(context->bitsPerPixel(), 32u);
    EXPECT_TRUE(context->canPaint());
    EXPECT_EQ(inked(*context), 0) << "new memory is transparent";

    // The 16-bit layout keeps memory but does not paint.
    uint32_t info555 = vcg::BitmapAlphaNoneSkipFirst | vcg::BitmapByteOrder16Little;
    vcg::ContextRef words = vcg::Context::createBitmap(nullptr, 3, 2, 5, 0, rgb, info555);
    ASSERT_TRUE(words);
    // A pixel takes 2 bytes here, so 3 of them make 6.
    EXPECT_EQ(words->bytesPerRow(), 6u);
    EXPECT_FALSE(words->canPaint());
    // Filling must be harmless on a context that cannot paint: all 6 × 2 bytes stay zero.
    words->fillRect(makeRect(0, 0, 3, 2));
    const uint8_t* bytes = static_cast<const uint8_t*>(words->data());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(bytes[i], 0);

    // The caller's memory, with a longer row.
    std::vector<uint8_t> memory(2 * 32, 0);
    // 4 pixels need 16 bytes but the rows are 32 apart, so the lower row starts at byte 32, not
    // 16. The bytes of a pixel lie in the order blue, green, red, alpha, which puts alpha at
    // offset 3.
    vcg::ContextRef wrapped = vcg::Context::createBitmap(memory.data(), 4, 2, 8, 32, rgb, kBGRA32);
    ASSERT_TRUE(wrapped);
    wrapped->setRGBFillColor(0, 0, 1, 1);
    wrapped->fillRect(makeRect(0, 0, 1, 1));
    // Cairo may hold drawing back, so the memory is read only after a flush.
    wrapped->flush();
    EXPECT_EQ(memory[32 + 0], 255) << "blue byte of the bottom row";
    EXPECT_EQ(memory[32 + 3], 255);

    // Refused: other layouts, short or misaligned rows, sizes beyond the
    // painter's limit, no colour space.
    EXPECT_FALSE(vcg::Context::createBitmap(nullptr, 4, 4, 8, 0, rgb, vcg::BitmapAlphaPremultipliedFirst));
    EXPECT_FALSE(vcg::Context::createBitmap(nullptr, 4, 4, 5, 0, rgb, kBGRA32));
    // 4 pixels need 16 bytes, so 12 are too few; the 18 of the next case are enough but not a
    // multiple of 4.
    EXPECT_FALSE(vcg::Context::createBitmap(nullptr, 4, 4, 8, 12, rgb, kBGRA32));
    EXPECT_FALSE(vcg::Context::createBitmap(nullptr, 4, 4, 8, 18, rgb, kBGRA32));
    // Cairo's image surfaces go no further than 32767 pixels a side.
    EXPECT_FALSE(vcg::Context::createBitmap(nullptr, 40000, 1, 8, 0, rgb, kBGRA32));
    EXPECT_FALSE(vcg::Context::createBitmap(nullptr, 4, 4, 8, 0, nullptr, kBGRA32));
    EXPECT_TRUE(makeContext(0, 0)) << "an empty bitmap is a bitmap";
}

TEST(BitmapContext, UserSpaceIsYUpFromTheBottomLeft)
{
    vcg::ContextRef context = makeContext(100, 50);
    context->fillRect(makeRect(0, 0, 10, 5));
    // Context rows 0..4 from the bottom are image rows 45..49.
    EXPECT_EQ(inked(*context, 0, 45, 10, 5), 50);
    // The whole image holds no more ink than the rectangle, so nothing was painted elsewhere.
    EXPECT_EQ(inked(*context), 50);
    EXPECT_EQ(pixel(*context, 0, 49), 0xFF000000u) << "opaque black by default";
}

TEST(BitmapContext, ColoursArePremultipliedIntoTheMemory)
{
    vcg::ContextRef context = makeContext(4, 4);
    context->setRGBFillColor(1, 0.5, 0, 0.5);
    context->fillRect(makeRect(0, 0, 4, 4));
    uint32_t value = pixel(*context, 1, 1);
    // Alpha 0.5 is 127.5 of 255, red 1 × 0.5 is the same, and green 0.5 × 0.5 is 63.75. The
    // tolerance of 1 leaves the direction of rounding open.
    EXPECT_NEAR(double(value >> 24), 127.5, 1);
    EXPECT_NEAR(double(value >> 16 & 0xFF), 127.5, 1) << "red × alpha";
    EXPECT_NEAR(double(value >> 8 & 0xFF), 64, 1);
    EXPECT_EQ(value & 0xFF, 0u);

    // Components outside 0..1 are clamped; a colour object sets all four.
    context->setFillColorWithColor(vcg::Color::createRGB(2, -1, 0.0, 7));
    context->fillRect(makeRect(0, 0, 1, 1));
    // (2, -1, 0, 7) is clamped to (1, 0, 0, 1). Being opaque, it covers the earlier
    // half-transparent paint completely.
    EXPECT_EQ(pixel(*context, 0, 3), 0xFFFF0000u);
}

TEST(BitmapContext, StateSavesColoursTransformAndLineWidth)
{
    vcg::ContextRef context = makeContext(20, 20);
    context->saveGState();
    context->setRGBFillColor(1, 0, 0, 1);
    context->concatCTM(vcg::AffineTransform::translation(10, 10));
    EXPECT_EQ(context->getCTM().tx, 10);
    context->setLineWidth(4);
    context->fillRect(makeRect(0, 0, 2, 2));
    context->restoreGState();
    // User row 10 is image row 19 - 10 = 9.
    EXPECT_EQ(pixel(*context, 10, 9), 0xFFFF0000u) << "translated red";
    context->fillRect(makeRect(0, 0, 2, 2));
    EXPECT_EQ(pixel(*context, 0, 19), 0xFF000000u) << "black again, no translation";
    EXPECT_TRUE(context->getCTM().isIdentity());
    // The line width came back to 1: a horizontal stroke through pixel
    // centres covers one row.
    context->moveToPoint(0, 15.5);
    context->addLineToPoint(20, 15.5);
    context->strokePath();
    // At y 15.5 a width of 1 covers 15 to 16, which is image row 4. A width still at 4 would reach
    // from 13.5 to 17.5 and ink five rows.
    EXPECT_EQ(inked(*context, 5, 0, 1, 10), 1) << picture(*context);
    EXPECT_EQ(alpha(*context, 5, 4), 255);

    // A restore without a save changes nothing.
    context->restoreGState();
    // Drawing once more shows that the unmatched restore did not leave the context broken.
    context->setRGBFillColor(0, 1, 0, 1);
    context->fillRect(makeRect(19, 19, 1, 1));
    EXPECT_EQ(pixel(*context, 19, 0), 0xFF00FF00u);
}

TEST(BitmapContext, TransformsCompose)
{
    vcg::AffineTransform scale{2, 0, 0, 3, 0, 0};
    vcg::AffineTransform move = vcg::AffineTransform::translation(5, 7);
    // after applies its argument first: (1, 1) moves to (6, 8) and is then scaled to (12, 24). The
    // other order would give (7, 10).
    vcg::Point p = scale.after(move).apply(vcg::Point{1, 1});
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 24);
    // The determinant is 1 × 4 - 2 × 2 = 0. In the next case it is 1, but a translation that is
    // not a number rules the matrix out as well.
    EXPECT_FALSE((vcg::AffineTransform{1, 2, 2, 4, 0, 0}.isInvertible()));
    EXPECT_FALSE((vcg::AffineTransform{1, 0, 0, 1, NAN, 0}.isInvertible()));

    // Scaling about the origin: a unit square becomes 3 × 2 pixels.
    vcg::ContextRef context = makeContext(10, 10);
    context->concatCTM(vcg::AffineTransform{3, 0, 0, 2, 0, 0});
    context->fillRect(makeRect(1, 1, 1, 1));
    EXPECT_EQ(inked(*context), 6);
    // The square covers x 3 to 6 and y 2 to 4, and those user rows are image rows 6 and 7.
    EXPECT_EQ(inked(*context, 3, 6, 3, 2), 6) << picture(*context);
}

TEST(BitmapContext, ASingularTransformDrawsNothingUntilRestored)
{
    vcg::ContextRef context = makeContext(10, 10);
    context->saveGState();
    // Cairo enters a lasting error state when given a matrix without an inverse, and a later
    // restore does not clear it. The context must therefore skip drawing by itself, so that the
    // fill after restoreGState still works.
    context->concatCTM(vcg::AffineTransform{0, 0, 0, 0, 0, 0});
    context->fillRect(makeRect(0, 0, 10, 10));
    context->addRect(makeRect(0, 0, 10, 10));
    context->strokePath();
    EXPECT_TRUE(context->paintsNothing());
    EXPECT_EQ(inked(*context), 0);
    context->restoreGState();
    context->fillRect(makeRect(0, 0, 1, 1));
    EXPECT_EQ(inked(*context), 1) << "the painter still works";
}

TEST(BitmapContext, ArcsTurnByTheClockwiseFlagInYUpSpace)
{
    // A half disc from angle 0 to π: anticlockwise passes π/2 (up, the top
    // half of the image), clockwise passes −π/2 (the bottom half).
    struct Case {
        // Image row 5 is y 14 to 15, above the centre at 10, and row 14 is y 5 to 6, below it.
        // Both lie well within the radius of 8 at column 10, so a pixel there is either fully
        // covered or empty.
        bool clockwise;
        size_t inkedRow;
        size_t emptyRow;
    } cases[] = {{false, 5, 14}, {true, 14, 5}};
    for (const Case& c : cases) {
        vcg::ContextRef context = makeContext(20, 20);
        context->addArc(10, 10, 8, 0, M_PI, c.clockwise);
        context->closePath();
        context->fillPath();
        EXPECT_EQ(alpha(*context, 10, c.inkedRow), 255) << picture(*context);
        EXPECT_EQ(alpha(*context, 10, c.emptyRow), 0) << picture(*context);
    }

    // A full turn from 0 to 2π fills the whole disc; from 0 to 0 nothing.
    vcg::ContextRef disc = makeContext(20, 20);
    // The sweep must not be reduced modulo 2π, or a full turn would shrink to the same nothing as
    // two equal angles.
    disc->addArc(10, 10, 8, 0, 2 * M_PI, false);
    disc->fillPath();
    EXPECT_EQ(alpha(*disc, 10, 5), 255);
    EXPECT_EQ(alpha(*disc, 10, 14), 255);
    vcg::ContextRef none = makeContext(20, 20);
    none->addArc(10, 10, 8, 1, 1, false);
    none->fillPath();
    EXPECT_EQ(inked(*none), 0);
}

namespace {

// The elements of the path the context has handed to Cairo so far.
int pathElements(vcg::Context& context)
{
    // The copy belongs to the caller and has to be destroyed here.
    cairo_path_t* path = cairo_copy_path(context.cairoContext());
    int count = 0;
    // The data is a flat array in which a header is followed by its points, and header.length
    // counts both: 2 entries for a line, 4 for a curve. Adding it steps from header to header.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length)
        ++count;
    cairo_path_destroy(path);
    return count;
}

// Image rows whose pixels are all opaque, and all empty.
std::pair<int, int> fullAndEmptyRows(vcg::Context& context)
{
    // A partly covered row counts in neither number, so the two need not add up to the height.
    int full = 0, empty = 0;
    for (size_t y = 0; y < context.height(); ++y) {
        int count = inked(context, 0, y, context.width(), 1);
        bool opaque = true;
        for (size_t x = 0; x < context.width(); ++x)
            opaque = opaque && alpha(context, x, y) == 255;
        full += opaque;
        empty += count == 0;
    }
    return {full, empty};
}

} // namespace

// Arc ends so far apart that their difference is beyond the range of
// doubles give no arc, and nothing is drawn.
TEST(BitmapContext, ArcsWhoseEndsLieBeyondTheRangeApartDrawNothing)
{
    for (bool clockwise : {false, true}) {
        vcg::ContextRef context = makeContext(20, 20);
        // The ends are swapped along with the flag, so in both runs the end lies on the wrong side
        // of the start and would have to be brought round. Their difference, 2e308, overflows a
        // double to infinity.
        context->addArc(10, 10, 8, clockwise ? -1e308 : 1e308, clockwise ? 1e308 : -1e308, clockwise);
        context->closePath();
        context->fillPath();
        for (size_t y = 0; y < 20; ++y)
            for (size_t x = 0; x < 20; ++x)
                EXPECT_EQ(alpha(*context, x, y), 0) << clockwise << "\n" << picture(*context);
    }
}

TEST(BitmapContext, FarOutGeometryPaintsWhatIsInSightAtLittleCost)
{
    // 64 × 48 pixels; y upwards. Each case builds a path, which must reach
    // Cairo in a few elements, and fills (or strokes) it.
    struct Case {
        // The row counts are out of the 48 image rows. Cairo keeps coordinates in fixed point with
        // a range of some millions, so figures such as 1e30 have to be cut down to the
        // neighbourhood of the bitmap before they are handed over.
        const char* name;
        std::function<void(vcg::Context&)> build;
        bool stroke;
        int fullRows, emptyRows;
    } cases[] = {
        {"a disc of radius 1e30 over the bitmap", [](vcg::Context& c) { c.addArc(32, 24, 1e30, 0, 2 * M_PI, false); },
         false, 48, 0},
        {"a disc far off", [](vcg::Context& c) { c.addArc(2e30, 24, 1e30, 0, 2 * M_PI, false); }, false, 0, 48},
        {"a disc of radius 1e12 whose top is the middle row",
         [](vcg::Context& c) { c.addArc(32, 24 - 1e12, 1e12, 0, 2 * M_PI, false); }, false, 24, 24},
        {"an ellipse of 1e30 over the bitmap",
         [](vcg::Context& c) { c.addEllipseInRect(makeRect(-1e30, -1e30, 2e30, 2e30)); }, false, 48, 0},
        {"a rectangle of 1e30", [](vcg::Context& c) { c.addRect(makeRect(-1e30, -1e30, 2e30, 2e30)); }, false, 48, 0},
        {"a triangle with a far corner whose edges cross the middle",
         [](vcg::Context& c) {
             // The slanting edge passes x = 0 at about y = -5e29, far below the bitmap, so only
             // the edge at y 24 is in sight and everything under it is filled.
             c.moveToPoint(-1e30, 24);
             c.addLineToPoint(1e30, 24);
             c.addLineToPoint(1e30, -1e30);
             c.closePath();
         },
         false, 24, 24},
        {"a circle under a transform scaled by 1e30",
         [](vcg::Context& c) {
             // The path's own numbers are small here and become huge only through the transform,
             // so limits have to be applied to the transformed coordinates.
             c.concatCTM(vcg::AffineTransform{1e30, 0, 0, 1e30, 0, 0});
             c.addArc(0, 0, 1, 0, 2 * M_PI, false);
         },
         false, 48, 0},
        {"the same circle moved off",
         [](vcg::Context& c) {
             c.concatCTM(vcg::AffineTransform{1e30, 0, 0, 1e30, 0, 0});
             // The centre is now 1.41e30 from the bitmap's corner and the radius 1e30, so the
             // circle misses it.
             c.addArc(1, 1, 1, 0, 2 * M_PI, false);
         },
         false, 0, 48},
        {"an arc sweeping 1e9 radians around the bitmap",
         [](vcg::Context& c) { c.addArc(32, 24, 1000, 0, 1e9, false); }, true, 0, 48},
    };
    for (const Case& c : cases) {
        vcg::ContextRef context = makeContext(64, 48);
        c.build(*context);
        // Counted before painting, which empties the path. The sweep of 1e9 radians is about 159
        // million turns, so adding elements for each turn would fail here.
        EXPECT_LT(pathElements(*context), 200) << c.name;
        if (c.stroke)
            context->strokePath();
        else
            context->fillPath();
        auto [full, empty] = fullAndEmptyRows(*context);
        // For the disc of radius 1e12 the edge bends by only 32² / 2e12 pixels over half the
        // width, about 5e-10, so it parts the image cleanly into 24 full and 24 empty rows.
        EXPECT_EQ(full, c.fullRows) << c.name << "\n" << picture(*context);
        EXPECT_EQ(empty, c.emptyRows) << c.name;
    }

    // A line from far left to far right at y = 40, two pixels wide: image
    // rows 7 and 8.
    vcg::ContextRef line = makeContext(64, 48);
    line->moveToPoint(-1e30, 40);
    line->addLineToPoint(1e30, 40);
    EXPECT_LT(pathElements(*line), 20);
    line->setLineWidth(2);
    line->strokePath();
    EXPECT_EQ(inkedRows(*line), (std::pair<int, int>{7, 8})) << picture(*line);
    // Two rows of 64 pixels.
    EXPECT_EQ(inked(*line), 128);

    // More than a full turn strokes the circle once round: the same pixels
    // as one turn (but for the antialiasing of its ends).
    vcg::ContextRef turns = makeContext(64, 48), once = makeContext(64, 48);
    turns->addArc(32, 24, 20, 0, 1e9, false);
    once->addArc(32, 24, 20, 0, 2 * M_PI, false);
    // Leaves room for a second round of elements and the joins, but not for one round per turn.
    EXPECT_LE(pathElements(*turns), 2 * pathElements(*once) + 2);
    turns->strokePath();
    once->strokePath();
    // Without this, two blank images would pass the comparison below.
    EXPECT_GT(inked(*once), 100);
    for (size_t y = 0; y < 48; ++y)
        for (size_t x = 0; x < 64; ++x)
            ASSERT_NEAR(alpha(*turns, x, y), alpha(*once, x, y), 8) << x << ", " << y;
}

TEST(BitmapContext, FillingAndStrokingConsumeThePath)
{
    vcg::ContextRef context = makeContext(10, 10);
    context->addRect(makeRect(0, 0, 5, 5));
    EXPECT_FALSE(context->isPathEmpty());
    context->fillPath();
    EXPECT_TRUE(context->isPathEmpty());
    context->fillPath();
    EXPECT_EQ(inked(*context), 25);

    // A stored path is added as often as wanted.
    vcg::PathRef path = vcg::Path::create();
    path->addEllipseInRect(makeRect(5, 5, 4, 4));
    context->setRGBFillColor(0, 0, 0, 0.5);
    context->addPath(*path);
    context->fillPath();
    // The pixel spans 7 to 8 in both directions of user space. Its farthest corner is √2 from the
    // ellipse's centre at (7, 7), within the radius of 2, so it is fully covered.
    uint8_t once = alpha(*context, 7, 2);
    // The second coat covers half of what the first left open: 0.5 + 0.5 × 0.5 = 0.75, which is
    // 191 of 255.
    context->addPath(*path);
    context->fillPath();
    EXPECT_NEAR(once, 128, 1);
    EXPECT_NEAR(alpha(*context, 7, 2), 191, 1) << "painted twice";
}

TEST(BitmapContext, StrokesFollowWidthAndDash)
{
    vcg::ContextRef context = makeContext(40, 10);
    context->setLineWidth(2);
    const double dash[] = {4, 6};
    context->setLineDash(0, dash, 2);
    context->moveToPoint(0, 5);
    context->addLineToPoint(40, 5);
    context->strokePath();
    // Rows 4 and 5 of the image; on for 4 pixels, off for 6.
    for (size_t x = 0; x < 40; ++x) {
        bool on = x % 10 < 4;
        EXPECT_EQ(alpha(*context, x, 4), on ? 255 : 0) << "column " << x;
        EXPECT_EQ(alpha(*context, x, 5), on ? 255 : 0) << "column " << x;
    }
    // Four repeats of the pattern × 4 columns × 2 rows.
    EXPECT_EQ(inked(*context), 32);

    // Patterns the painter cannot use draw solid lines, and a negative
    // width draws nothing; the context keeps working.
    const double zeros[] = {0, 0};
    const double negative[] = {3, -1};
    // Cairo takes a dash list that is negative or sums to zero as a lasting error, so these
    // patterns must be kept from it.
    for (const double* pattern : {zeros, negative}) {
        vcg::ContextRef solid = makeContext(20, 4);
        solid->setLineDash(0, pattern, 2);
        solid->moveToPoint(0, 2.5);
        solid->addLineToPoint(20, 2.5);
        solid->strokePath();
        // The default width of 1 at y 2.5 fills exactly one row of 20 pixels, with no gaps.
        EXPECT_EQ(inked(*solid), 20);
    }
    vcg::ContextRef thin = makeContext(20, 4);
    thin->setLineWidth(-3);
    thin->moveToPoint(0, 2.5);
    thin->addLineToPoint(20, 2.5);
    thin->strokePath();
    thin->fillRect(makeRect(0, 0, 1, 1));
    // The one pixel comes from the fill after the stroke, so the negative width neither drew nor
    // stopped later painting.
    EXPECT_EQ(inked(*thin), 1);
}

TEST(BitmapContext, LinearGradientThroughTheClip)
{
    vcg::ContextRef context = makeContext(30, 10);
    // Two stops of four components each: opaque red, then opaque blue.
    const double components[] = {1, 0, 0, 1, 0, 0, 1, 1};
    const double locations[] = {0, 1};
    vcg::GradientRef gradient = vcg::Gradient::create(vcg::ColorSpace::createDeviceRGB(), components, locations, 2);
    ASSERT_TRUE(gradient);
    context->saveGState();
    context->addRect(makeRect(0, 0, 30, 5));
    context->clip();
    // The start and end are at columns 5 and 25, inside the 30 wide clip, so the empty edges come
    // from the gradient not extending past its ends. The clip's user rows 0 to 5 are image rows 5
    // to 9.
    context->drawLinearGradient(*gradient, vcg::Point{5, 0}, vcg::Point{25, 0});
    context->restoreGState();
    // Nothing before the start, after the end, or outside the clip.
    EXPECT_EQ(alpha(*context, 2, 7), 0);
    EXPECT_EQ(alpha(*context, 28, 7), 0);
    EXPECT_EQ(inked(*context, 0, 0, 30, 5), 0);
    // Colours are taken near pixel centres: column 15 is (15.5 - 5) / 20 = 0.525 of the way, so
    // red is about 121 and blue 134. Columns 5 and 24 are 0.025 from the ends, or about 6 of 255,
    // hence the limits of 15 and 240.
    uint32_t nearStart = pixel(*context, 5, 7), middle = pixel(*context, 15, 7), nearEnd = pixel(*context, 24, 7);
    EXPECT_GT(nearStart >> 16 & 0xFF, 240u);
    EXPECT_LT(nearStart & 0xFF, 15u);
    EXPECT_NEAR(double(middle >> 16 & 0xFF), 128, 8);
    EXPECT_NEAR(double(middle & 0xFF), 128, 8);
    EXPECT_GT(nearEnd & 0xFF, 240u);
    EXPECT_EQ(middle >> 24, 255u);

    EXPECT_FALSE(vcg::Gradient::create(vcg::ColorSpace::createDeviceRGB(), components, locations, 0));
    EXPECT_FALSE(vcg::Gradient::create(nullptr, components, locations, 2));
}

TEST(BitmapContext, TextMatrixIsKeptApartFromTheState)
{
    vcg::ContextRef context = makeContext(4, 4);
    context->setTextPosition(3, 4);
    context->saveGState();
    context->setTextMatrix(vcg::AffineTransform{2, 0, 0, 2, 1, 1});
    context->restoreGState();
    EXPECT_EQ(context->textMatrix().a, 2) << "not restored";
    // Setting the position replaces only the translation; the scale of 2 stays.
    context->setTextPosition(7, 8);
    EXPECT_EQ(context->textMatrix().a, 2);
    EXPECT_EQ(context->textPosition().x, 7);
    EXPECT_EQ(context->textPosition().y, 8);
}
