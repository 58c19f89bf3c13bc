/*
 * Checks rectangle, point and range arithmetic, mostly on 64-bit integers. Rectangles are an
 * origin plus a size and cover their near edges but not their far ones, and the intersection,
 * containment and touching cases all follow from that. Expected values are worked out by hand in
 * tables, and intersections are tried with the arguments both ways round. A separate test pushes
 * the integer functions past the 64-bit limits, where results must clamp instead of wrapping.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "NGeometry.h"

static bool sameIntRect(NIntRect a, NIntRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

// Each axis runs from the larger near edge to the smaller far edge. In the third case x spans
// -10..-5 and -8..92, leaving -8 with width 3. The yes-or-no test must agree with whether the
// result is the zero rectangle.
TEST(Geometry, IntRectIntersection)
{
    const NIntRect zero = {{0, 0}, {0, 0}};
    struct Case {
        NIntRect a, b, expected;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 10}}, {{5, 5}, {10, 10}}, {{5, 5}, {5, 5}}},
        {{{0, 0}, {10, 10}}, {{2, 3}, {4, 5}}, {{2, 3}, {4, 5}}},
        {{{-10, -10}, {5, 30}}, {{-8, 0}, {100, 1}}, {{-8, 0}, {3, 1}}},
        // Sharing only an edge or a corner gives the zero rectangle.
        {{{0, 0}, {10, 10}}, {{10, 0}, {5, 10}}, zero},
        {{{0, 0}, {10, 10}}, {{0, 10}, {10, 5}}, zero},
        {{{0, 0}, {10, 10}}, {{10, 10}, {1, 1}}, zero},
        {{{0, 0}, {10, 10}}, {{20, 20}, {1, 1}}, zero},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameIntRect(NIntRectIntersection(c.a, c.b), c.expected));
        EXPECT_TRUE(sameIntRect(NIntRectIntersection(c.b, c.a), c.expected));
        EXPECT_EQ(NIntRectIntersectsNIntRect(c.a, c.b), !sameIntRect(c.expected, zero));
    }
}

// Rectangles whose far edges lie beyond the 64-bit range: the edges are
// taken exactly, and a result that cannot be held stops at the limit.
TEST(Geometry, IntRectsReachingPastTheLimits)
{
    const int64_t max = INT64_MAX, min = INT64_MIN;
    const NIntRect zero = {{0, 0}, {0, 0}};
    struct Case {
        NIntRect a, b, expected;
    };
    // Far edges here can exceed the range: max - 1 plus 10 ends at max + 9, and a wrapped sum
    // would turn negative and lose the overlap. A rectangle at min with size max ends at -1, so
    // one starting at -1 misses it. The negative size puts its far edge below min, and nothing
    // overlaps.
    const Case intersections[] = {
        {{{5, 5}, {max, max}}, {{0, 0}, {8, 8}}, {{5, 5}, {3, 3}}},
        {{{max - 1, 0}, {10, 1}}, {{max - 3, 0}, {100, 1}}, {{max - 1, 0}, {10, 1}}},
        {{{max, max}, {max, max}}, {{0, 0}, {8, 8}}, zero},
        {{{min, min}, {max, max}}, {{-5, -5}, {4, 4}}, {{-5, -5}, {4, 4}}},
        {{{min, min}, {max, max}}, {{-1, -1}, {4, 4}}, zero},
        {{{min, 0}, {5, 1}}, {{min, 0}, {10, 1}}, {{min, 0}, {5, 1}}},
        {{{min, min}, {-1, -1}}, {{min, min}, {max, max}}, zero},
        {{{-3, -3}, {max, max}}, {{0, 0}, {8, 8}}, {{0, 0}, {8, 8}}},
        {{{min, min}, {max, max}}, {{min, min}, {max, max}}, {{min, min}, {max, max}}},
    };
    for (const Case& c : intersections) {
        EXPECT_TRUE(sameIntRect(NIntRectIntersection(c.a, c.b), c.expected));
        EXPECT_TRUE(sameIntRect(NIntRectIntersection(c.b, c.a), c.expected));
        EXPECT_EQ(NIntRectIntersectsNIntRect(c.a, c.b), !sameIntRect(c.expected, zero));
    }

    EXPECT_TRUE(NIntRectContainsPoint(NIntRect{{max - 1, 0}, {10, 1}}, NIntPoint{max, 0}));
    // The far edge is min + max = -1 and is excluded, so -2 is the last coordinate inside.
    EXPECT_TRUE(NIntRectContainsPoint(NIntRect{{min, min}, {max, max}}, NIntPoint{-2, -2}));
    EXPECT_FALSE(NIntRectContainsPoint(NIntRect{{min, min}, {max, max}}, NIntPoint{-1, -1}));
    EXPECT_FALSE(NIntRectContainsPoint(NIntRect{{0, 0}, {max, max}}, NIntPoint{min, 0}));

    // Sizes beyond the range stop at INT64_MAX.
    EXPECT_TRUE(sameIntRect(NIntRectUnion(NIntRect{{min, 0}, {1, 1}}, NIntRect{{max - 1, 0}, {1, 1}}),
                            NIntRect{{min, 0}, {max, 1}}));
    // The true width is max + 5. The origin stays exact and only the size is clamped.
    EXPECT_TRUE(
        sameIntRect(NIntRectUnion(NIntRect{{5, 0}, {max, 1}}, NIntRect{{0, 0}, {1, 1}}), NIntRect{{0, 0}, {max, 1}}));
    // The differences are 2^64 - 1 and its negative, so the width stops at max and the height at
    // min.
    EXPECT_TRUE(
        sameIntRect(NMakeIntRectPoints(NIntPoint{min, max}, NIntPoint{max, min}), NIntRect{{min, max}, {max, min}}));

    // Projections of far points stop at the limits.
    NIntPoint far = NIntRectProjection(NIntRect{{0, 0}, {1, 1}}, NIntPoint{max, min}, NIntRect{{0, 0}, {4, 4}});
    EXPECT_EQ(far.x, max);
    EXPECT_EQ(far.y, min);
    // In x, 8 * max / 8 + 1 passes the limit by one and stops at max. In y, 4 * max / 8 is 2^62 -
    // 0.5 and rounds up to 2^62. Both products overflow 64 bits before the division, so the
    // intermediate value must be wider.
    NIntPoint huge = NIntRectProjection(NIntRect{{0, 0}, {8, 8}}, NIntPoint{8, 4}, NIntRect{{1, 0}, {max, max}});
    EXPECT_EQ(huge.x, max);
    EXPECT_EQ(huge.y, max / 2 + 1);
    EXPECT_EQ(NRoundedDivision(max, 2), max / 2 + 1);
    EXPECT_EQ(NRoundedDivision(min, 2), min / 2);
}

TEST(Geometry, Unions)
{
    // In x the spans 0..2 and -3..-2 join to -3..2, width 5; in y 5..7 and 10..14 join to 5..14,
    // height 9, gap included.
    NIntRect u = NIntRectUnion(NIntRect{{0, 5}, {2, 2}}, NIntRect{{-3, 10}, {1, 4}});
    EXPECT_TRUE(sameIntRect(u, NIntRect{{-3, 5}, {5, 9}}));
    // These values are all exact in binary, so exact comparison works.
    NRect r = NRectUnion(NRect{{0.5, 0.5}, {1, 1}}, NRect{{-1, 2}, {0.25, 3}});
    EXPECT_TRUE(NRectEqualsNRect(r, NRect{{-1, 0.5}, {2.5, 4.5}}));
}

TEST(Geometry, ContainmentIsHalfOpen)
{
    const NRect rect = {{0, 0}, {10, 10}};
    EXPECT_TRUE(NRectContainsPoint(rect, NPoint{0, 0}));
    EXPECT_TRUE(NRectContainsPoint(rect, NPoint{9.999, 9.999}));
    EXPECT_FALSE(NRectContainsPoint(rect, NPoint{10, 5}));
    EXPECT_FALSE(NRectContainsPoint(rect, NPoint{5, 10}));
    EXPECT_FALSE(NRectContainsPoint(rect, NPoint{-0.001, 5}));

    const NIntRect intRect = {{-2, -2}, {4, 4}};
    EXPECT_TRUE(NIntRectContainsPoint(intRect, NIntPoint{-2, 1}));
    EXPECT_FALSE(NIntRectContainsPoint(intRect, NIntPoint{2, 0}));
    EXPECT_FALSE(NIntRectContainsPoint(intRect, NIntPoint{0, 2}));

    // Rectangles that only touch do not intersect.
    EXPECT_FALSE(NRectIntersectsNRect(rect, NRect{{10, 0}, {1, 1}}));
    EXPECT_TRUE(NRectIntersectsNRect(rect, NRect{{9.5, 9.5}, {1, 1}}));
}

TEST(Geometry, EqualityAndConversion)
{
    EXPECT_TRUE(NRectEqualsNRect(NRect{{1, 2}, {3, 4}}, NRect{{1, 2}, {3, 4}}));
    EXPECT_FALSE(NRectEqualsNRect(NRect{{1, 2}, {3, 4}}, NRect{{1, 2}, {3, 5}}));
    // NaN never equals itself, so a rectangle holding one is unequal even to an identical copy.
    EXPECT_FALSE(NRectEqualsNRect(NRect{{NAN, 2}, {3, 4}}, NRect{{NAN, 2}, {3, 4}}));

    NIntSize size = NIntSizeWithNSize(NSize{2.9, -2.9});
    EXPECT_EQ(size.width, 2);
    EXPECT_EQ(size.height, -2);
    NIntSize extreme = NIntSizeWithNSize(NSize{1e300, NAN});
    EXPECT_EQ(extreme.width, INT64_MAX);
    EXPECT_EQ(extreme.height, 0);

    // The first point becomes the origin and the size is second minus first, so the width may be
    // negative; the corners are not sorted.
    NIntRect between = NMakeIntRectPoints(NIntPoint{3, 4}, NIntPoint{1, 10});
    EXPECT_TRUE(sameIntRect(between, NIntRect{{3, 4}, {-2, 6}}));
}

TEST(Geometry, IntRectProjection)
{
    struct Case {
        NIntRect source;
        NIntPoint point;
        NIntRect target;
        NIntPoint expected;
    };
    // Each coordinate is (point - source origin) * target size / source size + target origin: 60
    // gives (60 - 10) * 1000 / 100 = 500. Points outside the source are extrapolated, not clamped.
    // If either source dimension is zero, both coordinates fall back to the target's origin.
    const Case cases[] = {
        {{{0, 0}, {10, 10}}, {5, 5}, {{0, 0}, {3, 3}}, {2, 2}},
        {{{0, 0}, {10, 10}}, {0, 10}, {{100, 200}, {3, 3}}, {100, 203}},
        // 5 x 3 / 10 = 1.5 rounds away from zero, in both directions.
        {{{0, 0}, {10, 10}}, {5, -5}, {{0, 0}, {3, 3}}, {2, -2}},
        {{{0, 0}, {10, 10}}, {4, -4}, {{0, 0}, {3, 3}}, {1, -1}},
        {{{10, 20}, {100, 50}}, {60, 45}, {{0, 0}, {1000, 1000}}, {500, 500}},
        // A source without width or height maps to the target's origin.
        {{{0, 0}, {0, 10}}, {5, 5}, {{7, 8}, {3, 3}}, {7, 8}},
        {{{0, 0}, {10, 0}}, {5, 5}, {{7, 8}, {3, 3}}, {7, 8}},
    };
    for (const Case& c : cases) {
        NIntPoint p = NIntRectProjection(c.source, c.point, c.target);
        EXPECT_EQ(p.x, c.expected.x) << c.point.x << "," << c.point.y;
        EXPECT_EQ(p.y, c.expected.y) << c.point.x << "," << c.point.y;
    }
}

TEST(Geometry, Ranges)
{
    NRange range = NMakeRange(3, 4);
    // The end is location plus length, one past the last index: 3 + 4 = 7.
    EXPECT_EQ(NMaxRange(range), 7u);
    EXPECT_TRUE(NEqualRanges(range, NRange{3, 4}));
    EXPECT_FALSE(NEqualRanges(range, NRange{3, 5}));
    EXPECT_STREQ(NRange::cType(), "{NRange=LL}");
}
