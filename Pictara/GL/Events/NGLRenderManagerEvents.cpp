// The render manager's event dispatch: which scene object receives an
// input event. Runs on the main thread and reads the scene through the
// thread-safe accessors (renderers(), subObjects(), shouldBeDisplayed()),
// so it sees every edit already posted; it reaches the render side only
// through the colour-picking transaction.
//
// Consumption: after a handler returns, the event's not-handled flag is
// read and cleared. Unset means the handler (or an ancestor the event
// bubbled up to) consumed it and the search stops; the default handlers
// raise it once the event bubbled past the root.
//
// The search of one object O (mouse, tablet, high level): nothing when O is
// not displayed, takes no user input or is not hit; else O's sub-objects
// from the last (front-most) to the first, each searched the same way,
// then, if none consumed the event, O's own handler.
//
// Hover: the object that consumed the last cursor move (or pen hover) is
// the hover target. Hover events go straight to the objects' high-level
// handlers: began to a new target, changed to the same target again, ended
// to the one it leaves; hoverChangedCallback hears (old, new) before the
// target changes.
//
// Gesture targets: an object that consumes a high-level event in a phase
// other than ended is remembered under the event's class name, and the
// following events of that class go to it without a hit test until the
// ended phase.
#include "NDebug.h"
#include "NGLEvent.h"
#include "NGLGestureRecognizer.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLSceneObject.h"
#include "NModuleLog.h"
#include "NString.h"

namespace {

NGLSceneObject* asSceneObject(NGLObject* object) { return static_cast<NGLSceneObject*>(object); }

// Reads and clears the flag: true when the last handler consumed the event.
bool consumed(NGLEvent* event)
{
    bool passedOn = event->notHandled();
    event->setNotHandled(false);
    return !passedOn;
}

// Walks a list from the last element to the first while `proceed` holds.
template <class Visit> void backwards(NArray* list, bool& proceed, Visit visit)
{
    if (!list)
        return;
    for (uint64_t i = list->count(); i > 0 && proceed; --i)
        visit(list->objectAtIndexNR(i - 1));
}

NSmartPtr<NString> classKey(NGLEvent* event) { return NString::stringWithUTF8String(event->className()); }

void sendHover(NGLSceneObject* object, const NPoint& location, NGLEventPhase phase)
{
    NSmartPtr<NGLHoverEvent> hover = NGLHoverEvent::hoverEvent(location, phase);
    object->handleHiLevelEvent(hover);
}

} // namespace

void NGLRenderManager::dispatchEvent(NGLEvent* event)
{
    if (!event)
        return;
    NSmartPtr<NGLEvent> keep(event); // a handler may drop the caller's last reference
    if (auto* touches = NQueryClass<NGLMultiTouchEvent>(event)) {
        dispatchMultiTouchEvent(touches);
    } else if (auto* mouse = NQueryClass<NGLMouseEvent>(event)) {
        setCursorPosition(mouse->location());
        dispatchMouseEvent(mouse);
    } else if (auto* pen = NQueryClass<NGLTabletEvent>(event)) {
        setCursorPosition(pen->location());
        dispatchTabletEvent(pen);
    } else if (auto* gesture = NQueryClass<NGLHiLevelEvent>(event)) {
        dispatchHiLevelEvent(gesture);
    } else if (auto* keys = NQueryClass<NGLKeyboardEvent>(event)) {
        dispatchKeyboardEvent(keys);
    }
}

NResult NGLRenderManager::dispatchKeyboardEvent(NGLKeyboardEvent*)
{
    // A host may forward key presses that nothing here takes: one line
    // says so, without a line for every key.
    if (!m_keyboardRefusalLogged) {
        m_keyboardRefusalLogged = true;
        NModuleLog("GLRenderManager", this, NLogLevelWarning, "ZR: Keyboard not supported yet");
    }
    return NResultNotImplemented;
}

void NGLRenderManager::setCursorPosition(const NPoint& position)
{
    if (m_notifierRenderer)
        m_notifierRenderer->setCursorPosition(position);
}

// ------------------------------------------------------------------ hover

void NGLRenderManager::changeHoverTarget(NGLSceneObject* object)
{
    NSmartPtr<NGLSceneObject> previous(hoverTarget());
    hoverChangedCallback.perform(previous, NSmartPtr<NGLSceneObject>(object));
    m_hoverTarget = object;
}

NGLSceneObject* NGLRenderManager::hoverTarget() const { return asSceneObject(m_hoverTarget.get()); }

NGLSceneObject* NGLRenderManager::multiTouchCaptureObject() const { return asSceneObject(m_multiTouchCapture.get()); }

NGLSceneObject* NGLRenderManager::gestureTarget(const char* eventClassName) const
{
    NSmartPtr<NString> key = NString::stringWithUTF8String(eventClassName);
    return m_gestureTargets->objectForKey<NGLSceneObject>(key).get(); // held by the table
}

void NGLRenderManager::hoverOver(NGLSceneObject* object, const NPoint& location)
{
    NSmartPtr<NGLSceneObject> previous(hoverTarget());
    bool same = previous.get() == object;
    sendHover(object, location, same ? NGLEventPhaseChanged : NGLEventPhaseBegan);
    if (!same) {
        if (previous)
            sendHover(previous, location, NGLEventPhaseEnded);
        changeHoverTarget(object);
    }
}

void NGLRenderManager::endHover(const NPoint& location)
{
    NSmartPtr<NGLSceneObject> previous(hoverTarget());
    if (!previous)
        return;
    sendHover(previous, location, NGLEventPhaseEnded);
    changeHoverTarget(nullptr);
}

// ------------------------------------------------------------------ mouse

void NGLRenderManager::dispatchMouseEvent(NGLMouseEvent* event)
{
    NSmartPtr<NGLSceneObject> tracker(pointerTrackingObject());
    if (tracker) {
        if (event->type() == NGLMouseEventTypeCursorMoved) {
            if (tracker->hitWithMouseEvent(event))
                hoverOver(tracker, event->location());
            else if (hoverTarget() == tracker.get())
                endHover(event->location());
        }
        tracker->handleMouseEvent(event);
        event->setNotHandled(false);
        return;
    }
    bool proceed = true;
    NSmartPtr<NArray> trees = renderers();
    backwards(trees, proceed,
              [&](NObject* tree) { dispatchMouseEventToObject(event, NQueryClass<NGLSceneObject>(tree), proceed); });
    if (proceed)
        endHover(event->location());
}

void NGLRenderManager::dispatchMouseEventToObject(NGLMouseEvent* event, NGLSceneObject* object, bool& proceed)
{
    if (!proceed || !object || !object->shouldBeDisplayed() || !object->userInteractionsEnabled()
        || !object->hitWithMouseEvent(event))
        return;
    NSmartPtr<NGLSceneObject> keep(object);
    NSmartPtr<NArray> children = object->subObjects();
    backwards(children, proceed,
              [&](NObject* child) { dispatchMouseEventToObject(event, NQueryClass<NGLSceneObject>(child), proceed); });
    if (!proceed)
        return;
    object->handleMouseEvent(event);
    proceed = !consumed(event);
    if (!proceed && event->type() == NGLMouseEventTypeCursorMoved)
        hoverOver(object, event->location());
}

// ----------------------------------------------------------------- tablet

void NGLRenderManager::dispatchTabletEvent(NGLTabletEvent* event)
{
    NSmartPtr<NGLSceneObject> tracker(pointerTrackingObject());
    if (tracker) {
        if (event->isHoverEvent()) {
            if (tracker->hitWithTabletEvent(event))
                hoverOver(tracker, event->location());
            else if (hoverTarget() == tracker.get())
                endHover(event->location());
        }
        tracker->handleTabletEvent(event);
        event->setNotHandled(false);
        return;
    }
    bool proceed = true;
    NSmartPtr<NArray> trees = renderers();
    backwards(trees, proceed,
              [&](NObject* tree) { dispatchTabletEventToObject(event, NQueryClass<NGLSceneObject>(tree), proceed); });
    if (proceed)
        endHover(event->location());
}

void NGLRenderManager::dispatchTabletEventToObject(NGLTabletEvent* event, NGLSceneObject* object, bool& proceed)
{
    if (!proceed || !object || !object->shouldBeDisplayed() || !object->userInteractionsEnabled()
        || !object->hitWithTabletEvent(event))
        return;
    NSmartPtr<NGLSceneObject> keep(object);
    NSmartPtr<NArray> children = object->subObjects();
    backwards(children, proceed,
              [&](NObject* child) { dispatchTabletEventToObject(event, NQueryClass<NGLSceneObject>(child), proceed); });
    if (!proceed)
        return;
    object->handleTabletEvent(event);
    proceed = !consumed(event);
    if (!proceed && event->isHoverEvent())
        hoverOver(object, event->location());
}

// ------------------------------------------------------------- high level

void NGLRenderManager::dispatchHiLevelEvent(NGLHiLevelEvent* event)
{
    if (!event)
        return;
    NSmartPtr<NGLHiLevelEvent> keep(event);
    if (event->useColorPicking()) {
        if (m_renderersHolder)
            addToTransaction(m_renderersHolder, event, NGLRenderersHolderColorPickingEventPropKey);
        return;
    }
    // The window's own event, not a kind derived from it.
    if (event->className() == NGLMouseOverWindowEvent_className) {
        if (event->phase() == NGLEventPhaseBegan) {
            dispatchEvent(NGLMouseEvent::cursorMovedEvent(event->location()));
            return;
        }
        if (event->phase() == NGLEventPhaseChanged || event->phase() == NGLEventPhaseEnded) {
            if (NSmartPtr<NGLSceneObject> tracker = pointerTrackingObject())
                tracker->handleHiLevelEvent(event);
            endHover(event->location());
            return;
        }
    }
    NSmartPtr<NString> key = classKey(event);
    if (NSmartPtr<NGLSceneObject> target = m_gestureTargets->objectForKey<NGLSceneObject>(key)) {
        if (event->phase() == NGLEventPhaseEnded)
            m_gestureTargets->removeObjectForKey(key);
        target->handleHiLevelEvent(event);
        event->setNotHandled(false);
        return;
    }
    bool proceed = true;
    NSmartPtr<NArray> trees = renderers();
    backwards(trees, proceed, [&](NObject* tree) {
        if (NGLRenderTree* renderTree = NQueryClass<NGLRenderTree>(tree))
            dispatchHiLevelEventToObject(event, renderTree, proceed);
    });
}

void NGLRenderManager::dispatchHiLevelEventToObject(NGLHiLevelEvent* event, NGLSceneObject* object, bool& proceed)
{
    if (!proceed || !object || !object->shouldBeDisplayed() || !object->userInteractionsEnabled()
        || !object->hitWithHiLevelEvent(event))
        return;
    NSmartPtr<NGLSceneObject> keep(object);
    NSmartPtr<NArray> children = object->subObjects();
    backwards(children, proceed, [&](NObject* child) {
        dispatchHiLevelEventToObject(event, NQueryClass<NGLSceneObject>(child), proceed);
    });
    if (!proceed)
        return;
    object->handleHiLevelEvent(event);
    proceed = !consumed(event);
    if (!proceed && event->phase() != NGLEventPhaseEnded)
        m_gestureTargets->setObjectForKey(object, classKey(event));
}

// ------------------------------------------------------------ multi-touch

void NGLRenderManager::dispatchMultiTouchEvent(NGLMultiTouchEvent* event)
{
    NSmartPtr<NGLMultiTouchEvent> keep(event);
    if (NSmartPtr<NGLSceneObject> capture = multiTouchCaptureObject()) {
        capture->handleMultiTouchEvent(event);
        event->setNotHandled(false);
        recognizeMultiTouchEventByObject(event, capture);
        if (event->isDead())
            m_multiTouchCapture = nullptr;
        return;
    }
    NSmartPtr<NMutableArray> receivers = NMutableArray::mutableArray();
    for (uint64_t i = 0; i < event->count() && !m_multiTouchCapture; ++i) {
        NGLTouch* touch = event->touchAtIndex(i);
        if (!touch)
            continue;
        if (NSmartPtr<NGLSceneObject> bound = touch->object()) {
            sendMultiTouchEventToObject(event, int64_t(i), bound);
            if (!receivers->containsObject(bound))
                receivers->addObject(bound);
            continue;
        }
        bool proceed = true;
        NSmartPtr<NArray> trees = renderers();
        backwards(trees, proceed, [&](NObject* tree) {
            dispatchMultiTouchEventToObject(event, int64_t(i), NQueryClass<NGLSceneObject>(tree), receivers, proceed);
        });
    }
    for (uint64_t i = 0; i < receivers->count(); ++i)
        recognizeMultiTouchEventByObject(event, NQueryClass<NGLSceneObject>(receivers->objectAtIndexNR(i)));
    for (uint64_t i = 0; i < event->count(); ++i)
        if (NGLTouch* touch = event->touchAtIndex(i); touch && touch->phase() == NGLEventPhaseEnded)
            touch->setObject(nullptr);
}

void NGLRenderManager::dispatchMultiTouchEventToObject(NGLMultiTouchEvent* event, int64_t index, NGLSceneObject* object,
                                                       NMutableArray* receivers, bool& proceed)
{
    if (!proceed || !object || !object->shouldBeDisplayed() || !object->userInteractionsEnabled())
        return;
    NGLTouch* touch = event->touchAtIndex(uint64_t(index));
    bool hit = object->hitWithTouch(touch);
    // The first touch also looks into an object that another touch hits,
    // so that an object under any finger can take the whole gesture.
    bool enter = hit || (index == 0 && event->firstTouchForObject(object) != -1);
    if (!enter)
        return;
    NSmartPtr<NGLSceneObject> keep(object);
    NSmartPtr<NArray> children = object->subObjects();
    backwards(children, proceed, [&](NObject* child) {
        dispatchMultiTouchEventToObject(event, index, NQueryClass<NGLSceneObject>(child), receivers, proceed);
    });
    if (!proceed)
        return;
    if (object->takesWholeMultiTouchEvents()) {
        if (index != 0)
            return;
        object->handleMultiTouchEvent(event);
        if (consumed(event)) {
            m_multiTouchCapture = object;
            proceed = false;
        }
        return;
    }
    if (!hit)
        return;
    if (receivers->containsObject(object)) {
        touch->setObject(object);
        proceed = false;
    } else if (sendMultiTouchEventToObject(event, index, object)) {
        touch->setObject(object);
        receivers->addObject(object);
        proceed = false;
    }
}

bool NGLRenderManager::sendMultiTouchEventToObject(NGLMultiTouchEvent* event, int64_t index, NGLSceneObject* object)
{
    NSmartPtr<NGLMultiTouchEvent> delivered(event);
    if (index >= 0)
        delivered = NGLMultiTouchEvent::multiTouchEvent(event->touchAtIndex(uint64_t(index)), event->touchCount());
    object->handleMultiTouchEvent(delivered);
    return consumed(delivered);
}

void NGLRenderManager::recognizeMultiTouchEventByObject(NGLMultiTouchEvent* event, NGLSceneObject* object)
{
    if (!object || !object->recognizers())
        return;
    // A copy: a recognizer's event may make its object change the list.
    NSmartPtr<NArray> recognizers = NArray::arrayWithArray(object->recognizers());
    int32_t bar = -1;
    for (uint64_t i = 0; i < recognizers->count(); ++i) {
        auto* recognizer = NQueryClass<NGLMultiTouchRecognizer>(recognizers->objectAtIndexNR(i));
        if (!recognizer)
            continue;
        if (recognizer->priority() < bar) {
            recognizer->dropState();
            continue;
        }
        if (recognizer->tryRecognizeMultitouch(event) == NGLGestureStateRecognized)
            bar = recognizer->priority();
    }
}
