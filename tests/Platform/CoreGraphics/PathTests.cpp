/*
 * Checks paths and rectangles as plain geometry, with nothing painted. Boxes worked out by hand
 * are compared through rectNear, which allows 1e-9 for rounding in sines and cosines. The arc
 * tests cover both the box and the end angle that follows from the direction, since an arc's
 * extent depends on which way round it goes.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "VcgPath.h"

using vcg::makeRect;

namespace {

::testing::AssertionResult rectNear(vcg::Rect actual, vcg::Rect expected)
{
    // Origin and size are compared as they stand, so a rectangle with a negative size does not
    // match the same area written with a positive one. Results must come out in the positive form.
    const double a[4] = {actual.origin.x, actual.origin.y, actual.size.width, actual.size.height};
    const double e[4] = {expected.origin.x, expected.origin.y, expected.size.width, expected.size.height};
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - e[i]) > 1e-9)
            return ::testing::AssertionFailure()
                << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") is not (" << e[0] << ", " << e[1]
                << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Path, BoundingBoxHoldsTheTrueExtremes)
{
    EXPECT_TRUE(rectNear(vcg::Path().boundingBox(), vcg::Rect{}));

    struct Case {
        // The box has to take in every multiple of π/2 that the sweep passes, not just the two
        // ends: from 0 to π both ends have y 0, yet the arc reaches y 1, or -1 when clockwise.
        double start, end;
        bool clockwise;
        vcg::Rect box;
    } arcs[] = {
        // Around (0, 0), radius 1.
        {0, M_PI / 2, false, makeRect(0, 0, 1, 1)},
        {0, M_PI, false, makeRect(-1, 0, 2, 1)},
        {0, M_PI, true, makeRect(-1, -1, 2, 1)},
        {0, 2 * M_PI, false, makeRect(-1, -1, 2, 2)},
        {M_PI / 2, 0, false, makeRect(-1, -1, 2, 2)}, // three quarters the long way round
        {-M_PI / 4, M_PI / 4, false,
         makeRect(std::cos(M_PI / 4), -std::sin(M_PI / 4), 1 - std::cos(M_PI / 4), 2 * std::sin(M_PI / 4))},
    };
    for (const Case& c : arcs) {
        vcg::Path path;
        path.addArc(0, 0, 1, c.start, c.end, c.clockwise);
        EXPECT_TRUE(rectNear(path.boundingBox(), c.box)) << c.start << " to " << c.end << " " << c.clockwise;
    }

    vcg::Path mixed;
    mixed.moveToPoint(3, 4);
    mixed.addLineToPoint(-2, 9);
    mixed.addEllipseInRect(makeRect(10, 10, 4, 2));
    mixed.addRect(makeRect(0, -5, 1, 1));
    mixed.closeSubpath();
    // x runs from the line's -2 to the ellipse's 14, y from the rectangle's -5 to the ellipse's
    // 12, which gives 16 × 17.
    EXPECT_TRUE(rectNear(mixed.boundingBox(), makeRect(-2, -5, 16, 17)));
}

// An arc whose angles lie so far from zero that one step of π/2 is lost
// in their precision still has its box, at most the full circle's.
TEST(Path, ArcsFarFromAngleZeroHaveABox)
{
    // Near 1e17 neighbouring doubles are 16 apart, so adding π/2 gives the same number again, and
    // a loop stepping that way would never end.
    for (double start : {1e17, 1e30, 3e38, -1e30}) {
        vcg::Path path;
        path.addArc(0, 0, 1, start, 0, false);
        const vcg::Rect box = path.boundingBox();
        EXPECT_GE(box.origin.x, -1 - 1e-9) << start;
        EXPECT_GE(box.origin.y, -1 - 1e-9) << start;
        EXPECT_LE(box.origin.x + box.size.width, 1 + 1e-9) << start;
        EXPECT_LE(box.origin.y + box.size.height, 1 + 1e-9) << start;
    }
}

TEST(Path, ArcEndsLieOnTheirSideOfTheStart)
{
    struct Case {
        // reached is the end moved by whole turns until it lies on the side the direction asks
        // for. Anticlockwise from 1 to 0 becomes 2π; clockwise from 0 to 1 becomes 1 - 2π. An end
        // already on its side is left alone, even 7π, and equal angles stay equal.
        double start, end;
        bool clockwise;
        double reached;
    } cases[] = {
        {0, 1, false, 1},
        {1, 0, false, 2 * M_PI},
        {0, -M_PI / 2, false, 3 * M_PI / 2},
        {0, 1, true, 1 - 2 * M_PI},
        {0, -1, true, -1},
        {0, 7 * M_PI, false, 7 * M_PI}, // more than a turn when asked
        {0, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(vcg::Path::arcEnd(c.start, c.end, c.clockwise), c.reached, 1e-12)
            << c.start << " to " << c.end << " " << c.clockwise;
}

TEST(Path, ElementsAndCurrentPoint)
{
    vcg::Path path;
    // Closing an empty path, a NaN coordinate and an infinite radius add no element, so these six
    // calls leave three.
    path.closeSubpath();
    path.addLineToPoint(1, 1); // no current point: starts a subpath
    path.addLineToPoint(2, NAN);
    path.addArc(0, 0, INFINITY, 0, 1, false);
    path.addLineToPoint(2, 2);
    path.closeSubpath();
    ASSERT_EQ(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[0].type, vcg::Path::ElementType::MoveTo);
    EXPECT_EQ(path.elements()[1].type, vcg::Path::ElementType::LineTo);
    EXPECT_EQ(path.elements()[2].type, vcg::Path::ElementType::Close);

    // The copy must hold its own elements: the line added to the original afterwards does not show
    // in it.
    vcg::PathRef copy = path.copy();
    path.addLineToPoint(5, 5);
    EXPECT_EQ(copy->elements().size(), 3u);
    EXPECT_EQ(path.elements().back().type, vcg::Path::ElementType::LineTo) << "a line from the closed start";
}

TEST(Geometry, IntegralAndUnion)
{
    // The edges move outwards to whole numbers: 1.5 to 3.5 becomes 1 to 4, and -0.5 to 0.5 becomes
    // -1 to 1.
    EXPECT_TRUE(rectNear(vcg::rectIntegral(makeRect(1.5, -0.5, 2, 1)), makeRect(1, -1, 3, 2)));
    // A width of -1.5 from x 3 means 1.5 to 3, which is put right before rounding outwards to 1 to
    // 3.
    EXPECT_TRUE(rectNear(vcg::rectIntegral(makeRect(3, 3, -1.5, 2)), makeRect(1, 3, 2, 2)));
    EXPECT_TRUE(rectNear(vcg::rectUnion(makeRect(0, 0, 1, 1), makeRect(2, -1, 1, 1)), makeRect(0, -1, 3, 2)));
    // The empty rectangle adds nothing; if its origin counted, the union would start at (0, 0).
    EXPECT_TRUE(rectNear(vcg::rectUnion(vcg::Rect{}, makeRect(2, 2, -1, 1)), makeRect(1, 2, 1, 1)));
}
