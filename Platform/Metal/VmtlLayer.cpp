/*
 * Hands out a layer's drawables, either offscreen textures from a ring of slots or images of a
 * Vulkan swapchain, and shows the presented ones. A released offscreen drawable frees its slot; an
 * unpresented swapchain image is held for the next nextDrawable call. After a swapchain present, a
 * thread may acquire the next image early, and it is joined before the swapchain is used again.
 * Where both are needed, m_swapchainMutex is taken before m_stateMutex, which guards the slots,
 * the held image and the free semaphores. A new size or format marks the swapchain stale, and the
 * next nextDrawable call remakes it.
 */
#include "VulkanLayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "VulkanObjects.h"

namespace vmtl {

namespace {
// One second, after which an acquisition gives up with VK_TIMEOUT instead of blocking for good;
// nextOffscreenDrawable waits as long for a slot.
constexpr uint64_t kAcquireTimeout = 1000000000; // nanoseconds
}

Ref<Layer> Layer::layer() { return make<VulkanLayer>(); }

Layer::~Layer() = default;

// The prefetch thread uses the swapchain and writes m_prefetched, so it is joined first. The waits
// come before destruction because submitted work may still use the images and semaphores.
// m_allSemaphores lists the acquire semaphores whether they are free or not, so none has to be
// back in the free list by now.
VulkanLayer::~VulkanLayer()
{
    finishPrefetch();
    if (m_prefetched.valid && m_prefetched.acquireSemaphore && m_swapchain)
        vk(m_device)->waitQueueIdle();
    if (m_swapchain) {
        vk(m_device)->waitIdle();
        vk(m_device)->waitQueueIdle();
        destroySwapchain(m_swapchain, m_images);
    }
    for (VkSemaphore semaphore : m_allSemaphores)
        vkDestroySemaphore(vk(m_device)->vkDevice(), semaphore, nullptr);
}

void Layer::setDevice(Device* device)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    std::lock_guard<std::mutex> lock(self.m_swapchainMutex);
    // A swapchain belongs to the device that made it, so the device may change before the first
    // swapchain is made or after setSurface has destroyed it, but not in between.
    VMTL_REQUIRE(!self.m_swapchain || device == self.m_device.get(), "a layer with a swapchain keeps its device");
    self.m_device = device;
}

void Layer::setPixelFormat(PixelFormat format)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    VMTL_REQUIRE(format == PixelFormat::BGRA8Unorm || format == PixelFormat::RGBA8Unorm,
                 "a layer's pixel format is BGRA8Unorm or RGBA8Unorm");
    self.m_pixelFormat = format;
    // Swapchain images keep the format they were made with, so they have to be remade; offscreen
    // textures are checked against m_pixelFormat as each slot is handed out.
    self.m_swapchainStale = true;
}

void Layer::setDrawableSize(Size size)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    std::lock_guard<std::mutex> lock(self.m_stateMutex);
    // Setting the same size again keeps the swapchain. The comparison is with the size in use,
    // since makeSwapchain writes the extent it got into this same field.
    if (size.width != self.m_drawableSize.width || size.height != self.m_drawableSize.height)
        self.m_swapchainStale = true;
    self.m_drawableSize = Size{size.width, size.height, 1};
}

Size Layer::drawableSize() const
{
    const VulkanLayer& self = static_cast<const VulkanLayer&>(*this);
    std::lock_guard<std::mutex> lock(self.m_stateMutex);
    return self.m_drawableSize;
}

void Layer::setMaximumDrawableCount(size_t count)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    VMTL_REQUIRE(count == 2 || count == 3, "a layer has 2 or 3 drawables, not %zu", count);
    std::lock_guard<std::mutex> lock(self.m_stateMutex);
    // Offscreen slots follow the new count at the next nextDrawable call. A swapchain reads it
    // when it is made, so a change here does not remake an existing one.
    self.m_maximumDrawableCount = count;
}

// Checks that the device's queue family can present to the surface before anything changes, so a
// refusal leaves the old surface and swapchain in use. On success the old swapchain goes at once,
// and the new one is made by the next nextDrawable call.
bool Layer::setSurface(uint64_t surfaceHandle, Ref<Error>* error)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    VMTL_REQUIRE(self.m_device, "setSurface needs the layer's device");
    VMTL_REQUIRE(surfaceHandle, "setSurface: a null surface");
    auto surface = reinterpret_cast<VkSurfaceKHR>(surfaceHandle);
    // Stays false when the device has no swapchain support, so both cases end in the same error.
    VkBool32 supported = VK_FALSE;
    if (vk(self.m_device)->hasSwapchainSupport())
        vkGetPhysicalDeviceSurfaceSupportKHR(vk(self.m_device)->vkPhysicalDevice(),
                                             vk(self.m_device)->queueFamilyIndex(), surface, &supported);
    if (!supported) {
        Error::report(error, Error::NoDevice, self.m_device->name() + " cannot present to &self surface");
        return false;
    }
    std::lock_guard<std::mutex> lock(self.m_swapchainMutex);
    // A prefetched image belongs to the old swapchain: its thread must have ended, and its
    // semaphore be dealt with, before that swapchain is destroyed.
    self.dropPrefetched();
    if (self.m_swapchain) {
        vk(self.m_device)->waitIdle();
        vk(self.m_device)->waitQueueIdle();
        self.destroySwapchain(self.m_swapchain, self.m_images);
        self.m_swapchain = VK_NULL_HANDLE;
    }
    self.m_surface = surfaceHandle;
    self.m_swapchainStale = true;
    return true;
}

bool Layer::setX11Window(const char* displayName, uint32_t window, Ref<Error>* error)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    VMTL_REQUIRE(window, "setX11Window: no window");
    VMTL_REQUIRE(!self.m_surface, "setX11Window on a layer that presents to a window surface");
    std::string failure;
    // Opened before the lock is taken and swapped in on success, so a failed call leaves the
    // presenter in use untouched.
    std::unique_ptr<X11SharedImagePresenter> presenter = X11SharedImagePresenter::open(displayName, window, &failure);
    if (!presenter) {
        Error::report(error, Error::Unsupported, "no shared-memory images for the X11 window: " + failure);
        return false;
    }
    std::lock_guard<std::mutex> lock(self.m_x11Mutex);
    self.m_x11Presenter = std::move(presenter);
    // didPresent logs the first failure and then keeps quiet; a new window gets a first message of
    // its own.
    self.m_x11FailureLogged = false;
    self.m_presentsToX11 = true;
    return true;
}

bool Layer::presentsToX11Window() const { return static_cast<const VulkanLayer&>(*this).m_presentsToX11; }

Ref<Drawable> Layer::nextDrawable(Ref<Error>* error)
{
    VulkanLayer& self = static_cast<VulkanLayer&>(*this);
    if (!self.m_device) {
        Error::report(error, Error::NoDrawable, "a layer without a device has no drawable");
        return nullptr;
    }
    return isOffscreen() ? self.nextOffscreenDrawable(error) : self.nextSwapchainDrawable(error);
}

// Goes round the slots from m_nextSlot, waits for one that no drawable has, and reuses its texture
// when size and format still match. A new texture is made with the lock released; inUse, set
// before that, keeps other callers off the slot.
Ref<Drawable> VulkanLayer::nextOffscreenDrawable(Ref<Error>* error)
{
    std::unique_lock<std::mutex> lock(m_stateMutex);
    Size size = m_drawableSize;
    if (size.width == 0 || size.height == 0) {
        Error::report(error, Error::NoDrawable, "a layer of an empty size has no drawable");
        return nullptr;
    }
    while (m_slots.size() < m_maximumDrawableCount)
        m_slots.emplace_back();
    // Drawables know their slot by its index, so slots go from the back and none in use is
    // removed. Going from 3 to 2 while the last slot is in use, the third stays until a later call
    // finds it free.
    while (m_slots.size() > m_maximumDrawableCount && !m_slots.back().inUse)
        m_slots.pop_back();

    int slot = -1;
    auto findFree = [&] {
        // With three slots and m_nextSlot at 2, the order tried is 2, 0, 1. The size is read anew
        // on each try, since another caller may trim the slots during the wait; the modulo keeps
        // an older m_nextSlot in range.
        for (size_t i = 0; i < m_slots.size(); ++i) {
            size_t candidate = (m_nextSlot + i) % m_slots.size();
            if (!m_slots[candidate].inUse) {
                slot = int(candidate);
                return true;
            }
        }
        return false;
    };
    if (!m_slotFreed.wait_for(lock, std::chrono::seconds(1), findFree)) {
        Error::report(error, Error::NoDrawable, "no drawable came free within a second");
        return nullptr;
    }
    m_nextSlot = (size_t(slot) + 1) % m_slots.size();
    m_slots[slot].inUse = true;
    Ref<Texture> texture = m_slots[slot].texture;
    lock.unlock();

    if (!texture || texture->width() != size.width || texture->height() != size.height
        || texture->pixelFormat() != m_pixelFormat) {
        TextureDescriptor descriptor = TextureDescriptor::texture2DDescriptor(m_pixelFormat, size.width, size.height);
        descriptor.usage = TextureUsageRenderTarget | (m_framebufferOnly ? 0u : uint32_t(TextureUsageShaderRead));
        descriptor.storageMode = StorageMode::Private;
        texture = vk(m_device)->newTextureWithDescriptor(descriptor, error);
        // The index still holds after the unlocked stretch, because a slot in use is not trimmed.
        lock.lock();
        m_slots[slot].texture = texture;
        if (!texture) {
            m_slots[slot].inUse = false;
            return nullptr;
        }
        lock.unlock();
    }
    // No acquisition stands behind an offscreen image, so there is no semaphore to wait for.
    return make<VulkanDrawable>(Ref<Layer>(this), texture, uint32_t(slot), false, VK_NULL_HANDLE, true);
}

// Reuses a free semaphore or makes a new one. Each new one is also entered in m_allSemaphores, so
// that the destructor can destroy it even if it never returns to the free list. Takes
// m_stateMutex, so the caller must not hold it.
VkSemaphore VulkanLayer::takeSemaphore()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!m_freeSemaphores.empty()) {
        VkSemaphore semaphore = m_freeSemaphores.back();
        m_freeSemaphores.pop_back();
        return semaphore;
    }
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore semaphore = VK_NULL_HANDLE;
    VkResult result = vkCreateSemaphore(vk(m_device)->vkDevice(), &info, nullptr, &semaphore);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a semaphore: %s", resultName(result));
    m_allSemaphores.push_back(semaphore);
    return semaphore;
}

// For semaphores without a signal pending: vkAcquireNextImageKHR must be given an unsignalled one.
// The callers here pass those whose acquisition failed.
void VulkanLayer::recycleSemaphore(VkSemaphore semaphore)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_freeSemaphores.push_back(semaphore);
}

// Tries three sources in turn: the image held from an unpresented drawable, the one the prefetch
// thread acquired, then an acquisition of its own. The first two serve while the swapchain is
// current; otherwise their semaphores are retired or recycled and the swapchain is remade first.
Ref<Drawable> VulkanLayer::nextSwapchainDrawable(Ref<Error>* error)
{
    std::lock_guard<std::mutex> swapchainLock(m_swapchainMutex);
    // Joined before m_prefetched is read, and because two threads may not acquire from one
    // swapchain at the same time.
    finishPrefetch();
    HeldImage held;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Takes the held image and clears the member in one step under the lock, so the same image
        // cannot go out twice.
        std::swap(held, m_held);
    }
    if (held.valid && m_swapchain && !m_swapchainStale) {
        // The image was never presented, so it is still acquired: its unused semaphore and its
        // prepared state pass to the new drawable.
        Ref<Drawable> drawable = make<VulkanDrawable>(Ref<Layer>(this), m_images[held.index].texture, held.index, true,
                                                      held.acquireSemaphore, held.prepared);
        vk(drawable)->setPresentTarget(m_swapchain, m_images[held.index].presentSemaphore);
        return drawable;
    }
    if (m_prefetched.valid) {
        PrefetchedImage prefetched = m_prefetched;
        m_prefetched = PrefetchedImage();
        bool acquired = prefetched.result == VK_SUCCESS || prefetched.result == VK_SUBOPTIMAL_KHR;
        // A suboptimal result did deliver an image, but the stale mark set here makes the next
        // test fail, so that image is given up and its semaphore retired.
        if (prefetched.result == VK_SUBOPTIMAL_KHR || prefetched.result == VK_ERROR_OUT_OF_DATE_KHR)
            m_swapchainStale = true;
        if (acquired && prefetched.swapchain == m_swapchain && !m_swapchainStale) {
            Ref<Drawable> drawable = make<VulkanDrawable>(Ref<Layer>(this), m_images[prefetched.index].texture,
                                                          prefetched.index, true, prefetched.acquireSemaphore, false);
            vk(drawable)->setPresentTarget(m_swapchain, m_images[prefetched.index].presentSemaphore);
            return drawable;
        }
        if (acquired) {
            // Acquired from a swapchain about to go: its semaphore may still
            // be signalled, so it goes with the swapchain.
            retireAcquireSemaphore(prefetched.acquireSemaphore);
        } else {
            // A failed acquisition does not signal its semaphore, so it can be used again. After a
            // timeout the swapchain may still be good, and the loop below then waits anew.
            recycleSemaphore(prefetched.acquireSemaphore);
        }
    }
    if (!m_swapchain || m_swapchainStale) {
        // A held image gets this far when its swapchain is gone or stale. The semaphore is null if
        // it was taken from the drawable before the release.
        if (held.valid && held.acquireSemaphore)
            retireAcquireSemaphore(held.acquireSemaphore);
        if (!makeSwapchain(error))
            return nullptr;
    }

    // Two rounds at most: an out-of-date swapchain is remade once and tried again. A timeout or
    // another error ends the first round.
    for (int attempt = 0; attempt < 2; ++attempt) {
        VkSemaphore semaphore = takeSemaphore();
        uint32_t index = 0;
        VkResult result = vkAcquireNextImageKHR(vk(m_device)->vkDevice(), m_swapchain, kAcquireTimeout, semaphore,
                                                VK_NULL_HANDLE, &index);
        if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) {
            // Unlike a prefetched image, this one is used although the swapchain is suboptimal, as
            // it can still be presented; the remake waits for the next call.
            if (result == VK_SUBOPTIMAL_KHR)
                m_swapchainStale = true;
            Ref<Drawable> drawable =
                make<VulkanDrawable>(Ref<Layer>(this), m_images[index].texture, index, true, semaphore, false);
            vk(drawable)->setPresentTarget(m_swapchain, m_images[index].presentSemaphore);
            return drawable;
        }
        recycleSemaphore(semaphore);
        // The order of the tests matters: makeSwapchain runs after an out-of-date result in the
        // first round and in no other case. If it fails, no second message is added here.
        if (result != VK_ERROR_OUT_OF_DATE_KHR || attempt == 1 || !makeSwapchain(error)) {
            if (result == VK_TIMEOUT || result == VK_NOT_READY)
                Error::report(error, Error::NoDrawable, "no drawable came free within a second");
            else if (result != VK_ERROR_OUT_OF_DATE_KHR || attempt == 1)
                Error::report(error, Error::NoDrawable, std::string("no drawable: ") + resultName(result));
            return nullptr;
        }
    }
    return nullptr;
}

void VulkanLayer::retireAcquireSemaphore(VkSemaphore semaphore)
{
    // Its acquisition may still signal it: it goes once the queue is idle.
    vk(m_device)->waitQueueIdle();
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Taken off the list before it is destroyed, or the layer's destructor would destroy it a
    // second time.
    m_allSemaphores.erase(std::remove(m_allSemaphores.begin(), m_allSemaphores.end(), semaphore),
                          m_allSemaphores.end());
    vkDestroySemaphore(vk(m_device)->vkDevice(), semaphore, nullptr);
}

void VulkanLayer::dropPrefetched()
{
    finishPrefetch();
    if (!m_prefetched.valid)
        return;
    PrefetchedImage prefetched = m_prefetched;
    m_prefetched = PrefetchedImage();
    // These two results mean an image was acquired, so the semaphore has been or will be signalled
    // and cannot be reused; after other results it goes back to the free list.
    if (prefetched.result == VK_SUCCESS || prefetched.result == VK_SUBOPTIMAL_KHR)
        retireAcquireSemaphore(prefetched.acquireSemaphore);
    else
        recycleSemaphore(prefetched.acquireSemaphore);
}

// Acquires the next image on its own thread, so that the wait for the window system overlaps other
// work. The lock is tried, not waited for; when it is busy, nextSwapchainDrawable simply acquires
// for itself.
void VulkanLayer::startPrefetch()
{
    std::unique_lock<std::mutex> swapchainLock(m_swapchainMutex, std::try_to_lock);
    // Someone is at the swapchain (remaking it, acquiring): no prefetch.
    if (!swapchainLock.owns_lock() || m_prefetchThread.joinable() || m_prefetched.valid || !m_swapchain
        || m_swapchainStale)
        return;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // A held image goes out first, so one acquired now would lie unused and be withheld from
        // the window system.
        if (m_held.valid)
            return;
    }
    VkSemaphore semaphore = takeSemaphore();
    VkDevice device = vk(m_device)->vkDevice();
    VkSwapchainKHR swapchain = m_swapchain;
    // Reset before the thread starts; done afterwards, it could wipe out the true of a thread that
    // finished quickly.
    m_prefetchDone = false;
    // The thread takes no lock. That works because m_prefetched is read elsewhere only when no
    // thread is left to join, and because the handles it needs are captured by value. A failed or
    // timed-out acquisition is stored as well, for the reader to sort out by its result.
    m_prefetchThread = std::thread([this, device, swapchain, semaphore] {
        PrefetchedImage prefetched;
        prefetched.valid = true;
        prefetched.swapchain = swapchain;
        prefetched.acquireSemaphore = semaphore;
        prefetched.result =
            vkAcquireNextImageKHR(device, swapchain, kAcquireTimeout, semaphore, VK_NULL_HANDLE, &prefetched.index);
        m_prefetched = prefetched;
        m_prefetchDone = true;
    });
}

// Can block for as long as the acquisition does, up to kAcquireTimeout. The result stays in
// m_prefetched, and a second call returns at once, since a joined thread is no longer joinable.
void VulkanLayer::finishPrefetch()
{
    if (m_prefetchThread.joinable())
        m_prefetchThread.join();
}

// Tells whether nextDrawable is likely to go ahead without waiting, not whether it will succeed: a
// prefetch that ended in a timeout counts as ready, and so does having no prefetch at all.
bool Layer::isNextDrawableReady() const
{
    const VulkanLayer& self = static_cast<const VulkanLayer&>(*this);
    if (self.isOffscreen()) {
        std::lock_guard<std::mutex> lock(self.m_stateMutex);
        // nextOffscreenDrawable will add a slot, which is free from the start.
        if (self.m_slots.size() < self.m_maximumDrawableCount)
            return true;
        return std::any_of(self.m_slots.begin(), self.m_slots.end(), [](const auto& slot) { return !slot.inUse; });
    }
    return !self.m_prefetchThread.joinable() || self.m_prefetchDone.load();
}

// Fits the swapchain to what the surface allows at this moment and replaces the old one. The
// caller holds m_swapchainMutex but not m_stateMutex, which is locked in here. The waits come
// first because the old images and semaphores are destroyed below. A refusal before
// vkCreateSwapchainKHR leaves the old swapchain in place.
bool VulkanLayer::makeSwapchain(Ref<Error>* error)
{
    VkDevice device = vk(m_device)->vkDevice();
    VkPhysicalDevice physicalDevice = vk(m_device)->vkPhysicalDevice();
    vk(m_device)->waitIdle();
    vk(m_device)->waitQueueIdle();

    VkSurfaceCapabilitiesKHR capabilities;
    VkResult capabilitiesResult = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface(), &capabilities);
    if (capabilitiesResult != VK_SUCCESS) {
        Error::report(error, Error::Unsupported,
                      std::string("cannot read what the surface takes: ") + resultName(capabilitiesResult));
        return false;
    }
    VkExtent2D extent = capabilities.currentExtent;
    // This value means that the surface takes its size from the swapchain. The layer's size then
    // decides, within the limits: a width of 5000 against a maximum of 4096 gives 4096.
    if (extent.width == UINT32_MAX) {
        Size size = drawableSize();
        extent.width =
            std::clamp(uint32_t(size.width), capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
        extent.height =
            std::clamp(uint32_t(size.height), capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
    }
    // Vulkan allows no swapchain with an empty extent, and some window systems report one for a
    // minimised window.
    if (extent.width == 0 || extent.height == 0) {
        Error::report(error, Error::NoDrawable, "a window of an empty size has no drawable");
        return false;
    }

    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface(), &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface(), &count, formats.data());
    VkFormat wanted = vulkanFormat(m_pixelFormat);
    // No other format will do, since the textures below are made with m_pixelFormat and must agree
    // with their images.
    auto format = std::find_if(formats.begin(), formats.end(), [&](const VkSurfaceFormatKHR& f) {
        return f.format == wanted && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    });
    if (format == formats.end()) {
        Error::report(error, Error::Unsupported,
                      "the surface does not take pixel format " + std::to_string(unsigned(m_pixelFormat)));
        return false;
    }

    // A maxImageCount of 0 means no limit, hence the test. Three drawables with a minimum of 4
    // give 4 images; with a minimum of 2 and a maximum of 2 they give 2.
    uint32_t imageCount = std::max(capabilities.minImageCount, uint32_t(m_maximumDrawableCount));
    if (capabilities.maxImageCount)
        imageCount = std::min(imageCount, capabilities.maxImageCount);
    VkImageUsageFlags optional = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | (m_framebufferOnly ? 0 : VK_IMAGE_USAGE_SAMPLED_BIT);
    // Rendering to the image is required of each surface; copying from it and sampling it are
    // asked for just where the surface offers them, since an unsupported flag is invalid.
    VkImageUsageFlags usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (capabilities.supportedUsageFlags & optional);
    VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // Without opaque, the lowest mode on offer is taken: x & (~x + 1) keeps the lowest set bit, so
    // 1010 in binary gives 0010.
    if (!(capabilities.supportedCompositeAlpha & alpha))
        alpha = VkCompositeAlphaFlagBitsKHR(capabilities.supportedCompositeAlpha
                                            & (~capabilities.supportedCompositeAlpha + 1));

    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = surface();
    info.minImageCount = imageCount;
    info.imageFormat = format->format;
    info.imageColorSpace = format->colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = usage;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.compositeAlpha = alpha;
    info.presentMode = presentMode(physicalDevice);
    info.clipped = VK_TRUE;
    info.oldSwapchain = m_swapchain;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(device, &info, nullptr, &swapchain);
    // Passing the old swapchain as oldSwapchain retires it even if creation fails, so it is
    // destroyed in both cases. This also empties m_images for the new entries.
    if (m_swapchain) {
        destroySwapchain(m_swapchain, m_images);
        m_swapchain = VK_NULL_HANDLE;
    }
    if (result != VK_SUCCESS) {
        Error::report(error, Error::Unsupported, std::string("cannot create a swapchain: ") + resultName(result));
        return false;
    }

    // The count is asked for again, as Vulkan may make more images than minImageCount.
    vkGetSwapchainImagesKHR(device, swapchain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(device, swapchain, &count, images.data());
    uint32_t textureUsage =
        TextureUsageRenderTarget | (usage & VK_IMAGE_USAGE_SAMPLED_BIT ? uint32_t(TextureUsageShaderRead) : 0u);
    for (VkImage image : images) {
        SwapchainImage entry;
        entry.texture =
            make<VulkanTexture>(Ref<Device>(m_device), image, m_pixelFormat, extent.width, extent.height, textureUsage);
        VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        if (!vk(entry.texture)->initialize(error)
            || vkCreateSemaphore(device, &semaphoreInfo, nullptr, &entry.presentSemaphore) != VK_SUCCESS) {
            // The unfinished entry goes in too, so that destroySwapchain detaches its texture
            // along with the earlier ones; a semaphore that is still null is skipped there.
            m_images.push_back(entry);
            destroySwapchain(swapchain, m_images);
            return false;
        }
        m_images.push_back(entry);
    }
    m_swapchain = swapchain;
    m_extent = extent;
    m_swapchainStale = false;
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Records the size really obtained, which drawableSize then returns: 4096 in the clamped
    // example, not 5000.
    m_drawableSize = Size{extent.width, extent.height, 1};
    return true;
}

// The present mode. The host view paces its frames to the display itself
// (a timer on the display's refresh grid) and never waits for a
// presentation, so the mode only decides what a present costs and whether
// it may tear:
// - MAILBOX (preferred): the newest image replaces one still queued, shown
//   whole at the next refresh; a present never blocks, and an acquisition
//   waits only for an image that the window system still shows.
// - IMMEDIATE: shown at once, may tear; taken when there is no mailbox.
// - FIFO (every surface has it): a present queues behind the one before;
//   with the images all queued, acquiring the next waits for a refresh.
//
// Mesa's lavapipe (Debian 12, Mesa 22.3.6) offers all four modes on an X11
// surface, with at least three images (minImageCount 3, no maximum), which
// the three drawables of a layer match. Qt 6.4's window only hands us its
// VK_KHR_xcb_surface surface and takes no part in presenting. The driver's
// X11 code takes shared-memory images (MIT-SHM) for this software renderer
// only from a server that also offers DRI3 and Present; Xvfb offers MIT-SHM
// and Present but no DRI3, so there every present sends the image's bytes
// through the X connection (socket writes of width x height x 4 bytes per
// present, no shared segment made, in every mode), whether the surface is
// an xcb or an Xlib one, and no setting of the driver changes that. That is
// why a host view on X11 gives the layer its window (setX11Window) rather
// than a surface where the server can map our memory: the swapchain is the
// way for the servers that cannot. Mailbox at least never makes a present
// or an acquisition wait for the X server to show the image before.
VkPresentModeKHR VulkanLayer::presentMode(VkPhysicalDevice physicalDevice) const
{
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface(), &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface(), &count, modes.data());
    // The second call may return fewer modes than the first one counted.
    modes.resize(count);
    for (VkPresentModeKHR wanted : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR})
        if (std::find(modes.begin(), modes.end(), wanted) != modes.end())
            return wanted;
    return VK_PRESENT_MODE_FIFO_KHR;
}

// The caller has waited for the device, as images may still be in use otherwise. Drawables can
// outlive the swapchain, so their textures are detached before the images vanish with it;
// preparePresent and drawableReleased pass over a drawable whose texture has no image.
void VulkanLayer::destroySwapchain(VkSwapchainKHR swapchain, std::vector<SwapchainImage>& images)
{
    for (SwapchainImage& image : images) {
        vk(image.texture)->detachSwapchainImage();
        if (image.presentSemaphore)
            vkDestroySemaphore(vk(m_device)->vkDevice(), image.presentSemaphore, nullptr);
    }
    images.clear();
    vkDestroySwapchainKHR(vk(m_device)->vkDevice(), swapchain, nullptr);
}

// Adds a semaphore for the submission to signal and a present request that waits for the same one,
// so the image is shown after its commands are done. The drawable is marked as presented first,
// offscreen or not, which keeps drawableReleased from holding a swapchain image for reuse.
void VulkanLayer::preparePresent(Drawable* drawable, VulkanCommandBuffer::Submission& submission)
{
    vk(drawable)->setPresented();
    if (!vk(drawable)->isSwapchainImage() || !vk(drawable->texture())->image())
        return;
    VkSemaphoreSubmitInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    signal.semaphore = vk(drawable)->presentSemaphore();
    signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    submission.signals.push_back(signal);
    submission.presents.push_back(VulkanCommandBuffer::PresentRequest{
        this, vk(drawable)->swapchain(), vk(drawable)->slot(), vk(drawable)->presentSemaphore()});
}

void VulkanLayer::presentOnQueue(const VulkanCommandBuffer::PresentRequest& request, VkQueue queue)
{
    // The swapchain is not to be presented to while an acquisition from it
    // runs on another thread.
    vk(request.layer)->finishPrefetch();
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &request.waitSemaphore;
    info.swapchainCount = 1;
    info.pSwapchains = &request.swapchain;
    info.pImageIndices = &request.imageIndex;
    VkResult result = vkQueuePresentKHR(queue, &info);
    // Neither result is logged as a failure: the next nextDrawable call remakes the swapchain, and
    // the stale mark makes startPrefetch below do nothing.
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR)
        vk(request.layer)->m_swapchainStale = true;
    else if (result != VK_SUCCESS)
        log(std::string("presentation failed: ") + resultName(result));
    vk(request.layer)->startPrefetch();
}

// Returns the buffer through which an offscreen image reaches the X11 window, or null when there
// is nothing to copy. It is either the slot's segment shared with the X server or a plain buffer
// that the presenter copies from. The slot owns it, and didPresent later reads the same slot to
// see which kind it was.
Buffer* VulkanLayer::windowCopyBuffer(Drawable* drawable)
{
    if (!m_presentsToX11 || vk(drawable)->isSwapchainImage())
        return nullptr;
    Texture* texture = drawable->texture();
    // Four bytes per pixel in both formats a layer takes: 800 x 600 needs 1,920,000 bytes.
    size_t length = texture->width() * texture->height() * 4;
    size_t index = vk(drawable)->slot();
    // BGRA images go straight into the slot's shared segment where the
    // device can place a buffer there; RGBA ones need their bytes swapped
    // on the way, by the presenter's copy.
    if (texture->pixelFormat() == PixelFormat::BGRA8Unorm && vk(m_device)->canImportHostMemory()
        && !m_sharedSegmentsRefused) {
        std::lock_guard<std::mutex> x11Lock(m_x11Mutex);
        // Taken after m_x11Mutex. didPresent lets go of m_stateMutex before it locks m_x11Mutex,
        // so the two cannot deadlock; keep it that way.
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (index >= m_slots.size())
            return nullptr;
        OffscreenSlot& slot = m_slots[index];
        if (slot.windowCopyIsShared && slot.windowCopy && slot.windowCopy->length() < length)
            slot.windowCopy = nullptr; // its segment is about to move
        std::string failure;
        size_t segmentLength = 0;
        uint8_t* segment =
            m_x11Presenter->slotSegment(index, length, vk(m_device)->hostMemoryAlignment(), &segmentLength, &failure);
        Ref<Error> error;
        // The same address means that the segment has not moved, so the buffer already made over
        // it is kept instead of importing the memory for each frame.
        if (segment && slot.windowCopyIsShared && slot.windowCopy && slot.windowCopy->contents() == segment)
            return slot.windowCopy.get();
        Ref<Buffer> shared = segment ? vk(m_device)->newBufferOverHostMemory(segment, segmentLength, &error) : nullptr;
        if (shared) {
            slot.windowCopy = shared;
            slot.windowCopyIsShared = true;
            return shared.get();
        }
        // The copy on the processor serves from now on.
        m_sharedSegmentsRefused = true;
        // The error is null when there was no segment to import; the presenter's own text explains
        // that case.
        log("the graphics processor cannot copy into the X server's shared memory: "
            + (error ? error->localizedDescription() : failure));
        // Cleared so that the code below makes a plain buffer within this same call.
        slot.windowCopy = nullptr;
    }
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (index >= m_slots.size())
        return nullptr;
    OffscreenSlot& slot = m_slots[index];
    // A shared buffer left from a BGRA frame is replaced too: didPresent would send it through
    // presentSlot, which is not told to swap the bytes of an RGBA image.
    if (!slot.windowCopy || slot.windowCopyIsShared || slot.windowCopy->length() < length) {
        slot.windowCopy = m_device->newBufferWithLength(length, ResourceStorageModeShared);
        slot.windowCopyIsShared = false;
    }
    return slot.windowCopy.get();
}

// Gathers what it needs under m_stateMutex and shows the image under m_x11Mutex alone, so a slow X
// server does not hold up nextDrawable or a release. The Ref keeps the buffer alive once the first
// lock is gone.
void VulkanLayer::didPresent(Drawable* drawable)
{
    Ref<Buffer> windowCopy;
    bool shared = false;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        if (!vk(drawable)->isSwapchainImage()) {
            m_presentedTexture = drawable->texture();
            if (m_presentsToX11 && vk(drawable)->slot() < m_slots.size()) {
                windowCopy = m_slots[vk(drawable)->slot()].windowCopy;
                shared = m_slots[vk(drawable)->slot()].windowCopyIsShared;
            }
        }
        // Swapchain presents count as well, although they leave m_presentedTexture as it was.
        ++m_presentedCount;
    }
    if (!windowCopy)
        return;
    // The slot's copy is not written again before its drawable is
    // released, which is after this.
    Texture* texture = drawable->texture();
    std::lock_guard<std::mutex> lock(m_x11Mutex);
    std::string failure;
    bool shown = shared
        ? m_x11Presenter->presentSlot(vk(drawable)->slot(), uint32_t(texture->width()), uint32_t(texture->height()),
                                      &failure)
        : m_x11Presenter->present(static_cast<const uint8_t*>(windowCopy->contents()), texture->width() * 4,
                                  uint32_t(texture->width()), uint32_t(texture->height()),
                                  texture->pixelFormat() == PixelFormat::RGBA8Unorm, &failure);
    if (!shown && !m_x11FailureLogged) {
        m_x11FailureLogged = true;
        log("an image did not reach the X11 window: " + failure);
    }
}

// Called by the drawable's destructor, on whichever thread drops the last reference. An offscreen
// slot becomes free and wakes the callers waiting in nextOffscreenDrawable. A swapchain image that
// was not presented is still acquired, and is kept in m_held to be handed out again.
void VulkanLayer::drawableReleased(Drawable* drawable, VkSemaphore unusedAcquireSemaphore)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    if (!vk(drawable)->isSwapchainImage()) {
        if (vk(drawable)->slot() < m_slots.size())
            m_slots[vk(drawable)->slot()].inUse = false;
        m_slotFreed.notify_all();
        return;
    }
    // A semaphore whose acquisition nobody waited for may still be signalled:
    // it is not used again and goes with the layer.
    if (vk(drawable)->isPresented() || !vk(drawable->texture())->image())
        return;
    m_held = HeldImage{true, vk(drawable)->slot(), unusedAcquireSemaphore, vk(drawable)->isPrepared()};
}

// Null until an offscreen drawable has been presented. The texture stays with its slot, so a later
// frame may draw over it while the caller still has it.
Ref<Texture> Layer::presentedTexture() const
{
    const VulkanLayer& self = static_cast<const VulkanLayer&>(*this);
    std::lock_guard<std::mutex> lock(self.m_stateMutex);
    return self.m_presentedTexture;
}

uint64_t Layer::presentedCount() const
{
    const VulkanLayer& self = static_cast<const VulkanLayer&>(*this);
    std::lock_guard<std::mutex> lock(self.m_stateMutex);
    return self.m_presentedCount;
}

} // namespace vmtl
