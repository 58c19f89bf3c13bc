/*
 * Translates a depth-stencil descriptor into a Vulkan compare operation and a write flag when the
 * state is made, so later changes to the descriptor do not reach it.
 */
#include "VmtlDepthStencilState.h"

#include "VmtlDevice.h"
#include "VulkanObjects.h"

namespace vmtl {

namespace {

VkCompareOp vulkanCompare(CompareFunction function)
{
    switch (function) {
    case CompareFunction::Never:
        return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less:
        return VK_COMPARE_OP_LESS;
    case CompareFunction::Always:
        // Shares the final return with values outside the enumeration, which therefore compare as
        // Always.
        break;
    }
    return VK_COMPARE_OP_ALWAYS;
}

} // namespace

DepthStencilState::DepthStencilState(Ref<Device> device, std::string label)
    : m_device(std::move(device)), m_label(std::move(label))
{
}

DepthStencilState::~DepthStencilState() = default;

VulkanDepthStencilState::VulkanDepthStencilState(Ref<Device> device, const DepthStencilDescriptor& descriptor)
    : DepthStencilState(std::move(device), descriptor.label), m_compare(vulkanCompare(descriptor.depthCompareFunction)),
      m_write(descriptor.depthWriteEnabled)
{
}

} // namespace vmtl
