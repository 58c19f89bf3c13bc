// Textures and their descriptor.
//
// Every texture lives in graphics memory; replaceRegion reaches it through a
// staging buffer and a transfer that the device submits at once, so that
// command buffers committed afterwards see the new bytes. Rows of bytes are
// given top row first.
#pragma once

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class Device;

struct TextureDescriptor {
    PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
    size_t width = 1;
    size_t height = 1;
    uint32_t usage = TextureUsageShaderRead;
    StorageMode storageMode = StorageMode::Shared;

    static TextureDescriptor texture2DDescriptor(PixelFormat format, size_t width, size_t height)
    {
        TextureDescriptor descriptor;
        descriptor.pixelFormat = format;
        descriptor.width = width;
        descriptor.height = height;
        return descriptor;
    }
};

class Texture : public Object {
public:
    size_t width() const { return m_width; }
    size_t height() const { return m_height; }
    PixelFormat pixelFormat() const { return m_format; }
    uint32_t usage() const { return m_usage; }
    StorageMode storageMode() const { return m_storageMode; }
    Device* device() const { return m_device.get(); }

    // Copies rows of pixels into the region; mipmap level 0 is the only level.
    void replaceRegion(const Region& region, size_t mipmapLevel, const void* bytes, size_t bytesPerRow);

    ~Texture() override;

protected:
    Texture(Ref<Device> device, PixelFormat format, size_t width, size_t height, uint32_t usage,
            StorageMode storageMode);

    Ref<Device> m_device;
    PixelFormat m_format;
    size_t m_width;
    size_t m_height;
    uint32_t m_usage;
    StorageMode m_storageMode;
};

} // namespace vmtl
