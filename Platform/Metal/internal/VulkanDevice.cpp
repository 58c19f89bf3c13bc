/*
 * Opens the Vulkan device and runs the single queue through which all of its work passes.
 * Initialisation goes from the physical device to the logical one and then to the shared objects,
 * whose last step already records and commits a command buffer, so the waiter and the pools must
 * exist by then. Each submission takes the next number on one timeline semaphore, and the
 * completion waiter is handed the command buffer with that number; the waits here are waits for
 * such a number. One mutex guards the queue and the count, another the table of shared pipelines.
 */
#include "VulkanDevice.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "VmtlCommandQueue.h"
#include "VmtlPipelineCacheFile.h"
#include "VulkanLayer.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {

// A renderer on the processor (lavapipe) takes the memory of its per-draw
// vertex stages (some hundred kilobytes for a draw of a few thousand
// vertices) from the C library's heap on its queue thread and frees it at
// the end of the draw. With the allocator's default thresholds, that free
// leaves enough at the top of the thread's heap to have it handed back to
// the kernel, so the next frame's draw maps the same pages anew and
// faults them in again: for a chart streamed at 30 Hz that is the larger
// part of the process's processor time. Fixed thresholds keep the draw's
// memory mapped from one frame to the next: blocks up to 4 MB from the
// heap, and free tops up to 64 MB kept, since a frame of ten thousand
// columns borrows and frees many megabytes, which a lower trim threshold
// hands back to the kernel every frame. (Blocks above 4 MB are mapped apart
// and given back whole when freed, so that a long line's large arrays do
// not stay in a heap once let go.)
constexpr int kHeapMappingThreshold = 4 << 20;
constexpr int kHeapTrimThreshold = 64 << 20;

// The thresholds belong to the whole process, not to a device, so they are set once however many
// devices are opened. In glibc, setting either one also stops the allocator from adjusting its
// mapping threshold by itself, so the values stay as given here.
void keepRendererHeapMapped()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kHeapMappingThreshold);
        mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    });
}

} // namespace

// Stops at the first step that fails and leaves the reason in *error. The heap thresholds are set
// before the logical device is made, so they already hold for what a processor renderer allocates
// from then on.
bool VulkanDevice::initialize(Ref<Error>* error)
{
    if (!m_choice.choose(error))
        return false;
    m_name = m_choice.name;
    if (m_choice.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU)
        keepRendererHeapMapped();
    return createLogicalDevice(error) && createSharedObjects(error);
}

// Turns on the optional extensions the physical device offers, opens the device with one queue,
// and sets up what depends on its limits: host memory import, the allocator and the parameter
// alignment. The allocator has to be there before createSharedObjects, which places the
// placeholder image with it.
bool VulkanDevice::createLogicalDevice(Ref<Error>* error)
{
    uint32_t count = 0;
    // Asked twice, as Vulkan lists are: the first call, without an array, gives only the count,
    // and the second fills an array of that size.
    vkEnumerateDeviceExtensionProperties(m_choice.physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateDeviceExtensionProperties(m_choice.physicalDevice, nullptr, &count, available.data());
    std::vector<const char*> extensions;
    bool hasHostMemoryImport = false;
    for (const VkExtensionProperties& extension : available) {
        if (std::strcmp(extension.extensionName, VK_KHR_SWAPCHAIN_EXTENSION_NAME) == 0)
            m_hasSwapchain = true;
        if (std::strcmp(extension.extensionName, VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME) == 0)
            hasHostMemoryImport = true;
    }
    if (m_hasSwapchain)
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    if (hasHostMemoryImport)
        extensions.push_back(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue.queueFamilyIndex = m_choice.queueFamily;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;

    // The features travel as a chain, features to features12 to features13, which hangs on
    // info.pNext; pEnabledFeatures therefore stays null, as Vulkan demands when
    // VkPhysicalDeviceFeatures2 is chained. Synchronization2 is needed for vkQueueSubmit2 and
    // timelineSemaphore for m_timeline. On a device that lacks one of them vkCreateDevice fails,
    // and the failure is reported below.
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
    VkResult result = vkCreateDevice(m_choice.physicalDevice, &info, nullptr, &m_device);
    if (result != VK_SUCCESS) {
        Error::report(error, Error::NoDevice, std::string("cannot open ") + m_choice.name + ": " + resultName(result));
        return false;
    }
    vkGetDeviceQueue(m_device, m_choice.queueFamily, 0, &m_queue);
    if (hasHostMemoryImport) {
        // The alignment and the entry point are fetched only when the extension was enabled.
        // Otherwise the pointer stays null, which is what canImportHostMemory() tests, and the
        // alignment stays 0. An extension's function is looked up through the device rather than
        // linked.
        VkPhysicalDeviceExternalMemoryHostPropertiesEXT hostProperties{
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_MEMORY_HOST_PROPERTIES_EXT};
        VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties.pNext = &hostProperties;
        vkGetPhysicalDeviceProperties2(m_choice.physicalDevice, &properties);
        m_hostMemoryAlignment = hostProperties.minImportedHostPointerAlignment;
        m_getHostPointerProperties = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
            vkGetDeviceProcAddr(m_device, "vkGetMemoryHostPointerPropertiesEXT"));
    }

    VkPhysicalDeviceMemoryProperties memory;
    vkGetPhysicalDeviceMemoryProperties(m_choice.physicalDevice, &memory);
    m_allocator = std::make_unique<MemoryAllocator>(m_device, memory);
    m_allocator->setAdvisesHugePages(m_choice.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU);
    // Dynamic uniform offsets must be multiples of the device's limit; 16 is the least used here.
    // A limit of 4 gives 16, a limit of 256 gives 256.
    m_parameterAlignment = std::max<VkDeviceSize>(m_choice.properties.limits.minUniformBufferOffsetAlignment, 16);
    return true;
}

// Makes the objects in order of dependence: set layouts before the pipeline layout, the semaphore
// before the waiter that watches it, the image's memory before its view, and the pools before the
// first command buffer. A failed step reports what it was making together with Vulkan's result,
// and ends the function.
bool VulkanDevice::createSharedObjects(Ref<Error>* error)
{
    auto fail = [&](const char* what, VkResult result) {
        Error::report(error, Error::Internal, std::string(what) + ": " + resultName(result));
        return false;
    };

    // With a dynamic uniform buffer the offset is given when the set is bound, so one descriptor
    // set serves many slices of a buffer without being rewritten. Both stages are named because
    // the same layout stands for the vertex and the fragment parameters.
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

    // Textures take the first bindings and samplers follow them: texture 2 is binding 2, sampler 2
    // is binding kMaxFragmentTextures + 2. Shaders and whatever writes these sets must number them
    // the same way.
    VkDescriptorSetLayoutBinding textures[kMaxFragmentTextures + kMaxFragmentSamplers]{};
    for (uint32_t i = 0; i < kMaxFragmentTextures + kMaxFragmentSamplers; ++i) {
        textures[i].binding = i;
        textures[i].descriptorType =
            i < kMaxFragmentTextures ? VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE : VK_DESCRIPTOR_TYPE_SAMPLER;
        textures[i].descriptorCount = 1;
        textures[i].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    VkDescriptorSetLayoutCreateInfo textureInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    textureInfo.bindingCount = kMaxFragmentTextures + kMaxFragmentSamplers;
    textureInfo.pBindings = textures;
    result = vkCreateDescriptorSetLayout(m_device, &textureInfo, nullptr, &m_textureSetLayout);
    if (result != VK_SUCCESS)
        return fail("cannot create the texture layout", result);

    // The position in this array is the set number: 0 and 1 are the two parameter sets, 2 is the
    // texture set. Changing the order changes the numbers that shaders and descriptor binding have
    // to use.
    VkDescriptorSetLayout sets[] = {m_parameterSetLayout, m_parameterSetLayout, m_textureSetLayout};
    VkPipelineLayoutCreateInfo layoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    layoutInfo.setLayoutCount = 3;
    layoutInfo.pSetLayouts = sets;
    result = vkCreatePipelineLayout(m_device, &layoutInfo, nullptr, &m_pipelineLayout);
    if (result != VK_SUCCESS)
        return fail("cannot create the pipeline layout", result);

    VkPipelineCacheCreateInfo cacheInfo{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    m_pipelineCachePath = PipelineCacheFile::pathFor(pipelineCacheIdentity());
    std::vector<uint8_t> cached = PipelineCacheFile::read(m_pipelineCachePath, pipelineCacheIdentity());
    cacheInfo.initialDataSize = cached.size();
    cacheInfo.pInitialData = cached.empty() ? nullptr : cached.data();
    result = vkCreatePipelineCache(m_device, &cacheInfo, nullptr, &m_pipelineCache);
    // A saved cache is only a help, so a refusal is no failure: creation is tried once more
    // without data. Clearing the vector also makes the count of loaded bytes below come out as 0.
    // When there was no saved data, a second try would be the same call again, so the error
    // stands.
    if (result != VK_SUCCESS && !cached.empty()) {
        log("the driver refused the saved pipeline cache: starting empty");
        cached.clear();
        cacheInfo.initialDataSize = 0;
        cacheInfo.pInitialData = nullptr;
        result = vkCreatePipelineCache(m_device, &cacheInfo, nullptr, &m_pipelineCache);
    }
    if (result != VK_SUCCESS)
        return fail("cannot create the pipeline cache", result);
    m_pipelineCacheBytesLoaded = cached.size();

    // The initial value is left at 0, and submit() counts up before it uses a number, so the first
    // submission signals 1 and the semaphore's value only has to grow.
    VkSemaphoreTypeCreateInfo timelineType{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
    timelineType.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    VkSemaphoreCreateInfo semaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    semaphoreInfo.pNext = &timelineType;
    result = vkCreateSemaphore(m_device, &semaphoreInfo, nullptr, &m_timeline);
    if (result != VK_SUCCESS)
        return fail("cannot create the timeline semaphore", result);
    m_waiter = std::make_shared<CompletionWaiter>(m_device, m_timeline);
    CompletionWaiter::start(m_waiter);

    // What unbound texture and sampler slots read: transparent black.
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    imageInfo.extent = {1, 1, 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Transfer destination is needed besides sampling because the image is filled by a clear
    // command, not by an upload.
    imageInfo.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    result = vkCreateImage(m_device, &imageInfo, nullptr, &m_placeholderImage);
    if (result != VK_SUCCESS)
        return fail("cannot create the placeholder texture", result);
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(m_device, m_placeholderImage, &requirements);
    result = m_allocator->allocate(requirements, MemoryAllocator::Kind::Image, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                   m_placeholderMemory);
    if (result == VK_SUCCESS)
        result =
            vkBindImageMemory(m_device, m_placeholderImage, m_placeholderMemory.memory, m_placeholderMemory.offset);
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
    // The zeroed fields mean nearest filtering and no comparison. The placeholder image has a
    // single texel, so with clamped coordinates every lookup gives the same colour.
    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.addressModeU = samplerInfo.addressModeV = samplerInfo.addressModeW =
        VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    result = vkCreateSampler(m_device, &samplerInfo, nullptr, &m_placeholderSampler);
    if (result != VK_SUCCESS)
        return fail("cannot create the placeholder sampler", result);

    m_recordings = std::make_unique<CommandRecordingPool>(m_device, m_choice.queueFamily);
    m_parameterRing = std::make_unique<ParameterRing>(m_device, *m_allocator, m_parameterSetLayout);
    m_descriptorPools = std::make_unique<DescriptorPools>(m_device);

    // A new image has undefined content, so it is moved to its resting layout and cleared there;
    // the zeroed colour has alpha 0 as well, hence transparent. This comes after the pools and the
    // waiter because a command buffer takes its recording from a pool and its submission ends at
    // the waiter.
    Ref<VulkanCommandBuffer> setup = internalCommandBuffer();
    VkCommandBuffer commands = vk(setup)->recording();
    recordLayoutTransition(commands, m_placeholderImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                           kRestingLayout);
    VkClearColorValue black{};
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdClearColorImage(commands, m_placeholderImage, kRestingLayout, &black, 1, &range);
    setup->commit();
    return true;
}

// The order matters. The waiter's count does not cover presentations, so the device itself is
// waited for too. The waiter completes command buffers, which give back to the pools, so it stops
// before the pools go. The pipeline cache is saved while its handle still exists, and the
// allocator goes after the parameter ring and the placeholder memory that use it, but before the
// device.
VulkanDevice::~VulkanDevice()
{
    if (m_device) {
        waitIdle();
        vkDeviceWaitIdle(m_device);
    }
    if (m_waiter)
        m_waiter->stop();
    if (m_device) {
        savePipelineCache();
        m_recordings.reset();
        m_parameterRing.reset();
        m_descriptorPools.reset();
        vkDestroySampler(m_device, m_placeholderSampler, nullptr);
        vkDestroyImageView(m_device, m_placeholderView, nullptr);
        vkDestroyImage(m_device, m_placeholderImage, nullptr);
        m_allocator->free(m_placeholderMemory);
        vkDestroySemaphore(m_device, m_timeline, nullptr);
        vkDestroyPipelineCache(m_device, m_pipelineCache, nullptr);
        vkDestroyPipelineLayout(m_device, m_pipelineLayout, nullptr);
        vkDestroyDescriptorSetLayout(m_device, m_textureSetLayout, nullptr);
        vkDestroyDescriptorSetLayout(m_device, m_parameterSetLayout, nullptr);
        m_allocator.reset();
        vkDestroyDevice(m_device, nullptr);
    }
    // m_choice destroys the messenger and the instance.
}

// The table holds weak pointers, so it keeps no pipelines alive by itself. The lock is held from
// lookup to insertion, so two threads that ask for the same recipe at once get the same object.
std::shared_ptr<PipelineVariants> VulkanDevice::sharedPipelines(const std::string& recipe)
{
    std::lock_guard<std::mutex> lock(m_variantsMutex);
    std::weak_ptr<PipelineVariants>& entry = m_variants[recipe];
    if (std::shared_ptr<PipelineVariants> shared = entry.lock())
        return shared;
    auto made = std::make_shared<PipelineVariants>(m_device);
    entry = made;
    // Recipes whose states are all gone are forgotten as the table grows.
    if (m_variants.size() >= 2 * m_variantsSwept) {
        // The new entry was filled above and is still held by made, so the sweep cannot drop it.
        // The first sweep comes at 32 entries; if 30 survive, the next comes at 60, and if 5
        // survive, at 32 again. The cost of sweeping is thus spread over many insertions.
        std::erase_if(m_variants, [](const auto& item) { return item.second.expired(); });
        m_variantsSwept = std::max<size_t>(m_variants.size(), 16);
    }
    return made;
}

// Used both to name the cache file and to check what is read from it. Drivers change the UUID when
// their cache data stops being compatible, so data from another driver build is told apart even on
// the same card.
PipelineCacheIdentity VulkanDevice::pipelineCacheIdentity() const
{
    PipelineCacheIdentity identity;
    identity.vendorID = m_choice.properties.vendorID;
    identity.deviceID = m_choice.properties.deviceID;
    std::memcpy(identity.cacheUUID, m_choice.properties.pipelineCacheUUID, sizeof identity.cacheUUID);
    return identity;
}

// Writes the cache only when pipelines were made since the last successful save; with nothing to
// save it answers true. The cast needs the object to be a VulkanDevice still, which holds in that
// class's destructor but would no longer hold in the base's.
bool Device::savePipelineCache()
{
    VulkanDevice& self = static_cast<VulkanDevice&>(*this);
    // Read before the data is fetched: a pipeline made during the save may be missing from the
    // file, and with the earlier count stored the next call saves again.
    uint64_t made = pipelineCreationCount();
    if (!self.pipelineCache() || made == m_pipelineCreationsSaved.load())
        return true;
    size_t length = 0;
    if (vkGetPipelineCacheData(self.vkDevice(), self.pipelineCache(), &length, nullptr) != VK_SUCCESS)
        return false;
    std::vector<uint8_t> bytes(length);
    // The cache may grow between the two calls. Vulkan then answers VK_INCOMPLETE and writes as
    // much as fits, which is still usable as cache data; length now holds the bytes really
    // written, so the vector is cut to it.
    VkResult result = vkGetPipelineCacheData(self.vkDevice(), self.pipelineCache(), &length, bytes.data());
    if (result != VK_SUCCESS && result != VK_INCOMPLETE)
        return false;
    bytes.resize(length);
    if (!PipelineCacheFile::write(m_pipelineCachePath, bytes, self.pipelineCacheIdentity()))
        return false;
    m_pipelineCreationsSaved.store(made);
    return true;
}

void VulkanDevice::submit(VulkanCommandBuffer* commandBuffer)
{
    // Held to the end of the function: Vulkan wants one thread at a time on a queue, for
    // submitting and presenting alike, and the numbers must reach the queue and the waiter in
    // rising order.
    std::lock_guard<std::mutex> lock(m_submitMutex);
    VulkanCommandBuffer::Submission submission;
    vk(commandBuffer)->prepareSubmission(submission);
    uint64_t value = ++m_submittedValue;

    // Signalled along with whatever semaphores the command buffer asked for, once all its commands
    // are done.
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
    // A command buffer that recorded nothing is still submitted, without commands, so that its
    // waits and signals take place and its number is reached.
    info.commandBufferInfoCount = submission.commandBuffer ? 1 : 0;
    info.pCommandBufferInfos = &commands;
    info.signalSemaphoreInfoCount = uint32_t(submission.signals.size());
    info.pSignalSemaphoreInfos = submission.signals.data();
    VkResult result = vkQueueSubmit2(m_queue, 1, &info, VK_NULL_HANDLE);
    if (result != VK_SUCCESS) {
        log(std::string("submission failed: ") + resultName(result));
        // Count the submission as done so that its command buffer completes.
        VkSemaphoreSignalInfo signal{VK_STRUCTURE_TYPE_SEMAPHORE_SIGNAL_INFO};
        signal.semaphore = m_timeline;
        signal.value = value;
        vkSignalSemaphore(m_device, &signal);
    } else {
        // Presents follow the submission because the semaphores they wait on must have their
        // signal queued first; after a failed submission they are left out, since that signal
        // would never come.
        for (const VulkanCommandBuffer::PresentRequest& request : submission.presents)
            VulkanLayer::presentOnQueue(request, m_queue);
    }
    // The command buffer learns its number before the waiter gets it, as the waiter may complete
    // it at once on its own thread.
    vk(commandBuffer)->noteSubmitted(value);
    m_waiter->push(value, commandBuffer);
}

void VulkanDevice::waitIdle()
{
    uint64_t value;
    {
        // The lock covers only the reading of the count. Waiting outside it lets other threads go
        // on submitting, and what they submit later is not waited for.
        std::lock_guard<std::mutex> lock(m_submitMutex);
        value = m_submittedValue;
    }
    m_waiter->waitFor(value);
}

void VulkanDevice::waitForSubmission(uint64_t value) { m_waiter->waitFor(value); }

void VulkanDevice::waitQueueIdle()
{
    // Unlike waitIdle(), this keeps the lock while it waits, because vkQueueWaitIdle counts as a
    // use of the queue; submissions from other threads block until it returns.
    std::lock_guard<std::mutex> lock(m_submitMutex);
    vkQueueWaitIdle(m_queue);
}

Ref<Buffer> VulkanDevice::newBufferOverHostMemory(void* pointer, size_t length, Ref<Error>* error)
{
    VMTL_REQUIRE(canImportHostMemory(), "newBufferOverHostMemory on a device that cannot import host memory");
    // Both the address and the length must be whole multiples: with an alignment of 4096, 8192
    // bytes pass and 6000 do not. The check above comes first because the alignment is 0 on a
    // device without the extension, and the remainder would divide by it.
    VMTL_REQUIRE(pointer && length && reinterpret_cast<uintptr_t>(pointer) % m_hostMemoryAlignment == 0
                     && length % m_hostMemoryAlignment == 0,
                 "newBufferOverHostMemory: %zu bytes at %p are not aligned to %zu", length, pointer,
                 size_t(m_hostMemoryAlignment));
    Ref<VulkanBuffer> buffer = make<VulkanBuffer>(Ref<Device>(this), length);
    if (!buffer->initializeOverHostMemory(pointer, error))
        return nullptr;
    return buffer;
}

Ref<VulkanCommandBuffer> VulkanDevice::internalCommandBuffer()
{
    return make<VulkanCommandBuffer>(Ref<Device>(this), nullptr);
}

} // namespace vmtl
