// Internal to the GPU layer: the Vulkan headers and the helpers every part of
// the implementation shares. Callers of the layer do not include it.
#pragma once

#include <vulkan/vulkan.h>

#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

// Misuse of the layer that Vulkan cannot survive: prints the message to
// standard error and aborts.
[[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define VMTL_REQUIRE(condition, ...)    \
    do {                                \
        if (!(condition))               \
            ::vmtl::fatal(__VA_ARGS__); \
    } while (0)

// Arithmetic on sizes a caller gives: false, instead of a wrapped result,
// when the exact value does not fit in size_t.
inline bool checkedAdd(size_t a, size_t b, size_t& sum) { return !__builtin_add_overflow(a, b, &sum); }
inline bool checkedMultiply(size_t a, size_t b, size_t& product) { return !__builtin_mul_overflow(a, b, &product); }
// Whether origin + length <= extent, for any origin and length.
inline bool rangeFits(size_t origin, size_t length, size_t extent)
{
    return length <= extent && origin <= extent - length;
}

// The name of a Vulkan result ("VK_ERROR_OUT_OF_DEVICE_MEMORY").
const char* resultName(VkResult result);

VkFormat vulkanFormat(PixelFormat format);
VkImageAspectFlags aspectMask(PixelFormat format);

// Every image of the layer rests in this layout between commands; copies
// move it to the transfer layouts and back around themselves.
constexpr VkImageLayout kRestingLayout = VK_IMAGE_LAYOUT_GENERAL;

// Records a barrier that orders every earlier command of the queue, with its
// memory writes, before every later one.
void recordFullBarrier(VkCommandBuffer commandBuffer);

// Records a layout transition of a whole image, ordered like recordFullBarrier.
void recordLayoutTransition(VkCommandBuffer commandBuffer, VkImage image, VkImageAspectFlags aspects,
                            VkImageLayout from, VkImageLayout to);

// The internal side of a public object: each internal header defines vk()
// for its public class, a static cast (the layer makes only its own
// subclasses), and this one reaches it through a reference.
template <class T> auto vk(const Ref<T>& object) -> decltype(vk(object.get())) { return vk(object.get()); }

} // namespace vmtl
