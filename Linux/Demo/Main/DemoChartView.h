// The chart the demo window shows: a public chart view over the window's
// chart area and the chart controller that drives its chart, with the
// controller's services taken from Qt (translations of context
// "ChartController", the shell's bundle images and the world map among its
// resources, Qt's single-shot timer for delayed calls and the event loop
// as the main-thread queue).
#pragma once

#include <memory>

#include "ChartControlling.h"

class ChartArea;

namespace demo {

// Puts a new chart view in the area and makes the chart controller over its
// chart; null when the view made no chart.
std::shared_ptr<ChartControlling> makeViewChartController(ChartArea* area);

} // namespace demo
