#include "VmtlDevice.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "VmtlBuffer.h"
#include "VmtlCommandBuffer.h"
#include "VmtlCommandQueue.h"
#include "VmtlDepthStencilState.h"
#include "VmtlLibrary.h"
#include "VmtlRenderPipelineState.h"
#include "VmtlLayer.h"
#include "VmtlSamplerState.h"
#include "VmtlTexture.h"

// The default library, which the build packs from the layer's own functions.
#include "vmtl_default_library.h"

namespace vmtl {

namespace {

constexpr uint32_t kPageSetsPerPool = 64;
// Blocks start at multiples of the offset alignment, which Vulkan bounds by
// 256, and the largest block fits the largest span.
static_assert(Device::kParameterGrain % 256 == 0);
static_assert(kMaxParameterBytes <= Device::kMaxParameterSpanGrains * Device::kParameterGrain);
constexpr uint32_t kTextureSetsPerPool = 128;

std::mutex g_messageMutex;
std::vector<std::string> g_validationMessages;

VKAPI_ATTR VkBool32 VKAPI_CALL onDebugMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                              VkDebugUtilsMessageTypeFlagsEXT types,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void*)
{
    if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT)
        return VK_FALSE;
    const char* message = data && data->pMessage ? data->pMessage : "(no message)";
    std::fprintf(stderr, "vmtl: Vulkan: %s\n", message);
    if (types & (VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT)) {
        std::lock_guard<std::mutex> lock(g_messageMutex);
        g_validationMessages.emplace_back(message);
    }
    return VK_FALSE;
}

VkDebugUtilsMessengerCreateInfoEXT messengerInfo()
{
    VkDebugUtilsMessengerCreateInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT
        | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = onDebugMessage;
    return info;
}

std::string lowercase(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool environmentFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

// Waiter threads left behind by devices that went away on them: the process
// joins them as it exits, before the libraries' own exit handlers (the
// driver's among them) run, so that no device is still being taken apart
// inside the driver then.
std::mutex g_orphanMutex;
std::vector<std::thread> g_orphanWaiters;
bool g_exiting = false;

void joinOrphanWaiters()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(g_orphanMutex);
        g_exiting = true;
        threads.swap(g_orphanWaiters);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void adoptOrphanWaiter(std::thread thread)
{
    std::lock_guard<std::mutex> lock(g_orphanMutex);
    if (g_exiting) {
        thread.detach();
        return;
    }
    g_orphanWaiters.push_back(std::move(thread));
}

// Registered once a device has loaded the driver, so that it runs before the
// driver's exit handlers.
void joinOrphanWaitersAtExit()
{
    static const bool registered = std::atexit(joinOrphanWaiters) == 0;
    (void)registered;
}

} // namespace

// Completes command buffers in submission order on a thread of its own: runs
// their completed handlers, drops its reference to them (and so what they
// kept), and only then counts them as completed, so that whoever waits for
// them finds the waiter holding nothing of theirs. The device goes away on
// this thread only when nothing else holds it any more, which is when every
// reference left was one that finished work held; the waiter then outlives
// the device and the process joins it on exit.
//
// VISTRANE_VULKAN_RELEASE_DELAY_US makes the waiter pause that many
// microseconds before it drops a completed command buffer: tests widen the
// window between completion and release with it.
class CompletionWaiter {
public:
    struct Entry {
        uint64_t value = 0;
        Ref<CommandBuffer> commandBuffer;
    };

    CompletionWaiter(VkDevice device, VkSemaphore timeline) : m_device(device), m_timeline(timeline)
    {
        if (const char* delay = std::getenv("VISTRANE_VULKAN_RELEASE_DELAY_US"))
            m_releaseDelay = std::chrono::microseconds(std::strtoul(delay, nullptr, 10));
    }

    static void start(const std::shared_ptr<CompletionWaiter>& self)
    {
        self->m_thread = std::thread([self] { self->run(); });
        self->m_threadId = self->m_thread.get_id();
        joinOrphanWaitersAtExit();
    }

    void push(uint64_t value, CommandBuffer* commandBuffer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(Entry{value, Ref<CommandBuffer>(commandBuffer)});
        m_condition.notify_all();
    }

    // Waits until the graphics processor has finished the submission with
    // the value and, unless called from a completed handler, until its command
    // buffer has completed and the waiter has let go of it.
    void waitFor(uint64_t value)
    {
        VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
        info.semaphoreCount = 1;
        info.pSemaphores = &m_timeline;
        info.pValues = &value;
        vkWaitSemaphores(m_device, &info, UINT64_MAX);
        if (std::this_thread::get_id() == m_threadId)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_completedCondition.wait(lock, [&] { return m_completedValue >= value; });
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_condition.notify_all();
        }
        if (std::this_thread::get_id() == m_threadId)
            adoptOrphanWaiter(std::move(m_thread));
        else if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        for (;;) {
            Entry entry;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_condition.wait(lock, [&] { return m_stopping || !m_entries.empty(); });
                if (m_entries.empty())
                    return;
                entry = std::move(m_entries.front());
                m_entries.pop_front();
            }
            VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
            info.semaphoreCount = 1;
            info.pSemaphores = &m_timeline;
            info.pValues = &entry.value;
            VkResult result = vkWaitSemaphores(m_device, &info, UINT64_MAX);
            entry.commandBuffer->complete(result != VK_SUCCESS);
            if (m_releaseDelay.count())
                std::this_thread::sleep_for(m_releaseDelay);
            // Before the completion is told: a waiter may drop the last
            // references as soon as it hears of it. When the device goes here,
            // this object lives on through the thread's own reference.
            entry.commandBuffer = nullptr;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_completedValue = entry.value;
            m_completedCondition.notify_all();
        }
    }

    VkDevice m_device;
    VkSemaphore m_timeline;
    std::chrono::microseconds m_releaseDelay{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_completedCondition;
    std::deque<Entry> m_entries;
    uint64_t m_completedValue = 0;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

struct Device::Internals {
    std::shared_ptr<CompletionWaiter> waiter;
    MemoryAllocator::Allocation placeholderMemory;
};

Ref<Device> Device::systemDefaultDevice(Ref<Error>* error)
{
    Ref<Device> device(new Device());
    if (!device->initialize(error))
        return nullptr;
    return device;
}

Device::Device() : m_internals(std::make_unique<Internals>()) {}

bool Device::initialize(Ref<Error>* error)
{
    return createInstance(environmentFlag("VISTRANE_VULKAN_VALIDATION"), error) && pickPhysicalDevice(error)
        && createLogicalDevice(error) && createSharedObjects(error);
}

bool Device::createInstance(bool validation, Ref<Error>* error)
{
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
    VkDebugUtilsMessengerCreateInfoEXT messenger = messengerInfo();
    if (validation)
        info.pNext = &messenger;
    VkResult result = vkCreateInstance(&info, nullptr, &m_instance);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::NoDevice, std::string("Vulkan is not available: ") + resultName(result));
        return false;
    }
    if (validation) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(m_instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create)
            create(m_instance, &messenger, nullptr, &m_messenger);
    }
    return true;
}

bool Device::pickPhysicalDevice(Ref<Error>* error)
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(m_instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(m_instance, &count, devices.data());

    const char* wanted = std::getenv("VISTRANE_VULKAN_DEVICE");
    std::string wantedName = wanted ? lowercase(wanted) : std::string();
    int bestScore = -1;
    for (VkPhysicalDevice candidate : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(candidate, &properties);
        if (properties.apiVersion < VK_API_VERSION_1_3)
            continue;
        VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
        features12.pNext = &features13;
        VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        features.pNext = &features12;
        vkGetPhysicalDeviceFeatures2(candidate, &features);
        if (!features13.dynamicRendering || !features13.synchronization2 || !features12.timelineSemaphore)
            continue;

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
        int family = -1;
        for (uint32_t i = 0; i < familyCount && family < 0; ++i)
            if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
                family = int(i);
        if (family < 0)
            continue;

        int score = 0;
        if (!wantedName.empty()) {
            if (lowercase(properties.deviceName).find(wantedName) == std::string::npos)
                continue;
        } else {
            switch (properties.deviceType) {
            case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: score = 4; break;
            case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: score = 3; break;
            case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: score = 2; break;
            case VK_PHYSICAL_DEVICE_TYPE_CPU: score = 1; break;
            default: break;
            }
        }
        if (score > bestScore) {
            bestScore = score;
            m_physicalDevice = candidate;
            m_properties = properties;
            m_queueFamily = uint32_t(family);
        }
    }
    if (!m_physicalDevice) {
        Error::report(error, Error::NoDevice,
                      wantedName.empty() ? std::string("no Vulkan 1.3 device with dynamic rendering")
                                         : "no Vulkan 1.3 device named \"" + std::string(wanted) + "\"");
        return false;
    }
    m_name = m_properties.deviceName;
    return true;
}

bool Device::createLogicalDevice(Ref<Error>* error)
{
    uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(m_physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateDeviceExtensionProperties(m_physicalDevice, nullptr, &count, available.data());
    std::vector<const char*> extensions;
    for (const VkExtensionProperties& extension : available)
        if (std::strcmp(extension.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0)
            m_hasSwapchain = true;
    if (m_hasSwapchain)
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = m_queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;

    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.dynamicRendering = VK_TRUE;
    features13.synchronization2 = VK_TRUE;
    VkPhysicalDeviceVulkan12Features features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    features12.timelineSemaphore = VK_TRUE;
    features12.pNext = &features13;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &features12;

    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    VkResult result = vkCreateDevice(m_physicalDevice, &info, nullptr, &m_device);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::NoDevice, std::string("cannot open ") + m_name + ": " + resultName(result));
        return false;
    }
    vkGetDeviceQueue(m_device, m_queueFamily, 0, &m_queue);

    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(m_physicalDevice, &memory);
    m_allocator = std::make_unique<MemoryAllocator>(m_device, memory);
    m_parameterAlignment = std::max<VkDeviceSize>(m_properties.limits.minUniformBufferOffsetAlignment, 16);
    return true;
}

bool Device::createSharedObjects(Ref<Error>* error)
{
    auto fail = [&](const char* what, VkResult result) {
        Error::report(error, Error::Internal, std::string(what) + ": " + resultName(result));
        return false;
    };

    VkDescriptorSetLayoutBinding parameter{};
    parameter.binding = 0;
    parameter.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    parameter.descriptorCount = 1;
    parameter.stageFlags = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo parameterInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    parameterInfo.bindingCount = 1;
    parameterInfo.pBindings = &parameter;
    VkResult result = vkCreateDescriptorSetLayout(m_device, &parameterInfo, nullptr, &m_parameterSetLayout);
    if (result != VK_SUCCESS)
        return fail("cannot create the parameter layout", result);

    VkDescriptorSetLayoutBinding textures[kMaxFragmentTextures + kMaxFragmentSamplers]{};
    for (uint32_t i = 0; i < kMaxFragmentTextures + kMaxFragmentSamplers; ++i) {
        textures[i].binding = i;
        textures[i].descriptorType = i < kMaxFragmentTextures ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLER;
        textures[i].descriptorCount = 1;
        textures[i].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    VkDescriptorSetLayoutCreateInfo textureInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    textureInfo.bindingCount = kMaxFragmentTextures + kMaxFragmentSamplers;
    textureInfo.pBindings = textures;
    result = vkCreateDescriptorSetLayout(m_device, &textureInfo, nullptr, &m_textureSetLayout);
    if (result != VK_SUCCESS)
        return fail("cannot create the texture layout", result);

    VkDescriptorSetLayout sets[] = {m_parameterSetLayout, m_parameterSetLayout, m_textureSetLayout};
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 3;
    layoutInfo.pSetLayouts = sets;
    result = vkCreatePipelineLayout(m_device, &layoutInfo, nullptr, &m_pipelineLayout);
    if (result != VK_SUCCESS)
        return fail("cannot create the pipeline layout", result);

    VkPipelineCacheCreateInfo cacheInfo{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    result = vkCreatePipelineCache(m_device, &cacheInfo, nullptr, &m_pipelineCache);
    if (result != VK_SUCCESS)
        return fail("cannot create the pipeline cache", result);

    VkSemaphoreTypeCreateInfo timelineType{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    timelineType.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    semaphoreInfo.pNext = &timelineType;
    result = vkCreateSemaphore(m_device, &semaphoreInfo, nullptr, &m_timeline);
    if (result != VK_SUCCESS)
        return fail("cannot create the timeline semaphore", result);
    m_internals->waiter = std::make_shared<CompletionWaiter>(m_device, m_timeline);
    CompletionWaiter::start(m_internals->waiter);

    // What unbound texture and sampler slots read: transparent black.
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    imageInfo.extent = {1, 1, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    result = vkCreateImage(m_device, &imageInfo, nullptr, &m_placeholderImage);
    if (result != VK_SUCCESS)
        return fail("cannot create the placeholder texture", result);
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(m_device, m_placeholderImage, &requirements);
    result = m_allocator->allocate(requirements, MemoryAllocator::Kind::Image, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                   m_internals->placeholderMemory);
    if (result == VK_SUCCESS)
        result = vkBindImageMemory(m_device, m_placeholderImage, m_internals->placeholderMemory.memory,
                                   m_internals->placeholderMemory.offset);
    if (result != VK_SUCCESS)
        return fail("cannot place the placeholder texture", result);
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = m_placeholderImage;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    result = vkCreateImageView(m_device, &viewInfo, nullptr, &m_placeholderView);
    if (result != VK_SUCCESS)
        return fail("cannot view the placeholder texture", result);
    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    result = vkCreateSampler(m_device, &samplerInfo, nullptr, &m_placeholderSampler);
    if (result != VK_SUCCESS)
        return fail("cannot create the placeholder sampler", result);

    Ref<CommandBuffer> setup = internalCommandBuffer();
    VkCommandBuffer commands = setup->recording();
    recordLayoutTransition(commands, m_placeholderImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                           kRestingLayout);
    VkClearColorValue black{};
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(commands, m_placeholderImage, kRestingLayout, &black, 1, &range);
    setup->commit();
    return true;
}

Device::~Device()
{
    if (m_device) {
        waitIdle();
        vkDeviceWaitIdle(m_device);
    }
    if (m_internals->waiter)
        m_internals->waiter->stop();
    if (m_device) {
        for (const Recording& recording : m_allRecordings)
            vkDestroyCommandPool(m_device, recording.pool, nullptr);
        for (auto& page : m_parameterPages)
            destroyParameterPage(page.get());
        for (VkDescriptorPool pool : m_pageDescriptorPools)
            vkDestroyDescriptorPool(m_device, pool, nullptr);
        for (VkDescriptorPool pool : m_allTexturePools)
            vkDestroyDescriptorPool(m_device, pool, nullptr);
        vkDestroySampler(m_device, m_placeholderSampler, nullptr);
        vkDestroyImageView(m_device, m_placeholderView, nullptr);
        vkDestroyImage(m_device, m_placeholderImage, nullptr);
        m_allocator->free(m_internals->placeholderMemory);
        vkDestroySemaphore(m_device, m_timeline, nullptr);
        vkDestroyPipelineCache(m_device, m_pipelineCache, nullptr);
        vkDestroyPipelineLayout(m_device, m_pipelineLayout, nullptr);
        vkDestroyDescriptorSetLayout(m_device, m_textureSetLayout, nullptr);
        vkDestroyDescriptorSetLayout(m_device, m_parameterSetLayout, nullptr);
        m_allocator.reset();
        vkDestroyDevice(m_device, nullptr);
    }
    if (m_messenger) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(m_instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(m_instance, m_messenger, nullptr);
    }
    if (m_instance)
        vkDestroyInstance(m_instance, nullptr);
}

Ref<CommandQueue> Device::newCommandQueue()
{
    return make<CommandQueue>(Ref<Device>(this));
}

Ref<Texture> Device::newTextureWithDescriptor(const TextureDescriptor& descriptor)
{
    Ref<Texture> texture = make<Texture>(Ref<Device>(this), descriptor);
    if (!texture->initialize())
        return nullptr;
    return texture;
}

Ref<Buffer> Device::newBufferWithLength(size_t length, ResourceOptions)
{
    Ref<Buffer> buffer = make<Buffer>(Ref<Device>(this), length);
    if (!buffer->initialize())
        return nullptr;
    return buffer;
}

Ref<Buffer> Device::newBufferWithBytes(const void* bytes, size_t length, ResourceOptions options)
{
    VMTL_REQUIRE(bytes || length == 0, "newBufferWithBytes: null bytes for a buffer of %zu bytes", length);
    Ref<Buffer> buffer = newBufferWithLength(length, options);
    if (buffer && length)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

Ref<SamplerState> Device::newSamplerStateWithDescriptor(const SamplerDescriptor& descriptor)
{
    Ref<SamplerState> sampler = make<SamplerState>(Ref<Device>(this), descriptor);
    if (!sampler->initialize())
        return nullptr;
    return sampler;
}

Ref<Library> Device::newDefaultLibrary()
{
    return newLibraryWithData(vmtl_default_library, vmtl_default_library_size);
}

Ref<Library> Device::newLibraryWithData(const void* bytes, size_t length, Ref<Error>* error)
{
    Ref<Library> library = make<Library>(Ref<Device>(this));
    if (!library->load(bytes, length, error))
        return nullptr;
    return library;
}

Ref<RenderPipelineState> Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor,
                                                                      Ref<Error>* error)
{
    if (descriptor.rasterSampleCount != 1) {
        Error::report(error, Error::InvalidPipeline, "render pipelines take one sample per pixel");
        return nullptr;
    }
    Ref<RenderPipelineState> state = make<RenderPipelineState>(Ref<Device>(this), descriptor);
    if (!state->initialize(error))
        return nullptr;
    return state;
}

Ref<DepthStencilState> Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor)
{
    return make<DepthStencilState>(Ref<Device>(this), descriptor);
}

uint64_t Device::allocationCount() const
{
    return m_allocator->allocationCount();
}

uint64_t Device::deviceMemoryCount() const
{
    return m_allocator->deviceMemoryCount();
}

std::vector<std::string> Device::validationMessages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    return g_validationMessages;
}

void Device::clearValidationMessages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    g_validationMessages.clear();
}

Device::Recording Device::acquireRecording()
{
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (!m_freeRecordings.empty()) {
            Recording recording = m_freeRecordings.back();
            m_freeRecordings.pop_back();
            return recording;
        }
    }
    Recording recording;
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = m_queueFamily;
    VkResult result = vkCreateCommandPool(m_device, &poolInfo, nullptr, &recording.pool);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a command pool: %s", resultName(result));
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = recording.pool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(m_device, &allocateInfo, &recording.commandBuffer);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot allocate a command buffer: %s", resultName(result));
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_allRecordings.push_back(recording);
    return recording;
}

void Device::recycleRecording(const Recording& recording)
{
    vkResetCommandPool(m_device, recording.pool, 0);
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_freeRecordings.push_back(recording);
}

Device::ParameterPage* Device::createParameterPage()
{
    auto page = std::make_unique<ParameterPage>();
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // A block may start anywhere in the page and reads up to the limit on.
    bufferInfo.size = kParameterPageGrains * kParameterGrain + kMaxParameterBytes;
    bufferInfo.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    VkResult result = vkCreateBuffer(m_device, &bufferInfo, nullptr, &page->buffer);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a parameter page: %s", resultName(result));
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_device, page->buffer, &requirements);
    result = m_allocator->allocate(requirements, MemoryAllocator::Kind::Buffer,
                                   VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                   VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, page->allocation);
    VMTL_REQUIRE(result == VK_SUCCESS, "no memory for a parameter page: %s", resultName(result));
    vkBindBufferMemory(m_device, page->buffer, page->allocation.memory, page->allocation.offset);

    if (!m_freeParameterSets.empty()) {
        page->set = m_freeParameterSets.back();
        m_freeParameterSets.pop_back();
    } else {
        if (m_pageSetsLeft == 0) {
            VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kPageSetsPerPool};
            VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            poolInfo.maxSets = kPageSetsPerPool;
            poolInfo.poolSizeCount = 1;
            poolInfo.pPoolSizes = &size;
            VkDescriptorPool pool;
            result = vkCreateDescriptorPool(m_device, &poolInfo, nullptr, &pool);
            VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a descriptor pool: %s", resultName(result));
            m_pageDescriptorPools.push_back(pool);
            m_pageSetsLeft = kPageSetsPerPool;
        }
        VkDescriptorSetAllocateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        setInfo.descriptorPool = m_pageDescriptorPools.back();
        setInfo.descriptorSetCount = 1;
        setInfo.pSetLayouts = &m_parameterSetLayout;
        result = vkAllocateDescriptorSets(m_device, &setInfo, &page->set);
        VMTL_REQUIRE(result == VK_SUCCESS, "cannot allocate a descriptor set: %s", resultName(result));
        --m_pageSetsLeft;
    }

    // The set of a page that went back is no longer in use by any work.
    VkDescriptorBufferInfo bufferDescriptor{page->buffer, 0, kMaxParameterBytes};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = page->set;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    write.pBufferInfo = &bufferDescriptor;
    vkUpdateDescriptorSets(m_device, 1, &write, 0, nullptr);

    m_parameterPages.push_back(std::move(page));
    return m_parameterPages.back().get();
}

void Device::destroyParameterPage(ParameterPage* page)
{
    vkDestroyBuffer(m_device, page->buffer, nullptr);
    m_allocator->free(page->allocation);
    m_freeParameterSets.push_back(page->set);
}

namespace {

// Finds `grains` free grains (a power of two) starting at a multiple of their
// count, and marks them used.
bool takeGrains(Device::ParameterPage& page, uint32_t grains, uint32_t& first)
{
    constexpr uint32_t kWords = Device::kParameterPageGrains / 64;
    if (grains >= 64) {
        uint32_t words = grains / 64;
        for (uint32_t start = 0; start < kWords; start += words) {
            if (std::all_of(page.usedGrains + start, page.usedGrains + start + words,
                            [](uint64_t word) { return word == 0; })) {
                std::fill(page.usedGrains + start, page.usedGrains + start + words, ~uint64_t(0));
                first = start * 64;
                return true;
            }
        }
        return false;
    }
    uint64_t mask = (uint64_t(1) << grains) - 1;
    for (uint32_t word = 0; word < kWords; ++word) {
        if (page.usedGrains[word] == ~uint64_t(0))
            continue;
        for (uint32_t bit = 0; bit < 64; bit += grains) {
            if (!(page.usedGrains[word] & (mask << bit))) {
                page.usedGrains[word] |= mask << bit;
                first = word * 64 + bit;
                return true;
            }
        }
    }
    return false;
}

void giveBackGrains(Device::ParameterPage& page, uint32_t first, uint32_t grains)
{
    if (grains >= 64) {
        std::fill(page.usedGrains + first / 64, page.usedGrains + (first + grains) / 64, uint64_t(0));
        return;
    }
    page.usedGrains[first / 64] &= ~(((uint64_t(1) << grains) - 1) << (first % 64));
}

} // namespace

Device::ParameterSpan Device::acquireParameterSpan(uint32_t grains)
{
    VMTL_REQUIRE(grains >= 1 && grains <= kMaxParameterSpanGrains && (grains & (grains - 1)) == 0,
                 "a parameter span of %u grains", grains);
    std::lock_guard<std::mutex> lock(m_poolMutex);
    ParameterSpan span;
    span.grains = grains;
    // Pages in use first, so that empty ones can go back.
    for (bool empty : {false, true}) {
        for (const auto& page : m_parameterPages) {
            if ((page->grainsInUse == 0) != empty || kParameterPageGrains - page->grainsInUse < grains)
                continue;
            if (takeGrains(*page, grains, span.firstGrain)) {
                if (empty)
                    --m_emptyParameterPages;
                page->grainsInUse += grains;
                span.page = page.get();
                return span;
            }
        }
    }
    span.page = createParameterPage();
    takeGrains(*span.page, grains, span.firstGrain);
    span.page->grainsInUse = grains;
    return span;
}

void Device::releaseParameterSpans(const std::vector<ParameterSpan>& spans)
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    for (const ParameterSpan& span : spans) {
        giveBackGrains(*span.page, span.firstGrain, span.grains);
        span.page->grainsInUse -= span.grains;
        if (span.page->grainsInUse == 0)
            ++m_emptyParameterPages;
    }
    for (size_t i = m_parameterPages.size(); i-- > 0 && m_emptyParameterPages > kParameterPagesKept;) {
        if (m_parameterPages[i]->grainsInUse)
            continue;
        destroyParameterPage(m_parameterPages[i].get());
        m_parameterPages.erase(m_parameterPages.begin() + std::ptrdiff_t(i));
        --m_emptyParameterPages;
    }
}

VkDescriptorPool Device::acquireDescriptorPool()
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (!m_freeTexturePools.empty()) {
        VkDescriptorPool pool = m_freeTexturePools.back();
        m_freeTexturePools.pop_back();
        return pool;
    }
    VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kTextureSetsPerPool * uint32_t(kMaxFragmentTextures)},
        {VK_DESCRIPTOR_TYPE_SAMPLER, kTextureSetsPerPool * uint32_t(kMaxFragmentSamplers)},
    };
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    poolInfo.maxSets = kTextureSetsPerPool;
    poolInfo.poolSizeCount = 2;
    poolInfo.pPoolSizes = sizes;
    VkDescriptorPool pool;
    VkResult result = vkCreateDescriptorPool(m_device, &poolInfo, nullptr, &pool);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a descriptor pool: %s", resultName(result));
    m_allTexturePools.push_back(pool);
    return pool;
}

void Device::recycleDescriptorPools(const std::vector<VkDescriptorPool>& pools)
{
    for (VkDescriptorPool pool : pools)
        vkResetDescriptorPool(m_device, pool, 0);
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_freeTexturePools.insert(m_freeTexturePools.end(), pools.begin(), pools.end());
}

void Device::submit(CommandBuffer* commandBuffer)
{
    std::lock_guard<std::mutex> lock(m_submitMutex);
    CommandBuffer::Submission submission;
    commandBuffer->prepareSubmission(submission);
    uint64_t value = ++m_submittedValue;

    VkSemaphoreSubmitInfo timeline{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    timeline.semaphore = m_timeline;
    timeline.value = value;
    timeline.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    submission.signals.push_back(timeline);
    VkCommandBufferSubmitInfo commands{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    commands.commandBuffer = submission.commandBuffer;
    VkSubmitInfo2 info{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    info.waitSemaphoreInfoCount = uint32_t(submission.waits.size());
    info.pWaitSemaphoreInfos = submission.waits.data();
    info.commandBufferInfoCount = submission.commandBuffer ? 1 : 0;
    info.pCommandBufferInfos = &commands;
    info.signalSemaphoreInfoCount = uint32_t(submission.signals.size());
    info.pSignalSemaphoreInfos = submission.signals.data();
    VkResult result = vkQueueSubmit2(m_queue, 1, &info, VK_NULL_HANDLE);
    if (result != VK_SUCCESS) {
        std::fprintf(stderr, "vmtl: submission failed: %s\n", resultName(result));
        // Count the submission as done so that its command buffer completes.
        VkSemaphoreSignalInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO};
        signal.semaphore = m_timeline;
        signal.value = value;
        vkSignalSemaphore(m_device, &signal);
    } else {
        for (const CommandBuffer::PresentRequest& request : submission.presents)
            Layer::presentOnQueue(request, m_queue);
    }
    commandBuffer->noteSubmitted(value);
    m_internals->waiter->push(value, commandBuffer);
}

void Device::waitIdle()
{
    uint64_t value;
    {
        std::lock_guard<std::mutex> lock(m_submitMutex);
        value = m_submittedValue;
    }
    m_internals->waiter->waitFor(value);
}

void Device::waitForSubmission(uint64_t value)
{
    m_internals->waiter->waitFor(value);
}

void Device::waitQueueIdle()
{
    std::lock_guard<std::mutex> lock(m_submitMutex);
    vkQueueWaitIdle(m_queue);
}

Ref<CommandBuffer> Device::internalCommandBuffer()
{
    return make<CommandBuffer>(Ref<Device>(this), nullptr);
}

} // namespace vmtl
