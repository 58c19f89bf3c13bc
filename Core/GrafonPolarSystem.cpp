/*
 * Creates the polar system and attaches it to the chart before returning it.
 */
#include "GrafonPolarSystem.h"

N_DEFINE_CLASSNAME(GrafonPolarSystem);

NSmartPtr<GrafonPolarSystem> GrafonPolarSystem::polarSystem(Grafon* chart)
{
    NSmartPtr<GrafonPolarSystem> system = NNew<GrafonPolarSystem>();
    system->setChart(chart);
    return system;
}
