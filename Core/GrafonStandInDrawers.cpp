#include "GrafonStandInDrawers.h"

N_DEFINE_CLASSNAME(GrafonFunnelDrawer);

N_DEFINE_CLASSNAME(GrafonBubbleDrawer);
