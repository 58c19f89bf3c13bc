// What a series pulls from its data source: its points (a point of another
// series left out), appended points within the chart's history length,
// its name, and the stand-by point for core points the data source never
// gave.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NNumber.h"
#include "TestSupport.h"
#include "VistraColumnSeries.h"
#include "VistraLineSeries.h"
#include "VistraPointState.h"
#include "VistraSeriesInternals.h"
#include "VistraTestSupport.h"

using vistra::VistraPoint;
using vistra::VistraPointList;
using vistra::VistraPointState;
using vistra::VistraSeries;

namespace seriesdatatests {

// Answers the points it is given; each made for the series asked.
class ListSource : public vistra::VistraSeriesDataSource {
public:
    // The series asked is ignored: the same list goes to whoever asks, so a test has to make the
    // points for the right series itself.
    std::optional<VistraPointList> seriesDataSourcePointsForSeries(VistraSeries&) override { return points; }
    std::optional<std::string> seriesDataSourceNameForSeries(VistraSeries&) override { return name; }
    std::optional<VistraPointList> seriesDataSourceExtraPointsForSeries(VistraSeries&) override { return extra; }

    // An empty optional means the source gives no answer, which differs from an answer holding an
    // empty list. The tests below use both: `extra.reset()` for the first, `numbered(series, 0,
    // 0)` for the second.
    std::optional<VistraPointList> points;
    std::optional<VistraPointList> extra;
    std::optional<std::string> name;
};

// Points whose states carry x = first, first + 1, ...
VistraPointList numbered(const std::shared_ptr<VistraSeries>& series, int64_t first, size_t count)
{
    VistraPointList points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(VistraPoint::create(VistraPointState::alignedToX(first + int64_t(i), 1.0), series));
    return points;
}

// Reduces a list to its x values so that whole lists compare in one expectation. A null entry
// becomes -1 and keeps its place; the lists made here count up from 0 or more, so -1 cannot be
// mistaken for a point.
std::vector<int64_t> xs(const VistraPointList& points)
{
    std::vector<int64_t> result;
    for (const std::shared_ptr<VistraPoint>& point : points)
        result.push_back(point ? point->currentState()->intX() : -1);
    return result;
}

// Both ends are included: range(10, 989) holds 980 values, and a `last` below `first` gives an
// empty list.
std::vector<int64_t> range(int64_t first, int64_t last)
{
    std::vector<int64_t> result;
    for (int64_t x = first; x <= last; ++x)
        result.push_back(x);
    return result;
}

struct SeriesInChart {
    // The series joins the chart before it gets its source. `source` is already set when this body
    // runs, because its default initializer runs first.
    SeriesInChart()
    {
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        series = vistra::VistraColumnSeries::create();
        chart->addSeries(series);
        series->setDataSource(source);
    }

    // Declared before `chart` so that it is destroyed after it: the chart is built on this
    // recording's core chart.
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<vistra::VistraColumnSeries> series;
    std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
};

} // namespace seriesdatatests

using namespace seriesdatatests;

// Each case pulls the current points, then extends them with the extra ones. Old and new together
// are cut to the history length from the front, and prevPointsCount tells how many of the kept
// points are old ones.
TEST(SeriesData, ExtensionKeepsTheNewestPointsOfTheHistoryLength)
{
    struct Case {
        uint64_t history;
        size_t current;
        size_t extra;
        uint64_t prevPointsCount;
        // The x of the first and last kept point (current points are
        // numbered from 0, extra ones from 10000).
        std::vector<int64_t> kept;
    };
    // 990 current and 20 extra points make 1010, ten over the history of 1000. The oldest ten (x 0
    // to 9) go, which leaves 980 old points, x 10 to 989, before the 20 new ones.
    std::vector<int64_t> keep990 = range(10, 989);
    for (int64_t x = 10000; x < 10020; ++x)
        keep990.push_back(x);
    std::vector<int64_t> ten = range(0, 9);
    std::vector<int64_t> tenAndFive = ten;
    for (int64_t x = 10000; x < 10005; ++x)
        tenAndFive.push_back(x);
    // In the second case the 1500 extra points alone exceed the history, so no old point stays and
    // the first 500 extra ones go too, leaving x 10500 to 11499. The last case starts from an
    // answered but empty list, which does take extra points, unlike the list never pulled in the
    // next test.
    const Case cases[] = {
        {1000, 990, 20, 980, keep990}, {1000, 10, 1500, 0, range(10500, 11499)}, {1000, 10, 5, 10, tenAndFive},
        {1000, 10, 0, 10, ten},        {1000, 0, 1000, 0, range(10000, 10999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " + " << c.extra);
        SeriesInChart fixture;
        fixture.chart->setPointsHistoryLength(c.history);
        fixture.source->points = numbered(fixture.series, 0, c.current);
        fixture.series->obtainPointsFromDataSource();
        // A full pull counts no point as handed over yet, whatever its size.
        EXPECT_EQ(fixture.series->prevPointsCount(), 0u);
        fixture.source->extra = numbered(fixture.series, 10000, c.extra);
        // Called on the series and not through the chart, so prevPointsCount still marks the
        // border between old and new points afterwards. Through the chart it has moved on to the
        // full count by then.
        fixture.series->extendPointsFromDataSource();
        EXPECT_EQ(fixture.series->prevPointsCount(), c.prevPointsCount);
        ASSERT_TRUE(fixture.series->points());
        EXPECT_EQ(xs(*fixture.series->points()), c.kept);
    }
}

TEST(SeriesData, ExtensionWithoutAnswerOrPointsChangesNothing)
{
    SeriesInChart fixture;
    // No points yet: extra points are not taken.
    fixture.source->extra = numbered(fixture.series, 0, 3);
    fixture.series->extendPointsFromDataSource();
    EXPECT_FALSE(fixture.series->points());

    fixture.source->points = numbered(fixture.series, 0, 4);
    fixture.series->obtainPointsFromDataSource();
    // No answer at all, as opposed to an empty list; the four points already pulled must stay.
    fixture.source->extra.reset();
    fixture.series->extendPointsFromDataSource();
    EXPECT_EQ(xs(*fixture.series->points()), range(0, 3));

    // Without a data source the points, name and images go.
    fixture.series->setDataSource(nullptr);
    fixture.series->obtainPointsFromDataSource();
    EXPECT_FALSE(fixture.series->points());
    EXPECT_FALSE(fixture.series->nameFromDataSource());
    EXPECT_FALSE(fixture.series->imageFromDataSource());
}

TEST(SeriesData, ThroughTheChartTheCoreGetsOnlyTheAppendedPoints)
{
    SeriesInChart fixture;
    fixture.chart->setPointsHistoryLength(1000);
    fixture.source->points = numbered(fixture.series, 0, 990);
    fixture.source->name = "Sales";
    fixture.chart->updateData();
    EXPECT_EQ(fixture.series->name(), std::optional<std::string>("Sales"));
    fixture.source->extra = numbered(fixture.series, 10000, 20);
    fixture.chart->extendData();
    // The bridge hands over the points from prevPointsCount on, then
    // counts them all as handed.
    EXPECT_EQ(fixture.series->prevPointsCount(), 1000u);
    EXPECT_EQ(fixture.series->points()->size(), 1000u);
    GrafonSeries* series3D = vistra::SeriesAccess::series3D(*fixture.series);
    NMutableArray* corePoints = series3D->points();
    // The last core point has to be the very core object of the newest public point, so the
    // comparison is by identity and not by value.
    ASSERT_TRUE(corePoints);
    GrafonPoint* last = NQueryClass<GrafonPoint>(corePoints->objectAtIndexNR(corePoints->count() - 1));
    EXPECT_EQ(last, vistra::PointAccess::point3D(*fixture.series->points()->back()));
}

TEST(SeriesData, APointMadeForAnotherSeriesIsLoggedAndLeftOut)
{
    SeriesInChart fixture;
    std::shared_ptr<vistra::VistraLineSeries> other = vistra::VistraLineSeries::create();
    VistraPointList points = numbered(fixture.series, 0, 3);
    // Put at index 1, between two points of the asked series, so that its removal shifts the
    // entries after it. With the null and the loose point the list has six entries.
    points.insert(points.begin() + 1, VistraPoint::create(VistraPointState::alignedToX(99, 1.0), other));
    points.push_back(nullptr);
    // A point made without a series joins the series that answers it.
    std::shared_ptr<VistraPoint> loose = VistraPoint::create(VistraPointState::alignedToX(5, 1.0), nullptr);
    points.push_back(loose);
    fixture.source->points = points;

    // The message goes to the debug output, so the pull runs inside the capture. Despite its
    // wording the call returns and the remaining points are taken.
    std::string log = testsupport::captureDebugOutput([&] { fixture.series->obtainPointsFromDataSource(); });

    EXPECT_NE(log.find("Vistrane fatal error: chart point is set to series it does not belong to."), std::string::npos)
        << log;
    ASSERT_TRUE(fixture.series->points());
    // The foreign point goes; the null entry keeps its place.
    ASSERT_EQ(fixture.series->points()->size(), 5u);
    // `points` still holds the foreign point at index 1, so its index 2 is the entry that moves up
    // to index 1 in the series.
    EXPECT_EQ((*fixture.series->points())[1], points[2]);
    EXPECT_EQ((*fixture.series->points())[3], nullptr);
    EXPECT_EQ((*fixture.series->points())[4], loose);
    EXPECT_EQ(loose->series(), fixture.series);
}

TEST(SeriesData, TheStandByPointIsOneObjectDescribingTheLatestCorePoint)
{
    std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
    NSmartPtr<GrafonPoint> first = GrafonPoint::pointWithState(GrafonPointState::pointState(1, 10));
    NSmartPtr<GrafonPoint> second = GrafonPoint::pointWithState(GrafonPointState::pointState(2, 20));

    // The series has neither a chart nor a data source here; the stand-by point needs neither.
    std::shared_ptr<VistraPoint> standBy = series->fakePoint(first);
    ASSERT_TRUE(standBy);
    EXPECT_EQ(standBy->series(), series);
    EXPECT_EQ(standBy->currentState()->doubleY(), 10);

    std::shared_ptr<VistraPoint> again = series->fakePoint(second);
    // The one object is aimed at the new core point, so a caller that kept the earlier result now
    // reads 20 from it and no longer 10.
    EXPECT_EQ(again, standBy);
    EXPECT_EQ(vistra::PointAccess::point3D(*again), second.get());
    ASSERT_TRUE(again->currentState());
    EXPECT_EQ(again->currentState()->doubleY(), 20);
}
