/*
 * Holds the core settings object and reads or writes its rudiment flag directly, with no copy kept
 * here.
 */
#include "VistraSeriesSettings.h"

#include "VistraAccess.h"
#include "VistraCore.h"

namespace vistra {

VistraSeriesSettings::VistraSeriesSettings() = default;
VistraSeriesSettings::~VistraSeriesSettings() = default;

void VistraSeriesSettings::assignSeriesSettings3D(GrafonSeriesSettings* settings)
{
    assignCore(m_seriesSettings3D, settings);
}

} // namespace vistra

namespace vistra {

bool VistraSeriesSettings::isRudimentEnabled() const
{
    GrafonSeriesSettings* settings = m_seriesSettings3D.get();
    // Without a core object this answers false, and the setter drops its value.
    return settings && settings->isRudimentEnabled;
}

void VistraSeriesSettings::setRudimentEnabled(bool enabled)
{
    if (GrafonSeriesSettings* settings = m_seriesSettings3D.get())
        settings->isRudimentEnabled = enabled;
}

} // namespace vistra
