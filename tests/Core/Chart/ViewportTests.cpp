// The chart's view operations over its viewport: zoom relative to the
// fitted 3D zoom and its limits, reset, the automatic scroll and value-axis
// zoom in 2D, platform scrolls and pinches made into engine events, the
// zoomers drawers and crosshairs hang under, and the overlays the chart
// hosts.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "ChartViewSupport.h"
#include "GrafonAutoScrollLabel.h"
#include "GrafonAutoZoomSource.h"
#include "GrafonRange.h"
#include "GrafonSolidDrawer.h"
#include "GrafonStaticLine.h"
#include "GrafonZoomer.h"
#include "NGLInterpolatableValues.h"

namespace viewporttests {

// The name must be declared ahead of the class, because the class passes GestureRecorder_className
// as a template argument in its own base clause.
N_DECLARE_CLASSNAME(GestureRecorder);

// Stands in front of everything and takes every high-level event the
// render manager hands out, so that a test sees what the chart made of a
// platform gesture.
class GestureRecorder : public NInherits<GestureRecorder, NGLSceneObject, GestureRecorder_className> {
public:
    // The position is ignored, so a test may place its gesture anywhere on the screen and still
    // find the event here.
    bool hitWithHiLevelEvent(NGLHiLevelEvent*) const override { return true; }
    // The smart pointer keeps the event alive after the handler returns, which lets a test inspect
    // it once the gesture call is over. Nothing is passed on, so the viewport does not act on a
    // recorded event.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override { events.push_back(event); }
    std::vector<NSmartPtr<NGLHiLevelEvent>> events;
};

N_DEFINE_CLASSNAME(GestureRecorder);

// Records what the automatic zoom asks; answers the extremes it is given,
// or leaves them untouched (a window without values).
class RecordingAutoZoom : public GrafonAutoZoomSource {
public:
    bool shouldAutoZoom() override { return on; }
    // The tests below show what the choice does: 0 zooms axis 2, 1 zooms axis 3 (axis 1 with
    // swapped axes), and 2 zooms no axis.
    uint32_t autoZoomAxes() override { return axes; }
    void prepareDataInBounds(const GrafonDataBounds& a, const GrafonDataBounds& b, double& minimum,
                             double& maximum) override
    {
        // Both windows are stored before the answer is chosen, so the length of primary counts the
        // queries even when no extremes are given. The two vectors grow together, and one index
        // belongs to one query.
        primary.push_back(a);
        secondary.push_back(b);
        if (extremes) {
            minimum = extremes->first;
            maximum = extremes->second;
        }
    }
    void zoomToRegion(GrafonValueAxis* axis, double from, double to, float duration, float) override
    {
        // The request is only noted and the axis keeps its range, so repeated calls in one test
        // start from the same axis state.
        zooms.push_back({axis, from, to, duration});
    }

    struct Zoom {
        GrafonValueAxis* axis;
        double from, to;
        float duration;
    };
    bool on = true;
    uint32_t axes = 0;
    // Minimum first, maximum second. Left empty, it makes prepareDataInBounds return with the
    // caller's own starting values still in place.
    std::optional<std::pair<double, double>> extremes;
    std::vector<GrafonDataBounds> primary, secondary;
    std::vector<Zoom> zooms;
};

struct GestureChart : chartviewtest::EventChart {
    // Members of the base are built first, so the harness and its manager already exist when this
    // initialiser uses them.
    NSmartPtr<GestureRecorder> recorder = h.manager->createDefaultGLObject<GestureRecorder>();
    GestureChart()
    {
        // The recorder joins the overlay tree only after the base constructor has set up the
        // trees. The frame that follows brings it into the scene before a test sends its first
        // gesture.
        chart->overlayTree()->addSubObject(recorder);
        h.frame();
    }
};

} // namespace viewporttests

using chartviewtest::EventChart;
using viewporttests::GestureChart;
using viewporttests::RecordingAutoZoom;

// ---------------------------------------------------------------- zoom

TEST(ChartViewport, ZoomIn3DIsRelativeToTheFittedZoom)
{
    EventChart c;
    // The chart and its viewport each have their own 3D switch, and this test needs both on: the
    // chart's zoom is read as a ratio, while the viewport holds the absolute value.
    c.chart->setDrawIn3D(true);
    c.viewport->setDrawIn3D(true);
    c.viewport->setMinZoom(0.5f);
    c.viewport->setMaxZoom(20);
    c.chart->setBaseZoom(2.5f);
    c.viewport->setZoom(2.5f);
    c.h.frame();
    // The viewport's zoom divided by the base zoom: 2.5 / 2.5 = 1, so 1 means the fitted view.
    EXPECT_FLOAT_EQ(c.chart->zoom(), 1);
    c.chart->setZoom(2);
    c.h.frame();
    // Setting goes the other way and multiplies by the base: 2 * 2.5 = 5.
    EXPECT_FLOAT_EQ(c.viewport->zoom(), 5);
    // Limits are converted like the zoom: 20 / 2.5 = 8 and 0.5 / 2.5 = 0.2.
    EXPECT_FLOAT_EQ(c.chart->maxZoom(), 20 / 2.5f);
    EXPECT_FLOAT_EQ(c.chart->minZoom(), 0.5f / 2.5f);
    c.chart->setMaxZoom(4);
    c.h.frame();
    // A limit set on the chart is relative as well, so 4 reaches the viewport as 4 * 2.5 = 10.
    EXPECT_FLOAT_EQ(c.viewport->maxZoom(), 10);
}

TEST(ChartViewport, ZoomIn2DTakesTheDirectionalFactors)
{
    EventChart c;
    // The wide maximum goes in first to leave room for the factors 3 and 1.5; the limits under
    // test are set after them.
    c.viewport->setMaxDirectionalZoom(NPoint{10, 10});
    c.viewport->setDirectionalZoom(3, 1.5f);
    c.viewport->setMinDirectionalZoom(NPoint{1, 2});
    c.viewport->setMaxDirectionalZoom(NPoint{10, 4});
    c.h.frame();
    // One number has to stand for two axes. The chart reports 3 for the factors 3 and 1.5, and for
    // the limits the narrower of the two: 2 from the minimum (1, 2) and 4 from the maximum (10,
    // 4).
    EXPECT_FLOAT_EQ(c.chart->zoom(), 3);
    EXPECT_FLOAT_EQ(c.chart->minZoom(), 2);
    EXPECT_FLOAT_EQ(c.chart->maxZoom(), 4);
    c.chart->setZoom(2.5f);
    c.chart->setMinZoom(1.5f);
    c.h.frame();
    // A zoom set on the chart goes to both axes alike, so the earlier difference between
    // horizontal and vertical is lost. The minimum set with it is spread in the same way.
    EXPECT_FLOAT_EQ(c.viewport->horizontalZoom(), 2.5f);
    EXPECT_FLOAT_EQ(c.viewport->verticalZoom(), 2.5f);
    EXPECT_EQ(c.viewport->minDirectionalZoom().x, 1.5);
    EXPECT_EQ(c.viewport->minDirectionalZoom().y, 1.5);
}

// The chart's limits in 2D and 3D never cross: the one set last wins, the
// other follows it.
TEST(ChartViewport, ZoomLimitsThatWouldCrossFollowTheOneSetLast)
{
    // Both modes run the same steps on a chart of their own, because the limits left by one pass
    // would change the next.
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        EventChart c;
        if (in3D) {
            c.chart->setDrawIn3D(true);
            c.viewport->setDrawIn3D(true);
            c.h.frame();
        }
        c.chart->setMaxZoom(4);
        // The minimum 6 is above the maximum 4 just set. The newer value is kept and the maximum
        // moves up to 6, leaving a single allowed zoom.
        c.chart->setMinZoom(6);
        c.h.frame();
        EXPECT_FLOAT_EQ(c.chart->minZoom(), 6);
        EXPECT_FLOAT_EQ(c.chart->maxZoom(), 6) << "a minimum above the maximum raises it";
        // Now the reverse: 0.5 is below the minimum 6, so the minimum comes down with it.
        c.chart->setMaxZoom(0.5f);
        c.h.frame();
        EXPECT_FLOAT_EQ(c.chart->minZoom(), 0.5f) << "a maximum below the minimum lowers it";
        EXPECT_FLOAT_EQ(c.chart->maxZoom(), 0.5f);
        if (in3D) {
            // With both limits at 0.5, the requested 3 has nowhere else to go.
            c.chart->setZoom(3);
            c.h.frame();
            EXPECT_FLOAT_EQ(c.chart->zoom(), 0.5f) << "a zoom is held to the one allowed value";
        }
    }
}

TEST(ChartViewport, ResetWaitsForALayoutAndForARunningZoomAnimation)
{
    {
        // A chart without a frame has never laid out.
        drawertest::DrawerHarness bare;
        // The plain harness is used because the EventChart constructor gives the chart a frame and
        // runs it, which would already produce the layout this part must do without.
        GrafonRotateRenderTree* viewport = bare.chart->viewport();
        bare.chart->setDrawIn3D(true);
        viewport->setDrawIn3D(true);
        // A recognisable angle: if either reset below took effect, it would no longer be -0.2.
        viewport->setAngleX(-0.2f);
        bare.frame();
        // Guards the premise: drawing a frame alone must not have given the chart an initial view,
        // or the two checks below would prove nothing.
        ASSERT_FALSE(bare.chart->hasInitialView());
        bare.chart->resetTransformations(0.3f);
        EXPECT_FALSE(viewport->isAnimatingProp(NGLRotateRenderTreeAngleXPropKey)) << "no layout yet";
        // The same refusal is checked for the immediate form, which starts no animation and so can
        // only be seen in the angle itself.
        bare.chart->resetTransformations(0);
        bare.frame();
        EXPECT_FLOAT_EQ(viewport->angleX(), -0.2f) << "no layout yet";
    }

    EventChart c;
    c.chart->setDrawIn3D(true);
    c.viewport->setDrawIn3D(true);
    c.viewport->setMaxZoom(20);
    c.viewport->setAngleX(-0.2f);
    c.h.frame();

    c.chart->setBaseZoom(2);
    c.chart->setInitialView(-0.5f, 1.0f, NPoint{0.1, 0.2});
    // The zoom animation has to be running when the reset is asked for, so a frame is drawn
    // between starting it and calling resetTransformations.
    c.viewport->setZoomAnimated(4, 1, 0);
    c.h.frame();
    c.chart->resetTransformations(0.3f);
    // The refused reset is dropped, not queued: the test has to ask again after the zoom has
    // ended.
    EXPECT_FALSE(c.viewport->isAnimatingProp(NGLRotateRenderTreeAngleXPropKey)) << "the zoom animates";

    // Two seconds outlast the one-second zoom, and the extra frame lets its end take effect. The
    // assertion after it makes sure that the next reset is not refused for the old reason.
    c.h.frame(2);
    c.h.frame();
    ASSERT_FALSE(c.viewport->isAnimatingProp(NGLScrollRenderTreeZoomPropKey));
    c.chart->resetTransformations(0.3f);
    EXPECT_TRUE(c.viewport->isAnimatingProp(NGLRotateRenderTreeAngleXPropKey));
    c.h.frame();
    // Half a second is longer than the 0.3 asked for, so the values read below are final ones and
    // not a point along the way.
    c.h.frame(0.5);
    c.h.frame();
    EXPECT_FLOAT_EQ(c.viewport->angleX(), -0.5f);
    EXPECT_FLOAT_EQ(c.viewport->angleY(), 1.0f);
    // The reset returns to the base zoom 2, not to 1 and not to the 4 that the animation had
    // reached.
    EXPECT_FLOAT_EQ(c.viewport->zoom(), 2);

    c.chart->setInitialView(-0.4f, 0.5f, NPoint{0, 0});
    // A duration of zero puts the new view in place by the next frame, with no time advanced for
    // an animation.
    c.chart->resetTransformations(0);
    c.h.frame();
    EXPECT_FLOAT_EQ(c.viewport->angleX(), -0.4f);
    EXPECT_FLOAT_EQ(c.viewport->angleY(), 0.5f);
}

// ---------------------------------------------------------------- gestures

TEST(ChartViewport, PinchesBecomeZoomsOfTheAllowedKind)
{
    // The cases show the mask bits for zooming: 0x10 allows vertical, 0x20 horizontal and 0x40
    // proportional. With conversion on and one kind allowed, the finger direction is replaced by a
    // fixed value: 2 for vertical, 0 for horizontal, 1 for proportional. With proportional and
    // another kind allowed, the finger angle is kept.
    struct Case {
        const char* name;
        uint64_t mask;
        bool convert;
        NPoint direction;
        float angle; // -1: dropped
    };
    // The direction (10, 1) has length sqrt(101), so the sine of its angle is 1 / sqrt(101), about
    // 0.1 radian. In the same way (1, 1) gives pi / 4 and (0, 3) gives pi / 2.
    const float flat = float(std::asin(1 / std::sqrt(101.0)));
    const Case cases[] = {
        {"only vertical, converted", 0x10, true, {10, 1}, 2},
        {"only vertical, not converted", 0x10, false, {10, 1}, -1},
        {"only horizontal", 0x20, true, {1, 10}, 0},
        {"only proportional", 0x40, true, {10, 1}, 1},
        {"vertical and proportional keep the angle", 0x50, true, {1, 1}, float(M_PI / 4)},
        {"all kinds keep the angle", 0x70, true, {10, 1}, flat},
        {"no zoom allowed", 0x0f, true, {10, 1}, -1},
        {"steep pinch, vertical allowed", 0x30, false, {0, 3}, float(M_PI / 2)},
        {"flat pinch, horizontal not allowed", 0x50, false, {10, 1}, -1},
        {"no direction", 0x70, false, {0, 0}, -1},
        {"no direction, converted", 0x70, true, {0, 0}, -1},
    };
    for (const Case& test : cases) {
        // A new chart for each case, since the recorder and the list of zoom phases keep what they
        // have collected.
        GestureChart c;
        c.viewport->setInteractionMask(test.mask);
        c.chart->setShouldConvertZoomToAllowed(test.convert);
        c.chart->performScale(NPoint{40, 100}, test.direction, 1.5f, 0.25f, NGLEventPhaseBegan);
        // A dropped pinch must leave no trace at all: neither an event for the scene nor a zoom
        // phase for the chart's listeners.
        if (test.angle < 0) {
            EXPECT_TRUE(c.recorder->events.empty()) << test.name;
            EXPECT_TRUE(c.zoomPhases.empty()) << test.name;
            continue;
        }
        // Asserted, not merely expected, because the next line reads the first element.
        ASSERT_EQ(c.recorder->events.size(), 1u) << test.name;
        NGLDirectionalZoomEvent* zoom = NQueryClass<NGLDirectionalZoomEvent>(c.recorder->events[0].get());
        ASSERT_TRUE(zoom) << test.name;
        EXPECT_FLOAT_EQ(zoom->direction(), test.angle) << test.name;
        EXPECT_EQ(zoom->touchCount(), 2) << test.name;
        EXPECT_FLOAT_EQ(zoom->scale(), 1.5f) << test.name;
        EXPECT_FLOAT_EQ(zoom->velocity(), 0.25f) << test.name;
        EXPECT_EQ(zoom->location().x, 40) << test.name;
        // The platform counts y from the top, the engine from the bottom: 300 - 100 = 200 on the
        // 300 high screen.
        EXPECT_EQ(zoom->location().y, 200) << test.name << ": y counted from the bottom of the screen";
        EXPECT_EQ(c.zoomPhases, (std::vector<NGLEventPhase>{0})) << test.name;
    }
}

TEST(ChartViewport, APinchWithoutDirectionZoomsNothing)
{
    // No recorder here, so that an event, if one were made, could reach the viewport and change
    // its zoom.
    EventChart c;
    c.viewport->setZoomMode(2);
    c.viewport->setInteractionMask(0x70);
    c.chart->setShouldConvertZoomToAllowed(false);
    // A whole gesture: began, two changes, ended. The scale of 2 is large enough that a single
    // step taken by mistake would show in the factors.
    for (NGLEventPhase phase : {0, 1, 1, 2}) {
        c.chart->performScale(NPoint{200, 150}, NPoint{0, 0}, 2, 0, phase);
        c.h.frame();
        // The viewport is also given a time step by hand, so that a zoom carried out while
        // preparing the scene would be noticed too.
        c.viewport->prepareScene(1.0f / 60);
        c.h.frame();
    }
    EXPECT_FLOAT_EQ(c.viewport->horizontalZoom(), 1);
    EXPECT_FLOAT_EQ(c.viewport->verticalZoom(), 1);
}

TEST(ChartViewport, ScrollsPanOrRotateAlongTheAllowedAxes)
{
    // The cases show the low mask bits: 0x1 allows vertical panning, 0x2 horizontal panning, 0x4
    // rotation about X and 0x8 rotation about Y. Rotation about Y follows the horizontal part of
    // the movement and rotation about X the vertical part, so leaving out 0x4 turns (30, -20) into
    // (30, 0).
    struct Case {
        const char* name;
        bool in3D;
        int touches;
        uint64_t mask;
        int64_t eventTouches;
        NPoint translation;
    };
    const NPoint moved{30, -20};
    const Case cases[] = {
        {"2D, one finger pans", false, 1, 0xff, 1, moved},
        {"2D, two fingers pan", false, 2, 0xff, 2, moved},
        {"3D, two fingers pan", true, 2, 0xff, 2, moved},
        {"3D, one finger rotates", true, 1, 0xff, 1, moved},
        {"2D, horizontal panning only", false, 1, 0x2 | 0x4 | 0x8, 1, {30, 0}},
        {"2D, vertical panning only", false, 1, 0x1 | 0x4 | 0x8, 1, {0, -20}},
        {"3D, rotation about Y only", true, 1, 0x1 | 0x2 | 0x8, 1, {30, 0}},
        {"3D, rotation about X only", true, 1, 0x1 | 0x2 | 0x4, 1, {0, -20}},
        {"3D, panning with rotation allowed only", true, 2, 0x4 | 0x8, 2, {0, 0}},
    };
    for (const Case& test : cases) {
        GestureChart c;
        // Only the chart's switch is set: the chart picks the bits to apply from it and from the
        // number of touches, and the recorder takes the event before the viewport would use it.
        c.chart->setDrawIn3D(test.in3D);
        c.viewport->setInteractionMask(test.mask);
        for (NGLEventPhase phase : {0, 1, 2})
            c.chart->performScroll(NPoint{10, 20}, moved, NPoint{2 * moved.x, 2 * moved.y}, test.touches, phase);
        // Three events are expected even where both directions are forbidden. A scroll is not
        // dropped like a pinch; it is sent with a translation of zero.
        ASSERT_EQ(c.recorder->events.size(), 3u) << test.name;
        for (int i = 0; i < 3; ++i) {
            NGLPanEvent* pan = NQueryClass<NGLPanEvent>(c.recorder->events[i].get());
            ASSERT_TRUE(pan) << test.name;
            EXPECT_EQ(pan->phase(), i) << test.name;
            EXPECT_EQ(pan->touchCount(), test.eventTouches) << test.name;
            EXPECT_EQ(pan->translation().x, test.translation.x) << test.name;
            EXPECT_EQ(pan->translation().y, test.translation.y) << test.name;
            // The velocity is cut along the same axes as the translation. It was sent as (60,
            // -40), so with horizontal panning only it arrives as (60, 0).
            EXPECT_EQ(pan->velocity().x, 2 * test.translation.x) << test.name;
            EXPECT_EQ(pan->velocity().y, 2 * test.translation.y) << test.name;
            EXPECT_EQ(pan->location().x, 10) << test.name;
            // Counted from the bottom again: 300 - 20 = 280.
            EXPECT_EQ(pan->location().y, 280) << test.name;
        }
    }
}

TEST(ChartViewport, AOneFingerScrollIn3DTurnsTheChartAndATwoFingerOneMovesIt)
{
    for (int touches : {1, 2}) {
        EventChart c;
        c.chart->setDrawIn3D(true);
        c.viewport->setDrawIn3D(true);
        // A pivot of zero gives a plain starting value, so that a shift or its absence can be read
        // directly.
        c.viewport->setPivot(NPoint{0, 0});
        c.h.frame();
        const float angleY = c.viewport->angleY();
        // The translation is 0 at the start and 40 in the second phase, so the movement lies
        // between the two calls. Both are sent before a frame is drawn.
        for (NGLEventPhase phase : {0, 1})
            c.chart->performScroll(NPoint{200, 150}, NPoint{phase * 40.0, 0}, NPoint{0, 0}, touches, phase);
        c.h.frame();
        if (touches == 1) {
            EXPECT_NE(c.viewport->angleY(), angleY);
            EXPECT_EQ(c.viewport->pivot().x, 0);
        } else {
            EXPECT_FLOAT_EQ(c.viewport->angleY(), angleY);
            EXPECT_NE(c.viewport->pivot().x, 0);
        }
        // Ends the gesture, so that the chart is not torn down in the middle of it.
        c.chart->performScroll(NPoint{200, 150}, NPoint{40, 0}, NPoint{0, 0}, touches, 2);
    }
}

// ---------------------------------------------------------------- automatic scroll and zoom

TEST(ChartViewport, AutoScrollGlidesToTheNewestData)
{
    EventChart c;
    c.chart->setShouldAutoScroll(true);
    // At four times horizontal zoom a quarter of the unit width is visible, which leaves room to
    // scroll sideways. Vertically the whole content fits.
    c.viewport->setDirectionalZoom(4, 1);
    c.h.frame();
    c.chart->autoScrollAxes();
    c.h.frame();
    EXPECT_TRUE(c.viewport->isAnimatingProp(NGLScrollRenderTreePivotPropKey));
    c.h.frame(0.3);
    c.h.frame();
    // The window is 1 / 4 = 0.25 wide, so its centre must stop half of that before the right edge:
    // 1 - 0.125 = 0.875. The vertical centre stays at 0.5.
    EXPECT_DOUBLE_EQ(c.viewport->pivot().x, 0.875);
    EXPECT_DOUBLE_EQ(c.viewport->pivot().y, 0.5);
}

TEST(ChartViewport, AutoScrollStaysStillWhenItShould)
{
    struct Case {
        const char* name;
        bool autoScroll;
        bool in3D;
        NPoint pivot;
    };
    // Each case turns one condition against scrolling. In the last one a pivot of (0, 0) stands
    // for a viewport that has not been laid out.
    const Case cases[] = {
        {"switched off", false, false, {0.5, 0.5}},
        {"3D", true, true, {0.5, 0.5}},
        {"nothing laid out", true, false, {0, 0}},
    };
    for (const Case& test : cases) {
        EventChart c;
        c.chart->setShouldAutoScroll(test.autoScroll);
        c.chart->setDrawIn3D(test.in3D);
        c.viewport->setPivot(test.pivot);
        c.h.frame();
        c.chart->autoScrollAxes();
        EXPECT_FALSE(c.viewport->isAnimatingProp(NGLScrollRenderTreePivotPropKey)) << test.name;
    }

    // A pan running with toggling on switches automatic scrolling off.
    EventChart c;
    NSmartPtr<GrafonAutoScrollLabel> label = NNew<GrafonAutoScrollLabel>();
    c.chart->setAutoScrollLabel(label);
    c.chart->setShouldToggleAutoScrollByPan(true);
    c.chart->setShouldAutoScroll(true);
    // The panning state is posted straight to the viewport in place of a real gesture, and the
    // frame after it makes the state readable before the scroll is asked for.
    c.h.manager->addToTransaction(c.viewport, NNumber::numberWithBool(true), NGLScrollRenderTreeInPanningPropKey);
    c.h.frame();
    c.chart->autoScrollAxes();
    EXPECT_FALSE(c.viewport->isAnimatingProp(NGLScrollRenderTreePivotPropKey));
    // The setting itself is cleared, not just this one scroll refused, so later calls stay still
    // until someone turns it on again.
    EXPECT_FALSE(c.chart->shouldAutoScroll());
}

TEST(ChartViewport, AutoZoomShowsTheValuesInsideTheVisibleWindow)
{
    EventChart c;
    RecordingAutoZoom source;
    c.chart->setAutoZoomSource(&source);
    // Categories 0 to 10 over the unit width on both horizontal axes.
    for (GrafonValueAxisKind kind : {0, 1}) {
        GrafonValueAxis* axis = c.h.axis(kind);
        axis->m_min = 0;
        axis->m_max = 10;
        axis->m_length = 1;
    }
    // Twice the zoom around the centre 0.5 shows 0.25 to 0.75 of the width, which is 2.5 to 7.5 in
    // axis values. Only whole indices inside count, so the window asked for is 3 to 7: the lower
    // end is rounded up and the upper end down.
    c.viewport->setDirectionalZoom(2, 1);
    c.h.frame();
    source.extremes = std::make_pair(2.0, 9.0);
    c.chart->autoZoomAxes(0.5f);
    ASSERT_EQ(source.primary.size(), 1u);
    EXPECT_EQ(source.primary[0].first, 3);
    EXPECT_EQ(source.primary[0].last, 7);
    EXPECT_EQ(source.secondary[0].first, 3);
    EXPECT_EQ(source.secondary[0].last, 7);
    ASSERT_EQ(source.zooms.size(), 1u);
    double niceMin = 0, niceMax = 0;
    int count = 0;
    // The raw extremes 2 and 9 are not used as they are. The chart has the value axis round them
    // to a nice range, so the test gets its expected ends from the same function.
    c.h.axis(2)->beautifyMinMax(2, 9, niceMin, niceMax, count);
    EXPECT_EQ(source.zooms[0].axis, c.h.axis(2));
    EXPECT_EQ(source.zooms[0].from, niceMin);
    EXPECT_EQ(source.zooms[0].to, niceMax);
    EXPECT_FLOAT_EQ(source.zooms[0].duration, 0.5f);

    // The secondary axis, and the swapped axes.
    source.axes = 1;
    c.chart->autoZoomAxes(0);
    ASSERT_EQ(source.zooms.size(), 2u);
    EXPECT_EQ(source.zooms[1].axis, c.h.axis(3));
    // Swapping changes which axis serves as the secondary value axis, here from 3 to 1, although
    // the source gives the same answer.
    c.chart->setSwapAxes(true);
    c.chart->autoZoomAxes(0);
    ASSERT_EQ(source.zooms.size(), 3u);
    EXPECT_EQ(source.zooms[2].axis, c.h.axis(1));
    c.chart->setSwapAxes(false);

    // Another axis choice measures the data and zooms nothing.
    source.axes = 2;
    c.chart->autoZoomAxes(0);
    // Three queries came before this one, so the fourth shows that the data was still measured,
    // while the number of zooms stays at three.
    EXPECT_EQ(source.primary.size(), 4u);
    EXPECT_EQ(source.zooms.size(), 3u);
    // Switched off, or in 3D: nothing at all.
    source.axes = 0;
    source.on = false;
    c.chart->autoZoomAxes(0);
    // Switched on again so that 3D is the only thing left to stop the second call.
    source.on = true;
    c.chart->setDrawIn3D(true);
    c.chart->autoZoomAxes(0);
    EXPECT_EQ(source.primary.size(), 4u);
}

TEST(ChartViewport, AWindowWithoutValuesLeavesTheValueAxisAsItIs)
{
    EventChart c;
    RecordingAutoZoom source;
    c.chart->setAutoZoomSource(&source);
    c.h.frame();
    source.extremes.reset(); // the source leaves both outputs untouched
    c.chart->autoZoomAxes(0);
    // The source must have been asked once; otherwise the empty list of zooms would not show that
    // the missing values were the reason.
    ASSERT_EQ(source.primary.size(), 1u);
    EXPECT_TRUE(source.zooms.empty());
}

TEST(ChartViewport, AWindowBetweenTwoCategoriesAsksNothing)
{
    EventChart c;
    RecordingAutoZoom source;
    c.chart->setAutoZoomSource(&source);
    for (GrafonValueAxisKind kind : {0, 1}) {
        c.h.axis(kind)->m_max = 10;
        c.h.axis(kind)->m_length = 1;
    }
    // The window 0.52 .. 0.58 holds values 5.2 .. 5.8: no whole index.
    c.viewport->setMaxDirectionalZoom(NPoint{20, 20});
    // The factor 1 / 0.06 is about 16.7, so the maximum is raised to 20 beforehand. The visible
    // width becomes 0.06, centred on the pivot 0.55.
    c.viewport->setDirectionalZoom(1 / 0.06f, 1);
    c.viewport->setPivot(NPoint{0.55, 0.5});
    c.h.frame();
    c.chart->autoZoomAxes(0);
    // Rounding 5.2 up gives 6 and 5.8 down gives 5, an empty range, so the source is not even
    // queried. This differs from a window that has indices but no values.
    EXPECT_TRUE(source.primary.empty());
}

// ---------------------------------------------------------------- holders

TEST(ChartViewport, DrawerZoomersAreSharedByFlagsAndStayBeforeAFrontCrosshairZoomer)
{
    EventChart c;
    NSmartPtr<GrafonZoomer> first = c.chart->getZoomer(true, false);
    // Asking again with the same pair of flags returns the existing zoomer instead of adding one,
    // so drawers with equal flags share it.
    EXPECT_EQ(c.chart->getZoomer(true, false).get(), first.get());
    EXPECT_TRUE(first->firstGroupingFlag());
    EXPECT_FALSE(first->secondGroupingFlag());
    NSmartPtr<GrafonZoomer> second = c.chart->getZoomer(false, false);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(c.chart->zoomers()->count(), 2u);

    // Crosshair holders need a drawer.
    EXPECT_FALSE(c.chart->crosshairHolder(true));
    NSmartPtr<GrafonSolidSeries> series = c.h.addSeries({{0, 1}});
    c.h.drawerFor<GrafonSolidDrawer>(series);
    NSmartPtr<NGLSceneObject> front = c.chart->crosshairHolder(true);
    ASSERT_TRUE(NQueryClass<GrafonCrosshairZoomer>(front.get()));
    // Index 2 follows the two drawer zoomers, so the front crosshairs come last in the list.
    EXPECT_EQ(c.chart->zoomers()->objectAtIndexNR(2), front.get());
    // The last drawer zoomer is found past the crosshair zoomer; a new one
    // goes before it.
    EXPECT_EQ(c.chart->getZoomer(false, false).get(), second.get());
    NSmartPtr<GrafonZoomer> radial = c.chart->getZoomer(false, true);
    // The order is now first, second, radial, front. Had the new zoomer been appended, it would
    // stand behind the front crosshairs.
    ASSERT_EQ(c.chart->zoomers()->count(), 4u);
    EXPECT_EQ(c.chart->zoomers()->objectAtIndexNR(2), radial.get());
    EXPECT_EQ(c.chart->zoomers()->objectAtIndexNR(3), front.get());
    EXPECT_EQ(c.chart->crosshairHolder(true).get(), front.get());

    NSmartPtr<NGLSceneObject> back = c.chart->crosshairHolder(false);
    EXPECT_EQ(c.chart->crosshairHolder(false).get(), back.get());
    // The back crosshairs go to the very start and push the others up by one: back, first, second,
    // radial, front.
    EXPECT_EQ(c.chart->zoomers()->objectAtIndexNR(0), back.get());
    EXPECT_FALSE(NQueryClass<GrafonCrosshairZoomer>(back.get())->placement());
    EXPECT_EQ(c.chart->zoomers()->count(), 5u);
    EXPECT_FALSE(c.chart->planesHolder(true)) << "no planes in 2D";
}

TEST(ChartViewport, In3DCrosshairsHangInTheViewportAndPlanesInTheirZoomers)
{
    EventChart c;
    c.chart->setDrawIn3D(true);
    EXPECT_FALSE(c.chart->planesHolder(false)) << "no drawers yet";
    NSmartPtr<GrafonSolidSeries> series = c.h.addSeries({{0, 1}});
    c.h.drawerFor<GrafonSolidDrawer>(series);
    // In 3D the front and back requests give the same answer, the viewport itself, where 2D has
    // two separate zoomers. The cast is there to compare pointers of the same base type.
    EXPECT_EQ(c.chart->crosshairHolder(true).get(), static_cast<NGLSceneObject*>(c.viewport));
    EXPECT_EQ(c.chart->crosshairHolder(false).get(), static_cast<NGLSceneObject*>(c.viewport));
    NSmartPtr<NGLSceneObject> planes = c.chart->planesHolder(false);
    ASSERT_TRUE(NQueryClass<GrafonPlanesZoomer>(planes.get()));
    EXPECT_EQ(c.chart->planesHolder(false).get(), planes.get());
    NSmartPtr<NGLSceneObject> front = c.chart->planesHolder(true);
    EXPECT_NE(front.get(), planes.get());
    // Back planes first, front planes last, the drawer's zoomer between.
    const uint64_t count = c.chart->zoomers()->count();
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(c.chart->zoomers()->objectAtIndexNR(0), planes.get());
    EXPECT_EQ(c.chart->zoomers()->objectAtIndexNR(count - 1), front.get());
}

// ---------------------------------------------------------------- overlays

TEST(ChartViewport, StaticLinesAndTheRangeReadTheChartTheyHangIn)
{
    EventChart c;
    NSmartPtr<GrafonStaticLine> line = GrafonStaticLine::staticLine();
    c.chart->addStaticLine(line);
    EXPECT_EQ(line->chart(), c.chart);
    EXPECT_EQ(line->host(), static_cast<GrafonOverlayHost*>(c.chart));
    EXPECT_EQ(c.chart->staticLines()->count(), 1u);

    // The line's place follows the viewport's pivot: with the harness axes
    // (0 to 100 over 100) the pivot 40 puts position 0.5 on value 40.
    NSmartPtr<GrafonSolidSeries> series = c.h.addSeries({{0, 1}, {30, 2}, {50, 3}});
    c.viewport->setPivot(NPoint{40, 0.5});
    c.h.frame();
    // The outputs start at -2, a value that is no index, so one left unwritten cannot pass for a
    // result.
    int64_t left = -2, right = -2, timeIndex = -2;
    double position = 0;
    // The line stands at value 40, between the points at 30 (index 1) and 50 (index 2). The result
    // is the fraction of the way between them: (40 - 30) / (50 - 30) = 0.5.
    EXPECT_DOUBLE_EQ(line->nearestPointIndices(series, left, right, timeIndex, position), 0.5);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 2);
    EXPECT_DOUBLE_EQ(position, 40);

    // The test's own smart pointer keeps the line alive after its removal, so its cleared links to
    // the chart can still be read.
    c.chart->removeAllStaticLines();
    EXPECT_EQ(line->chart(), nullptr);
    EXPECT_EQ(line->host(), nullptr);
    EXPECT_EQ(c.chart->staticLines()->count(), 0u);

    GrafonRange* range = c.chart->range();
    // A second call must return the same object: the chart keeps one range and does not make a new
    // one per request.
    EXPECT_EQ(c.chart->range(), range);
    EXPECT_EQ(range->chart(), c.chart);
    EXPECT_EQ(range->host(), static_cast<GrafonOverlayHost*>(c.chart));
    EXPECT_EQ(c.chart->overlayXAxis(true), c.h.axis(1));
    EXPECT_EQ(c.chart->overlayRenderTree(), c.chart->overlayTree());
    // The switch is set on the chart but takes effect on the viewport, which is the tree that the
    // user's gestures move.
    c.chart->setMainTreeUserInteractionsEnabled(false);
    EXPECT_FALSE(c.viewport->userInteractionsEnabled());
}

TEST(ChartViewport, TheAutoScrollLabelHangsInTheOverlayTree)
{
    EventChart c;
    NSmartPtr<GrafonAutoScrollLabel> first = NNew<GrafonAutoScrollLabel>();
    NSmartPtr<GrafonAutoScrollLabel> second = NNew<GrafonAutoScrollLabel>();
    c.chart->setAutoScrollLabel(first);
    c.h.frame();
    EXPECT_EQ(first->parent(), static_cast<NGLSceneObject*>(c.chart->overlayTree()));
    EXPECT_EQ(first->chartSettingsDelegate(), static_cast<MWChartSettingsDelegate*>(c.chart));
    // Setting another label must also release the old one: it leaves the overlay tree and loses
    // its settings delegate, so it no longer refers to this chart.
    c.chart->setAutoScrollLabel(second);
    c.h.frame();
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->chartSettingsDelegate(), nullptr);
    EXPECT_EQ(second->parent(), static_cast<NGLSceneObject*>(c.chart->overlayTree()));
    // Null is an accepted value and means no label; the current one is taken out of the tree.
    c.chart->setAutoScrollLabel(nullptr);
    c.h.frame();
    EXPECT_EQ(second->parent(), nullptr);
}

TEST(ChartViewport, TheLayoutManagerScrollsAfterTheLayoutItWasAskedFor)
{
    EventChart c;
    c.chart->setShouldAutoScroll(true);
    c.h.frame();
    // The request is a flag that waits for the next layout, so a layout is asked for as well. The
    // frame that runs it clears the flag and starts the pivot animation, which makes one request
    // cause one scroll.
    c.chart->layoutManager()->setAutoScrollRequested(true);
    c.chart->layoutManager()->setNeedsLayout();
    c.h.frame();
    EXPECT_FALSE(c.chart->layoutManager()->autoScrollRequested());
    EXPECT_TRUE(c.viewport->isAnimatingProp(NGLScrollRenderTreePivotPropKey));
}
