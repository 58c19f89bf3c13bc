// The input events that the render manager routes to scene objects. Only
// what routing needs is here: every event carries the not-handled flag,
// which a scene object's default handler raises when no parent is left to
// pass the event to, and which the dispatch reads (and clears) to learn
// that nobody consumed the event. Locations, phases and the event kinds'
// own data belong to the classes that recognise and dispatch them.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLEvent);
N_DECLARE_CLASSNAME(NGLMultiTouchEvent);
N_DECLARE_CLASSNAME(NGLMouseEvent);
N_DECLARE_CLASSNAME(NGLTabletEvent);
N_DECLARE_CLASSNAME(NGLHiLevelEvent);
N_DECLARE_CLASSNAME(NGLMouseOverWindowEvent);
N_DECLARE_CLASSNAME(NGLKeyboardEvent);
N_DECLARE_CLASSNAME(NGLTouch);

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

class NGLMouseEvent : public NInherits<NGLMouseEvent, NGLEvent, NGLMouseEvent_className> {};

class NGLTabletEvent : public NInherits<NGLTabletEvent, NGLEvent, NGLTabletEvent_className> {};

// A recognised high-level event (pan, zoom, tap, long press, hover).
class NGLHiLevelEvent : public NInherits<NGLHiLevelEvent, NGLEvent, NGLHiLevelEvent_className> {};

// The pointer entered or left the window.
class NGLMouseOverWindowEvent
    : public NInherits<NGLMouseOverWindowEvent, NGLHiLevelEvent, NGLMouseOverWindowEvent_className> {};

class NGLKeyboardEvent : public NInherits<NGLKeyboardEvent, NGLEvent, NGLKeyboardEvent_className> {};

// One finger of a multi-touch event.
class NGLTouch : public NInherits<NGLTouch, NObject, NGLTouch_className> {};
