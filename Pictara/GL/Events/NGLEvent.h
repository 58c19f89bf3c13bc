// The input events that the render manager routes to scene objects
// (NGLRenderManager::dispatchEvent). Four branches stand under NGLEvent:
// - multi-touch: NGLMultiTouchEvent, a list of NGLTouch records, one per
//   finger;
// - located events (NGLLocatedEvent): the mouse event, and the high-level
//   events (gestures, hover, cursor over the window, remote-control
//   buttons) under NGLHiLevelEvent;
// - tablet events: a pen point or the pen coming near, each a copy of the
//   platform's record;
// - keyboard events: a class name only; the engine does not take them.
//
// Every event carries the not-handled (pass-on) flag, false when made: a
// scene object's default handler raises it when no parent is left to pass
// the event to, and the dispatch reads and clears it after each delivery
// to learn whether anybody consumed the event. Locations are in points in
// the view's plane as the platform delivers them (y grows upwards).
//
// Each class answers its own class name and those of its bases through
// queryClass; the dispatch tells kinds apart that way and remembers a
// running gesture under its class-name text ("NGLPanEvent" ...).
//
// Factories return a new event held by one owning reference. Events are
// made, dispatched and released on the main thread; only a colour-picking
// event crosses to the render side, inside a property transaction.
#pragma once

#include <cstdint>

#include "NArray.h"
#include "NGeometry.h"
#include "NInherits.h"

class NGLSceneObject;

N_DECLARE_CLASSNAME(NGLEvent);
N_DECLARE_CLASSNAME(NGLMultiTouchEvent);
N_DECLARE_CLASSNAME(NGLLocatedEvent);
N_DECLARE_CLASSNAME(NGLMouseEvent);
N_DECLARE_CLASSNAME(NGLTabletEvent);
N_DECLARE_CLASSNAME(NGLTabletPointEvent);
N_DECLARE_CLASSNAME(NGLTabletProximityEvent);
N_DECLARE_CLASSNAME(NGLHiLevelEvent);
N_DECLARE_CLASSNAME(NGLTouchHiLevelEvent);
N_DECLARE_CLASSNAME(NGLPanEvent);
N_DECLARE_CLASSNAME(NGLZoomEvent);
N_DECLARE_CLASSNAME(NGLDirectionalZoomEvent);
N_DECLARE_CLASSNAME(NGLRotationEvent);
N_DECLARE_CLASSNAME(NGLTapEvent);
N_DECLARE_CLASSNAME(NGLLongPressEvent);
N_DECLARE_CLASSNAME(NGLHoverEvent);
N_DECLARE_CLASSNAME(NGLMouseOverWindowEvent);
N_DECLARE_CLASSNAME(NGLTVControlButtonEvent);
N_DECLARE_CLASSNAME(NGLKeyboardEvent);
N_DECLARE_CLASSNAME(NGLTouch);

typedef int32_t NGLEventPhase;
enum : int32_t {
    NGLEventPhaseBegan = 0,
    NGLEventPhaseChanged = 1,
    NGLEventPhaseEnded = 2,
};

typedef int32_t NGLMouseEventType;
enum : int32_t {
    NGLMouseEventTypeCursorMoved = 0,
    NGLMouseEventTypeButton = 1,
    NGLMouseEventTypeWheel = 2,
    NGLMouseEventTypeHorizontalWheel = 3,
};

typedef int32_t NGLMouseButton;
enum : int32_t {
    NGLMouseButtonNone = 0,
    NGLMouseButtonLeft = 1,
    NGLMouseButtonMiddle = 2,
    NGLMouseButtonRight = 3,
};

// A remote-control button, coded by the platform layer; the engine only
// carries it.
typedef int32_t NGLTVControlButton;

class NGLEvent : public NInherits<NGLEvent, NObject, NGLEvent_className> {
public:
    // False for a new event.
    bool notHandled() const { return m_notHandled; }
    void setNotHandled(bool notHandled) { m_notHandled = notHandled; }
    // Seconds; 0 unless the platform layer gives one.
    double timestamp() const { return m_timestamp; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }

private:
    bool m_notHandled = false;
    double m_timestamp = 0;
};

// One finger. A new touch starts where it is, at the current time, with
// nothing travelled and bound to no object; the dispatch binds it to the
// object that took it until it ends.
class NGLTouch : public NInherits<NGLTouch, NObject, NGLTouch_className> {
public:
    static NSmartPtr<NGLTouch> touch(const NPoint& location, NGLEventPhase phase);
    static NSmartPtr<NGLTouch> touch(const NPoint& location, NGLEventPhase phase, float extraValue1, float extraValue2);
    NGLTouch(const NPoint& location, NGLEventPhase phase, float extraValue1 = 0, float extraValue2 = 0);
    ~NGLTouch() override;

    const NPoint& location() const { return m_location; }
    // Moves the touch: delta = the new location - the current one, and the
    // length of delta adds to the distance travelled.
    void setLocation(const NPoint& location);
    const NPoint& startLocation() const { return m_startLocation; }
    // NDate::timeIntervalSinceReferenceDate at creation.
    double timestamp() const { return m_timestamp; }
    // The length of the whole path so far.
    float distance() const { return m_distance; }
    // The last move.
    const NPoint& delta() const { return m_delta; }
    NGLEventPhase phase() const { return m_phase; }
    void setPhase(NGLEventPhase phase) { m_phase = phase; }
    // The object the touch is bound to (retained), or null.
    NGLSceneObject* object() const { return m_object.get(); }
    void setObject(NGLSceneObject* object);
    float extraValue1() const { return m_extraValue1; }
    float extraValue2() const { return m_extraValue2; }

private:
    NPoint m_location;
    NPoint m_startLocation;
    double m_timestamp;
    float m_distance = 0;
    NPoint m_delta{0, 0};
    NGLEventPhase m_phase;
    NSmartPtr<NGLSceneObject> m_object;
    float m_extraValue1;
    float m_extraValue2;
};

// The touches of one instant, and the number of touches of the whole
// gesture (an event the dispatch makes for one touch keeps the count of
// the event it came from).
class NGLMultiTouchEvent : public NInherits<NGLMultiTouchEvent, NGLEvent, NGLMultiTouchEvent_className> {
public:
    // No touches.
    NGLMultiTouchEvent();
    // One touch, with the gesture's touch count.
    static NSmartPtr<NGLMultiTouchEvent> multiTouchEvent(NGLTouch* touch, int64_t touchCount);
    // The array of NGLTouch is retained; the touch count is its count (0 for null).
    static NSmartPtr<NGLMultiTouchEvent> multiTouchEvents(NArray* touches);

    // Never null: an event without touches has an empty array.
    NArray* touches() const { return m_touches; }
    uint64_t count() const { return m_touches->count(); }
    NGLTouch* touchAtIndex(uint64_t index) const;
    int64_t touchCount() const { return m_touchCount; }
    // The index of the first touch that hits the object, else -1.
    int64_t firstTouchForObject(NGLSceneObject* object) const;
    // Every touch has ended (true for an event without touches).
    bool isDead() const;

private:
    NSmartPtr<NArray> m_touches;
    int64_t m_touchCount = 0;
};

// An event at a point: (0, 0) for a new event.
class NGLLocatedEvent : public NInherits<NGLLocatedEvent, NGLEvent, NGLLocatedEvent_className> {
public:
    const NPoint& location() const { return m_location; }
    void setLocation(const NPoint& location) { m_location = location; }
    // Only the remote-control button event has no location: it hits every
    // sprite.
    bool hasNoLocation() const { return m_hasNoLocation; }
    void setHasNoLocation(bool none) { m_hasNoLocation = none; }
    // Carried for the application, never read by the engine.
    float extraValue1() const { return m_extraValue1; }
    float extraValue2() const { return m_extraValue2; }
    void setExtraValues(float first, float second)
    {
        m_extraValue1 = first;
        m_extraValue2 = second;
    }

private:
    NPoint m_location{0, 0};
    bool m_hasNoLocation = false;
    float m_extraValue1 = 0;
    float m_extraValue2 = 0;
};

// The cursor moved, a button went down or up, or a wheel turned. Only the
// button kind has a button and a pressed state, only the wheel kinds a delta.
class NGLMouseEvent : public NInherits<NGLMouseEvent, NGLLocatedEvent, NGLMouseEvent_className> {
public:
    NGLMouseEvent() = default;
    NGLMouseEvent(const NPoint& location, NGLMouseEventType type, NGLMouseButton button, bool pressed,
                  float wheelDelta);

    static NSmartPtr<NGLMouseEvent> cursorMovedEvent(const NPoint& location);
    static NSmartPtr<NGLMouseEvent> buttonEvent(const NPoint& location, NGLMouseButton button, bool pressed);
    static NSmartPtr<NGLMouseEvent> wheelEvent(const NPoint& location, float delta);
    static NSmartPtr<NGLMouseEvent> horizontalWheelEvent(const NPoint& location, float delta);

    NGLMouseEventType type() const { return m_type; }
    float wheelDelta() const { return m_wheelDelta; }
    NGLMouseButton button() const { return m_button; }
    bool pressed() const { return m_pressed; }

private:
    NGLMouseEventType m_type = NGLMouseEventTypeCursorMoved;
    float m_wheelDelta = 0;
    NGLMouseButton m_button = NGLMouseButtonNone;
    bool m_pressed = false;
};

// The platform's pen records. The engine copies them whole and reads only
// the timestamp, the location and the point's button state (bit 0 set
// while the pen presses).
struct NTabletPointEvent {
    double timestamp = 0;
    NPoint location{0, 0};
    float pressure = 0;
    float tiltX = 0;
    float tiltY = 0;
    float rotation = 0;
    uint8_t buttonState = 0;
};

struct NTabletProximityEvent {
    double timestamp = 0;
    NPoint location{0, 0};
    uint64_t deviceId = 0;
    bool entering = false;
};

// A pen event. Its location lives in the platform record.
class NGLTabletEvent : public NInherits<NGLTabletEvent, NGLEvent, NGLTabletEvent_className> {
public:
    virtual NPoint location() const = 0;
    virtual void setLocation(const NPoint& location) = 0;
    virtual bool isHoverEvent() const = 0;
    virtual bool isClickEvent() const = 0;
};

// The pen at a point: a click while bit 0 of its button state is set, a
// hover otherwise.
class NGLTabletPointEvent : public NInherits<NGLTabletPointEvent, NGLTabletEvent, NGLTabletPointEvent_className> {
public:
    static NSmartPtr<NGLTabletPointEvent> tabletPointEvent(const NTabletPointEvent& record);
    void init(const NTabletPointEvent& record);

    NPoint location() const override { return m_record.location; }
    void setLocation(const NPoint& location) override { m_record.location = location; }
    bool isHoverEvent() const override { return !isClickEvent(); }
    bool isClickEvent() const override { return (m_record.buttonState & 1) != 0; }
    const NTabletPointEvent& record() const { return m_record; }

private:
    NTabletPointEvent m_record;
};

// The pen came near or went away: always a hover, never a click.
class NGLTabletProximityEvent
    : public NInherits<NGLTabletProximityEvent, NGLTabletEvent, NGLTabletProximityEvent_className> {
public:
    static NSmartPtr<NGLTabletProximityEvent> tabletProximityEvent(const NTabletProximityEvent& record);
    void init(const NTabletProximityEvent& record);

    NPoint location() const override { return m_record.location; }
    void setLocation(const NPoint& location) override { m_record.location = location; }
    bool isHoverEvent() const override { return true; }
    bool isClickEvent() const override { return false; }
    const NTabletProximityEvent& record() const { return m_record; }

private:
    NTabletProximityEvent m_record;
};

// A recognised high-level event (pan, zoom, tap, long press, hover, the
// cursor over the window, a remote-control button). A new one: location
// (0, 0), phase ended, no colour picking, picking key 0. Applications
// derive their own kinds from it.
class NGLHiLevelEvent : public NInherits<NGLHiLevelEvent, NGLLocatedEvent, NGLHiLevelEvent_className> {
public:
    // Writes the location and the phase only.
    void init(const NPoint& location, NGLEventPhase phase);

    NGLEventPhase phase() const { return m_phase; }
    void setPhase(NGLEventPhase phase) { m_phase = phase; }
    // Set: the dispatch hands the event to the colour-picking pass instead
    // of searching the scene.
    bool useColorPicking() const { return m_useColorPicking; }
    void setUseColorPicking(bool use) { m_useColorPicking = use; }
    // The 24-bit picking key of the pixel under the location, written by
    // the picking pass (0 until then).
    uint32_t colorKey() const { return m_colorKey; }
    void setColorKey(uint32_t key) { m_colorKey = key; }

private:
    bool m_useColorPicking = false;
    NGLEventPhase m_phase = NGLEventPhaseEnded;
    uint32_t m_colorKey = 0;
};

// A gesture made from touches, or from the mouse (the platform layer
// counts one touch for mouse gestures and two for wheel zooming).
class NGLTouchHiLevelEvent : public NInherits<NGLTouchHiLevelEvent, NGLHiLevelEvent, NGLTouchHiLevelEvent_className> {
public:
    void init(const NPoint& location, NGLEventPhase phase, int64_t touchCount);
    int64_t touchCount() const { return m_touchCount; }
    void setTouchCount(int64_t count) { m_touchCount = count; }

private:
    int64_t m_touchCount = 0;
};

// A drag: the movement since the gesture began and its speed in points per
// second.
class NGLPanEvent : public NInherits<NGLPanEvent, NGLTouchHiLevelEvent, NGLPanEvent_className> {
public:
    static NSmartPtr<NGLPanEvent> panEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                           const NPoint& translation, const NPoint& velocity);
    void init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, const NPoint& translation,
              const NPoint& velocity);
    const NPoint& translation() const { return m_translation; }
    const NPoint& velocity() const { return m_velocity; }

private:
    NPoint m_translation{0, 0};
    NPoint m_velocity{0, 0};
};

// A zoom: the factor relative to the gesture's start, and its speed.
class NGLZoomEvent : public NInherits<NGLZoomEvent, NGLTouchHiLevelEvent, NGLZoomEvent_className> {
public:
    static NSmartPtr<NGLZoomEvent> zoomEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                             float scale, float velocity);
    void init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, float scale, float velocity);
    float scale() const { return m_scale; }
    float velocity() const { return m_velocity; }

private:
    float m_scale = 0;
    float m_velocity = 0;
};

// A zoom along an axis, given as an angle in radians from the horizontal.
class NGLDirectionalZoomEvent
    : public NInherits<NGLDirectionalZoomEvent, NGLZoomEvent, NGLDirectionalZoomEvent_className> {
public:
    static NSmartPtr<NGLDirectionalZoomEvent> directionalZoomEvent(const NPoint& location, NGLEventPhase phase,
                                                                   int64_t touchCount, float scale, float velocity,
                                                                   float direction);
    void init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, float scale, float velocity,
              float direction);
    float direction() const { return m_direction; }

private:
    float m_direction = 0;
};

// A turn, in radians, and its speed.
class NGLRotationEvent : public NInherits<NGLRotationEvent, NGLTouchHiLevelEvent, NGLRotationEvent_className> {
public:
    static NSmartPtr<NGLRotationEvent> rotationEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                                     float rotation, float velocity);
    void init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, float rotation, float velocity);
    float rotation() const { return m_rotation; }
    float velocity() const { return m_velocity; }

private:
    float m_rotation = 0;
    float m_velocity = 0;
};

// A tap (or a click without movement); always in the ended phase. The tap
// count is 2 for a double tap.
class NGLTapEvent : public NInherits<NGLTapEvent, NGLTouchHiLevelEvent, NGLTapEvent_className> {
public:
    static NSmartPtr<NGLTapEvent> tapEvent(const NPoint& location, int64_t touchCount, int64_t tapCount);
    void init(const NPoint& location, int64_t touchCount, int64_t tapCount);
    int64_t tapCount() const { return m_tapCount; }

private:
    int64_t m_tapCount = 0;
};

class NGLLongPressEvent : public NInherits<NGLLongPressEvent, NGLTouchHiLevelEvent, NGLLongPressEvent_className> {
public:
    static NSmartPtr<NGLLongPressEvent> longPressEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount);
    // The two floats are carried for the application.
    static NSmartPtr<NGLLongPressEvent> longPressEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                                       float extraValue1, float extraValue2);
};

// The cursor rests on an object: began when it arrives, changed while it
// moves over it, ended when it leaves.
class NGLHoverEvent : public NInherits<NGLHoverEvent, NGLHiLevelEvent, NGLHoverEvent_className> {
public:
    static NSmartPtr<NGLHoverEvent> hoverEvent(const NPoint& location, NGLEventPhase phase);
};

// The pointer entered (phase began) or left (phase ended) the window.
class NGLMouseOverWindowEvent
    : public NInherits<NGLMouseOverWindowEvent, NGLHiLevelEvent, NGLMouseOverWindowEvent_className> {
public:
    static NSmartPtr<NGLMouseOverWindowEvent> mouseEnteredWindow(const NPoint& location);
    static NSmartPtr<NGLMouseOverWindowEvent> mouseExitedWindow(const NPoint& location);
};

// A remote-control button: no location (it hits every sprite), phase ended.
class NGLTVControlButtonEvent
    : public NInherits<NGLTVControlButtonEvent, NGLHiLevelEvent, NGLTVControlButtonEvent_className> {
public:
    static NSmartPtr<NGLTVControlButtonEvent> tvControlButtonEvent(NGLTVControlButton button);
    void init(NGLTVControlButton button);
    NGLTVControlButton button() const { return m_button; }

private:
    NGLTVControlButton m_button = 0;
};

// Named only: the engine takes no keyboard input, and the dispatch refuses it.
class NGLKeyboardEvent : public NInherits<NGLKeyboardEvent, NGLEvent, NGLKeyboardEvent_className> {};
