#include "GrafonSurfaceSeries.h"

#include "GrafonHeatmapDrawer.h"
#include "GrafonSeriesFamily.h"
#include "GrafonSurfaceDrawerLite.h"
#include "NBitmap.h"

N_DEFINE_CLASSNAME(GrafonSurfaceSeries);
N_DEFINE_CLASSNAME(GrafonHeatmapSeries);

NSmartPtr<GrafonSurfaceSeries> GrafonSurfaceSeries::surfaceSeries() { return NNew<GrafonSurfaceSeries>(); }

GrafonSurfaceSeries::GrafonSurfaceSeries()
{
    pointSelectionEnabled = false;
    smoothsGrid = true;
}

void GrafonSurfaceSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonSurfaceDrawerLite>(this, true, false, false,
                                                              grafonfamily::isTranslucent(this));
}

NSmartPtr<NBitmap> GrafonSurfaceSeries::image(float) { return nullptr; }

NSmartPtr<NBitmap> GrafonSurfaceSeries::disabledImage(float) { return nullptr; }

NSmartPtr<GrafonHeatmapSeries> GrafonHeatmapSeries::heatmapSeries() { return NNew<GrafonHeatmapSeries>(); }

GrafonHeatmapSeries::GrafonHeatmapSeries()
{
    pointSelectionEnabled = false;
    smoothsGrid = true;
    smootherDimensions[0] = 1;
    smootherDimensions[1] = 2;
    smootherDimensions[2] = 256;
}

void GrafonHeatmapSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonHeatmapDrawer>(this, false, false, false, false);
}
