/*
 * Checks the conversions between floating-point and 64-bit integer points, sizes and rectangles.
 * Going to integers drops the fraction and clamps what does not fit; going to doubles rounds to
 * the nearest value.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "NGeometryConversions.h"

TEST(GeometryConversions, DoublesTruncateTowardZero)
{
    // A plain cast of NaN or an out-of-range double is undefined in C++, so these rows pin the
    // results: NaN gives 0, and 1e300 and the infinities stop at the nearer 64-bit limit.
    const struct {
        NRect rect;
        NIntRect expected;
    } table[] = {
        {{{-1.7, 2.9}, {3.5, 0.2}}, {{-1, 2}, {3, 0}}},
        {{{-0.5, 0.99}, {-2.5, 1e300}}, {{0, 0}, {-2, INT64_MAX}}},
        {{{NAN, -1e300}, {-INFINITY, 4.0}}, {{0, INT64_MIN}, {INT64_MIN, 4}}},
    };
    for (const auto& row : table) {
        NIntRect r = NIntRectFromNRect(row.rect);
        EXPECT_EQ(r.origin.x, row.expected.origin.x);
        EXPECT_EQ(r.origin.y, row.expected.origin.y);
        EXPECT_EQ(r.size.width, row.expected.size.width);
        EXPECT_EQ(r.size.height, row.expected.size.height);
        NIntPoint p = NIntPointFromNPoint(row.rect.origin);
        EXPECT_EQ(p.x, row.expected.origin.x);
        EXPECT_EQ(p.y, row.expected.origin.y);
    }
}

TEST(GeometryConversions, IntegersGoToTheNearestDouble)
{
    // Above 2^53 doubles are 2 apart, so odd integers are ties: 2^53 + 1 falls to 2^53, but 2^53 +
    // 3 rises to 2^53 + 4. INT64_MAX becomes 2^63.
    const int64_t twoTo53 = int64_t(1) << 53;
    NRect r = NRectFromNIntRect(NIntRect{{-7, twoTo53 + 1}, {INT64_MAX, twoTo53 + 3}});
    EXPECT_EQ(r.origin.x, -7.0);
    EXPECT_EQ(r.origin.y, 9007199254740992.0) << "a tie goes to the even neighbour";
    EXPECT_EQ(r.size.width, 9223372036854775808.0);
    EXPECT_EQ(r.size.height, 9007199254740996.0);
    NPoint p = NPointFromNIntPoint(NIntPoint{3, -4});
    EXPECT_EQ(p.x, 3.0);
    EXPECT_EQ(p.y, -4.0);
    NSize s = NSizeFromNIntSize(NIntSize{640, 480});
    EXPECT_EQ(s.width, 640.0);
    EXPECT_EQ(s.height, 480.0);

    // Whole values survive the round trip.
    NIntRect back = NIntRectFromNRect(NRectFromNIntRect(NIntRect{{-12, 34}, {56, -78}}));
    EXPECT_EQ(back.origin.x, -12);
    EXPECT_EQ(back.origin.y, 34);
    EXPECT_EQ(back.size.width, 56);
    EXPECT_EQ(back.size.height, -78);
}
