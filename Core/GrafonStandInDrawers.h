// The drawer classes that the concrete series choose, for those whose
// drawing has not been built yet: each is a plain drawer that draws
// nothing (an empty plot) but takes its series, sits under a zoomer and
// is shared and removed like the real one.
//
// The real drawer replaces its stand-in here: its header is included in
// place of the stand-in's class, and its class name leaves the .cpp.
#pragma once

#include "GrafonBandDrawer.h"
#include "GrafonBarCylinderDrawer.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonDrawer.h"
#include "GrafonFunnelDrawer.h"
#include "GrafonLineDrawer.h"
#include "GrafonPieDrawer.h"
#include "GrafonStepDrawer.h"

N_DECLARE_CLASSNAME(GrafonSequenceDrawer);
class GrafonSequenceDrawer : public NInherits<GrafonSequenceDrawer, GrafonDrawer, GrafonSequenceDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonRibbonDrawer);
class GrafonRibbonDrawer : public NInherits<GrafonRibbonDrawer, GrafonDrawer, GrafonRibbonDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonOHLCDrawer);
class GrafonOHLCDrawer : public NInherits<GrafonOHLCDrawer, GrafonDrawer, GrafonOHLCDrawer_className> {};

N_DECLARE_CLASSNAME(GrafonBubbleDrawer);
class GrafonBubbleDrawer : public NInherits<GrafonBubbleDrawer, GrafonDrawer, GrafonBubbleDrawer_className> {};
