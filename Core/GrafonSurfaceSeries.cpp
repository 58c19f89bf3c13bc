/*
 * Sets up surface and heatmap series, which differ in the drawer type and flags they pass to the
 * shared grafonfamily::chooseDrawerOfType. Both constructors turn point selection off, and only
 * the surface passes its translucency on.
 */
#include "GrafonSurfaceSeries.h"

#include "GrafonSeriesFamily.h"
#include "GrafonStandInDrawers.h"
#include "NBitmap.h"

N_DEFINE_CLASSNAME(GrafonSurfaceSeries);
N_DEFINE_CLASSNAME(GrafonHeatmapSeries);

NSmartPtr<GrafonSurfaceSeries> GrafonSurfaceSeries::surfaceSeries() { return NNew<GrafonSurfaceSeries>(); }

GrafonSurfaceSeries::GrafonSurfaceSeries() { pointSelectionEnabled = false; }

void GrafonSurfaceSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonSurfaceDrawerLite>(this, true, false, false,
                                                              grafonfamily::isTranslucent(this));
}

// Callers must be ready for null here and from disabledImage: a surface series supplies no
// picture, whatever the argument.
NSmartPtr<NBitmap> GrafonSurfaceSeries::image(float) { return nullptr; }

NSmartPtr<NBitmap> GrafonSurfaceSeries::disabledImage(float) { return nullptr; }

NSmartPtr<GrafonHeatmapSeries> GrafonHeatmapSeries::heatmapSeries() { return NNew<GrafonHeatmapSeries>(); }

GrafonHeatmapSeries::GrafonHeatmapSeries() { pointSelectionEnabled = false; }

void GrafonHeatmapSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonHeatmapDrawer>(this, false, false, false, false);
}
