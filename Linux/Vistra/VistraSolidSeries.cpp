/*
 * Passes the brushes, border thickness and fill ratio of solid series and their settings on to the
 * core. The brushes are also kept here, so their getters return the very object given, while the
 * core gets what brush3D makes of it.
 */
#include "VistraSolidSeries.h"

#include <cmath>

#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "NWBrush.h"
#include "VistraMirrors.h"
#include "VistraScalarProperties.h"
#include "VistraSeriesInternals.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

VistraSolidSeries::VistraSolidSeries() = default;

void VistraSolidSeries::setBrush(std::shared_ptr<VistraBrush> brush)
{
    m_brush = std::move(brush);
    if (GrafonSolidSeries* series = internal::core<GrafonSolidSeries>(*this))
        series->setBrush(internal::brush3D(m_brush));
}

void VistraSolidSeries::setBorderBrush(std::shared_ptr<VistraBrush> brush)
{
    m_borderBrush = std::move(brush);
    if (GrafonSolidSeries* series = internal::core<GrafonSolidSeries>(*this))
        series->setBorderBrush(internal::brush3D(m_borderBrush));
}

VISTRA_SCALAR_PROPERTY(VistraSolidSeries, float, borderThickness, setBorderThickness, SolidSeriesBorderThickness)

VistraSolidSeriesSettings::VistraSolidSeriesSettings() = default;

float VistraSolidSeriesSettings::fillRatio() const
{
    // Core settings that are not GrafonSolidSeriesSettings have no ratio to read, so the local
    // copy answers; otherwise the core's value counts.
    if (!internal::core<GrafonSolidSeriesSettings>(*this))
        return m_fillRatio;
    return float(internal::readScalar(internal::coreObjectOf(*this), internal::ScalarId::SolidSettingsFillRatio));
}

void VistraSolidSeriesSettings::setFillRatio(float ratio)
{
    // Core settings without a fill ratio (the pie's) keep it here only; a
    // ratio that is no number or not above 0 is refused (and said).
    if (!internal::acceptedPositiveSetting(ratio))
        return;
    // Stored whatever the core's kind, so fillRatio() can read it back. A ratio of 0 does not get
    // this far, and the previous one stays.
    m_fillRatio = ratio;
    internal::writeScalar(internal::coreObjectOf(*this), internal::ScalarId::SolidSettingsFillRatio, ratio);
}

} // namespace vistra
