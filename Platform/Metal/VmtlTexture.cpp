/*
 * Creates 2D and cube images with their memory and view, uploads pixels into them, and also wraps
 * images that belong to a swapchain. Which of the two a texture is depends on the constructor
 * used, and m_ownsImage then steers initialize, the destructor and uploads. A texture is usable
 * once initialize has succeeded. From then on an owned image rests in kRestingLayout between uses:
 * initialize brings it there, and an upload takes it out and puts it back within one internal
 * command buffer.
 */
#include "VmtlTexture.h"

#include <cstdio>
#include <cstring>

#include "VulkanCommandBuffer.h"
#include "VulkanDevice.h"
#include "VulkanObjects.h"

namespace vmtl {

Texture::Texture(Ref<Device> device, TextureType type, PixelFormat format, size_t width, size_t height, uint32_t usage,
                 StorageMode storageMode)
    : m_device(std::move(device)), m_type(type), m_format(format), m_width(width), m_height(height), m_usage(usage),
      m_storageMode(storageMode)
{
}

Texture::~Texture() = default;

// Only stores the description; the image, its memory and its view are made in initialize, which
// can report errors.
VulkanTexture::VulkanTexture(Ref<Device> device, const TextureDescriptor& descriptor)
    : Texture(std::move(device), descriptor.textureType, descriptor.pixelFormat, descriptor.width, descriptor.height,
              descriptor.usage, descriptor.storageMode),
      m_ownsImage(true)
{
}

// Wraps an image made elsewhere. It still needs initialize, which in this case creates nothing but
// the view.
VulkanTexture::VulkanTexture(Ref<Device> device, VkImage image, PixelFormat format, size_t width, size_t height,
                             uint32_t usage)
    : Texture(std::move(device), TextureType::Type2D, format, width, height, usage, StorageMode::Private),
      m_ownsImage(false), m_image(image)
{
}

// Destroys in the reverse order of creation: the view refers to the image, and the image to the
// memory. It also cleans up after an initialize that failed halfway, so the allocator's free has
// to accept memory that was never allocated.
VulkanTexture::~VulkanTexture()
{
    VkDevice device = vk(m_device)->vkDevice();
    if (m_view)
        vkDestroyImageView(device, m_view, nullptr);
    if (m_ownsImage) {
        if (m_image)
            vkDestroyImage(device, m_image, nullptr);
        vk(m_device)->allocator().free(m_memory);
    }
}

// The view spans mipmap level 0 and all slices. A cube view requires six of them, and an image
// created with the cube flag. The image must be bound to memory before this is called.
bool VulkanTexture::createView()
{
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = m_image;
    info.viewType = m_type == TextureType::TypeCube ? VK_IMAGE_VIEW_TYPE_CUBE : VK_IMAGE_VIEW_TYPE_2D;
    info.format = vulkanFormat(m_format);
    info.subresourceRange = {aspects(), 0, 1, 0, uint32_t(sliceCount())};
    return vkCreateImageView(vk(m_device)->vkDevice(), &info, nullptr, &m_view) == VK_SUCCESS;
}

// On failure it reports the reason, returns false and leaves whatever was already made to the
// destructor.
bool VulkanTexture::initialize(Ref<Error>* error)
{
    if (!m_ownsImage) {
        if (createView())
            return true;
        Error::report(error, Error::Internal, "cannot view a swapchain image");
        return false;
    }

    const VkPhysicalDeviceLimits& limits = vk(m_device)->properties().limits;
    // Rejecting sizes beyond the device's limit also makes the later casts to 32 bits lossless.
    if (m_format == PixelFormat::Invalid || m_width == 0 || m_height == 0 || m_width > limits.maxImageDimension2D
        || m_height > limits.maxImageDimension2D) {
        Error::report(error, Error::Unsupported,
                      "cannot make a texture of " + std::to_string(m_width) + " x " + std::to_string(m_height)
                          + " pixels in format " + std::to_string(unsigned(m_format)));
        return false;
    }

    bool cube = m_type == TextureType::TypeCube;
    if (cube && m_width != m_height) {
        Error::report(error, Error::Unsupported,
                      "cannot make a cube texture of " + std::to_string(m_width) + " x " + std::to_string(m_height)
                          + " pixels: its faces are square");
        return false;
    }

    VkFormat format = vulkanFormat(m_format);
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(vk(m_device)->vkPhysicalDevice(), format, &properties);
    VkFormatFeatureFlags features = properties.optimalTilingFeatures;
    // Unknown usage stands for both sampling and rendering. A cube texture therefore has to state
    // its usage, because the rendering half is refused below.
    uint32_t usage = m_usage == TextureUsageUnknown ? TextureUsageShaderRead | TextureUsageRenderTarget : m_usage;
    // Uploads need the image as a transfer destination whatever usage was asked for, so both
    // transfer bits are always set.
    VkImageUsageFlags vulkanUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    bool wantsSampling = usage & TextureUsageShaderRead;
    bool wantsRendering = usage & TextureUsageRenderTarget;
    // Depth and stencil formats are drawn to through a different kind of attachment, so another
    // feature bit decides whether the device supports it.
    VkFormatFeatureFlags attachment = isDepthFormat(m_format) || isStencilFormat(m_format)
        ? VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT
        : VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT;
    if (cube && wantsRendering) {
        Error::report(error, Error::Unsupported, "cube textures are sampled only, not rendered into");
        return false;
    }
    // Only the uses asked for are checked, against the features for optimal tiling, the tiling the
    // image is created with. A format that can be sampled but not rendered into thus still works
    // for a texture that is only read.
    if ((wantsSampling && !(features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT))
        || (wantsRendering && !(features & attachment))) {
        Error::report(error, Error::Unsupported,
                      "the device cannot use format " + std::to_string(unsigned(m_format)) + " for usage "
                          + std::to_string(m_usage));
        return false;
    }
    if (wantsSampling)
        vulkanUsage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (wantsRendering)
        vulkanUsage |= attachment == VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT
            ? VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT
            : VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;

    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    // Without this flag Vulkan does not allow a cube view of the image.
    info.flags = cube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {uint32_t(m_width), uint32_t(m_height), 1};
    info.mipLevels = 1;
    info.arrayLayers = uint32_t(sliceCount());
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = vulkanUsage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkDevice device = vk(m_device)->vkDevice();
    VkResult result = vkCreateImage(device, &info, nullptr, &m_image);
    if (result != VK_SUCCESS) {
        // Keeps the destructor from destroying a handle that was never created.
        m_image = VK_NULL_HANDLE;
        Error::report(error, Error::Internal, std::string("cannot create a texture: ") + resultName(result));
        return false;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, m_image, &requirements);
    result = vk(m_device)->allocator().allocate(requirements, MemoryAllocator::Kind::Image, 0,
                                                VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, m_memory);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::OutOfMemory,
                      "no memory for a texture of " + std::to_string(m_width) + " x " + std::to_string(m_height)
                          + " pixels: " + resultName(result));
        return false;
    }
    // The order is fixed: Vulkan needs memory bound to the image before a view of it is made, and
    // the short circuit skips the view if binding fails.
    if (vkBindImageMemory(device, m_image, m_memory.memory, m_memory.offset) != VK_SUCCESS || !createView()) {
        Error::report(error, Error::Internal, "cannot place a texture in its memory");
        return false;
    }

    // Bring the image into its resting layout before any command buffer
    // committed from now on can use it.
    Ref<VulkanCommandBuffer> setup = vk(m_device)->internalCommandBuffer();
    // Starting from the undefined layout lets the driver discard the old content, which is fine as
    // nothing has been written yet.
    recordLayoutTransition(vk(setup)->recording(), m_image, aspects(), VK_IMAGE_LAYOUT_UNDEFINED, kRestingLayout);
    vk(setup)->use(this);
    setup->commit();
    return true;
}

// The short form writes slice 0. The last argument is a parameter the full form ignores.
void Texture::replaceRegion(const Region& region, size_t mipmapLevel, const void* bytes, size_t bytesPerRow)
{
    replaceRegion(region, mipmapLevel, 0, bytes, bytesPerRow, 0);
}

// Checks the region, copies the rows into a staging buffer and records a copy from there into the
// image. The caller's bytes are read only during this call, so their memory may be reused as soon
// as it returns.
void Texture::replaceRegion(const Region& region, size_t mipmapLevel, size_t slice, const void* bytes,
                            size_t bytesPerRow, size_t)
{
    VulkanTexture* self = vk(this);
    VMTL_REQUIRE(vk(self)->ownsImage(), "replaceRegion on a drawable's texture");
    VMTL_REQUIRE(mipmapLevel == 0, "replaceRegion: the texture has no mipmap level %zu", mipmapLevel);
    VMTL_REQUIRE(slice < sliceCount(), "replaceRegion: the texture has no slice %zu", slice);
    VMTL_REQUIRE(rangeFits(region.origin.x, region.size.width, m_width)
                     && rangeFits(region.origin.y, region.size.height, m_height) && region.origin.z == 0
                     && region.size.depth <= 1,
                 "replaceRegion: the region of %zu x %zu pixels at (%zu, %zu, %zu) lies outside the %zu x %zu texture",
                 region.size.width, region.size.height, region.origin.x, region.origin.y, region.origin.z, m_width,
                 m_height);
    // An empty region is still checked against the texture's bounds, but then needs no bytes.
    // Leaving here also keeps the height - 1 below from wrapping around at 0.
    if (region.size.width == 0 || region.size.height == 0 || region.size.depth == 0)
        return;
    VMTL_REQUIRE(bytes, "replaceRegion: no bytes to copy from");
    // The region lies within the texture, so its bytes are few enough to count.
    size_t rowBytes = region.size.width * bytesPerPixel(m_format);
    size_t sourceBytes = 0;
    VMTL_REQUIRE(bytesPerRow >= rowBytes, "replaceRegion: %zu bytes per row are fewer than the %zu of a row",
                 bytesPerRow, rowBytes);
    // The last row needs only its pixels, not its padding. For 4 x 3 pixels of 4 bytes with 20
    // bytes per row, rowBytes is 16 and the source spans 20 * 2 + 16 = 56 bytes, not 60.
    VMTL_REQUIRE(checkedMultiply(bytesPerRow, region.size.height - 1, sourceBytes)
                     && checkedAdd(sourceBytes, rowBytes, sourceBytes),
                 "replaceRegion: %zu rows of %zu bytes each reach past the end of memory", region.size.height,
                 bytesPerRow);

    Ref<Buffer> staging = m_device->newBufferWithLength(rowBytes * region.size.height);
    VMTL_REQUIRE(staging, "replaceRegion: no memory for %zu bytes", rowBytes * region.size.height);
    auto* source = static_cast<const uint8_t*>(bytes);
    auto* target = static_cast<uint8_t*>(staging->contents());
    // Drops the padding between rows: in the example above the staging buffer holds 3 * 16 = 48
    // bytes, and row 1 moves from byte 20 to byte 16.
    for (size_t row = 0; row < region.size.height; ++row)
        std::memcpy(target + row * rowBytes, source + row * bytesPerRow, rowBytes);

    Ref<VulkanCommandBuffer> transfer = vk(m_device)->internalCommandBuffer();
    VkCommandBuffer commands = vk(transfer)->recording();
    // Names the real current layout and not the undefined one, so that pixels outside the region
    // keep their content.
    recordLayoutTransition(commands, vk(self)->image(), vk(self)->aspects(), kRestingLayout,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    // The row length and image height stay 0, which tells Vulkan that the buffer's rows are
    // tightly packed, as the loop above left them.
    VkBufferImageCopy copy{};
    copy.imageSubresource = {vk(self)->aspects(), 0, uint32_t(slice), 1};
    copy.imageOffset = {int32_t(region.origin.x), int32_t(region.origin.y), 0};
    copy.imageExtent = {uint32_t(region.size.width), uint32_t(region.size.height), 1};
    vkCmdCopyBufferToImage(commands, vk(staging)->buffer(), vk(self)->image(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &copy);
    // Later work expects the resting layout, so the image must return to it in the same command
    // buffer.
    recordLayoutTransition(commands, vk(self)->image(), vk(self)->aspects(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                           kRestingLayout);
    // Both resources are registered before the commit. The local reference to the staging buffer
    // ends with this call, while the copy may still be running.
    vk(transfer)->use(this);
    vk(transfer)->use(staging.get());
    transfer->commit();
}

// Lets go of an image that the swapchain owns: the view is destroyed, the image only forgotten.
// Clearing both handles leaves the destructor nothing to destroy. Call it only on a wrapped image,
// since an owned one would lose its handle before being destroyed.
void VulkanTexture::detachSwapchainImage()
{
    if (m_view)
        vkDestroyImageView(vk(m_device)->vkDevice(), m_view, nullptr);
    m_view = VK_NULL_HANDLE;
    m_image = VK_NULL_HANDLE;
}

} // namespace vmtl
