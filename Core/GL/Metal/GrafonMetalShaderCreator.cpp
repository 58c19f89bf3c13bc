#include "GrafonMetalShaderCreator.h"

#include "NGLMetalShaderCreatorGenerated.h"

namespace {

NObject* createCreator() { return new GrafonMetalShaderCreator(); }
const NClassFactoryRegistration s_registration(GrafonMetalShaderCreator_className, createCreator);

} // namespace

void GrafonMetalShaderCreator::createShaders(NGLShaderRepo* repository) const
{
    NGLMetalShaderCreatorGenerated::createShaders(repository);
}
