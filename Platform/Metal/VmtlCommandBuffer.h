// A command buffer: encoders record into it, commit hands it to the graphics
// processor, and its completed handlers run once it has finished.
//
// A command buffer keeps every object its encoders used (textures, buffers,
// samplers, pipeline states, drawables) until it has completed, so callers may
// drop their references once they have encoded. Completed handlers run on the
// device's waiter thread, never on the thread that encoded, and before
// waitUntilCompleted returns; by then the layer has also let go of the command
// buffer and of everything it kept.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "VmtlDevice.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"
#include "VmtlVulkan.h"

namespace vmtl {

class BlitCommandEncoder;
class CommandQueue;
class Drawable;
class Layer;
class RenderCommandEncoder;
struct RenderPassDescriptor;
class Texture;

class CommandBuffer : public Object {
public:
    using CompletedHandler = std::function<void(CommandBuffer*)>;

    void setLabel(std::string label) { m_label = std::move(label); }
    const std::string& label() const { return m_label; }
    Device* device() const { return m_device.get(); }
    CommandQueue* commandQueue() const { return m_queue.get(); }

    // A render encoder over the descriptor's attachments, or null when the
    // descriptor has no attachment or attachments the layer cannot combine.
    // Only one encoder of a command buffer is open at a time.
    Ref<RenderCommandEncoder> renderCommandEncoderWithDescriptor(const RenderPassDescriptor& descriptor);
    Ref<BlitCommandEncoder> blitCommandEncoder();

    // Shows the drawable once the command buffer has completed its work.
    void presentDrawable(Drawable* drawable);
    void addCompletedHandler(CompletedHandler handler);
    void commit();
    void waitUntilCompleted();
    CommandBufferStatus status() const;

    CommandBuffer(Ref<Device> device, Ref<CommandQueue> queue);
    ~CommandBuffer() override;

    // Used by the layer's own classes.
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

    Ref<Device> m_device;
    Ref<CommandQueue> m_queue;
    std::string m_label;
    const uint64_t m_serial;

    Device::Recording m_recording;
    bool m_recordingStarted = false;
    bool m_encoderOpen = false;
    struct OpenRendering {
        bool active = false;
        Texture* attachments[3] = {}; // colour, depth, stencil
        bool stored = false;          // every attachment stores its content
    } m_rendering;
    std::vector<const Object*> m_kept;

    std::vector<Device::ParameterSpan> m_spans; // of the parameter ring, the last one being filled
    VkDeviceSize m_spanUsed = 0;
    uint32_t m_nextSpanGrains = 1;
    std::vector<VkDescriptorPool> m_texturePools;

    std::vector<Ref<Drawable>> m_drawables;      // drawables whose images this buffer touches
    std::vector<Ref<Drawable>> m_presented;      // drawables to present
    std::vector<std::pair<Layer*, VkSemaphore>> m_acquireSemaphores; // waited on, returned on completion
    std::vector<CompletedHandler> m_handlers;

    mutable std::mutex m_statusMutex;
    std::condition_variable m_statusCondition;
    CommandBufferStatus m_status = CommandBufferStatus::NotEnqueued;
    uint64_t m_submission = 0; // the device's count of this submission, once submitted
};

} // namespace vmtl
