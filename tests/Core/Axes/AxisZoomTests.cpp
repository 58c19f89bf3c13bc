// Value-axis zoom: the 2D zoom and pivot a region gives on category and
// value axes, regions that cannot be shown, the wait for the first valid
// frame, the 3D range zoom, the visible range read back, the fit to the
// tick spacing, and where the polar labels' origins place their labels.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisProjections.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NFont.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace axiszoomtests {

// The harness' chart on a valid 400 x 300 frame, in 2D, laid out once.
struct ZoomChart {
    drawertest::DrawerHarness h;
    GrafonRotateRenderTree* viewport = h.chart->viewport();

    explicit ZoomChart(bool layout = true)
    {
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.axis(kind)->m_dataMin = 0;
            h.axis(kind)->m_dataMax = 100;
        }
        if (!layout)
            return;
        h.chart->setFrame(NRect{{0, 0}, {400, 300}});
        h.chart->layout();
        h.frame();
    }
};

NSmartPtr<NArray> labels(int count)
{
    NSmartPtr<NMutableArray> ticks = NMutableArray::mutableArray();
    for (int i = 0; i < count; ++i)
        ticks->addObject(NString::stringWithFormat("c%d", i));
    return ticks;
}

} // namespace axiszoomtests

using axiszoomtests::ZoomChart;

TEST(AxisZoom, RegionsGiveTheZoomAndPivotAlongTheAxisOrNothingWhenTheyCannotBeShown)
{
    struct Case {
        const char* name;
        GrafonValueAxisKind kind;
        bool category;
        bool offset;
        double dataMax; // of 0 .. dataMax
        double from, to;
        bool changes;
        double zoom, pivot;
    };
    const Case cases[] = {
        {"empty region", 0, false, false, 100, 5, 5, false, 0, 0},
        {"reversed region", 0, false, false, 100, 50, 10, false, 0, 0},
        {"category with offset", 0, true, true, 9, 2, 4, true, 10.0 / 3, 0.35},
        {"category without offset", 0, true, false, 9, 2, 4, true, 5, 0.3},
        {"category from past the ticks", 0, true, true, 9, 10, 12, false, 0, 0},
        {"category from beyond the ticks", 0, true, false, 9, 12, 15, false, 0, 0},
        {"values", 0, false, false, 100, 20, 70, true, 2, 0.45},
        {"values on Y", 2, false, false, 100, 20, 70, true, 2, 0.45},
        {"values with offset", 1, false, true, 100, 20, 70, true, 110.0 / 60, 50.0 / 110},
        {"values of no width", 0, false, false, 0, 20, 70, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoomChart f;
        GrafonValueAxis* axis = f.h.axis(c.kind);
        axis->m_hasOffset = c.offset;
        axis->m_dataMax = c.dataMax;
        if (c.category) {
            axis->m_ticks = axiszoomtests::labels(10);
            axis->m_tickCount = 10;
        }
        const bool vertical = c.kind == 2 || c.kind == 3;
        const NPoint zoomBefore = f.viewport->directionalZoom();
        const NPoint pivotBefore = f.viewport->pivot();
        axis->zoomToRegion(c.from, c.to, 0, 0);
        f.h.frame();
        const NPoint zoom = f.viewport->directionalZoom();
        const NPoint pivot = f.viewport->pivot();
        if (!c.changes) {
            EXPECT_EQ(zoom.x, zoomBefore.x);
            EXPECT_EQ(zoom.y, zoomBefore.y);
            EXPECT_EQ(pivot.x, pivotBefore.x);
            EXPECT_EQ(pivot.y, pivotBefore.y);
            continue;
        }
        EXPECT_NEAR(vertical ? zoom.y : zoom.x, c.zoom, 1e-5);
        EXPECT_NEAR(vertical ? pivot.y : pivot.x, c.pivot, 1e-6);
        // The other direction stays.
        EXPECT_EQ(vertical ? zoom.x : zoom.y, vertical ? zoomBefore.x : zoomBefore.y);
    }
}

TEST(AxisZoom, AZoomAskedForBeforeTheFirstLayoutRunsAfterIt)
{
    ZoomChart f(false);
    GrafonValueAxis* x = f.h.axis(0);
    x->zoomToRegion(20, 70, 0, 0);
    f.h.frame();
    EXPECT_EQ(f.viewport->directionalZoom().x, 1);
    f.h.chart->setFrame(NRect{{0, 0}, {400, 300}});
    f.h.chart->layout();
    f.h.frame();
    EXPECT_NEAR(f.viewport->directionalZoom().x, 2, 1e-6);
    EXPECT_NEAR(f.viewport->pivot().x, 0.45, 1e-6);
}

TEST(AxisZoom, In3DTheRangeItselfBecomesTheRegion)
{
    ZoomChart f;
    f.h.chart->setDrawIn3D(true);
    GrafonValueAxis* z = f.h.axis(4);
    z->zoomToRegion(20, 60, 0, 0);
    EXPECT_EQ(z->m_min, 20);
    EXPECT_EQ(z->m_max, 60);
    EXPECT_DOUBLE_EQ(z->m_zoomScale, 2.5);
    EXPECT_DOUBLE_EQ(z->m_zoomShift, -50);
    f.h.frame();
    ASSERT_TRUE(z->atomicCache());
    EXPECT_EQ(z->atomicCache()->min, 20);
    const GrafonValueAxisRange range = z->visibleValuesRange();
    EXPECT_EQ(range.minimum, 20);
    EXPECT_EQ(range.maximum, 60);
    z->m_hasOffset = true;
    EXPECT_EQ(z->visibleValuesRange().minimum, 15) << "half a step of 10 beyond each end";
}

// In 2D the axis spans the content's unit along its direction; the range
// read back is the region zoomed to, in every form.
TEST(AxisZoom, TheVisibleRangeIsTheRegionZoomedTo)
{
    ZoomChart f;
    for (GrafonValueAxisKind kind : {0, 2}) {
        GrafonValueAxis* axis = f.h.axis(kind);
        axis->m_length = 1;
        axis->updateAtomicCache();
        axis->zoomToRegion(20, 70, 0, 0);
        f.h.frame();
        const GrafonValueAxisRange range = axis->visibleValuesRange();
        EXPECT_NEAR(range.minimum, 20, 1e-3) << kind;
        EXPECT_NEAR(range.maximum, 70, 1e-3) << kind;
        // The render side reads the same from its own pivot, zoom and snapshot.
        const GrafonValueAxisRange rendered = axis->visibleValuesRangeNonatomic();
        EXPECT_NEAR(rendered.minimum, 20, 1e-3) << kind;
        EXPECT_NEAR(rendered.maximum, 70, 1e-3) << kind;
        NSmartPtr<NArray> ends = axis->visibleValuesRangeArray();
        ASSERT_EQ(ends->count(), 2u);
        EXPECT_NEAR(NQueryClass<NNumber>(ends->objectAtIndexNR(1))->doubleValue(), 70, 1e-3);
        const GrafonValueAxisDatesRange dates = axis->visibleDatesRange();
        EXPECT_NEAR(dates.minimum->diffTimeIntervalSince1970(), 20, 1e-3);
    }
}

TEST(AxisZoom, FittingToTheTickSpacingShowsTheTicksThatFitFromTheFirst)
{
    ZoomChart f;
    GrafonValueAxis* x = f.h.axis(0);
    x->m_minTickSpacing = 50;
    x->fitZoomByMinTickSpacing(NRect{{0, 0}, {500, 300}}, 0, 0);
    f.h.frame();
    // zoomToRegion(0, 9) on 0..100.
    EXPECT_NEAR(f.viewport->directionalZoom().x, 100.0 / 9, 1e-4);
    EXPECT_NEAR(f.viewport->pivot().x, 0.045, 1e-6);

    // A vertical axis measures the height; a spacing below 1 does nothing.
    GrafonValueAxis* y = f.h.axis(2);
    y->m_minTickSpacing = 30;
    y->fitZoomByMinTickSpacing(NRect{{0, 0}, {500, 300}}, 0, 0);
    f.h.frame();
    EXPECT_NEAR(f.viewport->directionalZoom().y, 100.0 / 9, 1e-4);
    y->m_minTickSpacing = 0.5f;
    y->fitZoomByMinTickSpacing(NRect{{0, 0}, {500, 600}}, 0, 0);
    f.h.frame();
    EXPECT_NEAR(f.viewport->directionalZoom().y, 100.0 / 9, 1e-4);
}

TEST(AxisZoom, RadiusLabelsSitOutsideTheCircleThroughTheirTick)
{
    struct Case {
        const char* name;
        NPoint tick;
        NSize label;
        NPoint middle; // where the label's middle lands
    };
    const NPoint centre{100, 100};
    const Case cases[] = {
        // u = (0, -1): the middle at L + hh + 5 = 40 + 10 + 5 from the centre.
        {"above", {100, 60}, {30, 20}, {100, 45}},
        // u = (1, 0): L + hw + 5.
        {"right", {140, 100}, {30, 20}, {160, 100}},
        {"left", {60, 100}, {30, 20}, {40, 100}},
        // On the centre: centred there (no direction to move along).
        {"on the centre", {100, 100}, {30, 20}, {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NPoint topLeft = GrafonRadiusProjectionOrigin::labelTopLeft(c.tick, centre, c.label, NPoint{0, 0});
        EXPECT_NEAR(topLeft.x + c.label.width / 2, c.middle.x, 1e-9);
        EXPECT_NEAR(topLeft.y + c.label.height / 2, c.middle.y, 1e-9);
    }
    // A wide label close to the centre, on a diagonal: the circle does not
    // reach its corner; the label still lands at a finite place outside.
    const NPoint near =
        GrafonRadiusProjectionOrigin::labelTopLeft(NPoint{101, 101}, centre, NSize{100, 10}, NPoint{7, 3});
    EXPECT_TRUE(std::isfinite(near.x) && std::isfinite(near.y));
    EXPECT_GT(near.x + 50 - 7, 100);
    EXPECT_GT(near.y + 5 - 3, 100);
}

TEST(AzimuthLabels, MoveLeftByTheWholeShiftUpToHalfATurnAndLessBeyond)
{
    struct Case {
        float angle;
        float shift;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {{0, 12},
                          {pi / 2, 12},
                          {pi, 12},
                          {1.5f * pi, 0},
                          {1.75f * pi, 0},
                          {-0.5f * pi, 0},
                          {1.9f * pi, 12 * std::cos(0.2f * pi)}};
    for (const Case& c : cases)
        EXPECT_NEAR(GrafonAzimuthProjectionOrigin::shiftForAngle(c.angle, 12), c.shift, 1e-3) << c.angle;
}

namespace axiszoomtests {

// A 400 x 300 pixel scene shown at (100, 50): scene units are pixels, y up.
const NRect kPolarBounds{{0, 0}, {400, 300}};
const NRect kPolarViewport{{100, 50}, {400, 300}};
const NTransform kPolarPixels = NTransform::makeOrtho(0, 400, 0, 300, -1, 1);

// A polar label's projection of the render manager, holding a label and
// placing it at fractional points.
template <class T> NSmartPtr<T> polarProjection(NGLRenderManager* manager)
{
    NSmartPtr<T> projection = manager->createGLObject<T>();
    projection->addSubObjectNonatomic(manager->createGLObject<NGLSceneObject>());
    projection->setPixelRoundingMask(0);
    return projection;
}

// The render side's prepare of `origin` placed at `tick` from a polar
// centre at (200, 150).
void preparePolarOrigin(NGLRenderManager* manager, NGLProjectionOrigin* origin, NPoint tick,
                        NObject* userInfo = nullptr)
{
    origin->setTransform(NTransform::makeTranslation(float(tick.x), float(tick.y), 0));
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
    NSmartPtr<NGLPrepareInfo> info =
        NGLPrepareInfo::prepareInfo(NTransform::makeTranslation(200, 150, 0), kPolarPixels, NTransform(),
                                    kPolarViewport, kPolarBounds, 0, false, false, 1, NPoint{0, 0});
    info->userInfo = userInfo;
    origin->prepare(info);
}

} // namespace axiszoomtests

// The radius projection makes a radius origin that moves it to the label's
// top-left corner, straight out from the centre, or onto the centre for a
// tick there, and only inside the frame when told so.
TEST(PolarLabelProjections, TheRadiusOriginMovesItsProjectionToTheLabelOutsideItsTick)
{
    using namespace axiszoomtests;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    struct Case {
        const char* name;
        NPoint tick; // from the centre, scene points
        NSize label;
        bool insideOnly;
        bool shown;
        NPoint topLeft; // in viewport points, viewport origin included
    };
    const Case cases[] = {
        // u = (0, -1): the middle at L + hh + 5 = 40 + 10 + 5 from the centre.
        {"above", {0, -40}, {30, 20}, false, true, {200 - 15 + 100, 150 - 55 - 10 + 50}},
        {"right", {40, 0}, {30, 20}, false, true, {200 + 60 - 15 + 100, 150 - 10 + 50}},
        // On the centre the label's middle is the centre.
        {"on the centre", {0, 0}, {30, 20}, false, true, {200 - 15 + 100, 150 - 10 + 50}},
        // The circle through the tick does not reach a wide label's corner:
        // the label starts where its corner lies on the ray.
        {"wide label near the centre", {1, 1}, {100, 10}, false, true, {281.0355, 226.0355}},
        {"inside the frame", {0, -40}, {30, 20}, true, true, {285, 135}},
        // The label's corner at x 485 lies right of the 400-wide frame.
        {"past the frame's edge", {180, 0}, {30, 20}, true, false, {0, 0}},
        {"past the edge, not clipped", {180, 0}, {30, 20}, false, true, {200 + 200 - 15 + 100, 140 + 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonRadiusProjection> projection = polarProjection<GrafonRadiusProjection>(manager);
        GrafonRadiusProjectionOrigin* origin = projection->radiusOrigin();
        ASSERT_NE(origin, nullptr);
        origin->m_labelSize = c.label;
        origin->setOnlyInsideFrame(c.insideOnly);
        preparePolarOrigin(manager, origin, c.tick);
        EXPECT_EQ(projection->visibleNonatomic(), c.shown);
        if (!c.shown)
            continue;
        const NTransform& t = projection->transformNonatomic();
        EXPECT_NEAR(t.m[12], c.topLeft.x, 1e-3);
        EXPECT_NEAR(t.m[13], c.topLeft.y, 1e-3);
        EXPECT_TRUE(std::isfinite(t.m[12]) && std::isfinite(t.m[13]));
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// The azimuth projection makes an azimuth origin that moves it left by the
// label shift, less as the wheel's turn brings the far side round.
TEST(PolarLabelProjections, TheAzimuthOriginMovesItsProjectionLeftAsTheWheelSays)
{
    using namespace axiszoomtests;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    const float pi = 3.14159265f;
    struct Case {
        const char* name;
        bool wheel;
        float angle;
        float shift;
    };
    const Case cases[] = {
        {"no wheel", false, 0, 12},
        {"half a turn", true, pi, 12},
        {"three quarters", true, 1.5f * pi, 0},
        {"nearly round", true, 1.9f * pi, 12 * std::cos(0.2f * pi)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonAzimuthProjection> projection = polarProjection<GrafonAzimuthProjection>(manager);
        GrafonAzimuthProjectionOrigin* origin = projection->azimuthOrigin();
        ASSERT_NE(origin, nullptr);
        origin->m_labelShift = 12;
        NSmartPtr<GrafonWheelInfo> wheel = c.wheel ? GrafonWheelInfo::wheelInfo(false, 1, c.angle, false) : nullptr;
        preparePolarOrigin(manager, origin, NPoint{30, 100}, wheel);
        ASSERT_TRUE(projection->visibleNonatomic());
        const NTransform& t = projection->transformNonatomic();
        EXPECT_NEAR(t.m[12], 100 + 230 - c.shift, 1e-3);
        EXPECT_NEAR(t.m[13], 50 + 250, 1e-3);
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// Each new origin replaces the one before, which no longer moves the
// projection; without a render manager there is none.
TEST(PolarLabelProjections, ANewOriginReplacesThePreviousOne)
{
    using namespace axiszoomtests;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    NSmartPtr<GrafonRadiusProjection> radius = polarProjection<GrafonRadiusProjection>(manager);
    NSmartPtr<NGLProjectionOrigin> first = radius->origin();
    NSmartPtr<NGLProjectionOrigin> second = radius->createOrigin();
    EXPECT_NE(NQueryClass<GrafonRadiusProjectionOrigin>(second.get()), nullptr);
    EXPECT_EQ(radius->origin(), second.get());
    EXPECT_TRUE(first->projected.isEmpty());

    NSmartPtr<GrafonAzimuthProjection> azimuth = polarProjection<GrafonAzimuthProjection>(manager);
    NSmartPtr<NGLProjectionOrigin> kept = azimuth->origin();
    azimuth->createOrigin();
    EXPECT_NE(azimuth->azimuthOrigin(), nullptr);
    EXPECT_TRUE(kept->projected.isEmpty());

    EXPECT_EQ(NNew<GrafonRadiusProjection>()->createOrigin().get(), nullptr);
    EXPECT_EQ(NNew<GrafonAzimuthProjection>()->createOrigin().get(), nullptr);
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// The spacing is the widest label plus half the font size: longer labels,
// on category and value axes alike, ask for more room.
TEST(AxisZoom, TheOptimalTickSpacingGrowsWithTheWidestLabel)
{
    drawertest::DrawerHarness h;
    GrafonValueAxis* x = h.axis(0);
    x->setFont(NFont::systemFontOfSize(20));
    auto spacing = [&](std::initializer_list<const char*> texts) {
        NSmartPtr<NMutableArray> ticks = NMutableArray::mutableArray();
        for (const char* text : texts)
            ticks->addObject(NString::stringWithUTF8String(text));
        x->m_ticks = ticks;
        x->calcOptimalMinTickSpacing();
        return x->m_minTickSpacing;
    };
    const float narrow = spacing({"a", "b"});
    const float wide = spacing({"a", "a much longer label"});
    EXPECT_GT(narrow, 10) << "at least half the font size";
    EXPECT_GT(wide, narrow + 50);
    EXPECT_EQ(wide, std::round(wide));

    x->m_ticks = nullptr;
    x->m_max = 1;
    x->calcOptimalMinTickSpacing();
    const float small = x->m_minTickSpacing;
    x->m_max = 1000000;
    x->calcOptimalMinTickSpacing();
    EXPECT_GT(x->m_minTickSpacing, small);
}
