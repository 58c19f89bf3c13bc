// The registrar of the engine's own effects on Metal (keys 2 to 7), from
// the engine's compiled library (NGLMetalEngineLibrary.h):
//   2 texturing              texturing_vertex / texturing_pixel
//   3 premultiplied texturing texturing_alphaPremul_vertex / _pixel
//   4 filling                filling_vertex / filling_pixel
//   5 vertex colour          vertex_color_vertex / vertex_color_pixel
//   6 lines                  base_lines_vertex / base_lines_pixel
//   7 line strip             base_lines_strip_vertex / base_lines_pixel
// Each registration gives the uniform table the functions were written
// for: u_mvpMatrix at 0 of the vertex block for all; the texturing effects
// u_alpha at 0 of the fragment block and texture and sampler slot 0
// (u_map_0, SampleState0); filling u_color at 0 of the fragment block; the
// line effects u_pixelSize 64, u_polygonOffset 80 and u_width 96 of the
// vertex block. Registration checks nothing: a missing function comes to
// light when the effect's program is built.
#pragma once

#include "NGLShaderCreator.h"

class NGLMetalShaderCreator
    : public NInherits<NGLMetalShaderCreator, NGLShaderCreator, NGLMetalShaderCreator_className> {
public:
    void createShaders(NGLShaderRepo* repository) const override;
    NGLAPI api() const override { return NGLAPIMetal; }
};

// The six registrations, in the order 4, 7, 6, 2, 3, 5.
struct NGLMetalBaseShaderCreatorGenerated {
    static void createShaders(NGLShaderRepo* repository);
};
