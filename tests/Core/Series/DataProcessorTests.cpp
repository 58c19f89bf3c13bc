// The chart's data processor: extremes and the user's overrides, cell
// steps, time stamps, stacked totals and percent bounds, the stream and
// extend passes, and states that have no time stamp.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace dataprocessortests {

// One point per entry at x = its index, one state per time stamp.
typedef std::vector<std::vector<double>> YByPointAndStamp;

// The states of one point share its x and differ in y, state 0 belonging to the first time stamp.
// A single value goes through pointWithState and a longer list through pointWithStates, so the
// tests cover both ways of building a point.
NSmartPtr<GrafonPoint> pointAt(double x, const std::vector<double>& ys)
{
    if (ys.size() == 1)
        return GrafonPoint::pointWithState(GrafonPointState::pointState(x, ys[0]));
    NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
    for (double y : ys)
        states->addObject(GrafonPointState::pointState(x, y));
    return GrafonPoint::pointWithStates(states);
}

// firstX lets the points of an extension carry on from those already in a series: with firstX 2, a
// single entry stands at x = 2, right after points at 0 and 1. An empty list gives an empty array,
// not null.
NSmartPtr<NMutableArray> pointsFrom(const YByPointAndStamp& values, double firstX = 0)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (size_t i = 0; i < values.size(); ++i)
        points->addObject(pointAt(firstX + double(i), values[i]));
    return points;
}

// The series joins the chart before it gets its points. Tests that pass {} start with an empty
// series and fill it later through a data source and updateData().
NSmartPtr<GrafonSeries> addSeries(Grafon* chart, const YByPointAndStamp& values, bool onSY = false)
{
    NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
    series->hostsOnSY = onSY;
    chart->addSeries(series);
    series->setPoints(pointsFrom(values));
    return series;
}

// One y per point, one time stamp.
YByPointAndStamp column(std::initializer_list<double> ys)
{
    YByPointAndStamp values;
    for (double y : ys)
        values.push_back({y});
    return values;
}

// Sets how many time stamps the chart has, which need not match the number of states in a point.
// The labels are just "0", "1" and so on; the tests use their count, not their text.
void setStamps(Grafon* chart, int count)
{
    NSmartPtr<NMutableArray> stamps = NMutableArray::mutableArray();
    for (int i = 0; i < count; ++i)
        stamps->addObject(NString::stringWithUTF8String(std::to_string(i).c_str()));
    chart->timeAxis()->setTimestamps(stamps);
}

// A source whose next extension appends the points it is given.
class AppendingSource : public GrafonSeriesDataSource {
public:
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return points; }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override { return extra; }

    // Must be filled before updateData() is called on the series, as that is when the tests expect
    // these points to arrive.
    NSmartPtr<NArray> points;
    // Stays as set after an extension, so a test has to replace or clear it before the next
    // extendData(), or the same points are handed over again. Null stands for an extension that
    // brings nothing.
    NSmartPtr<NArray> extra;
};

// A missing number becomes NaN, which equals nothing, so an EXPECT_EQ on an absent result fails
// with a message instead of reading through null.
double value(NNumber* number) { return number ? number->doubleValue() : std::nan(""); }

} // namespace dataprocessortests

using dataprocessortests::addSeries;
using dataprocessortests::AppendingSource;
using dataprocessortests::column;
using dataprocessortests::pointsFrom;
using dataprocessortests::setStamps;
using dataprocessortests::value;
using dataprocessortests::YByPointAndStamp;

// Runs a table of cases, each on a new chart so that no override carries over. The overrides are
// set before prepareData(), and the extremes are read after it.
TEST(DataProcessor, ExtremesIncludeZeroForOneValueAndYieldToTheUsersOverrides)
{
    struct Case {
        const char* name;
        std::initializer_list<double> ys;
        double userMin; // NaN: none
        bool userTicks;
        double min, max; // NaN: no answer
    };
    const double none = std::nan("");
    // Equal values have no spread, so zero is taken in: 5, 5, 5 spans 0 to 5, and -3, -3 spans -3
    // to 0. The spread 2, 9, 4 keeps its own 2 to 9 without zero. A user minimum of -1 replaces
    // the data's 5 while the maximum stays 8.
    const Case cases[] = {
        {"every y 5", {5, 5, 5}, none, false, 0, 5},    {"every y -3", {-3, -3}, none, false, -3, 0},
        {"a spread", {2, 9, 4}, none, false, 2, 9},     {"a user minimum", {5, 8}, -1, false, -1, 8},
        {"user ticks", {5, 8}, none, true, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawertest::DrawerHarness h;
        addSeries(h.chart, column(c.ys));
        GrafonValueAxis* y = h.chart->cartesianSystem()->valueAxisForKind(2);
        if (!std::isnan(c.userMin))
            y->m_minNumber = NNumber::numberWithDouble(c.userMin);
        // With ticks of the user's own the processor gives no extremes at all, so both numbers
        // come back null, although the axis still counts as having data.
        if (c.userTicks)
            y->m_ticks = drawertest::objectArray({testsupport::str("a").get(), testsupport::str("b").get()});
        GrafonDataProcessor* processor = h.chart->dataProcessor();
        processor->prepareData();
        NSmartPtr<NNumber> min = processor->minForValueAxis(2);
        NSmartPtr<NNumber> max = processor->maxForValueAxis(2);
        // NaN marks "no answer" in the table and has to be tested with isnan, since comparing NaN
        // with == is false even against itself.
        if (std::isnan(c.min)) {
            EXPECT_FALSE(min);
            EXPECT_FALSE(max);
        } else {
            EXPECT_EQ(value(min), c.min);
            EXPECT_EQ(value(max), c.max);
            // For the spread 2 to 9 the sum range is 0 to 9, wider than the plain range. With the
            // user minimum of -1 the lower end is already below zero and stays -1.
            EXPECT_EQ(value(processor->sumMinForValueAxis(2)), std::min(c.min, 0.0)) << "sums include 0";
            EXPECT_EQ(value(processor->sumMaxForValueAxis(2)), std::max(c.max, 0.0));
        }
        EXPECT_TRUE(processor->valueAxisHasData(2));
    }
}

TEST(DataProcessor, TheCellStepIsTheSmallestDistanceAboveTheEpsilonAndStampsCountAtLeastOne)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
    h.chart->addSeries(series);
    // The sorted distances are 0, 2, about 0.0000001 and about 4. The duplicate and the near
    // duplicate must not count as steps, or the cells would shrink to almost nothing, so the
    // answer is 2.
    for (double x : {1.0, 1.0, 3.0, 3.0000001, 7.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 1)));
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();
    EXPECT_EQ(processor->cellStepForValueAxis(0), 2);
    EXPECT_EQ(processor->controlValuesCellStepForValueAxis(0), 2);
    EXPECT_EQ(processor->cellMinForValueAxis(0), 1);
    EXPECT_EQ(processor->cellMaxForValueAxis(0), 7);
    EXPECT_EQ(processor->timestampsCount(), 1u) << "a time axis without stamps counts as one";
    // Points that share an x are still counted one by one.
    EXPECT_EQ(processor->pointsCount(), 5u);

    // The points still have one state each, so a count of 3 shows that it comes from the time axis
    // and not from the states.
    setStamps(h.chart, 3);
    processor->prepareData();
    EXPECT_EQ(processor->timestampsCount(), 3u);
}

// Position 0 holds 4 and -6, position 1 holds 1 and 1. The plain totals are -2 and 2, the positive
// sums 4 and 2, the negative sums -6 and 0. A share is measured against the sum of absolute
// values: -6 of 10 is -60 %, and 2 of 2 is 100 %.
TEST(DataProcessor, StackingSumsSignsApartAndBoundsThePercentShares)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    addSeries(h.chart, column({4, 1}));
    addSeries(h.chart, column({-6, 1}));
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();
    EXPECT_EQ(value(processor->separatedSumMinForValueAxis(2)), -6);
    EXPECT_EQ(value(processor->separatedSumMaxForValueAxis(2)), 4);
    EXPECT_EQ(value(processor->maxNegativePercentForValueAxis(2)), -60);
    EXPECT_EQ(value(processor->maxPositivePercentForValueAxis(2)), 100) << "the second position is all positive";
    // The lowest plain total is only -2. The single value -6 lies below it and pulls the range
    // down, just as the value 4 lifts the upper end above the highest total, 2.
    EXPECT_EQ(value(processor->sumMinForValueAxis(2)), -6) << "widened by the data minimum";
    EXPECT_EQ(value(processor->sumMaxForValueAxis(2)), 4);
    // The three flags choose what is read for the same point: none set gives the plain total 4 - 6
    // = -2, the first alone the positive sum, the first two together the negative sum, and the
    // last the largest single value of the axis.
    EXPECT_EQ(processor->localMaxForPoint(0, 0, 2, false, false, false), -2);
    EXPECT_EQ(processor->localMaxForPoint(0, 0, 2, true, false, false), 4);
    EXPECT_EQ(processor->localMaxForPoint(0, 0, 2, true, true, false), -6);
    EXPECT_EQ(processor->localMaxForPoint(1, 0, 2, true, false, false), 2);
    EXPECT_EQ(processor->localMaxForPoint(0, 0, 2, false, false, true), 4) << "absolute: the cell maximum";
    // The sums are one flat array of 18 rows, with a cell per point and time stamp in each row:
    // here 2 points and 1 stamp.
    EXPECT_EQ(processor->stackSums().size(), 18u * 2 * 1);

    // Only +4 and -6 at one position: the shares are 40 % and -60 %.
    drawertest::DrawerHarness single;
    // Without a second, all positive position the 100 % share is gone, so the positive bound shows
    // the 40 % of the mixed position itself. This chart also uses the other stacking axes type, 2.
    single.chart->cartesianSystem()->setValueAxesType(2);
    addSeries(single.chart, column({4}));
    addSeries(single.chart, column({-6}));
    single.chart->dataProcessor()->prepareData();
    EXPECT_EQ(value(single.chart->dataProcessor()->maxNegativePercentForValueAxis(2)), -60);
    EXPECT_EQ(value(single.chart->dataProcessor()->maxPositivePercentForValueAxis(2)), 40);
}

// Points 0 and 2 hold 3 and 5, yet both answer 11, the largest value of the series. Without sums
// the point index and the sign flags make no difference.
TEST(DataProcessor, WithoutStackingThereAreNoSumsAndThePointMaximumIsTheCellMaximum)
{
    for (int axesType : {0, 7}) {
        SCOPED_TRACE(axesType);
        drawertest::DrawerHarness h;
        h.chart->cartesianSystem()->setValueAxesType(axesType);
        addSeries(h.chart, column({3, 11, 5}));
        GrafonDataProcessor* processor = h.chart->dataProcessor();
        processor->prepareData();
        EXPECT_TRUE(processor->stackSums().empty());
        EXPECT_EQ(processor->localMaxForPoint(0, 0, 2, false, false, false), 11);
        EXPECT_EQ(processor->localMaxForPoint(2, 0, 2, true, true, false), 11);
    }
}

// The first pass measures -4 to 10 and the second sees 1 to 3. Incremental mode merges the new
// values into the old range and keeps -4 to 10; otherwise the range starts over and becomes 1 to
// 3.
TEST(DataProcessor, StreamingInIncrementalModeNeverShrinksARange)
{
    for (bool incremental : {true, false}) {
        SCOPED_TRACE(incremental);
        drawertest::DrawerHarness h;
        h.chart->cartesianSystem()->setValueAxesType(1);
        h.chart->setIncrementalMinMaxMode(incremental);
        NSmartPtr<GrafonSeries> series = addSeries(h.chart, column({-4, 10, 2}));
        GrafonDataProcessor* processor = h.chart->dataProcessor();
        processor->prepareData();
        // The values change in place to a narrower range.
        series->setPoints(pointsFrom(column({1, 3, 2})));
        processor->streamData();
        EXPECT_EQ(value(processor->minForValueAxis(2)), incremental ? -4 : 1);
        EXPECT_EQ(value(processor->maxForValueAxis(2)), incremental ? 10 : 3);
        EXPECT_EQ(processor->dataMin(2), incremental ? -4 : 1);
        // Point 1 held 10 and now holds 3. Sums added on top of the old ones would give 13 here.
        if (!incremental) {
            EXPECT_EQ(processor->localMaxForPoint(1, 0, 2, false, false, false), 3) << "sums rebuilt, not added";
        }
    }
}

// Points appended by an extension change the point count, and with it
// where every stacked total lies: the totals are gathered again.
TEST(DataProcessor, AnExtensionThatChangesThePointCountGathersTheTotalsAgain)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    // With two stamps a row grows from 2 x 2 to 3 x 2 cells when a point is added, so the test
    // covers the layout for several stamps as well.
    setStamps(h.chart, 2);
    AppendingSource sourceA, sourceB;
    // The outer list runs over points and the inner one over stamps: point 0 of this source has 1
    // at stamp 0 and 10 at stamp 1.
    sourceA.points = pointsFrom({{1, 10}, {2, 20}});
    sourceB.points = pointsFrom({{3, 30}, {4, 40}});
    NSmartPtr<GrafonSeries> a = addSeries(h.chart, {});
    NSmartPtr<GrafonSeries> b = addSeries(h.chart, {});
    a->setDataSource(&sourceA);
    b->setDataSource(&sourceB);
    // The points reach the series here, so both updates have to come before prepareData() measures
    // them.
    a->updateData();
    b->updateData();
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();
    // Point 1 at stamp 1: 20 + 40.
    EXPECT_EQ(processor->localMaxForPoint(1, 1, 2, false, false, false), 60);

    sourceA.extra = pointsFrom({{5, 50}}, 2);
    sourceB.extra = pointsFrom({{6, 60}}, 2);
    a->extendData();
    b->extendData();
    // Two points were there before the extension, so the first new one has index 2. The test stops
    // here if that fails, as the later checks depend on it.
    ASSERT_EQ(a->firstNewPointIndex(), 2u);
    processor->extendData();
    // Rows are points and columns are stamps. The first two rows must keep their old totals, such
    // as 1 + 3 = 4 and 10 + 30 = 40, while the new point adds 5 + 6 = 11 and 50 + 60 = 110.
    const double expected[3][2] = {{4, 40}, {6, 60}, {11, 110}};
    for (uint64_t i = 0; i < 3; ++i)
        for (uint64_t t = 0; t < 2; ++t)
            EXPECT_EQ(processor->localMaxForPoint(i, t, 2, false, false, false), expected[i][t]) << i << " " << t;
    // The value range follows the largest single value, 60, while the sum range follows the
    // stacked 50 + 60.
    EXPECT_EQ(value(processor->maxForValueAxis(2)), 60);
    EXPECT_EQ(value(processor->sumMaxForValueAxis(2)), 110);
    EXPECT_EQ(processor->separatedSumMaxAtIndex(2, 0), 11);
    EXPECT_EQ(processor->separatedSumMaxAtIndex(2, 1), 110);
}

// An extension that leaves the point count as it is (a shorter series
// grows, or nothing arrives) still finds the other series' new points from
// where their last update or extension left them: their earlier values
// must not be added to the totals a second time.
TEST(DataProcessor, AnExtensionThatKeepsThePointCountAddsNoValueTwice)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    AppendingSource longSource, shortSource;
    // Four points here against two in the other series: the shorter one can grow to three without
    // changing the chart's point count.
    longSource.points = pointsFrom(column({1, 2, 3, 4}));
    shortSource.points = pointsFrom(column({10, 20}));
    NSmartPtr<GrafonSeries> longer = addSeries(h.chart, {});
    NSmartPtr<GrafonSeries> shorter = addSeries(h.chart, {});
    longer->setDataSource(&longSource);
    shorter->setDataSource(&shortSource);
    longer->updateData();
    shorter->updateData();
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();

    struct Step {
        const char* name;
        std::vector<double> extra; // appended to the shorter series
        double totals[4];
    };
    // The totals are 1 + 10, 2 + 20, 3 + 30 and 4 alone, as the shorter series has no fourth
    // point. Had the longer series been added again, point 0 would read 12 instead of 11. The
    // second step runs on the state the first one left, so its totals are the same.
    const Step steps[] = {
        {"the shorter series grows", {30}, {11, 22, 33, 4}},
        {"nothing arrives", {}, {11, 22, 33, 4}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        YByPointAndStamp extra;
        for (double y : step.extra)
            extra.push_back({y});
        // The new point goes to x = 2, after the two the shorter series began with. In the second
        // step the source must be set to null, or it would hand over the 30 once more.
        shortSource.extra = step.extra.empty() ? nullptr : pointsFrom(extra, 2);
        longSource.extra = nullptr;
        // Both series take in their extensions first; the processor is then called once and works
        // from what they hold.
        longer->extendData();
        shorter->extendData();
        processor->extendData();
        for (uint64_t i = 0; i < 4; ++i)
            EXPECT_EQ(processor->localMaxForPoint(i, 0, 2, false, false, false), step.totals[i]) << i;
        EXPECT_EQ(value(processor->sumMaxForValueAxis(2)), 33);
    }
}

// Stream passes in incremental mode, the values changing in place between
// them: the stacked totals always equal those of every point summed from
// scratch, for a series rescanned from its start and for one whose new
// points begin after an extension.
TEST(DataProcessor, IncrementalStreamPassesKeepTheTotalsOfEveryPoint)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    h.chart->setIncrementalMinMaxMode(true);
    AppendingSource extendedSource, plainSource;
    extendedSource.points = pointsFrom(column({4, -1}));
    plainSource.points = pointsFrom(column({1, 3, -5, 2}));
    NSmartPtr<GrafonSeries> extended = addSeries(h.chart, {});
    NSmartPtr<GrafonSeries> plain = addSeries(h.chart, {});
    extended->setDataSource(&extendedSource);
    plain->setDataSource(&plainSource);
    extended->updateData();
    plain->updateData();
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();
    // The extended series grows from two points to four and so reaches the length of the plain
    // one, which gets nothing new.
    extendedSource.extra = pointsFrom(column({2, 6}), 2);
    extended->extendData();
    plain->extendData();
    processor->extendData();
    // These two indexes are the setup the test needs: one series whose new points start at 2 and
    // one that starts at 0, handled in the same stream passes.
    ASSERT_EQ(extended->firstNewPointIndex(), 2u);
    ASSERT_EQ(plain->firstNewPointIndex(), 0u);

    // The extended series changes only from its first new point on.
    const std::vector<double> passes[][2] = {
        {{4, -1, 3, -7}, {2, 3, -5, 1}},
        {{4, -1, -2, 5}, {-4, 8, 0, 1}},
        {{4, -1, 9, 9}, {1, 1, 1, -6}},
    };
    const uint64_t points = 4;
    for (size_t pass = 0; pass < std::size(passes); ++pass) {
        SCOPED_TRACE(pass);
        YByPointAndStamp extendedValues, plainValues;
        for (uint64_t i = 0; i < points; ++i) {
            extendedValues.push_back({passes[pass][0][i]});
            plainValues.push_back({passes[pass][1][i]});
        }
        // Both series get their new values before the one streamData() call, so a pass never mixes
        // values of two passes.
        extended->setPoints(pointsFrom(extendedValues));
        plain->setPoints(pointsFrom(plainValues));
        processor->streamData();
        const std::vector<double>& sums = processor->stackSums();
        // 18 rows with one cell per point, as this chart has a single time stamp. The size is
        // checked first because the loop below indexes the array directly.
        ASSERT_EQ(sums.size(), 18 * points);
        for (uint64_t i = 0; i < points; ++i) {
            // The expected sums are built anew from the table for each point. In the first pass,
            // point 3 has -7 and 1: total -6, positive 1, negative -7.
            double total = 0, positive = 0, negative = 0;
            for (const std::vector<double>& ys : passes[pass]) {
                total += ys[i];
                (ys[i] >= 0 ? positive : negative) += ys[i];
            }
            // Both series stand at x = i.
            EXPECT_EQ(sums[0 * points + i], 2.0 * double(i)) << i;
            // A cell is found at row times points plus point index. For value axis 2 the plain
            // total is in row 2, the positive sum in row 8 and the negative sum in row 14.
            EXPECT_EQ(sums[2 * points + i], total) << i;
            EXPECT_EQ(sums[8 * points + i], positive) << i;
            EXPECT_EQ(sums[14 * points + i], negative) << i;
        }
    }
}

// A stream pass outside incremental mode starts its extremes over and so
// scans every point, also after an extension moved the series' first new
// point on.
TEST(DataProcessor, AStreamPassAfterAnExtensionMeasuresEveryPoint)
{
    drawertest::DrawerHarness h;
    AppendingSource source;
    // Both extremes, -8 and 9, lie in the points that are there before the extension. The later
    // points hold 1 and 2, so a scan from the first new point would miss both ends of the range.
    source.points = pointsFrom(column({-8, 9}));
    NSmartPtr<GrafonSeries> series = addSeries(h.chart, {});
    series->setDataSource(&source);
    series->updateData();
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();
    source.extra = pointsFrom(column({1, 2}), 2);
    series->extendData();
    processor->extendData();
    ASSERT_EQ(series->firstNewPointIndex(), 2u);

    processor->streamData();
    EXPECT_EQ(value(processor->minForValueAxis(2)), -8);
    EXPECT_EQ(value(processor->maxForValueAxis(2)), 9);
    // The x range needs the old points too: they stand at 0 and 1, the new ones at 2 and 3.
    EXPECT_EQ(processor->cellMinForValueAxis(0), 0);
    EXPECT_EQ(processor->cellMaxForValueAxis(0), 3);
}

// A point with more states than the chart has time stamps: the extra
// states have no cell of their own and would land in the next point's.
TEST(DataProcessor, StatesBeyondTheTimeStampsAreSkippedAndLoggedOnce)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    setStamps(h.chart, 2);
    // The surplus 500 is on the first point, where it would spill into point 1 at stamp 0 and
    // spoil the total of 6 checked below. The 600 of the second series is on the last point, which
    // has no next point to spill into.
    addSeries(h.chart, {{1, 2, 500}, {3, 4}});
    addSeries(h.chart, {{1, 2}, {3, 4, 600}});
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    // The capture spans a prepare and a stream pass, and both meet two points with surplus states,
    // so one warning in the log means it is held back across points and across passes.
    std::string log = testsupport::captureDebugOutput([&] {
        processor->prepareData();
        processor->streamData();
    });
    EXPECT_EQ(processor->localMaxForPoint(1, 0, 2, false, false, false), 6);
    EXPECT_EQ(processor->localMaxForPoint(1, 1, 2, false, false, false), 8);
    // The skipped 500 and 600 must stay out of the value range as well, leaving 4 as the largest
    // value.
    EXPECT_EQ(value(processor->maxForValueAxis(2)), 4);
    EXPECT_EQ(processor->stackSums().size(), 18u * 2 * 2);
    const std::string warning = "more states than the chart has time stamps";
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    // The second search starts one character after the first hit, so it finds a repeated warning
    // but not the same one again.
    EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos) << "logged once: " << log;
}

TEST(DataProcessor, PerTimeIndexRangesAndTheWindowedRangeReadTheirOwnStamp)
{
    drawertest::DrawerHarness h;
    h.chart->cartesianSystem()->setValueAxesType(1);
    setStamps(h.chart, 2);
    addSeries(h.chart, {{1, -5}, {7, 2}, {3, 9}});
    addSeries(h.chart, {{2, -1}, {2, 2}, {2, 2}});
    GrafonDataProcessor* processor = h.chart->dataProcessor();
    processor->prepareData();
    // Stamp 0 holds 1, 7, 3 and 2, 2, 2, stamp 1 holds -5, 2, 9 and -1, 2, 2. The ranges are taken
    // per stamp over all points of both series.
    EXPECT_EQ(processor->minAtIndex(2, 0), 1);
    EXPECT_EQ(processor->maxAtIndex(2, 0), 7);
    EXPECT_EQ(processor->minAtIndex(2, 1), -5);
    EXPECT_EQ(processor->maxAtIndex(2, 1), 9);
    // At stamp 1 the first point stacks -5 and -1 to -6, and the third stacks 9 and 2 to 11. No
    // position mixes signs there, so the shares reach the full -100 % and 100 %.
    EXPECT_EQ(processor->separatedSumMinAtIndex(2, 1), -6);
    EXPECT_EQ(processor->separatedSumMaxAtIndex(2, 1), 11);
    EXPECT_EQ(processor->maxNegativePercentAtIndex(2, 1), -100);
    EXPECT_EQ(processor->maxPositivePercentAtIndex(2, 1), 100);

    // The range is passed in and widened by the values found, so it starts reversed, with a
    // minimum above and a maximum below all the data.
    double min = 100, max = -100;
    // The window leaves out the point at x = 0, whose value 1 would otherwise be the minimum. What
    // remains at stamp 0 is 7, 3 and 2, 2.
    processor->prepareDataInBounds({1, 2}, {0, 0}, min, max);
    EXPECT_EQ(min, 2);
    EXPECT_EQ(max, 7);
    // A time index between whole numbers is allowed: 1.5 gives the range of stamp 1, -5 to 9, here
    // with all three points in the window.
    h.chart->setTimeIndex(1.5f);
    // The assignments in the argument list reset both variables and still pass the variables
    // themselves, so the call starts from the reversed range and writes its result back into them.
    processor->prepareDataInBounds({0, 5}, {0, 0}, min = 100, max = -100);
    EXPECT_EQ(min, -5);
    EXPECT_EQ(max, 9);
    processor->prepareDataInBounds({4, 1}, {0, 0}, min = 100, max = -100);
    EXPECT_EQ(min, 100) << "an empty window leaves the range";
}
