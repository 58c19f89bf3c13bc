// The range selector: its start values, the handles it hits at a pointer,
// and the drag steps with their limits (edges, minimal length, collapsed
// ranges), on a 400-point overlay frame, so one point is 1/400 of the axis.
#include <gtest/gtest.h>

#include <vector>

#include "DrawerHarness.h"
#include "GrafonRange.h"
#include "NArray.h"
#include "NGLEvent.h"
#include "NNumber.h"
#include "OverlayTestSupport.h"
#include "TestSupport.h"

namespace rangetests {

// A laid-out range of the harness chart (its axes map values to
// coordinates one to one) with a solid brush.
class RangeFixture : public ::testing::Test {
protected:
    RangeFixture() : host(h.chart), range(GrafonRange::range(h.chart))
    {
        range->setHost(&host);
        host.plot = host.frame;
        range->rangeChanged.connect(this, [this]() { ++changes; });
    }
    ~RangeFixture() override { range->rangeChanged.disconnect(this); }

    GrafonRangeDisplayer* laidOut()
    {
        range->setBrush(drawertest::solidBrush(0, 0, 255));
        range->layout();
        h.frame();
        return range->displayer();
    }
    void setRange(double from, double to)
    {
        range->setXRange(from, to);
        h.frame();
    }
    // A drag from x0 through each x, committed after every step.
    void drag(double x0, std::vector<double> xs)
    {
        GrafonRangeDisplayer* displayer = range->displayer();
        displayer->handleGrabbing(NPoint{x0, 100}, NGLEventPhaseBegan);
        h.frame();
        for (double x : xs) {
            displayer->handleGrabbing(NPoint{x, 100}, NGLEventPhaseChanged);
            h.frame();
        }
        displayer->handleGrabbing(NPoint{xs.empty() ? x0 : xs.back(), 100}, NGLEventPhaseEnded);
    }
    void expectRange(double from, double to)
    {
        double f = -1;
        double t = -1;
        range->getXRange(f, t);
        EXPECT_NEAR(f, from, 1e-5);
        EXPECT_NEAR(t, to, 1e-5);
    }

    drawertest::DrawerHarness h;
    overlaytest::FakeOverlayHost host;
    NSmartPtr<GrafonRange> range;
    int changes = 0;
};

} // namespace rangetests

using rangetests::RangeFixture;

TEST_F(RangeFixture, NewRangeSpansPointThreeToPointFiveBeforeAndAfterLayout)
{
    expectRange(0.3, 0.5);
    NSmartPtr<NArray> pair = range->getXRangeArray();
    ASSERT_EQ(pair->count(), 2u);
    EXPECT_NEAR(NQueryClass<NNumber>(pair->objectAtIndexNR(1))->doubleValue(), 0.5, 1e-9);
    range->setXRangeMinimalLength(0.05);
    EXPECT_FALSE(range->displayer());
    // The stored values move into the displayer at its first layout.
    ASSERT_TRUE(laidOut());
    expectRange(0.3, 0.5);
    EXPECT_NEAR(range->xRangeMinimalLength(), 0.05, 1e-6);
    EXPECT_TRUE(range->displayer()->visibleNonatomic());
    // Without a brush the displayer hides.
    range->setBrush(nullptr);
    range->layout();
    h.frame();
    EXPECT_FALSE(range->displayer()->visibleNonatomic());
}

TEST_F(RangeFixture, HandlesAreHitWithinTwentyPointsAndCloseHandlesShareTheInside)
{
    ASSERT_TRUE(laidOut());
    struct Case {
        const char* name;
        double from, to, x;
        GrafonRangeInteraction expected;
    };
    // 0.3 .. 0.5 puts the handles at 120 and 200 points; 0.3 .. 0.375 at 120 and 150.
    const Case cases[] = {
        {"on the start handle", 0.3, 0.5, 120, GrafonRangeInteractionStart},
        {"19 points inside the start", 0.3, 0.5, 139, GrafonRangeInteractionStart},
        {"19 points outside the start", 0.3, 0.5, 101, GrafonRangeInteractionStart},
        {"21 points outside the start", 0.3, 0.5, 99, GrafonRangeInteractionNone},
        {"between the handles", 0.3, 0.5, 160, GrafonRangeInteractionWhole},
        {"19 points inside the end", 0.3, 0.5, 181, GrafonRangeInteractionEnd},
        {"19 points outside the end", 0.3, 0.5, 219, GrafonRangeInteractionEnd},
        {"21 points outside the end", 0.3, 0.5, 221, GrafonRangeInteractionNone},
        {"close handles: just inside the start", 0.3, 0.375, 125, GrafonRangeInteractionWhole},
        {"close handles: just outside the start", 0.3, 0.375, 115, GrafonRangeInteractionStart},
        {"close handles: just inside the end", 0.3, 0.375, 145, GrafonRangeInteractionWhole},
        {"close handles: just outside the end", 0.3, 0.375, 155, GrafonRangeInteractionEnd},
        {"collapsed: pointer left of it", 0.5, 0.5, 150, GrafonRangeInteractionCollapsedStart},
        {"collapsed: pointer right of it", 0.5, 0.5, 250, GrafonRangeInteractionCollapsedEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setRange(c.from, c.to);
        EXPECT_EQ(range->displayer()->getRangeInteraction(NPoint{c.x, 100}), c.expected);
    }
}

TEST_F(RangeFixture, DragsStopAtTheEdgesAndTheMinimalLengthAndReanchor)
{
    ASSERT_TRUE(laidOut());
    range->setXRangeMinimalLength(0.1);
    h.frame();

    // The start handle dragged 20 points past the left edge is pinned at
    // 0; moving back 20 points moves it at once.
    drag(120, {-20});
    expectRange(0, 0.5);
    setRange(0.3, 0.5);
    drag(120, {-20, 0});
    expectRange(0.05, 0.5);

    // The end handle towards the start stops at from + minimal length.
    setRange(0.3, 0.5);
    drag(200, {100});
    expectRange(0.3, 0.4);
    // The start handle towards the end stops at to - minimal length.
    setRange(0.3, 0.5);
    drag(120, {300});
    expectRange(0.4, 0.5);

    // The whole range past the right edge keeps its length, and back.
    setRange(0.3, 0.5);
    drag(160, {400});
    expectRange(0.8, 1.0);
    setRange(0.3, 0.5);
    drag(160, {400, 360});
    expectRange(0.7, 0.9);
    // ... and past the left edge.
    setRange(0.3, 0.5);
    drag(160, {-40, 0});
    expectRange(0.1, 0.3);

    // The end handle past the right edge is pinned at 1.
    setRange(0.3, 0.5);
    drag(200, {500, 480});
    expectRange(0.3, 0.95);
}

TEST_F(RangeFixture, CollapsedRangeReopensTowardsThePointer)
{
    ASSERT_TRUE(laidOut());
    setRange(0.5, 0.5);
    drag(150, {});
    expectRange(0.375, 0.5);
    setRange(0.5, 0.5);
    drag(250, {});
    expectRange(0.5, 0.625);
    setRange(0.5, 0.5);
    drag(250, {500});
    expectRange(0.5, 1.0);
}

TEST_F(RangeFixture, EveryStepFiresTheCallbackAndTheDragHoldsThePanBack)
{
    ASSERT_TRUE(laidOut());
    GrafonRangeDisplayer* displayer = range->displayer();
    displayer->handleMouseEvent(NGLMouseEvent::buttonEvent(NPoint{160, 100}, NGLMouseButtonLeft, true));
    h.frame();
    displayer->handleMouseEvent(NGLMouseEvent::cursorMovedEvent(NPoint{200, 100}));
    h.frame();
    displayer->handleMouseEvent(NGLMouseEvent::buttonEvent(NPoint{200, 100}, NGLMouseButtonLeft, false));
    h.frame();
    // Moves after the release are not drags.
    displayer->handleMouseEvent(NGLMouseEvent::cursorMovedEvent(NPoint{300, 100}));
    h.frame();
    expectRange(0.4, 0.6);
    EXPECT_EQ(changes, 2); // the press's step and the move's
    EXPECT_EQ(host.interactionSwitches, (std::vector<bool>{false, true}));
    EXPECT_EQ(displayer->interaction(), GrafonRangeInteractionNone);

    // A press outside the range and its handles moves nothing but still reports.
    drag(20, {40});
    expectRange(0.4, 0.6);
    EXPECT_EQ(changes, 4);
}

TEST_F(RangeFixture, AnimatedRangeMovesBothEndsOverItsDuration)
{
    ASSERT_TRUE(laidOut());
    range->setXRangeAnimated(0.1, 0.9, 1.0f, 0.0f);
    h.frame();
    h.frame(0.5);
    GrafonRangeDisplayer* displayer = range->displayer();
    EXPECT_NEAR(
        displayer->renderManager()->getAtomicValueFromObjectInRenderThread<NNumber>(displayer, 19)->floatValue(), 0.2,
        0.02);
    EXPECT_NEAR(
        displayer->renderManager()->getAtomicValueFromObjectInRenderThread<NNumber>(displayer, 20)->floatValue(), 0.7,
        0.02);
    h.frame(0.6);
    expectRange(0.1, 0.9);
}

TEST_F(RangeFixture, FrameOfWidthZeroMovesNothing)
{
    ASSERT_TRUE(laidOut());
    host.frame = NRect{{0, 0}, {0, 300}};
    host.plot = host.frame;
    for (double x : {-10.0, 0.0, 10.0}) {
        SCOPED_TRACE(x);
        drag(x, {x + 30});
        expectRange(0.3, 0.5);
    }
}

TEST_F(RangeFixture, ThePointerIsPlacedAlongThePlotTheRangeIsDrawnOver)
{
    ASSERT_TRUE(laidOut());
    // A plot from 100 to 300 points inside the 400-point tree: 0.3 .. 0.5
    // has its handles at 160 and 200, not at 120 and 200 of the tree.
    host.plot = NRect{{100, 20}, {200, 260}};
    setRange(0.3, 0.5);
    EXPECT_EQ(range->displayer()->getRangeInteraction(NPoint{160, 100}), GrafonRangeInteractionStart);
    EXPECT_EQ(range->displayer()->getRangeInteraction(NPoint{120, 100}), GrafonRangeInteractionNone);
    EXPECT_EQ(range->displayer()->getRangeInteraction(NPoint{180, 100}), GrafonRangeInteractionWhole);
    // Dragging the start handle by 20 points moves it by a tenth of the plot.
    drag(160, {170, 180});
    expectRange(0.4, 0.5);
    // A press beside the plot, within the handles' reach, is still the range's.
    EXPECT_TRUE(range->displayer()->pointInObject(NPoint{90, 100}));
}
