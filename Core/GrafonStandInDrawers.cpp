#include "GrafonStandInDrawers.h"

N_DEFINE_CLASSNAME(GrafonFunnelDrawer);
