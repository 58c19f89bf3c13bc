#version 450
layout(location = 0) in vec3 a_vertex;
layout(location = 2) in vec2 a_texCoord;
layout(location = 0) out vec2 v_texCoord;

void main()
{
    gl_Position = vec4(a_vertex, 1.0);
    v_texCoord = a_texCoord;
}
