/*
 * Fills a shader repository with the engine's built-in effects. Each registration turns a short
 * list of uniforms into a dictionary, joins it with the engine library's bytes and two function
 * names, and adds the result under its key. The program later reads that dictionary to place its
 * uniform writes, so offsets here must match the compiled functions.
 */
#include "NGLMetalShaderCreator.h"

#include <initializer_list>

#include "NGLEffect.h"
#include "NGLEffectCode.h"
#include "NGLMetalEngineLibrary.h"
#include "NGLShaderRepo.h"
#include "NMutableDictionary.h"

namespace {

const NClassFactoryRegistration s_NGLMetalShaderCreatorRegistration(NGLMetalShaderCreator_className, []() -> NObject* {
    return new NGLMetalShaderCreator();
});

struct Uniform {
    const char* name;
    int32_t location;
    int32_t stage;
};

// The uniform names become the dictionary keys that NGLMetalProgram::uniformLocation looks up, so
// they must match the callers' spelling exactly.
void registerEffect(NGLShaderRepo* repository, int32_t key, const char* vertex, const char* pixel,
                    std::initializer_list<Uniform> uniforms)
{
    NSmartPtr<NMutableDictionary> table = NMutableDictionary::mutableDictionary();
    for (const Uniform& uniform : uniforms)
        table->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{uniform.location, 0, uniform.stage}),
                               NString::stringWithUTF8String(uniform.name));
    NSmartPtr<NGLEffectTypedLibraryNames> code = NGLEffectTypedLibraryNames::typedLibraryNames(
        NGLMetalEngineLibraryBytes(), NGLMetalEngineLibraryLength(), NString::stringWithUTF8String(vertex),
        NString::stringWithUTF8String(pixel), table);
    repository->addEffect(NGLEffect::effectWithKeyAndCode(key, code));
}

} // namespace

void NGLMetalShaderCreator::createShaders(NGLShaderRepo* repository) const
{
    NGLMetalBaseShaderCreatorGenerated::createShaders(repository);
}

void NGLMetalBaseShaderCreatorGenerated::createShaders(NGLShaderRepo* repository)
{
    const Uniform mvp{"u_mvpMatrix", 0, 0};
    // Location 0 appears three times in stage 1 without a clash: for u_alpha it is a byte offset,
    // for the other two a slot.
    const std::initializer_list<Uniform> textured = {mvp, {"u_alpha", 0, 1}, {"u_map_0", 0, 1}, {"SampleState0", 0, 1}};
    // The matrix fills bytes 0 to 63, so the next uniform starts at 64; the steps of 16 leave each
    // of the two middle uniforms room for four floats.
    const std::initializer_list<Uniform> lines = {
        mvp, {"u_pixelSize", 64, 0}, {"u_polygonOffset", 80, 0}, {"u_width", 96, 0}};
    registerEffect(repository, 4, "filling_vertex", "filling_pixel", {mvp, {"u_color", 0, 1}});
    registerEffect(repository, 7, "base_lines_strip_vertex", "base_lines_pixel", lines);
    registerEffect(repository, 6, "base_lines_vertex", "base_lines_pixel", lines);
    registerEffect(repository, 2, "texturing_vertex", "texturing_pixel", textured);
    registerEffect(repository, 3, "texturing_alphaPremul_vertex", "texturing_alphaPremul_pixel", textured);
    registerEffect(repository, 5, "vertex_color_vertex", "vertex_color_pixel", {mvp});
}
