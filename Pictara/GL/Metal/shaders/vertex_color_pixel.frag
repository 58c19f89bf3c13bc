#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effect 5: the interpolated colour.
VARYING_IN(0, vec4, v_color)
FRAGMENT_OUTPUT

void main()
{
    FRAG_COLOR = v_color;
}
