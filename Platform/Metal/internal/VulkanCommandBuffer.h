// The Vulkan side of command buffers and their encoders: what the public
// classes keep behind their interface. The public operations are declared
// once, in the public headers, and defined in the layer's files on the
// Vulkan side (a static cast to these, which the command queue and the
// command buffer make and nothing else); these classes add the state and
// the helpers those definitions use.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "VmtlBlitCommandEncoder.h"
#include "VmtlCommandBuffer.h"
#include "VmtlRenderCommandEncoder.h"
#include "VmtlVulkan.h"
#include "VulkanDevice.h"

namespace vmtl {

class VulkanRenderPipelineState;

class VulkanCommandBuffer final : public CommandBuffer {
    friend class CommandBuffer;

public:
    VulkanCommandBuffer(Ref<Device> device, Ref<CommandQueue> queue);
    ~VulkanCommandBuffer() override;

    struct ParameterSlice {
        VkDescriptorSet set = VK_NULL_HANDLE;
        uint32_t offset = 0;
        uint8_t* data = nullptr;
    };
    struct PresentRequest {
        Layer* layer = nullptr;
        VkSwapchainKHR swapchain = VK_NULL_HANDLE;
        uint32_t imageIndex = 0;
        VkSemaphore waitSemaphore = VK_NULL_HANDLE;
    };
    struct Submission {
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        std::vector<VkSemaphoreSubmitInfo> waits;
        std::vector<VkSemaphoreSubmitInfo> signals;
        std::vector<PresentRequest> presents;
    };

    // Starts recording on first use and returns the Vulkan command buffer.
    VkCommandBuffer recording();
    // Keeps the object alive until the command buffer has completed.
    void use(const Object* object)
    {
        if (object && object->m_lastUseSerial.exchange(m_serial, std::memory_order_relaxed) != m_serial)
            keep(object);
    }
    // Makes an attachment or copy source ready: drawable images wait for
    // their acquisition and leave their presentation layout.
    void useTexture(Texture* texture);
    ParameterSlice allocateParameters(size_t length);
    VkDescriptorSet allocateTextureSet();
    void encoderEnded() { m_encoderOpen = false; }
    void beginEncoder();
    // Render encoders leave their rendering open: the next one on the same
    // attachments continues it (clearing what it clears) rather than paying
    // for a new pass and a barrier. Anything else closes it first.
    void endRendering();

    // Called by the device under its submission lock, and by its waiter.
    void prepareSubmission(Submission& submission);
    void noteSubmitted(uint64_t value);
    void complete(bool failed);

private:
    void keep(const Object* object);
    void releaseResources();

    const uint64_t m_serial;

    CommandRecordingPool::Recording m_recording;
    bool m_recordingStarted = false;
    bool m_encoderOpen = false;
    struct OpenRendering {
        bool active = false;
        Texture* attachments[3] = {}; // colour, depth, stencil
        bool stored = false;          // every attachment stores its content
    } m_rendering;
    std::vector<const Object*> m_kept;

    std::vector<ParameterRing::Span> m_spans; // of the parameter ring, the last one being filled
    VkDeviceSize m_spanUsed = 0;
    uint32_t m_nextSpanGrains = 1;
    std::vector<VkDescriptorPool> m_texturePools;

    std::vector<Ref<Drawable>> m_drawables;                          // drawables whose images this buffer touches
    std::vector<Ref<Drawable>> m_presented;                          // drawables to present
    std::vector<std::pair<Layer*, VkSemaphore>> m_acquireSemaphores; // waited on, returned on completion
    std::vector<CompletedHandler> m_handlers;

    mutable std::mutex m_statusMutex;
    std::condition_variable m_statusCondition;
    CommandBufferStatus m_status = CommandBufferStatus::NotEnqueued;
    uint64_t m_submission = 0; // the device's count of this submission, once submitted
};

class VulkanRenderCommandEncoder final : public RenderCommandEncoder {
    friend class RenderCommandEncoder;

public:
    VulkanRenderCommandEncoder(Ref<VulkanCommandBuffer> commandBuffer, VkCommandBuffer commands, const Target& target);
    ~VulkanRenderCommandEncoder() override;

private:
    // Checks the draw, then brings the state that changed to Vulkan. A draw
    // of vertices in order passes the end of the vertices it reads.
    void prepareDraw(PrimitiveType type, size_t vertexEnd = 0);
    void setParameters(VulkanCommandBuffer::ParameterSlice& slice, const void* bytes, size_t length, size_t index);

    Ref<VulkanCommandBuffer> m_commandBuffer;
    VkCommandBuffer m_commands;
    Target m_target;
    bool m_ended = false;

    struct VertexBinding {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        size_t length = 0;
    };
    VertexBinding m_vertexBuffers[kMaxVertexBuffers];
    uint32_t m_dirtyVertexBuffers = 0;
    uint32_t m_setVertexBuffers = 0;

    VulkanCommandBuffer::ParameterSlice m_vertexParameters;
    VulkanCommandBuffer::ParameterSlice m_fragmentParameters;
    bool m_parametersDirty = true;

    Texture* m_textures[kMaxFragmentTextures] = {};
    SamplerState* m_samplers[kMaxFragmentSamplers] = {};
    bool m_texturesDirty = true;

    bool m_viewportDrawsNothing = false;
    CullMode m_cullMode = CullMode::None;
    Winding m_winding = Winding::Clockwise;

    VulkanRenderPipelineState* m_pipeline = nullptr;
    VkPipeline m_boundPipeline = VK_NULL_HANDLE;
    VkPrimitiveTopology m_topology = VK_PRIMITIVE_TOPOLOGY_MAX_ENUM;
    VkCompareOp m_depthCompare = VK_COMPARE_OP_ALWAYS;
    bool m_depthWrite = false;
    VkBuffer m_indexBuffer = VK_NULL_HANDLE;
    IndexType m_indexType = IndexType::UInt32;
};

class VulkanBlitCommandEncoder final : public BlitCommandEncoder {
    friend class BlitCommandEncoder;

public:
    VulkanBlitCommandEncoder(Ref<VulkanCommandBuffer> commandBuffer, VkCommandBuffer commands);
    ~VulkanBlitCommandEncoder() override;

private:
    Ref<VulkanCommandBuffer> m_commandBuffer;
    VkCommandBuffer m_commands;
    bool m_ended = false;
};

inline VulkanCommandBuffer* vk(CommandBuffer* object) { return static_cast<VulkanCommandBuffer*>(object); }
inline VulkanRenderCommandEncoder* vk(RenderCommandEncoder* object)
{
    return static_cast<VulkanRenderCommandEncoder*>(object);
}
inline VulkanBlitCommandEncoder* vk(BlitCommandEncoder* object)
{
    return static_cast<VulkanBlitCommandEncoder*>(object);
}

} // namespace vmtl
