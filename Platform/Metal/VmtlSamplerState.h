// Sampler states and their descriptor: how fragment functions filter a
// texture. Coordinates outside the texture clamp to its edge.
#pragma once

#include "VmtlObject.h"
#include "VmtlTypes.h"
#include "VmtlVulkan.h"

namespace vmtl {

class Device;

struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::Nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::Nearest;
    SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
};

class SamplerState : public Object {
public:
    Device* device() const { return m_device.get(); }

    SamplerState(Ref<Device> device, const SamplerDescriptor& descriptor);
    ~SamplerState() override;

    // Used by the layer's own classes.
    bool initialize();
    VkSampler sampler() const { return m_sampler; }

private:
    Ref<Device> m_device;
    SamplerDescriptor m_descriptor;
    VkSampler m_sampler = VK_NULL_HANDLE;
};

} // namespace vmtl
