/*
 * Builds the pie and funnel series and their settings on core objects of matching classes. Each
 * default constructor makes the core object and delegates to the constructor that takes one, which
 * attaches it. Scalar properties are left to the macro and keep nothing here; the bevel colour and
 * the centre caption are stored in the wrapper first and then sent to the core.
 */
#include "VistraPieSeries.h"

#include "GrafonPieSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraPieSeries> VistraPieSeries::create()
{
    return std::shared_ptr<VistraPieSeries>(new VistraPieSeries());
}

VistraPieSeries::VistraPieSeries() : VistraPieSeries(GrafonPieSeries::pieSeries()) {}

VistraPieSeries::VistraPieSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

void VistraPieSeries::setBevelColor(std::optional<Color> color)
{
    // Stored before the core is looked up, so the getter answers the new colour even if no
    // GrafonPieSeries is found.
    m_bevelColor = color;
    if (GrafonPieSeries* core3D = internal::core<GrafonPieSeries>(*this))
        core3D->setBevelColor(VistraTypesConverter::convertColor(color));
}

std::shared_ptr<VistraFunnelSeries> VistraFunnelSeries::create()
{
    return std::shared_ptr<VistraFunnelSeries>(new VistraFunnelSeries());
}

VistraFunnelSeries::VistraFunnelSeries() : VistraFunnelSeries(GrafonFunnelSeries::funnelSeries()) {}

// The funnel attaches its core itself, since it derives from the solid series and not from the
// pie.
VistraFunnelSeries::VistraFunnelSeries(GrafonSeries* core3D) { attachSeries3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraFunnelSeries, float, bottomRadius, setBottomRadius, FunnelSeriesBottomRadius)

VISTRA_SCALAR_PROPERTY(VistraFunnelSeries, float, topRadius, setTopRadius, FunnelSeriesTopRadius)

std::shared_ptr<VistraPieSeriesSettings> VistraPieSeriesSettings::create()
{
    return std::shared_ptr<VistraPieSeriesSettings>(new VistraPieSeriesSettings());
}

VistraPieSeriesSettings::VistraPieSeriesSettings()
    : VistraPieSeriesSettings(GrafonPieSeriesSettings::pieSeriesSettings())
{
}

VistraPieSeriesSettings::VistraPieSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraPieSeriesSettings, float, holeRatio, setHoleRatio, PieSettingsHoleRatio)

VISTRA_SCALAR_PROPERTY(VistraPieSeriesSettings, float, bevelRatio, setBevelRatio, PieSettingsBevelRatio)

void VistraPieSeriesSettings::setCenterCaption(std::shared_ptr<VistraTooltip> centerCaption)
{
    // The move leaves the parameter empty, so the core tooltip below has to be taken from the
    // member. The member also keeps the wrapper alive for as long as it is the caption.
    m_centerCaption = std::move(centerCaption);
    if (GrafonPieSeriesSettings* core3D = internal::core<GrafonPieSeriesSettings>(*this))
        core3D->setCenterCaption(internal::tooltip3D(m_centerCaption));
}

std::shared_ptr<VistraFunnelSeriesSettings> VistraFunnelSeriesSettings::create()
{
    return std::shared_ptr<VistraFunnelSeriesSettings>(new VistraFunnelSeriesSettings());
}

VistraFunnelSeriesSettings::VistraFunnelSeriesSettings()
    : VistraFunnelSeriesSettings(GrafonFunnelSeriesSettings::funnelSeriesSettings())
{
}

// Attached directly here, as these settings derive from VistraSeriesSettings and not from the pie
// settings.
VistraFunnelSeriesSettings::VistraFunnelSeriesSettings(GrafonSeriesSettings* core3D) { assignSeriesSettings3D(core3D); }

VISTRA_SCALAR_PROPERTY(VistraFunnelSeriesSettings, float, gapSum, setGapSum, FunnelSettingsGapSum)

VISTRA_SCALAR_PROPERTY(VistraFunnelSeriesSettings, uint64_t, resolution, setResolution, FunnelSettingsResolution)

VISTRA_SCALAR_PROPERTY(VistraFunnelSeriesSettings, bool, shouldSmooth, setShouldSmooth, FunnelSettingsShouldSmooth)

} // namespace vistra
