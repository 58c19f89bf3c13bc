// Textures and their descriptor.
//
// Every texture lives in graphics memory; replaceRegion reaches it through a
// staging buffer and a transfer that the device submits at once, so that
// command buffers committed afterwards see the new bytes. Rows of bytes are
// given top row first.
//
// A cube texture holds six square faces of width x height pixels, slices 0
// to 5 in the order +X, -X, +Y, -Y, +Z, -Z; shaders sample it by direction
// (textureCube), each face's rows top first as the graphics APIs lay out a
// cube map. Cube textures are sampled only: a descriptor that also asks to
// render into one is refused (Error::Unsupported), as is one whose faces
// are not square.
#pragma once

#include "VmtlError.h"
#include "VmtlObject.h"
#include "VmtlTypes.h"

namespace vmtl {

class Device;

struct TextureDescriptor {
    TextureType textureType = TextureType::Type2D;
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
    // Six faces of size x size pixels, sampled only.
    static TextureDescriptor textureCubeDescriptor(PixelFormat format, size_t size)
    {
        TextureDescriptor descriptor = texture2DDescriptor(format, size, size);
        descriptor.textureType = TextureType::TypeCube;
        return descriptor;
    }
};

class Texture : public Object {
public:
    TextureType textureType() const { return m_type; }
    // 6 for a cube texture, else 1.
    size_t sliceCount() const { return m_type == TextureType::TypeCube ? 6 : 1; }
    size_t width() const { return m_width; }
    size_t height() const { return m_height; }
    PixelFormat pixelFormat() const { return m_format; }
    uint32_t usage() const { return m_usage; }
    StorageMode storageMode() const { return m_storageMode; }
    Device* device() const { return m_device.get(); }

    // Copies rows of pixels into the region; mipmap level 0 is the only level.
    // The first form fills slice 0; a cube texture takes the face's slice.
    void replaceRegion(const Region& region, size_t mipmapLevel, const void* bytes, size_t bytesPerRow);
    void replaceRegion(const Region& region, size_t mipmapLevel, size_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);

    ~Texture() override;

protected:
    Texture(Ref<Device> device, TextureType type, PixelFormat format, size_t width, size_t height, uint32_t usage,
            StorageMode storageMode);

    Ref<Device> m_device;
    TextureType m_type;
    PixelFormat m_format;
    size_t m_width;
    size_t m_height;
    uint32_t m_usage;
    StorageMode m_storageMode;
};

} // namespace vmtl
