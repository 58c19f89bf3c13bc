// The chart's effects for Metal: one row per effect, keys 9 to 60, naming a
// vertex and a pixel function of the chart's function library and the
// places of the effect's uniforms: the byte offset in the vertex-stage
// (stage 0) or the fragment-stage (stage 1) parameter block, or for the
// texture "u_map_0" and its sampler "SampleState0" slot 0 of the fragment
// stage.
//
// The rows, the functions and the library are written when the build is
// configured from the description of the chart's effects in GL/Effects,
// the same one the GLSL ES texts come from; the rows are in the
// alphabetical order of the effects' factory names.
#pragma once

#include <cstddef>
#include <cstdint>

class NGLShaderRepo;

struct NGLMetalUniformRow {
    const char* name;
    int32_t location;
    int32_t stage;
};

struct NGLMetalEffectRow {
    int32_t key;
    const char* vertexFunction;
    const char* pixelFunction;
    const NGLMetalUniformRow* uniforms;
    size_t uniformCount;
};

constexpr size_t kNGLMetalChartEffectCount = 52;
extern const NGLMetalEffectRow kNGLMetalChartEffects[kNGLMetalChartEffectCount];

// The chart's function library (a shader library container of the GPU
// layer), its length as the build wrote it, and that length in the width
// its users keep.
extern const unsigned char __metallibchart_metallib[];
extern const size_t __metallibchart_metallib_size;
extern const uint32_t __metallibchart_metallib_len;

class NGLMetalShaderCreatorGenerated {
public:
    // Registers every row into the repository, each effect with a library
    // code naming the chart's library, its two functions and its uniforms;
    // a key already there is replaced.
    static void createShaders(NGLShaderRepo* repository);
};
