#include "NGLEvent.h"

N_DEFINE_CLASSNAME(NGLEvent);
N_DEFINE_CLASSNAME(NGLMultiTouchEvent);
N_DEFINE_CLASSNAME(NGLMouseEvent);
N_DEFINE_CLASSNAME(NGLTabletEvent);
N_DEFINE_CLASSNAME(NGLHiLevelEvent);
N_DEFINE_CLASSNAME(NGLMouseOverWindowEvent);
N_DEFINE_CLASSNAME(NGLKeyboardEvent);
N_DEFINE_CLASSNAME(NGLTouch);
N_DEFINE_CLASSNAME(NGLLocatedEvent);
N_DEFINE_CLASSNAME(NGLTouchHiLevelEvent);
N_DEFINE_CLASSNAME(NGLTapEvent);

void NGLHiLevelEvent::init(const NPoint& location, NGLEventPhase phase)
{
    setLocation(location);
    m_phase = phase;
}

NSmartPtr<NGLTapEvent> NGLTapEvent::tapEvent(const NPoint& location, int64_t touchCount, int64_t tapCount)
{
    NSmartPtr<NGLTapEvent> event = NNew<NGLTapEvent>();
    event->init(location, touchCount, tapCount);
    return event;
}

void NGLTapEvent::init(const NPoint& location, int64_t touchCount, int64_t tapCount)
{
    NGLHiLevelEvent::init(location, NGLEventPhaseEnded);
    setTouchCount(touchCount);
    m_tapCount = tapCount;
}
