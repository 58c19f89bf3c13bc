// Value-axis marks: the values per time index and their interpolation on
// the render side, the frames that marks on one axis keep clear of each
// other, their placement on an axis (pin, tick, origin, text), the series
// marks' binding on both threads, the series point they follow in view and
// the frames they take on their axis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnSeries.h"
#include "GrafonPoint.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisMark.h"
#include "GrafonValueAxisSeriesMark.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NFont.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "TestSupport.h"

namespace axismarktests {

NRect rectAt(double x, double y, double w, double h) { return NRect{{x, y}, {w, h}}; }

bool meetsAny(const NRect& rect, const std::vector<NRect>& frames)
{
    for (const NRect& frame : frames)
        if (NRectIntersectsNRect(rect, frame))
            return true;
    return false;
}

// Moves what the main thread posted to the render side.
void applyPosted(NGLRenderManager* manager)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

// States of (x, y) points, and the raw pointers the rule takes.
struct States {
    std::vector<NSmartPtr<GrafonPointState>> held;
    std::vector<GrafonPointState*> states;
    States(std::initializer_list<std::pair<double, double>> points)
    {
        for (const auto& p : points) {
            held.push_back(GrafonPointState::pointState(p.first, p.second));
            states.push_back(held.back().get());
        }
    }
};

// A chart laid out on a 400 x 300 frame in 2D, its X axis zoomed to
// [20, 70] of its data range [0, 100]; the other axes show [0, 100].
struct ZoomedChart {
    drawertest::DrawerHarness h;
    ZoomedChart()
    {
        for (GrafonValueAxisKind kind = 0; kind < 6; ++kind) {
            h.axis(kind)->m_dataMin = 0;
            h.axis(kind)->m_dataMax = 100;
        }
        h.chart->setFrame(NRect{{0, 0}, {400, 300}});
        h.chart->layout();
        h.frame();
        for (GrafonValueAxisKind kind = 0; kind < 4; ++kind) {
            h.axis(kind)->m_length = 1;
            h.axis(kind)->updateAtomicCache();
        }
        h.axis(0)->zoomToRegion(20, 70, 0, 0);
        h.frame();
    }
};

} // namespace axismarktests

using axismarktests::rectAt;

TEST(ValueAxisMark, ValuesInterpolateBetweenTimeIndicesAndCountAsZeroBeyond)
{
    NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
    mark->setValue(10, 0);
    mark->setValue(20, 1);
    struct Row {
        double timeIndex;
        double value;
    };
    const Row rows[] = {{0, 10}, {0.5, 15}, {1.0, 20}, {1.5, 10}, {2, 0}, {7.25, 0}, {0.25, 12.5}};
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(mark->valueAtTimeIndexNonatomic(row.timeIndex), row.value) << row.timeIndex;
    EXPECT_EQ(mark->value(1), 20);
    EXPECT_EQ(mark->value(2), 0);
}

TEST(ValueAxisMark, SetValueBeyondTheValuesFillsTheGapWithZeros)
{
    NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
    mark->setValue(5, 3);
    EXPECT_EQ(mark->values(), (std::vector<double>{0, 0, 0, 5}));
    ASSERT_NE(mark->renderValuesNonatomic(), nullptr);
    EXPECT_EQ(mark->renderValuesNonatomic()->count(), 4u);
    EXPECT_EQ(mark->valueNonatomic(3), 5);
    EXPECT_EQ(mark->valueNonatomic(0), 0);
    EXPECT_EQ(mark->valueNonatomic(4), 0);
}

TEST(ValueAxisMark, AnOverlappingFrameMovesBesideTheFirstOnItsOwnSide)
{
    struct Row {
        const char* what;
        bool alongY;
        NRect second;
        NRect expected;
    };
    // The first frame is 40 wide and 20 high at (100, 100).
    const Row rows[] = {
        {"X, ahead", false, rectAt(120, 105, 40, 20), rectAt(140, 105, 40, 20)},
        {"X, behind", false, rectAt(90, 95, 40, 20), rectAt(60, 95, 40, 20)},
        {"Y, ahead", true, rectAt(110, 110, 40, 20), rectAt(110, 120, 40, 20)},
        {"Y, behind", true, rectAt(95, 95, 40, 20), rectAt(95, 80, 40, 20)},
        {"clear of it", false, rectAt(300, 100, 40, 20), rectAt(300, 100, 40, 20)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<NRect> taken;
        const NRect first = GrafonValueAxisMark::nonOverlappingFrame(rectAt(100, 100, 40, 20), taken, row.alongY);
        EXPECT_EQ(first.origin.x, 100);
        const NRect placed = GrafonValueAxisMark::nonOverlappingFrame(row.second, taken, row.alongY);
        EXPECT_EQ(placed.origin.x, row.expected.origin.x);
        EXPECT_EQ(placed.origin.y, row.expected.origin.y);
        EXPECT_EQ(placed.size.width, row.expected.size.width);
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_FALSE(NRectIntersectsNRect(taken[0], taken[1]));
    }
}

TEST(ValueAxisMark, FramesBlockedOnBothSidesMergeAndEndEvenAFloatStepApart)
{
    // Three frames in a row along X with edges one float step apart: every
    // shifted try meets a neighbour, so the frames merge; the mark ends up
    // past the merged run, on the side of its own position.
    const float step = std::nextafter(50.0f, 100.0f) - 50.0f;
    std::vector<NRect> taken = {rectAt(0, 0, 50, 20), rectAt(50 + step, 0, 50, 20), rectAt(100 + 2 * step, 0, 50, 20)};
    const std::vector<NRect> before = taken;
    const NRect placed = GrafonValueAxisMark::nonOverlappingFrame(rectAt(60, 5, 50, 20), taken, false);
    EXPECT_FALSE(axismarktests::meetsAny(placed, before));
    EXPECT_GE(placed.origin.x, 150);
    EXPECT_EQ(taken.size(), 4u);
}

TEST(ValueAxisSeriesMark, BindingIsStoredWithoutAManagerAndReadBackThroughTheOpenTransaction)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    NSmartPtr<GrafonValueAxisSeriesMark> loose = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    EXPECT_EQ(loose->series(), nullptr);
    EXPECT_TRUE(loose->preventOverlapping());
    loose->setSeries(series);
    loose->setPreventOverlapping(false);
    EXPECT_EQ(loose->series(), series.get());
    EXPECT_FALSE(loose->preventOverlapping());
    EXPECT_EQ(loose->seriesNonatomic(), series.get());

    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    {
        NSmartPtr<GrafonValueAxisSeriesMark> mark = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
        mark->setRenderManager(manager);
        // The defaults answer through the render side's getter.
        EXPECT_EQ(mark->series(), nullptr);
        EXPECT_TRUE(mark->preventOverlapping());
        mark->setSeries(series);
        mark->setPreventOverlapping(false);
        // Seen at once on the main thread, on the render side only after
        // the commit.
        EXPECT_EQ(mark->series(), series.get());
        EXPECT_FALSE(mark->preventOverlapping());
        EXPECT_EQ(mark->seriesNonatomic(), nullptr);
        EXPECT_TRUE(mark->preventOverlappingNonatomic());
        axismarktests::applyPosted(manager);
        EXPECT_EQ(mark->seriesNonatomic(), series.get());
        EXPECT_FALSE(mark->preventOverlappingNonatomic());
        EXPECT_EQ(mark->getValueForProp(GrafonValueAxisSeriesMarkSeriesPropKey).get(), series.get());
        NSmartPtr<NNumber> prevent =
            NQueryClass<NNumber>(mark->getValueForProp(GrafonValueAxisSeriesMarkPreventOverlappingPropKey).get());
        ASSERT_TRUE(prevent);
        EXPECT_FALSE(prevent->boolValue());
        // Unbinding posts a null that reads back as none.
        mark->setSeries(nullptr);
        EXPECT_EQ(mark->series(), nullptr);
        axismarktests::applyPosted(manager);
        EXPECT_EQ(mark->seriesNonatomic(), nullptr);
        // The mark's own keys still reach the mark (its value is the
        // series', read below).
        mark->setValue(4, 1);
        axismarktests::applyPosted(manager);
        EXPECT_EQ(mark->GrafonValueAxisMark::valueNonatomic(1), 4);
    }
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// The point a series mark follows: nearest to the start of the first axis'
// visible range (to its end on SY and SZ), among the points inside both
// ranges; on a swapped chart Y is the first axis and the ends of SX and SY
// change. Ties keep the earlier point; with no point in view the first
// point stands.
TEST(ValueAxisSeriesMark, FollowsThePointInViewNearestToItsEndOfTheRange)
{
    // X in view over [20, 70], Y over [0, 100]; the second point lies
    // outside the Y range, the third and fourth tie at x = 40.
    const axismarktests::States points{{10, 5}, {25, 150}, {40, 40}, {40, 41}, {55, 55}, {68, 68}, {90, 90}};
    const GrafonValueAxisRange x{20, 70}, y{0, 100};
    struct Row {
        const char* what;
        int32_t kind;
        bool swapped;
        int64_t followed;
    };
    const Row rows[] = {
        {"Y: smallest X in view, the earlier of a tie", 2, false, 2},
        {"SY: largest X in view", 3, false, 5},
        {"X", 0, false, 2},
        {"SX", 1, false, 2},
        {"SZ: largest", 5, false, 5},
        {"swapped Y: smallest Y", 2, true, 2},
        {"swapped SY: smallest Y", 3, true, 2},
        {"swapped SX: largest Y", 1, true, 5},
        {"radius", 7, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const GrafonValueAxisRange first = row.swapped ? y : x, second = row.swapped ? x : y;
        EXPECT_EQ(GrafonValueAxisSeriesMark::followedPoint(points.states, row.kind, row.swapped, first, second),
                  row.followed);
    }
    // Nothing in view: the first point; no points: none.
    EXPECT_EQ(GrafonValueAxisSeriesMark::followedPoint(points.states, 2, false, {200, 300}, y), 0);
    EXPECT_EQ(GrafonValueAxisSeriesMark::followedPoint({}, 2, false, x, y), -1);
}

// Through a chart: the marks on Y and SY read the visible ranges of the
// series' axes on the render side and show the followed point's Y; a
// hidden series shows 0.
TEST(ValueAxisSeriesMark, OnAChartItShowsTheFollowedPointsValueAndZeroForAHiddenSeries)
{
    axismarktests::ZoomedChart f;
    const GrafonValueAxisRange xRange = f.h.axis(0)->visibleValuesRangeNonatomic();
    ASSERT_NEAR(xRange.minimum, 20, 1e-3);
    ASSERT_NEAR(xRange.maximum, 70, 1e-3);
    const GrafonValueAxisRange yRange = f.h.axis(2)->visibleValuesRangeNonatomic();
    ASSERT_LE(yRange.minimum, 0);
    ASSERT_GE(yRange.maximum, 100);

    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    for (const auto& p : std::vector<std::pair<double, double>>{{10, 5}, {30, 33}, {50, 52}, {65, 64}, {90, 91}})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(p.first, p.second)));
    NSmartPtr<GrafonValueAxisSeriesMark> onY = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    NSmartPtr<GrafonValueAxisSeriesMark> onSY = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    // Without an axis the mark has no chart to read: 0.
    onY->setSeries(series);
    EXPECT_EQ(onY->valueNonatomic(0), 0);
    f.h.axis(2)->addMark(onY);
    f.h.axis(3)->addMark(onSY);
    // Added to an axis, the mark is attached: the binding goes through
    // the transaction.
    onSY->setSeries(series);
    axismarktests::applyPosted(f.h.manager);
    EXPECT_EQ(onY->valueNonatomic(0), 33);
    EXPECT_EQ(onSY->valueNonatomic(0), 64);
    // Between time indices the single state holds.
    EXPECT_EQ(onY->valueAtTimeIndexNonatomic(0.5), 33);
    series->setVisible(false);
    EXPECT_EQ(onY->valueNonatomic(0), 0);
    EXPECT_EQ(onSY->valueNonatomic(0), 0);
    f.h.axis(2)->removeAllMarks();
    f.h.axis(3)->removeAllMarks();
}

// Series marks placed on one axis in a frame: the second, overlapping the
// first, moves beside it on the side of its own position; a mark that lets
// others overlap keeps its frame; the axis' frames start empty each frame.
TEST(ValueAxisSeriesMark, FramesOfSeriesMarksOnOneAxisKeepClearOfEachOther)
{
    axismarktests::ZoomedChart f;
    GrafonValueAxis* y = f.h.axis(2);
    NSmartPtr<GrafonValueAxisSeriesMark> first = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    NSmartPtr<GrafonValueAxisSeriesMark> second = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    NSmartPtr<GrafonValueAxisSeriesMark> loose = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    loose->setPreventOverlapping(false);
    for (GrafonValueAxisSeriesMark* mark : {first.get(), second.get(), loose.get()})
        y->addMark(mark);
    struct Row {
        const char* what;
        double secondY;
        double placedY;
    };
    // The first bubble spans y 100 to 120 (Y marks move along Y).
    const Row rows[] = {{"below it in y: moved past its far edge", 110, 120},
                        {"above it in y: moved before its near edge", 95, 80},
                        {"clear of it", 200, 200}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        y->m_markFrames.clear();
        first->applyFrameNonatomic(rectAt(10, 100, 40, 20));
        second->applyFrameNonatomic(rectAt(12, row.secondY, 40, 20));
        EXPECT_EQ(first->frameNonatomic().origin.y, 100);
        EXPECT_EQ(second->frameNonatomic().origin.y, row.placedY);
        EXPECT_EQ(second->frameNonatomic().origin.x, 12);
        loose->applyFrameNonatomic(rectAt(10, 105, 40, 20));
        EXPECT_EQ(loose->frameNonatomic().origin.y, 105);
        EXPECT_EQ(y->m_markFrames.size(), 2u);
    }
    y->removeAllMarks();
}

// The tick's place beside the bubble by axis kind, with the bubble at
// (10, 20) of 40 x 16, a tick 2 wide, a border 4 wide and a shift of 3.
TEST(ValueAxisMark, TheTickSitsOnTheAxisSideOfTheBubble)
{
    struct Row {
        int32_t kind;
        bool in3D;
        double x, y;
    };
    const Row rows[] = {
        {0, false, 10 + 19, 20 + 16 + 3 + 2}, // below, moved onto the border
        {0, true, 10 + 19, 20 + 16 + 3},
        {1, false, 10 + 19, 20 + 16 + 3},
        {2, false, 10 + 40 + 3 + 2, 20 + 7},
        {2, true, 10 + 40 + 3, 20 + 7},
        {3, false, 10 + 40 + 3, 20 + 7},
        {4, false, 10 - 3, 20 + 7},
        {5, true, 10 - 3, 20 + 7},
        {6, false, 10, 20},
        {7, false, 10, 20},
    };
    for (const Row& row : rows) {
        const NPoint at = GrafonValueAxisMark::tickPosition(row.kind, rectAt(10, 20, 40, 16), 2, 4, 3, row.in3D);
        EXPECT_EQ(at.x, row.x) << row.kind << (row.in3D ? " 3D" : "");
        EXPECT_EQ(at.y, row.y) << row.kind << (row.in3D ? " 3D" : "");
    }
}

// Placed on an axis: the mark becomes the axis', its bubble hangs under
// the chart's tooltip tree and its origin in the axis' scene, its pin
// points at the axis, a shown tick keeps the bubble at least its outer
// length away, and the origin's position is the value on the axis'
// direction from the axis origin. Removing the mark takes it out.
TEST(ValueAxisMark, AnAxisPlacesItsMarkWithThePinTowardsItAndItsOriginAtTheValue)
{
    axismarktests::ZoomedChart f;
    struct Row {
        GrafonValueAxisKind kind;
        int32_t pin;
        bool tickShown;
        float offset;
        float ticksOffset;
    };
    // The tick is 10 long, drawn outward: its outer length is 10.
    const Row rows[] = {{0, 4, false, 6, 6}, {1, 3, true, 6, 10}, {2, 2, true, 12, 12}, {3, 1, false, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        GrafonValueAxis* axis = f.h.axis(row.kind);
        NSmartPtr<NGLSceneObject> scene = f.h.manager->createDefaultGLObject<NGLSceneObject>();
        axis->m_stuffScene = scene;
        axis->m_origin = NVector(0.25f, 0.5f, 0, 1);
        NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
        mark->setValue(40, 0);
        mark->tick()->setVisible(row.tickShown);
        axis->addMark(mark);
        axis->addAxisMark(mark, row.offset, false, NVector(0, -1, 0, 0), NVector(0, 0, 0, 1), 0, false);
        axismarktests::applyPosted(f.h.manager);
        EXPECT_EQ(mark->axis(), axis);
        EXPECT_EQ(mark->parent().get(), static_cast<NGLSceneObject*>(f.h.chart->tooltipHolder()));
        ASSERT_NE(mark->origin(), nullptr);
        EXPECT_EQ(mark->origin()->parent().get(), scene.get());
        EXPECT_EQ(int32_t(mark->arrowOrientation()), row.pin);
        EXPECT_EQ(mark->ticksOffsetNonatomic(), row.ticksOffset);
        EXPECT_EQ(mark->tickModelNonatomic() != nullptr, row.tickShown);
        EXPECT_EQ(mark->tickWidthNonatomic(), row.tickShown ? mark->tick()->m_thickness : 0);

        NVector position(0, 0, 0, 1);
        double value = 0;
        mark->obtainPositionNonatomic(position, value);
        EXPECT_EQ(value, 40);
        const double along = axis->resolveCoordinateNonatomic(40);
        const bool onX = row.kind < 2;
        EXPECT_NEAR(position.x, 0.25 + (onX ? along : 0), 1e-6);
        EXPECT_NEAR(position.y, 0.5 + (onX ? 0 : along), 1e-6);
        EXPECT_EQ(position.z, 0);

        axis->removeMark(mark);
        EXPECT_EQ(mark->axis(), nullptr);
        EXPECT_EQ(mark->parent(), nullptr);
        EXPECT_EQ(mark->origin()->parent(), nullptr);
        axis->m_stuffScene = nullptr;
    }
}

// Without its own text the mark shows its value's text, taken again in
// each prepare; with a text of its own it keeps that.
TEST(ValueAxisMark, PrepareShowsTheValuesTextUnlessTheMarkHasItsOwn)
{
    axismarktests::ZoomedChart f;
    GrafonValueAxis* axis = f.h.axis(2);
    NSmartPtr<NGLSceneObject> scene = f.h.manager->createDefaultGLObject<NGLSceneObject>();
    axis->m_stuffScene = scene;
    NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
    mark->setValue(30, 0);
    axis->addMark(mark);
    axis->addAxisMark(mark, 0, false, NVector(-1, 0, 0, 0), NVector(0, 0, 0, 1), 0, false);
    axismarktests::applyPosted(f.h.manager);
    const NRect viewport{{0, 0}, {400, 300}};
    NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), viewport,
                                                                 viewport, 0, false, false, 1, NPoint{0, 0});
    mark->prepare(info);
    ASSERT_NE(mark->text(), nullptr);
    EXPECT_EQ(std::string(mark->text()->UTF8String()),
              std::string(axis->doubleToString(30, axis->m_step)->UTF8String()));
    mark->setValue(45, 0);
    axismarktests::applyPosted(f.h.manager);
    mark->prepare(info);
    EXPECT_EQ(std::string(mark->text()->UTF8String()),
              std::string(axis->doubleToString(45, axis->m_step)->UTF8String()));
    mark->setText(testsupport::str("target"));
    axismarktests::applyPosted(f.h.manager);
    mark->prepare(info);
    EXPECT_EQ(std::string(mark->text()->UTF8String()), "target");
    axis->removeAllMarks();
    axis->m_stuffScene = nullptr;
}

// Placed by their origins on a Y axis in one frame, a second series mark
// at the same point as the first moves past it along Y; a plain mark keeps
// the tooltip's frame.
TEST(ValueAxisSeriesMark, PlacedAtTheSamePointTheSecondMarkMovesPastTheFirst)
{
    axismarktests::ZoomedChart f;
    GrafonValueAxis* y = f.h.axis(2);
    NSmartPtr<NGLSceneObject> scene = f.h.manager->createDefaultGLObject<NGLSceneObject>();
    y->m_stuffScene = scene;
    NSmartPtr<GrafonValueAxisSeriesMark> first = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    NSmartPtr<GrafonValueAxisSeriesMark> second = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    NSmartPtr<GrafonValueAxisMark> plain = GrafonValueAxisMark::valueAxisMark();
    for (GrafonValueAxisMark* mark : {static_cast<GrafonValueAxisMark*>(first.get()),
                                      static_cast<GrafonValueAxisMark*>(second.get()), plain.get()}) {
        y->addMark(mark);
        y->addAxisMark(mark, 0, false, NVector(-1, 0, 0, 0), NVector(0, 0, 0, 1), 0, false);
        mark->setText(testsupport::str("12.5"));
        mark->setAlwaysInsidePlotArea(false);
    }
    axismarktests::applyPosted(f.h.manager);
    y->m_markFrames.clear();
    const NVector point(100, 150, 0, 1);
    first->projectToPoint(first->origin(), point);
    second->projectToPoint(second->origin(), point);
    plain->projectToPoint(plain->origin(), point);
    const NRect a = first->frameNonatomic(), b = second->frameNonatomic(), c = plain->frameNonatomic();
    ASSERT_GT(a.size.height, 0);
    EXPECT_EQ(y->m_markFrames.size(), 2u);
    EXPECT_FALSE(NRectIntersectsNRect(a, b));
    EXPECT_EQ(b.origin.x, a.origin.x);
    EXPECT_NE(b.origin.y, a.origin.y);
    EXPECT_TRUE(b.origin.y == a.origin.y + a.size.height || b.origin.y == a.origin.y - b.size.height);
    EXPECT_EQ(c.origin.y, a.origin.y) << "a plain mark keeps the tooltip's frame";
    y->removeAllMarks();
    y->m_stuffScene = nullptr;
}

// The bubble's frame goes to device pixels: the origin to the nearest
// pixel, halves away from zero, the size truncated to whole points. A
// content scale not yet known (0) counts as 1 instead of sending the
// frame to NaN, which would slip through every overlap test.
TEST(ValueAxisMark, FramesRoundToDevicePixelsHalvesAwayFromZero)
{
    struct Row {
        NRect frame;
        float scale;
        NRect rounded;
    };
    const Row rows[] = {
        {rectAt(10.3, 20.74, 40.9, 18.2), 2, rectAt(10.5, 20.5, 40, 18)},
        {rectAt(-10.25, -3.75, 12.99, 7.5), 2, rectAt(-10.5, -4, 12, 7)},
        {rectAt(10.5, 0.49, 3, 3), 1, rectAt(11, 0, 3, 3)},
        {rectAt(-10.5, -0.5, 3, 3), 1, rectAt(-11, -1, 3, 3)},
        {rectAt(5.2, 1.7, 9.9, 9.9), 3, rectAt(16 / 3.0, 5 / 3.0, 9, 9)},
        {rectAt(7.2, 3.5, 4.5, 2.5), 0, rectAt(7, 4, 4, 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        const NRect r = GrafonValueAxisMark::roundedFrame(row.frame, row.scale);
        EXPECT_DOUBLE_EQ(r.origin.x, row.rounded.origin.x);
        EXPECT_DOUBLE_EQ(r.origin.y, row.rounded.origin.y);
        EXPECT_EQ(r.size.width, row.rounded.size.width);
        EXPECT_EQ(r.size.height, row.rounded.size.height);
    }
}

// Placed about a point, the bubble is as wide as its measured content less
// the half font size of slack the measuring keeps for text, but never
// narrower than its two corners and the pin; with a tick it keeps the
// tick's outer length from the axis and moves half the tick's width along
// the axis (X on X axes, Y on the others).
TEST(ValueAxisMark, ProjectedTheBubbleDropsTheTextSlackKeepsItsCornersAndMakesRoomForTheTick)
{
    axismarktests::ZoomedChart f;
    struct Row {
        GrafonValueAxisKind kind;
        const char* text;
        float radius;
        bool tick;
        bool cornersWin;
    };
    const Row rows[] = {
        {2, "1", 30, false, true},   {2, "1234567.5", 2, false, false}, {2, "1234567.5", 2, true, false},
        {0, "12.5", 2, true, false}, {3, "12.5", 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " on kind " + std::to_string(row.kind));
        GrafonValueAxis* axis = f.h.axis(row.kind);
        NSmartPtr<NGLSceneObject> scene = f.h.manager->createDefaultGLObject<NGLSceneObject>();
        axis->m_stuffScene = scene;
        NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
        mark->tick()->setVisible(row.tick);
        mark->tick()->m_thickness = 3;
        axis->addMark(mark);
        axis->addAxisMark(mark, 0, false, NVector(-1, 0, 0, 0), NVector(0, 0, 0, 1), 0, false);
        mark->setFont(NFont::systemFontOfSize(12));
        mark->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        mark->setBorderRadius(row.radius);
        mark->setText(testsupport::str(row.text));
        mark->setAlwaysInsidePlotArea(false);
        axismarktests::applyPosted(f.h.manager);
        mark->setContentScaleNonatomic(2);

        const NVector point(100.25, 150.25, 0, 1);
        mark->projectToPoint(mark->origin(), point);
        const NSize content = mark->contentSizeNonatomic();
        const NSize pin = mark->pinSizeNonatomic();
        ASSERT_NE(mark->scaledFontNonatomic(), nullptr);
        ASSERT_GT(pin.width, 0) << "a bubble with a background has a pin";
        const double corners = 2.0 * row.radius + pin.width;
        const double text = content.width - mark->scaledFontNonatomic()->size() / 4.0;
        EXPECT_EQ(corners > text, row.cornersWin);
        // The anchor keeps the ticks offset (the tick's outer length when
        // shown) from the axis, outwards.
        const double away = mark->ticksOffsetNonatomic();
        EXPECT_EQ(away, row.tick ? mark->tick()->outerLength() : 0);
        const NPoint anchor{point.x
                                + (row.kind == 2       ? -away
                                       : row.kind == 3 ? away
                                                       : 0),
                            point.y + (row.kind == 0 ? -away : 0)};
        NRect expected = mark->rectForArrowOrientation(mark->arrowOrientationNonatomic(), anchor,
                                                       NSize{std::max(corners, text), content.height});
        if (row.tick)
            (row.kind < 2 ? expected.origin.x : expected.origin.y) += 1.5;
        expected = GrafonValueAxisMark::roundedFrame(expected, 2);
        const NRect frame = mark->frameNonatomic();
        EXPECT_DOUBLE_EQ(frame.origin.x, expected.origin.x);
        EXPECT_DOUBLE_EQ(frame.origin.y, expected.origin.y);
        EXPECT_EQ(frame.size.width, expected.size.width);
        EXPECT_EQ(frame.size.height, expected.size.height);
        if (!row.cornersWin) {
            EXPECT_LT(frame.size.width, content.width) << "the slack is gone";
        }
        EXPECT_EQ(mark->lastPointNonatomic().x, point.x);
        EXPECT_TRUE(mark->shouldBeDisplayedNonatomic());
        axis->removeAllMarks();
        axis->m_stuffScene = nullptr;
    }
}

// Given to an axis, a mark gets the chart as its settings delegate, which
// attaches it with the sprite's look and the line effect for its tick;
// taken off (one or all), it lets go of the chart, which it may outlive.
TEST(ValueAxisMark, OnAnAxisTheMarkHasTheChartsLookAndTickEffectAndLetsGoOfTheChartWhenRemoved)
{
    axismarktests::ZoomedChart f;
    GrafonValueAxis* axis = f.h.axis(2);
    NSmartPtr<GrafonValueAxisMark> one = GrafonValueAxisMark::valueAxisMark();
    NSmartPtr<GrafonValueAxisMark> other = GrafonValueAxisMark::valueAxisMark();
    axis->addMark(one);
    axis->addMark(other);
    axismarktests::applyPosted(f.h.manager);
    NGLShaderRepo* repository = f.h.manager->shaderRepo();
    ASSERT_NE(repository, nullptr);
    for (GrafonValueAxisMark* mark : {one.get(), other.get()}) {
        EXPECT_EQ(mark->renderManager(), f.h.manager.get());
        EXPECT_EQ(mark->delegateChartSettings(), static_cast<MWChartSettingsDelegate*>(f.h.chart.get()));
        EXPECT_EQ(mark->tickEffectNonatomic(), repository->effectForKey(6).get());
        EXPECT_EQ(mark->effectNonatomic(), repository->effectForKey(3).get()) << "the sprite's textured effect";
        EXPECT_NE(mark->modelNonatomic(), nullptr);
    }
    axis->removeMark(one);
    axis->removeAllMarks();
    axismarktests::applyPosted(f.h.manager);
    EXPECT_EQ(one->delegateChartSettings(), nullptr);
    EXPECT_EQ(other->delegateChartSettings(), nullptr);
}

// In 3D the mark joins the axis' scene (its origin none), turned about X,
// Y and Z by the axis' label angles, with the pixel scale given; the
// chart's 3D flag shows it on the render side, and its prepare stands it
// at its value with the bubble about its own origin.
TEST(ValueAxisMark, In3DTheMarkJoinsTheAxisSceneTurnedLikeTheLabelsAndStandsAtItsValue)
{
    axismarktests::ZoomedChart f;
    GrafonValueAxis* axis = f.h.axis(2);
    NSmartPtr<NGLSceneObject> scene = f.h.manager->createDefaultGLObject<NGLSceneObject>();
    axis->m_stuffScene = scene;
    axis->m_labelsRotation = NVector(0.3f, -0.2f, 0.5f, 1);
    axis->m_origin = NVector(0.25f, 0, 0.75f, 1);
    NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
    mark->setValue(40, 0);
    mark->setFont(NFont::systemFontOfSize(12));
    axis->addMark(mark);
    axis->addAxisMark(mark, 0, false, NVector(0, 0, 1, 0), NVector(0, 0, 0, 1), 0.01f, true);
    axismarktests::applyPosted(f.h.manager);
    // What the mark's data posts for a chart drawn in 3D.
    mark->setValueForProp(NNumber::numberWithBool(true), GrafonValueAxisMarkIn3DPropKey);
    EXPECT_EQ(mark->parent().get(), scene.get());
    ASSERT_NE(mark->origin(), nullptr);
    EXPECT_EQ(mark->origin()->parent(), nullptr);
    EXPECT_FLOAT_EQ(mark->pixelScaleNonatomic(), 0.01f);
    const NTransform turn =
        NTransform::makeRotationX(0.3f) * NTransform::makeRotationY(-0.2f) * NTransform::makeRotationZ(0.5f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(mark->rotationNonatomic().m[i], turn.m[i], 1e-6) << i;
    EXPECT_TRUE(mark->shouldBeDisplayedNonatomic()) << "shown before any prepare places it";

    const NRect viewport{{0, 0}, {400, 300}};
    const NTransform parent = NTransform::makeTranslation(1, 2, 3);
    NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(parent, NTransform(), NTransform(), viewport, viewport,
                                                                 0, false, false, 1, NPoint{0, 0});
    const NTransform world = mark->prepare(info);
    NVector at(0, 0, 0, 1);
    world.transform(at);
    EXPECT_NEAR(at.x, 1 + 0.25, 1e-5);
    EXPECT_NEAR(at.y, 2 + axis->resolveCoordinateNonatomic(40), 1e-5);
    EXPECT_NEAR(at.z, 3 + 0.75, 1e-5);
    EXPECT_EQ(mark->lastPointNonatomic().x, 0);
    EXPECT_EQ(mark->lastPointNonatomic().y, 0);
    const NRect frame = mark->frameNonatomic();
    EXPECT_GT(frame.size.width, 0);
    EXPECT_LE(frame.origin.x + frame.size.width, 0) << "the pin at the origin, the bubble left of it";
    EXPECT_TRUE(mark->shouldBeDisplayedNonatomic());
    axis->removeAllMarks();
    axis->m_stuffScene = nullptr;
}

// In 3D each bubble is laid out about its own origin at its value, so the
// frames of marks at different values coincide without overlapping on
// screen: a series mark there keeps its frame and takes none on the axis.
TEST(ValueAxisSeriesMark, In3DFramesLaidOutAboutEachMarksOwnOriginAreNotMovedApart)
{
    axismarktests::ZoomedChart f;
    GrafonValueAxis* y = f.h.axis(2);
    NSmartPtr<NGLSceneObject> scene = f.h.manager->createDefaultGLObject<NGLSceneObject>();
    y->m_stuffScene = scene;
    NSmartPtr<GrafonValueAxisSeriesMark> low = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    NSmartPtr<GrafonValueAxisSeriesMark> high = GrafonValueAxisSeriesMark::valueAxisSeriesMark();
    for (GrafonValueAxisSeriesMark* mark : {low.get(), high.get()}) {
        y->addMark(mark);
        y->addAxisMark(mark, 0, false, NVector(0, 0, 1, 0), NVector(0, 0, 0, 1), 0.01f, true);
        mark->setText(testsupport::str("12.5"));
    }
    axismarktests::applyPosted(f.h.manager);
    for (GrafonValueAxisSeriesMark* mark : {low.get(), high.get()})
        mark->setValueForProp(NNumber::numberWithBool(true), GrafonValueAxisMarkIn3DPropKey);
    y->m_markFrames.clear();
    const NRect viewport{{0, 0}, {400, 300}};
    NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), viewport,
                                                                 viewport, 0, false, false, 1, NPoint{0, 0});
    low->prepare(info);
    high->prepare(info);
    const NRect a = low->frameNonatomic(), b = high->frameNonatomic();
    ASSERT_GT(a.size.width, 0);
    EXPECT_EQ(b.origin.x, a.origin.x);
    EXPECT_EQ(b.origin.y, a.origin.y);
    EXPECT_TRUE(y->m_markFrames.empty());
    y->removeAllMarks();
    y->m_stuffScene = nullptr;
}
