// The engine context of the Metal host view: the device, the drawables and
// the pixel format come from the view that made it, which the context
// refers to without owning (the view owns the render manager, which owns
// the context). A view that is gone answers null, so frames are skipped.
//
// drawable() asks the view's layer for its next drawable after making the
// layer readable (not frame-buffer-only), so that screenshots and colour
// picking can read frames back.
#pragma once

#include "NGLMetalContext.h"

class NGLOSXMetalView;

N_DECLARE_CLASSNAME(NGLOSXMetalContext);

class NGLOSXMetalContext : public NInherits<NGLOSXMetalContext, NGLMetalContext, NGLOSXMetalContext_className> {
public:
    // A new context over the view, initialised with the params.
    static NSmartPtr<NGLOSXMetalContext> metalContext(const NGLContextParams& params, NGLOSXMetalView* view);

    vmtl::Ref<vmtl::Drawable> drawable() override;
    vmtl::Ref<vmtl::Device> device() override;
    vmtl::PixelFormat format() override;
    // One fewer than the view's layer's drawables.
    size_t maximumFramesInFlight() override;

    // The view forgets itself here as it goes.
    void detachView() { m_view = nullptr; }

private:
    NGLOSXMetalView* m_view = nullptr;
};
