#include "GrafonStandInDrawers.h"

#if !__has_include("GrafonColumnCylinderDrawerLite.h")
N_DEFINE_CLASSNAME(GrafonColumnCylinderDrawerLite);
#endif

#if !__has_include("GrafonBarCylinderDrawer.h")
N_DEFINE_CLASSNAME(GrafonBarCylinderDrawer);
#endif

#if !__has_include("GrafonSequenceDrawer.h")
N_DEFINE_CLASSNAME(GrafonSequenceDrawer);
#endif

#if !__has_include("GrafonRibbonDrawer.h")
N_DEFINE_CLASSNAME(GrafonRibbonDrawer);
#endif

#if !__has_include("GrafonLineDrawer.h")
N_DEFINE_CLASSNAME(GrafonLineDrawer);
#endif

#if !__has_include("GrafonStepDrawer.h")
N_DEFINE_CLASSNAME(GrafonStepDrawer);
#endif

#if !__has_include("GrafonAreaDrawer.h")
N_DEFINE_CLASSNAME(GrafonAreaDrawer);
#endif

#if !__has_include("GrafonRadarDrawer.h")
N_DEFINE_CLASSNAME(GrafonRadarDrawer);
#endif

#if !__has_include("GrafonOHLCDrawer.h")
N_DEFINE_CLASSNAME(GrafonOHLCDrawer);
#endif

#if !__has_include("GrafonCandlestickDrawer.h")
N_DEFINE_CLASSNAME(GrafonCandlestickDrawer);
#endif

#if !__has_include("GrafonBandDrawer.h")
N_DEFINE_CLASSNAME(GrafonBandDrawer);
#endif

#if !__has_include("GrafonSurfaceDrawerLite.h")
N_DEFINE_CLASSNAME(GrafonSurfaceDrawerLite);
#endif

#if !__has_include("GrafonHeatmapDrawer.h")
N_DEFINE_CLASSNAME(GrafonHeatmapDrawer);
#endif

#if !__has_include("GrafonPieDrawer.h")
N_DEFINE_CLASSNAME(GrafonPieDrawer);
#endif

#if !__has_include("GrafonFunnelDrawer.h")
N_DEFINE_CLASSNAME(GrafonFunnelDrawer);
#endif

#if !__has_include("GrafonBubbleDrawer.h")
N_DEFINE_CLASSNAME(GrafonBubbleDrawer);
#endif
