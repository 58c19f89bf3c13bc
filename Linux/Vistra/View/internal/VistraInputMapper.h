// What the pointer does to a chart, apart from any toolkit: the chart views
// turn their toolkit's mouse and wheel events into plain pointer events and
// hand them to one mapper, which makes the engine's events from them and
// dispatches each to the chart (Grafon::dispatchEvent) at once, in order.
//
// Locations are view points with the origin at the lower left and y
// growing upward. Deltas are the pointer's movement since the previous
// pointer event in the desktop's own sense, x to the right and y DOWNWARD
// (a drag towards the bottom of the screen has a positive dy): the chart's
// rotate tree reads a pan's translation that way (it negates ty for 2D
// scrolling, and tilts a 3D chart forward on a downward drag). The
// scrolling delta is the wheel's or the touchpad's vertical scroll: points
// where the device reports them, otherwise lines (one wheel notch is one
// line), positive when scrolling up. Times are seconds on any clock that
// does not go back; only their differences matter.
//
// "Flags" are the interaction mask of the chart's main render tree (the
// public chart's user-interaction mode), read at the time of each event:
//   0x1 / 0x2 vertical / horizontal movement of a left drag that began
//             with no other drag under way; 0x4 / 0x8 the same for other
//             drags and for right drags; 0x10 / 0x20 the wheel zooms
//             vertically / horizontally (read only while the chart converts
//             zooms to the allowed ones and 0x40 is clear); 0x80 a click
//             taps (colour picking finds the point under it).
//
// Left button: a press dispatches its button event and, when no drag is
// under way, a one-touch pan began; drags a cursor move and, during a left
// drag, a pan changed whose translation adds up the allowed movement since
// the press (a press that hit the legend scrolls with the raw movement);
// the release its button event, the pan's end, and a tap marked for colour
// picking when no allowed movement was made and the flags have 0x80. The
// right button does the same with two touches and never taps. A press of
// the other button during a drag sends only its button event. The wheel
// (ignored during a drag) dispatches a directional zoom began, changed
// (scale = scrolling delta / 100 + 1, limited to 0 .. 2) and ended; mouse
// movement without a button a mouse-over event while the chart's hover is
// on, and so does the release that ends a drag with allowed movement (the
// chart moved under the pointer, so the hovered point is picked again).
//
// The chart is held for the mapper's life. An application may close the
// view from a delegate message that an event fires at once: the view then
// detaches its mapper (kept by the call under way), which sends nothing
// more and leaves the rest of that pointer event. Main thread only.
#pragma once

#include <cstdint>

#include "Grafon.h"
#include "NGLEvent.h"
#include "NGeometry.h"
#include "NSmartPtr.h"

namespace vistra {

// One pointer event, as the toolkit delivered it.
struct VistraPointerEvent {
    NPoint location{0, 0};
    NPoint delta{0, 0};
    double scrollingDeltaY = 0;
    double time = 0;
};

// The bits of the interaction mask the mapper reads.
enum : uint64_t {
    VistraInteractionLeftDragVertical = 0x1,
    VistraInteractionLeftDragHorizontal = 0x2,
    VistraInteractionOtherDragVertical = 0x4,
    VistraInteractionOtherDragHorizontal = 0x8,
    VistraInteractionWheelVertical = 0x10,
    VistraInteractionWheelHorizontal = 0x20,
    VistraInteractionWheelAny = 0x40,
    VistraInteractionTap = 0x80,
};

class VistraInputMapper {
public:
    // `now` starts the drag clock (the time of the last drag event).
    explicit VistraInputMapper(NSmartPtr<Grafon> chart, double now = 0);
    virtual ~VistraInputMapper() = default;
    VistraInputMapper(const VistraInputMapper&) = delete;
    VistraInputMapper& operator=(const VistraInputMapper&) = delete;

    Grafon* chart() const { return m_chart; }
    // No event goes out from now on (its view is gone).
    void detach() { m_detached = true; }
    bool isDetached() const { return m_detached; }

    void mouseDown(const VistraPointerEvent& event);
    void mouseDragged(const VistraPointerEvent& event);
    void mouseUp(const VistraPointerEvent& event);
    void rightMouseDown(const VistraPointerEvent& event);
    void rightMouseDragged(const VistraPointerEvent& event);
    void rightMouseUp(const VistraPointerEvent& event);
    void scrollWheel(const VistraPointerEvent& event);
    void mouseMoved(const VistraPointerEvent& event);

    // 0 no drag, 1 a left drag, 2 a right drag.
    uint64_t currentMouseAction() const { return m_currentMouseAction; }
    // The translation of the running drag so far.
    const NPoint& delta() const { return m_delta; }

    // The wheel's scale for a scrolling delta: delta / 100 + 1 in double,
    // narrowed to float, then at most 2 and at least 0.
    static float wheelScale(double scrollingDeltaY);
    // The wheel's direction angle for the flags (1.0 both axes, 0.0 the
    // horizontal one, 2.0 the vertical one), or a negative value when the
    // wheel may not zoom at all.
    static float wheelAngle(bool convertZoomToAllowed, uint64_t flags);

protected:
    // Every event goes out here: to the chart's dispatchEvent.
    virtual void dispatch(NGLEvent* event);

private:
    uint64_t flags() const;
    // Dispatches the event unless detached; false when the mapper is
    // detached afterwards (the rest of the pointer event is dropped).
    bool send(NGLEvent* event);
    bool dispatchPan(const NPoint& location, NGLEventPhase phase, int64_t touches, const NPoint& translation,
                     const NPoint& velocity);
    void beginDrag(const VistraPointerEvent& event, uint64_t action, int64_t touches);
    bool endDrag(const VistraPointerEvent& event, uint64_t action, int64_t touches);

    NSmartPtr<Grafon> m_chart;
    NPoint m_delta{0, 0};
    uint64_t m_currentMouseAction = 0;
    double m_lastTime = 0;
    bool m_isMove = false;
    bool m_isMovingInLegend = false;
    bool m_detached = false;
};

} // namespace vistra
