/*
 * Defines the class names that the two settings classes hand to NInherits.
 */
#include "GrafonSeriesSettings.h"

N_DEFINE_CLASSNAME(GrafonSeriesSettings);
N_DEFINE_CLASSNAME(GrafonSolidSeriesSettings);
