// A series with a data smoother: what updateData, extendData and
// streamData hand the smoother and keep of its answer, with a recording
// smoother for the arguments and the real ones for the points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonDataSmoother.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NArray.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace seriesstreamingtests {

// Hands out the points it is given; each extension the next batch.
class PointsSource : public GrafonSeriesDataSource {
public:
    // Returns the stored array itself, not a copy, so a test can compare the series' points with
    // these by identity and change their values in place later.
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return points; }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override
    {
        // Each call moves on by one batch and nothing rewinds it. With one batch, the first call
        // returns batches[0] and later calls return null, meaning there is nothing to add.
        return next < batches.size() ? batches[next++] : nullptr;
    }

    NSmartPtr<NArray> points;
    std::vector<NSmartPtr<NArray>> batches;
    size_t next = 0;
};

// These macros supply RecordingSmoother_className, which the class below passes to NInherits as a
// template argument, so they have to come before it.
N_DECLARE_CLASSNAME(RecordingSmoother);
N_DEFINE_CLASSNAME(RecordingSmoother);

// Records which form was asked with which arguments and answers the
// points given, with one point appended.
class RecordingSmoother : public NInherits<RecordingSmoother, GrafonDataSmoother, RecordingSmoother_className> {
public:
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                     uint64_t timestampCount) override
    {
        // std::to_string turns the bool into 0 or 1, so the expected strings say closed=1 and not
        // closed=true. The dimensions are read at the time of the call and so show what the series
        // had set by then.
        calls.push_back("points closed=" + std::to_string(closed) + " timestamps=" + std::to_string(timestampCount)
                        + dimensions());
        return answer(points);
    }
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,
                                                   bool keepGrid) override
    {
        calls.push_back("grid keep=" + std::to_string(keepGrid) + " timestamps=" + std::to_string(timestampCount)
                        + dimensions());
        return answer(points);
    }
    void updatePointsForGrid(NMutableArray* points, uint64_t timestampCount) override
    {
        // Records the number of points received and changes none of them. In the grid cases this
        // is 9: three given points and one appended by the update, then four more and another one
        // by the extension.
        calls.push_back("update " + std::to_string(points->count()) + " timestamps=" + std::to_string(timestampCount));
    }

    std::string dimensions() const
    {
        return " dimensions=" + std::to_string(m_abscissaDimension) + "," + std::to_string(m_gridDimension) + ","
            + std::to_string(m_valueDimension);
    }
    // Builds a new array and leaves the input as it was. Every answer is exactly one point longer
    // than its input, which the tests use to count how often smoothing took place.
    NSmartPtr<NMutableArray> answer(NMutableArray* points)
    {
        NSmartPtr<NMutableArray> output = NMutableArray::mutableArrayWithArray(points);
        output->addObject(GrafonPoint::intermediatePointWithSingleState(GrafonPointState::pointState(-1, -1)));
        return output;
    }

    std::vector<std::string> calls;
};

N_DECLARE_CLASSNAME(DeferringSeries);
N_DEFINE_CLASSNAME(DeferringSeries);

// Behaves as a solid series except that it asks for its smoothing to be deferred, which lets a
// test check that the smoother is then not called by the series.
class DeferringSeries : public NInherits<DeferringSeries, GrafonSolidSeries, DeferringSeries_className> {
public:
    bool requiresDeferredSmoothing() override { return true; }
};

// Makes points at unit steps of x with y alternating between 0 and 1. linePoints(3, 4) gives x =
// 3, 4, 5, 6 with y = 0, 1, 0, 1, and so carries on from linePoints(0, 3).
NSmartPtr<NArray> linePoints(double firstX, int count)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (int i = 0; i < count; ++i)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(firstX + i, i % 2)));
    return points;
}

// A rows x columns grid at unit steps: x the column, z the row, y = f.
NSmartPtr<NArray> gridPoints(int rows, int columns, double (*f)(double, double))
{
    // The row is the outer loop, so the point at row r and column c lands at index r * columns +
    // c. Note that f takes the row first, although the column becomes x.
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(c, f(r, c), r)));
    return points;
}

// Returns a raw pointer that relies on the series' array to keep the point alive, so it should not
// be held across a call that may drop or replace points.
GrafonPoint* streamedPointAt(GrafonSeries* series, uint64_t i)
{
    return NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i));
}

} // namespace seriesstreamingtests

using seriesstreamingtests::PointsSource;
using seriesstreamingtests::RecordingSmoother;
using seriesstreamingtests::streamedPointAt;

// Runs one series per case through updateData, extendData and streamData in that order and
// compares the smoother's whole log at the end, so an extra, missing or misplaced call fails as
// well as a wrong argument.
TEST(SeriesStreaming, EachRoadAsksTheSmootherForItsFormWithTheSeriesSettings)
{
    struct Case {
        const char* name;
        bool deferred, cyclic, grid, streaming;
        uint32_t dimensions[3];
        uint64_t timestamps;
        std::vector<std::string> calls; // update, extend, stream
        uint64_t multiplier;
    };
    // The rows show how the form is chosen. A grid goes to the grid form on update but to the line
    // form on extension, and of these cases only grids without deferral get a call from
    // streamData. That is why line cases list two calls and grid cases three. keep follows the
    // chart's streaming mode, and closed follows the cyclic flag.
    const Case cases[] = {
        {"a line",
         false,
         false,
         false,
         false,
         {1, 4, 2},
         0,
         {"points closed=0 timestamps=0 dimensions=1,4,2", "points closed=0 timestamps=0 dimensions=1,4,2"},
         32},
        {"a cyclic line over three timestamps",
         false,
         true,
         false,
         false,
         {1, 4, 2},
         3,
         {"points closed=1 timestamps=3 dimensions=1,4,2", "points closed=1 timestamps=3 dimensions=1,4,2"},
         32},
        {"bars",
         false,
         false,
         false,
         false,
         {2, 4, 1},
         0,
         {"points closed=0 timestamps=0 dimensions=2,4,1", "points closed=0 timestamps=0 dimensions=2,4,1"},
         32},
        {"a streamed grid keeps it and streams",
         false,
         false,
         true,
         true,
         {1, 2, 256},
         0,
         {"grid keep=1 timestamps=0 dimensions=1,2,256", "points closed=0 timestamps=0 dimensions=1,2,256",
          "update 9 timestamps=0"},
         32},
        {"a grid outside streaming keeps none",
         false,
         false,
         true,
         false,
         {1, 4, 2},
         1,
         {"grid keep=0 timestamps=1 dimensions=1,4,2", "points closed=0 timestamps=1 dimensions=1,4,2",
          "update 9 timestamps=1"},
         32},
        {"deferred smoothing asks nothing", true, false, true, true, {1, 4, 2}, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        h.chart->setStreamingMode(c.streaming);
        NSmartPtr<NMutableArray> stamps = NMutableArray::mutableArray();
        // The smoother is told how many timestamps there are, not their values, so plain counting
        // numbers are enough. With zero timestamps the array stays empty.
        for (uint64_t i = 0; i < c.timestamps; ++i)
            stamps->addObject(NNumber::numberWithInt(int(i)));
        h.chart->timeAxis()->setTimestamps(stamps);
        // The two branches have different smart pointer types, so the deferring one is converted
        // explicitly to give the conditional a single type.
        NSmartPtr<GrafonSolidSeries> series = c.deferred
            ? NSmartPtr<GrafonSolidSeries>(NNew<seriesstreamingtests::DeferringSeries>())
            : NNew<GrafonSolidSeries>();
        h.chart->addSeries(series);
        NSmartPtr<RecordingSmoother> smoother = NNew<RecordingSmoother>();
        series->setDataSmoother(smoother);
        series->cyclicSmoothing = c.cyclic;
        series->smoothsGrid = c.grid;
        // The order is abscissa, grid, value, as the recorder prints it. Bars swap the first and
        // last against a line: {2, 4, 1} instead of {1, 4, 2}.
        std::copy(c.dimensions, c.dimensions + 3, series->smootherDimensions);
        PointsSource source;
        source.points = seriesstreamingtests::linePoints(0, 3);
        source.batches = {seriesstreamingtests::linePoints(3, 4)};
        series->setDataSource(&source);

        series->updateData();
        // Counts the points the recorder adds per answer: one when the smoother is asked, none
        // when smoothing is deferred.
        const uint64_t smoothed = c.deferred ? 0 : 1;
        EXPECT_EQ(series->points()->count(), 3 + smoothed);
        series->extendData();
        // Three given points, four from the batch and one appended by each of the two answers make
        // 9, or 7 when deferred. A total above 9 would mean that extending had smoothed the
        // earlier points again.
        EXPECT_EQ(series->points()->count(), 7 + 2 * smoothed);
        // The new part starts behind all earlier points, the appended one included: index 4 with
        // smoothing and 3 without.
        EXPECT_EQ(series->firstNewPointIndex(), 3 + smoothed);
        EXPECT_EQ(series->pointsHistoryMultiplier(), c.multiplier);
        series->streamData();
        EXPECT_EQ(smoother->calls, c.calls);
        // The smoother has to receive the chart's frame even in the deferred case, where the
        // series never calls it.
        const NRect frame = h.chart->chartSettingsFrame();
        EXPECT_EQ(smoother->frame().origin.x, frame.origin.x);
        EXPECT_EQ(smoother->frame().size.width, frame.size.width);
        EXPECT_EQ(smoother->frame().size.height, frame.size.height);
        // The loop covers the points the smoother appended too. Those arrive without a series, and
        // the series must claim them like the given ones.
        for (uint64_t i = 0; i < series->points()->count(); ++i)
            EXPECT_EQ(streamedPointAt(series, i)->series(), series.get()) << i;
    }
}

TEST(SeriesStreaming, SmoothedLinesKeepTheirGivenPointsAndExtendWithinTheWiderWindow)
{
    drawertest::DrawerHarness h;
    // The length is meant in given points. The series multiplies it by the smoother's resolution,
    // so with resolution 4 the window holds 40 points.
    h.chart->setPointsHistoryLength(10);
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({});
    NSmartPtr<GrafonDataSmootherSBezier> smoother = GrafonDataSmootherSBezier::dataSmootherSBezier();
    smoother->setResolution(4);
    series->setDataSmoother(smoother);
    PointsSource source;
    source.points = seriesstreamingtests::linePoints(0, 3);
    for (int i = 0; i < 4; ++i)
        source.batches.push_back(seriesstreamingtests::linePoints(3 + 3 * i, 3));
    series->setDataSource(&source);

    series->updateData();
    // Two gaps of four steps each plus the final point: 2 * 4 + 1 = 9. The given points therefore
    // sit at indices 0, 4 and 8, and the loop checks that they are the same objects, not copies.
    ASSERT_EQ(series->points()->count(), 9u);
    for (uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(streamedPointAt(series, 4 * i), source.points->objectAtIndexNR(i));
    // Each batch of three becomes nine points; the window holds 4 x 10.
    const uint64_t counts[] = {18, 27, 36, 40};
    // The offset counts the points dropped from the front. After the fourth batch 9 + 4 * 9 = 45
    // points have arrived, so the window of 40 drops 5.
    const uint64_t offsets[] = {0, 0, 0, 5};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        series->extendData();
        EXPECT_EQ(series->pointsHistoryMultiplier(), 4u);
        ASSERT_EQ(series->points()->count(), counts[i]);
        EXPECT_EQ(series->indexOffset(), offsets[i]);
        // The index refers to the window after dropping, not to the whole history: in the last
        // round it is 40 - 9 = 31, not 36.
        EXPECT_EQ(series->firstNewPointIndex(), counts[i] - 9);
        EXPECT_EQ(streamedPointAt(series, series->firstNewPointIndex()), source.batches[size_t(i)]->objectAtIndexNR(0));
        EXPECT_EQ(streamedPointAt(series, counts[i] - 1), source.batches[size_t(i)]->objectAtIndexNR(2));
        // The last point is a given one, but the one before it was made by the smoother, so the
        // batch really was smoothed and not merely appended.
        EXPECT_FALSE(streamedPointAt(series, counts[i] - 2)->testControlPoint());
    }
    EXPECT_TRUE(h.chart->pointsDropped());
}

TEST(SeriesStreaming, StreamingAGridRewritesItsSmoothedPointsFromTheChangedGivenOnes)
{
    drawertest::DrawerHarness h;
    // Has to be set before updateData, because the mode at that moment decides whether the
    // smoother is asked to keep the grid that streamData later works from.
    h.chart->setStreamingMode(true);
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({});
    series->smoothsGrid = true;
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    smoother->setResolution(8);
    series->setDataSmoother(smoother);
    PointsSource source;
    // A plane, which the patches reproduce exactly.
    source.points = seriesstreamingtests::gridPoints(3, 3, [](double r, double c) { return r + 2 * c; });
    series->setDataSource(&source);
    series->updateData();
    const uint64_t count = series->points()->count();
    // More than nine points proves that the smoother added some. Without this the checks below
    // could pass on the given points alone.
    ASSERT_GT(count, 9u);

    // The application changes the given points' values in place.
    for (uint64_t i = 0; i < source.points->count(); ++i) {
        GrafonPointState* state = NQueryClass<GrafonPoint>(source.points->objectAtIndexNR(i))->state(0);
        // The series shares these point objects, so the given points change at once while the
        // made-up ones keep their old values until streamData runs. The centre point goes from 1 +
        // 2 = 3 to 27.
        state->setY(10 * state->y() - 3);
    }
    series->streamData();
    ASSERT_EQ(series->points()->count(), count);
    for (uint64_t i = 0; i < count; ++i) {
        GrafonPointState* state = streamedPointAt(series, i)->state(0);
        // Scaling and shifting a plane gives another plane, so the formula holds at the made-up
        // positions too: at x = 0.5, z = 0 the old height 1 becomes 7. The tolerance covers
        // rounding in the patches.
        EXPECT_NEAR(state->y(), 10 * (state->z() + 2 * state->x()) - 3, 1e-9) << i;
    }

    // A series that does not smooth grids leaves its points alone.
    series->smoothsGrid = false;
    // This has to be a made-up point. A given one would be set to 0 by the loop below, whether or
    // not streamData did anything.
    GrafonPointState* first = streamedPointAt(series, 1)->state(0);
    const double before = first->y();
    for (uint64_t i = 0; i < source.points->count(); ++i)
        NQueryClass<GrafonPoint>(source.points->objectAtIndexNR(i))->state(0)->setY(0);
    series->streamData();
    EXPECT_EQ(first->y(), before);
}
