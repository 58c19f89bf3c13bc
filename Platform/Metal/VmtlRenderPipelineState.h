// Render pipeline states and their descriptor: the vertex and fragment
// functions, the vertex descriptor, the attachments' pixel formats and
// blending.
//
// Only the vertex attributes the vertex function reads reach Vulkan; a
// function that reads an attribute the descriptor does not supply makes no
// pipeline, with an error that says which. Vulkan pipelines are made per
// primitive class (points, lines, triangles): the triangle one when the state
// is made, the others at their first draw.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VmtlError.h"
#include "VmtlLibrary.h"
#include "VmtlObject.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlTypes.h"
#include "VmtlVertexDescriptor.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Device;

struct RenderPipelineColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::Invalid;
    bool blendingEnabled = false;
    BlendFactor sourceRGBBlendFactor = BlendFactor::One;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
    BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
};

struct RenderPipelineDescriptor {
    std::string label;
    Ref<Function> vertexFunction;
    Ref<Function> fragmentFunction;
    std::optional<VertexDescriptor> vertexDescriptor;
    std::array<RenderPipelineColorAttachmentDescriptor, kMaxColorAttachments> colorAttachments;
    PixelFormat depthAttachmentPixelFormat = PixelFormat::Invalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormat::Invalid;
    size_t rasterSampleCount = 1;
};

class RenderPipelineState : public Object {
public:
    const std::string& label() const { return m_label; }
    Device* device() const { return m_device.get(); }

    RenderPipelineState(Ref<Device> device, const RenderPipelineDescriptor& descriptor);
    ~RenderPipelineState() override;

    // Used by the layer's own classes.
    enum PrimitiveClass { Points, Lines, Triangles, PrimitiveClassCount };
    bool initialize(Ref<Error>* error);
    VkPipeline pipeline(PrimitiveClass primitiveClass);
    uint32_t vertexBufferMask() const { return m_vertexBufferMask; }
    // What the pipeline reads of a vertex buffer it reads: the stride between
    // records, the bytes of a record up to the end of its last attribute read,
    // and whether records step per instance.
    struct VertexReach {
        size_t stride = 0;
        size_t recordBytes = 0;
        bool perInstance = false;
    };
    const VertexReach& vertexReach(size_t bufferIndex) const { return m_vertexReach[bufferIndex]; }
    uint32_t textureMask() const { return m_textureMask; }
    uint32_t samplerMask() const { return m_samplerMask; }
    PixelFormat colorFormat() const { return m_colorFormat; }
    PixelFormat depthFormat() const { return m_depthFormat; }
    PixelFormat stencilFormat() const { return m_stencilFormat; }

private:
    VkResult createPipeline(PrimitiveClass primitiveClass, VkPipeline& pipeline);

    Ref<Device> m_device;
    std::string m_label;
    Ref<Function> m_vertexFunction;
    Ref<Function> m_fragmentFunction;
    RenderPipelineColorAttachmentDescriptor m_color;
    PixelFormat m_colorFormat;
    PixelFormat m_depthFormat;
    PixelFormat m_stencilFormat;
    std::optional<VertexDescriptor> m_vertexDescriptor;
    std::vector<VkVertexInputBindingDescription> m_bindings;
    std::vector<VkVertexInputAttributeDescription> m_attributes;
    uint32_t m_vertexBufferMask = 0;
    std::array<VertexReach, kMaxVertexBuffers> m_vertexReach{};
    uint32_t m_textureMask = 0;
    uint32_t m_samplerMask = 0;
    std::atomic<VkPipeline> m_pipelines[PrimitiveClassCount] = {};
    std::mutex m_creationMutex;
};

} // namespace vmtl
