// A command queue hands out command buffers; the device runs what they commit
// in the order of commitment.
#pragma once

#include <string>

#include "VmtlObject.h"

namespace vmtl {

class CommandBuffer;
class Device;

class CommandQueue : public Object {
public:
    Ref<CommandBuffer> commandBuffer();
    Device* device() const { return m_device.get(); }
    void setLabel(std::string label) { m_label = std::move(label); }
    const std::string& label() const { return m_label; }

    explicit CommandQueue(Ref<Device> device);
    ~CommandQueue() override;

private:
    Ref<Device> m_device;
    std::string m_label;
};

} // namespace vmtl
