// What the engine's two OpenGL host views share: a Qt window with an
// OpenGL context of its own (desktop OpenGL, compatibility profile, swap
// interval 1), paced by a display link, turning mouse input into engine
// events. The views (NGLOSXOpenGLView, which answers the host protocol, and
// its older twin NGLOpenGLView) only name the operations; everything they
// do is here. Embed a view in a widget tree through
// QWidget::createWindowContainer.
//
// Making a view: a surface format of 8-bit red, green, blue and alpha, a
// 24-bit depth buffer when the params ask for one (the first flag), double
// buffered; the OpenGL context is created for it and the window's platform
// surface made at once, so the context can be made current before the
// window shows. The engine context (NGLOSXOpenGLContext, api OpenGL) takes
// the window's device-pixel ratio as its content scale; the render manager
// is made over it. A context that cannot be created is logged and the view
// is still made; its frames draw nothing.
//
// prepareOpenGL runs the first time the window is exposed: the display
// link is created, given its output callback, pointed at the window's
// display and started, and the display-reconfiguration callback (which
// stops rendering at the beginning of a change of the screens and starts
// it again after) registered. Each call that answers a non-zero code is
// logged with the call's name and the code, and the next one still runs:
// without a display link no frames are requested. Then OpenGL processing
// is enabled and the view's GL-state message sent (prepareGLState).
//
// Frames. The display link's callback only asks the main thread for a
// frame; a request already on its way carries the next ones, so frames
// never queue up behind a busy main thread. A frame request runs
// renderFrame, which does not look at the processing flag: with the
// context locked (made current), the render manager's renderFrame, and the
// buffers are swapped only when it drew. Exposure (drawRect) and a change
// of the backing scale (viewDidChangeBackingProperties) do their work only
// while processing is enabled: drawRect applies a new frame first
// (updateRendererFrame) and then renders. A window of no pixels (minimised,
// or sized to nothing) draws nothing.
//
// updateRendererFrame: the render manager's content scale becomes the
// window's device-pixel ratio, the state manager's viewport the window in
// pixels, updateFrame gets the bounds in points, then a main-thread tick.
//
// Pausing (clearing the processing flag alone) leaves the display link
// requesting frames, which still render. suspendDrawing clears the flag
// and stops the display link, resumeDrawing sets it and starts the link
// again; the display-reconfiguration callback goes through the view's own
// messages for these (displayReconfigurationBegan / Ended).
//
// Mouse input becomes engine events in points, y growing upwards from the
// bottom of the view: the left button going down or up is a left-button
// event, every move (with or without a button) a cursor move, and the
// pointer entering and leaving the window the window-entered and
// window-exited events at the pointer's position. Other buttons are left to
// Qt.
//
// Everything here runs on the Qt main thread but the display link's
// callback.
#pragma once

#include <QWindow>

#include <atomic>
#include <cstdint>
#include <memory>

#include "NGLEvent.h"
#include "NGLOSXOpenGLContext.h"
#include "NGLQtDisplayLink.h"
#include "NGLRenderManager.h"

class NGLOpenGLHostWindow : public QWindow {
public:
    // The default params: api OpenGL, a depth buffer as asked.
    static NGLContextParams defaultContextParams(bool hasDepthBuffer = true);

    // Unregisters the reconfiguration callback, stops drawing and lets the
    // display link go, then cleans the render manager up (the context
    // locked) and releases it.
    ~NGLOpenGLHostWindow() override;

    // ---------------------------------------------- the frame, as above
    void prepareOpenGL();
    void drawRect();
    void viewDidChangeBackingProperties();
    void updateRendererFrame();
    void renderFrame();

    // The overlay's screen rectangle and frame become `frame` (points).
    virtual void updateFrame(const NRect& frame);

    // ------------------------------------------------------ the rest
    NSmartPtr<NGLRenderManager> renderManager() const { return m_renderManager; }
    bool processingEnabled() const { return m_isOpenGLProcessingEnabled; }
    void setProcessingEnabled(bool enabled) { m_isOpenGLProcessingEnabled = enabled; }
    QOpenGLContext* openGLContext() const { return m_context ? m_context->openGLContext() : nullptr; }
    // The engine context the render manager draws through.
    NGLOSXOpenGLContext* engineContext() const { return m_context; }
    NGLQtDisplayLink* displayLink() const { return m_displayLink.get(); }
    bool isPrepared() const { return m_prepared; }
    // renderFrame calls that ran the render manager's frame, and swaps.
    uint64_t renderedFrameCount() const { return m_renderedFrames; }
    uint64_t swapCount() const { return m_swaps; }
    // Frame requests of the display link the main thread ran.
    uint64_t frameRequestCount() const { return m_frameRequests; }
    // Where the view's mouse events go: the render manager's dispatch.
    virtual void dispatchEvent(NGLEvent* event);

protected:
    // The frame's size becomes the window's (its position too when it is
    // not empty). The pixel format has a depth buffer when
    // `depthBufferInFormat`; the engine context takes `params` as given.
    NGLOpenGLHostWindow(const QRect& frame, const NGLContextParams& params, bool depthBufferInFormat, QWindow* parent);

    // The view's own messages: its GL-state set-up at the end of
    // prepareOpenGL, and what a change of the screens does at its
    // beginning and end (by default suspendDrawing and resumeDrawing).
    virtual void prepareGLState() {}
    virtual void displayReconfigurationBegan() { suspendDrawing(); }
    virtual void displayReconfigurationEnded() { resumeDrawing(); }

    void suspendDrawing();
    void resumeDrawing();
    // Draws the scene again and reads the viewport back before any swap:
    // an RGBA32 bitmap of the viewport's size, its top row first; null
    // without a state manager or a current context.
    NSmartPtr<NBitmap> captureFrame();

    // The stand-ins' first calls, which tests replace to make them fail.
    virtual int32_t createDisplayLink(std::unique_ptr<NGLQtDisplayLink>& link);
    virtual int32_t registerReconfigurationCallback(NGLQtDisplayReconfiguration::Callback callback,
                                                    std::unique_ptr<NGLQtDisplayReconfiguration>& registration);

    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void requestFrame();
    NPoint enginePoint(const QPointF& position) const;
    NRect bounds() const { return NRect{{0, 0}, {double(width()), double(height())}}; }

    std::unique_ptr<NGLQtDisplayLink> m_displayLink;
    std::unique_ptr<NGLQtDisplayReconfiguration> m_reconfiguration;
    NSmartPtr<NGLOSXOpenGLContext> m_context;
    NSmartPtr<NGLRenderManager> m_renderManager;
    bool m_isOpenGLProcessingEnabled = false;
    bool m_prepared = false;
    NRect m_oldFrame{{0, 0}, {0, 0}};
    std::atomic<bool> m_frameRequested{false};
    uint64_t m_renderedFrames = 0;
    uint64_t m_swaps = 0;
    uint64_t m_frameRequests = 0;
};
