// A buffer in memory that the processor and the graphics processor share:
// contents() points at its bytes, which the graphics processor reads as they
// are when a command buffer that uses them runs.
#pragma once

#include <cstddef>

#include "VmtlObject.h"

namespace vmtl {

class Device;

class Buffer : public Object {
public:
    void* contents() const { return m_contents; }
    size_t length() const { return m_length; }
    Device* device() const { return m_device.get(); }

    ~Buffer() override;

protected:
    Buffer(Ref<Device> device, size_t length);

    Ref<Device> m_device;
    size_t m_length;
    void* m_contents = nullptr;
};

} // namespace vmtl
