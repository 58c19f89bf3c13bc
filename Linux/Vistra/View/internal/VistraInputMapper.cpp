/*
 * Turns plain pointer events into the engine's button, cursor, pan, tap, zoom and hover events and
 * dispatches them to one chart. A press opens a drag, moves add to m_delta, and the release closes
 * the drag and then reads m_delta to choose between a tap and a fresh hover. One drag runs at a
 * time, recorded in m_currentMouseAction. Dispatching can detach the mapper, so each handler stops
 * as soon as send() returns false.
 */
#include "VistraInputMapper.h"

#include <algorithm>

#include "GrafonMouseOverEvent.h"
#include "GrafonRotateRenderTree.h"
#include "NDebug.h"
#include "NWScrollLegend.h"

namespace vistra {

namespace {

constexpr NGLMouseButton kLeft = NGLMouseButtonLeft;
constexpr NGLMouseButton kRight = NGLMouseButtonRight;
// The two actions are separate bits, so a handler can test with & whether the running drag is its
// own.
constexpr uint64_t kLeftDrag = 1;
constexpr uint64_t kRightDrag = 2;

// The velocity of a movement over dt seconds: (0, 0) for no time at all.
NPoint velocityOf(double dx, double dy, double dt)
{
    // Two events may carry the same time; dividing by zero would put infinity or NaN into the
    // pan's velocity.
    if (dt == 0)
        return NPoint{0, 0};
    return NPoint{dx / dt, dy / dt};
}

} // namespace

VistraInputMapper::VistraInputMapper(NSmartPtr<Grafon> chart, double now) : m_chart(std::move(chart)), m_lastTime(now)
{
    NAssert(m_chart, "VistraInputMapper: a chart is required");
}

uint64_t VistraInputMapper::flags() const { return m_chart->viewport()->interactionMask(); }

void VistraInputMapper::dispatch(NGLEvent* event) { m_chart->dispatchEvent(event); }

bool VistraInputMapper::send(NGLEvent* event)
{
    // Checked before and after the dispatch: the first test silences a detached mapper, the second
    // notices a detach made by a handler while the event was being delivered. Callers must return
    // on false without sending the rest of their sequence.
    if (m_detached)
        return false;
    dispatch(event);
    return !m_detached;
}

bool VistraInputMapper::dispatchPan(const NPoint& location, NGLEventPhase phase, int64_t touches,
                                    const NPoint& translation, const NPoint& velocity)
{
    return send(NGLPanEvent::panEvent(location, phase, touches, translation, velocity));
}

float VistraInputMapper::wheelScale(double scrollingDeltaY)
{
    // A delta of 10 gives 1.1 and one of -25 gives 0.75. A delta of 150 gives 2.5, which is cut to
    // 2, and one of -250 gives -1.5, which is raised to 0.
    float scale = float(scrollingDeltaY / 100.0 + 1.0);
    return std::max(std::min(scale, 2.0f), 0.0f);
}

float VistraInputMapper::wheelAngle(bool convertZoomToAllowed, uint64_t flags)
{
    // Without conversion, or with the 0x40 bit, the axis bits are not looked at. With conversion
    // on, a mask of 0xae has 0x20 but neither 0x10 nor 0x40, so it yields 0.0, the horizontal
    // axis.
    if (!convertZoomToAllowed || (flags & VistraInteractionWheelAny))
        return 1.0f;
    bool vertical = flags & VistraInteractionWheelVertical;
    bool horizontal = flags & VistraInteractionWheelHorizontal;
    if (vertical && horizontal)
        return 1.0f;
    if (horizontal)
        return 0.0f;
    if (vertical)
        return 2.0f;
    // The other results are zero or more, so scrollWheel can test the sign alone.
    return -1.0f;
}

// A drag of `action` starts when none runs and ends only if it is the one
// running; either way with a pan of `touches` touches at the event.
void VistraInputMapper::beginDrag(const VistraPointerEvent& event, uint64_t action, int64_t touches)
{
    // The drag already running keeps its translation and clock; a second button must not reset
    // them.
    if (m_currentMouseAction != 0)
        return;
    // Cleared here and not in endDrag, because the release handlers still need the total after the
    // drag has ended.
    m_delta = NPoint{0, 0};
    m_currentMouseAction = action;
    m_lastTime = event.time;
    dispatchPan(event.location, NGLEventPhaseBegan, touches, event.delta, NPoint{0, 0});
}

bool VistraInputMapper::endDrag(const VistraPointerEvent& event, uint64_t action, int64_t touches)
{
    // True means that the caller may go on, not that a drag was ended: a release that doesn't
    // belong to the running drag leaves it untouched.
    if (!(m_currentMouseAction & action))
        return true;
    // Cleared before the dispatch, so code reached from the pan's end already sees no drag
    // running.
    m_currentMouseAction = 0;
    return dispatchPan(event.location, NGLEventPhaseEnded, touches, event.delta, NPoint{0, 0});
}

// ------------------------------------------------------------ left button

void VistraInputMapper::mouseDown(const VistraPointerEvent& event)
{
    if (!send(NGLMouseEvent::buttonEvent(event.location, kLeft, true)))
        return;
    // Has to be read before beginDrag, which makes the action non-zero.
    m_isMove = m_currentMouseAction == 0;
    NWScrollLegend* legend = m_chart->legend();
    m_isMovingInLegend = legend && legend->pointInObject(event.location);
    beginDrag(event, kLeftDrag, 1);
}

void VistraInputMapper::mouseDragged(const VistraPointerEvent& event)
{
    if (!send(NGLMouseEvent::cursorMovedEvent(event.location)))
        return;
    // The cursor event above goes out in any case; the pan needs a left drag, which is missing
    // when the press came during a right drag.
    if (!(m_currentMouseAction & kLeftDrag))
        return;
    double dx = event.delta.x, dy = event.delta.y;
    NPoint velocity = velocityOf(dx, dy, event.time - m_lastTime);
    if (!m_isMovingInLegend) {
        // The mask is read again for each move, so a change of mode takes effect in mid-drag. With
        // 0xae, a first left drag has 0x2 but not 0x1: a movement of (5, 3) over 0.1 s adds (5,
        // 0), and its velocity (50, 30) becomes (50, 0) outside wheel mode.
        uint64_t mask = flags();
        bool horizontal =
            mask & (m_isMove ? VistraInteractionLeftDragHorizontal : VistraInteractionOtherDragHorizontal);
        bool vertical = mask & (m_isMove ? VistraInteractionLeftDragVertical : VistraInteractionOtherDragVertical);
        // In wheel mode a disallowed component still turns the wheel by
        // its speed.
        bool wheel = m_chart->viewport()->wheelMode();
        if (!horizontal) {
            dx = 0;
            if (!wheel)
                velocity.x = 0;
        }
        if (!vertical) {
            dy = 0;
            if (!wheel)
                velocity.y = 0;
        }
    }
    // The pan carries the sum since the press, while the velocity covers just this step.
    m_delta.x += dx;
    m_delta.y += dy;
    m_lastTime = event.time;
    dispatchPan(event.location, NGLEventPhaseChanged, 1, m_delta, velocity);
}

void VistraInputMapper::mouseUp(const VistraPointerEvent& event)
{
    // Reset before the first send, so an early return cannot leave them set for the next press.
    m_isMove = false;
    m_isMovingInLegend = false;
    if (!send(NGLMouseEvent::buttonEvent(event.location, kLeft, false)))
        return;
    // Taken now because endDrag clears the action.
    const bool dragged = m_currentMouseAction & kLeftDrag;
    if (!endDrag(event, kLeftDrag, 1))
        return;
    const bool moved = m_delta.x != 0 || m_delta.y != 0;
    // Only allowed movement counts: a drag the flags kept still taps.
    if (!moved && (flags() & VistraInteractionTap)) {
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(event.location, 1, 1);
        tap->setUseColorPicking(true);
        if (!send(tap))
            return;
    }
    // The drag moved the chart under the still pointer, and no hover
    // followed it: the point under the pointer is picked again.
    if (dragged && moved)
        mouseMoved(event);
}

// ------------------------------------------------------------ right button

void VistraInputMapper::rightMouseDown(const VistraPointerEvent& event)
{
    if (!send(NGLMouseEvent::buttonEvent(event.location, kRight, true)))
        return;
    beginDrag(event, kRightDrag, 2);
}

void VistraInputMapper::rightMouseDragged(const VistraPointerEvent& event)
{
    if (!send(NGLMouseEvent::cursorMovedEvent(event.location)))
        return;
    if (!(m_currentMouseAction & kRightDrag))
        return;
    uint64_t mask = flags();
    // The axes are masked before the velocity is worked out, so a disallowed axis has zero speed
    // too, in wheel mode as well, unlike in a left drag.
    double dx = (mask & VistraInteractionOtherDragHorizontal) ? event.delta.x : 0;
    double dy = (mask & VistraInteractionOtherDragVertical) ? event.delta.y : 0;
    m_delta.x += dx;
    m_delta.y += dy;
    NPoint velocity = velocityOf(dx, dy, event.time - m_lastTime);
    m_lastTime = event.time;
    dispatchPan(event.location, NGLEventPhaseChanged, 2, m_delta, velocity);
}

void VistraInputMapper::rightMouseUp(const VistraPointerEvent& event)
{
    if (!send(NGLMouseEvent::buttonEvent(event.location, kRight, false)))
        return;
    // Read before endDrag clears it; m_delta stays valid afterwards.
    const bool dragged = m_currentMouseAction & kRightDrag;
    if (!endDrag(event, kRightDrag, 2))
        return;
    if (dragged && (m_delta.x != 0 || m_delta.y != 0))
        mouseMoved(event);
}

// ------------------------------------------------------------ wheel, hover

void VistraInputMapper::scrollWheel(const VistraPointerEvent& event)
{
    if (m_currentMouseAction != 0)
        return;
    float angle = wheelAngle(m_chart->shouldConvertZoomToAllowed(), flags());
    if (angle < 0)
        return;
    // One wheel event makes a complete gesture of three phases. The scale travels in the changed
    // phase, with 0 in the other two, and a detach in between drops the remaining phases.
    if (!send(NGLDirectionalZoomEvent::directionalZoomEvent(event.location, NGLEventPhaseBegan, 2, 0, 0, angle)))
        return;
    if (!send(NGLDirectionalZoomEvent::directionalZoomEvent(event.location, NGLEventPhaseChanged, 2,
                                                            wheelScale(event.scrollingDeltaY), 0, angle)))
        return;
    send(NGLDirectionalZoomEvent::directionalZoomEvent(event.location, NGLEventPhaseEnded, 2, 0, 0, angle));
}

void VistraInputMapper::mouseMoved(const VistraPointerEvent& event)
{
    if (m_chart->hoverEnabled())
        send(GrafonMouseOverEvent::mouseOverEvent(event.location));
}

} // namespace vistra
