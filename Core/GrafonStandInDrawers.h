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
#include "GrafonBubbleDrawer.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonDrawer.h"
#include "GrafonLineDrawer.h"
#include "GrafonOHLCDrawer.h"
#include "GrafonPieDrawer.h"
#include "GrafonSequenceDrawer.h"
#include "GrafonStepDrawer.h"

N_DECLARE_CLASSNAME(GrafonFunnelDrawer);
class GrafonFunnelDrawer : public NInherits<GrafonFunnelDrawer, GrafonDrawer, GrafonFunnelDrawer_className> {};
