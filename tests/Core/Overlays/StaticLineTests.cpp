// The static line's reading of a series: the enclosing pair of points by
// bisection (checked against Python's bisect), the ends, points without a
// state skipped, and the point state under the line, interpolated or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonPoint.h"
#include "GrafonStaticLine.h"
#include "NArray.h"
#include "NNumber.h"
#include "OverlayTestSupport.h"
#include "TestSupport.h"

namespace staticlinetests {

// A harness chart, a line on it and a series of points at the x given
// (y = 10 x); the harness axes map values to coordinates one to one.
class StaticLineFixture : public ::testing::Test {
protected:
    // The chart pointer passed to the host comes from h, so h has to be constructed first; the
    // member order below ensures that.
    StaticLineFixture() : host(h.chart), line(GrafonStaticLine::staticLine()) { line->setHost(&host); }

    // Points are added in the order given, without sorting, so callers pass ascending x, which the
    // bisection needs. Each point has one state, at time index 0.
    NSmartPtr<GrafonSolidSeries> seriesAt(const std::vector<double>& xs)
    {
        NSmartPtr<GrafonSolidSeries> series = h.addSeries({});
        for (double x : xs)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 10 * x)));
        return series;
    }

    // Keep this order: members are built top to bottom and destroyed in reverse, so the line lets
    // go before the host it was given and the host before the harness.
    drawertest::DrawerHarness h;
    overlaytest::FakeOverlayHost host;
    NSmartPtr<GrafonStaticLine> line;
};

// Open and close are derived one unit inside the low and high: ohlc(0.4, 10, 30) has open 11 and
// close 29. Neither z nor value is set here.
NSmartPtr<GrafonExtendedPointState> ohlc(double x, double low, double high)
{
    NSmartPtr<GrafonExtendedPointState> state = GrafonExtendedPointState::extendedPointState();
    state->setX(x);
    state->setY(x);
    state->setLow(low);
    state->setOpen(low + 1);
    state->setClose(high - 1);
    state->setHigh(high);
    return state;
}

} // namespace staticlinetests

using staticlinetests::StaticLineFixture;

TEST_F(StaticLineFixture, EnclosingPairAtTheEndsOnPointsAndBetween)
{
    // An index of -1 means no point on that side, and a ratio of -1 means there is no pair to
    // interpolate between.
    struct Case {
        const char* name;
        std::vector<double> xs;
        double pivotX;
        float position;
        int64_t left, right;
        double ratio;
    };
    // The rows fit a line value of pivotX + position - 0.5: the panned row reads 0.6875 + 0.5 -
    // 0.5 = 0.6875, halfway from 0.625 to 0.75. The ratio is the share of the way from left to
    // right, so a line on an inner point takes it as the right end: at 0.375 the pair is 0, 1 with
    // ratio 1. The first point has nothing to its left and is the left end with ratio 0.
    const Case cases[] = {
        {"before the first point", {0.25, 0.375, 0.625, 0.75}, 0.5, 0.125f, -1, 0, -1},
        {"after the last point", {0.25, 0.375, 0.625, 0.75}, 0.5, 0.875f, 3, -1, -1},
        {"halfway between", {0.25, 0.375, 0.625, 0.75}, 0.5, 0.5f, 1, 2, 0.5},
        {"on a point", {0.25, 0.375, 0.625, 0.75}, 0.5, 0.375f, 0, 1, 1},
        {"on the first point", {0.25, 0.375, 0.625, 0.75}, 0.5, 0.25f, 0, 1, 0},
        {"panned: the pivot moves the line's value", {0.25, 0.375, 0.625, 0.75}, 0.6875, 0.5f, 2, 3, 0.5},
        {"a single point under the line", {0.5}, 0.5, 0.5f, 0, 0, 0},
        {"no points", {}, 0.5, 0.5f, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = seriesAt(c.xs);
        host.pivotX = c.pivotX;
        line->position = c.position;
        // No row expects 7, so an index the call leaves unwritten fails the check.
        int64_t left = 7;
        int64_t right = 7;
        EXPECT_NEAR(line->nearestPointIndices(series, left, right), c.ratio, 1e-6);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST_F(StaticLineFixture, InvisibleSeriesAndMissingStatesGiveNoPair)
{
    auto series = seriesAt({0.2, 0.4, 0.6, 0.8});
    series->setVisible(false);
    int64_t left = 7;
    int64_t right = 7;
    EXPECT_EQ(line->nearestPointIndices(series, left, right), -1);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, -1);

    // Points stateless at the time index are stepped over; the pair found
    // encloses the line among the others, and is not adjacent.
    auto gappy = seriesAt({0.2});
    // A point made this way has no state at all, so it has no x to compare with the line. The
    // series becomes 0.2, none, none, 0.8.
    gappy->addPoint(NNew<GrafonPoint>());
    gappy->addPoint(NNew<GrafonPoint>());
    gappy->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(0.8, 8)));
    // The line still has its initial position here: (0.5 - 0.2) / (0.8 - 0.2) = 0.5.
    EXPECT_NEAR(line->nearestPointIndices(gappy, left, right), 0.5, 1e-9);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 3);
    // Finding a pair does not guarantee a state: across this gap the result is null although
    // interpolation is asked for, so a caller has to check it.
    EXPECT_EQ(line->underlyingPointState(gappy, true), nullptr);

    auto stateless = h.addSeries({});
    stateless->addPoint(NNew<GrafonPoint>());
    // With no usable state the result is that of an empty series. The indices still hold 0 and 3
    // from the call above, so the -1 values show that they are overwritten.
    EXPECT_EQ(line->nearestPointIndices(stateless, left, right), -1);
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, -1);
}

TEST_F(StaticLineFixture, StatesByTimeIndexFollowTheChartsTimeIndex)
{
    auto series = h.addSeries({});
    for (double x : {0.1, 0.3, 0.7, 0.9}) {
        // At time index 1 every point has moved 0.1 to the right.
        series->addPoint(GrafonPoint::pointWithStates(NArray::arrayWithObjectsS(
            GrafonPointState::pointState(x, 0).get(), GrafonPointState::pointState(x + 0.1, 0).get())));
    }
    line->position = 0.35f;
    int64_t left = -1;
    int64_t right = -1;
    int64_t timeIndex = -1;
    double position = 0;
    host.timeIndex = 0;
    // At time index 0 the line lies between 0.3 and 0.7: (0.35 - 0.3) / 0.4 = 0.125. This overload
    // also hands back the time index it used and the line's value on the axis.
    EXPECT_NEAR(line->nearestPointIndices(series, left, right, timeIndex, position), 0.125, 1e-6);
    EXPECT_EQ(timeIndex, 0);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 2);
    host.timeIndex = 1.9f; // truncated to 1
    // The states at index 1 are at 0.2, 0.4, 0.8 and 1.0, so the same line now falls into the
    // first gap: (0.35 - 0.2) / 0.2 = 0.75. Rounding 1.9 up would ask for a state these points
    // lack.
    EXPECT_NEAR(line->nearestPointIndices(series, left, right, timeIndex, position), 0.75, 1e-6);
    EXPECT_EQ(timeIndex, 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1);
    EXPECT_NEAR(position, 0.35, 1e-6);
}

TEST_F(StaticLineFixture, PointStateUnderTheLineNearerOrInterpolated)
{
    auto series = h.addSeries({});
    series->addPoint(GrafonPoint::pointWithState(staticlinetests::ohlc(0.4, 10, 30)));
    series->addPoint(GrafonPoint::pointWithState(staticlinetests::ohlc(0.6, 20, 50)));
    line->position = 0.5f;

    // The smart pointer keeps the interpolated state alive; the cast pointer below is only another
    // view of it.
    NSmartPtr<GrafonPointState> found = line->underlyingPointState(series, true);
    auto* state = NQueryClass<GrafonExtendedPointState>(found.get());
    ASSERT_TRUE(state);
    // The line is halfway, so each value is the mean of both ends: low (10 + 20) / 2, high (30 +
    // 50) / 2, open (11 + 21) / 2, close (29 + 49) / 2.
    EXPECT_NEAR(state->low(), 15, 1e-4);
    EXPECT_NEAR(state->high(), 40, 1e-4);
    EXPECT_NEAR(state->open(), 16, 1e-4);
    EXPECT_NEAR(state->close(), 39, 1e-4);
    EXPECT_NEAR(state->x(), 0.5, 1e-6);
    EXPECT_NEAR(state->y(), 0.5, 1e-6);
    const GrafonPointStateFlags all = GrafonPointStateHasX | GrafonPointStateHasY | GrafonPointStateHasZ
        | GrafonPointStateHasValue | GrafonPointStateHasLow | GrafonPointStateHasOpen | GrafonPointStateHasClose
        | GrafonPointStateHasHigh;
    // The result carries the z and value flags too, although ohlc calls no setter for them.
    EXPECT_EQ(state->flags(), all);

    // Plain states interpolate x, y, z and value only.
    auto plain = seriesAt({0.4, 0.6});
    NSmartPtr<GrafonPointState> mixed = line->underlyingPointState(plain, true);
    ASSERT_TRUE(mixed);
    EXPECT_FALSE(NQueryClass<GrafonExtendedPointState>(mixed.get()));
    EXPECT_NEAR(mixed->y(), 5, 1e-5);

    // Without interpolation: the nearer point's own state.
    line->position = 0.45f;
    // Comparing addresses shows that the point's own state is returned, not a copy. At 0.45 the
    // ratio is 0.25, so the left point is nearer; at 0.55 it is 0.75 and the right one is.
    EXPECT_EQ(line->underlyingPointState(plain, false).get(),
              NQueryClass<GrafonPoint>(plain->points()->objectAtIndexNR(0))->state(0));
    line->position = 0.55f;
    EXPECT_EQ(line->underlyingPointState(plain, false).get(),
              NQueryClass<GrafonPoint>(plain->points()->objectAtIndexNR(1))->state(0));
    // Beyond the ends there is no state.
    line->position = 0.9f;
    EXPECT_EQ(line->underlyingPointState(plain, false), nullptr);
}

TEST_F(StaticLineFixture, BisectionAgreesWithPythonsBisectOverSortedArraysWithDuplicates)
{
    // The fixed seed makes a failing trial repeatable with the same standard library; the
    // distributions may draw other numbers in another one.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> sizes(1, 40);
    std::uniform_int_distribution<int> ticks(0, 16); // coarse: many duplicates, exact in floats
    std::ostringstream input;
    std::vector<std::vector<double>> arrays;
    std::vector<float> positions;
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> xs(size_t(sizes(random)));
        for (double& x : xs)
            x = ticks(random) / 16.0;
        // Both bisections require ascending values; equal neighbours are kept on purpose.
        std::sort(xs.begin(), xs.end());
        const float position = float(ticks(random)) / 16.0f;
        arrays.push_back(xs);
        positions.push_back(position);
        // One line per trial, the position first and then the values. Sixteenths need at most four
        // decimals, so the stream's default six digits write them exactly.
        input << double(position);
        for (double x : xs)
            input << ' ' << x;
        input << '\n';
    }
    // The search bounds 1 and n - 1 keep the right index inside the array with a left neighbour.
    // For 0.25, 0.5, 0.5, 0.75 at 0.5, bisect_left gives the first of the equal values, so the
    // pair is 0, 1. The two tests before it cover a line outside the points, and a single point is
    // paired with itself.
    const std::string script = R"(
import bisect, sys
for line in sys.stdin:
    values = [float(v) for v in line.split()]
    p, xs = values[0], values[1:]
    n = len(xs)
    if p < xs[0]:
        print(-1, 0)
    elif p > xs[-1]:
        print(n - 1, -1)
    elif n == 1:
        print(0, 0)
    else:
        right = bisect.bisect_left(xs, p, 1, n - 1)
        print(right - 1, right)
)";
    // Python runs once for all trials; its answers come back in trial order and are read in step
    // with the arrays.
    std::istringstream expected(testsupport::runPython(script, input.str()));
    for (size_t i = 0; i < arrays.size(); ++i) {
        auto series = seriesAt(arrays[i]);
        line->position = positions[i];
        int64_t left = 7;
        int64_t right = 7;
        line->nearestPointIndices(series, left, right);
        int64_t wantLeft = 0;
        int64_t wantRight = 0;
        expected >> wantLeft >> wantRight;
        ASSERT_EQ(left, wantLeft) << "trial " << i << " at " << positions[i];
        ASSERT_EQ(right, wantRight) << "trial " << i << " at " << positions[i];
    }
}

TEST_F(StaticLineFixture, TwoPointsAtTheSameXUnderTheLineGiveRatioZero)
{
    auto series = seriesAt({0.5, 0.5});
    int64_t left = 7;
    int64_t right = 7;
    // The pair has no width, so a plain division would be 0 / 0. The exact comparison also rejects
    // NaN, which equals nothing.
    EXPECT_EQ(line->nearestPointIndices(series, left, right), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1);
    NSmartPtr<GrafonPointState> state = line->underlyingPointState(series, true);
    ASSERT_TRUE(state);
    // Both points have y = 10 * 0.5, so 5 is right for either end, and a NaN ratio would spoil it.
    EXPECT_EQ(state->y(), 5);
}
