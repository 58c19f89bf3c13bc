/*
 * Makes plain crosshairs, whose transition call returns without any effect.
 */
#include "GrafonCrosshair.h"

N_DEFINE_CLASSNAME(GrafonCrosshair);

NSmartPtr<GrafonCrosshair> GrafonCrosshair::crosshair() { return NNew<GrafonCrosshair>(); }

void GrafonCrosshair::playTransition(float, float, bool) {}
