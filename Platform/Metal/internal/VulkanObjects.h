// The Vulkan side of the layer's resources and states: the device makes
// these subclasses, and nothing else, so each public object is one of them
// and vk() reaches it with a static cast, at no cost on the drawing paths.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VmtlBuffer.h"
#include "VmtlDepthStencilState.h"
#include "VmtlDrawable.h"
#include "VmtlLibrary.h"
#include "VmtlMemoryAllocator.h"
#include "VmtlRenderPipelineState.h"
#include "VmtlSamplerState.h"
#include "VmtlShaderReflection.h"
#include "VmtlTexture.h"
#include "VmtlVulkan.h"

namespace vmtl {

class VulkanBuffer final : public Buffer {
public:
    VulkanBuffer(Ref<Device> device, size_t length);
    ~VulkanBuffer() override;
    // False (with *error, logged) when the device cannot make the buffer.
    bool initialize(Ref<Error>* error);
    // The same over memory the process mapped itself (see
    // VulkanDevice::newBufferOverHostMemory), which the buffer does not own.
    bool initializeOverHostMemory(void* pointer, Ref<Error>* error);
    VkBuffer buffer() const { return m_buffer; }

private:
    VkBuffer m_buffer = VK_NULL_HANDLE;
    MemoryAllocator::Allocation m_memory;
    VkDeviceMemory m_importedMemory = VK_NULL_HANDLE;
};

class VulkanTexture final : public Texture {
public:
    VulkanTexture(Ref<Device> device, const TextureDescriptor& descriptor);
    // Wraps an image of a swapchain, which the texture does not own.
    VulkanTexture(Ref<Device> device, VkImage image, PixelFormat format, size_t width, size_t height, uint32_t usage);
    ~VulkanTexture() override;
    // False (with *error, logged) when the device cannot make the texture.
    bool initialize(Ref<Error>* error);

    bool ownsImage() const { return m_ownsImage; }
    VkImage image() const { return m_image; }
    VkImageView view() const { return m_view; }
    VkImageAspectFlags aspects() const { return aspectMask(m_format); }
    // The drawable that holds this swapchain image at the moment, if any.
    // A drawable goes on whichever thread drops it last (often the waiter,
    // as its frame completes), possibly after the image was handed out
    // again: it forgets the image only while it is still the image's.
    Drawable* drawable() const { return m_drawable.load(std::memory_order_acquire); }
    void setDrawable(Drawable* drawable) { m_drawable.store(drawable, std::memory_order_release); }
    void forgetDrawable(Drawable* drawable)
    {
        m_drawable.compare_exchange_strong(drawable, nullptr, std::memory_order_acq_rel);
    }
    // Forgets a swapchain image that is going away.
    void detachSwapchainImage();

private:
    bool createView();

    bool m_ownsImage;
    VkImage m_image = VK_NULL_HANDLE;
    VkImageView m_view = VK_NULL_HANDLE;
    MemoryAllocator::Allocation m_memory;
    std::atomic<Drawable*> m_drawable{nullptr};
};

class VulkanSamplerState final : public SamplerState {
public:
    VulkanSamplerState(Ref<Device> device, const SamplerDescriptor& descriptor);
    ~VulkanSamplerState() override;
    // False (with *error, logged) when the device cannot make the sampler.
    bool initialize(Ref<Error>* error);
    VkSampler sampler() const { return m_sampler; }

private:
    SamplerDescriptor m_descriptor;
    VkSampler m_sampler = VK_NULL_HANDLE;
};

class VulkanDepthStencilState final : public DepthStencilState {
public:
    VulkanDepthStencilState(Ref<Device> device, const DepthStencilDescriptor& descriptor);
    VkCompareOp compareOperation() const { return m_compare; }
    bool writesDepth() const { return m_write; }

private:
    VkCompareOp m_compare;
    bool m_write;
};

class VulkanFunction final : public Function {
public:
    // A compiled module and what it reads.
    struct Module {
        std::string name;
        std::vector<uint32_t> code;
        ShaderReflection reflection;
    };

    VulkanFunction(Ref<Device> device, std::shared_ptr<const Module> module);
    ~VulkanFunction() override;
    // False (logged) when the device refuses the module.
    bool initialize();
    VkShaderModule shaderModule() const { return m_shaderModule; }
    const ShaderReflection& reflection() const { return m_module->reflection; }
    // The compiled module: functions of one library made from the same
    // module run the same code.
    const Module* module() const { return m_module.get(); }

private:
    std::shared_ptr<const Module> m_module;
    VkShaderModule m_shaderModule = VK_NULL_HANDLE;
};

class VulkanLibrary final : public Library {
public:
    explicit VulkanLibrary(Ref<Device> device);
    // Reads a container; false (with *error) when the bytes are not one.
    bool load(const void* bytes, size_t length, Ref<Error>* error);

    std::vector<std::shared_ptr<const VulkanFunction::Module>> m_modules;
};

// The Vulkan pipelines of one recipe (shader modules, vertex input, blending
// and attachment formats), one per primitive class; the last owner destroys
// them.
struct PipelineVariants {
    explicit PipelineVariants(VkDevice device) : device(device) {}
    ~PipelineVariants();
    PipelineVariants(const PipelineVariants&) = delete;
    PipelineVariants& operator=(const PipelineVariants&) = delete;

    VkDevice device;
    std::atomic<VkPipeline> pipelines[3] = {};
    std::mutex creationMutex;
};

class VulkanRenderPipelineState final : public RenderPipelineState {
public:
    VulkanRenderPipelineState(Ref<Device> device, const RenderPipelineDescriptor& descriptor);
    ~VulkanRenderPipelineState() override;

    enum PrimitiveClass {
        Points,
        Lines,
        Triangles,
        PrimitiveClassCount
    };
    bool initialize(Ref<Error>* error);
    VkPipeline pipeline(PrimitiveClass primitiveClass);
    uint32_t vertexBufferMask() const { return m_vertexBufferMask; }
    // What the pipeline reads of a vertex buffer it reads: the stride between
    // records, the bytes of a record up to the end of its last attribute read,
    // and whether a draw reads its first record only (records stepping per
    // instance, or one record for every vertex).
    struct VertexReach {
        size_t stride = 0;
        size_t recordBytes = 0;
        bool firstRecordOnly = false;
    };
    const VertexReach& vertexReach(size_t bufferIndex) const { return m_vertexReach[bufferIndex]; }
    uint32_t textureMask() const { return m_textureMask; }
    uint32_t samplerMask() const { return m_samplerMask; }
    PixelFormat colorFormat() const { return m_colorFormat; }
    PixelFormat depthFormat() const { return m_depthFormat; }
    PixelFormat stencilFormat() const { return m_stencilFormat; }

private:
    VkResult createPipeline(PrimitiveClass primitiveClass, VkPipeline& pipeline);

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
    // The Vulkan pipelines, one per primitive class, made as draws first
    // need them; shared by every pipeline state of the device whose
    // descriptor makes the same Vulkan pipelines (VulkanDevice::sharedPipelines).
    std::shared_ptr<PipelineVariants> m_variants;
};

class VulkanDrawable final : public Drawable {
public:
    // `slot` is the offscreen image's place or the swapchain image's index.
    VulkanDrawable(Ref<Layer> layer, Ref<Texture> texture, uint32_t slot, bool swapchainImage,
                   VkSemaphore acquireSemaphore, bool prepared);
    ~VulkanDrawable() override;

    uint32_t slot() const { return m_slot; }
    bool isSwapchainImage() const { return m_swapchainImage; }
    // A swapchain image is ready for rendering once a command buffer has
    // moved it out of the layout the presentation left it in.
    bool isPrepared() const { return m_prepared; }
    void setPrepared() { m_prepared = true; }
    // The semaphore the acquisition signals, handed to the first submission
    // that uses the image (null afterwards).
    VkSemaphore takeAcquireSemaphore();
    bool isPresented() const { return m_presented; }
    void setPresented() { m_presented = true; }
    // The swapchain image's swapchain and the semaphore its presentation waits on.
    void setPresentTarget(VkSwapchainKHR swapchain, VkSemaphore presentSemaphore)
    {
        m_swapchain = swapchain;
        m_presentSemaphore = presentSemaphore;
    }
    VkSwapchainKHR swapchain() const { return m_swapchain; }
    VkSemaphore presentSemaphore() const { return m_presentSemaphore; }

private:
    uint32_t m_slot;
    bool m_swapchainImage;
    VkSemaphore m_acquireSemaphore;
    bool m_prepared;
    bool m_presented = false;
    VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
    VkSemaphore m_presentSemaphore = VK_NULL_HANDLE;
};

inline VulkanBuffer* vk(Buffer* object) { return static_cast<VulkanBuffer*>(object); }
inline VulkanTexture* vk(Texture* object) { return static_cast<VulkanTexture*>(object); }
inline VulkanSamplerState* vk(SamplerState* object) { return static_cast<VulkanSamplerState*>(object); }
inline VulkanDepthStencilState* vk(DepthStencilState* object) { return static_cast<VulkanDepthStencilState*>(object); }
inline VulkanFunction* vk(Function* object) { return static_cast<VulkanFunction*>(object); }
inline VulkanLibrary* vk(Library* object) { return static_cast<VulkanLibrary*>(object); }
inline VulkanRenderPipelineState* vk(RenderPipelineState* object)
{
    return static_cast<VulkanRenderPipelineState*>(object);
}
inline VulkanDrawable* vk(Drawable* object) { return static_cast<VulkanDrawable*>(object); }

} // namespace vmtl
