// The Metal back end offscreen on the processor's Vulkan renderer
// (lavapipe unless VISTRANE_VULKAN_DEVICE names another), set up the same
// way by every benchmark that draws whole frames on it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLMetalContext.h"
#include "NGLRenderManager.h"

namespace offscreenmetal {

// The system's default device; the benchmark stops when there is none.
inline vmtl::Ref<vmtl::Device> defaultDevice()
{
    setenv("VISTRANE_VULKAN_DEVICE", "llvmpipe", 0);
    vmtl::Ref<vmtl::Error> error;
    vmtl::Ref<vmtl::Device> device = vmtl::Device::systemDefaultDevice(&error);
    if (!device) {
        std::fprintf(stderr, "no graphics device: %s\n", error ? error->localizedDescription().c_str() : "");
        std::exit(1);
    }
    return device;
}

// An offscreen Metal context on `device`, with a depth buffer when asked.
inline NSmartPtr<NGLMetalContext> offscreenContext(vmtl::Device* device, bool depthBuffer)
{
    NGLContextParams params;
    params.api = NGLAPIMetal;
    params.depthBuffer = depthBuffer;
    params.offscreen = true;
    return NGLMetalLayerContext::layerContext(params, device, nullptr);
}

// Runs what the main thread has queued, then commits the manager's
// transaction, as a frame's run loop does.
inline void commit(NGLRenderManager* manager)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

} // namespace offscreenmetal

namespace {

// The device and a depth-buffered offscreen context, made on first use,
// one pair for each benchmark file.
struct OffscreenBackend {
    vmtl::Ref<vmtl::Device> device;
    NSmartPtr<NGLMetalContext> context;

    static OffscreenBackend& shared()
    {
        static OffscreenBackend* backend = [] {
            auto* made = new OffscreenBackend();
            made->device = offscreenmetal::defaultDevice();
            made->context = offscreenmetal::offscreenContext(made->device.get(), true);
            return made;
        }();
        return *backend;
    }
};

} // namespace
