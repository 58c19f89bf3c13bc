// How vertex attributes come out of vertex buffers: attribute number N (the
// vertex function's input at location N) has a format, an offset and a buffer
// index; each buffer index has a layout with the stride between vertices.
// Buffer index kParameterBufferIndex carries parameter bytes, never vertices.
#pragma once

#include <array>

#include "VmtlTypes.h"

namespace vmtl {

struct VertexAttributeDescriptor {
    VertexFormat format = VertexFormat::Invalid;
    size_t offset = 0;
    size_t bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor {
    size_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunction::PerVertex;
    size_t stepRate = 1;
};

struct VertexDescriptor {
    std::array<VertexAttributeDescriptor, kMaxVertexAttributes> attributes;
    std::array<VertexBufferLayoutDescriptor, kMaxVertexBuffers> layouts;

    static VertexDescriptor vertexDescriptor() { return VertexDescriptor(); }
    void reset() { *this = VertexDescriptor(); }
};

// Floats in a vertex format (0 for Invalid).
size_t vertexFormatComponents(VertexFormat format);

} // namespace vmtl
