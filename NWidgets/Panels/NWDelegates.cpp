// The class-name constants of the chart interfaces.
#include "MWChartSettingsDelegate.h"
#include "MWTimeAxisDrivenDelegate.h"

N_DEFINE_CLASSNAME(MWChartSettingsDelegate);
N_DEFINE_CLASSNAME(MWTimeAxisDrivenDelegate);
