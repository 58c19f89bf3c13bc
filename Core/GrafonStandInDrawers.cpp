/*
 * Defines the class names of the four drawers that draw nothing.
 */
#include "GrafonStandInDrawers.h"

N_DEFINE_CLASSNAME(GrafonSequenceDrawer);

N_DEFINE_CLASSNAME(GrafonRibbonDrawer);

N_DEFINE_CLASSNAME(GrafonOHLCDrawer);

N_DEFINE_CLASSNAME(GrafonBubbleDrawer);
