/*
 * Expands the chart effect list twice, once into the factory definitions and once into the calls
 * that register their effects, so both follow the same list. Each factory goes through makeEffect,
 * which wraps the two source texts in a code object and binds it to the key.
 */
#include "GrafonOpenGLShaderCreator.h"

#include "GrafonEffectCode.h"
#include "NGLEffect.h"
#include "NGLShaderRepo.h"

namespace {

NObject* createOpenGLShaderCreator() { return new GrafonOpenGLShaderCreator(); }
const NClassFactoryRegistration s_GrafonOpenGLShaderCreatorRegistration(GrafonOpenGLShaderCreator_className,
                                                                        createOpenGLShaderCreator);

NSmartPtr<NGLEffect> makeEffect(int32_t key, const char* vertex, const char* fragment, bool effectCode)
{
    NSmartPtr<NString> vertexSource = NString::stringWithUTF8String(vertex);
    NSmartPtr<NString> fragmentSource = NString::stringWithUTF8String(fragment);
    NSmartPtr<NGLEffectCode> code;
    // Only a GrafonEffectCode carries the key, which its makeCompatible needs to recognise the
    // anti-aliasing pass.
    if (effectCode)
        code = GrafonEffectCode::createCode(vertexSource, fragmentSource, key);
    else
        code = NGLEffectTypedSourceCode::typedSourceCode(vertexSource, fragmentSource);
    return NGLEffect::effectWithKeyAndCode(key, code);
}

} // namespace

#define GRAFON_DEFINE_FACTORY(key, factory, vertex, fragment, effectCode) \
    NSmartPtr<NGLEffect> GrafonOpenGLShaderCreator::factory()             \
    {                                                                     \
        return makeEffect(key, vertex(), fragment(), effectCode);         \
    }
// The macro parameters vertex and fragment are accessor names, called when the factory runs.
GRAFON_CHART_EFFECTS(GRAFON_DEFINE_FACTORY)
#undef GRAFON_DEFINE_FACTORY

void GrafonOpenGLShaderCreator::createShaders(NGLShaderRepo* repository) const
{
#define GRAFON_REGISTER(key, factory, vertex, fragment, effectCode) repository->addEffect(factory());
    GRAFON_CHART_EFFECTS(GRAFON_REGISTER)
#undef GRAFON_REGISTER
}
