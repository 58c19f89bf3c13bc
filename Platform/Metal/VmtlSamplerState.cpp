/*
 * Turns a sampler descriptor into a Vulkan sampler in two steps, the constructor copying the
 * descriptor and initialize creating the sampler, which the destructor then destroys.
 */
#include "VmtlSamplerState.h"

#include "VulkanDevice.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {

VkFilter vulkanFilter(SamplerMinMagFilter filter)
{
    return filter == SamplerMinMagFilter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

} // namespace

SamplerState::SamplerState(Ref<Device> device) : m_device(std::move(device)) {}

SamplerState::~SamplerState() = default;

VulkanSamplerState::VulkanSamplerState(Ref<Device> device, const SamplerDescriptor& descriptor)
    : SamplerState(std::move(device)), m_descriptor(descriptor)
{
}

VulkanSamplerState::~VulkanSamplerState()
{
    // The handle is null when creation failed, and there is nothing to destroy.
    if (m_sampler)
        vkDestroySampler(vk(m_device)->vkDevice(), m_sampler, nullptr);
}

bool VulkanSamplerState::initialize(Ref<Error>* error)
{
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = vulkanFilter(m_descriptor.magFilter);
    info.minFilter = vulkanFilter(m_descriptor.minFilter);
    // Textures are created with a single mipmap level, so there is nothing to blend between
    // levels.
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    VkResult result = vkCreateSampler(vk(m_device)->vkDevice(), &info, nullptr, &m_sampler);
    if (result != VK_SUCCESS) {
        // Vulkan does not define the handle after a failed call; null keeps the destructor from
        // destroying garbage.
        m_sampler = VK_NULL_HANDLE;
        Error::report(error, Error::Internal, std::string("cannot create a sampler: ") + resultName(result));
        return false;
    }
    return true;
}

} // namespace vmtl
