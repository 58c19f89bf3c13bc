#version 450
layout(location = 0) in vec4 v_color;
layout(set = 1, binding = 0) uniform FragmentParameters {
    layout(offset = 0) vec4 u_color;
};
layout(location = 0) out vec4 o_color;

void main()
{
    o_color = v_color * u_color;
}
