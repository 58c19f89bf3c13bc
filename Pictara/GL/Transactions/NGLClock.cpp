/*
 * Answers the system's monotonic time, converted from nanoseconds to seconds.
 */
#include "NGLClock.h"

#include "NTimeNano.h"

N_DEFINE_CLASSNAME(NGLClock);

NSmartPtr<NGLClock> NGLClock::monotonicClock() { return NNew<NGLClock>(); }

double NGLClock::now() { return double(NTimeNano::monotonicTime()) * 1e-9; }
