// The chart's crosshair: snapping dragged hairs to the ticks of their
// axes, the model of coloured halves, transitions asked for before the
// first layout, grabbing hairs with the pointer in 2D (and not in 3D), the
// delegate's view of a drag, and the target point the crosshair holds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ChartViewSupport.h"
#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonCrosshair.h"
#include "GrafonCrosshairDisplayer.h"
#include "GrafonLineDash.h"
#include "GrafonPoint.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSeries.h"
#include "GrafonSolidDrawer.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "GrafonValueAxis.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NGLSprite.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace crosshairtests {

using chartviewtest::EventChart;

// A 2D chart whose X and Y axes run from 0 to 100 in steps of 10, with a
// drawer (the crosshair's holder needs one).
struct CrosshairChart {
    EventChart c;
    GrafonCartesianSystem* system = c.chart->cartesianSystem();
    NSmartPtr<GrafonCrosshair> crosshair = GrafonCrosshair::crosshair();

    explicit CrosshairChart(bool withDrawer = true)
    {
        for (GrafonValueAxis* axis : {system->xAxis(), system->yAxis()}) {
            axis->m_min = 0;
            axis->m_max = 100;
            axis->m_step = 10;
            axis->m_hasOffset = false;
        }
        if (withDrawer) {
            NSmartPtr<GrafonSolidSeries> series = c.h.addSeries({{0, 1}});
            c.h.drawerFor<GrafonSolidDrawer>(series);
        }
        system->addCrosshair(crosshair);
    }
    // The screen point of chart values (x, y) on the primary axes.
    NPoint screenOf(double x, double y) const
    {
        return system->convertPointFromChartCoordsToScreenCoords(NVector(float(x), float(y), 0, 1), false, false,
                                                                 false);
    }
};

N_DECLARE_CLASSNAME(RecordingDelegate);

class RecordingDelegate
    : public NInheritsImplements1<RecordingDelegate, NObject, GrafonCrosshairDelegate, RecordingDelegate_className> {
public:
    void crosshairDidBeginMoving(GrafonCrosshair* crosshair) override { record("begin", crosshair); }
    void crosshairDidMove(GrafonCrosshair* crosshair) override { record("move", crosshair); }
    void crosshairDidEndMoving(GrafonCrosshair* crosshair) override { record("end", crosshair); }

    void record(const char* what, GrafonCrosshair* crosshair)
    {
        calls.push_back(what);
        xValues.push_back(crosshair->xHair()->m_value);
        interactionsWhenCalled.push_back(crosshair->chart()->viewport()->userInteractionsEnabled());
    }
    std::vector<std::string> calls;
    std::vector<double> xValues;
    std::vector<bool> interactionsWhenCalled;
};

N_DEFINE_CLASSNAME(RecordingDelegate);

N_DECLARE_CLASSNAME(TransitionRecordingCrosshair);

// Writes down each transition request and whether the displayer existed.
class TransitionRecordingCrosshair
    : public NInherits<TransitionRecordingCrosshair, GrafonCrosshair, TransitionRecordingCrosshair_className> {
public:
    void playTransition(float duration, float delay, bool reverse) override
    {
        calls.push_back(std::to_string(int(duration * 10)) + "/" + std::to_string(int(delay * 10))
                        + (reverse ? "r" : "f") + (displayer() ? " shown" : " queued"));
        GrafonCrosshair::playTransition(duration, delay, reverse);
    }
    std::vector<std::string> calls;
};

N_DEFINE_CLASSNAME(TransitionRecordingCrosshair);

struct SnapCase {
    const char* name;
    bool major;
    bool minor;
    bool axisHasOffset;
    double value;
    bool moved;
    double want;
};

} // namespace crosshairtests

using crosshairtests::CrosshairChart;
using crosshairtests::RecordingDelegate;
using crosshairtests::SnapCase;
using crosshairtests::TransitionRecordingCrosshair;

// An axis from 0 to 100 with a step of 10: the grid each flag and offset
// chooses, and the value each hair lands on.
TEST(CrosshairSnapping, ValuesLandOnTheGridTheFlagsAndOffsetChoose)
{
    const SnapCase cases[] = {
        {"major ticks", true, false, false, 23, true, 20},
        {"major ticks round half away", true, false, false, 25, true, 30},
        {"both flags use half a step", true, true, false, 23, true, 25},
        {"both flags ignore the offset", true, true, true, 23, true, 25},
        {"half-cell axis, major only: cell centres", true, false, true, 23, true, 25},
        {"half-cell axis, major only, clamped to the first centre", true, false, true, 1, true, 5},
        {"half-cell axis, major only, clamped to the last centre", true, false, true, 99, true, 95},
        {"minor only on a half-cell axis: whole steps", false, true, true, 23, true, 20},
        {"minor only without offset: cell centres", false, true, false, 23, true, 25},
        {"beyond the axis: clamped to its end", true, false, false, 130, true, 100},
        {"no flag leaves the value", false, false, false, 23, false, 23},
        {"already on a tick", true, false, false, 40, false, 40},
        {"a move just under 1e-5 keeps the value", true, false, false, 40.000009, false, 40.000009},
        {"a move just above 1e-5 snaps", true, false, false, 40.000011, true, 40},
    };
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 0);
    axis->m_min = 0;
    axis->m_max = 100;
    axis->m_step = 10;
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.name);
        axis->m_hasOffset = c.axisHasOffset;
        NSmartPtr<GrafonHair> hair = GrafonHair::hair();
        hair->m_snapToMajorTicks = c.major;
        hair->m_snapToMinorTicks = c.minor;
        hair->m_value = c.value;
        EXPECT_EQ(GrafonCrosshair::snapHairToTicks(hair, axis), c.moved);
        EXPECT_NEAR(hair->m_value, c.want, 1e-9);
    }
}

// A logarithmic axis keeps exponents as its limits: the grid runs between
// base^min and base^max with the step unchanged.
TEST(CrosshairSnapping, ALogarithmicAxisSnapsBetweenItsPowers)
{
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 2);
    axis->m_isLogarithmic = true;
    axis->m_logarithmBase = 10;
    axis->m_min = 0;
    axis->m_max = 2;
    axis->m_step = 9;
    axis->m_hasOffset = false;
    NSmartPtr<GrafonHair> hair = GrafonHair::hair();
    hair->m_snapToMajorTicks = true;
    hair->m_value = 42;
    // Grid 1, 10, 19, ... 100: 11 steps over 99, k = round(11 * 41 / 99) = 5.
    EXPECT_TRUE(GrafonCrosshair::snapHairToTicks(hair, axis));
    EXPECT_DOUBLE_EQ(hair->m_value, 1 + 5 * 9);
}

// A zero step or an empty range has no grid: the hair keeps its value and
// nothing is reported as moved (the division would give inf or NaN).
TEST(CrosshairSnapping, AnAxisWithoutAGridLeavesTheHair)
{
    struct Broken {
        const char* name;
        double min, max, step;
    };
    const Broken cases[] = {
        {"zero step", 0, 100, 0},
        {"empty range", 50, 50, 10},
        {"NaN step", 0, 100, std::numeric_limits<double>::quiet_NaN()},
    };
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(nullptr, 0);
    axis->m_hasOffset = false;
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        axis->m_min = c.min;
        axis->m_max = c.max;
        axis->m_step = c.step;
        NSmartPtr<GrafonHair> hair = GrafonHair::hair();
        hair->m_snapToMajorTicks = true;
        hair->m_value = 37;
        EXPECT_FALSE(GrafonCrosshair::snapHairToTicks(hair, axis));
        EXPECT_EQ(hair->m_value, 37);
    }
}

// A release whose snap moves nothing rebuilds nothing: the model the
// displayer holds stays the same object.
TEST(CrosshairSnapping, AReleaseThatSnapsNothingKeepsTheModel)
{
    CrosshairChart f;
    f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    f.crosshair->xHair()->m_snapToMajorTicks = true;
    f.crosshair->xHair()->m_value = 40;
    f.crosshair->layout();
    ASSERT_TRUE(f.crosshair->displayer());
    f.c.h.frame();
    NGLModel* before = f.crosshair->displayer()->modelNonatomic();
    ASSERT_TRUE(before);
    f.crosshair->handleGrabbing(f.screenOf(40, 50), NGLEventPhaseEnded);
    f.c.h.frame();
    EXPECT_EQ(f.crosshair->displayer()->modelNonatomic(), before);

    f.crosshair->xHair()->m_value = 43;
    f.crosshair->handleGrabbing(f.screenOf(43, 50), NGLEventPhaseEnded);
    f.c.h.frame();
    EXPECT_NE(f.crosshair->displayer()->modelNonatomic(), before);
    EXPECT_DOUBLE_EQ(f.crosshair->xHair()->m_value, 40);
}

// Two vertices per coloured half: a hair with only its first half coloured
// runs from the low end of its axis (-10 in 2D) to the crossing, and the
// uncoloured hairs add nothing. Dashed vertices carry the segment's start.
TEST(CrosshairModel, OnlyColouredHalvesAreDrawnFromTheLowEndToTheCrossing)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->xHair()->setFirstHalfColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->xHair()->m_value = 30;
    crosshair->yHair()->m_value = 60;
    const float cx = float(f.system->xAxis()->resolveCoordinate(30));
    const float cy = float(f.system->yAxis()->resolveCoordinate(60));

    for (bool dashed : {false, true}) {
        SCOPED_TRACE(dashed ? "dashed" : "solid");
        const uint32_t stride = dashed ? GrafonCrosshair::kDashedStride : GrafonCrosshair::kSolidStride;
        std::vector<float> v;
        NVector crossing(0, 0, 0, 1);
        ASSERT_EQ(crosshair->modelVertices(crossing, dashed, v), 1u);
        ASSERT_EQ(v.size(), 2u * stride);
        EXPECT_FLOAT_EQ(crossing.x, cx);
        EXPECT_FLOAT_EQ(crossing.y, cy);
        EXPECT_EQ(crossing.w, 0);
        // Low end, then the crossing; red as new and old colour.
        EXPECT_FLOAT_EQ(v[0], cx);
        EXPECT_FLOAT_EQ(v[1], -10);
        EXPECT_FLOAT_EQ(v[stride + 0], cx);
        EXPECT_FLOAT_EQ(v[stride + 1], cy);
        for (uint32_t vertex = 0; vertex < 2; ++vertex) {
            const float* p = &v[vertex * stride];
            EXPECT_EQ(p[3], 0);
            const float red[8] = {1, 0, 0, 1, 1, 0, 0, 1};
            for (int i = 0; i < 8; ++i)
                EXPECT_FLOAT_EQ(p[7 + i], red[i]) << vertex << " " << i;
            if (dashed) {
                // Both vertices carry the segment's start, the low end.
                EXPECT_FLOAT_EQ(p[15], cx);
                EXPECT_FLOAT_EQ(p[16], -10);
            }
        }
    }

    // Both halves of both hairs: four segments.
    crosshair->xHair()->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
    crosshair->yHair()->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
    std::vector<float> v;
    NVector crossing;
    EXPECT_EQ(crosshair->modelVertices(crossing, false, v), 4u);
    EXPECT_EQ(v.size(), 8u * GrafonCrosshair::kSolidStride);
    // The z hair is drawn in 3D only.
    crosshair->zHair()->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
    EXPECT_EQ(crosshair->modelVertices(crossing, false, v), 4u);
}

// The old positions start from the previous crossing: the crossing vertex
// moves from it, the end vertex only across the hair.
TEST(CrosshairModel, OldPositionsComeFromThePreviousCrossing)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->yHair()->setSecondHalfColor(NColor::colorWithRGBA(0, 255, 0, 255));
    crosshair->xHair()->m_value = 20;
    crosshair->yHair()->m_value = 20;
    NVector first;
    ASSERT_TRUE(crosshair->createModel(first, false));
    crosshair->xHair()->m_value = 70;
    crosshair->yHair()->m_value = 80;
    std::vector<float> v;
    NVector second;
    ASSERT_EQ(crosshair->modelVertices(second, false, v), 1u);
    const uint32_t s = GrafonCrosshair::kSolidStride;
    // Crossing vertex: new = second crossing, old = first crossing.
    EXPECT_FLOAT_EQ(v[0], second.x);
    EXPECT_FLOAT_EQ(v[4], first.x);
    EXPECT_FLOAT_EQ(v[5], first.y);
    // High end (x = 10 in 2D): keeps its x, takes the old crossing's y.
    EXPECT_FLOAT_EQ(v[s + 0], 10);
    EXPECT_FLOAT_EQ(v[s + 1], second.y);
    EXPECT_FLOAT_EQ(v[s + 4], 10);
    EXPECT_FLOAT_EQ(v[s + 5], first.y);
    crosshair->resetTransition();
    EXPECT_EQ(crosshair->oldCrossing().x, 0);
    EXPECT_EQ(crosshair->oldCrossing().y, 0);
}

// Nothing to draw: no chart holder, zero thickness, no coloured half, a
// hidden crosshair; each leaves the crosshair without a shown displayer.
TEST(CrosshairModel, NothingIsShownWithoutHolderThicknessOrColour)
{
    {
        CrosshairChart f(false);
        f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
        f.crosshair->layout();
        EXPECT_FALSE(f.crosshair->displayer()) << "no drawer, no holder";
    }
    {
        CrosshairChart f;
        f.crosshair->layout();
        EXPECT_FALSE(f.crosshair->displayer()) << "no colour";
        f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
        f.crosshair->m_thickness = 0;
        f.crosshair->layout();
        EXPECT_FALSE(f.crosshair->displayer()) << "zero thickness";
        f.crosshair->m_thickness = 2;
        f.crosshair->layout();
        ASSERT_TRUE(f.crosshair->displayer());
        EXPECT_TRUE(f.crosshair->displayer()->parent());
        EXPECT_EQ(f.crosshair->displayer()->effectKey(), GrafonCrosshairDisplayer::kSolidEffectKey);
        EXPECT_FLOAT_EQ(f.crosshair->displayer()->lineWidth(), 2);
        f.crosshair->detach();
        EXPECT_FALSE(f.crosshair->displayer()->parent());
        f.crosshair->setVisible(false);
        f.crosshair->layout();
        EXPECT_FALSE(f.crosshair->displayer()->visible());
    }
}

// A dashed crosshair draws with the 2D dashed effect and the dash row.
TEST(CrosshairModel, ADashPicksTheDashedEffect)
{
    CrosshairChart f;
    NSmartPtr<GrafonLineDash> dash = NNew<GrafonLineDash>();
    NSmartPtr<NMutableArray> pattern = NMutableArray::mutableArray();
    pattern->addObject(NNumber::numberWithFloat(4));
    pattern->addObject(NNumber::numberWithFloat(2));
    ASSERT_EQ(dash->setPattern(pattern), NResultOK);
    f.crosshair->setLineDash(dash);
    f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    f.crosshair->layout();
    ASSERT_TRUE(f.crosshair->displayer());
    EXPECT_EQ(f.crosshair->displayer()->effectKey(), GrafonCrosshairDisplayer::kDashedEffectKey2D);
    EXPECT_FLOAT_EQ(f.crosshair->displayer()->m_dashLength, 6);
}

// Transitions asked for before the first layout wait and play, in order,
// when the crosshair is laid out; the queue is empty afterwards and later
// requests go straight to the displayer.
TEST(CrosshairTransitions, RequestsBeforeTheFirstLayoutReplayInOrder)
{
    CrosshairChart f;
    NSmartPtr<TransitionRecordingCrosshair> crosshair = NNew<TransitionRecordingCrosshair>();
    f.system->addCrosshair(crosshair);
    crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->playTransition(1, 0, false);
    crosshair->playTransition(2, 0.5f, true);
    crosshair->playTransition(3, 0, false);
    EXPECT_EQ(crosshair->queuedTransitionCount(), 3u);
    crosshair->layout();
    EXPECT_EQ(crosshair->queuedTransitionCount(), 0u);
    const std::vector<std::string> want = {"10/0f queued", "20/5r queued", "30/0f queued",
                                           "10/0f shown",  "20/5r shown",  "30/0f shown"};
    EXPECT_EQ(crosshair->calls, want);
    NGLRenderManager* manager = f.c.chart->renderManager();
    EXPECT_TRUE(manager->isAnimatingProp(crosshair->displayer(), GrafonCrosshairDisplayer::TransitionPropKey));

    // Stopping before a displayer exists empties the queue.
    NSmartPtr<GrafonCrosshair> other = GrafonCrosshair::crosshair();
    other->playTransition(1, 0, false);
    other->stopTransition();
    EXPECT_EQ(other->queuedTransitionCount(), 0u);
}

// The displayer's transition runs from 0 to 1 forward and from 1 to 0 in
// reverse; a null posted value reads back as 0.
TEST(CrosshairTransitions, TheDisplayerAnimatesItsTransitionBothWays)
{
    CrosshairChart f;
    f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    f.crosshair->layout();
    GrafonCrosshairDisplayer* displayer = f.crosshair->displayer();
    ASSERT_TRUE(displayer);
    f.crosshair->setTransition(0.25f);
    EXPECT_FLOAT_EQ(f.crosshair->transition(), 0.25f);
    f.c.h.frame();
    // An animation counts its delay from its first frame and starts its
    // clock at the next; the clock advances by the seconds given.
    auto settle = [&f] {
        for (int i = 0; i < 4; ++i)
            f.c.h.frame(2);
    };
    f.crosshair->playTransition(1, 0, false);
    f.c.h.frame();
    EXPECT_EQ(displayer->transitionNonatomic(), 0) << "forward starts from 0 at once";
    settle();
    EXPECT_FLOAT_EQ(displayer->transitionNonatomic(), 1);
    f.crosshair->playTransition(1, 0, true);
    settle();
    EXPECT_FLOAT_EQ(displayer->transitionNonatomic(), 0);
    displayer->setValueForProp(nullptr, GrafonCrosshairDisplayer::TransitionPropKey);
    EXPECT_EQ(displayer->transitionNonatomic(), 0);
    displayer->setValueForProp(nullptr, GrafonCrosshairDisplayer::DrawIn3DPropKey);
    EXPECT_FALSE(displayer->drawIn3DNonatomic());
}

// With jump-to-click any press, wherever it is, moves every hair to the
// pointer and reports a hit.
TEST(CrosshairGrabbing, JumpToClickMovesAllHairsToThePointer)
{
    CrosshairChart f;
    f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    f.crosshair->m_shouldJumpToClick = true;
    const NPoint press = f.screenOf(70, 35);
    EXPECT_TRUE(f.crosshair->hitWithPoint(press));
    f.crosshair->handleGrabbing(press, NGLEventPhaseBegan);
    EXPECT_TRUE(f.crosshair->xHair()->m_grabbed);
    EXPECT_TRUE(f.crosshair->yHair()->m_grabbed);
    EXPECT_TRUE(f.crosshair->zHair()->m_grabbed);
    EXPECT_NEAR(f.crosshair->xHair()->m_value, 70, 1e-3);
    EXPECT_NEAR(f.crosshair->yHair()->m_value, 35, 1e-3);
}

// Without jump-to-click a hair is grabbed within 20 points across it, on a
// coloured half; an invisible or fixed hair never is.
TEST(CrosshairGrabbing, TheGrabRadiusIsTwentyPoints)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->yHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->xHair()->m_value = 50;
    crosshair->yHair()->m_value = 50;
    const NPoint s = f.screenOf(50, 50);
    struct Case {
        double dx, dy;
        bool x, y;
    };
    const Case cases[] = {
        {0, 0, true, true},      {19.5, 60, true, false}, {-20, 60, true, false},    {20.5, 60, false, false},
        {60, 19.5, false, true}, {60, -20, false, true},  {60, -20.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        bool x = false, y = false, z = true;
        crosshair->checkIfHairesGrabbed(NPoint{s.x + c.dx, s.y + c.dy}, x, y, z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_FALSE(z);
        EXPECT_EQ(crosshair->hitWithPoint(NPoint{s.x + c.dx, s.y + c.dy}), c.x || c.y);
    }
    crosshair->xHair()->m_draggable = false;
    crosshair->yHair()->m_visible = false;
    bool x = true, y = true, z = true;
    crosshair->checkIfHairesGrabbed(s, x, y, z);
    EXPECT_FALSE(x);
    EXPECT_FALSE(y);
}

// A hair with one coloured half is grabbed on that half only: the first
// half runs from the low end to the crossing.
TEST(CrosshairGrabbing, OnlyTheHalfUnderThePointerMustBeDrawn)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->xHair()->setFirstHalfColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->yHair()->setSecondHalfColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->xHair()->m_value = 50;
    crosshair->yHair()->m_value = 50;
    // Points on the x hair below and above the crossing, on the y hair
    // left and right of it, 30 points away (beyond the other hair's
    // reach), whichever way the screen's axes run.
    const NPoint s = f.screenOf(50, 50);
    auto toward = [&](double x, double y) {
        const NPoint t = f.screenOf(x, y);
        const double length = std::hypot(t.x - s.x, t.y - s.y);
        return NPoint{s.x + 30 * (t.x - s.x) / length, s.y + 30 * (t.y - s.y) / length};
    };
    struct Case {
        const char* name;
        NPoint point;
        bool x, y;
    };
    const Case cases[] = {
        {"on the x hair's drawn lower half", toward(50, 0), true, false},
        {"on the x hair's undrawn upper half", toward(50, 100), false, false},
        {"on the y hair's undrawn left half", toward(0, 50), false, false},
        {"on the y hair's drawn right half", toward(100, 50), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool x = false, y = false, z = false;
        crosshair->checkIfHairesGrabbed(c.point, x, y, z);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

// In 3D no hair is grabbed, however close the pointer.
TEST(CrosshairGrabbing, NothingIsGrabbedIn3D)
{
    CrosshairChart f;
    f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    f.crosshair->yHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    const NPoint s = f.screenOf(0, 0);
    f.c.chart->setDrawIn3D(true);
    bool x = false, y = false, z = false;
    f.crosshair->checkIfHairesGrabbed(s, x, y, z);
    EXPECT_FALSE(x || y || z);
    EXPECT_FALSE(f.crosshair->hitWithPoint(s));
    f.crosshair->handleGrabbing(s, NGLEventPhaseBegan);
    EXPECT_FALSE(f.crosshair->xHair()->m_grabbed || f.crosshair->yHair()->m_grabbed);
}

// A mouse drag on the displayer: the delegate hears begin, move and end in
// order; the chart's own interactions are off during the drag and on again
// after it; the release snaps the dragged hair to the ticks.
TEST(CrosshairGrabbing, AMouseDragMovesTheHairAndTellsTheDelegateInOrder)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->xHair()->m_value = 20;
    crosshair->xHair()->m_snapToMajorTicks = true;
    NSmartPtr<RecordingDelegate> delegate = NNew<RecordingDelegate>();
    crosshair->setDelegate(delegate);
    crosshair->layout();
    GrafonCrosshairDisplayer* displayer = crosshair->displayer();
    ASSERT_TRUE(displayer);

    // Five points beside the hair, above the crossing.
    const NPoint onHair = f.screenOf(20, 50);
    const NPoint press{onHair.x + 5, onHair.y};
    ASSERT_TRUE(displayer->hitWithMouseEvent(NGLMouseEvent::buttonEvent(press, NGLMouseButtonLeft, true)));
    displayer->handleMouseEvent(NGLMouseEvent::buttonEvent(press, NGLMouseButtonLeft, true));
    EXPECT_TRUE(crosshair->xHair()->m_grabbed);
    EXPECT_FALSE(crosshair->yHair()->m_grabbed) << "uncoloured";
    displayer->handleMouseEvent(NGLMouseEvent::cursorMovedEvent(f.screenOf(57, 50)));
    displayer->handleMouseEvent(NGLMouseEvent::buttonEvent(f.screenOf(57, 50), NGLMouseButtonLeft, false));
    // Another move after the release is not a drag.
    displayer->handleMouseEvent(NGLMouseEvent::cursorMovedEvent(f.screenOf(90, 50)));

    const std::vector<std::string> want = {"begin", "move", "end"};
    EXPECT_EQ(delegate->calls, want);
    ASSERT_EQ(delegate->xValues.size(), 3u);
    EXPECT_NEAR(delegate->xValues[1], 57, 1e-3);
    EXPECT_DOUBLE_EQ(delegate->xValues[2], 60) << "snapped on release";
    EXPECT_EQ(delegate->interactionsWhenCalled, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(crosshair->xHair()->m_grabbed);

    // A touch drag goes the same way by its phases.
    delegate->calls.clear();
    for (NGLEventPhase phase : {NGLEventPhaseBegan, NGLEventPhaseChanged, NGLEventPhaseEnded})
        displayer->handleMultiTouchEvent(NGLMultiTouchEvent::multiTouchEvent(
            NGLTouch::touch(f.screenOf(phase == NGLEventPhaseBegan ? 60 : 33, 50), phase), 1));
    EXPECT_EQ(delegate->calls, want);
    EXPECT_DOUBLE_EQ(crosshair->xHair()->m_value, 30);
}

// The crosshair holds its target point: a point nobody else keeps still
// gives the crossing, and letting the crosshair go releases it.
TEST(CrosshairTarget, TheCrosshairHoldsItsTargetPoint)
{
    CrosshairChart f;
    f.crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    NSmartPtr<GrafonPoint> point = GrafonPoint::pointWithState(GrafonPointState::pointState(70, 40));
    const int32_t before = point->retainCount();
    f.crosshair->setTargetPoint(point);
    EXPECT_EQ(point->retainCount(), before + 1);
    GrafonPoint* raw = point.get();
    point = nullptr;
    ASSERT_EQ(f.crosshair->targetPoint(), raw);
    NVector crossing;
    std::vector<float> v;
    ASSERT_EQ(f.crosshair->modelVertices(crossing, false, v), 2u);
    EXPECT_FLOAT_EQ(crossing.x, float(f.system->xAxis()->resolveCoordinate(70)));
    EXPECT_FLOAT_EQ(crossing.y, float(f.system->yAxis()->resolveCoordinate(40)));
    f.crosshair->setTargetPoint(nullptr);
    EXPECT_FALSE(f.crosshair->targetPoint());
}

// Hair tooltips join the chart at the layout: the bubble under the chart's
// tooltip holder, its origin under the displayer, locked to the plot edge
// the tooltip position names, and sliding from the previous pivot to the
// crossing.
TEST(CrosshairTooltips, HairTooltipsHangAtThePlotEdgesTheirPositionsName)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    crosshair->xHair()->m_value = 30;
    crosshair->yHair()->m_value = 60;
    NSmartPtr<GrafonTooltip> low = NNew<GrafonTooltip>();
    NSmartPtr<GrafonTooltip> high = NNew<GrafonTooltip>();
    crosshair->xHair()->setTooltip(low);
    crosshair->xHair()->m_tooltipPosition = GrafonHairTooltipPositionLow;
    crosshair->yHair()->setTooltip(high);
    crosshair->layout();
    ASSERT_TRUE(crosshair->displayer());
    f.c.h.frame();
    for (GrafonTooltip* tooltip : {low.get(), high.get()}) {
        ASSERT_TRUE(tooltip->origin());
        EXPECT_EQ(tooltip->parent().get(), static_cast<NGLSceneObject*>(f.c.chart->tooltipHolder()));
        EXPECT_EQ(tooltip->origin()->parent().get(), static_cast<NGLSceneObject*>(crosshair->displayer()));
    }
    EXPECT_EQ(low->origin()->positionLockingNonatomic(), GrafonTooltipPositionLockingBottom);
    EXPECT_EQ(high->origin()->positionLockingNonatomic(), GrafonTooltipPositionLockingRight);
    const float cx = float(f.system->xAxis()->resolveCoordinate(30));
    const float cy = float(f.system->yAxis()->resolveCoordinate(60));
    const NVector pivot = low->origin()->newPivot();
    EXPECT_FLOAT_EQ(pivot.x, cx);
    EXPECT_FLOAT_EQ(pivot.y, cy);
    EXPECT_EQ(low->origin()->oldPivot().x, 0) << "from the origin of coordinates at first";

    // The next alignment starts from this crossing.
    crosshair->xHair()->m_value = 80;
    crosshair->updateModel();
    EXPECT_FLOAT_EQ(low->origin()->oldPivot().x, cx);
    EXPECT_FLOAT_EQ(low->origin()->newPivot().x, float(f.system->xAxis()->resolveCoordinate(80)));
}

// In 3D the hairs run from 0 to the length of the axis they run along, the
// z hair is drawn too, and a dash picks the scene-space dashed effect.
TEST(CrosshairModel, In3DHairsSpanTheirAxesAndTheZHairIsDrawn)
{
    CrosshairChart f;
    f.c.chart->setDrawIn3D(true);
    f.system->xAxis()->m_length = 2;
    f.system->yAxis()->m_length = 3;
    f.system->zAxis()->m_length = 4;
    GrafonCrosshair* crosshair = f.crosshair;
    for (GrafonHair* hair : {crosshair->xHair(), crosshair->yHair(), crosshair->zHair()})
        hair->setSecondHalfColor(NColor::colorWithRGBA(0, 0, 255, 255));
    std::vector<float> v;
    NVector crossing;
    ASSERT_EQ(crosshair->modelVertices(crossing, false, v), 3u);
    const uint32_t s = GrafonCrosshair::kSolidStride;
    // The high ends: the x hair's along y, the y hair's along x, the z
    // hair's along z.
    EXPECT_FLOAT_EQ(v[1 * s + 1], 3);
    EXPECT_FLOAT_EQ(v[3 * s + 0], 2);
    EXPECT_FLOAT_EQ(v[5 * s + 2], 4);

    NSmartPtr<GrafonLineDash> dash = NNew<GrafonLineDash>();
    NSmartPtr<NMutableArray> pattern = NMutableArray::mutableArray();
    pattern->addObject(NNumber::numberWithFloat(2));
    ASSERT_EQ(dash->setPattern(pattern), NResultOK);
    crosshair->setLineDash(dash);
    crosshair->layout();
    ASSERT_TRUE(crosshair->displayer());
    EXPECT_EQ(crosshair->displayer()->effectKey(), GrafonCrosshairDisplayer::kDashedEffectKey3D);
    EXPECT_TRUE(crosshair->displayer()->drawIn3D());
}

// The centre image: a sprite of the image's size at the offset truncated
// to whole points, inside a projection under the chart's tooltip holder,
// whose origin follows the crossing under the crosshair's holder. A later
// rebuild without an image leaves the sprite without its bitmap.
TEST(CrosshairImage, TheImageSitsOnTheCrossingAtItsOffset)
{
    CrosshairChart f;
    GrafonCrosshair* crosshair = f.crosshair;
    crosshair->xHair()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    NSmartPtr<NBitmap> image = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    image->setSize(NIntSize{12, 8});
    crosshair->setImage(image);
    crosshair->m_imageOffset = NPoint{3.7, -2.9};
    crosshair->layout();
    f.c.h.frame();
    NGLSprite* sprite = crosshair->imageSprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->bitmap().get(), image.get());
    const NRect frame = sprite->frame();
    EXPECT_EQ(frame.origin.x, 3);
    EXPECT_EQ(frame.origin.y, -2);
    EXPECT_EQ(frame.size.width, 12);
    EXPECT_EQ(frame.size.height, 8);
    NSmartPtr<NGLSceneObject> projection = sprite->parent();
    ASSERT_TRUE(projection);
    EXPECT_EQ(projection->parent().get(), static_cast<NGLSceneObject*>(f.c.chart->tooltipHolder()));

    crosshair->setImage(nullptr);
    crosshair->detach();
    crosshair->layout();
    f.c.h.frame();
    EXPECT_FALSE(sprite->bitmap());
}
