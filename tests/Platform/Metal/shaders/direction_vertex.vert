#version 450
layout(location = 0) in vec3 a_vertex;
layout(location = 2) in vec3 a_direction;
layout(location = 0) out vec3 v_direction;

void main()
{
    gl_Position = vec4(a_vertex, 1.0);
    v_direction = a_direction;
}
