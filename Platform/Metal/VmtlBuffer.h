// A buffer in memory that the processor and the graphics processor share:
// contents() points at its bytes, which the graphics processor reads as they
// are when a command buffer that uses them runs.
#pragma once

#include <cstddef>

#include "VmtlMemoryAllocator.h"
#include "VmtlObject.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Device;

class Buffer : public Object {
public:
    void* contents() const { return m_memory.mapped; }
    size_t length() const { return m_length; }
    Device* device() const { return m_device.get(); }

    Buffer(Ref<Device> device, size_t length);
    ~Buffer() override;

    // Used by the layer's own classes.
    bool initialize();
    VkBuffer buffer() const { return m_buffer; }

private:
    Ref<Device> m_device;
    size_t m_length;
    VkBuffer m_buffer = VK_NULL_HANDLE;
    MemoryAllocator::Allocation m_memory;
};

} // namespace vmtl
