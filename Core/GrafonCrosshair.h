// A crosshair of the cartesian system: the lines through a point of the
// chart along the axes. This is the part the cartesian system drives: it
// gives the crosshair its chart when added, lays it out after each data
// update, refreshes its model, plays the chart's transitions on it and
// takes it off the scene (detach) before rebuilding or removing it. The
// drawing itself is made by the crosshair's own code; the calls here do
// nothing of their own.
#pragma once

#include "GrafonObject.h"

N_DECLARE_CLASSNAME(GrafonCrosshair);

class GrafonCrosshair : public NInherits<GrafonCrosshair, GrafonObject, GrafonCrosshair_className> {
public:
    static NSmartPtr<GrafonCrosshair> crosshair();

    virtual void layout() {}
    virtual void detach() {}
    virtual void updateModel() {}
    virtual void playTransition(float duration, float delay, bool reverse);
    virtual void resetTransition() {}
    virtual void stopTransition() {}
};
