/*
 * Constructors only: the shorter forms fill in default params and end in the last one, where
 * params.depthBuffer also decides the pixel format.
 */
#include "NGLOSXOpenGLView.h"

NGLOSXOpenGLView::NGLOSXOpenGLView(const QRect& frame, QWindow* parent) : NGLOSXOpenGLView(frame, true, parent) {}

NGLOSXOpenGLView::NGLOSXOpenGLView(const QRect& frame, bool hasDepthBuffer, QWindow* parent)
    : NGLOSXOpenGLView(frame, defaultContextParams(hasDepthBuffer), parent)
{
}

NGLOSXOpenGLView::NGLOSXOpenGLView(const QRect& frame, const NGLContextParams& params, QWindow* parent)
    : NGLOpenGLHostWindow(frame, params, params.depthBuffer, parent)
{
}
