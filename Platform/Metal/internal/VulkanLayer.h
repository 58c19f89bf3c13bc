// The Vulkan side of a layer: its offscreen images, or the swapchain on the
// window surface it was given, and the semaphores that order acquisition,
// drawing and presentation. Layer's public operations, declared once in
// VmtlLayer.h, are defined on this side and reach this state.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "VmtlLayer.h"
#include "VmtlX11SharedImagePresenter.h"
#include "VulkanCommandBuffer.h"

namespace vmtl {

class VulkanLayer final : public Layer {
    friend class Layer;

public:
    VulkanLayer() = default;
    ~VulkanLayer() override;

    void preparePresent(Drawable* drawable, VulkanCommandBuffer::Submission& submission);
    // With an X11 window: the host-visible buffer that a presented drawable
    // of the layer's own is copied into for the window (made or grown to the
    // drawable's size); otherwise null.
    Buffer* windowCopyBuffer(Drawable* drawable);
    static void presentOnQueue(const VulkanCommandBuffer::PresentRequest& request, VkQueue queue);
    void didPresent(Drawable* drawable);
    void drawableReleased(Drawable* drawable, VkSemaphore unusedAcquireSemaphore);
    void recycleSemaphore(VkSemaphore semaphore);
    VkSurfaceKHR surface() const { return reinterpret_cast<VkSurfaceKHR>(m_surface); }
    // After a present: acquires the next image on a thread of its own, so
    // that the window system's part of an acquisition (a round trip to the
    // X server, which first finishes the image just presented) overlaps
    // the processor's work instead of blocking the next frame.
    void startPrefetch();
    // Waits for a prefetch under way (none: returns at once).
    void finishPrefetch();

private:
    struct OffscreenSlot {
        Ref<Texture> texture;
        bool inUse = false;
        Ref<Buffer> windowCopy; // with an X11 window: the pixels it gets
        // The copy lies in the presenter's segment for this slot: the
        // window takes it from there, with no copy on the processor.
        bool windowCopyIsShared = false;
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

    // An image acquired ahead of the frame that asks for it.
    struct PrefetchedImage {
        bool valid = false;
        VkResult result = VK_SUCCESS;
        uint32_t index = 0;
        VkSemaphore acquireSemaphore = VK_NULL_HANDLE;
        VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    };

    Ref<Drawable> nextOffscreenDrawable(Ref<Error>* error);
    Ref<Drawable> nextSwapchainDrawable(Ref<Error>* error);
    VkPresentModeKHR presentMode(VkPhysicalDevice physicalDevice) const;
    bool makeSwapchain(Ref<Error>* error);
    void destroySwapchain(VkSwapchainKHR swapchain, std::vector<SwapchainImage>& images);
    VkSemaphore takeSemaphore();
    // Destroys an acquisition's semaphore once the queue is idle.
    void retireAcquireSemaphore(VkSemaphore semaphore);
    // Finishes a prefetch and gives back what it acquired.
    void dropPrefetched();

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
    VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
    VkExtent2D m_extent{0, 0};
    std::vector<SwapchainImage> m_images;

    // The prefetch: its thread (joinable while one is under way or done and
    // not yet collected), whether it is done, and what it acquired. The
    // swapchain is left alone while it runs: whatever touches the swapchain
    // (acquiring, presenting, remaking, destroying) finishes it first.
    std::thread m_prefetchThread;
    std::atomic<bool> m_prefetchDone{false};
    PrefetchedImage m_prefetched;

    // The X11 window's presenter, used by the thread that completes frames.
    std::atomic<bool> m_presentsToX11{false};
    std::mutex m_x11Mutex;
    std::unique_ptr<X11SharedImagePresenter> m_x11Presenter;
    bool m_x11FailureLogged = false;
    // The device could not place a buffer in a shared segment: the
    // presenter copies the pixels instead.
    std::atomic<bool> m_sharedSegmentsRefused{false};
};

inline VulkanLayer* vk(Layer* object) { return static_cast<VulkanLayer*>(object); }

} // namespace vmtl
