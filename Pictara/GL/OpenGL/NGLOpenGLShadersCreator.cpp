/*
 * Fills a shader repository with the engine's six effects. For each one createShaders passes a key
 * and two source names to registerEffect, which looks up both texts, wraps them as typed source
 * code and adds the resulting effect. No GL call is made here.
 */
#include "NGLOpenGLShadersCreator.h"

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLEffectCode.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"

namespace {

const NClassFactoryRegistration s_NGLOpenGLShadersCreatorRegistration(NGLOpenGLShadersCreator_className,
                                                                      []() -> NObject* {
                                                                          return new NGLOpenGLShadersCreator();
                                                                      });

void registerEffect(NGLShaderRepo* repository, int32_t key, const char* vertex, const char* pixel)
{
    const char* vertexText = NGLOpenGLEngineSource(vertex);
    const char* pixelText = NGLOpenGLEngineSource(pixel);
    // Both lookups answer null for an unknown name, so they are checked before strings are made
    // from them.
    NAssert(vertexText && pixelText, "NGLOpenGLShadersCreator: missing effect source");
    NSmartPtr<NGLEffectTypedSourceCode> code = NGLEffectTypedSourceCode::typedSourceCode(
        NString::stringWithUTF8String(vertexText), NString::stringWithUTF8String(pixelText));
    repository->addEffect(NGLEffect::effectWithKeyAndCode(key, code));
}

} // namespace

void NGLOpenGLShadersCreator::createShaders(NGLShaderRepo* repository) const
{
    registerEffect(repository, 4, "filling_vertex", "filling_pixel");
    // Keys 7 and 6 differ only in their vertex source and share one pixel source, so an edit to
    // base_lines_pixel affects both.
    registerEffect(repository, 7, "base_lines_strip_vertex", "base_lines_pixel");
    registerEffect(repository, 6, "base_lines_vertex", "base_lines_pixel");
    registerEffect(repository, 2, "texturing_vertex", "texturing_pixel");
    registerEffect(repository, 3, "texturing_alphaPremul_vertex", "texturing_alphaPremul_pixel");
    registerEffect(repository, 5, "vertex_color_vertex", "vertex_color_pixel");
}
