/*
 * Registers a factory for the Metal shader creator under its class name during static
 * initialisation, and leaves filling the repository to the generated table's createShaders.
 */
#include "GrafonMetalShaderCreator.h"

#include "NGLMetalShaderCreatorGenerated.h"

namespace {

NObject* createMetalShaderCreator() { return new GrafonMetalShaderCreator(); }
const NClassFactoryRegistration s_GrafonMetalShaderCreatorRegistration(GrafonMetalShaderCreator_className,
                                                                       createMetalShaderCreator);

} // namespace

void GrafonMetalShaderCreator::createShaders(NGLShaderRepo* repository) const
{
    NGLMetalShaderCreatorGenerated::createShaders(repository);
}
