// Internal to the GPU layer: what a compiled function reads, found in its
// SPIR-V.
//
// Functions follow the layer's binding model:
// - vertex attribute number N is the vertex input at location N;
// - the vertex stage's parameter bytes are the uniform block at set 0,
//   binding 0, the fragment stage's at set 1, binding 0 (std140, with
//   explicit member offsets where a layout asks for them);
// - fragment texture n is the texture2D at set 2, binding n, fragment sampler
//   n the sampler at set 2, binding 4 + n.
// A module that declares anything else is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VmtlTypes.h"

namespace vmtl {

class ShaderReflection {
public:
    struct Input {
        uint32_t location = 0;
        uint32_t components = 0;
    };

    // Reads the module; on failure returns false with a reason in `error`.
    bool reflect(const uint32_t* words, size_t wordCount, std::string& error);

    FunctionType stage() const { return m_stage; }
    const std::vector<Input>& inputs() const { return m_inputs; }
    bool usesParameters() const { return m_usesParameters; }
    uint32_t textureMask() const { return m_textureMask; }
    uint32_t samplerMask() const { return m_samplerMask; }

private:
    FunctionType m_stage = FunctionType::Vertex;
    std::vector<Input> m_inputs;
    bool m_usesParameters = false;
    uint32_t m_textureMask = 0;
    uint32_t m_samplerMask = 0;
};

} // namespace vmtl
