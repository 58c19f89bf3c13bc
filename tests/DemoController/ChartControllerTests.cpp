// The chart controller over a public chart on the recording back end: the
// chart's set-up, the builds of the demo types, the counts it clamps to the
// built-in tables, the streaming mode across types, the scheme's brushes
// on the series and the points it answers as their data source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChartController.h"
#include "DemoAxisAnswers.h"
#include "DemoColorSchemes.h"
#include "DemoTables.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "VistraAccess.h"
#include "VistraBrush.h"
#include "VistraBrushScale.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraColumnSeries.h"
#include "VistraDataSmoother.h"
#include "VistraLegend.h"
#include "VistraLineSeries.h"
#include "VistraMarker.h"
#include "VistraOHLCSeries.h"
#include "VistraPieSeries.h"
#include "VistraPlane.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraPolarSystem.h"
#include "VistraSankeySeries.h"
#include "VistraSeries.h"
#include "VistraSolidSeries.h"
#include "VistraSurfaceSeries.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"
#include "VistraTooltip.h"
#include "VistraValueAxis.h"

namespace chartcontrollertests {

// Delegate that keeps the controller's lock calls in order, so a test can look at the first and
// the last one. Colour theme notifications are dropped, because the tests here read the colours
// from the chart itself.
struct LockLog final : demo::ChartProtocol {
    // Oldest call first; true is a lock, false an unlock.
    std::vector<bool> locks;
    void lockUI(bool locked) override { locks.push_back(locked); }
    void changeColorTheme() override {}
};

// A controller over a chart on the recording back end, set up as the
// window controller sets it up before the first build.
struct ControllerGround {
    // Applies the settings without building: after it the chart still has no series, so a test can
    // change further settings and then start the build with changeChartType. The counts are passed
    // on as given, and the controller does the clamping; 150 series and 45 years read back as 100
    // and 30.
    ControllerGround(int64_t seriesCount = 3, int64_t yearsCount = 5)
    {
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        controller = demo::ChartController::create(chart, demo::defaultChartServices());
        // The controller gets the address of a member, so this object must stay where it is and
        // outlive the controller.
        controller->setDelegate(&log);
        controller->changeScaleFactor(1.0);
        controller->setColorScheme(0);
        controller->applyColorScheme();
        controller->setSeriesType(0);
        controller->setValueAxisType(0);
        controller->setSeriesCount(seriesCount);
        controller->setYearsCount(yearsCount);
        controller->setSliceCount(4);
        controller->setSpectrumCount(80);
    }
    // Releases the controller before the chart, then drains the main thread's queue while the
    // recording and the log still exist. Work left in that shared queue would otherwise run during
    // a later test, after this ground is gone.
    ~ControllerGround()
    {
        controller.reset();
        chart.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // A copy would share the chart and the controller, while the controller's delegate would still
    // be the log inside the first ground.
    ControllerGround(const ControllerGround&) = delete;
    ControllerGround& operator=(const ControllerGround&) = delete;

    // Tags in the order of the chart's series. They are not always the positions: chart type 26
    // with a spectrum count of 4 gives 1, 2, 3.
    std::vector<int64_t> tags() const
    {
        std::vector<int64_t> found;
        for (const auto& series : chart->series())
            found.push_back(series->tag());
        return found;
    }

    // Declared first because the chart is created from its grafon; members are destroyed in
    // reverse order, so it also goes last.
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<demo::ChartController> controller;
    LockLog log;
};

// Plain copy of a point's coordinates, which stays valid after the chart is built again. The
// comparison is exact, with no tolerance, so expected values have to come from the same table
// function as the chart's values.
struct StateXYZ {
    double x, y, z;
    bool operator==(const StateXYZ&) const = default;
};

// Collects the single state of each point. A series without a point list gives an empty result,
// and null points or points without a state are skipped, so an index in the result matches the
// point's index only when nothing was skipped.
std::vector<StateXYZ> statesOf(const vistra::VistraSeries& series)
{
    std::vector<StateXYZ> states;
    if (!series.points())
        return states;
    for (const auto& point : *series.points()) {
        std::shared_ptr<vistra::VistraPointState> state = point ? point->singleState() : nullptr;
        if (state)
            states.push_back({state->doubleX(), state->doubleY(), state->doubleZ()});
    }
    return states;
}

// Narrows the demo palette's components to float, the form the chart's colours take, so that the
// two can be compared with plain equality.
vistra::Color expectedColor(const demo::Color& color)
{
    return vistra::Color::rgb(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

TEST(ChartControllerSetUp, ConfiguresTheChartOnceBeforeAnyBuild)
{
    // No chart type is chosen in this test, so whatever it reads comes from creating the
    // controller and applying scheme 0.
    ControllerGround ground;
    EXPECT_TRUE(ground.chart->shouldAntialias());
    EXPECT_FALSE(ground.chart->adaptiveAntialiasing());
    EXPECT_TRUE(ground.chart->pointSelectionEnabled());
    EXPECT_FALSE(ground.chart->shouldBounceZoom());
    EXPECT_TRUE(ground.chart->zoomToPointMode());
    EXPECT_EQ(ground.chart->caption()->margin(), vistra::VistraMarginMake(0, 0, 0, 5));
    EXPECT_TRUE(ground.chart->series().empty());

    std::shared_ptr<vistra::VistraTimeAxis> timeAxis = ground.chart->timeAxis();
    EXPECT_EQ(timeAxis->margin(), vistra::VistraMarginMake(20, 20, 10, 0));
    EXPECT_EQ(timeAxis->tickShape(), 0);
    EXPECT_EQ(timeAxis->tickTitlesLayout(), 1);
    EXPECT_EQ(timeAxis->tickTitlesPosition(), 1);
    EXPECT_FALSE(timeAxis->autohideTooltip());
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside them would split the macro's arguments.
    EXPECT_EQ(timeAxis->tickTitlesFont(), (vistra::Font{"sans-serif", 11, true}));
    ASSERT_TRUE(timeAxis->tooltip());
    EXPECT_EQ(timeAxis->tooltip()->textColor(), vistra::Color::rgb(145.0f / 255, 143.0f / 255, 141.0f / 255));

    std::shared_ptr<vistra::VistraCartesianSystem> system = ground.chart->cartesianSystem();
    EXPECT_TRUE(system->borderVisible());
    // The three Cartesian axes draw no line of their own while the system's border is visible; the
    // two polar axes below keep theirs.
    for (const auto& axis : {system->xAxis(), system->yAxis(), system->zAxis()})
        EXPECT_FALSE(axis->lineVisible());
    EXPECT_TRUE(ground.chart->polarSystem()->radiusAxis()->lineVisible());
    EXPECT_TRUE(ground.chart->polarSystem()->azimuthAxis()->lineVisible());

    std::shared_ptr<vistra::VistraLegend> legend = ground.chart->legend();
    // The cast gives null for any other kind of brush, so the assertions stop the test before the
    // colour is read through an empty pointer.
    auto background = std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(legend->background());
    ASSERT_TRUE(background);
    ASSERT_TRUE(background->color());
    vistra::Color::RGBA white = background->color()->rgba();
    EXPECT_FLOAT_EQ(white.red, 1.0f);
    EXPECT_FLOAT_EQ(white.alpha, 0.8f);
    EXPECT_FLOAT_EQ(legend->borderThickness(), 0.5f);
    ASSERT_TRUE(legend->borderColor());
    EXPECT_FLOAT_EQ(legend->borderColor()->rgba().green, 185.0f / 255);
    EXPECT_EQ(legend->padding(), vistra::VistraMarginMake(10, 10, 10, 10));
    EXPECT_EQ(legend->blockAlignment(), 11);
    EXPECT_EQ(legend->contentAlignment(), 2);
    EXPECT_TRUE(legend->shouldAutodetectColumnCount());
}

TEST(ChartControllerBuilds, SmoothDataGivesSplinesToLinesOnly)
{
    // Lines (3) and areas (2) are expected to get a spline, while types 4 and 0 must ignore the
    // switch.
    struct Case {
        int64_t type;
        bool smoothed;
    };
    for (const Case& c : {Case{3, true}, Case{2, true}, Case{4, false}, Case{0, false}}) {
        SCOPED_TRACE(c.type);
        ControllerGround ground(2, 4);
        ground.controller->changeChartType(c.type, 1);
        // Before the switch no type has a smoother, so a spline found afterwards comes from
        // setLayoutSmoothData.
        EXPECT_FALSE(ground.chart->series()[0]->dataSmoother());
        ground.controller->setLayoutSmoothData(true);
        ASSERT_EQ(ground.chart->series().size(), 2u);
        // Casting an empty pointer gives an empty pointer, so a series with no smoother and one
        // with another kind of smoother both count as not splined. The series is fetched again
        // after the switch, which works whether or not the switch rebuilds the chart.
        bool spline = bool(
            std::dynamic_pointer_cast<vistra::VistraDataSmootherSpline>(ground.chart->series()[1]->dataSmoother()));
        EXPECT_EQ(spline, c.smoothed);
    }
}

TEST(ChartControllerBuilds, AxesOfEachType)
{
    // Expected axis state after a build. The axis that carries the values has no offset: type 0
    // puts its values on y and offsets x, type 1 puts them on x and offsets y.
    struct Case {
        int64_t type;
        bool xOffset, yOffset, zOffset, zLabels;
        int32_t valueAxesType;
    };
    // The setting's value-axes type is 2 (percent); some types force 0.
    const Case cases[] = {
        {0, true, false, true, true, 2},   {1, false, true, true, true, 2},   {3, true, false, true, true, 2},
        {8, false, false, false, true, 0}, {14, false, true, false, true, 0}, {24, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ControllerGround ground;
        // Set before the build, because the build is what carries the setting over to the
        // Cartesian system or replaces it with 0.
        ground.controller->setValueAxisType(2);
        ground.controller->changeChartType(c.type, 1);
        std::shared_ptr<vistra::VistraCartesianSystem> system = ground.chart->cartesianSystem();
        EXPECT_EQ(system->xAxis()->hasOffset(), c.xOffset);
        EXPECT_EQ(system->yAxis()->hasOffset(), c.yOffset);
        EXPECT_EQ(system->zAxis()->hasOffset(), c.zOffset);
        EXPECT_EQ(system->zAxis()->labelsVisible(), c.zLabels);
        EXPECT_EQ(system->valueAxesType(), c.valueAxesType);
    }
}

// The stacked lines, areas, steps and ribbons of a 3D chart share one row
// of depth: the controller answers a z axis a third as deep as the others
// (0.3) for them, and the chart's floor and slab take that depth; with
// absolute axes every series has its own row and the z axis its full
// length.
TEST(ChartControllerBuilds, StackedLinesIn3DLieOnAShallowFloor)
{
    // Four types times three value-axes settings make twelve combinations, each on a fresh chart
    // so that no depth carries over from the one before.
    for (int64_t type : {2, 3, 4, 5})
        for (int64_t axes : {0, 1, 2}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", value axes " + std::to_string(axes));
            ControllerGround ground;
            ground.controller->setDrawIn3D(true);
            ground.controller->setValueAxisType(axes);
            ground.controller->changeChartType(type, 1);
            // No window sizes the chart here, so the test sets a frame and runs the layout itself;
            // the axis length and the content box are read only after that.
            ground.recording.grafon->setFrame(NRect{{0, 0}, {800, 600}});
            ground.recording.grafon->layout();
            GrafonCartesianSystem* system = ground.recording.grafon->cartesianSystem();
            // Setting 0 is the absolute one and keeps the full length of 1; settings 1 and 2 stack
            // the series and expect 0.3.
            const float depth = axes == 0 ? 1.0f : 0.3f;
            // Kind 4 is the z axis. Its length is narrowed to float because the expected depth is
            // a float, and 0.3 differs between the two precisions.
            EXPECT_FLOAT_EQ(float(system->valueAxisForKind(4)->m_length), depth);
            EXPECT_FLOAT_EQ(system->contentBox().corners[4].z, depth) << "the floor's far edge";
            EXPECT_FLOAT_EQ(system->contentBox().corners[1].x, 1.0f) << "the floor's width";
        }
}

TEST(ChartControllerBuilds, SeriesCountsPerType)
{
    // One build and the series tags it should leave. Types 24 and 25 make a single series although
    // five are set. Types 26 and 27 follow the spectrum count instead and start at tag 1, so a
    // count of 4 gives 1, 2, 3 and a count of 1 gives none.
    struct Case {
        int64_t type;
        bool in3D;
        int64_t seriesCount;
        int64_t spectrumCount;
        std::vector<int64_t> tags;
    };
    const Case cases[] = {
        {0, false, 3, 80, {0, 1, 2}},   {0, true, 0, 80, {}},        {1, false, 2, 80, {0, 1}},
        {3, true, 4, 80, {0, 1, 2, 3}}, {6, false, 1, 80, {0}},      {24, true, 5, 80, {0}},
        {25, false, 5, 80, {0}},        {26, true, 5, 4, {1, 2, 3}}, {27, true, 5, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.in3D ? " 3D" : " 2D"));
        ControllerGround ground(c.seriesCount);
        // The dimension and the spectrum count must be in place before changeChartType, which
        // builds from the settings it finds.
        ground.controller->setDrawIn3D(c.in3D);
        ground.controller->setSpectrumCount(c.spectrumCount);
        ground.controller->changeChartType(c.type, 1);
        EXPECT_EQ(ground.tags(), c.tags);
        EXPECT_EQ(ground.chart->drawIn3D(), c.in3D && c.type != 21);
        // Every build locks the interface and unlocks it at its end, or,
        // when it reset the view, at the chart's next end of animation.
        if (ground.controller->needUnlockUI())
            ground.controller->chartDelegateChartObjectDidEndAnimating(*ground.chart, {}, 0);
        // By now the unlock has happened either at the end of the build or through the
        // end-of-animation call made by hand above, so nothing may still be pending.
        EXPECT_FALSE(ground.controller->needUnlockUI());
        // A lock and an unlock are the least a build can report. More pairs are allowed; only the
        // first call must lock and the last must unlock. The size is asserted first because front
        // and back need a non-empty list.
        ASSERT_GE(ground.log.locks.size(), 2u);
        EXPECT_TRUE(ground.log.locks.front());
        EXPECT_FALSE(ground.log.locks.back());
    }
}

TEST(ChartControllerBuilds, YearsAndSeriesNames)
{
    ControllerGround ground(2, 3);
    const std::vector<std::string>& years = ground.controller->arrayOfYears();
    // The names end at 2013 and a larger count reaches further back: 3 years start at 2011, and
    // the 4 years in AxisLabelsAndMultichartStates start at 2010.
    EXPECT_EQ(years, (std::vector<std::string>{"2011", "2012", "2013"}));
    // Equal addresses show that a second call returns the stored list by reference and not a new
    // one.
    EXPECT_EQ(&ground.controller->arrayOfYears(), &years);
    EXPECT_EQ(ground.controller->arrayOfSeriesNames(), (std::vector<std::string>{"Series 1", "Series 2"}));

    // The minimum raises a smaller count and leaves a larger one.
    ground.controller->changeChartType(0, 3);
    // The second argument of changeChartType is the minimum number of years. Here the count is
    // already 3, so it stays.
    EXPECT_EQ(ground.controller->yearsCount(), 3);
    // The count drops to 1 and the next changeChartType lifts it back to 3. The call has to be
    // repeated, since the minimum is applied there and not when the number of years is changed.
    ground.controller->changeNumberOfYears(1);
    ground.controller->changeChartType(0, 3);
    EXPECT_EQ(ground.controller->yearsCount(), 3);
    ground.controller->changeNumberOfYears(5);
    ground.controller->changeChartType(0, 3);
    EXPECT_EQ(ground.controller->yearsCount(), 5);
    EXPECT_EQ(ground.controller->seriesDataSourceNameForSeries(*ground.chart->series()[0]), "Series 1");
}

// The tables hold 100 series of 30 years: a larger setting builds no more
// series and no more years than they hold.
TEST(ChartControllerBuilds, CountsAreClampedToTheTables)
{
    // Both counts are above the tables' size and are already cut when read back, before any build
    // takes place.
    ControllerGround ground(150, 45);
    EXPECT_EQ(ground.controller->seriesCount(), demo::kTableSeriesCount);
    EXPECT_EQ(ground.controller->yearsCount(), demo::kTableYearCount);
    ground.controller->changeChartType(0, 1);
    // Asserted before the last series is used, since back() on an empty list is undefined.
    ASSERT_EQ(int64_t(ground.chart->series().size()), demo::kTableSeriesCount);
    std::vector<StateXYZ> last = statesOf(*ground.chart->series().back());
    ASSERT_EQ(int64_t(last.size()), demo::kTableYearCount);
    // Table indices start at 0, so series 99 and year 29 are the last entries of 100 and 30.
    EXPECT_EQ(last.back().y, demo::regularValue(99, 29, 0));

    ground.controller->changeNumberOfSeries(1000);
    // A negative count becomes 0. The minimum of 1 given to the earlier changeChartType does not
    // raise it again, so the series remain but hold no points.
    ground.controller->changeNumberOfYears(-4);
    EXPECT_EQ(ground.chart->series().size(), size_t(demo::kTableSeriesCount));
    EXPECT_EQ(ground.controller->yearsCount(), 0);
    EXPECT_TRUE(statesOf(*ground.chart->series()[0]).empty());
}

// After a streaming chart, the tree, tree map, map and sankey charts leave
// streaming mode, so their points can be selected again.
TEST(ChartControllerBuilds, StreamingModeEndsWithTheStreamingTypes)
{
    for (int64_t type : {18, 19, 20, 21, 0}) {
        SCOPED_TRACE(type);
        // A new ground per type, so each one directly follows a streaming build instead of a type
        // that has already left the mode.
        ControllerGround ground;
        ground.controller->changeChartType(24, 1);
        // Streaming and point selection exclude each other here: selection is on after set-up, off
        // while type 24 is shown, and must come back with the next type.
        EXPECT_TRUE(ground.chart->streamingMode());
        EXPECT_FALSE(ground.chart->pointSelectionEnabled());
        ground.controller->changeChartType(type, 1);
        EXPECT_FALSE(ground.chart->streamingMode());
        EXPECT_TRUE(ground.chart->pointSelectionEnabled());
    }
}

TEST(ChartControllerData, ColumnBarLineAndPiePoints)
{
    // Six series let the test read index 5, whose number differs from the year indices 0 to 3, so
    // swapped series and year arguments would show.
    ControllerGround ground(6, 4);
    ground.controller->setDrawIn3D(true);
    ground.controller->changeChartType(0, 1);
    std::vector<StateXYZ> column3D = statesOf(*ground.chart->series()[5]);
    // 16 states are four depth steps for each of the 4 years.
    ASSERT_EQ(column3D.size(), 16u);
    // The year is the outer index and the depth the inner one: year 2 at depth 3 is state 4 * 2 +
    // 3 = 11.
    for (int64_t i = 0; i < 4; ++i)
        for (int64_t z = 0; z < 4; ++z)
            EXPECT_EQ(column3D[size_t(4 * i + z)], (StateXYZ{double(i), demo::regularValue(5, i, z), double(z)}));

    // Takes effect at once, without another changeChartType. In 2D one state per year is left,
    // with z 0 and the table's value for depth 0.
    ground.controller->changeDimension(0);
    std::vector<StateXYZ> column2D = statesOf(*ground.chart->series()[5]);
    ASSERT_EQ(column2D.size(), 4u);
    EXPECT_EQ(column2D[2], (StateXYZ{2, demo::regularValue(5, 2, 0), 0}));

    ground.controller->changeChartType(1, 1);
    std::vector<StateXYZ> bar = statesOf(*ground.chart->series()[1]);
    ASSERT_EQ(bar.size(), 4u);
    // Bars swap the roles of the axes: x holds the value and y the year index, here 3.
    EXPECT_EQ(bar[3], (StateXYZ{demo::regularValue(1, 3, 0), 3, 0}));

    ground.controller->changeDimension(1);
    ground.controller->changeChartType(2, 1);
    std::vector<StateXYZ> area = statesOf(*ground.chart->series()[5]);
    ASSERT_EQ(area.size(), 4u);
    // In 3D an area has one state per year and lies at the z of its series index, 5. The table's
    // depth index is 1 here, so a point's z must not be taken for the index its value was read
    // with.
    EXPECT_EQ(area[1], (StateXYZ{1, demo::regularValue(5, 1, 1), 5}));
}

TEST(ChartControllerBuilds, BuildNumbersOfTheFinancialFunnelAndHeatCharts)
{
    {
        // The bars' border gets thinner as they crowd together: 6 for 5 years, 3 for 20.
        struct Case {
            int64_t years;
            float border;
        };
        for (const Case& c : {Case{5, 6.0f}, Case{20, 3.0f}}) {
            ControllerGround ground(2, c.years);
            ground.controller->changeChartType(12, 1);
            ASSERT_EQ(ground.chart->series().size(), 1u) << "one OHLC series in 2D";
            // A plain pointer into a series the chart owns; it is valid only until the chart
            // replaces its series.
            auto* bars = dynamic_cast<vistra::VistraOHLCSeries*>(ground.chart->series()[0].get());
            ASSERT_NE(bars, nullptr);
            EXPECT_FLOAT_EQ(bars->borderThickness(), c.border);
            EXPECT_EQ(int64_t(statesOf(*bars).size()), c.years);
        }
    }
    {
        ControllerGround ground(32, 4);
        ground.controller->setDrawIn3D(true);
        ground.controller->changeChartType(11, 1);
        EXPECT_EQ(ground.chart->series().size(), 32u);
        // The resolution is read from the settings the chart keeps for the candlestick type, not
        // from one of the 32 series.
        EXPECT_EQ(ground.chart->seriesSettings<vistra::VistraCandlestickSeriesSettings>()->cylindersResolution(), 16u);
    }
    {
        ControllerGround ground(2, 4);
        ground.controller->changeChartType(16, 1);
        ASSERT_EQ(ground.chart->series().size(), 2u);
        auto* first = dynamic_cast<vistra::VistraFunnelSeries*>(ground.chart->series()[0].get());
        auto* second = dynamic_cast<vistra::VistraFunnelSeries*>(ground.chart->series()[1].get());
        ASSERT_TRUE(first && second);
        // The radii are squares of eighths: (5/8)² = 25/64, (6/8)² = 36/64 and (7/8)² = 49/64. The
        // first piece's top equals the second piece's bottom, so the funnel's wall has no step
        // between them.
        EXPECT_FLOAT_EQ(first->bottomRadius(), 25.0f / 64);
        EXPECT_FLOAT_EQ(first->topRadius(), 36.0f / 64);
        EXPECT_FLOAT_EQ(second->bottomRadius(), 36.0f / 64);
        EXPECT_FLOAT_EQ(second->topRadius(), 49.0f / 64);
    }
    {
        ControllerGround ground;
        ground.controller->changeChartType(17, 1);
        ASSERT_EQ(ground.chart->series().size(), 1u);
        std::shared_ptr<vistra::VistraBrushScale> scale = ground.chart->series()[0]->scale();
        ASSERT_TRUE(scale && scale->brushes() && scale->values());
        // One more brush than values: ten boundaries divide the range into eleven bands.
        EXPECT_EQ(scale->brushes()->size(), 11u);
        EXPECT_EQ(scale->values()->size(), 10u);
        std::vector<StateXYZ> heat = statesOf(*ground.chart->series()[0]);
        // 22500 is 150 x 150 states.
        ASSERT_EQ(heat.size(), 22500u);
        EXPECT_DOUBLE_EQ(heat.front().x, 1.0);
        // The x values start at 1 and stop one step short of -1: with 150 columns 2/150 apart the
        // last is 1 - 149 * 2/150 = -0.98667. The tolerance covers the rounding to four places.
        EXPECT_NEAR(heat.back().x, -0.9867, 1e-4);
        EXPECT_FALSE(ground.chart->drawIn3D());
    }
    {
        // The surface is drawn in 3D whatever the setting, from 75 x 75 nodes.
        ControllerGround ground;
        ground.controller->changeChartType(10, 1);
        ASSERT_EQ(ground.chart->series().size(), 1u);
        EXPECT_TRUE(ground.chart->drawIn3D());
        // The build overrides the dimension on the chart only. The controller's own setting stays
        // false, so the override does not leak into the user's choice.
        EXPECT_FALSE(ground.controller->drawIn3D());
        EXPECT_EQ(statesOf(*ground.chart->series()[0]).size(), 5625u);
    }
}

TEST(ChartControllerData, AxisLabelsAndMultichartStates)
{
    ControllerGround ground(2, 4);
    ground.controller->changeChartType(24, 1);
    // Fetched once and used across the later builds; the label answers depend on the chart type
    // shown at the moment of the call, not on when the axis was fetched.
    std::shared_ptr<vistra::VistraCartesianSystem> system = ground.chart->cartesianSystem();
    // The streaming chart's x labels drop the fraction: 1234.75 gives 1234, where rounding would
    // give 1235. Its y labels keep two decimals, and with type 0 the same x value is written in
    // full.
    EXPECT_EQ(ground.controller->valueAxisDataSourceDoubleToStringForValueAxis(1234.75, *system->xAxis()), "1234");
    EXPECT_EQ(ground.controller->valueAxisDataSourceDoubleToStringForValueAxis(0.1249, *system->yAxis()), "0.12");
    ground.controller->changeChartType(0, 1);
    EXPECT_EQ(ground.controller->valueAxisDataSourceDoubleToStringForValueAxis(1234.75, *system->xAxis()), "1234.75");
    EXPECT_EQ(ground.controller->valueAxisDataSourceTicksForValueAxis(*system->xAxis()),
              (std::vector<std::string>{"2010", "2011", "2012", "2013"}));

    // The multichart is drawn in 3D with its own colours, which a theme
    // change leaves alone.
    ground.controller->changeChartType(23, 1);
    EXPECT_TRUE(ground.chart->drawIn3D());
    ASSERT_EQ(ground.chart->series().size(), 3u);
    auto* column = dynamic_cast<vistra::VistraSolidSeries*>(ground.chart->series()[1].get());
    ASSERT_NE(column, nullptr);
    // Compares the brush objects, not their colours: the column holds the very brush in slot 7.
    // This has to be checked before the theme change puts new brushes into the slots.
    EXPECT_EQ(column->brush(), ground.controller->gradientBrushes()[7]);
    ground.controller->setLayoutTheme(1);
    // The slot now holds a brush of the new theme, while the column has not taken it over.
    EXPECT_NE(column->brush(), ground.controller->gradientBrushes()[7]);
    std::vector<StateXYZ> line = statesOf(*ground.chart->series()[2]);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0].z, 2);
}

TEST(ChartControllerData, SankeyNodesTakeTheirLinkValues)
{
    ControllerGround ground;
    ground.controller->changeChartType(21, 1);
    const auto& nodes = ground.chart->series();
    ASSERT_EQ(nodes.size(), 15u);
    // Row k lists the link values of node k, so the nodes must be created in the table's order.
    std::vector<std::vector<double>> values = demo::sankeyLinkValues();
    for (size_t k = 0; k < nodes.size(); ++k) {
        // Stays empty for a node without a point list, which then has to match an empty row in the
        // table.
        std::vector<double> found;
        if (nodes[k]->points())
            for (const auto& point : *nodes[k]->points())
                found.push_back(point->singleState()->value());
        EXPECT_EQ(found, values[k]) << k;
        auto* node = dynamic_cast<vistra::VistraSolidSeries*>(nodes[k].get());
        ASSERT_NE(node, nullptr);
        auto brush = std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(node->brush());
        ASSERT_TRUE(brush);
        EXPECT_EQ(brush->color(), expectedColor(demo::kSankeyColors[k]));
    }
    // A row written out by hand, so that the test does not merely compare the chart with the table
    // it was built from.
    EXPECT_EQ(values[4], (std::vector<double>{18, 27}));
}

// Every node's label is a rounded box without a pin: white at 0.8 behind
// the name, a black border of 1, corners of 10, above its node.
TEST(ChartControllerData, SankeyLabelsAreRoundedBoxesWithoutAPin)
{
    ControllerGround ground;
    ground.controller->changeChartType(21, 1);
    const auto& nodes = ground.chart->series();
    ASSERT_EQ(nodes.size(), 15u);
    for (size_t k = 0; k < nodes.size(); ++k) {
        auto node = std::dynamic_pointer_cast<vistra::VistraSankeySeries>(nodes[k]);
        ASSERT_TRUE(node) << k;
        // Holds the label by shared pointer so that it stays alive through the checks on it.
        const std::shared_ptr<vistra::VistraTooltip> label = node->label();
        ASSERT_TRUE(label) << k;
        // Orientation 0 is the one without a pin, and vertical alignment 1 places the box above
        // its node.
        EXPECT_EQ(label->defaultArrowOrientation(), 0u) << k;
        EXPECT_EQ(label->verticalAlignment(), 1u) << k;
        // A label may reach beyond the plot area rather than being pushed back inside and away
        // from its node.
        EXPECT_FALSE(label->alwaysInPlotArea()) << k;
        auto background = std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(label->background());
        ASSERT_TRUE(background) << k;
        EXPECT_EQ(background->color(), vistra::Color::gray(1, 0.8f)) << k;
        EXPECT_EQ(label->borderColor(), vistra::Color::rgb(0, 0, 0)) << k;
        EXPECT_EQ(label->borderThickness(), 1.0f) << k;
        EXPECT_EQ(label->borderRadius(), 10.0f) << k;
    }
}

TEST(ChartControllerSchemes, MarkersFollowTheLayoutSwitch)
{
    ControllerGround ground(2, 4);
    ground.controller->setDrawIn3D(true);
    ground.controller->changeChartType(3, 1);
    // The pointer is used again after both switches, so this relies on setLayoutMarkers changing
    // the series on show and not replacing it. The bounds-checked at() fails the test cleanly if
    // there is no second series.
    auto* line = dynamic_cast<vistra::VistraLineSeries*>(ground.chart->series().at(1).get());
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->marker());
    ground.controller->setLayoutMarkers(true);
    ASSERT_TRUE(line->marker());
    EXPECT_EQ(line->marker()->shape(), 2);
    EXPECT_FLOAT_EQ(line->marker()->size(), 0.25f);
    // Markers use the plain brushes, not the gradient ones, at the index of their series: the
    // second series takes brush 1.
    EXPECT_EQ(line->marker()->brush(), ground.controller->brushes()[1]);
    ground.controller->setLayoutMarkers(false);
    EXPECT_FALSE(line->marker());
}

TEST(ChartControllerSchemes, SeriesTakeTheSchemesBrushes)
{
    // Ten series against nine brushes, so the last one has to wrap round: series 9 takes brush 9 %
    // 9 = 0.
    ControllerGround ground(10, 3);
    ground.controller->changeChartType(0, 1);
    // A reference to the chart's own list. It is read again after the theme change, which
    // recolours the series without a new build.
    const std::vector<std::shared_ptr<vistra::VistraSeries>>& series = ground.chart->series();
    ASSERT_EQ(series.size(), 10u);
    for (size_t k = 0; k < series.size(); ++k) {
        auto* solid = dynamic_cast<vistra::VistraSolidSeries*>(series[k].get());
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->brush(), ground.controller->gradientBrushes()[k % 9]) << k;
    }
    auto gradient =
        std::dynamic_pointer_cast<vistra::VistraLinearGradientBrush>(ground.controller->gradientBrushes()[0]);
    ASSERT_TRUE(gradient && gradient->gradientStops() && gradient->gradientStops()->size() == 2);
    EXPECT_EQ(gradient->gradientStops()->front()->color(), expectedColor(demo::lightPalette().gradients[0].from));

    // A theme change colours the series on show from the new palette.
    ground.controller->setLayoutTheme(1);
    auto* first = dynamic_cast<vistra::VistraSolidSeries*>(series[0].get());
    auto dark = std::dynamic_pointer_cast<vistra::VistraLinearGradientBrush>(first->brush());
    ASSERT_TRUE(dark && dark->gradientStops() && !dark->gradientStops()->empty());
    EXPECT_EQ(dark->gradientStops()->front()->color(), expectedColor(demo::darkPalette().gradients[0].from));

    // Scheme 2's background is plain white, scheme 0's a gradient.
    ground.controller->setLayoutTheme(2);
    // The cast itself tells the two backgrounds apart: a gradient would give null here, and a
    // plain brush would do so in the check for scheme 0 below.
    auto white = std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(ground.chart->background());
    ASSERT_TRUE(white);
    EXPECT_EQ(white->color(), expectedColor(demo::colorScheme(2)->background.from));
    ground.controller->setLayoutTheme(0);
    EXPECT_TRUE(std::dynamic_pointer_cast<vistra::VistraLinearGradientBrush>(ground.chart->background()));
}

TEST(ChartControllerSchemes, StreamingSeriesKeepTheirColoursAcrossThemes)
{
    ControllerGround ground;
    ground.controller->changeChartType(24, 1);
    auto* series = dynamic_cast<vistra::VistraSolidSeries*>(ground.chart->series().at(0).get());
    ASSERT_NE(series, nullptr);
    // Kept as a shared pointer on purpose. It holds the old brush alive, so a new brush cannot be
    // given the same address and the inequality at the end really means another object.
    std::shared_ptr<vistra::VistraBrush> built = series->brush();
    EXPECT_EQ(built, ground.controller->gradientBrushes()[0]);
    ground.controller->setLayoutTheme(1);
    EXPECT_EQ(series->brush(), built);
    // Shows that the theme change did replace the scheme's brushes, without which the unchanged
    // series would prove nothing.
    EXPECT_NE(ground.controller->gradientBrushes()[0], built);
}

TEST(ChartControllerSchemes, SliderImagesFollowTheScale)
{
    ControllerGround ground;
    // The image name follows the scale without a build. The larger image starts above 1.9 and no
    // later than 2.0.
    ground.controller->changeScaleFactor(2.0);
    EXPECT_EQ(ground.controller->sliderImageNames().front(), "slider-light@2x.png");
    ground.controller->changeScaleFactor(1.9);
    EXPECT_EQ(ground.controller->sliderImageNames().front(), "slider-light.png");
}

// What a scheme gives the chart's text and lines: the caption and every
// axis take its text colour and font, the primary axes, their ticks and
// grids and both systems' borders its axis colour, the secondary axes'
// ticks and grids its secondary colour; the floor plane and the time axis
// their own colours. Checked for the dark scheme and back to the light one.
// The styling of each scheme, written out here rather than read from the
// scheme table the controller uses (a wrong entry there must show): axis
// colour, secondary colour, text colour, bold font, the X-Y plane and the
// time axis' titles and ticks; schemes 2 and 3 style as 0 and 1.
TEST(ChartControllerSchemes, SchemeStylesTheCaptionAxesGridsAndBorders)
{
    // Turns a level from 0 to 255 into equal red, green and blue parts: 130 gives about 0.51.
    auto grey = [](int value) {
        const float v = float(value / 255.0);
        return vistra::Color::rgb(v, v, v);
    };
    const vistra::Color black = vistra::Color::rgb(0, 0, 0), white = vistra::Color::rgb(1, 1, 1);
    const vistra::Color warmGrey = vistra::Color::rgb(float(145 / 255.0), float(143 / 255.0), float(141 / 255.0));
    // The rows alternate between dark and light, starting with dark because the ground begins in
    // scheme 0. Each step therefore has to change the styles, and a colour left over from the row
    // before shows up as a failure.
    const struct {
        int64_t number;
        vistra::Color axis, secondary, text;
        bool bold;
        vistra::Color xyPlane, timeTitles, timeTicks;
    } schemes[] = {
        {1, grey(150), grey(110), white, true, grey(70), white, grey(221)},
        {0, grey(130), grey(180), black, false, grey(238), warmGrey, grey(111)},
        {3, grey(150), grey(110), white, true, grey(70), white, grey(221)},
        {2, grey(130), grey(180), black, false, grey(238), warmGrey, grey(111)},
    };
    // One chart goes through the whole table; a fresh chart per row would not notice styles that a
    // theme switch fails to update.
    ControllerGround ground;
    ground.controller->changeChartType(0, 1);
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.number);
        ground.controller->setLayoutTheme(scheme.number);
        const vistra::Color text = scheme.text;
        const vistra::Color axisColor = scheme.axis;
        const vistra::Color secondary = scheme.secondary;
        const vistra::Font font{"sans-serif", 16, scheme.bold};
        EXPECT_EQ(ground.chart->caption()->textColor(), text);
        EXPECT_EQ(ground.chart->caption()->font(), font);

        std::shared_ptr<vistra::VistraCartesianSystem> system = ground.chart->cartesianSystem();
        // Pairs an axis with the colour expected of its ticks. Only the ticks differ between
        // primary and secondary axes; the axis' own colour is the primary one for both.
        struct AxisCase {
            std::shared_ptr<vistra::VistraValueAxis> axis;
            vistra::Color lines;
        };
        std::shared_ptr<vistra::VistraPolarSystem> polar = ground.chart->polarSystem();
        const AxisCase axes[] = {{system->xAxis(), axisColor},     {system->sxAxis(), secondary},
                                 {system->yAxis(), axisColor},     {system->syAxis(), secondary},
                                 {system->zAxis(), axisColor},     {system->szAxis(), secondary},
                                 {polar->radiusAxis(), axisColor}, {polar->azimuthAxis(), axisColor}};
        for (const AxisCase& c : axes) {
            // The axis kind in the trace tells which of the eight axes failed, since they share
            // the same checks.
            SCOPED_TRACE(c.axis->kind());
            EXPECT_EQ(c.axis->textColor(), text);
            EXPECT_EQ(c.axis->font(), font);
            EXPECT_EQ(c.axis->color(), axisColor);
            EXPECT_EQ(c.axis->caption()->textColor(), text);
            EXPECT_EQ(c.axis->majorTicks()->color(), c.lines);
            EXPECT_EQ(c.axis->minorTicks()->color(), c.lines);
        }
        for (const auto& grid : {system->xAlongY(), system->xAlongZ(), system->yAlongX(), system->yAlongZ(),
                                 system->zAlongX(), system->zAlongY(), polar->grid()})
            EXPECT_EQ(grid->color(), axisColor);
        for (const auto& grid : {system->sxAlongY(), system->sxAlongZ(), system->syAlongX(), system->syAlongZ(),
                                 system->szAlongX(), system->szAlongY()})
            EXPECT_EQ(grid->color(), secondary);
        EXPECT_EQ(system->borderColor(), axisColor);
        EXPECT_EQ(polar->borderColor(), axisColor);
        EXPECT_EQ(system->xyPlane()->color(), scheme.xyPlane);
        std::shared_ptr<vistra::VistraTimeAxis> timeAxis = ground.chart->timeAxis();
        EXPECT_EQ(timeAxis->tickTitlesColor(), scheme.timeTitles);
        // The tooltip follows the titles' colour. For the light schemes this is the same 145, 143,
        // 141 grey that the set-up test finds before any build.
        EXPECT_EQ(timeAxis->tooltip()->textColor(), scheme.timeTitles);
        EXPECT_EQ(timeAxis->tickColor(), scheme.timeTicks);
    }
}

// The Image theme lays its picture over black, filling the chart (not
// stretched out of proportion).
TEST(ChartControllerSchemes, ImageThemeFillsTheChartOverBlack)
{
    // Built by hand instead of with ControllerGround, which always passes the default services;
    // the image service has to be replaced before the controller is created.
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
    demo::ChartServices services = demo::defaultChartServices();
    // Answers for one name only, so a texture on the background can only have come from
    // background.png.
    services.image = [](const std::string& name) -> std::optional<vistra::Image> {
        if (name != "background.png")
            return std::nullopt;
        vistra::Image image;
        // Two by two pixels of four bytes each make the 16 bytes filled below.
        image.width = image.height = 2;
        image.pixels.assign(16, 200);
        return image;
    };
    LockLog log;
    std::shared_ptr<demo::ChartController> controller = demo::ChartController::create(chart, services);
    controller->setDelegate(&log);
    // No chart type is chosen: applying the scheme alone must set the background.
    controller->setColorScheme(3);
    controller->applyColorScheme();
    auto texture = std::dynamic_pointer_cast<vistra::VistraTextureBrush>(chart->background());
    ASSERT_TRUE(texture);
    // Position 4 is the one that fills the area and keeps the picture's proportions; black is what
    // lies beneath it.
    EXPECT_EQ(texture->position(), 4u);
    EXPECT_EQ(texture->backgroundColor(), vistra::Color::rgb(0, 0, 0));
    // Same order as in ControllerGround's destructor: controller, chart, then the queue, while the
    // log and the recording are still there.
    controller.reset();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// The heat map's and the spectra's rainbow is made once: a theme switch
// leaves the heat map's colours as they were.
TEST(ChartControllerSchemes, RainbowKeepsItsColoursAcrossThemes)
{
    ControllerGround ground;
    // Builds the heat map anew on each call, so the second call checks what a build under the new
    // theme produces, not what was left on the old series. It returns an empty list when there is
    // no heat map or no scale.
    auto heatColours = [&] {
        ground.controller->changeChartType(17, 1);
        auto* heatmap = dynamic_cast<vistra::VistraHeatmapSeries*>(ground.chart->series().at(0).get());
        std::vector<std::optional<vistra::Color>> colours;
        if (heatmap && heatmap->scale() && heatmap->scale()->brushes())
            for (const auto& brush : *heatmap->scale()->brushes())
                colours.push_back(std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(brush)->color());
        return colours;
    };
    const std::vector<std::optional<vistra::Color>> light = heatColours();
    // Also keeps two empty lists from passing as equal further down.
    ASSERT_EQ(light.size(), 11u);
    ground.controller->setLayoutTheme(1);
    EXPECT_EQ(heatColours(), light);
    // The ground applies scheme 0 first, so the rainbow comes from the light palette and must
    // still match it under the dark theme.
    EXPECT_EQ(ground.controller->rainbow(), demo::rainbowColors(demo::lightPalette()));
}

// A type rounds its value axes' ends unless it is the heat map, whatever
// was shown before it.
TEST(ChartControllerBuilds, AxesRoundTheirEndsAgainAfterTheHeatmap)
{
    ControllerGround ground;
    std::shared_ptr<vistra::VistraCartesianSystem> system = ground.chart->cartesianSystem();
    // The heat map comes before types 0, 3, 11 and 8, so each of them has to switch the rounding
    // back on. Type 24 then turns it off for z alone, and type 1 must restore that.
    for (int64_t type : {17, 0, 17, 3, 17, 11, 17, 8, 24, 1}) {
        SCOPED_TRACE(type);
        ground.controller->changeChartType(type, 1);
        EXPECT_EQ(system->xAxis()->shouldBeautifyMinAndMax(), type != 17);
        EXPECT_EQ(system->yAxis()->shouldBeautifyMinAndMax(), type != 17);
        // The z axis follows another rule: it keeps its rounding in the heat map and loses it in
        // the streaming chart.
        EXPECT_EQ(system->zAxis()->shouldBeautifyMinAndMax(), type != 24);
    }
}

// The surface is named by its formula in the legend, keeps its value axis
// to the values' range -1 to 1, and takes the border switch.
TEST(ChartControllerBuilds, SurfaceIsNamedByItsFormulaSpansItsValuesAndTakesTheBorder)
{
    ControllerGround ground;
    ground.controller->changeChartType(10, 1);
    ASSERT_EQ(ground.chart->series().size(), 1u);
    // The reference is used through the function changes and border switches below, so these must
    // alter the series in place.
    vistra::VistraSeries& surface = *ground.chart->series()[0];
    EXPECT_EQ(ground.controller->seriesDataSourceNameForSeries(surface), "y = sin(a·x)·cos(b·z)");
    ground.controller->changeFunctionType(2);
    EXPECT_EQ(ground.controller->seriesDataSourceNameForSeries(surface), "y = a·(x²+z²)");
    // Back to the sine and cosine product before the axis is read, since its values are what the
    // range from -1 to 1 belongs to.
    ground.controller->changeFunctionType(0);

    std::shared_ptr<vistra::VistraValueAxis> y = ground.chart->cartesianSystem()->yAxis();
    EXPECT_DOUBLE_EQ(y->minValue(), -1.0);
    EXPECT_DOUBLE_EQ(y->maxValue(), 1.0);

    auto* solid = dynamic_cast<vistra::VistraSolidSeries*>(&surface);
    ASSERT_NE(solid, nullptr);
    // Without the switch the surface has no border; turning it on gives 0.5 and turning it off
    // must bring back exactly 0.
    EXPECT_FLOAT_EQ(solid->borderThickness(), 0.0f);
    ground.controller->setLayoutBorder(true);
    EXPECT_FLOAT_EQ(solid->borderThickness(), 0.5f);
    ground.controller->setLayoutBorder(false);
    EXPECT_FLOAT_EQ(solid->borderThickness(), 0.0f);
}

// The multichart's line carries red lit spheres on its points.
TEST(ChartControllerBuilds, MultichartLineCarriesRedMarkers)
{
    ControllerGround ground;
    ground.controller->changeChartType(23, 1);
    ASSERT_EQ(ground.chart->series().size(), 3u);
    auto* line = dynamic_cast<vistra::VistraLineSeries*>(ground.chart->series()[2].get());
    ASSERT_NE(line, nullptr);
    // The markers are there although setLayoutMarkers was never called: they belong to this chart
    // type and not to the layout switch.
    std::shared_ptr<vistra::VistraMarker> marker = line->marker();
    ASSERT_TRUE(marker);
    // Shape 2 is the sphere, with the same size of 0.25 that the layout switch gives line markers.
    EXPECT_EQ(marker->shape(), 2);
    EXPECT_EQ(marker->resolution(), 32u);
    EXPECT_FLOAT_EQ(marker->size(), 0.25f);
    auto red = std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(marker->brush());
    ASSERT_TRUE(red);
    EXPECT_EQ(red->color(), vistra::Color::rgb(1, 0, 0));
    // Shading model 1 is the lit one; without it the spheres would look like flat discs.
    EXPECT_EQ(red->shadingModel(), 1);
}

// The radar's angle axis reads the years: the chart asks the controller
// for the azimuth axis' titles and takes one tick per year; its spokes and
// rings take the scheme's colours on the axes the chart draws.
TEST(ChartControllerBuilds, RadarAngleAxisTakesTheYears)
{
    ControllerGround ground(3, 5);
    ground.controller->changeChartType(15, 1);
    std::shared_ptr<vistra::VistraValueAxis> azimuth = ground.chart->polarSystem()->azimuthAxis();
    // Five years give five ticks at the indices 0 to 4, hence a range that ends at 4 and not at 5.
    EXPECT_EQ(azimuth->tickCount(), 5);
    EXPECT_DOUBLE_EQ(azimuth->minValue(), 0.0);
    EXPECT_DOUBLE_EQ(azimuth->maxValue(), 4.0);
    // Steps from the public polar system to the back end's object that does the drawing. The check
    // below makes sure that the public azimuth axis stands for the very axis drawn there, so that
    // settings made on it reach the picture.
    GrafonPolarSystem* polar = vistra::PolarSystemAccess::system3D(*ground.chart->polarSystem());
    ASSERT_NE(polar, nullptr);
    EXPECT_EQ(polar->azimuthAxis(), vistra::ValueAxisAccess::axis3D(*azimuth));
    EXPECT_TRUE(polar->radiusAxis()->m_lineVisible);
}

} // namespace chartcontrollertests
