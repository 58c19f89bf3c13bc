/*
 * Picks the cylinder drawer for column and bar series and gathers the bars' share of the percent
 * sums. Each chooser reads the corner radius from its own settings class and passes the outcome to
 * a shared family helper. Both choosers need a chart to be set, while the summing step simply
 * returns without one.
 */
#include "GrafonColumnSeries.h"

#include "GrafonBarCylinderDrawer.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnCylinderDrawerLite.h"
#include "GrafonPoint.h"
#include "GrafonSeriesFamily.h"
#include "GrafonSeriesSettings.h"

N_DEFINE_CLASSNAME(GrafonColumnSeries);
N_DEFINE_CLASSNAME(GrafonBarSeries);

NSmartPtr<GrafonColumnSeries> GrafonColumnSeries::columnSeries() { return NNew<GrafonColumnSeries>(); }

void GrafonColumnSeries::chooseDrawer()
{
    const bool rounded = m_chart->seriesSettings<GrafonColumnSeriesSettings>()->cornerRadius > 0;
    grafonfamily::chooseDrawerOfType<GrafonColumnCylinderDrawerLite>(this, rounded, false, true,
                                                                     grafonfamily::isTranslucent(this));
}

NSmartPtr<GrafonBarSeries> GrafonBarSeries::barSeries() { return NNew<GrafonBarSeries>(); }

GrafonBarSeries::GrafonBarSeries()
{
    smootherDimensions[0] = 2;
    smootherDimensions[1] = 4;
    smootherDimensions[2] = 1;
}

void GrafonBarSeries::chooseDrawer()
{
    const bool rounded = m_chart->seriesSettings<GrafonBarSeriesSettings>()->cornerRadius > 0;
    grafonfamily::chooseDrawerOfType<GrafonBarCylinderDrawer>(this, rounded, false, true,
                                                              grafonfamily::isTranslucent(this));
}

void GrafonBarSeries::assembleAbsSums(uint64_t timeIndex)
{
    if (!m_chart)
        return;
    GrafonCartesianSystem* system = m_chart->cartesianSystem();
    // Kinds 2 and 3 are Y and SY, 4 and 5 are Z and SZ. These two axes resolve a state's y and z
    // to its cell, so that bars of one cell feed one sum.
    GrafonValueAxis* yAxis = system->valueAxisForKind(hostsOnSY ? 3 : 2);
    GrafonValueAxis* zAxis = system->valueAxisForKind(hostsOnSZ ? 5 : 4);
    NMutableArray* all = points();
    for (uint64_t i = 0, n = all ? all->count() : 0; i < n; ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(all->objectAtIndexNR(i));
        GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
        // A null point, or one without a state at this index, adds nothing to the sums.
        if (state)
            m_chart->addValueToSum(float(state->x()), yAxis->resolveCell(state->y()), zAxis->resolveCell(state->z()),
                                   hostsOnSX, hostsOnSY, hostsOnSZ);
    }
}
