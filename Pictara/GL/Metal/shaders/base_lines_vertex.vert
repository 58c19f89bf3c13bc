#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effect 6: separate segments; sequence 1 is the other end of the segment.
ATTRIBUTE(0, vec4, a_vertex_0)
ATTRIBUTE(5, vec4, a_diffuse_0)
ATTRIBUTE(11, vec4, a_vertex_1)
VARYING_OUT(0, vec4, v_color)
BEGIN_VERTEX_UNIFORMS
UNIFORM(0, mat4, u_mvpMatrix)
UNIFORM(64, vec2, u_pixelSize)
UNIFORM(80, vec4, u_polygonOffset)
UNIFORM(96, vec4, u_width)
END_UNIFORMS
#include "engine_lines.glsl"

void main()
{
    v_color = emitColor(a_diffuse_0, a_vertex_0.w);
    gl_Position = emitSeparatedVertex(a_vertex_0.xyz, a_vertex_1.xyz, a_vertex_0.w, a_vertex_1.w);
}
