/*
 * Translates pixel formats into byte sizes, Vulkan formats and image aspects, records broad
 * barriers into command buffers, and ends the process with a message when the layer cannot go on.
 * The format functions are stateless lookups that have to agree: a new format needs an entry in
 * bytesPerPixel and vulkanFormat, and a depth or stencil one also in the predicates that
 * aspectMask asks. The barrier functions only record; nothing takes effect until the command
 * buffer is submitted.
 */
#include "VmtlTypes.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "VmtlVulkan.h"

namespace vmtl {

size_t bytesPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::R8Unorm:
        return 1;
    case PixelFormat::RG8Unorm:
        return 2;
    case PixelFormat::RGBA8Unorm:
        return 4;
    case PixelFormat::BGRA8Unorm:
        return 4;
    case PixelFormat::Depth32Float:
        return 4;
    case PixelFormat::Stencil8:
        return 1;
    case PixelFormat::Invalid:
        break;
    }
    // Invalid lands here, as would a number outside the enumeration; code that divides by the size
    // has to rule out 0 first.
    return 0;
}

bool isDepthFormat(PixelFormat format) { return format == PixelFormat::Depth32Float; }

bool isStencilFormat(PixelFormat format) { return format == PixelFormat::Stencil8; }

void fatal(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::fputs("vmtl: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    va_end(arguments);
    // abort need not flush open streams and runs no exit handlers, so the message is pushed out
    // here.
    std::fflush(stderr);
    std::abort();
}

const char* resultName(VkResult result)
{
    switch (result) {
#define VMTL_RESULT(name) \
    case name:            \
        return #name;
        VMTL_RESULT(VK_SUCCESS)
        VMTL_RESULT(VK_NOT_READY)
        VMTL_RESULT(VK_TIMEOUT)
        VMTL_RESULT(VK_INCOMPLETE)
        VMTL_RESULT(VK_SUBOPTIMAL_KHR)
        VMTL_RESULT(VK_ERROR_OUT_OF_HOST_MEMORY)
        VMTL_RESULT(VK_ERROR_OUT_OF_DEVICE_MEMORY)
        VMTL_RESULT(VK_ERROR_INITIALIZATION_FAILED)
        VMTL_RESULT(VK_ERROR_DEVICE_LOST)
        VMTL_RESULT(VK_ERROR_MEMORY_MAP_FAILED)
        VMTL_RESULT(VK_ERROR_LAYER_NOT_PRESENT)
        VMTL_RESULT(VK_ERROR_EXTENSION_NOT_PRESENT)
        VMTL_RESULT(VK_ERROR_FEATURE_NOT_PRESENT)
        VMTL_RESULT(VK_ERROR_INCOMPATIBLE_DRIVER)
        VMTL_RESULT(VK_ERROR_TOO_MANY_OBJECTS)
        VMTL_RESULT(VK_ERROR_FORMAT_NOT_SUPPORTED)
        VMTL_RESULT(VK_ERROR_SURFACE_LOST_KHR)
        VMTL_RESULT(VK_ERROR_OUT_OF_DATE_KHR)
        VMTL_RESULT(VK_ERROR_INVALID_SHADER_NV)
        VMTL_RESULT(VK_ERROR_OUT_OF_POOL_MEMORY)
        VMTL_RESULT(VK_ERROR_FRAGMENTED_POOL)
#undef VMTL_RESULT
    default:
        // Codes missing from the list end here too, so this text does not prove that the driver
        // returned VK_ERROR_UNKNOWN itself.
        return "VK_ERROR_UNKNOWN";
    }
}

VkFormat vulkanFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat::R8Unorm:
        return VK_FORMAT_R8_UNORM;
    case PixelFormat::RG8Unorm:
        return VK_FORMAT_R8G8_UNORM;
    case PixelFormat::RGBA8Unorm:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case PixelFormat::BGRA8Unorm:
        // Byte 0 holds blue and byte 2 red, the reverse of RGBA8Unorm; mixing up the two swaps
        // those channels without an error.
        return VK_FORMAT_B8G8R8A8_UNORM;
    case PixelFormat::Depth32Float:
        return VK_FORMAT_D32_SFLOAT;
    case PixelFormat::Stencil8:
        return VK_FORMAT_S8_UINT;
    case PixelFormat::Invalid:
        break;
    }
    return VK_FORMAT_UNDEFINED;
}

// Gives exactly one aspect, since no format here combines depth and stencil; Invalid falls through
// to colour.
VkImageAspectFlags aspectMask(PixelFormat format)
{
    if (isDepthFormat(format))
        return VK_IMAGE_ASPECT_DEPTH_BIT;
    if (isStencilFormat(format))
        return VK_IMAGE_ASPECT_STENCIL_BIT;
    return VK_IMAGE_ASPECT_COLOR_BIT;
}

void recordFullBarrier(VkCommandBuffer commandBuffer)
{
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    // Only writes need naming on this side: for earlier reads, waiting for their stages to finish
    // is enough.
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commandBuffer, &dependency);
}

// The caller has to know the image's current layout: from must match it, or be
// VK_IMAGE_LAYOUT_UNDEFINED, which lets the driver discard the pixels.
void recordLayoutTransition(VkCommandBuffer commandBuffer, VkImage image, VkImageAspectFlags aspects,
                            VkImageLayout from, VkImageLayout to)
{
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // Mipmap level 0 alone, but all array layers from 0 up, so an image with six layers changes
    // whole in one call.
    barrier.subresourceRange = {aspects, 0, 1, 0, VK_REMAINING_ARRAY_LAYERS};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commandBuffer, &dependency);
}

} // namespace vmtl
