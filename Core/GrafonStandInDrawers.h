// The drawer classes that the concrete series choose, for those whose
// drawing has not been built yet: each is a plain drawer that draws
// nothing (an empty plot) but takes its series, sits under a zoomer and
// is shared and removed like the real one. The step drawer derives from
// the line drawer, as the real one does, so that a line series may join a
// step drawer.
//
// The real drawer replaces its stand-in here: its header is included in
// place of the stand-in's class, and its class name leaves the .cpp.
#pragma once

#include "GrafonBandDrawer.h"
#include "GrafonBarCylinderDrawer.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonDrawer.h"

N_DECLARE_CLASSNAME(GrafonSequenceDrawer);
class GrafonSequenceDrawer : public NInherits<GrafonSequenceDrawer, GrafonDrawer, GrafonSequenceDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonRibbonDrawer);
class GrafonRibbonDrawer : public NInherits<GrafonRibbonDrawer, GrafonDrawer, GrafonRibbonDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonLineDrawer);
class GrafonLineDrawer : public NInherits<GrafonLineDrawer, GrafonDrawer, GrafonLineDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonStepDrawer);
class GrafonStepDrawer : public NInherits<GrafonStepDrawer, GrafonLineDrawer, GrafonStepDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonAreaDrawer);
class GrafonAreaDrawer : public NInherits<GrafonAreaDrawer, GrafonDrawer, GrafonAreaDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonRadarDrawer);
class GrafonRadarDrawer : public NInherits<GrafonRadarDrawer, GrafonDrawer, GrafonRadarDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonOHLCDrawer);
class GrafonOHLCDrawer : public NInherits<GrafonOHLCDrawer, GrafonDrawer, GrafonOHLCDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonSurfaceDrawerLite);
class GrafonSurfaceDrawerLite
    : public NInherits<GrafonSurfaceDrawerLite, GrafonDrawer, GrafonSurfaceDrawerLite_className> {};

N_DECLARE_CLASSNAME(GrafonHeatmapDrawer);
class GrafonHeatmapDrawer : public NInherits<GrafonHeatmapDrawer, GrafonDrawer, GrafonHeatmapDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonPieDrawer);
class GrafonPieDrawer : public NInherits<GrafonPieDrawer, GrafonDrawer, GrafonPieDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonFunnelDrawer);
class GrafonFunnelDrawer : public NInherits<GrafonFunnelDrawer, GrafonDrawer, GrafonFunnelDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonBubbleDrawer);
class GrafonBubbleDrawer : public NInherits<GrafonBubbleDrawer, GrafonDrawer, GrafonBubbleDrawer_className> {};
