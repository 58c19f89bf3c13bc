// Pulling a docked legend open by its handle, on a fake clock: the frame
// that follows the pointer (the overshoot past the content's need, its
// cap, the chart's frame as the least), where a release settles and how
// long it takes, the edge a legend keeps, and the viewport and handle that
// follow the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NGLClock.h"
#include "NGLEvent.h"
#include "NGLNotifierRenderer.h"
#include "NMutableArray.h"
#include "NWScrollLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace legenddragtests {

// The class below uses LegendDragClock_className in its base list, so the name has to exist before
// the class does.
N_DECLARE_CLASSNAME(LegendDragClock);
N_DEFINE_CLASSNAME(LegendDragClock);

// Time stands still until a test adds to seconds. Animations can therefore be looked at after an
// exact interval, whatever the speed of the machine.
class LegendDragClock : public NInherits<LegendDragClock, NGLClock, LegendDragClock_className> {
public:
    double now() override { return seconds; }
    double seconds = 100.0;
};

// std::to_string prints six decimals, so two rectangles with the same text agree to about a
// millionth, and a failure shows all four numbers at once.
std::string dragRectText(const NRect& r)
{
    return "(" + std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," + std::to_string(r.size.width)
        + "," + std::to_string(r.size.height) + ")";
}

// An 800 x 600 point screen at content scale 1; legends without padding
// whose handle is 7 points across with margins 1 and 6, so that a legend
// docked at the side needs its content width + 14 points.
class LegendDrag : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so clock and settings already exist here. The
    // settings object hands the manager to the legends that take it as their delegate in docked().
    LegendDrag()
    {
        engine.manager->setClock(clock.get());
        engine.manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {800, 600}});
        settings->renderManager = engine.manager;
    }

    // A docked legend laid out in `area` (its content fills the area's
    // width), then given `collapsed` as its frame by the chart.
    NSmartPtr<NWScrollLegend> docked(int32_t edge, const NRect& area, const NRect& collapsed)
    {
        // The order matters: delegate, edge, font and strings come before the layout, the layout
        // in `area` fixes the content's width, and then the chart's smaller frame is set. The
        // difference between content and frame is what a drag can open.
        NSmartPtr<NWScrollLegend> legend = engine.manager->createDefaultGLObject<NWScrollLegend>();
        legend->setChartSettingsDelegate(settings.get());
        legend->setBlockAlignment(NWLegendBlockAlignment(edge));
        legend->setPadding(NGLMargin{0, 0, 0, 0});
        legend->setContentScale(1);
        legend->setFont(NFont::systemFontOfSize(20));
        NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
        for (const char* text : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
            strings->addObject(str(text).get());
        legend->setStrings(strings.get());
        legend->setColumnCount(1);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(legend->generateHandlerBitmaps(NColor::whiteColor(), NColor::blackColor()));
        engine.frame();
        // Called for the layout it leaves in the legend; the size it returns is not needed.
        legend->sizeOfLegendInRect(area, 1, 1);
        legend->setFrame(collapsed);
        engine.frame();
        return legend;
    }

    // Unlike move() and release(), this draws no frame, so a test sees the drag begin from the
    // event alone.
    void press(NWScrollLegend* legend, NPoint at)
    {
        legend->handleMouseEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, true));
    }
    void move(NWScrollLegend* legend, NPoint to)
    {
        // The frame is run after the event so that the geometry a test reads next belongs to the
        // new pointer position.
        legend->handleMouseEvent(NGLMouseEvent::cursorMovedEvent(to));
        engine.frame();
    }
    void release(NWScrollLegend* legend, NPoint at)
    {
        // The clock is not touched here, so right after a release the legend still has the size it
        // was let go at.
        legend->handleMouseEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, false));
        engine.frame();
    }
    void advance(double seconds)
    {
        // The clock jumps first and a single frame follows, so an animation is seen at that moment
        // without the steps in between.
        clock->seconds += seconds;
        engine.frame();
    }

    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine{nwtest::WidgetEngine::WithRecordingContext{800, 600}};
    NSmartPtr<LegendDragClock> clock = NNew<LegendDragClock>();
    NSmartPtr<nwtest::RecordingChartSettings> settings = NNew<nwtest::RecordingChartSettings>();
};

// Docked at the left: content 286 points wide, so the need is 300.
const NRect kLeftArea{{0, 0}, {286, 600}};
// This is 100 points short of the need of 300. The frame spans y from 100 to 400.
const NRect kLeftCollapsed{{0, 100}, {200, 300}};
// The handle is drawn from x 187 to 194, followed by its margin of 6 up to the frame's edge at
// 200. So this point lies in the margin just past the picture, and a press there still takes the
// handle.
const NPoint kLeftHandle{195, 250};

} // namespace legenddragtests

using namespace legenddragtests;

TEST_F(LegendDrag, APullPastTheNeedShowsItsOvershootDampedAndCapped)
{
    NSmartPtr<NWScrollLegend> legend = docked(9, kLeftArea, kLeftCollapsed);
    ASSERT_TRUE(legend->handlerSprite()->visible()) << "content wider than the docked extent shows the handle";
    ASSERT_EQ(legend->tiledSprite()->frame().size.width, 286);
    // The counters are captured by reference, and the legend was declared before them and so
    // outlives them. That is why both connections are removed at the end of the test.
    int started = 0, ended = 0;
    legend->dragWillStart.connect(this, [&started]() { ++started; });
    legend->dragDidEnd.connect(this, [&ended]() { ++ended; });

    press(legend, kLeftHandle);
    EXPECT_TRUE(legend->isDragging());
    EXPECT_EQ(started, 1);
    // While the handle is held, the same pointer moves must not scroll the entries as well. The
    // release gives the interaction back.
    EXPECT_FALSE(legend->scrollRenderTree()->userInteractionsEnabled()) << "the viewport stops panning";
    struct Step {
        double pointerX;
        double width;
    };
    // Width = 200 + pull until 300; past it floor(w - (w - 300) / 1.7),
    // never above 350; below the chart's 200 the chart's frame.
    const Step steps[] = {{245, 250}, {295, 300}, {312, 307}, {1195, 350}, {95, 200}, {275, 280}};
    // The pull is counted from the press at 195, not from the last step. Pointer 312 gives 317,
    // and 317 - 17 / 1.7 = 307. Pointer 1195 would give 670 and is held at 350, pointer 95 would
    // give 100 and is held at 200. Coming after those two, pointer 275 still gives exactly 280, so
    // nothing builds up at the limits.
    for (const Step& step : steps) {
        move(legend, NPoint{step.pointerX, 250});
        NRect shown = legend->frameNonatomic();
        EXPECT_EQ(shown.size.width, step.width) << step.pointerX << " " << dragRectText(shown);
        EXPECT_EQ(shown.origin.x, 0) << "the left edge stays";
        EXPECT_EQ(shown.size.height, 300);
        EXPECT_EQ(legend->scrollRenderTree()->frameNonatomic().size.width, step.width - 15)
            << "the viewport takes the padded area less the handle and its margins and one point";
        // Counted back from the right edge: the margin of 6, then the handle's own 7.
        EXPECT_EQ(legend->handlerSprite()->frameNonatomic().origin.x, step.width - 7 - 6) << step.pointerX;
    }
    release(legend, NPoint{275, 250});
    EXPECT_FALSE(legend->isDragging());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(legend->scrollRenderTree()->userInteractionsEnabled());
    legend->dragWillStart.disconnect(this);
    legend->dragDidEnd.disconnect(this);
}

// The last two moves decide where a release ends: beyond the need it falls back to the need; below
// it, the direction counts, closing returning to the chart's frame and opening staying put.
TEST_F(LegendDrag, AReleaseSettlesAtTheNeedOrTheChartsFrameInAQuarterSecondOrStays)
{
    struct Case {
        const char* name;
        double last;     // the last move before the release
        double previous; // the move before it
        double settledWidth;
        bool animates;
    };
    // The pointer positions become widths by adding 5, less the damping: 312 is let go at 307 and
    // settles at 300, 235 is let go at 240 and goes back to 200, 245 is let go at 250 and stays.
    const Case cases[] = {
        {"past the need", 312, 300, 300, true},
        {"closing below the need", 235, 245, 200, true},
        {"opening below the need", 245, 235, 250, false},
    };
    for (const Case& c : cases) {
        NSmartPtr<NWScrollLegend> legend = docked(9, kLeftArea, kLeftCollapsed);
        // Remembered before the drag, to be compared once the legend has closed again.
        const NPoint topLeft = legend->scrollRenderTree()->pivotNonatomic();
        press(legend, kLeftHandle);
        move(legend, NPoint{c.previous, 250});
        move(legend, NPoint{c.last, 250});
        const double released = legend->frameNonatomic().size.width;
        release(legend, NPoint{c.last, 250});
        EXPECT_EQ(legend->frameNonatomic().size.width, released) << c.name << ": the clock has not moved";
        // Two steps of an eighth make up the quarter second. Both are exact in binary, so the
        // second step lands on the end of the animation and not a hair before it.
        advance(0.125);
        const double half = legend->frameNonatomic().size.width;
        if (c.animates)
            EXPECT_NEAR(half, (released + c.settledWidth) / 2, 0.5) << c.name << " half-way";
        else
            EXPECT_EQ(half, released) << c.name;
        advance(0.125);
        EXPECT_EQ(legend->frameNonatomic().size.width, c.settledWidth) << c.name;
        EXPECT_EQ(legend->scrollRenderTree()->frameNonatomic().size.width, c.settledWidth - 15) << c.name;
        advance(1);
        EXPECT_EQ(legend->frameNonatomic().size.width, c.settledWidth) << c.name << " and stays";
        // The frame the chart gave is held apart from the one shown, and neither the drag nor the
        // settling may write to it.
        EXPECT_EQ(legend->collapsedFrame().size.width, 200) << c.name << ": the chart's frame is kept";
        // Concerns the row that closes fully: the viewport must look at the same spot as before
        // the press.
        if (c.settledWidth == 200) {
            const NPoint pivot = legend->scrollRenderTree()->pivotNonatomic();
            EXPECT_TRUE(pivot.x == topLeft.x && pivot.y == topLeft.y) << c.name << ": the entries' top-left shows";
        }
    }
}

TEST_F(LegendDrag, EachEdgeOpensAwayFromItKeepingTheEdgeItIsDockedTo)
{
    struct Case {
        // 9 is docked at the left, 10 at the right, 11 at the bottom, 12 at the top. Points count
        // y upwards, so the bottom legend starts at y 0 and the top one ends at 600.
        int32_t edge;
        NRect area;
        NRect collapsed;
        NPoint handle;
        NPoint pulledTo;
        NRect expected;
    };
    // Eight entries of 25 points and 10 between: content 270 high, need
    // 284 at the bottom and the top; 286 wide content at the sides.
    const Case cases[] = {
        {9, kLeftArea, kLeftCollapsed, {195, 250}, {235, 250}, {{0, 100}, {240, 300}}},
        {10, kLeftArea, {{600, 100}, {200, 300}}, {605, 250}, {565, 250}, {{560, 100}, {240, 300}}},
        {11, {{0, 0}, {800, 600}}, {{0, 0}, {800, 100}}, {400, 95}, {400, 135}, {{0, 0}, {800, 140}}},
        {12, {{0, 0}, {800, 600}}, {{0, 500}, {800, 100}}, {400, 505}, {400, 465}, {{0, 460}, {800, 140}}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NWScrollLegend> legend = docked(c.edge, c.area, c.collapsed);
        ASSERT_TRUE(legend->handlerSprite()->visible()) << c.edge;
        press(legend, c.handle);
        ASSERT_TRUE(legend->isDragging()) << c.edge;
        // Each pull is 40 points away from the docked edge and ends below the need, so no damping
        // enters. At the right, 600 moves to 560 while 200 grows to 240, which keeps the far edge
        // at 800; at the top, 460 + 140 keeps 600.
        move(legend, c.pulledTo);
        NRect shown = legend->frameNonatomic();
        EXPECT_EQ(dragRectText(shown), dragRectText(c.expected)) << c.edge;
        release(legend, c.pulledTo);
    }
}

TEST_F(LegendDrag, APressBesideTheHandleOrOnAHiddenHandleIsNoDrag)
{
    NSmartPtr<NWScrollLegend> legend = docked(9, kLeftArea, kLeftCollapsed);
    press(legend, NPoint{100, 250});
    EXPECT_FALSE(legend->isDragging()) << "the middle of the legend";
    // This move would have opened the legend by 60 points had the press counted as a drag.
    move(legend, NPoint{160, 250});
    release(legend, NPoint{160, 250});
    EXPECT_EQ(legend->frameNonatomic().size.width, 200);

    // Content narrower than the docked extent allows: no handle, no drag.
    NSmartPtr<NWScrollLegend> narrow = docked(9, NRect{{0, 0}, {150, 600}}, kLeftCollapsed);
    EXPECT_FALSE(narrow->handlerSprite()->visible());
    press(narrow, kLeftHandle);
    EXPECT_FALSE(narrow->isDragging());
    release(narrow, kLeftHandle);
}

TEST_F(LegendDrag, ASingleTouchDragsLikeTheMouseAndTwoTouchesDoNot)
{
    NSmartPtr<NWScrollLegend> legend = docked(9, kLeftArea, kLeftCollapsed);
    // Builds one event from the given points, with the same phase for every touch in it.
    auto touches = [](std::initializer_list<NPoint> points, NGLEventPhase phase) {
        NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
        for (NPoint p : points)
            list->addObject(NGLTouch::touch(p, phase).get());
        return NGLMultiTouchEvent::multiTouchEvents(list.get());
    };
    // One of the two fingers is exactly on the handle, so it is the number of touches that rules
    // the drag out.
    legend->handleMultiTouchEvent(touches({kLeftHandle, NPoint{100, 100}}, NGLEventPhaseBegan));
    EXPECT_FALSE(legend->isDragging()) << "two fingers are not a handle drag";
    legend->handleMultiTouchEvent(touches({kLeftHandle}, NGLEventPhaseBegan));
    ASSERT_TRUE(legend->isDragging());
    legend->handleMultiTouchEvent(touches({NPoint{245, 250}}, NGLEventPhaseChanged));
    // The touch events go straight to the legend, not through move(), so the frame has to be run
    // here before the width is read: 200 + 50.
    engine.frame();
    EXPECT_EQ(legend->frameNonatomic().size.width, 250);
    legend->handleMultiTouchEvent(touches({NPoint{245, 250}}, NGLEventPhaseEnded));
    // The drag is over with the event itself; no frame is needed in between.
    EXPECT_FALSE(legend->isDragging());
}

TEST_F(LegendDrag, TheViewportSnapsOnAFrameChangeThenBouncesAgainAndKeepsItsDragPivot)
{
    NSmartPtr<NWScrollLegend> legend = docked(9, kLeftArea, kLeftCollapsed);
    NWScrollRenderTree* tree = legend->scrollRenderTree();
    EXPECT_FALSE(tree->panBouncingEnabled()) << "a new frame snaps the pivot into range";
    // docked() has already run a frame after setting the legend's frame, and bouncing was still
    // off. It comes back when the viewport itself draws its scene.
    tree->renderScene();
    EXPECT_TRUE(tree->panBouncingEnabled()) << "given back after the frame is drawn";

    const NPoint start = tree->startPivot();
    // Moves the pivot without any gesture, so that the kept start and the current pivot differ and
    // can be told apart.
    tree->setPivot(NPoint{start.x + 30, start.y - 20});
    engine.frame();
    EXPECT_EQ(tree->startPivot().x, start.x) << "kept until a pan ends";
    tree->handleHiLevelEvent(NGLPanEvent::panEvent(NPoint{10, 10}, NGLEventPhaseEnded, 1, NPoint{0, 0}, NPoint{0, 0}));
    EXPECT_EQ(tree->startPivot().x, start.x + 30) << "a pan that ended forgets it";
    // The rectangle equals the one already set, and still the kept pivot is given up.
    legend->setFrame(kLeftCollapsed);
    EXPECT_FALSE(tree->startPivotValid()) << "and so does a new frame";

    // A pivot beyond the content is pulled back to the nearest it may
    // show: the content is wider than the view (286 against 185), and fits
    // its height (270 in 300), so it is centred on that axis.
    const NRect content = tree->contentRect();
    const NRect view = tree->frame();
    ASSERT_GT(content.size.width, view.size.width);
    ASSERT_LT(content.size.height, view.size.height);
    NPoint far{content.origin.x - 500, content.origin.y + content.size.height + 500};
    // The point is passed by reference and corrected in place, which is why `far` is read again
    // below.
    tree->artificiallyBouncePivot(far);
    // The pivot is the content point shown at the view's centre. Its leftmost place is therefore
    // half a view, 92.5 points, inside the content's left edge; any further left would show empty
    // space.
    EXPECT_EQ(far.x, content.origin.x + view.size.width / 2);
    EXPECT_EQ(far.y, content.origin.y + content.size.height / 2);
}

TEST_F(LegendDrag, BringingToFrontDrawsTheViewportLast)
{
    NSmartPtr<NWScrollLegend> first = docked(9, kLeftArea, kLeftCollapsed);
    NSmartPtr<NWScrollLegend> second = docked(10, kLeftArea, NRect{{600, 100}, {200, 300}});
    // The manager draws its renderers in list order, so the last one is on top of the others.
    auto last = [this]() {
        NSmartPtr<NArray> renderers = engine.manager->renderers();
        return renderers->objectAtIndexNR(renderers->count() - 1);
    };
    // Without any call the later legend is on top, so the check after bringToFront sees a real
    // change of order.
    EXPECT_EQ(last(), second->scrollRenderTree());
    first->bringToFront();
    EXPECT_EQ(last(), first->scrollRenderTree());
    EXPECT_EQ(engine.manager->renderers()->count(), 2u) << "moved, not added";
}

TEST_F(LegendDrag, TheHandleAndTheLabelsFollowTheFrameClearOfTheHandle)
{
    NSmartPtr<NWScrollLegend> legend = docked(11, NRect{{0, 0}, {800, 600}}, NRect{{0, 0}, {800, 150}});
    NSmartPtr<NWLabel> header = NNew<NWLabel>();
    header->setCustomContentSize(NSize{100, 30});
    NSmartPtr<NWLabel> footer = NNew<NWLabel>();
    footer->setCustomContentSize(NSize{100, 20});
    legend->setHeader(header);
    legend->setFooter(footer);
    // The same frame is set once more after the header and footer were added, so that the layout
    // checked below takes them into account.
    legend->setFrame(NRect{{0, 0}, {800, 150}});
    engine.frame();
    ASSERT_TRUE(legend->handlerSprite()->visible());
    // The handle (35 x 7, margins 1 below and 6 above) tops the legend; the
    // header sits under it, the footer at the bottom.
    EXPECT_EQ(dragRectText(legend->handlerSprite()->frameNonatomic()), dragRectText(NRect{{382, 137}, {35, 7}}));
    EXPECT_EQ(dragRectText(header->frameNonatomic()), dragRectText(NRect{{0, 106}, {800, 30}}));
    EXPECT_EQ(dragRectText(footer->frameNonatomic()), dragRectText(NRect{{0, 0}, {800, 20}}));

    // Pulled up by 40: everything on the top edge moves with it at once.
    press(legend, NPoint{400, 145});
    ASSERT_TRUE(legend->isDragging());
    move(legend, NPoint{400, 185});
    EXPECT_EQ(legend->frameNonatomic().size.height, 190);
    EXPECT_EQ(legend->handlerSprite()->frameNonatomic().origin.y, 177);
    EXPECT_EQ(header->frameNonatomic().origin.y, 146);
    EXPECT_EQ(footer->frameNonatomic().origin.y, 0);
    // Let go after a move down: all of it goes back over a quarter second.
    move(legend, NPoint{400, 180});
    release(legend, NPoint{400, 180});
    // The full quarter second passes in one frame, which must put handle and header back in their
    // old places together with the legend.
    advance(0.25);
    EXPECT_EQ(legend->frameNonatomic().size.height, 150);
    EXPECT_EQ(legend->handlerSprite()->frameNonatomic().origin.y, 137);
    EXPECT_EQ(header->frameNonatomic().origin.y, 106);
}
