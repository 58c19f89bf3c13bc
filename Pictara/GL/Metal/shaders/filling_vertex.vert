#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effect 4: the position alone.
ATTRIBUTE(0, vec3, a_vertex)
BEGIN_VERTEX_UNIFORMS
UNIFORM(0, mat4, u_mvpMatrix)
END_UNIFORMS

void main()
{
    gl_Position = u_mvpMatrix * vec4(a_vertex, 1.0);
}
