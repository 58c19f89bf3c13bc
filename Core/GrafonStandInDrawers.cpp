#include "GrafonStandInDrawers.h"

N_DEFINE_CLASSNAME(GrafonSequenceDrawer);

N_DEFINE_CLASSNAME(GrafonRibbonDrawer);

N_DEFINE_CLASSNAME(GrafonLineDrawer);

N_DEFINE_CLASSNAME(GrafonStepDrawer);

N_DEFINE_CLASSNAME(GrafonAreaDrawer);

N_DEFINE_CLASSNAME(GrafonRadarDrawer);

N_DEFINE_CLASSNAME(GrafonOHLCDrawer);

N_DEFINE_CLASSNAME(GrafonSurfaceDrawerLite);

N_DEFINE_CLASSNAME(GrafonHeatmapDrawer);

N_DEFINE_CLASSNAME(GrafonPieDrawer);

N_DEFINE_CLASSNAME(GrafonFunnelDrawer);

N_DEFINE_CLASSNAME(GrafonBubbleDrawer);
