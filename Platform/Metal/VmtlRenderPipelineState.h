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
#include <optional>
#include <string>
#include <vector>

#include "VmtlError.h"
#include "VmtlLibrary.h"
#include "VmtlObject.h"
#include "VmtlRenderPassDescriptor.h"
#include "VmtlTypes.h"
#include "VmtlVertexDescriptor.h"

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

    ~RenderPipelineState() override;

protected:
    RenderPipelineState(Ref<Device> device, std::string label);

    Ref<Device> m_device;
    std::string m_label;
};

} // namespace vmtl
