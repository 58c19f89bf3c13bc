#include "VmtlRenderCommandEncoder.h"

#include <algorithm>
#include <cstring>

#include "VmtlBuffer.h"
#include "VmtlSamplerState.h"
#include "VmtlTexture.h"

namespace vmtl {

namespace {

VkCullModeFlags vulkanCullMode(CullMode mode)
{
    switch (mode) {
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
    case CullMode::None: break;
    }
    return VK_CULL_MODE_NONE;
}

// Normalised device coordinates have y up here and y down in Vulkan: a
// viewport of negative height turns them over. Vulkan also keeps depth
// ranges within 0 to 1, so the range is clamped there, which keeps the order
// of depth values and the far value 1 that depth attachments clear to.
VkViewport vulkanViewport(const Viewport& viewport)
{
    VkViewport result;
    float width = std::max(float(viewport.width), 1.0f);
    float height = std::max(float(viewport.height), 1.0f);
    result.x = float(viewport.originX);
    result.y = float(viewport.originY) + height;
    result.width = width;
    result.height = -height;
    result.minDepth = std::clamp(float(viewport.znear), 0.0f, 1.0f);
    result.maxDepth = std::clamp(float(viewport.zfar), 0.0f, 1.0f);
    return result;
}

} // namespace

RenderCommandEncoder::RenderCommandEncoder(Ref<CommandBuffer> commandBuffer, VkCommandBuffer commands,
                                           const Target& target)
    : m_commandBuffer(std::move(commandBuffer)), m_commands(commands), m_target(target)
{
    // Every pass starts with the whole target as viewport and scissor, no
    // culling and clockwise front faces.
    setViewport(Viewport{0.0, 0.0, double(target.width), double(target.height), 0.0, 1.0});
    setScissorRect(ScissorRect{0, 0, target.width, target.height});
    vkCmdSetCullMode(m_commands, VK_CULL_MODE_NONE);
    vkCmdSetFrontFace(m_commands, VK_FRONT_FACE_CLOCKWISE);
}

RenderCommandEncoder::~RenderCommandEncoder()
{
    VMTL_REQUIRE(m_ended, "a render command encoder was released without endEncoding");
}

void RenderCommandEncoder::setViewport(const Viewport& viewport)
{
    VkViewport vulkan = vulkanViewport(viewport);
    vkCmdSetViewport(m_commands, 0, 1, &vulkan);
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect)
{
    size_t x = std::min<size_t>(rect.x, m_target.width);
    size_t y = std::min<size_t>(rect.y, m_target.height);
    VkRect2D scissor;
    scissor.offset = {int32_t(x), int32_t(y)};
    scissor.extent = {uint32_t(std::min(rect.width, m_target.width - x)),
                      uint32_t(std::min(rect.height, m_target.height - y))};
    vkCmdSetScissor(m_commands, 0, 1, &scissor);
}

void RenderCommandEncoder::setCullMode(CullMode mode)
{
    if (mode == m_cullMode)
        return;
    m_cullMode = mode;
    vkCmdSetCullMode(m_commands, vulkanCullMode(mode));
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding)
{
    if (winding == m_winding)
        return;
    m_winding = winding;
    // With y turned over by the viewport, the winding seen on screen is the
    // one Vulkan judges.
    vkCmdSetFrontFace(m_commands,
                      winding == Winding::CounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE);
}

void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, size_t index)
{
    VMTL_REQUIRE(index < kMaxVertexBuffers && index != kParameterBufferIndex,
                 "vertex buffer index %zu is not free for vertex data", index);
    m_commandBuffer->use(buffer);
    m_vertexBuffers[index] = VertexBinding{buffer ? buffer->buffer() : VK_NULL_HANDLE, offset};
    m_dirtyVertexBuffers |= 1u << index;
}

void RenderCommandEncoder::setParameters(CommandBuffer::ParameterSlice& slice, const void* bytes, size_t length,
                                         size_t index)
{
    VMTL_REQUIRE(index == kParameterBufferIndex, "parameter bytes go to buffer index %zu, not %zu",
                 kParameterBufferIndex, index);
    VMTL_REQUIRE(length <= kMaxParameterBytes, "%zu parameter bytes exceed the limit of %zu", length,
                 kMaxParameterBytes);
    slice = m_commandBuffer->allocateParameters(length);
    if (length)
        std::memcpy(slice.data, bytes, length);
    m_parametersDirty = true;
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, size_t index)
{
    setParameters(m_vertexParameters, bytes, length, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, size_t index)
{
    setParameters(m_fragmentParameters, bytes, length, index);
}

void RenderCommandEncoder::setFragmentTexture(Texture* texture, size_t index)
{
    VMTL_REQUIRE(index < kMaxFragmentTextures, "fragment texture index %zu out of range", index);
    VMTL_REQUIRE(!texture || (texture->usage() & TextureUsageShaderRead) || texture->usage() == TextureUsageUnknown,
                 "a texture without shader-read usage cannot be sampled");
    if (texture)
        m_commandBuffer->useTexture(texture);
    m_textures[index] = texture;
    m_texturesDirty = true;
}

void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, size_t index)
{
    VMTL_REQUIRE(index < kMaxFragmentSamplers, "fragment sampler index %zu out of range", index);
    m_commandBuffer->use(sampler);
    m_samplers[index] = sampler;
    m_texturesDirty = true;
}

void RenderCommandEncoder::endEncoding()
{
    VMTL_REQUIRE(!m_ended, "endEncoding twice");
    m_ended = true;
    m_commandBuffer->encoderEnded();
}

} // namespace vmtl
