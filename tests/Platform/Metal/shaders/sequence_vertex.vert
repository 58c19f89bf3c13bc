#version 450
// Reads one attribute of each vertex sequence (attribute number 11 x sequence
// + kind) and parameters beyond the first 128 bytes of its block.
layout(location = 0) in vec3 a_vertex_0;   // sequence 0, vertex
layout(location = 16) in vec4 a_diffuse_1; // sequence 1, diffuse
layout(location = 22) in vec2 a_vertex_2;  // sequence 2, vertex

layout(set = 0, binding = 0) uniform VertexParameters {
    layout(offset = 0) mat4 u_mvpMatrix;
    layout(offset = 64) float u_time;
    layout(offset = 208) vec4 u_highlightColor;
};

layout(location = 0) out vec4 v_color;

void main()
{
    gl_Position = u_mvpMatrix * vec4(a_vertex_0 + vec3(a_vertex_2 * u_time, 0.0), 1.0);
    v_color = a_diffuse_1 * u_highlightColor;
}
