#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effect 5: the colour of each vertex.
ATTRIBUTE(0, vec3, a_vertex)
ATTRIBUTE(5, vec4, a_diffuse)
VARYING_OUT(0, vec4, v_color)
BEGIN_VERTEX_UNIFORMS
UNIFORM(0, mat4, u_mvpMatrix)
END_UNIFORMS

void main()
{
    gl_Position = u_mvpMatrix * vec4(a_vertex, 1.0);
    v_color = a_diffuse;
}
