// A layer hands out drawables: rotating images of its drawable size.
//
// Offscreen (the mode a layer starts in) its images are textures of its own;
// presenting one makes it the layer's presented texture, which tests and
// screenshots read. Given a Vulkan surface (setSurface), the images come from
// a swapchain on that surface, and presenting one shows it in the window; the
// swapchain follows the surface's size and is made again when it no longer
// fits.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "VmtlCommandBuffer.h"
#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Device;
class Drawable;
class Texture;

class Layer : public Object {
public:
    static Ref<Layer> layer();

    void setDevice(Device* device);
    Device* device() const { return m_device.get(); }
    // BGRA8Unorm (the default) or RGBA8Unorm.
    void setPixelFormat(PixelFormat format);
    PixelFormat pixelFormat() const { return m_pixelFormat; }
    // Drawables of a layer that is not frame-buffer-only may also be sampled
    // and copied from.
    void setFramebufferOnly(bool framebufferOnly) { m_framebufferOnly = framebufferOnly; }
    bool framebufferOnly() const { return m_framebufferOnly; }
    void setDrawableSize(Size size);
    Size drawableSize() const;
    void setContentsScale(double scale) { m_contentsScale = scale; }
    double contentsScale() const { return m_contentsScale; }
    // 2 or 3.
    void setMaximumDrawableCount(size_t count);
    size_t maximumDrawableCount() const { return m_maximumDrawableCount; }

    // Switches to the window mode; the caller keeps the surface alive until
    // the layer is gone. Fails when the device cannot present to it.
    bool setSurface(VkSurfaceKHR surface, Ref<Error>* error = nullptr);
    bool isOffscreen() const { return m_surface == VK_NULL_HANDLE; }

    // The next free image, waiting up to one second for one; null when none
    // came free or none can be made (no device, an empty size).
    Ref<Drawable> nextDrawable();

    // Offscreen: the texture presented last (null before the first present)
    // and the number of presents so far.
    Ref<Texture> presentedTexture() const;
    uint64_t presentedCount() const;

    Layer();
    ~Layer() override;

    // Used by the layer's own classes.
    void preparePresent(Drawable* drawable, CommandBuffer::Submission& submission);
    static void presentOnQueue(const CommandBuffer::PresentRequest& request, VkQueue queue);
    void didPresent(Drawable* drawable);
    void drawableReleased(Drawable* drawable, VkSemaphore unusedAcquireSemaphore);
    void recycleSemaphore(VkSemaphore semaphore);

private:
    struct OffscreenSlot {
        Ref<Texture> texture;
        bool inUse = false;
    };
    struct SwapchainImage {
        Ref<Texture> texture;
        VkSemaphore presentSemaphore = VK_NULL_HANDLE;
    };
    // A swapchain image that was acquired but went back unpresented; the next
    // nextDrawable hands it out again.
    struct HeldImage {
        bool valid = false;
        uint32_t index = 0;
        VkSemaphore acquireSemaphore = VK_NULL_HANDLE;
        bool prepared = false;
    };

    Ref<Drawable> nextOffscreenDrawable();
    Ref<Drawable> nextSwapchainDrawable();
    bool makeSwapchain();
    void destroySwapchain(VkSwapchainKHR swapchain, std::vector<SwapchainImage>& images);
    VkSemaphore takeSemaphore();

    Ref<Device> m_device;
    PixelFormat m_pixelFormat = PixelFormat::BGRA8Unorm;
    bool m_framebufferOnly = true;
    double m_contentsScale = 1.0;
    size_t m_maximumDrawableCount = 3;

    // Small state that command buffers reach from the device's waiter thread.
    mutable std::mutex m_stateMutex;
    std::condition_variable m_slotFreed;
    Size m_drawableSize{0, 0, 1};
    std::vector<OffscreenSlot> m_slots;
    size_t m_nextSlot = 0;
    Ref<Texture> m_presentedTexture;
    uint64_t m_presentedCount = 0;
    HeldImage m_held;
    std::vector<VkSemaphore> m_freeSemaphores;
    std::vector<VkSemaphore> m_allSemaphores;
    std::atomic<bool> m_swapchainStale{false};

    // The swapchain, made and used only by the thread that asks for drawables.
    std::mutex m_swapchainMutex;
    VkSurfaceKHR m_surface = VK_NULL_HANDLE;
    VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
    VkExtent2D m_extent{0, 0};
    std::vector<SwapchainImage> m_images;
};

} // namespace vmtl
