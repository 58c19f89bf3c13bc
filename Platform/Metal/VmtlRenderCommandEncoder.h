// Encodes drawing into the attachments of one render pass.
//
// State setters only note what changed; the state reaches Vulkan at the next
// draw, and only the parts that changed. Parameter bytes (setVertexBytes,
// setFragmentBytes) are copied at once into the command buffer's parameter
// ring, so the caller may reuse its memory.
//
// Misuse aborts with a message before anything reaches Vulkan: a draw whose
// pipeline reads a vertex buffer index that is not set, indices reaching past
// the index buffer, vertices in order reaching past a vertex buffer, a vertex
// buffer offset beyond its buffer, more vertices or indices than 32 bits
// number.
#pragma once

#include <string>

#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class Buffer;
class DepthStencilState;
class RenderPipelineState;
class SamplerState;
class Texture;

class RenderCommandEncoder : public Object {
public:
    void setLabel(std::string label) { m_label = std::move(label); }
    const std::string& label() const { return m_label; }

    // Sizes and origin are clamped to what the device can show. Draws under
    // a viewport that is not finite (NaN or infinity anywhere) draw nothing.
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setCullMode(CullMode mode);
    void setFrontFacingWinding(Winding winding);

    void setVertexBuffer(Buffer* buffer, size_t offset, size_t index);
    void setVertexBytes(const void* bytes, size_t length, size_t index);
    void setFragmentBytes(const void* bytes, size_t length, size_t index);
    void setFragmentTexture(Texture* texture, size_t index);
    void setFragmentSamplerState(SamplerState* sampler, size_t index);

    // The pipeline's attachment formats must be the pass's.
    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);

    void drawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount);
    // The offset, in bytes, is a multiple of the index size.
    void drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType, Buffer* indexBuffer,
                               size_t indexBufferOffset);

    void endEncoding();

    // The attachments' size and formats.
    struct Target {
        uint32_t width = 0;
        uint32_t height = 0;
        PixelFormat colorFormat = PixelFormat::Invalid;
        PixelFormat depthFormat = PixelFormat::Invalid;
        PixelFormat stencilFormat = PixelFormat::Invalid;
    };
    ~RenderCommandEncoder() override;

protected:
    RenderCommandEncoder() = default;

    std::string m_label;
};

} // namespace vmtl
