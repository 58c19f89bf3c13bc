/*
 * Checks the planar geometry, cubic solver, convex hull and Gaussian kernel routines of NGeometry
 * against small inputs whose answers can be worked out by hand, with boundary and degenerate cases
 * beside the plain ones. Named rows drive the larger tables, and the name is printed when a row
 * fails. The hull and kernel tests pass one output array to call after call, so they also show
 * that old contents are replaced. The cubic and hull tests go further and build shuffled or random
 * inputs from known answers, with fixed seeds.
 */
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "NGeometryRoutines.h"
#include "PictaraTestTypes.h"
#include "TestSupport.h"

static NVector point(float x, float y) { return NVector(x, y, 0, 1); }

TEST(Geometry, PointInTriangle)
{
    const NVector a = point(0, 0), b = point(4, 0), c = point(0, 4);
    // With weights u towards b and v towards c, the rows follow u >= 0, v >= 0 and u + v < 1. So
    // the edges through a belong to the triangle, while the edge b-c and both its ends do not: (2,
    // 2) has u = v = 0.5, sum 1, outside; (1, 1) has 0.25 + 0.25, inside.
    const struct {
        const char* name;
        NVector p;
        bool inside;
    } cases[] = {
        {"corner a", a, true},
        {"corner b", b, false},
        {"corner c", c, false},
        {"middle of b-c", point(2, 2), false},
        {"middle of a-b", point(2, 0), true},
        {"middle of a-c", point(0, 2), true},
        {"inside", point(1, 1), true},
        {"outside", point(3, 3), false},
        {"beyond a", point(-0.1f, 1), false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(NGeometry::pointInTriangle(row.p, a, b, c), row.inside) << row.name;

    // All three corners lie on y = x, so the area is zero. The point is on that line between two
    // corners and still does not count as inside.
    EXPECT_FALSE(NGeometry::pointInTriangle(point(1, 1), a, point(2, 2), point(4, 4))) << "degenerate";
}

TEST(Geometry, RayIntersectsSegment)
{
    const NVector right(1, 0, 0, 1), up(0, 1, 0, 1);
    // Each row is a ray from o along d against the segment a-b. Both segment ends and the ray's
    // origin count as hits, unlike the half-open triangle above. In the last three rows a equals
    // b, so the segment is a single point, hit only if it lies on the ray and not behind the
    // origin.
    const struct {
        const char* name;
        NVector o, d, a, b;
        bool hit;
    } cases[] = {
        {"crossing", point(0, 0), right, point(2, -1), point(2, 1), true},
        {"behind the origin", point(0, 0), right, point(-2, -1), point(-2, 1), false},
        {"past the end", point(0, 0), right, point(2, 1), point(2, 3), false},
        {"through an end", point(0, 0), right, point(2, 0), point(2, 3), true},
        {"through the other end", point(0, 0), right, point(2, -3), point(2, 0), true},
        {"origin on the segment", point(2, 0), right, point(2, -1), point(2, 1), true},
        {"parallel", point(0, 0), right, point(1, 1), point(3, 1), false},
        {"vertical ray", point(0, 0), up, point(-1, 2), point(1, 2), true},
        {"vertical ray, below", point(0, 0), up, point(-1, -2), point(1, -2), false},
        {"point on the ray", point(0, 0), NVector(1, 1, 0, 1), point(2, 2), point(2, 2), true},
        {"point off the ray", point(0, 0), NVector(1, 1, 0, 1), point(2, 3), point(2, 3), false},
        {"point behind the ray", point(0, 0), NVector(1, 1, 0, 1), point(-2, -2), point(-2, -2), false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(NGeometry::rayIntersectsSegment2D(row.o, row.d, row.a, row.b), row.hit) << row.name;
}

TEST(Geometry, PointInPolygon)
{
    auto square = arrayOf<NVector>({point(0, 0), point(1, 0), point(1, 1), point(0, 1)});
    EXPECT_TRUE(NGeometry::pointInPolygon(point(0.5f, 0.5f), square));
    EXPECT_FALSE(NGeometry::pointInPolygon(point(0.5f, 1.5f), square));
    EXPECT_FALSE(NGeometry::pointInPolygon(point(-0.5f, 0.5f), square));

    // Two vertices enclose no area, so even a point on the line between them is outside.
    auto segment = arrayOf<NVector>({point(0, 0), point(1, 1)});
    EXPECT_FALSE(NGeometry::pointInPolygon(point(0.5f, 0.5f), segment));

    // A concave L: the notch is outside although every ray from it meets
    // the polygon.
    auto shapeL = arrayOf<NVector>({point(0, 0), point(3, 0), point(3, 1), point(1, 1), point(1, 3), point(0, 3)});
    EXPECT_TRUE(NGeometry::pointInPolygon(point(0.5f, 2.5f), shapeL));
    EXPECT_TRUE(NGeometry::pointInPolygon(point(2.5f, 0.5f), shapeL));
    EXPECT_FALSE(NGeometry::pointInPolygon(point(2, 2), shapeL));

    // The index list picks and orders the vertices.
    auto cloud = arrayOf<NVector>({point(9, 9), point(0, 1), point(5, 5), point(1, 1), point(1, 0), point(0, 0)});
    // Picks (0, 0), (1, 0), (1, 1), (0, 1), the unit square in order, and leaves out (9, 9) and
    // (5, 5).
    auto indices = arrayOf<int64_t>({5, 4, 3, 1});
    EXPECT_TRUE(NGeometry::pointInPolygon(point(0.5f, 0.5f), cloud, indices));
    EXPECT_FALSE(NGeometry::pointInPolygon(point(4, 4), cloud, indices));
    // The length of the index list decides whether there is a polygon, not the six points in the
    // cloud.
    auto two = arrayOf<int64_t>({5, 4});
    EXPECT_FALSE(NGeometry::pointInPolygon(point(0.5f, 0.5f), cloud, two));
}

// The DeathTest suffix makes GoogleTest run this suite before the ordinary ones.
class GeometryDeathTest : public ::testing::Test {
protected:
    // EXPECT_DEATH matches its pattern against what the dying process writes to stderr, so the
    // assertion text has to be sent there first.
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

TEST_F(GeometryDeathTest, AnIndexThatNamesNoVertexAsserts)
{
    auto square = arrayOf<NVector>({point(0, 0), point(1, 0), point(1, 1), point(0, 1)});
    // Index 4 is the first one past the four vertices 0 to 3. Indices are signed, so the lower
    // bound gets its own case below.
    auto indices = arrayOf<int64_t>({0, 1, 4});
    EXPECT_DEATH(NGeometry::pointInPolygon(point(0.5f, 0.5f), square, indices), "Index out of bounds");
    auto negative = arrayOf<int64_t>({0, -1, 2});
    EXPECT_DEATH(NGeometry::pointInPolygon(point(0.5f, 0.5f), square, negative), "Index out of bounds");
}

TEST(Geometry, WhichSide)
{
    // The tested point comes first, then two points that give the line its direction. Left of that
    // direction is positive: (1, 0) x (0, 1) = 1. The line has no ends, so (5, 0), beyond the
    // second point, still gives 0.
    EXPECT_EQ(NGeometry::whichSideTest2D(point(0, 1), point(0, 0), point(1, 0)), 1.0f);
    EXPECT_EQ(NGeometry::whichSideTest2D(point(0, -1), point(0, 0), point(1, 0)), -1.0f);
    EXPECT_EQ(NGeometry::whichSideTest2D(point(5, 0), point(0, 0), point(1, 0)), 0.0f);
    EXPECT_GT(NGeometry::whichSideTest2D(point(0, 0), point(1, 1), point(0, 2)), 0.0f);
}

TEST(Geometry, SegmentIntersectSegment)
{
    NPoint out{-1, -1};
    EXPECT_TRUE(NGeometry::segmentIntersectSegment(NPoint{0, 0}, NPoint{2, 2}, NPoint{0, 2}, NPoint{2, 0}, &out));
    EXPECT_DOUBLE_EQ(out.x, 1.0);
    EXPECT_DOUBLE_EQ(out.y, 1.0);
    EXPECT_TRUE(NGeometry::segmentIntersectSegment(NPoint{0, 0}, NPoint{2, 2}, NPoint{0, 2}, NPoint{2, 0}));

    // Resets the crossing found above, so that a write on a miss would show.
    out = NPoint{-1, -1};
    EXPECT_FALSE(NGeometry::segmentIntersectSegment(NPoint{0, 0}, NPoint{2, 0}, NPoint{0, 1}, NPoint{2, 1}, &out));
    EXPECT_EQ(out.x, -1.0) << "untouched when the segments miss";
    // The lines would cross at (1.5, 1.5), beyond the end of both segments.
    EXPECT_FALSE(NGeometry::segmentIntersectSegment(NPoint{0, 0}, NPoint{1, 1}, NPoint{3, 0}, NPoint{2, 1}));

    // Touching at an end counts when the denominator is positive, not when
    // it is negative; swapping the segments flips its sign.
    NPoint p1{0, 0}, p2{2, 0}, p3{2, 0}, p4{2, 2};
    EXPECT_TRUE(NGeometry::segmentIntersectSegment(p1, p2, p3, p4, &out));
    EXPECT_DOUBLE_EQ(out.x, 2.0);
    EXPECT_DOUBLE_EQ(out.y, 0.0);
    EXPECT_FALSE(NGeometry::segmentIntersectSegment(p3, p4, p1, p2));
}

TEST(Geometry, SolveCubic)
{
    double roots[3];
    // (x - 1)(x - 2)(x - 3) expanded. The three roots come back as 3, 1, 2, so callers must not
    // expect them sorted.
    ASSERT_EQ(NGeometry::solveCubicEq(1, -6, 11, -6, roots), 3);
    EXPECT_NEAR(roots[0], 3, 1e-9);
    EXPECT_NEAR(roots[1], 1, 1e-9);
    EXPECT_NEAR(roots[2], 2, 1e-9);

    // Roots are compared by position, and a repeated root is listed once: (x - 1)²(x + 2) gives -2
    // and 1. In the last row the tiny cubic term must be ignored outright: solving it exactly
    // would move the root 1 by about 1e-7, well past the 1e-9 tolerance, and add a third root near
    // -1e7.
    const struct {
        const char* name;
        double a, b, c, d;
        std::vector<double> expected;
    } cases[] = {
        {"one real root", 1, 0, 0, -8, {2}},
        {"double root", 1, 0, -3, 2, {-2, 1}},
        {"quadratic", 0, 1, -3, 2, {1, 2}},
        {"quadratic double root", 0, 1, -2, 1, {1}},
        {"quadratic without roots", 0, 1, 0, 1, {}},
        {"linear", 0, 0, 2, -4, {2}},
        {"constant", 0, 0, 0, 5, {}},
        {"tiny leading coefficient drops", 1e-7, 1, -3, 2, {1, 2}},
    };
    for (const auto& row : cases) {
        int count = NGeometry::solveCubicEq(row.a, row.b, row.c, row.d, roots);
        // Stops here on a wrong count, since the loop below indexes expected by it.
        ASSERT_EQ(count, int(row.expected.size())) << row.name;
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(roots[i], row.expected[i], 1e-9) << row.name;
    }

    // Cubics built from three distinct roots give them back.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> spread(-5, 5);
    for (int i = 0; i < 500; ++i) {
        double r[3] = {spread(random), spread(random), spread(random)};
        std::sort(r, r + 3);
        // Roots that nearly coincide could be taken for a double root, which is reported once, and
        // are sensitive to rounding.
        if (r[1] - r[0] < 0.1 || r[2] - r[1] < 0.1)
            continue;
        // Scaling leaves the roots alone but tries leading coefficients of both signs.
        double scale = spread(random) > 0 ? 2.0 : -0.5;
        // Coefficients from the roots: 1, 2, 3 give b = -6, c = 11, d = -6.
        double b = -(r[0] + r[1] + r[2]), c = r[0] * r[1] + r[0] * r[2] + r[1] * r[2], d = -r[0] * r[1] * r[2];
        ASSERT_EQ(NGeometry::solveCubicEq(scale, scale * b, scale * c, scale * d, roots), 3) << i;
        std::sort(roots, roots + 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(roots[k], r[k], 1e-6) << i;
    }
}

TEST(Geometry, ConvexHull)
{
    // Receives indices into the input array, not points.
    TestArray<int64_t> hull;
    auto squareAndCentre = arrayOf<NVector>({point(0, 0), point(2, 0), point(2, 2), point(0, 2), point(1, 1)});
    NGeometry::convexHull2D(squareAndCentre, hull);
    EXPECT_EQ(valuesOf(hull), (std::vector<int64_t>{3, 0, 1, 2, 4}));

    // An inner point that is not the last but one in angular order is dropped.
    auto withInner = arrayOf<NVector>({point(0, 0), point(4, 0), point(4, 4), point(0, 4), point(3, 1)});
    // Seen from (0, 0), the point (3, 1) falls between (4, 0) and (4, 4). Going through it would
    // need a right turn, so it is left out.
    NGeometry::convexHull2D(withInner, hull);
    EXPECT_EQ(valuesOf(hull), (std::vector<int64_t>{3, 0, 1, 2}));

    auto collinear = arrayOf<NVector>({point(0, 0), point(1, 1), point(2, 2)});
    NGeometry::convexHull2D(collinear, hull);
    EXPECT_EQ(valuesOf(hull), (std::vector<int64_t>{0, 1, 2}));

    TestArray<NVector> none;
    // The array still holds three indices from the call above; empty input must clear them.
    NGeometry::convexHull2D(none, hull);
    EXPECT_EQ(hull.count(), 0u);

    // Points in convex position, shuffled: all of them, counter-clockwise,
    // starting with the last in angular order and then the lowest point.
    const int n = 12;
    // order[i] is the rank of point i around the circle, so the shuffle changes the input order
    // but not the shape.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    TestArray<NVector> circle;
    circle.resize(n);
    int lowest = 0;
    for (int i = 0; i < n; ++i) {
        // Rank 0 sits just past the bottom and each rank adds 30 degrees. The 0.1 radian offset
        // keeps mirrored points from sharing a height.
        double angle = -M_PI / 2 + 0.1 + 2 * M_PI * order[i] / n;
        circle.items()[i] = point(float(10 * std::cos(angle)), float(10 * std::sin(angle)));
        if (order[i] == 0)
            lowest = i;
    }
    NGeometry::convexHull2D(circle, hull);
    ASSERT_EQ(hull.count(), uint64_t(n));
    EXPECT_EQ(order[hull.items()[0]], n - 1);
    EXPECT_EQ(hull.items()[1], lowest);
    // Expected ranks are 11, 0, 1, up to 10.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(order[hull.items()[i]], (i + n - 1) % n);
}

TEST(Geometry, GaussianKernel)
{
    TestArray<float> kernel;
    // Radius 1 gives 3 x 3 weights, with the centre at index 4. Without normalising, the centre
    // weighs exactly 1.
    NGeometry::calcGaussianKernel(1, false, kernel);
    ASSERT_EQ(kernel.count(), 9u);
    const float* w = kernel.items();
    EXPECT_EQ(w[4], 1.0f);
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        EXPECT_LT(w[i], w[4]);
    EXPECT_EQ(w[0], w[2]);
    EXPECT_EQ(w[0], w[6]);
    EXPECT_EQ(w[0], w[8]);

    // σ = r / 2: at one σ from the centre the weight is e^(−1/2).
    NGeometry::calcGaussianKernel(2, false, kernel);
    ASSERT_EQ(kernel.count(), 25u);
    // Rows are 5 wide and the centre is at row 2, column 2, with σ = 1. This weight is one step to
    // the right; the next is one step diagonally, squared distance 2, hence e^(-1).
    EXPECT_FLOAT_EQ(kernel.items()[2 * 5 + 3], float(std::exp(-0.5)));
    EXPECT_FLOAT_EQ(kernel.items()[1 * 5 + 3], float(std::exp(-1.0)));

    for (int r : {1, 3, 8}) {
        NGeometry::calcGaussianKernel(r, true, kernel);
        int n = 2 * r + 1;
        ASSERT_EQ(kernel.count(), uint64_t(n * n));
        double sum = 0;
        for (uint64_t i = 0; i < kernel.count(); ++i)
            sum += kernel.items()[i];
        // The tolerance leaves room for float rounding over as many as 17 x 17 = 289 weights.
        EXPECT_NEAR(sum, 1.0, 1e-5) << r;
        EXPECT_FLOAT_EQ(kernel.items()[0], kernel.items()[n * n - 1]) << r;
    }

    // No radius: a single weight 1, the kernel of no blur.
    for (int r : {0, -3}) {
        // With r = 0 the rule σ = r / 2 would give a zero width to divide by, so the result is
        // fixed, whether normalised or not.
        for (bool normalise : {false, true}) {
            NGeometry::calcGaussianKernel(r, normalise, kernel);
            EXPECT_EQ(valuesOf(kernel), (std::vector<float>{1.0f})) << r;
        }
    }
}
