#version 450
#extension GL_GOOGLE_include_directive : require
#include "engine_stage.glsl"
// Effect 3: a premultiplied texel, all four components scaled.
VARYING_IN(0, vec2, v_texCoord)
BEGIN_FRAGMENT_UNIFORMS
UNIFORM(0, float, u_alpha)
END_UNIFORMS
TEXTURE2D(0, u_map_0, SampleState0)
FRAGMENT_OUTPUT

void main()
{
    FRAG_COLOR = SAMPLE(u_map_0, SampleState0, v_texCoord) * u_alpha;
}
