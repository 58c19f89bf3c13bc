// The cartesian system's conversions between screen points and chart
// values, its crosshair and plane lists, and the automatic zoom of its axes
// to the data of the time index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChartViewSupport.h"
#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonCrosshair.h"
#include "GrafonDataProcessor.h"
#include "GrafonPlane.h"
#include "GrafonPoint.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSeries.h"
#include "GrafonTimeAxis.h"
#include "NMutableArray.h"
#include "NString.h"

namespace cartesianconversiontests {

N_DECLARE_CLASSNAME(RecordingCrosshair);

// A crosshair that writes down every call the system makes on it.
class RecordingCrosshair : public NInherits<RecordingCrosshair, GrafonCrosshair, RecordingCrosshair_className> {
public:
    void layout() override { calls.push_back("layout"); }
    void detach() override { calls.push_back("detach"); }
    void updateModel() override { calls.push_back("update"); }
    void playTransition(float duration, float delay, bool reverse) override
    {
        calls.push_back("play " + std::to_string(duration) + " " + std::to_string(delay) + (reverse ? " r" : ""));
    }
    void resetTransition() override { calls.push_back("reset"); }
    void stopTransition() override { calls.push_back("stop"); }

    std::vector<std::string> calls;
};

N_DEFINE_CLASSNAME(RecordingCrosshair);

// The harness' chart with two series over four time stamps: on Y the
// minima 1, 3, 5, 7 and maxima 2, 6, 10, 14 per stamp. Y follows the time
// axis; the chart is in 3D, where a zoom is the axis range itself.
struct TimeZoomChart {
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    GrafonValueAxis* y = h.axis(2);

    explicit TimeZoomChart(int stamps = 4)
    {
        NSmartPtr<NMutableArray> titles = NMutableArray::mutableArray();
        for (int i = 0; i < stamps; ++i)
            titles->addObject(NString::stringWithFormat("%d", i));
        h.chart->timeAxis()->setTimestamps(titles);
        addSeries({1, 3, 5, 7});
        addSeries({2, 6, 10, 14});
        h.chart->dataProcessor()->prepareData();
        h.chart->setFrame(NRect{{0, 0}, {400, 300}});
        h.chart->setDrawIn3D(true);
        y->m_hasData = true;
        y->m_autoZoomByTimeAxis = true;
        y->m_dataMin = -100;
        y->m_dataMax = 100;
    }

    void addSeries(const std::vector<double>& ys)
    {
        NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
        for (size_t i = 0; i < ys.size(); ++i)
            if (int(i) < 4)
                states->addObject(GrafonPointState::pointState(0, ys[i]));
        NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
        h.chart->addSeries(series);
        NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
        points->addObject(GrafonPoint::pointWithStates(states));
        series->setPoints(points);
    }
};

} // namespace cartesianconversiontests

using cartesianconversiontests::RecordingCrosshair;
using cartesianconversiontests::TimeZoomChart;

TEST(CartesianConversion, ChartPointsGoToTheScreenAndBackOnPrimaryAndSecondaryAxes)
{
    chartviewtest::EventChart c;
    GrafonCartesianSystem* system = c.chart->cartesianSystem();
    // Secondary axes of other ranges than the primary ones.
    system->sxAxis()->m_max = 50;
    system->syAxis()->m_min = -100;
    system->syAxis()->m_max = 300;
    for (bool secondary : {false, true}) {
        for (const NVector& value : {NVector(37, 52, 0, 1), NVector(0, 0, 0, 1), NVector(12.5f, 99, 0, 1)}) {
            const NPoint screen = system->convertPointFromChartCoordsToScreenCoords(value, secondary, secondary, false);
            const NVector back = system->convertPointFromScreenCoordsToChartCoords(screen, secondary, secondary, false);
            EXPECT_NEAR(back.x, value.x, 1e-3) << secondary;
            EXPECT_NEAR(back.y, value.y, 1e-3) << secondary;
        }
    }
    // The same value lands elsewhere on the secondary axes.
    const NPoint primary =
        system->convertPointFromChartCoordsToScreenCoords(NVector(40, 40, 0, 1), false, false, false);
    const NPoint secondary =
        system->convertPointFromChartCoordsToScreenCoords(NVector(40, 40, 0, 1), true, true, false);
    EXPECT_GT(std::fabs(primary.x - secondary.x), 1);
    EXPECT_GT(std::fabs(primary.y - secondary.y), 1);
}

TEST(CartesianConversion, In3DEveryScreenPointGivesTheValuesAtSceneZero)
{
    chartviewtest::EventChart c;
    GrafonCartesianSystem* system = c.chart->cartesianSystem();
    system->xAxis()->m_min = 10;
    system->syAxis()->m_min = -20;
    system->szAxis()->m_min = 5;
    c.viewport->setDrawIn3D(true);
    c.h.frame();
    for (const NPoint& point : {NPoint{0, 0}, NPoint{200, 150}, NPoint{399, 17}}) {
        const NVector v = system->convertPointFromScreenCoordsToChartCoords(point, false, true, true);
        EXPECT_FLOAT_EQ(v.x, 10);
        EXPECT_FLOAT_EQ(v.y, -20);
        EXPECT_FLOAT_EQ(v.z, 5);
    }
}

TEST(CartesianHolders, CrosshairsGetTheChartAndEveryCallInListOrder)
{
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    NSmartPtr<RecordingCrosshair> crosshair = NNew<RecordingCrosshair>();
    // Removing from a system that never had one makes no list.
    system->removeCrosshair(crosshair);
    system->removeAllCrosshairs();
    system->layoutCrosshairs();
    EXPECT_EQ(system->crosshairs(), nullptr);
    EXPECT_TRUE(crosshair->calls.empty());

    system->addCrosshair(nullptr);
    EXPECT_EQ(system->crosshairs(), nullptr);
    system->addCrosshair(crosshair);
    system->addCrosshair(crosshair);
    EXPECT_EQ(crosshair->chart(), h.chart.get());
    ASSERT_EQ(system->crosshairs()->count(), 2u);
    system->layoutCrosshairs();
    system->updateCrosshairs();
    system->playTransition(0.5f, 0.25f, true);
    system->resetTransition();
    system->stopTransition();
    system->removeAllCrosshairs();
    const std::vector<std::string> expected = {"layout",
                                               "layout",
                                               "update",
                                               "update",
                                               "play 0.500000 0.250000 r",
                                               "play 0.500000 0.250000 r",
                                               "reset",
                                               "reset",
                                               "stop",
                                               "stop",
                                               "detach",
                                               "detach"};
    EXPECT_EQ(crosshair->calls, expected);
    EXPECT_EQ(system->crosshairs()->count(), 0u);

    crosshair->calls.clear();
    system->addCrosshair(crosshair);
    system->removeCrosshair(crosshair);
    EXPECT_EQ(crosshair->calls, std::vector<std::string>{"detach"});
    EXPECT_EQ(system->crosshairs()->count(), 0u);
}

TEST(CartesianHolders, PlanesAreListedAsAddedAndTransparentOnesAreTold)
{
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    EXPECT_FALSE(system->hasZTransparentPlanes());
    system->removePlane(GrafonPlane::plane());
    EXPECT_EQ(system->planes(), nullptr);

    NSmartPtr<GrafonPlane> plane = GrafonPlane::planeParallelToXY(50, NColor::colorWithRGBA(1, 2, 3, 255));
    system->addPlane(plane);
    system->addPlane(plane);
    system->addPlane(GrafonPlane::plane());
    EXPECT_EQ(plane->chart(), h.chart.get());
    EXPECT_EQ(system->planes()->count(), 3u);
    EXPECT_FALSE(system->hasZTransparentPlanes()) << "alpha 255, and one without colour";
    plane->setColor(NColor::colorWithRGBA(1, 2, 3, 254));
    EXPECT_TRUE(system->hasZTransparentPlanes());

    // Drawn in 3D, then taken off its holder by the removal.
    h.drawerFor<GrafonDrawer>(h.addSeries({{1, 1, 1}}));
    h.chart->setDrawIn3D(true);
    system->layoutPlanes();
    h.frame();
    ASSERT_TRUE(plane->displayer());
    EXPECT_TRUE(plane->displayer()->parent());
    system->removeAllPlanes();
    h.frame();
    EXPECT_EQ(system->planes()->count(), 0u);
    EXPECT_FALSE(plane->displayer()->parent());
}

TEST(CartesianTimeZoom, AxesZoomToTheBlendOfTheTwoNeighbouringIndices)
{
    struct Case {
        const char* name;
        double time;
        int64_t lastIndex;
        bool offset;
        double lower, upper;
    };
    const Case cases[] = {
        // Index 2, next 3, fraction 0.75: 5 + 2 x 0.75 and 10 + 4 x 0.75.
        {"between indices", 2.75, 3, false, 6.5, 13},
        // Index 3 is the last: next is 3 too.
        {"on the last index", 3.0, 3, false, 7, 14},
        {"on a whole index", 1.0, 3, false, 3, 6},
        // Cell-centred: half a step of 10 more at each end.
        {"cell-centred", 2.75, 3, true, 1.5, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeZoomChart f;
        f.y->m_hasOffset = c.offset;
        f.system->autoZoomAxesByTimeAxis(c.time, c.lastIndex);
        EXPECT_DOUBLE_EQ(f.y->m_min, c.lower);
        EXPECT_DOUBLE_EQ(f.y->m_max, c.upper);
        // X follows nothing: it stays.
        EXPECT_EQ(f.h.axis(0)->m_max, 100);
    }
}

TEST(CartesianTimeZoom, AxesThatCannotFollowStayAsTheyAre)
{
    struct Case {
        const char* name;
        int stamps;
        double time;
        int64_t lastIndex;
        int32_t axesType;
        bool follows;
        bool hasData;
    };
    const Case cases[] = {
        // The time axis already counts four stamps while the processor
        // holds two: indices 2 and 3 have no data yet.
        {"index beyond the data", 2, 2.5, 3, 0, true, true},
        {"next index beyond the data", 2, 1.5, 3, 0, true, true},
        {"stacking mode outside 0 to 2", 4, 2.5, 3, 3, true, true},
        {"not following", 4, 2.5, 3, 0, false, true},
        {"without data", 4, 2.5, 3, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeZoomChart f(c.stamps);
        f.system->setValueAxesType(c.axesType);
        f.y->m_autoZoomByTimeAxis = c.follows;
        f.y->m_hasData = c.hasData;
        f.system->autoZoomAxesByTimeAxis(c.time, c.lastIndex);
        EXPECT_EQ(f.y->m_min, 0);
        EXPECT_EQ(f.y->m_max, 100);
    }
}

TEST(CartesianTimeZoom, OnlyTheFirstAutomaticZoomIsAnimated)
{
    TimeZoomChart f;
    f.h.chart->setDrawIn3D(false);
    f.h.chart->layout();
    f.h.frame();
    GrafonRotateRenderTree* viewport = f.h.chart->viewport();
    f.y->m_autoZoomByTimeAxisFirstDuration = 0.5f;
    // 2D: zoom (100 - 0) / (13 - 6.5) along Y.
    f.y->m_dataMin = 0;
    f.system->autoZoomAxesByTimeAxis(2.75, 3);
    f.h.frame();
    const float target = float(100 / 6.5);
    // The render side's zoom: still on its way after no time.
    EXPECT_LT(viewport->verticalZoomNonatomic(), target * 0.99f) << "still moving";
    f.h.frame(1.0);
    EXPECT_NEAR(viewport->verticalZoomNonatomic(), target, 1e-3);
    // The next one jumps: zoom 100 / (14 - 7).
    f.system->autoZoomAxesByTimeAxis(3.0, 3);
    f.h.frame();
    EXPECT_NEAR(viewport->verticalZoomNonatomic(), 100.0 / 7, 1e-3);
}

TEST(CartesianTimeZoom, In3DCrosshairsFollowTheZoomAndIn2DTheyDoNot)
{
    for (bool in3D : {false, true}) {
        TimeZoomChart f;
        f.h.chart->setDrawIn3D(in3D);
        NSmartPtr<RecordingCrosshair> crosshair = NNew<RecordingCrosshair>();
        f.system->addCrosshair(crosshair);
        f.system->autoZoomAxesByTimeAxis(1.5, 3);
        EXPECT_EQ(crosshair->calls.size(), in3D ? 1u : 0u) << in3D;
    }
}

// The chart's own path: moving the time index zooms the axes that follow
// it, unless the move is one the time axis asked to skip.
TEST(CartesianTimeZoom, MovingTheChartsTimeIndexZoomsTheFollowingAxes)
{
    TimeZoomChart f;
    f.h.chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(2.75, 3);
    EXPECT_DOUBLE_EQ(f.y->m_min, 6.5);
    EXPECT_DOUBLE_EQ(f.y->m_max, 13);
    f.h.chart->timeAxisDrivenGoToFirstTick();
    f.h.chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(0, 3);
    EXPECT_DOUBLE_EQ(f.y->m_min, 6.5) << "skipped";
    f.h.chart->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(1, 3);
    EXPECT_DOUBLE_EQ(f.y->m_min, 3);
    EXPECT_DOUBLE_EQ(f.y->m_max, 6);
}

// Without a source of its own the chart's 2D automatic zoom reads its
// series and zooms its value axis itself: the window shows x 0..1, where
// the values run from 20 to 40; the point at x 50 lies outside it.
TEST(CartesianAutoZoom, TheChartZoomsItsValueAxisToTheValuesInTheWindow)
{
    chartviewtest::EventChart c;
    c.h.addSeries({{0, 20}, {1, 40}, {50, 90}});
    GrafonValueAxis* y = c.chart->cartesianSystem()->yAxis();
    y->m_dataMin = 0;
    y->m_dataMax = 100;
    c.chart->autoZoomAxes(0);
    c.h.frame();
    EXPECT_EQ(c.viewport->directionalZoom().y, 1) << "automatic zoom is off";

    c.chart->cartesianSystem()->m_shouldAutoZoom = true;
    c.chart->autoZoomAxes(0);
    c.h.frame();
    double niceMin = 0, niceMax = 0;
    int count = 0;
    y->beautifyMinMax(20, 40, niceMin, niceMax, count);
    ASSERT_GT(niceMax, niceMin);
    EXPECT_NEAR(c.viewport->directionalZoom().y, 100 / (niceMax - niceMin), 1e-3);
    EXPECT_NEAR(c.viewport->pivot().y, (niceMin + niceMax) / 200, 1e-6);
}
