/*
 * Builds the hover event in one step, so callers receive it already initialised and flagged for
 * picking.
 */
#include "GrafonMouseOverEvent.h"

N_DEFINE_CLASSNAME(GrafonMouseOverEvent);

NSmartPtr<GrafonMouseOverEvent> GrafonMouseOverEvent::mouseOverEvent(const NPoint& location)
{
    NSmartPtr<GrafonMouseOverEvent> event = NNew<GrafonMouseOverEvent>();
    event->init(location, NGLEventPhaseEnded);
    event->setUseColorPicking(true);
    return event;
}
