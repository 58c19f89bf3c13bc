/*
 * Builds the value axes of a chart and hands each change of the chart link on to them.
 */
#include "GrafonCartesianSystem.h"

#include "NDebug.h"

N_DEFINE_CLASSNAME(GrafonCartesianSystem);

NSmartPtr<GrafonCartesianSystem> GrafonCartesianSystem::cartesianSystem(Grafon* chart)
{
    NSmartPtr<GrafonCartesianSystem> system = NNew<GrafonCartesianSystem>();
    for (int kind = 0; kind < kAxisCount; ++kind)
        system->m_axes[kind] = GrafonValueAxis::valueAxis(chart, kind);
    system->setChart(chart);
    return system;
}

void GrafonCartesianSystem::setChart(Grafon* chart)
{
    GrafonObject::setChart(chart);
    // Empty slots are skipped because a system made without the factory has no axes, yet its chart
    // may still be set.
    for (NSmartPtr<GrafonValueAxis>& axis : m_axes)
        if (axis)
            axis->setChart(chart);
}

GrafonValueAxis* GrafonCartesianSystem::valueAxisForKind(GrafonValueAxisKind kind) const
{
    NAssert(kind >= 0 && kind < kAxisCount, "GrafonCartesianSystem: no value axis of kind %d", int(kind));
    return m_axes[kind];
}
