/*
 * Answers yes-or-no questions about a series from its brush, its chart and that chart's value
 * axes; a missing brush, chart or axis counts as a no.
 */
#include "GrafonSeriesFamily.h"

#include "GrafonCartesianSystem.h"
#include "NWBrush.h"

namespace grafonfamily {

bool isTranslucent(GrafonSeries* series)
{
    GrafonSolidSeries* solid = NQueryClass<GrafonSolidSeries>(series);
    NWBrush* brush = solid ? solid->brush() : nullptr;
    return brush && brush->opacity() < 0.99;
}

bool lineRuleStacks(GrafonSeries* series)
{
    Grafon* chart = series->chart();
    return !series->forceAbsolute && chart && chart->cartesianSystem()->valueAxesType() != 0;
}

bool lineRuleCalculatesCells(GrafonSeries* series)
{
    // Stacking settles the answer by itself, so the axes are looked up just for a series that does
    // not stack.
    if (lineRuleStacks(series))
        return true;
    Grafon* chart = series->chart();
    if (!chart)
        return false;
    GrafonCartesianSystem* system = chart->cartesianSystem();
    GrafonValueAxis* x = system->valueAxisForKind(series->hostsOnSX ? 1 : 0);
    if (x && x->m_hasDates)
        return true;
    GrafonValueAxis* z = system->valueAxisForKind(series->hostsOnSZ ? 5 : 4);
    return z && z->m_hasDates;
}

} // namespace grafonfamily
