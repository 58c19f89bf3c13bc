// The chart's layout pass: the 3D projections (checked against GLM), the
// cloning trees of 2D antialiasing, the 3D fit and when it keeps the
// user's view, the automatic 2D zoom bounds, the plot floor, calls queued
// for a valid frame, and the pie branch.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCloningRenderTree.h"
#include "GrafonLayoutManager.h"
#include "GrafonTooltipHolder.h"
#include "GrafonZoomer.h"
#include "NForeachContainer.h"
#include "NMutableArray.h"
#include "NSelector.h"
#include "NString.h"
#include "NWScaleLegend.h"
#include "TestSupport.h"

using testsupport::str;

namespace layouttests {

N_DECLARE_CLASSNAME(FakePieDrawer);
N_DECLARE_CLASSNAME(PieChart);
N_DECLARE_CLASSNAME(CallLog);

// A drawer that the chart below takes for a pie of `rings` rings whose
// highest 3D sector is `height`.
class FakePieDrawer : public NInherits<FakePieDrawer, GrafonDrawer, FakePieDrawer_className> {
public:
    bool cartesianSystemAllowed() override { return false; }
    int64_t rings = 3;
    float height = 0.25f;
};

class PieChart : public NInherits<PieChart, Grafon, PieChart_className> {
public:
    static NSmartPtr<PieChart> chart(NGLRenderManager* manager)
    {
        NSmartPtr<PieChart> chart = NNew<PieChart>();
        chart->init(manager);
        return chart;
    }
    bool polarContentOfDrawer(GrafonDrawer* drawer, PolarContent& content) override
    {
        FakePieDrawer* pie = NQueryClass<FakePieDrawer>(drawer);
        if (!pie)
            return false;
        content.count = pie->rings;
        content.height = pie->height;
        return true;
    }
};

class CallLog : public NInherits<CallLog, NObject, CallLog_className> {
public:
    void call() { ++calls; }
    int calls = 0;
};

N_DEFINE_CLASSNAME(FakePieDrawer);
N_DEFINE_CLASSNAME(PieChart);
N_DEFINE_CLASSNAME(CallLog);

glm::mat4 toGlm(const NTransform& transform) { return glm::make_mat4(transform.m); }

void expectMatrixNear(const NTransform& actual, const glm::mat4& expected, float tolerance = 1e-6f)
{
    const float* want = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], want[i], tolerance) << "element " << i;
}

NSmartPtr<GrafonZoomer> zoomer(NGLRenderManager* manager, bool antialiased)
{
    NSmartPtr<GrafonZoomer> made = manager->createDefaultGLObject<GrafonZoomer>();
    made->setFirstGroupingFlag(antialiased);
    return made;
}

std::vector<NObject*> renderers(NGLRenderManager* manager)
{
    std::vector<NObject*> list;
    for (NObject* renderer : NForeach<NObject>(manager->renderers()))
        list.push_back(renderer);
    return list;
}

TEST(Layout, The3DPerspectiveKeepsAFixedVerticalViewBelowFourThirdsAndAFixedHorizontalOneAbove)
{
    EXPECT_FLOAT_EQ(GrafonLayoutMath::perspectiveFovY(1024.0 / 768.0),
                    float(2 * std::atan2(0.5522847498307935, 4.0 / 3.0)));
    EXPECT_NEAR(GrafonLayoutMath::perspectiveFovY(1024.0 / 768.0), M_PI / 4, 1e-7);
    EXPECT_EQ(GrafonLayoutMath::perspectiveFovY(768.0 / 1024.0), 0.785385f);
    EXPECT_NEAR(GrafonLayoutMath::perspectiveFovY(1600.0 / 900.0), 0.6024, 0.00005);

    // Through the chart: margins equal on every side shift nothing, so the
    // viewport's projection is the lens itself (an empty caption would
    // still take its margins at the top, a time axis without stamps its
    // strip of 10 at the bottom).
    struct Case {
        double width, height;
        float fovY;
    } cases[] = {{1024, 768, float(M_PI / 4)},
                 {768, 1024, 0.785385f},
                 {1600, 900, float(2 * std::atan2(0.5522847498307935, 16.0 / 9.0))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        drawertest::DrawerHarness h;
        h.chart->caption()->setVisible(false);
        h.chart->timeAxis()->setVisible(false);
        h.chart->setDrawIn3D(true);
        h.chart->setFrame(NRect{{0, 0}, {c.width, c.height}});
        h.chart->layout();
        const float aspect = float(c.width / c.height);
        expectMatrixNear(h.chart->viewport()->projection(), glm::perspective(c.fovY, aspect, 0.1f, 50.0f), 2e-5f);
    }
}

TEST(Layout, ParallelProjectionIn3DIsAnOrthographicBoxAsWideAsTheAspect)
{
    drawertest::DrawerHarness h;
    h.chart->caption()->setVisible(false);
    h.chart->timeAxis()->setVisible(false);
    h.chart->setDrawIn3D(true);
    h.chart->setUseParallelProjection(true);
    h.chart->setFrame(NRect{{0, 0}, {800, 400}});
    h.chart->layout();
    expectMatrixNear(h.chart->viewport()->projection(), glm::ortho(-2.0f, 2.0f, -1.0f, 1.0f, -10.0f, 10.0f));
}

TEST(Layout, AntialiasingIn2DHangsEachRunOfZoomersInACloningTreeUnderTheOverlays)
{
    drawertest::DrawerHarness h;
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    NSmartPtr<GrafonZoomer> smooth = zoomer(h.manager, true), plain = zoomer(h.manager, false);
    h.chart->zoomers()->addObject(smooth);
    h.chart->zoomers()->addObject(plain);
    h.chart->setShouldAntialias(true);
    h.chart->layout();

    NMutableArray* trees = h.chart->cloningTrees();
    ASSERT_EQ(trees->count(), 2u);
    GrafonCloningRenderTree* first = NQueryClass<GrafonCloningRenderTree>(trees->objectAtIndexNR(0));
    GrafonCloningRenderTree* second = NQueryClass<GrafonCloningRenderTree>(trees->objectAtIndexNR(1));
    EXPECT_EQ(first->antialiasingMode(), GrafonAntialiasingModeSupersample);
    EXPECT_EQ(second->antialiasingMode(), GrafonAntialiasingModeOff);
    EXPECT_EQ(smooth->parent().get(), static_cast<NGLSceneObject*>(first));
    EXPECT_EQ(plain->parent().get(), static_cast<NGLSceneObject*>(second));
    EXPECT_EQ(first->subObjects()->count(), 1u);
    EXPECT_EQ(second->subObjects()->count(), 1u);
    // Drawn: viewport, the cloning trees, the three overlays, then the legend.
    std::vector<NObject*> order = renderers(h.manager);
    std::vector<NObject*> want = {h.chart->viewport(),
                                  first,
                                  second,
                                  h.chart->flatTree(),
                                  h.chart->pickingTree(),
                                  h.chart->overlayTree(),
                                  h.chart->legend()->scrollRenderTree()};
    EXPECT_EQ(order, want);

    // A layout with nothing changed makes no tree and re-stacks nothing.
    h.chart->layout();
    EXPECT_EQ(trees->count(), 2u);
    EXPECT_EQ(renderers(h.manager), want);

    // In 3D the trees go and every zoomer hangs under the viewport.
    h.chart->setDrawIn3D(true);
    h.chart->layout();
    EXPECT_EQ(h.chart->cloningTrees()->count(), 0u);
    EXPECT_EQ(smooth->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    EXPECT_EQ(plain->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    for (NObject* renderer : renderers(h.manager))
        EXPECT_FALSE(NQueryClass<GrafonCloningRenderTree>(renderer));
}

// The antialiasing trees draw the chart's content themselves: hiding the
// chart hides them with the viewport, and showing it shows them again.
TEST(Layout, HidingTheChartHidesItsAntialiasingTreesToo)
{
    drawertest::DrawerHarness h;
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    h.chart->zoomers()->addObject(zoomer(h.manager, true));
    h.chart->zoomers()->addObject(zoomer(h.manager, false));
    h.chart->setShouldAntialias(true);
    h.chart->layout();
    NMutableArray* trees = h.chart->cloningTrees();
    ASSERT_EQ(trees->count(), 2u);
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible);
        h.chart->setVisible(visible);
        h.frame();
        EXPECT_EQ(h.chart->viewport()->visible(), visible);
        for (GrafonCloningRenderTree* tree : NForeach<GrafonCloningRenderTree>(trees))
            EXPECT_EQ(tree->visible(), visible);
    }
}

TEST(Layout, WithoutAntialiasingEveryZoomerHangsUnderTheViewport)
{
    drawertest::DrawerHarness h;
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    NSmartPtr<GrafonZoomer> smooth = zoomer(h.manager, true), plain = zoomer(h.manager, false);
    h.chart->zoomers()->addObject(smooth);
    h.chart->zoomers()->addObject(plain);
    h.chart->layout();
    EXPECT_EQ(h.chart->cloningTrees()->count(), 0u);
    EXPECT_EQ(smooth->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    EXPECT_EQ(plain->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    EXPECT_TRUE(smooth->attached());
}

TEST(Layout, ASecond3DLayoutKeepsTheUsersViewUntilTheMarginsChange)
{
    drawertest::DrawerHarness h;
    GrafonRotateRenderTree* viewport = h.chart->viewport();
    h.chart->setDrawIn3D(true);
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    h.chart->layout();
    h.frame();
    viewport->setAngleX(-0.3f);
    viewport->setAngleY(1.0f);
    viewport->setZoom(1.5f);
    viewport->setPivot(NPoint{0.25, -0.125});
    h.frame();
    h.chart->layout();
    EXPECT_FLOAT_EQ(viewport->angleX(), -0.3f);
    EXPECT_FLOAT_EQ(viewport->angleY(), 1.0f);
    EXPECT_FLOAT_EQ(viewport->zoom(), 1.5f);
    EXPECT_EQ(viewport->pivot().x, 0.25);
    EXPECT_EQ(viewport->pivot().y, -0.125);

    // A legend with entries changes the bottom margin: the view is reset.
    NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
    strings->addObject(str("first").get());
    h.chart->legend()->setStrings(strings);
    h.chart->layout();
    EXPECT_FLOAT_EQ(viewport->angleX(), -0.87265f);
    EXPECT_FLOAT_EQ(viewport->angleY(), 3.92692f);
    EXPECT_TRUE(h.chart->hasInitialView());

    // Unless the chart always keeps it.
    h.frame();
    viewport->setAngleX(-0.3f);
    viewport->setZoom(1.5f);
    h.chart->setAlwaysPreserveZoomAndPosition(true);
    h.chart->legend()->setMargin(NGLMargin{0, 0, 30, 0});
    h.chart->layout();
    EXPECT_FLOAT_EQ(viewport->angleX(), -0.3f);
    EXPECT_FLOAT_EQ(viewport->zoom(), 1.5f);
}

TEST(Layout, A3DPieKeepsItsRotationAndItsSceneIsAsHighAsItsHighestSector)
{
    drawertest::DrawerHarness h;
    NSmartPtr<PieChart> chart = PieChart::chart(h.manager);
    NSmartPtr<FakePieDrawer> pie = chart->getDrawerOfType<FakePieDrawer>(false, false, false, 0);
    pie->height = 0.4f;
    chart->setDrawIn3D(true);
    chart->setFrame(NRect{{0, 0}, {800, 600}});
    chart->layout();
    h.frame();
    chart->viewport()->setAngleX(-0.5f);
    chart->viewport()->setAngleY(2.0f);
    // A changed margin: not preserved, yet the pie keeps its angles.
    NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
    strings->addObject(str("slice").get());
    chart->legend()->setStrings(strings);
    chart->layout();
    EXPECT_TRUE(chart->lastLayoutHadPie());
    EXPECT_FLOAT_EQ(chart->viewport()->angleX(), -0.5f);
    EXPECT_FLOAT_EQ(chart->viewport()->angleY(), 2.0f);
    const NVector* corners = chart->viewport()->contentCorners();
    const float want[8][3] = {{-1, 0, -1}, {1, 0, -1}, {1, 0.4f, -1}, {-1, 0.4f, -1},
                              {-1, 0, 1},  {1, 0, 1},  {1, 0.4f, 1},  {-1, 0.4f, 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i].x, want[i][0]) << i;
        EXPECT_EQ(corners[i].y, want[i][1]) << i;
        EXPECT_EQ(corners[i].z, want[i][2]) << i;
    }
    chart = nullptr;
}

TEST(Layout, AutomaticZoomBoundsFollowTheDensestAxisOfEachDirection)
{
    drawertest::DrawerHarness h;
    struct Axis {
        GrafonValueAxisKind kind;
        int64_t ticks;
        double length;
    } axes[] = {{0, 20, 1}, {1, 4, 1}, {2, 5, 2}, {3, 0, 2}};
    for (const Axis& a : axes) {
        h.axis(a.kind)->m_tickCount = a.ticks;
        h.axis(a.kind)->m_length = a.length;
    }
    h.chart->setShouldCalculate2DZoomBoundsAutomatically(true);
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    h.chart->layout();
    EXPECT_EQ(h.chart->viewport()->maxDirectionalZoom().x, 20);
    EXPECT_EQ(h.chart->viewport()->maxDirectionalZoom().y, 20);
    EXPECT_EQ(h.chart->viewport()->minDirectionalZoom().x, 1);
    EXPECT_EQ(h.chart->viewport()->minDirectionalZoom().y, 1);
}

TEST(Layout, The2DPlotIsNeverBelowTenPointsAndItsMarginIsTheDistanceToTheScreenEdges)
{
    drawertest::DrawerHarness h;
    // Values on Y: the cartesian system shows, with its margin of 10.
    h.axis(2)->m_hasData = true;
    h.chart->caption()->setVisible(false);
    h.chart->timeAxis()->setVisible(false);
    // Hidden axes need no room for labels: only the system's own margin
    // stays around the plot.
    for (GrafonValueAxisKind kind = 0; kind < 4; ++kind)
        h.axis(kind)->setVisible(false);
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    h.chart->layout();
    // The system's margin of 10 around the plot.
    NRect plot = h.chart->plotRect();
    EXPECT_EQ(plot.origin.x, 10);
    EXPECT_EQ(plot.size.width, 780);
    NGLMargin margin = h.chart->viewport()->layoutMargin();
    EXPECT_EQ(margin.left, 10);
    EXPECT_EQ(margin.right, 10);
    EXPECT_EQ(margin.bottom, 10);
    EXPECT_EQ(margin.top, 10);

    h.chart->setMargin(NGLMargin{390, 395, 290, 295});
    h.chart->layout();
    plot = h.chart->plotRect();
    EXPECT_EQ(plot.size.width, 10);
    EXPECT_EQ(plot.size.height, 10);
    EXPECT_TRUE(std::isfinite(h.chart->viewport()->pixelScale()));
}

TEST(Layout, AQueuedCallRunsOnceAtTheEndOfTheNextCompleteLayout)
{
    drawertest::DrawerHarness h;
    NSmartPtr<CallLog> log = NNew<CallLog>();
    NSmartPtr<NSelector> call(new NSelector0<CallLog>(log, &CallLog::call));
    h.chart->queueCallRequiringValidFrame(call);
    EXPECT_FALSE(h.chart->isFrameValid());

    // No height: the layout stops at once and the call waits.
    h.chart->setFrame(NRect{{0, 0}, {800, 0}});
    h.chart->layout();
    EXPECT_EQ(log->calls, 0);
    EXPECT_FALSE(h.chart->hasInitialView());
    EXPECT_TRUE(h.chart->layoutManager()->needsLayoutNonatomic());

    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    EXPECT_TRUE(h.chart->isFrameValid());
    h.chart->layout();
    EXPECT_EQ(log->calls, 1);
    h.chart->layout();
    EXPECT_EQ(log->calls, 1);
}

TEST(Layout, MarginsThatLeaveNoRoomHideTheOverlaysUntilTheNextLayout)
{
    drawertest::DrawerHarness h;
    h.chart->setFrame(NRect{{0, 0}, {800, 600}});
    h.chart->setMargin(NGLMargin{400, 400, 0, 0});
    h.chart->layout();
    EXPECT_FALSE(h.chart->overlayTree()->visible());
    EXPECT_FALSE(h.chart->tooltipHolder()->visible());
    h.chart->setMargin(NGLMargin{0, 0, 0, 0});
    h.chart->layout();
    EXPECT_TRUE(h.chart->overlayTree()->visible());
}

TEST(Layout, APieWithoutRoomKeepsThePlotFloorAndAFiniteProjection)
{
    // The polar inset of 10 on each side takes all of a 20-point plot.
    drawertest::DrawerHarness h;
    NSmartPtr<PieChart> chart = PieChart::chart(h.manager);
    chart->getDrawerOfType<FakePieDrawer>(false, false, false, 0);
    chart->setFrame(NRect{{0, 0}, {400, 300}});
    chart->setMargin(NGLMargin{190, 190, 140, 140});
    chart->layout();
    ASSERT_TRUE(chart->lastLayoutHadPie());
    EXPECT_EQ(chart->plotRect().size.width, 10);
    EXPECT_EQ(chart->plotRect().size.height, 10);
    const float scale = chart->viewport()->pixelScale();
    EXPECT_TRUE(std::isfinite(scale));
    EXPECT_GT(scale, 0);
    const NTransform projection = chart->viewport()->projection();
    for (float value : projection.m)
        EXPECT_TRUE(std::isfinite(value));
    // The projection scales up, never turns over.
    EXPECT_GT(projection.m[0], 0);
    EXPECT_GT(projection.m[5], 0);
    chart = nullptr;
}

TEST(Layout, ThePieBranchProjectsTheUnitSquareOntoThePlot)
{
    drawertest::DrawerHarness h;
    NSmartPtr<PieChart> chart = PieChart::chart(h.manager);
    chart->getDrawerOfType<FakePieDrawer>(false, false, false, 0);
    chart->caption()->setVisible(false);
    chart->timeAxis()->setVisible(false);
    chart->setFrame(NRect{{0, 0}, {400, 300}});
    chart->layout();
    // Plot: the screen less the polar margin of 10 on each side, 380 x 280;
    // the viewport covers the screen and its wheel mode is on.
    EXPECT_EQ(chart->plotRect().size.width, 380);
    EXPECT_EQ(chart->plotRect().size.height, 280);
    EXPECT_EQ(chart->viewport()->frame().size.width, 400);
    EXPECT_TRUE(chart->viewport()->pieLayout());
    EXPECT_TRUE(chart->viewport()->wheelMode());
    // Unit y reaches the plot's shorter side: 280 of 300 points.
    glm::vec4 top = toGlm(chart->viewport()->projection()) * glm::vec4(0, 1, 0, 1);
    EXPECT_NEAR(top.y / top.w, 280.0 / 300.0, 1e-6);
    chart = nullptr;
}

// ---------------------------------------------------------------- destruction

std::vector<std::string>& releases()
{
    static std::vector<std::string> log;
    return log;
}

// An object of the class that writes its name into the log when it goes.
template <class Base> class Released : public Base {
public:
    // The chart makes its drawers itself, without a name.
    explicit Released(const char* name = "drawer") : m_name(name) {}
    ~Released() override { releases().push_back(m_name); }

private:
    const char* m_name;
};

template <class T> NSmartPtr<Released<T>> released(NGLRenderManager* manager, const char* name)
{
    NSmartPtr<Released<T>> object(new Released<T>(name));
    object->setDefaultsFromRenderManager(manager);
    return object;
}

class ReleasedCall : public NSelector {
public:
    void perform() override {}
    ~ReleasedCall() override { releases().push_back("queued call"); }
};

// Logs the name when the object that holds it in a callback goes: for
// the members the chart makes itself.
struct ReleaseMark {
    explicit ReleaseMark(const char* name) : m_name(name) {}
    ~ReleaseMark() { releases().push_back(m_name); }
    const char* m_name;
};

void markRelease(NGLObject* object, const char* name)
{
    std::shared_ptr<ReleaseMark> mark = std::make_shared<ReleaseMark>(name);
    object->propAnimationEndedCallback.connect(mark.get(), [mark](NSmartPtr<NGLObject>, int) {});
}

TEST(Layout, TheChartReleasesItsMembersInItsStatedOrder)
{
    drawertest::DrawerHarness h;
    releases().clear();
    NSmartPtr<Grafon> chart = Grafon::grafon(h.manager);
    chart->setCaption(released<NWCaption>(h.manager, "caption"));
    chart->addScaleLegend(released<NWScaleLegend>(h.manager, "scale legend"));
    chart->setLegend(released<NWScrollLegend>(h.manager, "legend"));
    chart->setTimeAxis(released<GrafonTimeAxis>(h.manager, "time axis"));
    chart->zoomers()->addObject(released<GrafonZoomer>(h.manager, "zoomer"));
    chart->queueCallRequiringValidFrame(NSmartPtr<NSelector>(new ReleasedCall));
    chart->getDrawerOfType<Released<GrafonDrawer>>(false, false, false, 0);
    chart->addSeriesSettings(NSmartPtr<GrafonSeriesSettings>(new Released<GrafonSeriesSettings>("settings")));
    chart->addSeries(NSmartPtr<GrafonSeries>(new Released<GrafonSeries>("series")));
    layouttests::markRelease(chart->sizeAxis(), "size axis");
    layouttests::markRelease(chart->polarSystem(), "polar system");
    layouttests::markRelease(chart->cartesianSystem(), "cartesian system");
    // Only the chart holds them: the overlay tree lets its widgets go.
    chart->overlayTree()->removeAllSubObjects();
    h.frame();
    ASSERT_TRUE(releases().empty());
    chart = nullptr;
    const std::vector<std::string> want = {"queued call",      "caption", "scale legend", "legend",
                                           "time axis",        "zoomer",  "size axis",    "polar system",
                                           "cartesian system", "drawer",  "settings",     "series"};
    EXPECT_EQ(releases(), want);
}

TEST(Layout, ALayoutRequestedBeforeTheChartWentReachesNothing)
{
    drawertest::DrawerHarness h;
    NSmartPtr<Grafon> chart = Grafon::grafon(h.manager);
    chart->setFrame(NRect{{0, 0}, {400, 300}});
    NSmartPtr<NWScrollLegend> legend = chart->legend();
    h.frame();
    chart->chartSettingsSetNeedsLayout();
    chart = nullptr;
    // The trees stay in the renderers with the layout node under the
    // viewport; its tick must not reach the chart, nor the legend's drags.
    h.frame();
    legend->dragWillStart.perform();
    legend->setVisible(false);
    h.frame();
    EXPECT_EQ(legend->chartSettingsDelegate(), nullptr);
}

} // namespace layouttests
