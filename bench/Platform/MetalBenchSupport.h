// The device the GPU layer's benchmarks share: the machine's default Vulkan
// device, or the one VISTRANE_VULKAN_DEVICE names.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "VmtlCommandQueue.h"
#include "VmtlDevice.h"
#include "VmtlTexture.h"

namespace metalbench {

// The device and the single command queue made from it. Benchmarks get the shared instance from
// context() and make their own textures and buffers on it.
struct Context {
    vmtl::Ref<vmtl::Device> device;
    vmtl::Ref<vmtl::CommandQueue> queue;

    vmtl::Ref<vmtl::Texture> renderTarget(size_t width, size_t height)
    {
        vmtl::TextureDescriptor descriptor =
            vmtl::TextureDescriptor::texture2DDescriptor(vmtl::PixelFormat::BGRA8Unorm, width, height);
        descriptor.usage = vmtl::TextureUsageRenderTarget | vmtl::TextureUsageShaderRead;
        // Private storage is for the GPU alone, so the processor sees such pixels only after a
        // blit into a buffer, as BM_OnePixelReadBack does.
        descriptor.storageMode = vmtl::StorageMode::Private;
        return device->newTextureWithDescriptor(descriptor);
    }
};

inline Context& context()
{
    // Made on the first call and never deleted, so raw pointers taken from it stay good until the
    // process ends.
    static Context* shared = [] {
        auto* made = new Context();
        vmtl::Ref<vmtl::Error> error;
        made->device = vmtl::Device::systemDefaultDevice(&error);
        if (!made->device) {
            std::fprintf(stderr, "no graphics device: %s\n", error ? error->localizedDescription().c_str() : "");
            // Ends the whole benchmark program, not just the benchmark that asked for the device.
            std::exit(1);
        }
        std::fprintf(stderr, "graphics device: %s\n", made->device->name().c_str());
        made->queue = made->device->newCommandQueue();
        return made;
    }();
    return *shared;
}

} // namespace metalbench
