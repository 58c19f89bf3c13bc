/*
 * Records copies of a rectangle of one texture slice into a buffer. The encoder writes straight
 * into the Vulkan command buffer it was given, so a copy runs at the place where it was encoded.
 * The arguments are checked before anything is recorded, and the image leaves kRestingLayout only
 * for the length of the copy. endEncoding has to be called exactly once, before the encoder is
 * released.
 */
#include "VulkanCommandBuffer.h"
#include "VulkanObjects.h"

namespace vmtl {

VulkanBlitCommandEncoder::VulkanBlitCommandEncoder(Ref<VulkanCommandBuffer> commandBuffer, VkCommandBuffer commands)
    : m_commandBuffer(std::move(commandBuffer)), m_commands(commands)
{
}

BlitCommandEncoder::~BlitCommandEncoder() = default;

VulkanBlitCommandEncoder::~VulkanBlitCommandEncoder()
{
    VMTL_REQUIRE(m_ended, "a blit command encoder was released without endEncoding");
}

void BlitCommandEncoder::copyFromTexture(Texture* source, size_t sourceSlice, size_t sourceLevel, Origin sourceOrigin,
                                         Size sourceSize, Buffer* destination, size_t destinationOffset,
                                         size_t destinationBytesPerRow, size_t destinationBytesPerImage)
{
    VulkanBlitCommandEncoder& self = static_cast<VulkanBlitCommandEncoder&>(*this);
    VMTL_REQUIRE(source && destination && vk(source)->image(), "copyFromTexture needs a texture and a buffer");
    VMTL_REQUIRE(sourceSlice < source->sliceCount() && sourceLevel == 0 && sourceOrigin.z == 0 && sourceSize.depth <= 1,
                 "copyFromTexture: the texture has no slice %zu or no level %zu", sourceSlice, sourceLevel);
    VMTL_REQUIRE(rangeFits(sourceOrigin.x, sourceSize.width, source->width())
                     && rangeFits(sourceOrigin.y, sourceSize.height, source->height()),
                 "copyFromTexture: the region of %zu x %zu pixels at (%zu, %zu) lies outside the %zu x %zu texture",
                 sourceSize.width, sourceSize.height, sourceOrigin.x, sourceOrigin.y, source->width(),
                 source->height());
    // An empty region passes the checks above and then records nothing. Leaving here also keeps
    // sourceSize.height - 1 below from wrapping round at a height of 0.
    if (sourceSize.width == 0 || sourceSize.height == 0 || sourceSize.depth == 0)
        return;
    // The region lies within the texture, so the bytes of one of its rows
    // are few enough to count; the caller's other numbers may be anything.
    size_t pixelBytes = bytesPerPixel(source->pixelFormat());
    size_t rowBytes = sourceSize.width * pixelBytes;
    // Vulkan wants the offset of a colour copy to be a multiple of the pixel size, and that of a
    // depth or stencil copy a multiple of 4. A colour format of 1 byte may thus start anywhere, a
    // depth format of 2 bytes only at every fourth byte.
    size_t alignment = pixelBytes % 4 == 0 || (vk(source)->aspects() & VK_IMAGE_ASPECT_COLOR_BIT) ? pixelBytes : 4;
    VMTL_REQUIRE(destinationBytesPerRow % pixelBytes == 0 && destinationBytesPerRow >= rowBytes,
                 "copyFromTexture: %zu bytes per row do not hold whole rows", destinationBytesPerRow);
    VMTL_REQUIRE(destinationOffset % alignment == 0, "copyFromTexture: offset %zu is not aligned to %zu",
                 destinationOffset, alignment);
    // The last row needs only its own pixels, not a whole stride. Three rows of 400 bytes at a
    // stride of 512 and an offset of 256 need 2 * 512 + 400 + 256 = 1680 bytes. An overflow in any
    // step makes counted false.
    size_t needed = 0;
    bool counted = checkedMultiply(destinationBytesPerRow, sourceSize.height - 1, needed)
        && checkedAdd(needed, rowBytes, needed) && checkedAdd(needed, destinationOffset, needed);
    VMTL_REQUIRE(counted && needed <= destination->length(),
                 "copyFromTexture: %zu rows of %zu bytes each at offset %zu do not fit a buffer of %zu",
                 sourceSize.height, destinationBytesPerRow, destinationOffset, destination->length());
    size_t imageBytes = 0;
    VMTL_REQUIRE(destinationBytesPerImage == 0
                     || (checkedMultiply(destinationBytesPerRow, sourceSize.height, imageBytes)
                         && destinationBytesPerImage >= imageBytes),
                 "copyFromTexture: %zu bytes per image are too few", destinationBytesPerImage);
    // Vulkan counts the rows' stride in pixels, in 32 bits; one row needs none.
    size_t rowLength = sourceSize.height == 1 ? 0 : destinationBytesPerRow / pixelBytes;
    VMTL_REQUIRE(rowLength <= UINT32_MAX, "copyFromTexture: %zu bytes per row are too many", destinationBytesPerRow);

    // This has to precede the transition below: for a drawable's image not yet prepared,
    // useTexture records the move into kRestingLayout, the layout the transition starts from.
    self.m_commandBuffer->useTexture(source);
    self.m_commandBuffer->use(destination);
    recordLayoutTransition(self.m_commands, vk(source)->image(), vk(source)->aspects(), kRestingLayout,
                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
    VkBufferImageCopy copy{};
    copy.bufferOffset = destinationOffset;
    copy.bufferRowLength = uint32_t(rowLength);
    copy.imageSubresource = {vk(source)->aspects(), 0, uint32_t(sourceSlice), 1};
    copy.imageOffset = {int32_t(sourceOrigin.x), int32_t(sourceOrigin.y), 0};
    copy.imageExtent = {uint32_t(sourceSize.width), uint32_t(sourceSize.height), 1};
    vkCmdCopyImageToBuffer(self.m_commands, vk(source)->image(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                           vk(destination)->buffer(), 1, &copy);
    // Later users of the texture, such as a render pass, name kRestingLayout as its layout, so it
    // has to be put back here.
    recordLayoutTransition(self.m_commands, vk(source)->image(), vk(source)->aspects(),
                           VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kRestingLayout);
}

void BlitCommandEncoder::endEncoding()
{
    VulkanBlitCommandEncoder& self = static_cast<VulkanBlitCommandEncoder&>(*this);
    VMTL_REQUIRE(!self.m_ended, "endEncoding twice");
    // The flag satisfies the destructor; encoderEnded tells the command buffer, which refuses a
    // new encoder or a commit while one is open.
    self.m_ended = true;
    self.m_commandBuffer->encoderEnded();
}

} // namespace vmtl
