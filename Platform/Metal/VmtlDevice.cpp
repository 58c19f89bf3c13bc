/*
 * Carries out the device's public calls through the Vulkan classes. Queries and waitIdle go
 * through vk(this) to the Vulkan device, while the factories make objects that take a counted
 * reference to this device. Where making can fail, construction is followed by a separate
 * initialize or load step, and the object is handed out only if that step succeeds; otherwise the
 * caller gets null and the local reference is dropped.
 */
#include "VmtlDevice.h"

#include <cstring>

#include "VmtlCommandQueue.h"
#include "VulkanDevice.h"
#include "VulkanObjects.h"

// The default library, which the build packs from the layer's own functions.
#include "vmtl_default_library.h"

namespace vmtl {

Ref<Device> Device::systemDefaultDevice(Ref<Error>* error)
{
    Ref<VulkanDevice> device = make<VulkanDevice>();
    if (!device->initialize(error))
        return nullptr;
    return device;
}

Device::~Device() = default;

void* Device::vulkanInstanceHandle() const { return vk(this)->vkInstance(); }

void Device::waitIdle() { vk(this)->waitIdle(); }

// Static, so it takes no device and asks the waiter about the work of all of them.
void Device::waitForWorkInFlight() { CompletionWaiter::waitUntilAllQuiet(); }

uint32_t Device::queueFamilyIndex() const { return vk(this)->queueFamily(); }

Ref<CommandQueue> Device::newCommandQueue() { return make<CommandQueue>(Ref<Device>(this)); }

Ref<Texture> Device::newTextureWithDescriptor(const TextureDescriptor& descriptor, Ref<Error>* error)
{
    Ref<VulkanTexture> texture = make<VulkanTexture>(Ref<Device>(this), descriptor);
    if (!texture->initialize(error))
        return nullptr;
    return texture;
}

// The options parameter is unnamed because it has no effect here: every buffer is made the same
// way.
Ref<Buffer> Device::newBufferWithLength(size_t length, ResourceOptions, Ref<Error>* error)
{
    Ref<VulkanBuffer> buffer = make<VulkanBuffer>(Ref<Device>(this), length);
    if (!buffer->initialize(error))
        return nullptr;
    return buffer;
}

Ref<Buffer> Device::newBufferWithBytes(const void* bytes, size_t length, ResourceOptions options, Ref<Error>* error)
{
    VMTL_REQUIRE(bytes || length == 0, "newBufferWithBytes: null bytes for a buffer of %zu bytes", length);
    Ref<Buffer> buffer = newBufferWithLength(length, options, error);
    // Skipped when creation failed, where the null result passes on with the error already
    // handled, and for length 0, since memcpy must not be given null even for zero bytes.
    if (buffer && length)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

Ref<SamplerState> Device::newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor, Ref<Error>* error)
{
    Ref<VulkanSamplerState> sampler = make<VulkanSamplerState>(Ref<Device>(this), descriptor);
    if (!sampler->initialize(error))
        return nullptr;
    return sampler;
}

// Passes no error pointer, so a caller learns of a failed load only from the null result.
Ref<Library> Device::newDefaultLibrary() { return newLibraryWithData(vmtl_default_library, vmtl_default_library_size); }

Ref<Library> Device::newLibraryWithData(const void* bytes, size_t length, Ref<Error>* error)
{
    Ref<VulkanLibrary> library = make<VulkanLibrary>(Ref<Device>(this));
    if (!library->load(bytes, length, error))
        return nullptr;
    return library;
}

Ref<RenderPipelineState> Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                      Ref<Error>* error)
{
    // Checked before anything is made: a count of 4, or 0, gives null with InvalidPipeline.
    if (descriptor.rasterSampleCount != 1) {
        Error::report(error, Error::InvalidPipeline, "render pipelines take one sample per pixel");
        return nullptr;
    }
    Ref<VulkanRenderPipelineState> state = make<VulkanRenderPipelineState>(Ref<Device>(this), descriptor);
    if (!state->initialize(error))
        return nullptr;
    return state;
}

Ref<DepthStencilState> Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor)
{
    // Needs no initialize step, since the constructor only translates values, so there is no error
    // to return.
    return make<VulkanDepthStencilState>(Ref<Device>(this), descriptor);
}

uint64_t Device::allocationCount() const { return vk(this)->allocator().allocationCount(); }

uint64_t Device::deviceMemoryCount() const { return vk(this)->allocator().deviceMemoryCount(); }

uint64_t Device::deviceMemoryAllocationsMade() const { return vk(this)->allocator().deviceMemoryAllocationsMade(); }

} // namespace vmtl
