#include "NGLOSXMetalView.h"

#include <QCursor>
#include <QEnterEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QVulkanInstance>
#include <QWheelEvent>
#include <QtGui/qguiapplication_platform.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"
#include "NGLQtMainThreadDriver.h"
#include "NModuleLog.h"

#if QT_CONFIG(xcb)
// Xlib's own header defines macros (None, Bool, Status) that other files of
// the same build batch must not see: the one function used is declared here.
extern "C" char* XDisplayString(Display* display);
#endif

namespace {

const char* const kModule = "GLMetalView";

// Holds the context's lock for a scope: a frame, a screenshot.
class ContextLock {
public:
    explicit ContextLock(NGLContext* context) : m_context(context) { m_context->lock(); }
    ~ContextLock() { m_context->unlock(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

private:
    NGLContext* m_context;
};

NGLMouseButton engineButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return NGLMouseButtonLeft;
    case Qt::MiddleButton:
        return NGLMouseButtonMiddle;
    case Qt::RightButton:
        return NGLMouseButtonRight;
    default:
        return NGLMouseButtonNone;
    }
}

} // namespace

NGLContextParams NGLOSXMetalView::defaultContextParams(QScreen* screen)
{
    NGLContextParams params;
    params.api = NGLAPIMetal;
    params.depthBuffer = true;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    params.contentScale = screen ? float(screen->devicePixelRatio()) : 1.0f;
    return params;
}

NGLOSXMetalView::NGLOSXMetalView(const QRect& frame, QWindow* parent)
    : NGLOSXMetalView(frame, defaultContextParams(parent ? parent->screen() : nullptr), parent)
{
}

NGLOSXMetalView::NGLOSXMetalView(const QRect& frame, const NGLContextParams& params, QWindow* parent) : QWindow(parent)
{
    NGLQtMainThreadDriver::install();
    if (!frame.isEmpty())
        setGeometry(frame);
    setSurfaceType(QSurface::VulkanSurface);

    m_device = vmtl::Device::systemDefaultDevice();
    if (m_device) {
        m_vulkan = std::make_unique<QVulkanInstance>();
        m_vulkan->setVkInstance(static_cast<VkInstance>(m_device->vulkanInstanceHandle()));
        if (m_vulkan->create())
            setVulkanInstance(m_vulkan.get());
        else
            NModuleLog(kModule, this, NLogLevelError, "Qt cannot adopt the Vulkan instance: %d",
                       int(m_vulkan->errorCode()));
    } else {
        NModuleLog(kModule, this, NLogLevelError, "Metal is not supported");
    }
    m_layer = makeLayer();
    m_layer->setContentsScale(params.contentScale);
    drawableSizeWillChange(size() * devicePixelRatio());

    m_context = NGLOSXMetalContext::metalContext(params, this);
    m_renderManager = NGLRenderManager::renderManager(m_context);
    // An idle view starts asking for frames again when one is wanted.
    m_renderManager->frameWantedCallback.connect(this, std::function<void()>([this] { scheduleUpdate(); }));

    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (!m_paused && isExposed())
            displayUpdate();
    });
}

NGLOSXMetalView::~NGLOSXMetalView()
{
    m_refreshTimer.stop();
    if (m_renderManager) {
        m_renderManager->frameWantedCallback.disconnect(this);
        m_renderManager->cleanup();
        m_renderManager = nullptr;
    }
    m_context->detachView();
    m_context = nullptr;
    // The swapchain goes before the surface, the surface before the
    // instance it was made for; QWindow's own destructor would be too late.
    detachSurface();
    destroy();
    setVulkanInstance(nullptr);
    m_vulkan.reset();
    m_layer = nullptr;
}

vmtl::Ref<vmtl::Layer> NGLOSXMetalView::makeLayer() const
{
    vmtl::Ref<vmtl::Layer> layer = vmtl::Layer::layer();
    if (m_device)
        layer->setDevice(m_device.get());
    layer->setPixelFormat(colorPixelFormat());
    layer->setFramebufferOnly(false);
    if (m_layer) {
        layer->setDrawableSize(m_layer->drawableSize());
        layer->setContentsScale(m_layer->contentsScale());
    }
    return layer;
}

// ------------------------------------------------------------ the surface

void NGLOSXMetalView::attachSurface()
{
    if (m_surfaceAttached || !m_device)
        return;
    if (attachX11Window()) {
        m_surfaceAttached = true;
        return;
    }
    if (!vulkanInstance())
        return;
    VkSurfaceKHR surface = QVulkanInstance::surfaceForWindow(this);
    if (surface == VK_NULL_HANDLE) {
        NModuleLog(kModule, this, NLogLevelError, "the window has no Vulkan surface");
        return;
    }
    vmtl::Ref<vmtl::Error> error;
    if (!m_layer->setSurface(reinterpret_cast<uint64_t>(surface), &error)) {
        NModuleLog(kModule, this, NLogLevelError, "the layer cannot present to the window: %s",
                   error ? error->localizedDescription().c_str() : "");
        return;
    }
    m_surfaceAttached = true;
}

bool NGLOSXMetalView::attachX11Window()
{
#if QT_CONFIG(xcb)
    if (m_x11WindowRefused || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return false;
    vmtl::Ref<vmtl::Error> error;
    if (m_layer->setX11Window(XDisplayString(x11->display()), uint32_t(winId()), &error))
        return true;
    m_x11WindowRefused = true;
    NModuleLog(kModule, this, NLogLevelWarning, "no shared-memory images: the window is shown through a swapchain (%s)",
               error ? error->localizedDescription().c_str() : "");
#endif
    return false;
}

void NGLOSXMetalView::detachSurface()
{
    if (!m_surfaceAttached)
        return;
    // No frame may still present to the surface: wait for the one in
    // flight, then a fresh offscreen layer takes the old one's place and
    // the old one takes its swapchain with it.
    if (m_renderManager && !m_renderManager->isCleanedUp())
        if (NGLMetalStateManager* stateManager = NGLMetal(m_renderManager->stateManager()))
            stateManager->waitIdle();
    if (m_device)
        m_device->waitIdle();
    m_layer = makeLayer();
    m_surfaceAttached = false;
}

bool NGLOSXMetalView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UpdateRequest:
        displayUpdate();
        return true;
    case QEvent::Enter:
        dispatchEvent(
            NGLMouseOverWindowEvent::mouseEnteredWindow(enginePoint(static_cast<QEnterEvent*>(event)->position())));
        return true;
    case QEvent::Leave:
        dispatchEvent(NGLMouseOverWindowEvent::mouseExitedWindow(enginePoint(mapFromGlobal(QCursor::pos()))));
        return true;
    case QEvent::PlatformSurface:
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
            == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            if (m_context) {
                ContextLock lock(m_context);
                detachSurface();
            } else {
                detachSurface();
            }
        }
        break;
    default:
        break;
    }
    return QWindow::event(event);
}

void NGLOSXMetalView::exposeEvent(QExposeEvent*)
{
    if (!isExposed())
        return;
    drawableSizeWillChange(size() * devicePixelRatio());
    attachSurface();
    // The window system lost what was shown (a menu or another window lay
    // over it): the next frame draws again even when nothing changed.
    if (m_renderManager)
        m_renderManager->setNeedsRender(true);
    scheduleUpdate();
}

void NGLOSXMetalView::resizeEvent(QResizeEvent*)
{
    drawableSizeWillChange(size() * devicePixelRatio());
    scheduleUpdate();
}

void NGLOSXMetalView::scheduleUpdate()
{
    // The frame running may well draw what called for another: whether
    // one is still wanted is asked once it is over.
    if (m_inFrame) {
        m_updateAskedInFrame = true;
        return;
    }
    if (!m_paused && isExposed())
        requestUpdate();
}

void NGLOSXMetalView::displayUpdate()
{
    ++m_displayUpdates;
    if (QScreen* display = screen())
        m_pacer.setRefreshRate(display->refreshRate());
    double now = frameClockNow();
    double wait = m_pacer.secondsUntilNextFrame(now);
    if (wait > 0) {
        // Whole milliseconds rounded up; a timer that fires early only
        // waits again.
        m_refreshTimer.start(int(std::ceil(wait * 1000.0)));
        return;
    }
    m_pacer.frameDidRun(now);
    // With as many frames in flight as the drawables allow, this refresh's
    // frame is skipped rather than waited for: the main thread goes on
    // taking data, and what the frame would have shown reaches the next.
    if (graphicsProcessorIsBehind())
        skipFrame();
    else
        drawInMTKView();
    // Nothing more to do: no update is asked for until something calls
    // for a frame.
    if (wantsFrame())
        scheduleUpdate();
}

bool NGLOSXMetalView::wantsFrame()
{
    if (!m_updatingEnabled || !m_renderingEnabled || !m_renderManager || m_renderManager->isCleanedUp())
        return false;
    // A size that reached Qt, or the swapchain during the frame, and not
    // yet the engine.
    return sizeChangedSinceLastFrame() || m_renderManager->wantsFrame();
}

bool NGLOSXMetalView::sizeChangedSinceLastFrame() const
{
    const vmtl::Size drawable = m_layer->drawableSize();
    return !NRectEqualsNRect(bounds(), m_oldFrame) || drawable.width != m_oldDrawableSize.width
        || drawable.height != m_oldDrawableSize.height;
}

void NGLOSXMetalView::startRendering()
{
    m_renderingEnabled = true;
    framesResumed();
}

void NGLOSXMetalView::setIsUpdatingEnabled(bool enabled)
{
    m_updatingEnabled = enabled;
    if (enabled)
        framesResumed();
}

void NGLOSXMetalView::framesResumed()
{
    // What changed while no frame ran is drawn at once.
    if (m_renderManager && !m_renderManager->isCleanedUp())
        m_renderManager->setNeedsRender(true);
    scheduleUpdate();
}

double NGLOSXMetalView::frameClockNow() const
{
    if (m_frameClock)
        return m_frameClock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NGLOSXMetalView::setFrameClock(FrameClock clock)
{
    m_frameClock = std::move(clock);
    m_pacer.reset();
}

void NGLOSXMetalView::setIsRenderingPaused(bool paused)
{
    m_paused = paused;
    scheduleUpdate();
}

// ------------------------------------------------------------ the frame

void NGLOSXMetalView::drawableSizeWillChange(const QSize& pixels)
{
    m_layer->setDrawableSize(vmtl::Size{size_t(std::max(pixels.width(), 0)), size_t(std::max(pixels.height(), 0)), 1});
}

void NGLOSXMetalView::drawInMTKView()
{
    if (!m_updatingEnabled || !m_renderingEnabled || !m_renderManager)
        return;
    ContextLock lock(m_context);
    ++m_drawnFrames;
    m_inFrame = true;
    NRect frame = bounds();
    // The window's size in points and the surface's in pixels arrive apart
    // (Qt's geometry first, the X server's configure later, the swapchain
    // with the next drawable): either change applies the size again.
    if (sizeChangedSinceLastFrame()) {
        const vmtl::Size drawable = m_layer->drawableSize();
        if (NGLStateManager* stateManager = m_renderManager->stateManager())
            stateManager->setViewPort(0, 0, int32_t(drawable.width), int32_t(drawable.height), false);
        m_renderManager->setContentScale(float(backingScaleFactor()));
        updateFrame(frame);
        m_renderManager->mainThreadTick();
        m_oldFrame = frame;
        m_oldDrawableSize = drawable;
    }
    m_renderManager->renderFrame();
    m_renderManager->mainThreadTick();
    m_inFrame = false;
    if (m_updateAskedInFrame) {
        m_updateAskedInFrame = false;
        if (wantsFrame())
            scheduleUpdate();
    }
}

bool NGLOSXMetalView::graphicsProcessorIsBehind() const
{
    if (!m_renderManager || m_renderManager->isCleanedUp() || m_context->params().offscreen)
        return false;
    NGLMetalStateManager* metal = NGLMetal(m_renderManager->stateManager());
    return metal && !metal->canBeginFrame();
}

void NGLOSXMetalView::skipFrame()
{
    if (!m_updatingEnabled || !m_renderingEnabled || !m_renderManager)
        return;
    ContextLock lock(m_context);
    ++m_skippedFrames;
    m_renderManager->mainThreadTick();
}

void NGLOSXMetalView::updateFrame(const NRect& frame)
{
    if (NGLNotifierRenderer* overlay = m_renderManager->notifierRenderer()) {
        overlay->setDeviceScreenRect(frame);
        overlay->setFrame(frame);
    }
}

NSmartPtr<NBitmap> NGLOSXMetalView::captureScreenshotToContext()
{
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!stateManager)
        return nullptr;
    ContextLock lock(m_context);
    // A presented image belongs to the window system until it is handed
    // out again and cannot be read: the screenshot's frame is drawn into
    // an image of the drawable's size instead, and read from there.
    NGLContextParams& params = m_context->params();
    bool offscreen = params.offscreen;
    params.offscreen = true;
    m_renderManager->setNeedsRender(true);
    bool drawn = m_renderManager->renderFrame();
    params.offscreen = offscreen;
    // That frame took what had changed since the window's last one and
    // never reaches the window: the window draws it again, or it would
    // keep an older picture once the view idles.
    m_renderManager->setNeedsRender(true);
    if (!drawn) {
        NModuleLog(kModule, this, NLogLevelError, "screenshot: no frame was drawn");
        return nullptr;
    }
    int32_t x = 0, y = 0, width = 0, height = 0;
    stateManager->getViewPort(x, y, width, height);
    if (width <= 0 || height <= 0)
        return nullptr;
    // Read straight into the bitmap's packed rows: a frame of a large
    // window is tens of megabytes, and a buffer cleared first and copied
    // after cost as much again as the reading.
    NSmartPtr<NBitmap> shot = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    shot->setSizeAndBytesPerRow(NIntSize{width, height}, int64_t(width) * 4);
    shot->lock();
    NResult result = stateManager->readPixels(0, 0, width, height, shot->pixels(), NGLTextureFormatRGBA8888);
    shot->unlock();
    if (result != NResultOK) {
        NModuleLog(kModule, this, NLogLevelError, "screenshot: the frame cannot be read back (%d)", int(result));
        return nullptr;
    }
    return shot;
}

// ------------------------------------------------------------ the mouse

NPoint NGLOSXMetalView::enginePoint(const QPointF& position) const
{
    return NPoint{position.x(), double(height()) - position.y()};
}

void NGLOSXMetalView::dispatchEvent(NGLEvent* event)
{
    if (m_renderManager && !m_renderManager->isCleanedUp())
        m_renderManager->dispatchEvent(event);
}

void NGLOSXMetalView::mousePressEvent(QMouseEvent* event)
{
    NGLMouseButton button = engineButton(event->button());
    if (button == NGLMouseButtonNone)
        return;
    NPoint point = enginePoint(event->position());
    if (m_pressedButton == NGLMouseButtonNone) {
        m_pressedButton = button;
        m_pressPoint = point;
        m_lastPoint = point;
        m_travelled = NPoint{0, 0};
        m_panning = false;
    }
    dispatchEvent(NGLMouseEvent::buttonEvent(point, button, true));
}

void NGLOSXMetalView::mouseMoveEvent(QMouseEvent* event)
{
    NPoint point = enginePoint(event->position());
    if (m_pressedButton == NGLMouseButtonNone) {
        dispatchEvent(NGLMouseEvent::cursorMovedEvent(point));
        return;
    }
    m_travelled.x += std::abs(point.x - m_lastPoint.x);
    m_travelled.y += std::abs(point.y - m_lastPoint.y);
    m_lastPoint = point;
    if (m_travelled.x == 0 && m_travelled.y == 0)
        return;
    NPoint translation{point.x - m_pressPoint.x, point.y - m_pressPoint.y};
    dispatchEvent(NGLPanEvent::panEvent(point, m_panning ? NGLEventPhaseChanged : NGLEventPhaseBegan, 1, translation,
                                        NPoint{0, 0}));
    m_panning = true;
}

void NGLOSXMetalView::mouseReleaseEvent(QMouseEvent* event)
{
    NGLMouseButton button = engineButton(event->button());
    if (button == NGLMouseButtonNone)
        return;
    NPoint point = enginePoint(event->position());
    dispatchEvent(NGLMouseEvent::buttonEvent(point, button, false));
    if (button != m_pressedButton)
        return;
    m_pressedButton = NGLMouseButtonNone;
    if (m_panning) {
        m_panning = false;
        dispatchEvent(NGLPanEvent::panEvent(point, NGLEventPhaseEnded, 1,
                                            NPoint{point.x - m_pressPoint.x, point.y - m_pressPoint.y}, NPoint{0, 0}));
    }
    bool moved = m_travelled.x != 0 || m_travelled.y != 0 || point.x != m_pressPoint.x || point.y != m_pressPoint.y;
    if (!moved && m_selectsByClick) {
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(point, 1, 1);
        tap->setUseColorPicking(true);
        dispatchEvent(tap);
    }
}

void NGLOSXMetalView::wheelEvent(QWheelEvent* event)
{
    // One notch turns the wheel by 120 eighths of a degree.
    NPoint point = enginePoint(event->position());
    QPoint angle = event->angleDelta();
    if (angle.y() != 0)
        dispatchEvent(NGLMouseEvent::wheelEvent(point, float(angle.y()) / 120.0f));
    if (angle.x() != 0)
        dispatchEvent(NGLMouseEvent::horizontalWheelEvent(point, float(angle.x()) / 120.0f));
}
