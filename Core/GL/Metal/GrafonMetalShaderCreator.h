// The chart's effects for Metal (keys 9 to 60): each pairs a vertex and a
// pixel function of the chart's function library with the places of its
// uniforms in the two parameter blocks (NGLMetalShaderCreatorGenerated).
//
// The Metal functions compute what the GLSL ES texts of the OpenGL creator
// compute, with four deliberate differences: the surface and plain surface
// (34, 36) are lit per vertex and drawn by the standard pixel function; the
// sankey edge (27) also places "u_index" in its vertex block; the
// scene-space crosshair (58) takes its start point from the border
// attributes of sequence 0 rather than 1; the plain 3D pies (13, 18) read
// no normal.
#pragma once

#include "NClassFactoryTable.h"
#include "NGLShaderCreator.h"

class GrafonMetalShaderCreator
    : public NInherits<GrafonMetalShaderCreator, NGLShaderCreator, GrafonMetalShaderCreator_className> {
public:
    void createShaders(NGLShaderRepo* repository) const override;
    NGLAPI api() const override { return NGLAPIMetal; }
};
