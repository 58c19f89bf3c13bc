// The chart's polar coordinate system, used by radar charts. The chart
// makes exactly one, through polarSystem(chart), in its construction right
// after the cartesian system, and releases it just before the cartesian
// system.
//
// For now the system is the base's alone: a scene node under the chart's
// viewport once attached, the margin of 10 on each side, an empty content
// box and rectangle, and an updateData that changes no range. The azimuth
// and radius axes, the grid, the border and the per-zoom decorations are
// built on top of this class.
#pragma once

#include "GrafonCoordSystem.h"

N_DECLARE_CLASSNAME(GrafonPolarSystem);

class GrafonPolarSystem : public NInherits<GrafonPolarSystem, GrafonCoordSystem, GrafonPolarSystem_className> {
public:
    // A system made and attached to the chart (setChart).
    static NSmartPtr<GrafonPolarSystem> polarSystem(Grafon* chart);
};
