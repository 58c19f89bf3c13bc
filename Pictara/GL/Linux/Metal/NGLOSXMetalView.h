// The host view of the engine on the Metal back end: a Qt window whose
// Vulkan surface the GPU layer draws into, running one engine frame on the
// main thread for every display update. Embed it in a widget tree through
// QWidget::createWindowContainer.
//
// Making a view: the layer's device (Device::systemDefaultDevice; there is
// no display-based choice) and a layer on it; a QVulkanInstance that adopts
// the device's Vulkan instance, so Qt makes the window surface for the
// instance the layer presents with; the engine context over the view and
// the render manager over the context. Without a device "Metal is not
// supported" is logged and the view is still made; its frames draw nothing.
// The foundation's main-thread queue is driven by Qt's event loop from the
// first view on (NGLQtMainThreadDriver).
//
// Every expose makes the next frame draw, changed or not: what the window
// showed may be gone.
//
// The surface reaches the layer the first time the window is exposed, and
// leaves it (the GPU idle, the swapchain gone) just before Qt destroys the
// surface, as the window closes or is destroyed; until then, and after,
// frames draw into the layer's own images and nothing is shown. On an X
// server that offers shared-memory images (MIT-SHM) for a local client,
// the layer is given the X11 window instead of the Vulkan surface
// (Layer::setX11Window): it keeps drawing into its own images and shows
// each presented one through a shared segment, which for a software
// renderer costs far less than the swapchain's images sent through the X
// connection. Where the server has none, the view says so in its log once
// and the layer presents through the swapchain.
//
// Pacing: an exposed, unpaused view asks Qt for an update
// (QWindow::requestUpdate) after each frame while another frame is wanted,
// so frames follow the display, and runs at most one frame per refresh of
// its screen (60 Hz when the screen tells no rate; NGLFramePacer): an
// update that comes sooner, as Qt on X gives one a few milliseconds after
// the request, waits on a timer for the next refresh.
//
// Idling: another frame is wanted while the render manager wants one
// (NGLRenderManager::wantsFrame: something to draw, an animation running,
// entries waiting, continuous rendering) or a new size waits to be
// applied, and only while updating and rendering are enabled. Otherwise
// the view asks for no update and no timer runs: a still picture costs the
// main thread nothing, and a frame that drew the last change is the last
// frame. It asks again when the render manager calls for a frame (its
// frameWantedCallback: a change posted from any thread, an animation,
// needs render), at an expose or a resize, and when unpaused; starting
// rendering or updating again draws a frame. A call for a frame made
// during a frame (its ticks) is answered once the frame is over, and only
// if a frame is still wanted then.
//
// Each frame (drawInMTKView) does nothing unless updating and
// rendering are both enabled; otherwise, with the context locked, when the
// view's bounds or the layer's drawable size changed since the last frame
// that applied them (Qt, the X server and the swapchain learn of a new
// size one after the other): the state
// manager's viewport becomes the drawable in pixels, the render manager's
// content scale the screen's device-pixel ratio, updateFrame gets the
// bounds, and a main-thread tick runs; then the render manager's
// renderFrame and one more main-thread tick. A display update that finds
// the graphics processor still working on as many frames as may be in
// flight (NGLMetalStateManager::canBeginFrame) skips its frame instead of
// waiting for one to complete: only the main-thread tick runs (with the
// context locked, when updating and rendering are enabled), and the changes
// reach the next frame drawn. A resize sets the layer's
// drawable size (drawableSizeWillChange) to the window's size in pixels.
//
// Mouse input becomes engine events in points with y growing upwards from
// the bottom of the view: a button going down or up is a button event; a
// move with a button held is a one-touch pan (began, then changed, with
// the movement since the press), a move without one a cursor move; the
// wheels are wheel events in steps of one notch; the pointer entering and
// leaving the window are the window-entered and window-exited events. A
// release dispatches the button event, then the pan's ended event when a
// pan was running, then, when the pointer did not move at all between
// press and release and selection by click is on (the default), a
// one-touch, one-tap event with its colour-picking flag set.
//
// Everything here runs on the Qt main thread.
#pragma once

#include <QWindow>

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "EAProto.h"
#include "NGLEvent.h"
#include "NGLFramePacer.h"
#include "NGLOSXMetalContext.h"
#include "NGLRenderManager.h"
#include "VmtlDevice.h"
#include "VmtlLayer.h"

class QVulkanInstance;

class NGLOSXMetalView : public QWindow, public EAProto {
public:
    // The default params: api Metal, a depth buffer, the content scale of
    // the screen (the primary screen when none is given).
    static NGLContextParams defaultContextParams(QScreen* screen = nullptr);

    // The frame's size becomes the window's (its position too when it is
    // not empty).
    explicit NGLOSXMetalView(const QRect& frame = QRect(), QWindow* parent = nullptr);
    NGLOSXMetalView(const QRect& frame, const NGLContextParams& params, QWindow* parent = nullptr);
    // Cleans the render manager up and releases it, then lets the surface go.
    ~NGLOSXMetalView() override;

    // ---------------------------------------------- the display callbacks
    // The layer's drawable size in pixels.
    void drawableSizeWillChange(const QSize& pixels);
    // One frame, as described above.
    void drawInMTKView();

    // ---------------------------------------------------- the protocol
    void setupGLState() override {}
    void setupChart() override { setupGLState(); }
    // The overlay's device screen rectangle and frame become the frame.
    // Subclasses extend it to lay out their content.
    void updateFrame(const NRect& frame) override;
    void startRendering() override;
    void stopRendering() override { m_renderingEnabled = false; }
    // Draws the scene again, into an image of the drawable's size rather
    // than a drawable (a presented image cannot be read back), and reads
    // the viewport back: an RGBA32 bitmap of the viewport's size, its top
    // row first; null without a state manager, before the first frame, or
    // when the pixels cannot be read. The window's next frame draws the
    // same picture, so a view idle after a screenshot shows what it took.
    NSmartPtr<NBitmap> captureScreenshotToContext() override;
    void waitForRendering() override {}
    NSize screenAreaSize() override { return NSize{double(width()), double(height())}; }
    NSmartPtr<NGLRenderManager> renderManager() override { return m_renderManager; }
    bool isUpdatingEnabled() override { return m_updatingEnabled; }
    void setIsUpdatingEnabled(bool enabled) override;
    // Paused, the view asks for no more updates; unpausing asks again.
    bool isRenderingPaused() override { return m_paused; }
    void setIsRenderingPaused(bool paused) override;
    bool isRenderingPausedNonatomic() override { return m_paused; }
    void setIsRenderingPausedNonatomic(bool paused) override { setIsRenderingPaused(paused); }
    // The window is always opaque; the setter changes nothing.
    bool isTransparencyDisabled() override { return true; }
    void setIsTransparencyDisabled(bool) override {}

    // ------------------------------------------------------ the rest
    vmtl::Device* device() const { return m_device.get(); }
    vmtl::Layer* layer() const { return m_layer.get(); }
    vmtl::PixelFormat colorPixelFormat() const { return vmtl::PixelFormat::BGRA8Unorm; }
    // The screen's device-pixel ratio.
    double backingScaleFactor() const { return devicePixelRatio(); }
    // True once the window (its surface or, with shared-memory images, the
    // X11 window) reached the layer.
    bool hasWindowSurface() const { return m_surfaceAttached; }
    // Callbacks that ran a frame (rendering and updating enabled), and
    // display updates that skipped theirs because the graphics processor
    // was still busy with as many frames as may be in flight.
    uint64_t drawnFrameCount() const { return m_drawnFrames; }
    uint64_t skippedFrameCount() const { return m_skippedFrames; }
    // Display updates that came to the view (Qt's update requests and the
    // pacing timer's), whether or not they ran a frame.
    uint64_t displayUpdateCount() const { return m_displayUpdates; }
    // Whether another frame is wanted (see Idling above).
    bool wantsFrame();
    // The clock the pacing reads, in seconds; a monotonic one unless set
    // (an empty function brings it back).
    using FrameClock = std::function<double()>;
    void setFrameClock(FrameClock clock);
    // The refresh rate frames are paced to.
    double refreshRate() const { return m_pacer.refreshRate(); }

    bool selectsByClick() const { return m_selectsByClick; }
    void setSelectsByClick(bool selects) { m_selectsByClick = selects; }
    // Where the view's mouse events go: the render manager's dispatch.
    // A chart view passes them through its chart instead.
    virtual void dispatchEvent(NGLEvent* event);

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Qt's geometry or the drawable's pixels differ from the last frame's.
    bool sizeChangedSinceLastFrame() const;
    void scheduleUpdate();
    // Rendering or updating was enabled: a frame draws.
    void framesResumed();
    // A display update: a frame when the pacer lets one run, else a wait
    // for the next refresh.
    void displayUpdate();
    bool graphicsProcessorIsBehind() const;
    // A skipped frame: the main-thread tick alone.
    void skipFrame();
    double frameClockNow() const;
    void attachSurface();
    // Gives the layer the X11 window for shared-memory images; false where
    // the window system or the X server has none.
    bool attachX11Window();
    void detachSurface();
    vmtl::Ref<vmtl::Layer> makeLayer() const;
    NPoint enginePoint(const QPointF& position) const;
    NRect bounds() const { return NRect{{0, 0}, {double(width()), double(height())}}; }

    vmtl::Ref<vmtl::Device> m_device;
    vmtl::Ref<vmtl::Layer> m_layer;
    std::unique_ptr<QVulkanInstance> m_vulkan;
    bool m_surfaceAttached = false;
    bool m_x11WindowRefused = false;
    NSmartPtr<NGLOSXMetalContext> m_context;
    NSmartPtr<NGLRenderManager> m_renderManager;
    bool m_updatingEnabled = true;
    bool m_renderingEnabled = true;
    bool m_paused = false;
    NRect m_oldFrame{{0, 0}, {0, 0}};
    vmtl::Size m_oldDrawableSize{0, 0, 0};
    uint64_t m_drawnFrames = 0;
    uint64_t m_skippedFrames = 0;
    uint64_t m_displayUpdates = 0;
    // Inside drawInMTKView, and whether an update was asked for meanwhile.
    bool m_inFrame = false;
    bool m_updateAskedInFrame = false;
    NGLFramePacer m_pacer;
    FrameClock m_frameClock;
    QTimer m_refreshTimer;

    // The mouse: the button held (none when none is), where it went down
    // and was last seen, the distance travelled since, and a running pan.
    bool m_selectsByClick = true;
    NGLMouseButton m_pressedButton = NGLMouseButtonNone;
    NPoint m_pressPoint{0, 0};
    NPoint m_lastPoint{0, 0};
    NPoint m_travelled{0, 0};
    bool m_panning = false;
};
