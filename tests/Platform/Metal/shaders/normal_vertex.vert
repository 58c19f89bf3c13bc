#version 450
// Reads a normal (attribute 1) besides the position.
layout(location = 0) in vec3 a_vertex;
layout(location = 1) in vec3 a_normal;
layout(location = 0) out vec4 v_color;

void main()
{
    gl_Position = vec4(a_vertex, 1.0);
    v_color = vec4(abs(a_normal), 1.0);
}
