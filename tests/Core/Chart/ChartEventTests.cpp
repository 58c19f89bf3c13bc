// The chart on the way of input: running interactions and the viewport's
// interacting state, zoom phase reports, taps and hovers that hit no
// point, the viewport's animation ends and pan reactions, the
// accessibility walk and the transition.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ChartViewSupport.h"
#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonAutoScrollLabel.h"
#include "GrafonCloningRenderTree.h"
#include "GrafonMouseOverEvent.h"
#include "GrafonPoint.h"
#include "GrafonZoomer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLEvent.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NNumber.h"

namespace charteventtests {

N_DECLARE_CLASSNAME(AccessibleDrawer);

// Counts the accessibility builds it is asked for.
class AccessibleDrawer : public NInherits<AccessibleDrawer, GrafonDrawer, AccessibleDrawer_className> {
public:
    // Only records the call; no areas are built, so a test sees how often and with which cache the
    // chart's walk reached this drawer.
    void buildAccessibilityAreas(NGLColorPickingCache* cache) override
    {
        ++builds;
        lastCache = cache;
    }
    int builds = 0;
    // Not an owning pointer: it is meant for comparing addresses while the test itself still holds
    // the cache.
    NGLColorPickingCache* lastCache = nullptr;
};

N_DEFINE_CLASSNAME(AccessibleDrawer);

} // namespace charteventtests

using charteventtests::AccessibleDrawer;
using chartviewtest::EventChart;

// Follows two overlapping button presses through the count of running interactions and the posted
// flag, which has to change only when the count leaves 0 or returns to it.
TEST(ChartEvents, MouseButtonsKeepTheInteractionRunningUntilTheLastRelease)
{
    EventChart c;
    const NPoint at{200, 150};
    c.chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, true));
    EXPECT_FALSE(c.interactionsEnded());
    EXPECT_EQ(c.chart->activeInteractionCount(), 1u);

    // A second began would post the interacting state again: it must not.
    c.markInteractionsEnded(true);
    // The flag has just been set to true by hand, so its staying true shows that this press posted
    // nothing, while the count still goes from 1 to 2.
    c.chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonRight, true));
    EXPECT_TRUE(c.interactionsEnded());
    EXPECT_EQ(c.chart->activeInteractionCount(), 2u);

    // Puts the flag back to what it should read while buttons are down, so that only the last
    // release can turn it true.
    c.markInteractionsEnded(false);
    c.chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, false));
    EXPECT_FALSE(c.interactionsEnded()) << "the right button still runs";
    c.chart->dispatchEvent(NGLMouseEvent::cursorMovedEvent(at));
    EXPECT_FALSE(c.interactionsEnded()) << "a cursor move ends nothing";
    EXPECT_EQ(c.chart->activeInteractionCount(), 1u);
    c.chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonRight, false));
    EXPECT_TRUE(c.interactionsEnded());
    EXPECT_EQ(c.chart->activeInteractionCount(), 0u);
}

TEST(ChartEvents, WhichEventsBeginAndEndAnInteraction)
{
    // The events go in order to one chart; running is the count of interactions expected after the
    // last of them.
    struct Case {
        const char* name;
        std::vector<NSmartPtr<NGLEvent>> events;
        uint64_t running;
    };
    const NPoint at{200, 150};
    // This event ends two touches where the case using it began one; the expected count is still
    // 0, so the surplus end must not disturb it.
    NSmartPtr<NMutableArray> ended = NMutableArray::mutableArray();
    ended->addObject(NGLTouch::touch(at, NGLEventPhaseEnded));
    ended->addObject(NGLTouch::touch(at, NGLEventPhaseEnded));
    // An end counts only against a began of the same kind: a tap's end leaves the pan running, and
    // the release of the right button leaves the left one running, so both cases expect 1.
    const Case cases[] = {
        {"cursor moved", {NGLMouseEvent::cursorMovedEvent(at)}, 0},
        {"wheel", {NGLMouseEvent::wheelEvent(at, 1)}, 0},
        {"middle press", {NGLMouseEvent::buttonEvent(at, NGLMouseButtonMiddle, true)}, 1},
        {"touch began", {NGLMultiTouchEvent::multiTouchEvent(NGLTouch::touch(at, NGLEventPhaseBegan), 1)}, 1},
        {"touches all ended",
         {NGLMultiTouchEvent::multiTouchEvent(NGLTouch::touch(at, NGLEventPhaseBegan), 1),
          NGLMultiTouchEvent::multiTouchEvents(ended)},
         0},
        {"pan began then ended",
         {NGLPanEvent::panEvent(at, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}),
          NGLPanEvent::panEvent(at, NGLEventPhaseEnded, 1, NPoint{0, 0}, NPoint{0, 0})},
         0},
        {"pan began, tap ended", // keys are per class
         {NGLPanEvent::panEvent(at, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}),
          NGLTapEvent::tapEvent(at, 1, 1)},
         1},
        {"left press, left release of another button",
         {NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, true),
          NGLMouseEvent::buttonEvent(at, NGLMouseButtonRight, false)},
         1},
    };
    for (const Case& test : cases) {
        // A fresh chart for each case, since some cases deliberately leave an interaction running
        // that would otherwise be counted in the next.
        EventChart c;
        for (const NSmartPtr<NGLEvent>& event : test.events)
            c.chart->dispatchEvent(event);
        EXPECT_EQ(c.chart->activeInteractionCount(), test.running) << test.name;
        // The flag has to agree with the count even where nothing ever began, as with the lone
        // cursor move and the wheel.
        EXPECT_EQ(c.interactionsEnded(), test.running == 0) << test.name;
    }
}

TEST(ChartEvents, WithAdaptiveAntialiasingOffNothingIsRecorded)
{
    EventChart c;
    // The same left press counts as one interaction when this switch is left alone, so the 0 below
    // comes from the switch.
    c.viewport->setAdaptiveAntialiasingOff(true);
    c.chart->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{200, 150}, NGLMouseButtonLeft, true));
    EXPECT_EQ(c.chart->activeInteractionCount(), 0u);
}

TEST(ChartEvents, ZoomPhasesAreReportedAfterTheViewportTookTheGesture)
{
    EventChart c;
    // Three gestures with phases 0, 0 and 2; the pan in the middle is no zoom, so the reports hold
    // only 0 and 2.
    c.chart->dispatchEvent(NGLDirectionalZoomEvent::directionalZoomEvent(NPoint{200, 150}, 0, 2, 1, 0, 1));
    c.chart->dispatchEvent(NGLPanEvent::panEvent(NPoint{200, 150}, 0, 1, NPoint{0, 0}, NPoint{0, 0}));
    c.chart->dispatchEvent(NGLZoomEvent::zoomEvent(NPoint{200, 150}, 2, 2, 1, 0));
    EXPECT_EQ(c.zoomPhases, (std::vector<NGLEventPhase>{0, 2}));
    // The assertion stops the test here when nothing was reported, because indexing an empty
    // vector below would be undefined.
    ASSERT_FALSE(c.zoomingWhenReported.empty());
    EXPECT_TRUE(c.zoomingWhenReported[0]);
}

TEST(ChartEvents, HoverReportsLeavingAndArrivingInOrder)
{
    EventChart c;
    NSmartPtr<GrafonPoint> a = c.point(1), b = c.point(2);
    typedef std::vector<std::pair<GrafonPoint*, NGLEventPhase>> Reports;

    c.chart->setHoveredPoint(a);
    // Phase 2 reports the point being left, 0 the one arrived at and 1 a repeated hover of the
    // same point. The first hover also reports a leave, with null as the point left.
    EXPECT_EQ(c.hovers, (Reports{{nullptr, 2}, {a.get(), 0}}));
    c.hovers.clear();
    c.chart->setHoveredPoint(a);
    EXPECT_EQ(c.hovers, (Reports{{a.get(), 1}}));
    c.hovers.clear();
    c.chart->setHoveredPoint(b);
    EXPECT_EQ(c.hovers, (Reports{{a.get(), 2}, {b.get(), 0}}));
    c.hovers.clear();

    // A mouse-over that picked nothing ends the hover only with hover on.
    c.chart->noPointSelected(GrafonMouseOverEvent::mouseOverEvent(NPoint{10, 10}));
    EXPECT_TRUE(c.hovers.empty());
    EXPECT_EQ(c.chart->hoveredPoint(), b.get());
    // Hovering by setHoveredPoint worked before this switch was on; what the switch decides here
    // is whether an empty mouse-over may clear the hover.
    c.chart->setHoverEnabled(true);
    c.chart->noPointSelected(GrafonMouseOverEvent::mouseOverEvent(NPoint{10, 10}));
    EXPECT_EQ(c.hovers, (Reports{{b.get(), 2}}));
    EXPECT_EQ(c.chart->hoveredPoint(), nullptr);
    c.hovers.clear();
    // With nothing hovered, neither a null hover nor an empty mouse-over reports anything, not
    // even a repeated null.
    c.chart->setHoveredPoint(nullptr);
    c.chart->noPointSelected(GrafonMouseOverEvent::mouseOverEvent(NPoint{10, 10}));
    EXPECT_TRUE(c.hovers.empty());
    EXPECT_TRUE(c.selections.empty()) << "a mouse-over never selects";
}

// The pointer leaving the view ends the hover as a mouse-over of empty
// chart space does; a mouse-over picked before the pointer left, resolved
// by the picking pass after it, hovers nothing until the pointer is back.
TEST(ChartEvents, LeavingTheViewEndsTheHoverAndAPickMadeBeforeItHoversNothing)
{
    typedef std::vector<std::pair<GrafonPoint*, NGLEventPhase>> Reports;
    EventChart c;
    NSmartPtr<GrafonPoint> a = c.point(1);
    c.chart->setHoveredPoint(a);
    c.hovers.clear();
    // With hover off the leave changes nothing, as an empty mouse-over.
    c.chart->dispatchEvent(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{-3, 40}));
    EXPECT_TRUE(c.hovers.empty());
    EXPECT_EQ(c.chart->hoveredPoint(), a.get());

    c.chart->setHoverEnabled(true);
    // The enter event puts the pointer inside first, so that the exit after it is a real leave now
    // that hover is on.
    c.chart->dispatchEvent(NGLMouseOverWindowEvent::mouseEnteredWindow(NPoint{10, 40}));
    c.chart->dispatchEvent(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{-3, 40}));
    EXPECT_EQ(c.hovers, (Reports{{a.get(), 2}}));
    EXPECT_EQ(c.chart->hoveredPoint(), nullptr);
    c.hovers.clear();
    c.chart->setHoveredPoint(a); // the late pick
    EXPECT_TRUE(c.hovers.empty());
    EXPECT_EQ(c.chart->hoveredPoint(), nullptr);

    // Back in the view, by its enter event or by a mouse-over of its own.
    using Back = NSmartPtr<NGLEvent> (*)();
    // The lambdas capture nothing and so convert to plain function pointers; each call makes a new
    // event rather than sharing one between rounds.
    const Back backs[] = {
        [] {
            return NSmartPtr<NGLEvent>(NGLMouseOverWindowEvent::mouseEnteredWindow(NPoint{10, 40}));
        },
        [] {
            return NSmartPtr<NGLEvent>(GrafonMouseOverEvent::mouseOverEvent(NPoint{10, 40}));
        },
    };
    for (Back back : backs) {
        // Each round starts with the pointer outside, where a hover is refused, so only the event
        // under test can be what lets the next hover through.
        c.chart->dispatchEvent(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{-3, 40}));
        c.chart->dispatchEvent(back());
        // Drops whatever the leave and the return reported, leaving only the reports of the hover
        // that follows.
        c.hovers.clear();
        c.chart->setHoveredPoint(a);
        EXPECT_EQ(c.hovers, (Reports{{nullptr, 2}, {a.get(), 0}}));
        EXPECT_EQ(c.chart->hoveredPoint(), a.get());
        c.chart->setHoveredPoint(nullptr);
    }
}

// The drawers' points are made anew by an update of the series: the
// point hovered before is forgotten (without a report), so the next hover,
// even of the same point, begins.
TEST(ChartEvents, AnUpdateOfTheSeriesMakesTheNextHoverBegin)
{
    typedef std::vector<std::pair<GrafonPoint*, NGLEventPhase>> Reports;
    // The three ways to renew the series that must all forget the hovered point; the name labels a
    // failure.
    const struct {
        const char* name;
        void (*road)(Grafon*);
    } roads[] = {
        {"updateSeries", [](Grafon* chart) { chart->updateSeries(); }},
        {"rebuildSeries", [](Grafon* chart) { chart->rebuildSeries(); }},
        {"updateData", [](Grafon* chart) { chart->updateData(); }},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        EventChart c;
        // Holding the point here keeps the object alive across the update, so that the very same
        // pointer can be hovered again.
        NSmartPtr<GrafonPoint> a = c.point(1);
        c.chart->setHoveredPoint(a);
        c.hovers.clear();
        road.road(c.chart);
        EXPECT_EQ(c.chart->hoveredPoint(), nullptr);
        EXPECT_TRUE(c.hovers.empty());
        // Had the old hover survived, this would report a repeat, {a, 1}, instead of a leave from
        // null and a new arrival.
        c.chart->setHoveredPoint(a);
        EXPECT_EQ(c.hovers, (Reports{{nullptr, 2}, {a.get(), 0}}));
    }
}

TEST(ChartEvents, ATapOnEmptyChartSpaceSelectsNothingAndOneOutsideReportsNothing)
{
    EventChart c;
    // The viewport covers x from 100 to 300 and y from 100 to 200: the tap at (20, 20) lies
    // outside it and the one at (150, 150) inside.
    c.viewport->setFrame(NRect{{100, 100}, {200, 100}});
    c.h.frame();
    c.chart->noPointSelected(NGLTapEvent::tapEvent(NPoint{20, 20}, 1, 1));
    EXPECT_TRUE(c.selections.empty());
    c.chart->noPointSelected(NGLTapEvent::tapEvent(NPoint{150, 150}, 1, 1));
    // Empty space inside the viewport gives one report with a null point, which differs from no
    // report at all.
    EXPECT_EQ(c.selections, (std::vector<GrafonPoint*>{nullptr}));
}

TEST(ChartEvents, APickedTapThatFindsNoObjectReachesTheChart)
{
    EventChart c;
    NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{150, 150}, 1, 1);
    // With colour picking the tap is resolved by a picking pass and not inside dispatchEvent,
    // hence the frames rendered below.
    tap->setUseColorPicking(true);
    c.chart->dispatchEvent(tap);
    // Stops at the first report; the limit of three rounds lets the test fail instead of looping
    // forever when none comes.
    for (int i = 0; i < 3 && c.selections.empty(); ++i) {
        c.h.manager->renderFrame();
        c.h.frame();
    }
    EXPECT_EQ(c.selections, (std::vector<GrafonPoint*>{nullptr}));
}

TEST(ChartEvents, ViewportAnimationEndsAreReportedByKind)
{
    // Animation keys paired with the type to be reported. Two keys, 50 and 51, share the pan type,
    // and -1 marks a key that must report nothing.
    const std::pair<int, int> cases[] = {
        {35, GrafonAnimationTypeZoom},
        {50, GrafonAnimationTypePan},
        {51, GrafonAnimationTypePan},
        {53, GrafonAnimationTypePolarRotation},
        {62, GrafonAnimationTypeTransition},
        {42, -1},
        {33, -1},
    };
    for (const auto& [key, type] : cases) {
        EventChart c;
        // The end is announced by a direct call, so no animation has to run and each key is tested
        // alone.
        c.chart->animationEnded(NSmartPtr<NGLObject>(c.viewport), key);
        if (type < 0) {
            EXPECT_TRUE(c.animationEnds.empty()) << key;
        } else {
            ASSERT_EQ(c.animationEnds.size(), 1u) << key;
            EXPECT_EQ(c.animationEnds[0].first, static_cast<NObject*>(c.viewport)) << key;
            EXPECT_EQ(c.animationEnds[0].second, type) << key;
        }
    }
}

TEST(ChartEvents, ATransitionPlaysUntilTheViewportsAnimationEnds)
{
    EventChart c;
    c.chart->playTransition(0.5f, false);
    c.h.frame();
    EXPECT_TRUE(c.chart->isTransitionPlaying());
    // This step is 0.3 into a transition of 0.5, so it still plays; the next one brings it to 0.6,
    // past the end.
    c.h.frame(0.3);
    EXPECT_TRUE(c.chart->isTransitionPlaying());
    EXPECT_TRUE(c.animationEnds.empty());
    c.h.frame(0.3);
    c.h.frame();
    EXPECT_FALSE(c.chart->isTransitionPlaying());
    ASSERT_EQ(c.animationEnds.size(), 1u);
    EXPECT_EQ(c.animationEnds[0].second, GrafonAnimationTypeTransition);
    // The finished transition must leave the committed value at exactly its end, 1.
    EXPECT_FLOAT_EQ(c.viewport->transitionNonatomic(), 1.0f);
}

TEST(ChartEvents, PanningBackSwitchesAutoScrollOffAndPanningToTheEndOn)
{
    EventChart c;
    NSmartPtr<GrafonAutoScrollLabel> label = NNew<GrafonAutoScrollLabel>();
    c.chart->setAutoScrollLabel(label);
    c.chart->setShouldToggleAutoScrollByPan(true);
    c.chart->setShouldAutoScroll(true);
    c.viewport->setDirectionalZoom(4, 1);
    // The newest data ends the window at pivot x = 1 - 0.5 / 4.
    c.viewport->setPivot(NPoint{0.5, 0.5});
    c.h.frame();

    // The change alone switches auto scroll off; the end of the pan is what may switch it on
    // again, depending on where the window stands.
    c.chart->panChanged();
    EXPECT_FALSE(c.chart->shouldAutoScroll());
    c.chart->panEnded();
    EXPECT_FALSE(c.chart->shouldAutoScroll()) << "the pan ended before the newest data";

    // Now the window runs from 0.75 to 1 and touches the newest data.
    c.viewport->setPivot(NPoint{0.875, 0.5});
    c.h.frame();
    c.chart->panChanged();
    c.chart->panEnded();
    EXPECT_TRUE(c.chart->shouldAutoScroll());
    // Two changes and two ends of a pan so far, each of them reported as a move.
    EXPECT_EQ(c.moves, 4);

    // Without toggling by pan the switch stays.
    c.chart->setShouldToggleAutoScrollByPan(false);
    // The same pivot that switched auto scroll off above, so the only difference is the toggle.
    c.viewport->setPivot(NPoint{0.5, 0.5});
    c.h.frame();
    c.chart->panChanged();
    EXPECT_TRUE(c.chart->shouldAutoScroll());
}

TEST(ChartEvents, AccessibilityAreasAreBuiltByDrawersFoundUnderTheTree)
{
    EventChart c;
    NSmartPtr<AccessibleDrawer> outer = c.h.manager->createDefaultGLObject<AccessibleDrawer>();
    NSmartPtr<AccessibleDrawer> inner = c.h.manager->createDefaultGLObject<AccessibleDrawer>();
    NSmartPtr<AccessibleDrawer> deep = c.h.manager->createDefaultGLObject<AccessibleDrawer>();
    NSmartPtr<GrafonZoomer> zoomer = c.chart->getZoomer(false, false);
    NSmartPtr<GrafonZoomer> nested = c.h.manager->createDefaultGLObject<GrafonZoomer>();
    // The tree becomes viewport, zoomer, then nested with outer and inner below it, and deep
    // beside nested. The walk must pass through both zoomers but stop at the first drawer on each
    // branch, which reaches outer and deep and leaves out inner.
    c.viewport->addSubObject(zoomer);
    zoomer->addSubObject(nested);
    nested->addSubObject(outer);
    outer->addSubObject(inner);
    zoomer->addSubObject(deep);
    c.h.frame();

    NSmartPtr<NGLColorPickingCache> cache = NGLColorPickingCache::colorPickingCache(NIntSize{4, 4});
    // Hands the cache over directly, without rendering a picking image first.
    c.chart->colorPickingCached(NSmartPtr<NGLRenderTree>(c.viewport), cache);
    EXPECT_EQ(outer->builds, 1);
    EXPECT_EQ(outer->lastCache, cache.get());
    EXPECT_EQ(deep->builds, 1);
    EXPECT_EQ(inner->builds, 0) << "a drawer is not descended";
}

TEST(ChartEvents, ACloningTreeTheLayoutMakesReportsItsPickingImageToTheChart)
{
    EventChart c;
    NSmartPtr<AccessibleDrawer> drawer = c.h.manager->createDefaultGLObject<AccessibleDrawer>();
    NSmartPtr<GrafonZoomer> zoomer = c.chart->getZoomer(true, false);
    zoomer->addSubObject(drawer);
    // Antialiasing is off in a new chart; with it on, the layout below is expected to make one
    // cloning tree for the zoomer.
    c.chart->setShouldAntialias(true);
    c.chart->layout();
    c.h.frame();
    // Guards the access to index 0 on the next line.
    ASSERT_EQ(c.chart->cloningTrees()->count(), 1u);
    GrafonCloningRenderTree* tree = NQueryClass<GrafonCloningRenderTree>(c.chart->cloningTrees()->objectAtIndexNR(0));
    ASSERT_TRUE(tree);
    // Fires the tree's notification by hand in place of a picking pass; the build shows that the
    // layout connected it to the chart.
    tree->colorPickingCached.perform(NSmartPtr<NGLRenderTree>(tree),
                                     NGLColorPickingCache::colorPickingCache(NIntSize{4, 4}));
    EXPECT_EQ(drawer->builds, 0) << "delivered on the main thread's queue";
    // The frame runs the queued delivery, which is when the drawer is finally asked to build.
    c.h.frame();
    EXPECT_EQ(drawer->builds, 1);
}
