// The event the chart view makes for every movement of the mouse while
// hover is on: a high-level event at the view point, in the ended phase,
// marked for colour picking, so that the render manager looks up the
// object under it in the picking pass before delivering it. The drawer or
// displayer found makes its point the chart's hovered point; the chart's
// noPointSelected ends the hover when nothing is found.
#pragma once

#include "NGLEvent.h"

N_DECLARE_CLASSNAME(GrafonMouseOverEvent);

class GrafonMouseOverEvent : public NInherits<GrafonMouseOverEvent, NGLHiLevelEvent, GrafonMouseOverEvent_className> {
public:
    static NSmartPtr<GrafonMouseOverEvent> mouseOverEvent(const NPoint& location);
};
