// What the concrete series classes share when they choose a drawer and
// answer the chart's questions (each family's own unit includes it):
//
// - chooseDrawerOfType<D>: asks the chart for a drawer of class D with the
//   family's flags (antialiased, radial, last only, translucent) and adds
//   the series to it;
// - isTranslucent: the series has a brush whose opacity is below 0.99 (no
//   brush counts as opaque);
// - the line rule, shared by line, step and bubble series: cells are
//   computed, and smoothing waits for the stacking, when the series does
//   not force absolute values on a stacking chart (axes type not 0);
//   otherwise cells are computed only when the series' X axis (its
//   secondary X when it hosts there), else its Z axis, holds dates.
#pragma once

#include "Grafon.h"
#include "GrafonSeries.h"

namespace grafonfamily {

template <class D>
void chooseDrawerOfType(GrafonSeries* series, bool antialiased, bool radial, bool lastOnly, bool translucent)
{
    NSmartPtr<D> drawer = series->chart()->getDrawerOfType<D>(antialiased, radial, lastOnly, translucent);
    drawer->addSeries(series);
}

bool isTranslucent(GrafonSeries* series);
bool lineRuleStacks(GrafonSeries* series);
bool lineRuleCalculatesCells(GrafonSeries* series);

} // namespace grafonfamily
