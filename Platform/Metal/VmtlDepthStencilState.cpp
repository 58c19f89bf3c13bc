#include "VmtlDepthStencilState.h"

#include "VmtlDevice.h"

namespace vmtl {

namespace {

VkCompareOp vulkanCompare(CompareFunction function)
{
    switch (function) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Always: break;
    }
    return VK_COMPARE_OP_ALWAYS;
}

} // namespace

DepthStencilState::DepthStencilState(Ref<Device> device, const DepthStencilDescriptor& descriptor)
    : m_device(std::move(device)),
      m_label(descriptor.label),
      m_compare(vulkanCompare(descriptor.depthCompareFunction)),
      m_write(descriptor.depthWriteEnabled)
{
}

} // namespace vmtl
