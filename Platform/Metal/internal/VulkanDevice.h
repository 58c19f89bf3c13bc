// The device's Vulkan side (see VmtlDevice.h for what a device promises its
// callers).
//
// What it guarantees:
// - One logical device on the chosen physical device (VmtlDeviceChoice.h),
//   with one queue, the swapchain extension when the device has it, and the
//   objects every pipeline shares: the pipeline layout (two parameter sets,
//   vertex and fragment, then the texture set), the pipeline cache, and a
//   transparent black placeholder texture and sampler for unbound slots.
// - Submissions reach the queue in the order submit() is called, each
//   counted on one timeline semaphore, and each command buffer is handed to
//   the completion waiter (VmtlCompletionWaiter.h) with its count. A
//   submission the driver refuses is logged and counted as done, so that its
//   command buffer still completes.
// - Going away, it waits for every submission, stops the waiter, and
//   destroys the pools, the shared objects and the device, in that order.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "VmtlCommandRecordingPool.h"
#include "VmtlCompletionWaiter.h"
#include "VmtlDescriptorPools.h"
#include "VmtlDevice.h"
#include "VmtlDeviceChoice.h"
#include "VmtlMemoryAllocator.h"
#include "VmtlParameterRing.h"
#include "VmtlPipelineCacheFile.h"
#include "VmtlVulkan.h"

namespace vmtl {

class VulkanCommandBuffer;
struct PipelineVariants;

class VulkanDevice final : public Device {
public:
    VulkanDevice() = default;
    ~VulkanDevice() override;
    // Makes the Vulkan objects; false (with *error) when there is no usable device.
    bool initialize(Ref<Error>* error);

    VkInstance vkInstance() const { return m_choice.instance; }
    VkPhysicalDevice vkPhysicalDevice() const { return m_choice.physicalDevice; }
    VkDevice vkDevice() const { return m_device; }
    uint32_t queueFamily() const { return m_choice.queueFamily; }
    VkQueue vkQueue() const { return m_queue; }
    using Device::notePipelineCreation;

    MemoryAllocator& allocator() const { return *m_allocator; }
    const VkPhysicalDeviceProperties& properties() const { return m_choice.properties; }
    bool hasSwapchainSupport() const { return m_hasSwapchain; }
    // Whether buffers can be placed in memory the process mapped itself
    // (VK_EXT_external_memory_host), and the alignment such memory needs.
    bool canImportHostMemory() const { return m_getHostPointerProperties != nullptr; }
    VkDeviceSize hostMemoryAlignment() const { return m_hostMemoryAlignment; }
    // A buffer over `length` bytes at `pointer`, which the caller keeps
    // mapped until the buffer is gone; both aligned to
    // hostMemoryAlignment(). Null (with *error, logged) when the device
    // cannot take that memory.
    Ref<Buffer> newBufferOverHostMemory(void* pointer, size_t length, Ref<Error>* error = nullptr);
    VkResult hostPointerProperties(void* pointer, VkMemoryHostPointerPropertiesEXT& properties) const
    {
        return m_getHostPointerProperties(m_device, VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT, pointer,
                                          &properties);
    }
    VkPipelineLayout pipelineLayout() const { return m_pipelineLayout; }
    VkDescriptorSetLayout textureSetLayout() const { return m_textureSetLayout; }
    VkPipelineCache pipelineCache() const { return m_pipelineCache; }
    PipelineCacheIdentity pipelineCacheIdentity() const;
    VkImageView placeholderView() const { return m_placeholderView; }
    VkSampler placeholderSampler() const { return m_placeholderSampler; }
    VkDeviceSize parameterAlignment() const { return m_parameterAlignment; }

    // What command buffers take and give back.
    CommandRecordingPool& recordings() { return *m_recordings; }
    ParameterRing& parameterRing() { return *m_parameterRing; }
    DescriptorPools& descriptorPools() { return *m_descriptorPools; }

    // Submits a committed command buffer (and presents what it presents).
    void submit(VulkanCommandBuffer* commandBuffer);
    // Blocks until every submission so far has completed and released what
    // it held (from a completed handler: until the graphics processor is done).
    void waitIdle();
    // Blocks until the submission with the value (counted from 1) has
    // completed and released what it held; from a completed handler, until
    // the graphics processor is done with it.
    void waitForSubmission(uint64_t value);
    // Blocks until the queue is idle, presentations included.
    void waitQueueIdle();
    // A command buffer for the layer's own transfers, outside any queue.
    Ref<VulkanCommandBuffer> internalCommandBuffer();
    // The Vulkan pipelines of a recipe (the bytes that decide what
    // VulkanRenderPipelineState makes), shared while a pipeline state of
    // that recipe lives; new and empty when none does.
    std::shared_ptr<PipelineVariants> sharedPipelines(const std::string& recipe);

private:
    bool createLogicalDevice(Ref<Error>* error);
    bool createSharedObjects(Ref<Error>* error);

    DeviceChoice m_choice;
    VkDevice m_device = VK_NULL_HANDLE;
    VkQueue m_queue = VK_NULL_HANDLE;
    bool m_hasSwapchain = false;
    PFN_vkGetMemoryHostPointerPropertiesEXT m_getHostPointerProperties = nullptr;
    VkDeviceSize m_hostMemoryAlignment = 0;
    std::unique_ptr<MemoryAllocator> m_allocator;

    VkDescriptorSetLayout m_parameterSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout m_textureSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout m_pipelineLayout = VK_NULL_HANDLE;
    VkPipelineCache m_pipelineCache = VK_NULL_HANDLE;
    VkDeviceSize m_parameterAlignment = 16;

    VkImage m_placeholderImage = VK_NULL_HANDLE;
    MemoryAllocator::Allocation m_placeholderMemory;
    VkImageView m_placeholderView = VK_NULL_HANDLE;
    VkSampler m_placeholderSampler = VK_NULL_HANDLE;

    std::unique_ptr<CommandRecordingPool> m_recordings;
    std::unique_ptr<ParameterRing> m_parameterRing;
    std::unique_ptr<DescriptorPools> m_descriptorPools;

    std::mutex m_variantsMutex;
    std::unordered_map<std::string, std::weak_ptr<PipelineVariants>> m_variants;
    size_t m_variantsSwept = 16;

    // Submission.
    std::mutex m_submitMutex;
    VkSemaphore m_timeline = VK_NULL_HANDLE;
    uint64_t m_submittedValue = 0;
    std::shared_ptr<CompletionWaiter> m_waiter;
};

inline VulkanDevice* vk(Device* device) { return static_cast<VulkanDevice*>(device); }
inline const VulkanDevice* vk(const Device* device) { return static_cast<const VulkanDevice*>(device); }

} // namespace vmtl
