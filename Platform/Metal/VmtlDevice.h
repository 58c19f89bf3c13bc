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
// A device on the processor's renderer fixes the C library allocator's
// thresholds for the whole process (memory blocks up to 4 MB come from its
// heaps, whose free tops up to 64 MB stay mapped): the renderer borrows and
// frees memory for every frame on its queue thread, which the allocator's
// own adjustment would otherwise hand back to the kernel after each frame,
// to be faulted in again by the next.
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
// exits (an exit first waits for the work in flight, so that such a device
// is gone whole before the driver's own exit).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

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
    // Objects the device makes; null (with *error, logged) when the device
    // cannot make them: a size or format it does not take, no memory.
    Ref<Texture> newTextureWithDescriptor(const TextureDescriptor& descriptor, Ref<Error>* error = nullptr);
    Ref<Buffer> newBufferWithLength(size_t length, ResourceOptions options = ResourceStorageModeShared,
                                    Ref<Error>* error = nullptr);
    // A buffer holding a copy of `length` bytes; bytes may be null only when length is 0.
    Ref<Buffer> newBufferWithBytes(const void* bytes, size_t length,
                                   ResourceOptions options = ResourceStorageModeShared, Ref<Error>* error = nullptr);
    Ref<SamplerState> newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor, Ref<Error>* error = nullptr);
    // The library built into the layer, with "dummy_vertex".
    Ref<Library> newDefaultLibrary();
    // A library from container bytes; null (with *error) for bytes that are not one.
    Ref<Library> newLibraryWithData(const void* bytes, size_t length, Ref<Error>* error = nullptr);
    // A pipeline state, or null (with *error) when the descriptor cannot make one.
    Ref<RenderPipelineState> newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                  Ref<Error>* error = nullptr);
    Ref<DepthStencilState> newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);

    // Blocks until every command buffer committed so far has completed and
    // the layer has let go of what it held (from a completed handler: until
    // the graphics processor is done with them).
    void waitIdle();
    // Blocks until the work committed on every device so far has completed
    // and the layer has let go of it: a device whose last reference that work
    // held is gone when it returns. From a completed handler it does not
    // wait for the work of that handler's own device.
    static void waitForWorkInFlight();

    // Diagnostics: live memory allocations of buffers and textures, device
    // memory objects behind them, and messages of the validation layer.
    uint64_t allocationCount() const;
    uint64_t deviceMemoryCount() const;
    // Device memory objects allocated so far, those since freed included:
    // memory allocated anew (and so faulted in anew) shows here even when it
    // goes again within the frame.
    uint64_t deviceMemoryAllocationsMade() const;
    // Vulkan pipelines made so far.
    uint64_t pipelineCreationCount() const { return m_pipelineCreations.load(std::memory_order_relaxed); }
    // The pipeline cache outlives the process in a file of the user's cache
    // folder (internal/VmtlPipelineCacheFile.h): read when the device is
    // made, written when it goes and whenever savePipelineCache finds
    // pipelines made since the last write. savePipelineCache answers
    // whether the file holds what the driver's cache holds now (true with
    // nothing new to write).
    bool savePipelineCache();
    // The file's path; empty when the environment names no cache folder.
    const std::string& pipelineCachePath() const { return m_pipelineCachePath; }
    // Bytes of the file that the cache started from (0: it started empty).
    size_t pipelineCacheBytesLoaded() const { return m_pipelineCacheBytesLoaded; }
    // Pages of the parameter ring (the memory that setVertexBytes and
    // setFragmentBytes fill) kept for reuse once no work uses them; each is
    // one allocation.
    static constexpr size_t kParameterPagesKept = 8;
    // Messages of the validation layer in this process (warnings and errors),
    // including those written while a device was destroyed.
    static std::vector<std::string> validationMessages();
    static void clearValidationMessages();

    // For the host view that makes a window surface, the one place where the
    // layer's Vulkan shows: the VkInstance this device was made on, as an
    // opaque pointer-sized value for the host toolkit to adopt (say,
    // QVulkanInstance::setVkInstance) and make a surface for, and the index
    // of the queue family the device draws and presents with. The surface
    // reaches a layer through Layer::setSurface. The instance lives as long
    // as the device and has the window systems' surface extensions enabled.
    void* vulkanInstanceHandle() const;
    uint32_t queueFamilyIndex() const;

    ~Device() override;

protected:
    Device() = default;
    void notePipelineCreation() { m_pipelineCreations.fetch_add(1, std::memory_order_relaxed); }

    std::string m_name;
    std::string m_pipelineCachePath;
    size_t m_pipelineCacheBytesLoaded = 0;
    // Pipeline creations counted at the last read or write of the file.
    std::atomic<uint64_t> m_pipelineCreationsSaved{0};

private:
    std::atomic<uint64_t> m_pipelineCreations{0};
};

} // namespace vmtl
