#include "NGLMetalContext.h"

#include <algorithm>

N_DEFINE_CLASSNAME(NGLMetalContext);
N_DEFINE_CLASSNAME(NGLMetalLayerContext);

void NGLMetalContext::lock() { m_mutex.lock(); }

void NGLMetalContext::unlock() { m_mutex.unlock(); }

NSmartPtr<NGLMetalLayerContext> NGLMetalLayerContext::layerContext(const NGLContextParams& params, vmtl::Device* device,
                                                                   vmtl::Layer* layer)
{
    NSmartPtr<NGLMetalLayerContext> context = NNew<NGLMetalLayerContext>();
    context->m_device = device;
    context->m_layer = layer;
    if (layer) {
        layer->setDevice(device);
        // A framebuffer-only drawable could be rendered to, but not sampled or read back.
        layer->setFramebufferOnly(false);
    }
    context->init(params);
    return context;
}

vmtl::Ref<vmtl::Drawable> NGLMetalLayerContext::drawable()
{
    if (!m_layer)
        return nullptr;
    return m_layer->nextDrawable();
}

vmtl::PixelFormat NGLMetalLayerContext::format()
{
    return m_layer ? m_layer->pixelFormat() : vmtl::PixelFormat::BGRA8Unorm;
}

// Three drawables give 2 frames; a single drawable still gives 1.
size_t NGLMetalLayerContext::maximumFramesInFlight()
{
    // One drawable stays free for the frame being encoded.
    return m_layer ? std::max<size_t>(m_layer->maximumDrawableCount() - 1, 1)
                   : NGLMetalContext::maximumFramesInFlight();
}
