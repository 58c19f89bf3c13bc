#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effects 2 and 3: the textured quad.
ATTRIBUTE(0, vec3, a_vertex)
ATTRIBUTE(2, vec2, a_texCoord)
VARYING_OUT(0, vec2, v_texCoord)
BEGIN_VERTEX_UNIFORMS
UNIFORM(0, mat4, u_mvpMatrix)
END_UNIFORMS

void main()
{
    gl_Position = u_mvpMatrix * vec4(a_vertex, 1.0);
    v_texCoord = a_texCoord;
}
