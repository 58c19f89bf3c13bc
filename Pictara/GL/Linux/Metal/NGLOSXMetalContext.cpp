/*
 * Answers the engine's questions about its drawing target by asking the view each time, so a
 * replaced layer is picked up at the next call.
 */
#include "NGLOSXMetalContext.h"

#include <algorithm>

#include "NGLOSXMetalView.h"

N_DEFINE_CLASSNAME(NGLOSXMetalContext);

NSmartPtr<NGLOSXMetalContext> NGLOSXMetalContext::metalContext(const NGLContextParams& params, NGLOSXMetalView* view)
{
    NSmartPtr<NGLOSXMetalContext> context = NNew<NGLOSXMetalContext>();
    // Set before init, so that device() and format() already answer from the view while init runs.
    context->m_view = view;
    context->init(params);
    return context;
}

vmtl::Ref<vmtl::Drawable> NGLOSXMetalContext::drawable()
{
    vmtl::Layer* layer = m_view ? m_view->layer() : nullptr;
    if (!layer)
        return nullptr;
    if (layer->framebufferOnly())
        layer->setFramebufferOnly(false);
    return layer->nextDrawable();
}

vmtl::Ref<vmtl::Device> NGLOSXMetalContext::device() { return m_view ? m_view->device() : nullptr; }

vmtl::PixelFormat NGLOSXMetalContext::format()
{
    return m_view ? m_view->colorPixelFormat() : vmtl::PixelFormat::BGRA8Unorm;
}

size_t NGLOSXMetalContext::maximumFramesInFlight()
{
    // Three drawables give two frames in flight; one drawable still gives one. Without a layer the
    // base class decides.
    vmtl::Layer* layer = m_view ? m_view->layer() : nullptr;
    // One drawable stays free for the frame being encoded.
    return layer ? std::max<size_t>(layer->maximumDrawableCount() - 1, 1) : NGLMetalContext::maximumFramesInFlight();
}
