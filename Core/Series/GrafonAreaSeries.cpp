/*
 * Connects area and radar series to their drawers through the shared family helper; the radar
 * series inherits the marker handling and changes the drawer choice, hosting and smoothing.
 */
#include "GrafonAreaSeries.h"

#include "GrafonAreaDrawer.h"
#include "GrafonRadarDrawer.h"
#include "GrafonSeriesFamily.h"

N_DEFINE_CLASSNAME(GrafonAreaSeries);
N_DEFINE_CLASSNAME(GrafonRadarSeries);

NSmartPtr<GrafonAreaSeries> GrafonAreaSeries::areaSeries() { return NNew<GrafonAreaSeries>(); }

GrafonAreaSeries::~GrafonAreaSeries() { m_marker = nullptr; }

void GrafonAreaSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonAreaDrawer>(this, true, false, true, false);
}

NSmartPtr<GrafonRadarSeries> GrafonRadarSeries::radarSeries() { return NNew<GrafonRadarSeries>(); }

// Assigned in the body because an initialiser list cannot name an inherited member.
GrafonRadarSeries::GrafonRadarSeries() { cyclicSmoothing = true; }

void GrafonRadarSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonRadarDrawer>(this, true, true, false, false);
}
