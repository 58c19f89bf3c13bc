// The pointer on a real chart, with no display: plain pointer events go
// through the input mapper into the core chart of the drawer harness, and
// every engine event the mapper dispatches is written down in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ChartViewSupport.h"
#include "NGLEvent.h"
#include "NWScrollLegend.h"
#include "RecordingMapper.h"
#include "VistraInputMapper.h"

using chartviewtest::EventChart;
using vistra::VistraInputMapper;
using vistra::VistraPointerEvent;
using vistraviewtest::RecordingMapper;

namespace inputmappertests {

// One step of a gesture: d/g/u left down, dragged, up; D/G/U the right
// button's; w wheel (dy is the scrolling delta); m a move.
struct Step {
    char kind;
    // The position and the movement are given separately and play() derives neither from the
    // other, so a case has to keep them in agreement. Positions grow upward and dy grows downward:
    // in the drag from (200,150) to (210,146) y falls by 4 and dy is +4. The time is a point on
    // one clock, not a duration, and velocities come from the differences between steps.
    double x, y, dx, dy, time;
};

// Sends the steps in order to one mapper, so whatever the mapper keeps from a press still holds
// for the drags and the release after it, and even for a later play() call on the same mapper. The
// tilt test at the end relies on this to check the chart between drag and release.
void play(VistraInputMapper& mapper, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        VistraPointerEvent e;
        e.location = NPoint{s.x, s.y};
        e.delta = NPoint{s.dx, s.dy};
        // The same dy fills both the drag delta and the scrolling delta, so a wheel step carries
        // its amount in the dy column.
        e.scrollingDeltaY = s.dy;
        e.time = s.time;
        switch (s.kind) {
        case 'd':
            mapper.mouseDown(e);
            break;
        case 'g':
            mapper.mouseDragged(e);
            break;
        case 'u':
            mapper.mouseUp(e);
            break;
        case 'D':
            mapper.rightMouseDown(e);
            break;
        case 'G':
            mapper.rightMouseDragged(e);
            break;
        case 'U':
            mapper.rightMouseUp(e);
            break;
        case 'w':
            mapper.scrollWheel(e);
            break;
        // Any letter not listed above ends up here, so a mistyped kind plays as a move instead of
        // failing.
        default:
            mapper.mouseMoved(e);
            break;
        }
    }
}

} // namespace inputmappertests

using namespace inputmappertests;

TEST(InputMapper, GesturesDispatchTheirEventsInOrder)
{
    struct Case {
        const char* name;
        // The viewport's interaction mask. The cases tell its bits apart: 0x80 lets a click tap,
        // 0x02 lets a left drag move horizontally (0x82 turns a delta of (10,4) into (10,0)), and
        // with 0x0c cleared, as in 0xf3, a right drag pans by nothing.
        uint64_t flags;
        // When true, the legend is shown over (0,0) to (60,60) and the steps must begin inside it.
        // The drag then moves by its full deltas even with a mask of 0x00.
        bool inLegend;
        std::vector<Step> steps;
        // Compared as a whole, so a surplus, missing or reordered event fails the case. An empty
        // list demands that nothing is dispatched.
        std::vector<std::string> expected;
    };
    // In "pan changed", t is the sum of the allowed deltas since the press, while v is the latest
    // delta over the time since the drag's previous event. In the long drag the second step gives
    // t = (10+4, 4+1) = (14,5) but v = (4,1)/0.5 = (8,2). With the other button pressed midway,
    // the left drag's step at 1.5 is still measured from its press at 1.0, so v is 5/0.5 = 10, and
    // the right button's 5 is not added to t. A tap depends on t being zero at the release, not on
    // the pointer having stayed in place.
    const Case cases[] = {
        {"a click without movement taps",
         0xff,
         false,
         {{'d', 200, 150, 0, 0, 1.0}, {'u', 200, 150, 0, 0, 1.1}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "release 1 (200,150)", "pan ended 1 t(0,0) v(0,0)",
          "tap picked (200,150)"}},
        {"without 0x80 a click does not tap",
         0x7f,
         false,
         {{'d', 200, 150, 0, 0, 1.0}, {'u', 200, 150, 0, 0, 1.1}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "release 1 (200,150)", "pan ended 1 t(0,0) v(0,0)"}},
        {"a drag adds up its movement and does not tap",
         0xff,
         false,
         {{'d', 200, 150, 0, 0, 1.0},
          {'g', 210, 146, 10, 4, 1.5},
          {'g', 214, 145, 4, 1, 2.0},
          {'u', 214, 145, 0, 0, 2.1}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "cursor (210,146)", "pan changed 1 t(10,4) v(20,8)",
          "cursor (214,145)", "pan changed 1 t(14,5) v(8,2)", "release 1 (214,145)", "pan ended 1 t(0,0) v(0,0)"}},
        {"a drag the flags keep still taps with zero translation",
         0x80,
         false,
         {{'d', 200, 150, 0, 0, 1.0}, {'g', 210, 146, 10, 4, 1.5}, {'u', 210, 146, 0, 0, 2.0}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "cursor (210,146)", "pan changed 1 t(0,0) v(0,0)",
          "release 1 (210,146)", "pan ended 1 t(0,0) v(0,0)", "tap picked (210,146)"}},
        {"horizontal movement alone",
         0x82,
         false,
         {{'d', 200, 150, 0, 0, 1.0}, {'g', 210, 146, 10, 4, 1.5}, {'u', 210, 146, 0, 0, 2.0}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "cursor (210,146)", "pan changed 1 t(10,0) v(20,0)",
          "release 1 (210,146)", "pan ended 1 t(0,0) v(0,0)"}},
        {"a drag that starts in the legend scrolls with the raw deltas",
         0x00,
         true,
         {{'d', 20, 20, 0, 0, 1.0}, {'g', 30, 16, 10, 4, 1.5}, {'u', 30, 16, 0, 0, 2.0}},
         {"press 1 (20,20)", "pan began 1 t(0,0) v(0,0)", "cursor (30,16)", "pan changed 1 t(10,4) v(20,8)",
          "release 1 (30,16)", "pan ended 1 t(0,0) v(0,0)"}},
        {"two drag events in the same instant have no velocity",
         0xff,
         false,
         {{'d', 200, 150, 0, 0, 1.0}, {'g', 210, 150, 10, 0, 1.0}, {'g', 220, 150, 10, 0, 1.0}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "cursor (210,150)", "pan changed 1 t(10,0) v(0,0)",
          "cursor (220,150)", "pan changed 1 t(20,0) v(0,0)"}},
        {"the other button during a drag sends only its button events",
         0xff,
         false,
         {{'d', 200, 150, 0, 0, 1.0},
          {'D', 200, 150, 0, 0, 1.2},
          {'G', 205, 150, 5, 0, 1.3},
          {'g', 210, 150, 5, 0, 1.5},
          {'U', 210, 150, 0, 0, 1.6},
          {'u', 210, 150, 0, 0, 1.7}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)", "press 3 (200,150)", "cursor (205,150)", "cursor (210,150)",
          "pan changed 1 t(5,0) v(10,0)", "release 3 (210,150)", "release 1 (210,150)", "pan ended 1 t(0,0) v(0,0)"}},
        {"a right drag pans with two touches by the other-drag bits and never taps",
         0xff,
         false,
         {{'D', 200, 150, 0, 0, 1.0}, {'G', 210, 146, 10, 4, 1.5}, {'U', 210, 146, 0, 0, 2.0}},
         {"press 3 (200,150)", "pan began 2 t(0,0) v(0,0)", "cursor (210,146)", "pan changed 2 t(10,4) v(20,8)",
          "release 3 (210,146)", "pan ended 2 t(0,0) v(0,0)"}},
        {"a right click never taps",
         0xff,
         false,
         {{'D', 200, 150, 0, 0, 1.0}, {'U', 200, 150, 0, 0, 1.1}},
         {"press 3 (200,150)", "pan began 2 t(0,0) v(0,0)", "release 3 (200,150)", "pan ended 2 t(0,0) v(0,0)"}},
        {"a right drag without the other-drag bits moves nothing",
         0xf3,
         false,
         {{'D', 200, 150, 0, 0, 1.0}, {'G', 210, 146, 10, 4, 1.5}},
         {"press 3 (200,150)", "pan began 2 t(0,0) v(0,0)", "cursor (210,146)", "pan changed 2 t(0,0) v(0,0)"}},
        {"the wheel is ignored during a drag",
         0xff,
         false,
         {{'d', 200, 150, 0, 0, 1.0}, {'w', 200, 150, 0, 50, 1.1}},
         {"press 1 (200,150)", "pan began 1 t(0,0) v(0,0)"}},
        {"the wheel zooms in three steps",
         0xff,
         false,
         {{'w', 200, 150, 0, 50, 1.0}},
         {"zoom began 0 1", "zoom changed 1.5 1", "zoom ended 0 1"}},
        {"movement hovers only while hover is on", 0xff, false, {{'m', 200, 150, 0, 0, 1.0}}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new chart and mapper for each case keep the mask, the legend and a drag left
        // unfinished by its steps from reaching the next case.
        EventChart c;
        c.viewport->setInteractionMask(test.flags);
        if (test.inLegend) {
            c.chart->legend()->setVisible(true);
            c.chart->legend()->setFrame(NRect{{0, 0}, {60, 60}});
            c.h.frame();
            // Checked first because a press that missed the legend would be an ordinary chart
            // drag, which the mask of 0x00 holds still. A failed ASSERT leaves the whole test, so
            // the remaining cases do not run.
            ASSERT_TRUE(c.chart->legend()->pointInObject(NPoint{20, 20}));
        }
        // The chart gestures start at this point. If the legend covered it, they would scroll the
        // legend and bypass the mask.
        ASSERT_FALSE(c.chart->legend()->pointInObject(NPoint{200, 150}));
        RecordingMapper mapper(c.chart, 0);
        play(mapper, test.steps);
        EXPECT_EQ(mapper.log, test.expected);
    }
}

// The counterpart of the last gesture case, where a move with hover left at its default logs
// nothing. The entry names the pointer's position; the delta of (3,3) does not show in it.
TEST(InputMapper, MovementHoversThroughColourPickingWhileHoverIsOn)
{
    EventChart c;
    c.chart->setHoverEnabled(true);
    RecordingMapper mapper(c.chart, 0);
    play(mapper, {{'m', 120, 80, 3, 3, 1.0}});
    EXPECT_EQ(mapper.log, (std::vector<std::string>{"hover picked (120,80)"}));
}

// A drag moves the chart under the pointer: its release picks the hovered
// point again (a 3D column that was hovered before the turn loses its
// highlight). A click, or a drag the flags kept still, does not.
TEST(InputMapper, TheEndOfADragThatMovedHoversAgainWhileHoverIsOn)
{
    struct Case {
        const char* name;
        uint64_t flags;
        std::vector<Step> steps;
        bool hoversAtTheEnd;
    };
    // What counts is the movement the flags let through, not the pointer's path: the last case
    // travels the same 30 points as the left drag, but 0x80 alone lets none of it through.
    const Case cases[] = {
        {"left drag",
         0xff,
         {{'d', 200, 150, 0, 0, 1.0}, {'g', 230, 150, 30, 0, 1.5}, {'u', 230, 150, 0, 0, 2.0}},
         true},
        {"right drag",
         0xff,
         {{'D', 200, 150, 0, 0, 1.0}, {'G', 230, 150, 30, 0, 1.5}, {'U', 230, 150, 0, 0, 2.0}},
         true},
        {"click", 0xff, {{'d', 200, 150, 0, 0, 1.0}, {'u', 200, 150, 0, 0, 1.1}}, false},
        {"drag kept still",
         0x80,
         {{'d', 200, 150, 0, 0, 1.0}, {'g', 230, 150, 30, 0, 1.5}, {'u', 230, 150, 0, 0, 2.0}},
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EventChart c;
        c.viewport->setInteractionMask(test.flags);
        c.chart->setHoverEnabled(true);
        RecordingMapper mapper(c.chart, 0);
        play(mapper, test.steps);
        // Calling back() on an empty vector is undefined, so the log is checked before its last
        // entry is read.
        ASSERT_FALSE(mapper.log.empty());
        // Comparing the match with the flag tests both directions in one line: a hover pick must
        // be the last entry where expected and must not be where it is not.
        EXPECT_EQ(mapper.log.back() == "hover picked (230,150)", test.hoversAtTheEnd) << mapper.log.back();
    }
}

TEST(InputMapper, WheelScaleFollowsTheScrollingDeltaWithinZeroAndTwo)
{
    // The scale is 1 + delta / 100, held between 0 and 2: 50 gives 1.5, -250 would give -1.5 and
    // becomes 0, and 400 would give 5 and becomes 2.
    const std::pair<double, float> cases[] = {
        {0, 1.0f}, {-100, 0.0f}, {-250, 0.0f}, {100, 2.0f}, {400, 2.0f}, {50, 1.5f}, {-50, 0.5f}, {1, 1.01f},
    };
    // The comparison allows a few units of float rounding, which values such as 1.01 need because
    // they have no exact binary form.
    for (const auto& [delta, scale] : cases)
        EXPECT_FLOAT_EQ(VistraInputMapper::wheelScale(delta), scale) << delta;
}

TEST(InputMapper, WheelAngleFollowsTheWheelBitsWhileZoomsAreConvertedToAllowed)
{
    struct Case {
        // When false, the wheel bits are not consulted: a mask of 0x00 still zooms, with angle 1.
        bool convert;
        uint64_t flags;
        std::vector<std::string> expected;
    };
    // The last number of each entry is the angle: 0x20 alone gives 0, 0x10 alone gives 2, both
    // together give 1. 0x40 gives 1 too, even beside 0x10. With none of the three set, as in 0x8f,
    // converting leaves no allowed direction and no event is sent. The scale of 1.2 is 1 + 20 /
    // 100 from the wheel step below; the began and ended events carry 0 in its place.
    const Case cases[] = {
        {true, 0x30, {"zoom began 0 1", "zoom changed 1.2 1", "zoom ended 0 1"}},
        {true, 0x20, {"zoom began 0 0", "zoom changed 1.2 0", "zoom ended 0 0"}},
        {true, 0x10, {"zoom began 0 2", "zoom changed 1.2 2", "zoom ended 0 2"}},
        {true, 0x40, {"zoom began 0 1", "zoom changed 1.2 1", "zoom ended 0 1"}},
        {true, 0x50, {"zoom began 0 1", "zoom changed 1.2 1", "zoom ended 0 1"}},
        {true, 0x8f, {}},
        {false, 0x00, {"zoom began 0 1", "zoom changed 1.2 1", "zoom ended 0 1"}},
    };
    for (const Case& test : cases) {
        // The flags print in decimal here, so the 0x8f case reads as 143 in a failure message.
        SCOPED_TRACE(testing::Message() << "convert " << test.convert << " flags " << test.flags);
        EventChart c;
        c.viewport->setInteractionMask(test.flags);
        c.chart->setShouldConvertZoomToAllowed(test.convert);
        RecordingMapper mapper(c.chart, 0);
        play(mapper, {{'w', 200, 150, 0, 20, 1.0}});
        EXPECT_EQ(mapper.log, test.expected);
    }
}

// The angle the chart's rotate tree turns to, for 0.0 and 2.0, is the one
// that bit 0x20 and bit 0x10 allow: horizontal and vertical.
TEST(InputMapper, WheelAnglesNameTheZoomDirectionsTheBitsAllow)
{
    EXPECT_EQ(GrafonRotateRenderTree::zoomDirectionForAngle(VistraInputMapper::wheelAngle(true, 0x20)),
              GrafonZoomDirectionHorizontal);
    EXPECT_EQ(GrafonRotateRenderTree::zoomDirectionForAngle(VistraInputMapper::wheelAngle(true, 0x10)),
              GrafonZoomDirectionVertical);
    // Both bits together give 1, which the rotate tree must read as a zoom in both directions.
    EXPECT_EQ(GrafonRotateRenderTree::zoomDirectionForAngle(VistraInputMapper::wheelAngle(true, 0x30)),
              GrafonZoomDirectionBoth);
}

// Deltas are in the desktop's sense, y downward: a drag towards the bottom
// of the screen tilts a 3D chart by +dy x pi / (2 x the frame's shorter
// side) about X, an upward one the other way.
TEST(InputMapper, ADownwardDragTiltsA3DChartForward)
{
    // Running both signs catches a tilt that ignores the drag's direction or reverses it.
    for (double dy : {30.0, -30.0}) {
        SCOPED_TRACE(dy);
        EventChart c;
        c.viewport->setDrawIn3D(true);
        // A frame runs after the switch to 3D, so the starting angle is read from a chart that has
        // already been through one in that mode.
        c.h.frame();
        const float before = c.viewport->angleX();
        VistraInputMapper mapper(c.chart, 0);
        // The position moves by -dy because it grows upward: for dy = 30 the pointer goes from 150
        // down to 120. The button stays down, so the angle is checked while the drag is still in
        // progress.
        play(mapper, {{'d', 200, 150, 0, 0, 1.0}, {'g', 200, 150 - dy, 0, dy, 1.5}});
        c.h.frame();
        const NRect frame = c.viewport->frame();
        const double side = std::min(frame.size.width, frame.size.height);
        // The side is the divisor of the expected angle, so an empty frame has to stop the test
        // here.
        ASSERT_GT(side, 0);
        // With a shorter side of 300, for example, a dy of 30 adds 30 x pi / 600, about 0.157, to
        // the starting angle.
        const double expected = before + dy * M_PI / (2 * side);
        // The chart keeps the angle as a float while the expectation is computed in double, hence
        // the tolerance.
        EXPECT_NEAR(c.viewport->angleX(), expected, 1e-4);
        play(mapper, {{'u', 200, 150 - dy, 0, 0, 1.6}});
        // After the release no mouse action may remain in progress, which the mapper reports as 0.
        EXPECT_EQ(mapper.currentMouseAction(), 0u);
    }
}
