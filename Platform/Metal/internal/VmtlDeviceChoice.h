// The choice of a device: the Vulkan instance, the physical device and the
// queue family a device of the layer is made on.
//
// What it guarantees, once choose() has returned true:
// - The instance is Vulkan 1.3 with the window systems' surface extensions
//   it found (Wayland's only in a Wayland session, since probing it
//   elsewhere prints complaints), and with the validation layer and its
//   messenger when VISTRANE_VULKAN_VALIDATION=1 (choose() fails when that
//   layer was asked for but is not installed).
// - The physical device has Vulkan 1.3 with dynamic rendering,
//   synchronization2 and timeline semaphores, and a queue family with
//   graphics; it is the one whose name contains VISTRANE_VULKAN_DEVICE
//   (case aside) when that is set, otherwise the first discrete, then
//   integrated, then virtual, then processor device.
// - Messages of the validation layer, warnings and errors, are printed and
//   kept for Device::validationMessages, including those written while the
//   instance goes away.
// - The messenger and instance are destroyed with this object, after
//   whatever was made on them.
#pragma once

#include <string>

#include "VmtlError.h"
#include "VmtlVulkan.h"

namespace vmtl {

struct DeviceChoice {
    DeviceChoice() = default;
    ~DeviceChoice();
    DeviceChoice(const DeviceChoice&) = delete;
    DeviceChoice& operator=(const DeviceChoice&) = delete;

    // False (with *error, NoDevice) when there is no usable device.
    bool choose(Ref<Error>* error);

    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceProperties properties{};
    uint32_t queueFamily = 0;
    std::string name;

private:
    bool createInstance(bool validation, Ref<Error>* error);
    bool pickPhysicalDevice(Ref<Error>* error);
};

} // namespace vmtl
