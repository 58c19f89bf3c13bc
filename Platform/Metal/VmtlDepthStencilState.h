// Depth testing: the compare function against the depth attachment and
// whether passing fragments write their depth. Without a depth-stencil state
// an encoder compares Always and writes nothing.
#pragma once

#include <string>

#include "VmtlObject.h"
#include "VmtlTypes.h"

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

    ~DepthStencilState() override;

protected:
    DepthStencilState(Ref<Device> device, std::string label);

    Ref<Device> m_device;
    std::string m_label;
};

} // namespace vmtl
