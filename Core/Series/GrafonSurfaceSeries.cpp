/*
 * Sets up surface and heatmap series, hands each to its drawer and makes the heatmap's legend
 * image. Both constructors switch point selection off and grid smoothing on; chooseDrawer() then
 * adds the series to a drawer obtained from the chart, so the series must already belong to one.
 * The surface answers no image at all, while the heatmap paints its scale's brushes when it has no
 * brush of its own.
 */
#include "GrafonSurfaceSeries.h"

#include "GrafonHeatmapDrawer.h"
#include "GrafonSeriesFamily.h"
#include "GrafonSurfaceDrawerLite.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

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

void GrafonHeatmapSeries::drawImage(NBitmapCanvas* canvas, float side, float timeIndex, bool disabled)
{
    NArray* brushes = scale() ? scale()->brushes() : nullptr;
    // A brush of its own wins over the scale; with neither a brush nor scale brushes, the base
    // class draws the square.
    if (brush() || !brushes || brushes->count() == 0) {
        GrafonSolidSeries::drawImage(canvas, side, timeIndex, disabled);
        return;
    }
    const uint64_t count = brushes->count();
    for (uint64_t i = 0; i < count; ++i) {
        NWBrush* band = NQueryClass<NWBrush>(brushes->objectAtIndexNR(i));
        // A skipped entry leaves its strip empty, since positions follow the index i. With side 30
        // and three entries, entry 1 spans 10 to 20 whether or not entry 0 was drawn.
        if (!band)
            continue;
        // The scale's brushes are shared with the drawer: their opacity
        // goes back afterwards.
        const double left = double(side) * double(i) / double(count);
        const double right = double(side) * double(i + 1) / double(count);
        const double opacity = band->opacity();
        canvas->pathAddRect(NRect{{left, 0}, {right - left, double(side)}});
        band->setOpacity(disabled ? 0.3 : 1.0);
        band->fillCanvas(canvas);
        band->setOpacity(opacity);
        // Without this, the next fill would cover this strip again.
        canvas->resetPath();
    }
}
