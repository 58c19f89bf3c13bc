// The rendering context of the Metal back end: what the state manager and
// the resources ask of the host (the device, the next drawable, the colour
// pixel format of the drawables), and the lock that brackets a frame.
//
// NGLMetalContext is the interface a host view implements; its lock and
// unlock take a recursive mutex, so a host may lock around a frame that
// locks again. NGLMetalLayerContext is the ready-made one over a device and
// a layer of the GPU layer: the host views hand their layer to it, and
// offscreen users (tests, benchmarks) use a layer of their own, whose
// drawables are plain textures. A context whose params have the offscreen
// flag set is never asked for a drawable: the state manager then draws
// into an image of the viewport's size.
#pragma once

#include "NGLContext.h"
#include "NMutexInlineRec.h"
#include "VmtlDevice.h"
#include "VmtlDrawable.h"
#include "VmtlLayer.h"

N_DECLARE_CLASSNAME(NGLMetalContext);
N_DECLARE_CLASSNAME(NGLMetalLayerContext);

class NGLMetalContext : public NInherits<NGLMetalContext, NGLContext, NGLMetalContext_className> {
public:
    void lock() override;
    void unlock() override;

    // The next drawable, or null (the frame is then skipped).
    virtual vmtl::Ref<vmtl::Drawable> drawable() = 0;
    virtual vmtl::Ref<vmtl::Device> device() = 0;
    // The colour pixel format of the drawables.
    virtual vmtl::PixelFormat format() = 0;
    // How many frames may be in flight at once: one fewer than the
    // drawables that rotate, so that the frame being encoded finds one free
    // without waiting (2 unless a layer tells its count).
    virtual size_t maximumFramesInFlight() { return 2; }

private:
    NMutexInlineRec m_mutex;
};

class NGLMetalLayerContext : public NInherits<NGLMetalLayerContext, NGLMetalContext, NGLMetalLayerContext_className> {
public:
    // A context over the layer, drawing with the device (which the layer
    // is given too); the layer's drawables are readable and sampleable.
    static NSmartPtr<NGLMetalLayerContext> layerContext(const NGLContextParams& params, vmtl::Device* device,
                                                        vmtl::Layer* layer);

    vmtl::Ref<vmtl::Drawable> drawable() override;
    vmtl::Ref<vmtl::Device> device() override { return m_device; }
    vmtl::PixelFormat format() override;
    size_t maximumFramesInFlight() override;
    vmtl::Layer* layer() const { return m_layer.get(); }

private:
    vmtl::Ref<vmtl::Device> m_device;
    vmtl::Ref<vmtl::Layer> m_layer;
};
