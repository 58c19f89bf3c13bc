// Data smoothers: segment builders against the worked cases and against
// scipy/numpy, extension of lines (open, closed), grids and their Coons
// patches, the streamed grid update and the warnings that leave a series
// unsmoothed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonDataSmoother.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NWBrush.h"
#include "TestSupport.h"

namespace datasmoothertests {

// Runs the body with debug output captured and returns what it logged, one entry per line.
// Assertions placed inside the body run as usual, so a test can check a return value and the log
// in one call.
std::vector<std::string> loggedLines(const std::function<void()>& body)
{
    std::istringstream captured(testsupport::captureDebugOutput(body));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(captured, line)) {
        // The first word of a line, up to its first space, is dropped so that whatever the logger
        // puts in front doesn't take part in comparisons. "a b c" becomes "b c"; a line with no
        // space is kept whole.
        size_t space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return lines;
}

// Counts the lines that contain the text as a substring. A line holding the text twice still adds
// one, because the comparison yields a bool that is added as 0 or 1.
int countLines(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.find(text) != std::string::npos;
    return count;
}

// Builds a line series with one state per point, (x, y), in the order given. The order matters to
// the callers, which compare output positions with input positions.
NSmartPtr<NMutableArray> linePoints(const std::vector<std::pair<double, double>>& values)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (auto [x, y] : values)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(x, y)));
    return points;
}

// A grid series' points: (x, y = value, z = grid coordinate).
NSmartPtr<NMutableArray> gridPoints(const std::vector<std::array<double, 3>>& values)
{
    // Each triple goes into the state as x, y, z, so the smoothed value is the middle number and
    // the two grid directions are the outer ones.
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (auto v : values)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(v[0], v[1], v[2])));
    return points;
}

// Gives the state of time index 0. The cast result is used unchecked, so each element must be a
// point; the raw pointer returned is only good while the array's point keeps that state.
GrafonPointState* stateAt(NArray* points, uint64_t i)
{
    return NQueryClass<GrafonPoint>(points->objectAtIndexNR(i))->state(0);
}

// The smoothers that accept both lines and grids. Lagrange is left out because it refuses grids
// and lays out its line samples differently, with one more output point for the same input.
std::vector<NSmartPtr<GrafonDataSmoother>> polynomialSmoothers()
{
    return {GrafonDataSmootherTBezier::dataSmootherTBezier(), GrafonDataSmootherSBezier::dataSmootherSBezier(),
            GrafonDataSmootherSpline::dataSmootherSpline()};
}

// Searched for as a substring of the logged lines, so it has to match the smoother's message
// character for character, from the second word of the logged line on.
const char* const kSplineWarning =
    "Vistrane warning: two points with equal abscisses in the cubic spline input data set. Spline cannot be build.";
const char* const kLagrangeGridWarning = "Vistrane Warning: Lagrange data smoother does not support grid data, "
                                         "thereby cannot be used with 3D surface series.";

// Values below 2 are raised to 2 and values above 1024 lowered to 1024, zero and negatives
// included. The two limits themselves pass through unchanged.
TEST(DataSmoother, ResolutionIsClampedToTwoThroughOneThousandTwentyFour)
{
    struct Row {
        int given, expected;
    } rows[] = {{1, 2}, {0, 2}, {-7, 2}, {2, 2}, {32, 32}, {1024, 1024}, {5000, 1024}};
    for (const Row& row : rows) {
        NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
        smoother->setResolution(row.given);
        EXPECT_EQ(smoother->resolution(), row.expected) << row.given;
        // The history multiplier follows the clamped resolution and not the number passed in:
        // after setResolution(5000) both read 1024.
        EXPECT_EQ(smoother->pointsHistoryMultiplier(), row.expected) << row.given;
    }
    // The default normal smoothing radius differs by type, 3 for the TBezier and 0 for the
    // SBezier, so it can't be assumed to be one shared constant.
    NSmartPtr<GrafonDataSmootherTBezier> tbezier = GrafonDataSmootherTBezier::dataSmootherTBezier();
    EXPECT_EQ(tbezier->normalSmoothingRadius(), 3);
    EXPECT_EQ(GrafonDataSmootherSBezier::dataSmootherSBezier()->normalSmoothingRadius(), 0);
}

// Pins the output layout that other code can index into: with resolution r, given point i sits at
// r * i as the same object, followed by r - 1 intermediate points.
TEST(DataSmoother, OpenAndClosedLinesKeepTheGivenPointsAtTheirPositions)
{
    for (const NSmartPtr<GrafonDataSmoother>& smoother : polynomialSmoothers()) {
        smoother->setResolution(4);
        NSmartPtr<NMutableArray> points = linePoints({{0, 0}, {1, 1}, {2, 0}});
        NSmartPtr<NMutableArray> open = smoother->extendedPointsForPoints(points, false, 0);
        // Three points make two segments of 4 steps, and the last given point closes the line: 2 *
        // 4 + 1 = 9.
        ASSERT_EQ(open->count(), 9u) << smoother->className();
        for (uint64_t i = 0; i < 3; ++i)
            EXPECT_EQ(open->objectAtIndexNR(4 * i), points->objectAtIndexNR(i)) << smoother->className();
        // The intermediate abscissae rise through each segment.
        for (uint64_t i = 1; i < 9; ++i)
            EXPECT_GT(stateAt(open, i)->x(), stateAt(open, i - 1)->x()) << smoother->className() << " " << i;

        NSmartPtr<NMutableArray> closed = smoother->extendedPointsForPoints(points, true, 0);
        // A closed line has a third segment from the last point back to the first: 3 * 4 = 12. No
        // closing point is added, as the ring ends where index 0 begins.
        ASSERT_EQ(closed->count(), 12u) << smoother->className();
        for (uint64_t i = 0; i < 3; ++i)
            EXPECT_EQ(closed->objectAtIndexNR(4 * i), points->objectAtIndexNR(i)) << smoother->className();
        // Index 11 is the last intermediate point of the returning segment. Finding the first
        // point here would mean that it was emitted twice.
        EXPECT_NE(closed->objectAtIndexNR(11), points->objectAtIndexNR(0));
        // The given points are never changed.
        EXPECT_EQ(stateAt(points, 1)->x(), 1);
        EXPECT_EQ(stateAt(points, 1)->y(), 1);
    }
}

TEST(DataSmoother, LaterTimeIndicesAddTheirStatesToTheSameIntermediatePoints)
{
    // Two time indices: the second doubles every value.
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {2, 0}, {3, 2}}) {
        // Both states of a point share the abscissa and differ in the value, so the second curve
        // must be exactly twice the first one at the same positions.
        NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
        states->addObject(GrafonPointState::pointState(x, y));
        states->addObject(GrafonPointState::pointState(x, 2 * y));
        points->addObject(GrafonPoint::pointWithStates(states));
    }
    // Smoothers linear in the values (the TBezier's tangent directions are not).
    std::vector<NSmartPtr<GrafonDataSmoother>> smoothers = {GrafonDataSmootherSBezier::dataSmootherSBezier(),
                                                            GrafonDataSmootherSpline::dataSmootherSpline(),
                                                            GrafonDataSmootherLagrange::dataSmootherLagrange()};
    for (const NSmartPtr<GrafonDataSmoother>& smoother : smoothers) {
        smoother->setResolution(4);
        // The last argument is the number of time indices to smooth. The smoother has to fill
        // states 0 and 1 of one output sequence and not append a second run of points.
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(points, false, 2);
        ASSERT_GT(output->count(), points->count()) << smoother->className();
        for (uint64_t i = 0; i < output->count(); ++i) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(output->objectAtIndexNR(i));
            ASSERT_NE(point->state(1), nullptr) << smoother->className() << " " << i;
            // The two time indices need separate state objects. With a shared one, writing the
            // second value would overwrite the first.
            EXPECT_NE(point->state(0), point->state(1)) << smoother->className() << " " << i;
            // Doubling all inputs of a linear smoother doubles its output, so the expected value
            // comes from state 0 and no curve has to be worked out by hand. Given and intermediate
            // points both obey it.
            EXPECT_NEAR(point->state(1)->y(), 2 * point->state(0)->y(), 1e-9) << smoother->className() << " " << i;
            EXPECT_DOUBLE_EQ(point->state(1)->x(), point->state(0)->x()) << smoother->className() << " " << i;
        }
    }
}

// Calls the static builders directly, without points or resolution, so that a wrong control point
// shows up here and not just as a slightly different sampled curve.
TEST(DataSmoother, BezierBuildersMatchTheWorkedSegments)
{
    using Segments = std::vector<GrafonBezierSegment>;
    struct Row {
        const char* name;
        bool (*build)(const std::vector<GrafonPolyPoint2D>&, Segments&);
        std::vector<GrafonPolyPoint2D> polyline;
        Segments expected; // NaN: not checked
    } rows[] = {
        {"tbezier peak",
         &GrafonDataSmootherTBezier::calculateBezier,
         {{0, 0}, {1, 1}, {2, 0}},
         {{{{0, 0}, {0, 0}, {0.5, 1}, {1, 1}}}, {{{1, 1}, {1.5, 1}, {2, 0}, {2, 0}}}}},
        {"tbezier drop",
         &GrafonDataSmootherTBezier::calculateBezier,
         {{0, 0}, {1, 1}, {2, -5}},
         {{{{0, 0}, {0, 0}, {0.5, 1}, {1, 1}}}, {{{1, 1}, {1.5, 1}, {NAN, NAN}, {2, -5}}}}},
        {"sbezier peak",
         &GrafonDataSmootherSBezier::calculateBezier,
         {{0, 0}, {1, 1}, {2, 0}},
         {{{{0, 0}, {1.0 / 3, 0.5}, {2.0 / 3, 1}, {1, 1}}}, {{{1, 1}, {4.0 / 3, 1}, {5.0 / 3, 0.5}, {2, 0}}}}},
    };
    // For the SBezier peak, the natural spline through the values 0, 1, 0 has the slopes 1.5, 0,
    // -1.5 by point index. A third of each gives the inner controls: 0 + 1.5 / 3 = 0.5 and 1 - 0 /
    // 3 = 1, then mirrored. The abscissae have slope 1, hence the steps of 1/3.
    for (const Row& row : rows) {
        Segments segments;
        ASSERT_TRUE(row.build(row.polyline, segments)) << row.name;
        // An assertion that stops the test, since the loops below index the expected segments with
        // the built count.
        ASSERT_EQ(segments.size(), row.expected.size()) << row.name;
        for (size_t s = 0; s < segments.size(); ++s)
            for (int k = 0; k < 4; ++k) {
                // NaN compares unequal to everything, so an unchecked coordinate has to be skipped
                // explicitly; EXPECT_NEAR against NaN would fail. The x and y tests are separate,
                // which lets a row leave out just one of them.
                if (!std::isnan(row.expected[s].p[k].x)) {
                    EXPECT_NEAR(segments[s].p[k].x, row.expected[s].p[k].x, 1e-12) << row.name << " " << s << k;
                }
                if (!std::isnan(row.expected[s].p[k].y)) {
                    EXPECT_NEAR(segments[s].p[k].y, row.expected[s].p[k].y, 1e-12) << row.name << " " << s << k;
                }
            }
        // Two points make no curve.
        Segments none;
        // A builder reports too few points by returning false and leaves the output vector empty,
        // so a caller can't pick up half-built segments.
        EXPECT_FALSE(row.build({row.polyline[0], row.polyline[1]}, none)) << row.name;
        EXPECT_TRUE(none.empty());
    }
    // The first segment through the drop never rises above the peak.
    Segments drop;
    // The control values of this segment are 0, 0, 1, 1. A Bezier curve stays within the range of
    // its control values, so it can't pass 1 even though the next segment falls steeply to -5.
    GrafonDataSmootherTBezier::calculateBezier({{0, 0}, {1, 1}, {2, -5}}, drop);
    for (int j = 0; j <= 100; ++j) {
        GrafonPolyPoint2D at;
        // With false as the last argument the first one is the curve parameter, here 0 to 1 in
        // steps of 0.01. With true it is a fraction of the segment's abscissa range.
        drop[0].calc(j / 100.0, &at, false);
        EXPECT_LE(at.y, 1 + 1e-12) << j;
    }
    // Two points: every smoother leaves the series as it is.
    for (const NSmartPtr<GrafonDataSmoother>& smoother :
         {NSmartPtr<GrafonDataSmoother>(GrafonDataSmootherTBezier::dataSmootherTBezier()),
          NSmartPtr<GrafonDataSmoother>(GrafonDataSmootherSBezier::dataSmootherSBezier())}) {
        NSmartPtr<NMutableArray> two = linePoints({{0, 0}, {1, 1}});
        // Comparing the array pointers shows that the input itself is handed back and not an equal
        // copy, which is how a caller can tell that no smoothing took place.
        EXPECT_EQ(smoother->extendedPointsForPoints(two, false, 0).get(), two.get());
    }
}

// In this mode the segment has to find the curve parameter whose x is the wanted one, because x is
// itself a cubic in the parameter and doesn't grow evenly with it.
TEST(DataSmoother, BezierByAbscissaLandsOnTheWantedAbscissa)
{
    // The control abscissae don't decrease within a segment, so x is monotone and each wanted
    // abscissa has one solution. The second segment, with 1, 1, 4, 4, has a zero x derivative at
    // both ends, which is hard on a solver that divides by the derivative.
    GrafonBezierSegment segments[] = {
        {{{0, 0}, {0.2, 3}, {0.9, -1}, {2, 1}}},
        {{{1, 5}, {1, 2}, {4, 2}, {4, 0}}},
        {{{-3, 0}, {-1, 1}, {-0.5, 1}, {0, 2}}},
    };
    for (const GrafonBezierSegment& segment : segments)
        for (double f : {0.05, 0.25, 0.5, 0.75, 0.95}) {
            GrafonPolyPoint2D at;
            segment.calc(f, &at, true);
            // The target is linear between the end points. For the third segment and f = 0.25 it
            // is -3 + 0.25 * 3 = -2.25.
            EXPECT_NEAR(at.x, segment.p[0].x + f * (segment.p[3].x - segment.p[0].x), 1e-9) << f;
        }
}

// Checks the coefficients first and then the guard around them: the spline is a function of x, so
// abscissae must run strictly in one direction, either up or down.
TEST(DataSmoother, SplineMatchesTheWorkedCaseAndRefusesEqualOrReturningAbscissae)
{
    std::vector<GrafonSplineSegment> segments;
    ASSERT_TRUE(GrafonDataSmootherSpline::calculateSpline({{0, 0}, {1, 1}, {2, 0}}, segments));
    ASSERT_EQ(segments.size(), 2u);
    // Columns are x0, x1, a, b, c, d, with the cubic a + b*t + c*t^2 + d*t^3 in t = x - x0. At the
    // middle point both pieces agree: value 1.5 - 0.5 = 1, slope 1.5 - 3 * 0.5 = 0, second
    // derivative -3 from either side.
    double expected[2][6] = {{0, 1, 0, 1.5, 0, -0.5}, {1, 2, 1, 0, -1.5, 0.5}};
    for (int s = 0; s < 2; ++s) {
        const GrafonSplineSegment& g = segments[static_cast<size_t>(s)];
        double got[6] = {g.x0, g.x1, g.a, g.b, g.c, g.d};
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(got[k], expected[s][k], 1e-12) << s << " " << k;
    }
    GrafonPolyPoint2D half;
    segments[0].calc(0.5, &half, false);
    // Worked out from the first row: 1.5 * 0.5 - 0.5 * 0.125 = 0.75 - 0.0625 = 0.6875.
    EXPECT_NEAR(half.y, 0.6875, 1e-12);

    // A gap of 0.000001 already counts as equal abscissae, so the comparison has a tolerance.
    // Falling abscissae are accepted as long as they don't turn around.
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> points;
        bool smoothed;
    } rows[] = {
        {"equal abscissae", {{0, 0}, {1, 1}, {1.000001, 2}, {2, 0}}, false},
        {"turning back", {{0, 0}, {1, 1}, {0, 2}}, false},
        {"decreasing", {{2, 0}, {1, 1}, {0, 0}}, true},
    };
    for (const Row& row : rows) {
        NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
        NSmartPtr<NMutableArray> points = linePoints(row.points);
        NSmartPtr<NMutableArray> output;
        std::vector<std::string> lines =
            loggedLines([&] { output = smoother->extendedPointsForPoints(points, false, 0); });
        if (row.smoothed) {
            // The resolution isn't set here, so this also pins the default of 32: three points
            // give 2 * 32 + 1 = 65.
            EXPECT_EQ(output->count(), (points->count() - 1) * 32 + 1) << row.name;
            EXPECT_EQ(countLines(lines, kSplineWarning), 0) << row.name;
            for (uint64_t i = 0; i < output->count(); ++i)
                EXPECT_TRUE(std::isfinite(stateAt(output, i)->y())) << row.name << " " << i;
        } else {
            // A refusal hands back the input array and logs one warning per call, not one per
            // offending pair.
            EXPECT_EQ(output.get(), points.get()) << row.name;
            EXPECT_EQ(countLines(lines, kSplineWarning), 1) << row.name;
        }
    }
}

// The polynomial through these points is x * (2 - x), which gives 0.75 at both 0.5 and 1.5.
TEST(DataSmoother, LagrangeSamplesPassTheGivenPointsInOrder)
{
    NSmartPtr<GrafonDataSmootherLagrange> smoother = GrafonDataSmootherLagrange::dataSmootherLagrange();
    smoother->setResolution(2);
    NSmartPtr<NMutableArray> points = linePoints({{0, 0}, {1, 1}, {2, 0}});
    NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(points, false, 0);
    // Lagrange samples the whole range evenly and merges the given points in, so the layout
    // differs from the segment smoothers: given, sample at 0, sample at 0.5, given, sample at 1.5,
    // given. That is (3 - 1) * 2 + 2 = 6.
    ASSERT_EQ(output->count(), 6u);
    EXPECT_EQ(output->objectAtIndexNR(0), points->objectAtIndexNR(0));
    EXPECT_EQ(output->objectAtIndexNR(3), points->objectAtIndexNR(1));
    EXPECT_EQ(output->objectAtIndexNR(5), points->objectAtIndexNR(2));
    // Output index, abscissa and value. The first sample falls on the same position as the first
    // given point and is still a separate entry, whereas the position of the middle point appears
    // once.
    double samples[][3] = {{1, 0, 0}, {2, 0.5, 0.75}, {4, 1.5, 0.75}};
    for (auto& sample : samples) {
        GrafonPointState* state = stateAt(output, static_cast<uint64_t>(sample[0]));
        EXPECT_DOUBLE_EQ(state->x(), sample[1]);
        EXPECT_DOUBLE_EQ(state->y(), sample[2]);
    }

    // A complete 2 x 2 grid, so the refusal comes from the smoother and not from the data.
    NSmartPtr<NMutableArray> grid = gridPoints({{0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}});
    std::vector<std::string> lines = loggedLines([&] {
        EXPECT_EQ(smoother->extendedPointsForGrid(grid, 0, true).get(), grid.get());
        smoother->updatePointsForGrid(grid, 0);
    });
    // Both entry points warn on their own, the extension and the streamed update, hence two lines
    // from one captured body.
    EXPECT_EQ(countLines(lines, kLagrangeGridWarning), 2);
}

TEST(DataSmoother, LagrangeLeavesLongSeriesUnsmoothed)
{
    NSmartPtr<GrafonDataSmootherLagrange> smoother = GrafonDataSmootherLagrange::dataSmootherLagrange();
    // 100 is the last length that is smoothed and 101 the first that isn't, so the pair fixes the
    // limit as inclusive; 1000 is far beyond it.
    for (int n : {100, 101, 1000}) {
        std::vector<std::pair<double, double>> values;
        for (int i = 0; i < n; ++i)
            values.push_back({i, std::sin(i * 0.1)});
        NSmartPtr<NMutableArray> points = linePoints(values);
        NSmartPtr<NMutableArray> output;
        std::vector<std::string> lines =
            loggedLines([&] { output = smoother->extendedPointsForPoints(points, false, 0); });
        if (n <= 100) {
            // With the default resolution of 32, 100 points give 99 * 32 + 2 = 3170 entries, the 2
            // being the extra sample at the start and the last given point.
            EXPECT_EQ(output->count(), static_cast<uint64_t>((n - 1) * 32 + 2)) << n;
            // Not just the limit warning but any logged line would fail here.
            EXPECT_TRUE(lines.empty()) << n;
        } else {
            EXPECT_EQ(output.get(), points.get()) << n;
            EXPECT_EQ(countLines(lines, "Lagrange data smoother is limited to 100 points"), 1) << n;
        }
    }
}

// A rows x columns grid at unit steps with the value given by the function.
NSmartPtr<NMutableArray> regularGrid(int rows, int columns, const std::function<double(int, int)>& value)
{
    // Points are stored row by row, so the point of row r and column c has index r * columns + c.
    // The column is the abscissa and the row the grid coordinate; tests that index into the result
    // depend on this order.
    std::vector<std::array<double, 3>> values;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            values.push_back({double(c), value(r, c), double(r)});
    return gridPoints(values);
}

// Fixes the order in which the surface points are written. Each block leaves out its far borders,
// which belong to the next cell or to an edge, so no position is written twice.
TEST(DataSmoother, TwoByTwoGridBecomesOneCellThenItsEdgesThenTheLastCorner)
{
    for (const NSmartPtr<GrafonDataSmoother>& smoother : polynomialSmoothers()) {
        NSmartPtr<NMutableArray> points = regularGrid(2, 2, [](int r, int c) { return r + 2.0 * c; });
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForGrid(points, 0, false);
        // With no resolution set, a cell has 16 steps per side here, not the 32 of a line: 16 * 16
        // inner points, two edges of 16 and one corner, 256 + 16 + 16 + 1 = 289.
        ASSERT_EQ(output->count(), 289u) << smoother->className();
        // The given corners open their blocks: 256, 16, 16, 1.
        uint64_t starts[] = {0, 256, 272, 288};
        // In row order, 0 is the near corner, 1 the end of the first row, 2 the start of the last
        // row and 3 the far corner. So the edge along the last column starts at point 1, and the
        // edge along the last row at point 2.
        uint64_t given[] = {0, 1, 2, 3};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(output->objectAtIndexNR(starts[i]), points->objectAtIndexNR(given[i])) << smoother->className();
        // The edge along the last column runs in the grid coordinate, the
        // one along the last row in the abscissa.
        for (uint64_t i = 257; i < 272; ++i) {
            EXPECT_DOUBLE_EQ(stateAt(output, i)->x(), 1) << i;
            // Index 256 is the given corner itself, so the loop starts one later. Index 264, for
            // instance, lies 8 of 16 steps along, at z = 0.5.
            EXPECT_NEAR(stateAt(output, i)->z(), (i - 256) / 16.0, 1e-12) << i;
        }
        for (uint64_t i = 273; i < 288; ++i) {
            EXPECT_DOUBLE_EQ(stateAt(output, i)->z(), 1) << i;
            EXPECT_NEAR(stateAt(output, i)->x(), (i - 272) / 16.0, 1e-12) << i;
        }
    }
}

// Uses a surface whose exact values are known everywhere, so errors in the edge curves or in the
// blending of a patch show up at interior points as well.
TEST(DataSmoother, PlaneGridIsReproducedByItsPatches)
{
    // A plane is its own Catmull-Rom and spline surface.
    auto plane = [](double x, double z) { return 3 + 0.5 * x - 2 * z; };
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    smoother->setResolution(8);
    // Four rows and five columns: with unequal sizes, a mix-up of the two directions can't cancel
    // out.
    NSmartPtr<NMutableArray> points = regularGrid(4, 5, [&](int r, int c) { return plane(c, r); });
    NSmartPtr<NMutableArray> output = smoother->extendedPointsForGrid(points, 0, false);
    // Makes sure that the grid was accepted. The unsmoothed input lies on the plane too and would
    // pass the loop below.
    ASSERT_GT(output->count(), points->count());
    // The plane is evaluated at the position each output point reports, so the check doesn't
    // depend on the order in which cells, edges and corners are written.
    for (uint64_t i = 0; i < output->count(); ++i) {
        GrafonPointState* state = stateAt(output, i);
        EXPECT_NEAR(state->y(), plane(state->x(), state->z()), 1e-9) << i;
    }
}

// A grid needs at least two distinct coordinates in each direction, a reasonable number of cells
// and at most one point per cell. Failing one of these gives the input array back.
TEST(DataSmoother, DataThatIsNoGridComesBackUnchanged)
{
    struct Row {
        const char* name;
        std::vector<std::array<double, 3>> points;
    } rows[] = {
        {"one abscissa", {{1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {1, 3, 3}}},
        {"one grid coordinate", {{0, 0, 5}, {1, 1, 5}, {2, 2, 5}}},
        // A tiny gap over a wide range: a billion cells for four points.
        {"tiny gap", {{0, 0, 0}, {1e-5, 1, 0}, {1e4, 2, 1}, {0, 3, 1}}},
        // Two points rounding into one cell.
        {"shared cell", {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 3, 1}, {1, 4, 1}, {2.2, 5, 1}, {2, 6, 1}}},
    };
    for (const Row& row : rows) {
        NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
        NSmartPtr<NMutableArray> points = gridPoints(row.points);
        EXPECT_EQ(smoother->extendedPointsForGrid(points, 0, true).get(), points.get()) << row.name;
        // The call asked for the grid to be kept, yet a refused one must leave nothing behind that
        // a later streamed update could work on.
        EXPECT_EQ(smoother->keptGrid(), nullptr) << row.name;
    }
}

TEST(DataSmoother, EveryGivenGridPointStaysInTheSurface)
{
    // Holes leave cells with three corners or with two opposite ones.
    for (const NSmartPtr<GrafonDataSmoother>& smoother : polynomialSmoothers()) {
        // Leaves out two of 16 points, so 14 remain. The hole in row 1, column 2 is a corner of
        // four cells; the one in row 2, column 0 lies on the border and touches two.
        std::vector<std::array<double, 3>> values;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!((r == 1 && c == 2) || (r == 2 && c == 0)))
                    values.push_back({double(c), double(r * c), double(r)});
        NSmartPtr<NMutableArray> points = gridPoints(values);
        smoother->setResolution(8);
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForGrid(points, 0, true);
        ASSERT_NE(output.get(), points.get()) << smoother->className();
        for (uint64_t i = 0; i < points->count(); ++i) {
            // Searches by object identity and not by position, since the holes change the block
            // sizes and a fixed start index as in the full grid no longer applies.
            bool found = false;
            for (uint64_t j = 0; j < output->count() && !found; ++j)
                found = output->objectAtIndexNR(j) == points->objectAtIndexNR(i);
            EXPECT_TRUE(found) << smoother->className() << " point " << i;
        }
        for (uint64_t j = 0; j < output->count(); ++j)
            EXPECT_TRUE(std::isfinite(stateAt(output, j)->y())) << smoother->className() << " " << j;
        // The update walks the same sequence: nothing moves when nothing changed.
        std::vector<double> before;
        // Values have to be copied out first because the update writes into the states of this
        // same output array.
        for (uint64_t j = 0; j < output->count(); ++j)
            before.push_back(stateAt(output, j)->y());
        // The update takes the extended output, not the original points, and relies on the grid
        // kept by the call above with true as its last argument.
        smoother->updatePointsForGrid(output, 0);
        for (uint64_t j = 0; j < output->count(); ++j)
            EXPECT_DOUBLE_EQ(stateAt(output, j)->y(), before[j]) << smoother->className() << " " << j;
    }
}

// Streaming order: extend once with the grid kept, change the values of the given points in place,
// then update the same output array. No new points are created by the update as the output keeps
// its length.
TEST(DataSmoother, StreamedGridFollowsTheUpdatedPoints)
{
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    smoother->setResolution(4);
    NSmartPtr<NMutableArray> points = regularGrid(3, 3, [](int, int) { return 1.0; });
    NSmartPtr<NMutableArray> output = smoother->extendedPointsForGrid(points, 0, true);
    // Without a kept grid the update below would only log a warning and leave the values as they
    // are, so the test stops here if it is missing.
    ASSERT_NE(smoother->keptGrid(), nullptr);
    // The output holds the given points themselves, so setting their values is already visible
    // there. What remains for the update is to recompute the points in between, which still read
    // 1.
    for (uint64_t i = 0; i < points->count(); ++i)
        stateAt(points, i)->setY(7);
    smoother->updatePointsForGrid(output, 0);
    // With all given values at 7 the surface is flat, so each patch has to yield 7 whatever its
    // blending weights are.
    for (uint64_t j = 0; j < output->count(); ++j)
        EXPECT_NEAR(stateAt(output, j)->y(), 7, 1e-12) << j;
}

TEST(DataSmoother, GridWarningsLeaveThePointsAlone)
{
    const std::string noCache = "Vistrane Warning: no grid cache found, probably you are calling streamData "
                                "without initial updateData call";
    const std::string timestamps = "Vistrane Warning: timestamps are not supported by grid data smoother, thereby "
                                   "you cannot use them for smoothed 3D surface series.";
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    NSmartPtr<NMutableArray> points = regularGrid(3, 3, [](int r, int c) { return r * c; });
    // This smoother has not extended any grid yet, so there is no kept one. The update logs and
    // returns without touching the array, which still holds 9 points.
    std::vector<std::string> lines = loggedLines([&] { smoother->updatePointsForGrid(points, 0); });
    EXPECT_EQ(countLines(lines, noCache), 1);
    EXPECT_EQ(points->count(), 9u);
    // Two time indices are refused for a grid even though the data is a valid 3 x 3 one. The
    // refusal happens without keeping the grid, as the null check below shows.
    lines = loggedLines([&] { EXPECT_EQ(smoother->extendedPointsForGrid(points, 2, true).get(), points.get()); });
    EXPECT_EQ(countLines(lines, timestamps), 1);
    EXPECT_EQ(smoother->keptGrid(), nullptr);
}

// Random increasing abscissae with random values.
std::vector<GrafonPolyPoint2D> randomPolyline(std::mt19937& random, int n)
{
    // Gaps of at least 0.1 keep the abscissae strictly rising, so the spline's check for equal
    // abscissae can't reject a random set. The engine is taken by reference, so successive calls
    // continue one sequence.
    std::uniform_real_distribution<double> gap(0.1, 3), value(-20, 20);
    std::vector<GrafonPolyPoint2D> polyline;
    double x = value(random);
    for (int i = 0; i < n; ++i) {
        polyline.push_back({x, value(random)});
        x += gap(random);
    }
    return polyline;
}

std::string polylineLine(const std::vector<GrafonPolyPoint2D>& polyline)
{
    // Written as "x y x y ..." on one line; 17 significant digits let Python read back exactly the
    // same doubles. The trailing space is harmless because the scripts use split().
    std::ostringstream line;
    line.precision(17);
    for (const GrafonPolyPoint2D& q : polyline)
        line << q.x << " " << q.y << " ";
    return line.str();
}

// Compares values after the whole path through points, segments and sampling, at the abscissae
// that the smoother itself chose, so that only the curve is under test.
TEST(DataSmoother, SplineOutputAgreesWithScipyNaturalSpline)
{
    std::mt19937 random(71);
    std::ostringstream input;
    input.precision(17);
    std::vector<NSmartPtr<NMutableArray>> outputs;
    for (int set = 0; set < 8; ++set) {
        // Sizes run from 3, the smallest that makes a curve, in steps of 5 up to 38.
        std::vector<GrafonPolyPoint2D> polyline = randomPolyline(random, 3 + set * 5);
        std::vector<std::pair<double, double>> values;
        for (const GrafonPolyPoint2D& q : polyline)
            values.push_back({q.x, q.y});
        NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
        smoother->setResolution(7);
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(linePoints(values), false, 0);
        ASSERT_EQ(output->count(), (polyline.size() - 1) * 7 + 1);
        // One input line per set: the polyline, a bar, then the abscissae to evaluate. The script
        // answers with one line per input line and one number per abscissa.
        input << polylineLine(polyline) << "|";
        for (uint64_t i = 0; i < output->count(); ++i)
            input << stateAt(output, i)->x() << " ";
        input << "\n";
        outputs.push_back(output);
    }
    std::string printed = testsupport::runPython("import sys\n"
                                                 "from scipy.interpolate import CubicSpline\n"
                                                 "for line in sys.stdin:\n"
                                                 "    a, b = line.split('|')\n"
                                                 "    v = [float(t) for t in a.split()]\n"
                                                 "    s = CubicSpline(v[0::2], v[1::2], bc_type='natural')\n"
                                                 "    print(' '.join(repr(float(s(float(x)))) for x in b.split()))\n",
                                                 input.str());
    std::istringstream expected(printed);
    // Reads the numbers in the order in which they were written, set by set and point by point.
    // Both loops have to keep that order, since the printed values carry no labels.
    for (size_t set = 0; set < outputs.size(); ++set)
        for (uint64_t i = 0; i < outputs[set]->count(); ++i) {
            double value = 0;
            // Stops at the first missing or unreadable number; going on would compare the
            // remaining points with leftover values.
            ASSERT_TRUE(expected >> value) << set << " " << i;
            // The tolerance is relative for values above 1 and absolute below: for 20 it is 2e-8,
            // while values near zero still get 1e-9.
            EXPECT_NEAR(stateAt(outputs[set], i)->y(), value, 1e-9 * std::max(1.0, std::fabs(value)))
                << set << " " << i;
        }
}

// The SBezier treats x and y as two separate natural splines over the point index 0, 1, 2, ...,
// not y as a function of x. The uneven random gaps make the two readings give different control
// points.
TEST(DataSmoother, SBezierControlPointsAreTheNaturalSplineByPointIndex)
{
    std::mt19937 random(1071);
    std::ostringstream input;
    input.precision(17);
    std::vector<std::vector<GrafonBezierSegment>> built;
    for (int set = 0; set < 8; ++set) {
        std::vector<GrafonPolyPoint2D> polyline = randomPolyline(random, 3 + set * 4);
        std::vector<GrafonBezierSegment> segments;
        ASSERT_TRUE(GrafonDataSmootherSBezier::calculateBezier(polyline, segments));
        built.push_back(segments);
        input << polylineLine(polyline) << "\n";
    }
    // The Bezier form of a cubic piece on [i, i + 1]: P1 = Q(i) + S'(i) / 3,
    // P2 = Q(i + 1) - S'(i + 1) / 3.
    std::string printed = testsupport::runPython("import sys\n"
                                                 "import numpy as np\n"
                                                 "from scipy.interpolate import CubicSpline\n"
                                                 "for line in sys.stdin:\n"
                                                 "    v = np.array([float(t) for t in line.split()])\n"
                                                 "    q = v.reshape(-1, 2)\n"
                                                 "    t = np.arange(len(q))\n"
                                                 "    s = CubicSpline(t, q, bc_type='natural')\n"
                                                 "    d = s(t, 1)\n"
                                                 "    out = []\n"
                                                 "    for i in range(len(q) - 1):\n"
                                                 "        p1 = q[i] + d[i] / 3\n"
                                                 "        p2 = q[i + 1] - d[i + 1] / 3\n"
                                                 "        out += [p1[0], p1[1], p2[0], p2[1]]\n"
                                                 "    print(' '.join(repr(float(x)) for x in out))\n",
                                                 input.str());
    std::istringstream expected(printed);
    for (size_t set = 0; set < built.size(); ++set)
        for (size_t i = 0; i < built[set].size(); ++i) {
            double p[4];
            ASSERT_TRUE(expected >> p[0] >> p[1] >> p[2] >> p[3]) << set;
            // The end points p[0] and p[3] aren't compared here; the worked segments cover them.
            const GrafonBezierSegment& g = built[set][i];
            double got[4] = {g.p[1].x, g.p[1].y, g.p[2].x, g.p[2].y};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], p[k], 1e-9 * std::max(1.0, std::fabs(p[k]))) << set << " " << i << " " << k;
        }
}

// On rising or falling data the curve must not overshoot, so each segment is bounded by its own
// two end values and not merely by the range of the whole series.
TEST(DataSmoother, TBezierStaysBetweenTheEndsOfEverySegmentOfMonotoneData)
{
    std::mt19937 random(2071);
    std::uniform_real_distribution<double> gap(0.01, 3);
    for (int set = 0; set < 30; ++set) {
        std::vector<GrafonPolyPoint2D> polyline;
        // Odd sets rise and even sets fall, so both tangent signs are covered.
        double x = 0, y = 0, direction = set % 2 ? 1 : -1;
        for (int i = 0; i < 4 + set; ++i) {
            polyline.push_back({x, y});
            x += gap(random);
            // Every third step is ten times larger, up to 30 against at most 3. Such sudden
            // changes of slope are where a cubic tends to swing past its end points.
            y += direction * gap(random) * (i % 3 == 0 ? 10 : 1);
        }
        std::vector<GrafonBezierSegment> segments;
        ASSERT_TRUE(GrafonDataSmootherTBezier::calculateBezier(polyline, segments));
        for (const GrafonBezierSegment& segment : segments) {
            // Falling data has its larger value at the start of the segment, so the bounds are
            // sorted before use.
            double low = std::min(segment.p[0].y, segment.p[3].y), high = std::max(segment.p[0].y, segment.p[3].y);
            for (int j = 0; j <= 64; ++j)
                for (bool byAbscissa : {false, true}) {
                    GrafonPolyPoint2D at;
                    // Both modes are tried because the search by abscissa could end at a parameter
                    // outside 0 to 1, where the bound no longer holds. The margin of 1e-9 only
                    // absorbs rounding.
                    segment.calc(j / 64.0, &at, byAbscissa);
                    EXPECT_GE(at.y, low - 1e-9) << set << " " << j;
                    EXPECT_LE(at.y, high + 1e-9) << set << " " << j;
                }
        }
    }
}

// Exactly one polynomial of degree n - 1 or less passes through n points with distinct abscissae,
// so a fit of that degree has to agree with the Lagrange form at any position.
TEST(DataSmoother, LagrangeSamplesAgreeWithNumpyPolynomialFits)
{
    std::mt19937 random(3071);
    std::ostringstream input;
    input.precision(17);
    std::vector<std::vector<GrafonPolyPoint2D>> polylines;
    std::vector<std::vector<double>> abscissae;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 2; n <= 10; ++n) {
        std::vector<GrafonPolyPoint2D> polyline;
        // Point i lies between i and i + 0.8, so neighbours are more than about 0.2 apart and in
        // order; values lie between -2 and 2. Close abscissae would make the polynomial swing
        // widely and blur the comparison.
        for (int i = 0; i < n; ++i)
            polyline.push_back({i + 0.8 * unit(random), 4 * unit(random) - 2});
        std::vector<double> xs;
        // 41 evenly spaced positions, both ends included, which also covers evaluation exactly at
        // a given point.
        for (int j = 0; j <= 40; ++j)
            xs.push_back(polyline.front().x + (polyline.back().x - polyline.front().x) * j / 40.0);
        input << polylineLine(polyline) << "|";
        for (double x : xs)
            input << x << " ";
        input << "\n";
        polylines.push_back(polyline);
        abscissae.push_back(xs);
    }
    // A line with n points has 2n numbers, so len(v) // 2 - 1 is the degree n - 1: 9 at most, for
    // the ten-point set.
    std::string printed = testsupport::runPython("import sys\n"
                                                 "from numpy.polynomial import Polynomial\n"
                                                 "for line in sys.stdin:\n"
                                                 "    a, b = line.split('|')\n"
                                                 "    v = [float(t) for t in a.split()]\n"
                                                 "    p = Polynomial.fit(v[0::2], v[1::2], len(v) // 2 - 1)\n"
                                                 "    print(' '.join(repr(float(p(float(x)))) for x in b.split()))\n",
                                                 input.str());
    std::istringstream expected(printed);
    for (size_t set = 0; set < polylines.size(); ++set)
        for (double x : abscissae[set]) {
            double value = 0;
            ASSERT_TRUE(expected >> value) << set;
            // The allowance is ten times that of the spline comparisons, as high-degree evaluation
            // loses more digits on both sides.
            EXPECT_NEAR(GrafonDataSmootherLagrange::calcLagrange(polylines[set], x), value,
                        1e-8 * std::max(1.0, std::fabs(value)))
                << set << " " << x;
        }
}

// Every smoother on lines, with one and with two time indices.
std::vector<NSmartPtr<GrafonDataSmoother>> lineSmoothers()
{
    std::vector<NSmartPtr<GrafonDataSmoother>> smoothers = polynomialSmoothers();
    smoothers.push_back(GrafonDataSmootherLagrange::dataSmootherLagrange());
    return smoothers;
}

TEST(DataSmoother, MadeUpPointsAreIntermediateAndTheGivenPointsKeepTheirStates)
{
    // Two time indices held in immutable arrays; at the second one the
    // middle point moves right, so Lagrange's samples of that index fall
    // on the positions of given points.
    const double abscissae[][3] = {{0, 1, 2}, {0, 1.6, 2}};
    // The three smoothers with segments and Lagrange must agree on how points are marked and on
    // who owns the states, even though their sample positions differ.
    for (const NSmartPtr<GrafonDataSmoother>& smoother : lineSmoothers()) {
        // 0 takes the path without time indices, while the points still carry two states. The
        // given points must come through untouched in both cases.
        for (uint64_t timestamps : {0, 2}) {
            SCOPED_TRACE(std::string(smoother->className()) + " with " + std::to_string(timestamps) + " timestamps");
            smoother->setResolution(4);
            NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
            // Holds on to the exact state arrays, so that the check at the end can tell an
            // untouched array from an equal replacement.
            std::vector<NSmartPtr<NArray>> given;
            for (int i = 0; i < 3; ++i) {
                NSmartPtr<NArray> states =
                    NArray::arrayWithObjectsS(GrafonPointState::pointState(abscissae[0][i], i % 2),
                                              GrafonPointState::pointState(abscissae[1][i], 2.0 * (i % 2)));
                given.push_back(states);
                points->addObject(GrafonPoint::pointWithStates(states));
            }
            NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(points, false, timestamps);
            ASSERT_GT(output->count(), points->count());
            uint64_t madeUp = 0;
            for (uint64_t i = 0; i < output->count(); ++i) {
                GrafonPoint* point = NQueryClass<GrafonPoint>(output->objectAtIndexNR(i));
                // Whatever isn't among the given points was made by the smoother. Positions can't
                // be used for this, as Lagrange places the given points at other indices.
                if (points->indexOfObject(point) != NIndexNotFound)
                    continue;
                ++madeUp;
                // The control point flag is what separates the two kinds of point: false for
                // intermediate ones, true for the given ones checked further down.
                EXPECT_FALSE(point->testControlPoint()) << i;
                ASSERT_NE(point->state(0), nullptr) << i;
                if (timestamps == 2) {
                    EXPECT_NE(point->state(1), point->state(0)) << i;
                }
            }
            // The three given points appear exactly once in total each, so everything else in the
            // output is made up. A duplicated or dropped one would upset this sum.
            EXPECT_EQ(madeUp + 3, output->count());
            for (int i = 0; i < 3; ++i) {
                GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(uint64_t(i)));
                EXPECT_TRUE(point->testControlPoint()) << i;
                // Same array object, still two entries and nothing at index 2: the smoother may
                // add states to its own points only, and appending to an immutable array of the
                // caller wouldn't work.
                EXPECT_EQ(point->states(), given[size_t(i)].get()) << i;
                EXPECT_EQ(point->states()->count(), 2u) << i;
                EXPECT_EQ(point->state(2), nullptr) << i;
            }
        }
    }
}

// Runs each kind of state through each line smoother and looks at the intermediate states: what
// they take over from the given ones, what they drop and which keys are set.
TEST(DataSmoother, IntermediateStatesCopyTheirStateAndRewriteOnlyAbscissaAndValue)
{
    NSmartPtr<NWBrush> brush = drawertest::solidBrush(255, 0, 0);
    NSmartPtr<NWBrush> border = drawertest::solidBrush(0, 0, 255);
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    // Gives each input state the same decoration, so the expected result doesn't depend on which
    // neighbour an intermediate state is derived from.
    auto decorated = [&](NSmartPtr<GrafonPointState> state) {
        state->setBrush(brush);
        state->setBorderBrush(border);
        state->setMarker(marker);
        state->setSegmentIndex(0, 7);
        state->setSegmentIndex(1, 9);
        return state;
    };
    // An extended state with prices on top of x and y, returned as the base pointer so that it
    // fits the same factory signature as the plain cases.
    auto candle = [&](double x, double y) {
        NSmartPtr<GrafonExtendedPointState> state = GrafonExtendedPointState::extendedPointState();
        state->setX(x);
        state->setY(y);
        state->setPrices(1, 2, 3, 4);
        return NSmartPtr<GrafonPointState>(state);
    };
    struct Case {
        const char* name;
        GrafonValues abscissa, value;
        std::function<NSmartPtr<GrafonPointState>(double, double)> make;
        // The exact set of value keys expected on an intermediate state, as a bit mask. For rings,
        // 128 | 256 = 0x180; an extra or a lost key would change the number.
        uint32_t flags;
    };
    // In the third case the abscissa is key 2 and the value key 256, while x stays 0 and is
    // carried along: 1 | 2 | 256 = 0x103. The candle mask has four more bits beyond x and y.
    const Case cases[] = {
        {"x and y", 1, 2, [](double a, double v) { return GrafonPointState::pointState(a, v); }, 0x3},
        {"rings and values", 128, 256,
         [](double a, double v) { return GrafonPointState::pointStateWithCircleAndValue(int64_t(a), v); }, 0x180},
        {"value over y", 2, 256, [](double a, double v) { return GrafonPointState::pointStateWithXYValue(0, a, v); },
         0x103},
        {"candles", 1, 2, candle, 0x3c03},
    };
    for (const Case& c : cases) {
        for (const NSmartPtr<GrafonDataSmoother>& smoother : lineSmoothers()) {
            SCOPED_TRACE(std::string(c.name) + " by " + smoother->className());
            smoother->setResolution(4);
            // Tells the smoother which keys serve as abscissa and value. It has to be set before
            // extending; the cases that don't use x and y depend on it.
            smoother->setDimensions(c.abscissa, 4, c.value);
            NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
            for (auto [a, v] : std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {2, 0}, {3, 2}})
                points->addObject(GrafonPoint::pointWithState(decorated(c.make(a, v))));
            NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(points, false, 0);
            ASSERT_GT(output->count(), points->count());
            GrafonPointState* source = stateAt(points, 0);
            // With resolution 4, indices 1 to 3 are intermediate for each smoother here.
            // Lagrange's index 1 sits at abscissa 0 itself, which is why the bounds below include
            // both ends.
            for (uint64_t i = 1; i < 4; ++i) {
                GrafonPointState* state = stateAt(output, i);
                // The class has to carry over as well: a candle's intermediate states must be
                // extended ones, or their prices would have nowhere to go.
                EXPECT_EQ(state->className(), source->className()) << i;
                EXPECT_EQ(state->flags(), c.flags) << i;
                EXPECT_GE(state->valueForKey(c.abscissa), 0) << i;
                EXPECT_LE(state->valueForKey(c.abscissa), 1) << i;
                // The fill brush and both segment indices carry over to intermediate states, while
                // the border brush and the marker are cleared, so those two stay on the given
                // points alone.
                EXPECT_EQ(state->brush(), brush.get()) << i;
                EXPECT_EQ(state->borderBrush(), nullptr) << i;
                EXPECT_EQ(state->marker(), nullptr) << i;
                EXPECT_EQ(state->segmentIndex(0), 7) << i;
                EXPECT_EQ(state->segmentIndex(1), 9) << i;
                if (auto* extended = NQueryClass<GrafonExtendedPointState>(state)) {
                    // Packs the four prices into one number, a decimal digit each: 1 + 10 * 2 +
                    // 100 * 3 + 1000 * 4 = 4321. Swapped, lost or interpolated prices would give
                    // another sum.
                    EXPECT_EQ(extended->low() + 10 * extended->open() + 100 * extended->close()
                                  + 1000 * extended->high(),
                              4321)
                        << i;
                }
            }
        }
    }
}

} // namespace datasmoothertests
