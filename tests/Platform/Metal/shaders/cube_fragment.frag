#version 450
layout(location = 0) in vec3 v_direction;
layout(set = 2, binding = 0) uniform textureCube u_map_0;
layout(set = 2, binding = 4) uniform sampler SampleState0;
layout(location = 0) out vec4 o_color;

void main()
{
    o_color = texture(samplerCube(u_map_0, SampleState0), v_direction);
}
