// The coordinate systems' wrappers.
#include "VistraAccess.h"
#include "VistraCore.h"

namespace vistra {

VistraCartesianSystem::VistraCartesianSystem(const std::shared_ptr<Vistra>& chart, GrafonCartesianSystem* system3D)
    : VistraObject(chart)
{
    assignCore(m_system3D, system3D);
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
        if (GrafonValueAxis* axis = system3D ? system3D->valueAxisForKind(kind) : nullptr)
            m_axes[kind] = std::make_shared<VistraValueAxis>(chart, axis);
}

VistraCartesianSystem::~VistraCartesianSystem() = default;

VistraPolarSystem::VistraPolarSystem(const std::shared_ptr<Vistra>& chart, GrafonPolarSystem* system3D)
    : VistraObject(chart)
{
    assignCore(m_system3D, system3D);
    // The core polar system has no axes of its own yet: the wrappers hold
    // value axes of the azimuth and radius kinds on the chart.
    Grafon* grafon = chart ? ChartAccess::grafon(*chart) : nullptr;
    m_azimuthAxis = std::make_shared<VistraValueAxis>(chart, GrafonValueAxis::valueAxis(grafon, 6));
    m_radiusAxis = std::make_shared<VistraValueAxis>(chart, GrafonValueAxis::valueAxis(grafon, 7));
}

VistraPolarSystem::~VistraPolarSystem() = default;

} // namespace vistra
