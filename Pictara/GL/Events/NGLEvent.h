// The input events that the render manager routes to scene objects. Only
// what routing needs is here: every event carries the not-handled flag,
// which a scene object's default handler raises when no parent is left to
// pass the event to, and which the dispatch reads (and clears) to learn
// that nobody consumed the event. Pointer and high-level events carry a
// location in points, in the engine's plane (y grows upwards). A
// high-level event also carries its phase, the colour-picking request and
// the picking key that the picking pass writes; the tap is the one kind
// made here so far (a click without movement, which the host turns into a
// tap with colour picking on). The other kinds' own data belong to the
// classes that recognise and dispatch them.
#pragma once

#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLEvent);
N_DECLARE_CLASSNAME(NGLMultiTouchEvent);
N_DECLARE_CLASSNAME(NGLMouseEvent);
N_DECLARE_CLASSNAME(NGLTabletEvent);
N_DECLARE_CLASSNAME(NGLHiLevelEvent);
N_DECLARE_CLASSNAME(NGLMouseOverWindowEvent);
N_DECLARE_CLASSNAME(NGLKeyboardEvent);
N_DECLARE_CLASSNAME(NGLTouch);
N_DECLARE_CLASSNAME(NGLLocatedEvent);
N_DECLARE_CLASSNAME(NGLTouchHiLevelEvent);
N_DECLARE_CLASSNAME(NGLTapEvent);

typedef int32_t NGLEventPhase;
enum : int32_t {
    NGLEventPhaseBegan = 0,
    NGLEventPhaseChanged = 1,
    NGLEventPhaseEnded = 2,
};

class NGLEvent : public NInherits<NGLEvent, NObject, NGLEvent_className> {
public:
    // False for a new event.
    bool notHandled() const { return m_notHandled; }
    void setNotHandled(bool notHandled) { m_notHandled = notHandled; }

private:
    bool m_notHandled = false;
};

// One multi-touch event: the touches of one instant.
class NGLMultiTouchEvent : public NInherits<NGLMultiTouchEvent, NGLEvent, NGLMultiTouchEvent_className> {};

// An event at a point: (0, 0) for a new event.
class NGLLocatedEvent : public NInherits<NGLLocatedEvent, NGLEvent, NGLLocatedEvent_className> {
public:
    const NPoint& location() const { return m_location; }
    void setLocation(const NPoint& location) { m_location = location; }

private:
    NPoint m_location{0, 0};
};

class NGLMouseEvent : public NInherits<NGLMouseEvent, NGLLocatedEvent, NGLMouseEvent_className> {};

class NGLTabletEvent : public NInherits<NGLTabletEvent, NGLLocatedEvent, NGLTabletEvent_className> {};

// A recognised high-level event (pan, zoom, tap, long press, hover). A new
// one: location (0, 0), phase ended, no colour picking, picking key 0.
class NGLHiLevelEvent : public NInherits<NGLHiLevelEvent, NGLLocatedEvent, NGLHiLevelEvent_className> {
public:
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
    // Only the remote-control button event has no location: it hits every
    // sprite.
    bool hasNoLocation() const { return m_hasNoLocation; }
    void setHasNoLocation(bool none) { m_hasNoLocation = none; }

private:
    NGLEventPhase m_phase = NGLEventPhaseEnded;
    bool m_useColorPicking = false;
    uint32_t m_colorKey = 0;
    bool m_hasNoLocation = false;
};

// A gesture made from touches, or from the mouse (one touch).
class NGLTouchHiLevelEvent : public NInherits<NGLTouchHiLevelEvent, NGLHiLevelEvent, NGLTouchHiLevelEvent_className> {
public:
    int64_t touchCount() const { return m_touchCount; }
    void setTouchCount(int64_t count) { m_touchCount = count; }

private:
    int64_t m_touchCount = 0;
};

// A tap (or a click without movement); always in the ended phase.
class NGLTapEvent : public NInherits<NGLTapEvent, NGLTouchHiLevelEvent, NGLTapEvent_className> {
public:
    static NSmartPtr<NGLTapEvent> tapEvent(const NPoint& location, int64_t touchCount, int64_t tapCount);
    void init(const NPoint& location, int64_t touchCount, int64_t tapCount);
    int64_t tapCount() const { return m_tapCount; }

private:
    int64_t m_tapCount = 0;
};

// The pointer entered or left the window.
class NGLMouseOverWindowEvent
    : public NInherits<NGLMouseOverWindowEvent, NGLHiLevelEvent, NGLMouseOverWindowEvent_className> {};

class NGLKeyboardEvent : public NInherits<NGLKeyboardEvent, NGLEvent, NGLKeyboardEvent_className> {};

// One finger of a multi-touch event.
class NGLTouch : public NInherits<NGLTouch, NObject, NGLTouch_className> {};
