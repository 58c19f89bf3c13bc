#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effect 4: one colour.
BEGIN_FRAGMENT_UNIFORMS
UNIFORM(0, vec4, u_color)
END_UNIFORMS
FRAGMENT_OUTPUT

void main()
{
    FRAG_COLOR = u_color;
}
