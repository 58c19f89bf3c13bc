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
