/*
 * Ties one image to its layer for the drawable's lifetime: a swapchain image's texture points back
 * at its drawable until the destructor undoes that and hands the slot, with any unused acquire
 * semaphore, back to the layer.
 */
#include "VmtlDrawable.h"

#include <atomic>

#include "VmtlTexture.h"
#include "VulkanLayer.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {
std::atomic<uint64_t> g_nextDrawableID{1};
}

Drawable::Drawable(Ref<Layer> layer, Ref<Texture> texture)
    : m_layer(std::move(layer)), m_texture(std::move(texture)), m_drawableID(g_nextDrawableID.fetch_add(1))
{
}

Drawable::~Drawable() = default;

VulkanDrawable::VulkanDrawable(Ref<Layer> layer, Ref<Texture> texture, uint32_t slot, bool swapchainImage,
                               VkSemaphore acquireSemaphore, bool prepared)
    : Drawable(std::move(layer), std::move(texture)), m_slot(slot), m_swapchainImage(swapchainImage),
      m_acquireSemaphore(acquireSemaphore), m_prepared(prepared)
{
    vk(m_texture)->setDrawable(swapchainImage ? this : nullptr);
}

VulkanDrawable::~VulkanDrawable()
{
    if (m_swapchainImage)
        vk(m_texture)->forgetDrawable(this);
    // m_layer is still valid here, as the base class releases it afterwards.
    vk(m_layer)->drawableReleased(this, m_acquireSemaphore);
}

// Hands the semaphore over once; a second call, or the destructor, finds null.
VkSemaphore VulkanDrawable::takeAcquireSemaphore()
{
    VkSemaphore semaphore = m_acquireSemaphore;
    m_acquireSemaphore = VK_NULL_HANDLE;
    return semaphore;
}

} // namespace vmtl
