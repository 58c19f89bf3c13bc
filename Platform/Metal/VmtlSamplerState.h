// Sampler states and their descriptor: how fragment functions filter a
// texture. Coordinates outside the texture clamp to its edge.
#pragma once

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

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

    ~SamplerState() override;

protected:
    explicit SamplerState(Ref<Device> device);

    Ref<Device> m_device;
};

} // namespace vmtl
