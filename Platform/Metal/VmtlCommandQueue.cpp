/*
 * Makes command buffers, giving each one references to this queue and to the queue's device.
 */
#include "VmtlCommandQueue.h"

#include "VulkanCommandBuffer.h"

namespace vmtl {

CommandQueue::CommandQueue(Ref<Device> device) : m_device(std::move(device)) {}

CommandQueue::~CommandQueue() = default;

Ref<CommandBuffer> CommandQueue::commandBuffer()
{
    return make<VulkanCommandBuffer>(m_device, Ref<CommandQueue>(this));
}

} // namespace vmtl
