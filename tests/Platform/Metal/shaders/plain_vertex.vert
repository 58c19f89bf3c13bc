#version 450
layout(location = 0) in vec3 a_vertex;
layout(location = 5) in vec4 a_diffuse;
layout(location = 0) out vec4 v_color;

void main()
{
    gl_Position = vec4(a_vertex, 1.0);
    v_color = a_diffuse;
}
