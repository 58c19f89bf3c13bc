#include "VmtlCommandQueue.h"

#include "VmtlCommandBuffer.h"
#include "VmtlDevice.h"

namespace vmtl {

CommandQueue::CommandQueue(Ref<Device> device) : m_device(std::move(device)) {}

CommandQueue::~CommandQueue() = default;

Ref<CommandBuffer> CommandQueue::commandBuffer()
{
    return make<CommandBuffer>(m_device, Ref<CommandQueue>(this));
}

} // namespace vmtl
