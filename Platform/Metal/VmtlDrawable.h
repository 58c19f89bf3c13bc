// A drawable: one image of a layer, handed out by nextDrawable and shown when
// a command buffer presents it.
#pragma once

#include <cstdint>

#include "VmtlObject.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Layer;
class Texture;

class Drawable : public Object {
public:
    Texture* texture() const { return m_texture.get(); }
    Layer* layer() const { return m_layer.get(); }
    uint64_t drawableID() const { return m_drawableID; }

    // `slot` is the offscreen image's place or the swapchain image's index.
    Drawable(Ref<Layer> layer, Ref<Texture> texture, uint32_t slot, bool swapchainImage, VkSemaphore acquireSemaphore,
             bool prepared);
    ~Drawable() override;

    // Used by the layer's own classes.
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
    Ref<Layer> m_layer;
    Ref<Texture> m_texture;
    uint32_t m_slot;
    bool m_swapchainImage;
    VkSemaphore m_acquireSemaphore;
    bool m_prepared;
    bool m_presented = false;
    VkSwapchainKHR m_swapchain = VK_NULL_HANDLE;
    VkSemaphore m_presentSemaphore = VK_NULL_HANDLE;
    uint64_t m_drawableID;
};

} // namespace vmtl
