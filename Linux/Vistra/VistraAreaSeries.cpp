/*
 * Builds area and radar series and their settings over core objects. Each default constructor
 * makes the core object of its own kind and delegates to the constructor that takes one, which
 * attaches it; a subclass enters there with its own core. Later calls go through that core object,
 * and only the marker is also kept in the wrapper.
 */
#include "VistraAreaSeries.h"

#include "GrafonAreaSeries.h"
#include "GrafonMarker.h"
#include "GrafonSeriesSettings.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

// Uses new because the constructor is protected, which std::make_shared could not call.
std::shared_ptr<VistraAreaSeries> VistraAreaSeries::create()
{
    return std::shared_ptr<VistraAreaSeries>(new VistraAreaSeries());
}

VistraAreaSeries::VistraAreaSeries() : VistraAreaSeries(GrafonAreaSeries::areaSeries()) {}

VistraAreaSeries::VistraAreaSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

// When the core is no GrafonAreaSeries, only the mirror changes.
void VistraAreaSeries::setMarker(std::shared_ptr<VistraMarker> marker)
{
    // The argument is empty after the move, so the line below must read m_marker.
    m_marker = std::move(marker);
    if (GrafonAreaSeries* core3D = internal::core<GrafonAreaSeries>(*this))
        core3D->setMarker(internal::marker3D(m_marker));
}

VISTRA_SCALAR_PROPERTY(VistraAreaSeries, bool, uniformGradient, setUniformGradient, AreaSeriesUniformGradient)

std::shared_ptr<VistraRadarSeries> VistraRadarSeries::create()
{
    return std::shared_ptr<VistraRadarSeries>(new VistraRadarSeries());
}

VistraRadarSeries::VistraRadarSeries() : VistraRadarSeries(GrafonRadarSeries::radarSeries()) {}

// Passing the core up keeps the area default constructor, which would make an area core, out of
// play.
VistraRadarSeries::VistraRadarSeries(GrafonSeries* core3D) : VistraAreaSeries(core3D) {}

std::shared_ptr<VistraAreaSeriesSettings> VistraAreaSeriesSettings::create()
{
    return std::shared_ptr<VistraAreaSeriesSettings>(new VistraAreaSeriesSettings());
}

VistraAreaSeriesSettings::VistraAreaSeriesSettings()
    : VistraAreaSeriesSettings(GrafonAreaSeriesSettings::areaSeriesSettings())
{
}

VistraAreaSeriesSettings::VistraAreaSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

std::shared_ptr<VistraRadarSeriesSettings> VistraRadarSeriesSettings::create()
{
    return std::shared_ptr<VistraRadarSeriesSettings>(new VistraRadarSeriesSettings());
}

VistraRadarSeriesSettings::VistraRadarSeriesSettings()
    : VistraRadarSeriesSettings(GrafonRadarSeriesSettings::radarSeriesSettings())
{
}

// The base here is VistraSeriesSettings, not the area settings, so the core is assigned directly.
VistraRadarSeriesSettings::VistraRadarSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraRadarSeriesSettings, bool, shouldSmoothAxesGrid, setShouldSmoothAxesGrid,
                       RadarSettingsShouldSmoothAxesGrid)

} // namespace vistra
