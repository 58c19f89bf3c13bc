// Gesture recognizers turn the touches of multi-touch events into
// high-level events (tap, pan, zoom, long press) for the scene object they
// are attached to (NGLSceneObject::addMultiTouchRecognizer, which keeps an
// object's recognizers in descending priority and sets the recognizer's
// object, a raw pointer the object clears when it lets the recognizer go).
//
// The render manager offers every multi-touch event that reaches the
// object to its recognizers, highest priority first; once one answers
// recognized, those of strictly lower priority get dropState() instead of
// the event for that event. A recognizer hands what it makes straight to
// its object's handleHiLevelEvent, without dispatch.
//
// States (the answer of tryRecognizeMultitouch and the state member):
// 0 possible, 1 began (touches tracked, nothing recognized yet),
// 2 recognized (events are being delivered), 3 failed (waiting until all
// touches end).
//
// Recognizers run on the main thread. Their times come from the render
// manager's clock (NGLRenderManager::clock), so tests step them exactly.
#pragma once

#include <cstdint>

#include "NGLEvent.h"
#include "NGLObject.h"

class NGLSceneObject;

N_DECLARE_CLASSNAME(NGLGestureRecognizer);
N_DECLARE_CLASSNAME(NGLMultiTouchRecognizer);
N_DECLARE_CLASSNAME(NGLTouchCountedRecognizer);

typedef int32_t NGLGestureState;
enum : int32_t {
    NGLGestureStatePossible = 0,
    NGLGestureStateBegan = 1,
    NGLGestureStateRecognized = 2,
    NGLGestureStateFailed = 3,
};

class NGLGestureRecognizer : public NInherits<NGLGestureRecognizer, NGLObject, NGLGestureRecognizer_className> {
public:
    // 0 unless set or overridden.
    virtual int32_t priority() const { return m_priority; }
    void setPriority(int32_t priority) { m_priority = priority; }
    // Back to possible, without an event.
    virtual void dropState() { m_state = NGLGestureStatePossible; }

    NGLGestureState state() const { return m_state; }
    NGLSceneObject* targetObject() const { return m_targetObject; }
    // A recognizer without a render manager takes its object's.
    void setTargetObject(NGLSceneObject* object);

protected:
    // The render manager's clock (the object's, when the recognizer has none).
    double now() const;
    // Hands the event to the object's handleHiLevelEvent; nothing without an object.
    void deliver(NGLHiLevelEvent* event);

    NGLGestureState m_state = NGLGestureStatePossible;

private:
    int32_t m_priority = 0;
    NGLSceneObject* m_targetObject = nullptr; // not owned
};

class NGLMultiTouchRecognizer
    : public NInherits<NGLMultiTouchRecognizer, NGLGestureRecognizer, NGLMultiTouchRecognizer_className> {
public:
    // Advances the state with the event and answers the new state; this
    // base answers failed.
    virtual NGLGestureState tryRecognizeMultitouch(NGLMultiTouchEvent* event);
    // The touch exists, has not ended and targetAcceptable.
    bool touchAcceptable(NGLTouch* touch) const;
    // The touch is bound to no object, or to this recognizer's object.
    bool targetAcceptable(NGLTouch* touch) const;
};

// A recognizer for a number of touches in [minimum, maximum] (1 and 100500
// unless set).
class NGLTouchCountedRecognizer
    : public NInherits<NGLTouchCountedRecognizer, NGLMultiTouchRecognizer, NGLTouchCountedRecognizer_className> {
public:
    int32_t minimumTouchCount() const { return m_minimumTouchCount; }
    int32_t maximumTouchCount() const { return m_maximumTouchCount; }
    void setMinimumTouchCount(int32_t count) { m_minimumTouchCount = count; }
    void setMaximumTouchCount(int32_t count) { m_maximumTouchCount = count; }

protected:
    bool touchCountAllowed(int64_t count) const { return count >= m_minimumTouchCount && count <= m_maximumTouchCount; }

    int32_t m_minimumTouchCount = 1;
    int32_t m_maximumTouchCount = 100500;
};
