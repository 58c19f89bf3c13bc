#version 450
layout(location = 0) in vec3 a_vertex;
layout(location = 5) in vec4 a_diffuse;
layout(set = 0, binding = 0) uniform VertexParameters {
    layout(offset = 0) mat4 u_mvpMatrix;
};
layout(location = 0) out vec4 v_color;

void main()
{
    gl_Position = u_mvpMatrix * vec4(a_vertex, 1.0);
    v_color = a_diffuse;
}
