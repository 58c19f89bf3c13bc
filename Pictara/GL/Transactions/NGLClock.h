// The clock that animations measure their time by: seconds on a monotonic
// time line that never goes back (unrelated to the calendar, untouched by
// changes of the system time). A render manager reads its clock once per
// frame; tests give it a clock of their own to step animations exactly.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLClock);

class NGLClock : public NInherits<NGLClock, NObject, NGLClock_className> {
public:
    // The system's monotonic clock.
    static NSmartPtr<NGLClock> monotonicClock();

    virtual double now();
};
