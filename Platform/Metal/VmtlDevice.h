// The graphics device: the factory of every other object of the layer.
//
// A device picks one Vulkan 1.3 physical device: the one whose name contains
// the text of the environment variable VISTRANE_VULKAN_DEVICE when it is set
// (say "llvmpipe" for the processor's renderer), otherwise a discrete, then an
// integrated, then any other one. VISTRANE_VULKAN_VALIDATION=1 loads the
// Vulkan validation layer and keeps its messages (validationMessages).
// VISTRANE_VULKAN_RELEASE_DELAY_US (read when a device is made) has the waiter
// below pause before it lets go of each completed command buffer, for tests
// of what waits promise.
//
// Work reaches the graphics processor through one Vulkan queue. A timeline
// semaphore counts finished submissions, and a waiter thread completes command
// buffers in submission order: it runs their completed handlers and releases
// what they held, and only then counts them as completed. So once a wait
// returns (waitIdle, or a command buffer's waitUntilCompleted) the layer holds
// nothing of the finished work, and dropping the last reference to the device
// destroys it there and then, on the thread that dropped it. Work still in
// flight when the last reference goes keeps the device until it completes;
// the device then goes on the waiter thread, which the process joins as it
// exits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VmtlError.h"
#include "VmtlMemoryAllocator.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Buffer;
class CommandBuffer;
class CommandQueue;
class DepthStencilState;
struct DepthStencilDescriptor;
class Library;
class RenderPipelineState;
struct RenderPipelineDescriptor;
class SamplerState;
struct SamplerDescriptor;
class Texture;
struct TextureDescriptor;

class Device : public Object {
public:
    // The device of this machine, or null (with *error) when there is no
    // usable Vulkan 1.3 device.
    static Ref<Device> systemDefaultDevice(Ref<Error>* error = nullptr);

    const std::string& name() const { return m_name; }

    Ref<CommandQueue> newCommandQueue();
    Ref<Texture> newTextureWithDescriptor(const TextureDescriptor& descriptor);
    Ref<Buffer> newBufferWithLength(size_t length, ResourceOptions options = ResourceStorageModeShared);
    // A buffer holding a copy of `length` bytes; bytes may be null only when length is 0.
    Ref<Buffer> newBufferWithBytes(const void* bytes, size_t length,
                                   ResourceOptions options = ResourceStorageModeShared);
    Ref<SamplerState> newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor);
    // The library built into the layer, with "dummy_vertex".
    Ref<Library> newDefaultLibrary();
    // A library from container bytes; null (with *error) for bytes that are not one.
    Ref<Library> newLibraryWithData(const void* bytes, size_t length, Ref<Error>* error = nullptr);
    // A pipeline state, or null (with *error) when the descriptor cannot make one.
    Ref<RenderPipelineState> newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                  Ref<Error>* error = nullptr);
    Ref<DepthStencilState> newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);

    // Diagnostics: live memory allocations of buffers and textures, device
    // memory objects behind them, and messages of the validation layer.
    uint64_t allocationCount() const;
    uint64_t deviceMemoryCount() const;
    // Vulkan pipelines made so far.
    uint64_t pipelineCreationCount() const { return m_pipelineCreations.load(std::memory_order_relaxed); }
    // Messages of the validation layer in this process (warnings and errors),
    // including those written while a device was destroyed.
    static std::vector<std::string> validationMessages();
    static void clearValidationMessages();

    // Vulkan handles, for the host view that makes a window surface.
    VkInstance vkInstance() const { return m_instance; }
    VkPhysicalDevice vkPhysicalDevice() const { return m_physicalDevice; }
    VkDevice vkDevice() const { return m_device; }
    uint32_t queueFamilyIndex() const { return m_queueFamily; }

    ~Device() override;

    // Used by the layer's own classes.
    struct Recording {
        VkCommandPool pool = VK_NULL_HANDLE;
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    };
    // The parameter ring: pages of memory seen by the processor, each with a
    // descriptor set whose dynamic offset selects a block. Command buffers take
    // spans of a page (a few grains at first, twice as many each time they run
    // out, a quarter of a page at most) and hand them back when they complete,
    // so a command buffer with one small block holds one grain, not a page.
    // Pages left empty go back to the driver but for a few kept for reuse.
    static constexpr VkDeviceSize kParameterGrain = 1024;
    static constexpr uint32_t kParameterPageGrains = 1024;
    static constexpr uint32_t kMaxParameterSpanGrains = kParameterPageGrains / 4;
    static constexpr size_t kParameterPagesKept = 8;
    struct ParameterPage {
        VkBuffer buffer = VK_NULL_HANDLE;
        MemoryAllocator::Allocation allocation;
        VkDescriptorSet set = VK_NULL_HANDLE;
        uint64_t usedGrains[kParameterPageGrains / 64] = {}; // a bit per grain
        uint32_t grainsInUse = 0;
    };
    struct ParameterSpan {
        ParameterPage* page = nullptr;
        uint32_t firstGrain = 0;
        uint32_t grains = 0; // a power of two, and the span starts at a multiple of it
    };
    struct Internals;

    MemoryAllocator& allocator() { return *m_allocator; }
    const VkPhysicalDeviceProperties& properties() const { return m_properties; }
    bool hasSwapchainSupport() const { return m_hasSwapchain; }
    VkPipelineLayout pipelineLayout() const { return m_pipelineLayout; }
    VkDescriptorSetLayout textureSetLayout() const { return m_textureSetLayout; }
    VkPipelineCache pipelineCache() const { return m_pipelineCache; }
    VkImageView placeholderView() const { return m_placeholderView; }
    VkSampler placeholderSampler() const { return m_placeholderSampler; }
    VkDeviceSize parameterAlignment() const { return m_parameterAlignment; }

    Recording acquireRecording();
    void recycleRecording(const Recording& recording);
    // A span of at least `grains` grains (at most kMaxParameterSpanGrains).
    ParameterSpan acquireParameterSpan(uint32_t grains);
    void releaseParameterSpans(const std::vector<ParameterSpan>& spans);
    VkDescriptorPool acquireDescriptorPool();
    void recycleDescriptorPools(const std::vector<VkDescriptorPool>& pools);

    // Submits a committed command buffer (and presents what it presents).
    void submit(CommandBuffer* commandBuffer);
    // Blocks until every submission so far has completed and released what
    // it held (from a completed handler: until the graphics processor is done).
    void waitIdle();
    // Blocks until the submission with the value (counted from 1) has
    // completed and released what it held; from a completed handler, until
    // the graphics processor is done with it.
    void waitForSubmission(uint64_t value);
    // Blocks until the queue is idle, presentations included.
    void waitQueueIdle();
    VkQueue vkQueue() const { return m_queue; }
    // A command buffer for the layer's own transfers, outside any queue.
    Ref<CommandBuffer> internalCommandBuffer();

    void notePipelineCreation() { m_pipelineCreations.fetch_add(1, std::memory_order_relaxed); }

private:
    Device();
    bool initialize(Ref<Error>* error);
    bool createInstance(bool validation, Ref<Error>* error);
    bool pickPhysicalDevice(Ref<Error>* error);
    bool createLogicalDevice(Ref<Error>* error);
    bool createSharedObjects(Ref<Error>* error);
    ParameterPage* createParameterPage();
    void destroyParameterPage(ParameterPage* page);

    std::string m_name;
    VkInstance m_instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT m_messenger = VK_NULL_HANDLE;
    VkPhysicalDevice m_physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties m_properties{};
    VkDevice m_device = VK_NULL_HANDLE;
    uint32_t m_queueFamily = 0;
    VkQueue m_queue = VK_NULL_HANDLE;
    bool m_hasSwapchain = false;
    std::unique_ptr<MemoryAllocator> m_allocator;

    VkDescriptorSetLayout m_parameterSetLayout = VK_NULL_HANDLE;
    VkDescriptorSetLayout m_textureSetLayout = VK_NULL_HANDLE;
    VkPipelineLayout m_pipelineLayout = VK_NULL_HANDLE;
    VkPipelineCache m_pipelineCache = VK_NULL_HANDLE;
    VkDeviceSize m_parameterAlignment = 16;

    VkImage m_placeholderImage = VK_NULL_HANDLE;
    VkImageView m_placeholderView = VK_NULL_HANDLE;
    VkSampler m_placeholderSampler = VK_NULL_HANDLE;
    std::unique_ptr<Internals> m_internals;

    // Submission.
    std::mutex m_submitMutex;
    VkSemaphore m_timeline = VK_NULL_HANDLE;
    uint64_t m_submittedValue = 0;

    // Recycled per-command-buffer resources.
    std::mutex m_poolMutex;
    std::vector<Recording> m_allRecordings;
    std::vector<Recording> m_freeRecordings;
    std::vector<VkDescriptorPool> m_pageDescriptorPools;
    uint32_t m_pageSetsLeft = 0;
    std::vector<std::unique_ptr<ParameterPage>> m_parameterPages;
    std::vector<VkDescriptorSet> m_freeParameterSets; // of pages that went back
    size_t m_emptyParameterPages = 0;
    std::vector<VkDescriptorPool> m_allTexturePools;
    std::vector<VkDescriptorPool> m_freeTexturePools;

    std::atomic<uint64_t> m_pipelineCreations{0};
};

} // namespace vmtl
