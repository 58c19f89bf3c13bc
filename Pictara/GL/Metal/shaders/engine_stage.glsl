// The Vulkan (GLSL 450) meaning of the words the engine's effects are
// written in. Each effect function is one file of this folder that starts
// with the three lines
//     #version 450
//     #extension GL_GOOGLE_include_directive : require
//     #include "engine_stage.glsl"
// and is otherwise written only in these words and in the GLSL common to
// GLSL 450 and GLSL ES 1.0. The OpenGL back end makes its GLSL ES text from
// the same file: it drops those three lines and puts in their place the
// precision statements and the GLSL ES meaning of the same words:
//     ATTRIBUTE(n, type, name)          attribute type name;
//     VARYING_OUT(n, type, name)        varying type name;
//     VARYING_IN(n, type, name)         varying type name;
//     BEGIN_VERTEX_UNIFORMS, BEGIN_FRAGMENT_UNIFORMS, END_UNIFORMS   (nothing)
//     UNIFORM(offset, type, name)       uniform type name;
//     TEXTURE2D(slot, name, sampler)    uniform sampler2D name;
//     SAMPLE(name, sampler, uv)         texture2D(name, uv)
//     FRAGMENT_OUTPUT                   (nothing)
//     FRAG_COLOR                        gl_FragColor
// and, for the line functions, the contents of engine_lines.glsl, which
// needs no translation. glsl_es.py writes that text; a test compiles every
// function's text as GLSL ES 1.0. Uniform offsets are the byte offsets of the Metal
// back end's 1024-byte parameter blocks (vertex block at set 0, fragment
// block at set 1); textures and samplers of slot n are bindings n and 4 + n
// of set 2, as the GPU layer lays them out.

#define ATTRIBUTE(n, type, name) layout(location = n) in type name;
#define VARYING_OUT(n, type, name) layout(location = n) out type name;
#define VARYING_IN(n, type, name) layout(location = n) in type name;
#define BEGIN_VERTEX_UNIFORMS layout(set = 0, binding = 0) uniform VertexParameters {
#define BEGIN_FRAGMENT_UNIFORMS layout(set = 1, binding = 0) uniform FragmentParameters {
#define END_UNIFORMS };
#define UNIFORM(at, type, name) layout(offset = at) type name;
#define TEXTURE2D(slot, name, samplerName)                       \
    layout(set = 2, binding = slot) uniform texture2D name;      \
    layout(set = 2, binding = 4 + slot) uniform sampler samplerName;
#define SAMPLE(name, samplerName, uv) texture(sampler2D(name, samplerName), uv)
#define FRAGMENT_OUTPUT layout(location = 0) out vec4 o_color;
#define FRAG_COLOR o_color
