// Depth testing: the compare function against the depth attachment and
// whether passing fragments write their depth. Without a depth-stencil state
// an encoder compares Always and writes nothing.
#pragma once

#include <string>

#include "VmtlObject.h"
#include "VmtlTypes.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Device;

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
    std::string label;
};

class DepthStencilState : public Object {
public:
    const std::string& label() const { return m_label; }
    Device* device() const { return m_device.get(); }

    DepthStencilState(Ref<Device> device, const DepthStencilDescriptor& descriptor);

    // Used by the layer's own classes.
    VkCompareOp compareOperation() const { return m_compare; }
    bool writesDepth() const { return m_write; }

private:
    Ref<Device> m_device;
    std::string m_label;
    VkCompareOp m_compare;
    bool m_write;
};

} // namespace vmtl
