// The registrar of the engine's own effects on OpenGL (keys 2 to 7), the
// same functions as on Metal (../Metal/shaders) in their GLSL ES text:
//   2 texturing               texturing_vertex / texturing_pixel
//   3 premultiplied texturing texturing_alphaPremul_vertex / _pixel
//   4 filling                 filling_vertex / filling_pixel
//   5 vertex colour           vertex_color_vertex / vertex_color_pixel
//   6 lines                   base_lines_vertex / base_lines_pixel
//   7 line strip              base_lines_strip_vertex / base_lines_pixel
#pragma once

#include "NGLShaderCreator.h"

// The GLSL ES text of an engine effect function (the file name without its
// extension), or null.
const char* NGLOpenGLEngineSource(const char* name);

class NGLOpenGLShadersCreator
    : public NInherits<NGLOpenGLShadersCreator, NGLShaderCreator, NGLOpenGLShadersCreator_className> {
public:
    void createShaders(NGLShaderRepo* repository) const override;
    NGLAPI api() const override { return NGLAPIOpenGL; }
};
