/*
 * Constructors only: the flag form hands its flag to the pixel format alone, the params form uses
 * params.depthBuffer for the format too.
 */
#include "NGLOpenGLView.h"

NGLOpenGLView::NGLOpenGLView(const QRect& frame, QWindow* parent) : NGLOpenGLView(frame, true, parent) {}

NGLOpenGLView::NGLOpenGLView(const QRect& frame, bool hasDepthBuffer, QWindow* parent)
    : NGLOpenGLHostWindow(frame, defaultContextParams(false), hasDepthBuffer, parent)
{
}

NGLOpenGLView::NGLOpenGLView(const QRect& frame, const NGLContextParams& params, QWindow* parent)
    : NGLOpenGLHostWindow(frame, params, params.depthBuffer, parent)
{
}
