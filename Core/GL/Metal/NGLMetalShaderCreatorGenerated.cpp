/*
 * Turns each row of the generated effect table into an effect in the repository: the uniforms
 * become a dictionary from name to location and stage, which goes into a library code together
 * with the two function names.
 */
#include "NGLMetalShaderCreatorGenerated.h"

#include "NGLEffect.h"
#include "NGLEffectCode.h"
#include "NGLShaderRepo.h"
#include "NMutableDictionary.h"

extern const uint32_t __metallibchart_metallib_len = uint32_t(__metallibchart_metallib_size);

void NGLMetalShaderCreatorGenerated::createShaders(NGLShaderRepo* repository)
{
    for (const NGLMetalEffectRow& row : kNGLMetalChartEffects) {
        NSmartPtr<NMutableDictionary> uniforms = NMutableDictionary::mutableDictionary();
        for (size_t i = 0; i < row.uniformCount; ++i) {
            NGLUniform uniform;
            uniform.location = row.uniforms[i].location;
            uniform.stage = row.uniforms[i].stage;
            uniforms->setObjectForKey(NGLUniformValue::uniformValue(uniform),
                                      NString::stringWithUTF8String(row.uniforms[i].name));
        }
        // All rows pass the same library bytes; only the function names and the uniforms tell one
        // effect's code from another's.
        NSmartPtr<NGLEffectTypedLibraryNames> code = NGLEffectTypedLibraryNames::typedLibraryNames(
            __metallibchart_metallib, __metallibchart_metallib_size, NString::stringWithUTF8String(row.vertexFunction),
            NString::stringWithUTF8String(row.pixelFunction), uniforms);
        repository->addEffect(NGLEffect::effectWithKeyAndCode(row.key, code));
    }
}
