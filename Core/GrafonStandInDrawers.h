// The drawer classes that the concrete series choose, for those whose
// drawing has not been built yet: each is a plain drawer that draws
// nothing (an empty plot) but takes its series, sits under a zoomer and
// is shared and removed like the real one. The step drawer derives from
// the line drawer, as the real one does, so that a line series may join a
// step drawer.
//
// A class whose own header exists in the tree is taken from there: adding
// GrafonLineDrawer.h with the real line drawer retires the stand-in below
// without touching this file.
#pragma once

#include "GrafonDrawer.h"

#if __has_include("GrafonColumnCylinderDrawerLite.h")
#include "GrafonColumnCylinderDrawerLite.h"
#else
N_DECLARE_CLASSNAME(GrafonColumnCylinderDrawerLite);
class GrafonColumnCylinderDrawerLite
    : public NInherits<GrafonColumnCylinderDrawerLite, GrafonDrawer, GrafonColumnCylinderDrawerLite_className> {};
#endif

#if __has_include("GrafonBarCylinderDrawer.h")
#include "GrafonBarCylinderDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonBarCylinderDrawer);
class GrafonBarCylinderDrawer
    : public NInherits<GrafonBarCylinderDrawer, GrafonDrawer, GrafonBarCylinderDrawer_className> {};
#endif

#if __has_include("GrafonSequenceDrawer.h")
#include "GrafonSequenceDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonSequenceDrawer);
class GrafonSequenceDrawer : public NInherits<GrafonSequenceDrawer, GrafonDrawer, GrafonSequenceDrawer_className> {};
#endif

#if __has_include("GrafonRibbonDrawer.h")
#include "GrafonRibbonDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonRibbonDrawer);
class GrafonRibbonDrawer : public NInherits<GrafonRibbonDrawer, GrafonDrawer, GrafonRibbonDrawer_className> {};
#endif

#if __has_include("GrafonLineDrawer.h")
#include "GrafonLineDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonLineDrawer);
class GrafonLineDrawer : public NInherits<GrafonLineDrawer, GrafonDrawer, GrafonLineDrawer_className> {};
#endif

#if __has_include("GrafonStepDrawer.h")
#include "GrafonStepDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonStepDrawer);
class GrafonStepDrawer : public NInherits<GrafonStepDrawer, GrafonLineDrawer, GrafonStepDrawer_className> {};
#endif

#if __has_include("GrafonAreaDrawer.h")
#include "GrafonAreaDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonAreaDrawer);
class GrafonAreaDrawer : public NInherits<GrafonAreaDrawer, GrafonDrawer, GrafonAreaDrawer_className> {};
#endif

#if __has_include("GrafonRadarDrawer.h")
#include "GrafonRadarDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonRadarDrawer);
class GrafonRadarDrawer : public NInherits<GrafonRadarDrawer, GrafonDrawer, GrafonRadarDrawer_className> {};
#endif

#if __has_include("GrafonOHLCDrawer.h")
#include "GrafonOHLCDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonOHLCDrawer);
class GrafonOHLCDrawer : public NInherits<GrafonOHLCDrawer, GrafonDrawer, GrafonOHLCDrawer_className> {};
#endif

#if __has_include("GrafonCandlestickDrawer.h")
#include "GrafonCandlestickDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonCandlestickDrawer);
class GrafonCandlestickDrawer
    : public NInherits<GrafonCandlestickDrawer, GrafonDrawer, GrafonCandlestickDrawer_className> {};
#endif

#if __has_include("GrafonBandDrawer.h")
#include "GrafonBandDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonBandDrawer);
class GrafonBandDrawer : public NInherits<GrafonBandDrawer, GrafonDrawer, GrafonBandDrawer_className> {};
#endif

#if __has_include("GrafonSurfaceDrawerLite.h")
#include "GrafonSurfaceDrawerLite.h"
#else
N_DECLARE_CLASSNAME(GrafonSurfaceDrawerLite);
class GrafonSurfaceDrawerLite
    : public NInherits<GrafonSurfaceDrawerLite, GrafonDrawer, GrafonSurfaceDrawerLite_className> {};
#endif

#if __has_include("GrafonHeatmapDrawer.h")
#include "GrafonHeatmapDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonHeatmapDrawer);
class GrafonHeatmapDrawer : public NInherits<GrafonHeatmapDrawer, GrafonDrawer, GrafonHeatmapDrawer_className> {};
#endif

#if __has_include("GrafonPieDrawer.h")
#include "GrafonPieDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonPieDrawer);
class GrafonPieDrawer : public NInherits<GrafonPieDrawer, GrafonDrawer, GrafonPieDrawer_className> {};
#endif

#if __has_include("GrafonFunnelDrawer.h")
#include "GrafonFunnelDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonFunnelDrawer);
class GrafonFunnelDrawer : public NInherits<GrafonFunnelDrawer, GrafonDrawer, GrafonFunnelDrawer_className> {};
#endif

#if __has_include("GrafonBubbleDrawer.h")
#include "GrafonBubbleDrawer.h"
#else
N_DECLARE_CLASSNAME(GrafonBubbleDrawer);
class GrafonBubbleDrawer : public NInherits<GrafonBubbleDrawer, GrafonDrawer, GrafonBubbleDrawer_className> {};
#endif
