#include "VmtlDrawable.h"

#include <atomic>

#include "VmtlLayer.h"
#include "VmtlTexture.h"

namespace vmtl {

namespace {
std::atomic<uint64_t> g_nextDrawableID{1};
}

Drawable::Drawable(Ref<Layer> layer, Ref<Texture> texture, uint32_t slot, bool swapchainImage,
                   VkSemaphore acquireSemaphore, bool prepared)
    : m_layer(std::move(layer)),
      m_texture(std::move(texture)),
      m_slot(slot),
      m_swapchainImage(swapchainImage),
      m_acquireSemaphore(acquireSemaphore),
      m_prepared(prepared),
      m_drawableID(g_nextDrawableID.fetch_add(1))
{
    m_texture->setDrawable(swapchainImage ? this : nullptr);
}

Drawable::~Drawable()
{
    if (m_swapchainImage)
        m_texture->setDrawable(nullptr);
    m_layer->drawableReleased(this, m_acquireSemaphore);
}

VkSemaphore Drawable::takeAcquireSemaphore()
{
    VkSemaphore semaphore = m_acquireSemaphore;
    m_acquireSemaphore = VK_NULL_HANDLE;
    return semaphore;
}

} // namespace vmtl
