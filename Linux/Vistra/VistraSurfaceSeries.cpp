/*
 * Makes the surface and heatmap series and their settings, each a wrapper around a core object
 * made for it. A create() call runs the default constructor, which asks the core class for a new
 * object and delegates to the constructor taking a core pointer. That second constructor hands the
 * object to the base class, through attachSeries3D for series and assignSeriesSettings3D for
 * settings. The scalar properties come from a macro that ties a getter and a setter to a named
 * core property.
 */
#include "VistraSurfaceSeries.h"

#include "GrafonSeriesSettings.h"
#include "GrafonSurfaceSeries.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraSurfaceSeries> VistraSurfaceSeries::create()
{
    // The constructor is protected, so std::make_shared could not call it; a static member can use
    // new directly.
    return std::shared_ptr<VistraSurfaceSeries>(new VistraSurfaceSeries());
}

VistraSurfaceSeries::VistraSurfaceSeries() : VistraSurfaceSeries(GrafonSurfaceSeries::surfaceSeries()) {}

// Also open to derived classes, which can pass a core object of their own kind instead of the
// default one.
VistraSurfaceSeries::VistraSurfaceSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraSurfaceSeries, bool, useBrushScaleForYValues, setUseBrushScaleForYValues,
                       SurfaceSeriesUseBrushScaleForYValues)

std::shared_ptr<VistraHeatmapSeries> VistraHeatmapSeries::create()
{
    return std::shared_ptr<VistraHeatmapSeries>(new VistraHeatmapSeries());
}

VistraHeatmapSeries::VistraHeatmapSeries() : VistraHeatmapSeries(GrafonHeatmapSeries::heatmapSeries()) {}

VistraHeatmapSeries::VistraHeatmapSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

std::shared_ptr<VistraSurfaceSeriesSettings> VistraSurfaceSeriesSettings::create()
{
    return std::shared_ptr<VistraSurfaceSeriesSettings>(new VistraSurfaceSeriesSettings());
}

VistraSurfaceSeriesSettings::VistraSurfaceSeriesSettings()
    : VistraSurfaceSeriesSettings(GrafonSurfaceSeriesSettings::surfaceSeriesSettings())
{
}

VistraSurfaceSeriesSettings::VistraSurfaceSeriesSettings(GrafonSeriesSettings* core3D)
{
    assignSeriesSettings3D(core3D);
}

VISTRA_SCALAR_PROPERTY(VistraSurfaceSeriesSettings, bool, fillGaps, setFillGaps, SurfaceSettingsFillGaps)

VISTRA_SCALAR_PROPERTY(VistraSurfaceSeriesSettings, int64_t, maxGapRadius, setMaxGapRadius, SurfaceSettingsMaxGapRadius)

std::shared_ptr<VistraHeatmapSeriesSettings> VistraHeatmapSeriesSettings::create()
{
    return std::shared_ptr<VistraHeatmapSeriesSettings>(new VistraHeatmapSeriesSettings());
}

VistraHeatmapSeriesSettings::VistraHeatmapSeriesSettings()
    : VistraHeatmapSeriesSettings(GrafonHeatmapSeriesSettings::heatmapSeriesSettings())
{
}

VistraHeatmapSeriesSettings::VistraHeatmapSeriesSettings(GrafonSeriesSettings* core3D)
{
    assignSeriesSettings3D(core3D);
}

} // namespace vistra
