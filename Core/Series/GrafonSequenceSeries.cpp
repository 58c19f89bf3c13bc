/*
 * Creates the two series kinds and ties each to its drawer class through the shared
 * chooseDrawerOfType, whose calls here differ in the first and third flags.
 */
#include "GrafonSequenceSeries.h"

#include "GrafonRibbonDrawer.h"
#include "GrafonSequenceDrawer.h"
#include "GrafonSeriesFamily.h"

N_DEFINE_CLASSNAME(GrafonSequenceSeries);
N_DEFINE_CLASSNAME(GrafonRibbonSeries);

NSmartPtr<GrafonSequenceSeries> GrafonSequenceSeries::sequenceSeries() { return NNew<GrafonSequenceSeries>(); }

void GrafonSequenceSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonSequenceDrawer>(this, false, false, true, false);
}

NSmartPtr<GrafonRibbonSeries> GrafonRibbonSeries::ribbonSeries() { return NNew<GrafonRibbonSeries>(); }

GrafonRibbonSeries::GrafonRibbonSeries() : m_noDataColor(NColor::blackColor()) {}

GrafonRibbonSeries::~GrafonRibbonSeries()
{
    // Both references are dropped here, the marker first, before the base class is torn down.
    m_marker = nullptr;
    m_noDataColor = nullptr;
}

void GrafonRibbonSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonRibbonDrawer>(this, true, false, false, false);
}
