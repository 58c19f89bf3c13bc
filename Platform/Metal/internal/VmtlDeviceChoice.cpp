/*
 * Creates the Vulkan instance and settles on one physical device and queue family, steered by
 * environment variables. choose runs createInstance first, because pickPhysicalDevice enumerates
 * through the instance; either one reports an Error and returns false when it fails. With
 * validation on, a debug messenger feeds onDebugMessage, which logs what it gets and adds
 * validation and performance messages to a list shared by the whole process. Device's static
 * functions read and clear that list under the same mutex.
 */
#include "VmtlDeviceChoice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "VmtlDevice.h"

namespace vmtl {

namespace {

// Needed because Vulkan calls the messenger on whichever thread made the offending call.
std::mutex g_messageMutex;
std::vector<std::string> g_validationMessages;

VKAPI_ATTR VkBool32 VKAPI_CALL onDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    // The severity bits grow with importance, so a plain comparison drops verbose and info
    // messages.
    if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
        return VK_FALSE;
    const char* message = data && data->pMessage ? data->pMessage : "(no message)";
    log(std::string("Vulkan: ") + message);
    // Messages of the general type alone are logged but not kept, so they do not show up in
    // validationMessages().
    if (types & (VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT)) {
        std::lock_guard<std::mutex> lock(g_messageMutex);
        g_validationMessages.emplace_back(message);
    }
    // VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would make it fail.
    return VK_FALSE;
}

// Used twice by createInstance: chained to the instance's own creation, and for the lasting
// messenger.
VkDebugUtilsMessengerCreateInfoEXT messengerInfo()
{
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT
        | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = onDebugMessage;
    return info;
}

std::string lowercase(std::string text)
{
    // tolower is undefined for negative values, which a plain char may have for bytes above 127,
    // hence the cast.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only the exact text "1" switches a flag on; "true", "0" and an unset variable all leave it off.
bool environmentFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

DeviceChoice::~DeviceChoice()
{
    // The messenger is a child of the instance and has to go first. Its destroy function belongs
    // to an extension, so it is looked up through the instance.
    if (messenger) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(instance, messenger, nullptr);
    }
    if (instance)
        vkDestroyInstance(instance, nullptr);
}

bool DeviceChoice::choose(Ref<Error>* error)
{
    return createInstance(environmentFlag("VISTRANE_VULKAN_VALIDATION"), error) && pickPhysicalDevice(error);
}

bool DeviceChoice::createInstance(bool validation, Ref<Error>* error)
{
    // Vulkan's usual pair of calls: the first gives the count, the second fills the array sized by
    // it.
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    auto has = [&](const char* name) {
        return std::any_of(available.begin(), available.end(),
                           [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
    };

    // The window systems' surfaces, for host views (Wayland's only in a
    // Wayland session: probing it elsewhere prints complaints).
    std::vector<const char*> extensions;
    // A surface extension that is not installed is left out rather than treated as a failure, so
    // an instance can still be made without a window system.
    for (const char* name : {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xcb_surface", "VK_KHR_xlib_surface"})
        if (has(name))
            extensions.push_back(name);
    if (std::getenv("WAYLAND_DISPLAY") && has("VK_KHR_wayland_surface"))
        extensions.push_back("VK_KHR_wayland_surface");
    std::vector<const char*> layers;
    if (validation) {
        const char* layer = "VK_LAYER_KHRONOS_validation";
        uint32_t layerCount = 0;
        vkEnumerateInstanceLayerProperties(&layerCount, nullptr);
        std::vector<VkLayerProperties> availableLayers(layerCount);
        vkEnumerateInstanceLayerProperties(&layerCount, availableLayers.data());
        bool found = std::any_of(availableLayers.begin(), availableLayers.end(),
                                 [&](const VkLayerProperties& p) { return std::strcmp(p.layerName, layer) == 0; });
        // Validation that was asked for but cannot run is an error, so that a run without messages
        // is not mistaken for one that was checked.
        if (!found || !has(VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
            Error::report(error, Error::NoDevice, "the Vulkan validation layer was asked for but is not installed");
            return false;
        }
        layers.push_back(layer);
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }

    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "Vistrane";
    application.pEngineName = "Vistrane";
    application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = uint32_t(layers.size());
    info.ppEnabledLayerNames = layers.data();
    VkDebugUtilsMessengerCreateInfoEXT messengerCreateInfo = messengerInfo();
    // The messenger itself can exist only after the instance does; chaining its settings here
    // covers the creation and destruction of the instance as well.
    if (validation)
        info.pNext = &messengerCreateInfo;
    VkResult result = vkCreateInstance(&info, nullptr, &instance);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::NoDevice, std::string("Vulkan is not available: ") + resultName(result));
        return false;
    }
    if (validation) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
        // Without the function the messenger is not created, and the instance is still used.
        if (create)
            create(instance, &messengerCreateInfo, nullptr, &messenger);
    }
    return true;
}

bool DeviceChoice::pickPhysicalDevice(Ref<Error>* error)
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());

    const char* wanted = std::getenv("VISTRANE_VULKAN_DEVICE");
    std::string wantedName = wanted ? lowercase(wanted) : std::string();
    // Below the lowest score, so that a device scoring 0 (matched by name, or of an unlisted type)
    // can still be picked.
    int bestScore = -1;
    for (VkPhysicalDevice candidate : devices) {
        VkPhysicalDeviceProperties candidateProperties;
        vkGetPhysicalDeviceProperties(candidate, &candidateProperties);
        // Checked before the features, since the Vulkan 1.3 structure queried next is only
        // meaningful for a device of that version.
        if (candidateProperties.apiVersion < VK_API_VERSION_1_3)
            continue;
        VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
        features12.pNext = &features13;
        VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        // One query fills the whole chain: features points to features12, which points to
        // features13.
        features.pNext = &features12;
        vkGetPhysicalDeviceFeatures2(candidate, &features);
        if (!features13.dynamicRendering || !features13.synchronization2 || !features12.timelineSemaphore)
            continue;

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
        int family = -1;
        // Takes the first family with graphics and stops there; family stays -1 when there is
        // none, and the device is skipped.
        for (uint32_t i = 0; i < familyCount && family < 0; ++i)
            if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
                family = int(i);
        if (family < 0)
            continue;

        int score = 0;
        // An empty variable counts as unset. A given name replaces the ranking by type: any part
        // of the device name matches, whatever the case, so "GPU 1" also finds "gpu 12".
        if (!wantedName.empty()) {
            if (lowercase(candidateProperties.deviceName).find(wantedName) == std::string::npos)
                continue;
        } else {
            switch (candidateProperties.deviceType) {
            case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
                score = 4;
                break;
            case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
                score = 3;
                break;
            case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
                score = 2;
                break;
            case VK_PHYSICAL_DEVICE_TYPE_CPU:
                score = 1;
                break;
            default:
                break;
            }
        }
        // Strictly greater, so the first device listed wins a tie: scores 3, 4, 4 pick the second.
        // Devices matched by name all score 0, so the first match stays.
        if (score > bestScore) {
            bestScore = score;
            physicalDevice = candidate;
            properties = candidateProperties;
            // Stored together with the device, because a family index means something only for the
            // device it was read from.
            queueFamily = uint32_t(family);
        }
    }
    if (!physicalDevice) {
        // wanted is not null in the second branch, as wantedName is filled only from it; the
        // message quotes the name as the user typed it.
        Error::report(error, Error::NoDevice,
                      wantedName.empty() ? std::string("no Vulkan 1.3 device with dynamic rendering")
                                         : "no Vulkan 1.3 device named \"" + std::string(wanted) + "\"");
        return false;
    }
    name = properties.deviceName;
    return true;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding
// messages.
std::vector<std::string> Device::validationMessages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    return g_validationMessages;
}

// The list is not kept per device: clearing it also drops messages caused by other devices in the
// process.
void Device::clearValidationMessages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    g_validationMessages.clear();
}

} // namespace vmtl
