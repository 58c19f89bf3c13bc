/*
 * Gives recognizers their shared base: attachment to an object, a clock, delivery of finished
 * events and the tests for which touches they may track.
 */
#include "NGLGestureRecognizer.h"

#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NGLSceneObject.h"

N_DEFINE_CLASSNAME(NGLGestureRecognizer);
N_DEFINE_CLASSNAME(NGLMultiTouchRecognizer);
N_DEFINE_CLASSNAME(NGLTouchCountedRecognizer);

void NGLGestureRecognizer::setTargetObject(NGLSceneObject* object)
{
    m_targetObject = object;
    // A manager already set is kept, even when the object changes or becomes null.
    if (object && !m_renderManager && object->renderManager())
        setRenderManager(object->renderManager());
}

double NGLGestureRecognizer::now() const
{
    // Asks the object each time, which covers an object that got its manager after attachment; the
    // monotonic clock is the last resort.
    NGLRenderManager* manager = m_renderManager ? m_renderManager.get()
        : m_targetObject                        ? m_targetObject->renderManager()
                                                : nullptr;
    return manager ? manager->clock()->now() : NGLClock::monotonicClock()->now();
}

void NGLGestureRecognizer::deliver(NGLHiLevelEvent* event)
{
    if (m_targetObject)
        m_targetObject->handleHiLevelEvent(event);
}

NGLGestureState NGLMultiTouchRecognizer::tryRecognizeMultitouch(NGLMultiTouchEvent*) { return NGLGestureStateFailed; }

bool NGLMultiTouchRecognizer::touchAcceptable(NGLTouch* touch) const
{
    return touch && touch->phase() != NGLEventPhaseEnded && targetAcceptable(touch);
}

bool NGLMultiTouchRecognizer::targetAcceptable(NGLTouch* touch) const
{
    // A touch bound to another object is refused.
    return !touch->object() || touch->object() == targetObject();
}
