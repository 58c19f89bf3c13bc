/*
 * Lends out descriptor pools and takes them back for reuse, creating one only when m_free is
 * empty. m_all lists each pool for the destructor, lent out or not, and m_mutex guards both lists.
 */
#include "VmtlDescriptorPools.h"

namespace vmtl {

DescriptorPools::DescriptorPools(VkDevice device) : m_device(device) {}

DescriptorPools::~DescriptorPools()
{
    for (VkDescriptorPool pool : m_all)
        vkDestroyDescriptorPool(m_device, pool, nullptr);
}

VkDescriptorPool DescriptorPools::acquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_free.empty()) {
        VkDescriptorPool pool = m_free.back();
        m_free.pop_back();
        return pool;
    }
    // Enough for full sets: 128 sets with 4 textures and 4 samplers each make 512 descriptors of
    // either type.
    VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, kSetsPerPool * uint32_t(kMaxFragmentTextures)},
        {VK_DESCRIPTOR_TYPE_SAMPLER, kSetsPerPool * uint32_t(kMaxFragmentSamplers)},
    };
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    poolInfo.maxSets = kSetsPerPool;
    poolInfo.poolSizeCount = 2;
    poolInfo.pPoolSizes = sizes;
    VkDescriptorPool pool;
    VkResult result = vkCreateDescriptorPool(m_device, &poolInfo, nullptr, &pool);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a descriptor pool: %s", resultName(result));
    m_all.push_back(pool);
    return pool;
}

void DescriptorPools::recycle(const std::vector<VkDescriptorPool>& pools)
{
    // Resetting frees all sets taken from the pool at once, so it has to come before the pool is
    // listed as free.
    for (VkDescriptorPool pool : pools)
        vkResetDescriptorPool(m_device, pool, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.insert(m_free.end(), pools.begin(), pools.end());
}

} // namespace vmtl
