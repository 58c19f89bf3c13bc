/*
 * Lends out command pools, each paired with its one command buffer, and makes a new pair only when
 * no returned one is free. m_all keeps a copy of each pair for the destructor, while m_free lists
 * just those not lent out; m_mutex guards both lists. A pair goes from acquire to its user and
 * comes back through recycle.
 */
#include "VmtlCommandRecordingPool.h"

namespace vmtl {

CommandRecordingPool::CommandRecordingPool(VkDevice device, uint32_t queueFamily)
    : m_device(device), m_queueFamily(queueFamily)
{
}

CommandRecordingPool::~CommandRecordingPool()
{
    for (const Recording& recording : m_all)
        vkDestroyCommandPool(m_device, recording.pool, nullptr);
}

CommandRecordingPool::Recording CommandRecordingPool::acquire()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_free.empty()) {
            Recording recording = m_free.back();
            m_free.pop_back();
            return recording;
        }
    }
    // Made outside the lock, so a slow driver call holds up no other thread; two threads that both
    // find m_free empty each make their own pair.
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_all.push_back(recording);
    return recording;
}

void CommandRecordingPool::recycle(const Recording& recording)
{
    // Before the push: once the pair is listed, another thread may take it and record into it.
    vkResetCommandPool(m_device, recording.pool, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(recording);
}

} // namespace vmtl
