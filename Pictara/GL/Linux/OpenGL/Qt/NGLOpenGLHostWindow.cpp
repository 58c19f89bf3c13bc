/*
 * Runs a Qt window that draws the engine's scene with OpenGL and feeds it mouse input. Two paths
 * end in renderFrame: ticks of the display link, which requestFrame moves to the main thread, and
 * exposure, where drawRect first brings scale, viewport and overlay up to date. Work on the render
 * manager's frame is done under a ContextLock, and drawing also asks isCurrent(), because taking
 * the lock does not prove that the context could be made current. The destructor takes things down
 * in a fixed order: sources of new frames first, then the renderer, then the context and the
 * surface.
 */
#include "NGLOpenGLHostWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QExposeEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <vector>

#include "NGLNotifierRenderer.h"
#include "NGLQtMainThreadDriver.h"
#include "NModuleLog.h"

namespace {

const char* const kViewModule = "GLOpenGLView";

// Holds the context's lock (the OpenGL context current) for a scope.
class ContextLock {
public:
    // Keeps a plain pointer, so the context must stay referenced elsewhere until the scope ends.
    explicit ContextLock(NGLContext* context) : m_context(context) { m_context->lock(); }
    ~ContextLock() { m_context->unlock(); }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;

private:
    NGLContext* m_context;
};

QSurfaceFormat surfaceFormat(bool depthBuffer)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    // A size of 0 asks for no depth buffer. Qt takes all of these values as requests, and the
    // platform may give a different format.
    format.setDepthBufferSize(depthBuffer ? 24 : 0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(1);
    return format;
}

} // namespace

NGLContextParams NGLOpenGLHostWindow::defaultContextParams(bool hasDepthBuffer)
{
    NGLContextParams params;
    params.api = NGLAPIOpenGL;
    params.depthBuffer = hasDepthBuffer;
    return params;
}

NGLOpenGLHostWindow::NGLOpenGLHostWindow(const QRect& frame, const NGLContextParams& params, bool depthBufferInFormat,
                                         QWindow* parent)
    : QWindow(parent)
{
    NGLQtMainThreadDriver::install();
    if (!frame.isEmpty())
        setGeometry(frame);
    // Surface type and format must be set before create(), which makes the platform window from
    // them. The OpenGL context below gets the same format so that it fits this surface.
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat format = surfaceFormat(depthBufferInFormat);
    setFormat(format);
    create();

    auto openGLContext = std::make_unique<QOpenGLContext>();
    openGLContext->setFormat(format);
    if (!openGLContext->create())
        NModuleLog(kViewModule, this, NLogLevelError, "cannot create an OpenGL context");
    NGLContextParams record = params;
    // Replaces whatever content scale the caller put in the params, in a copy.
    record.contentScale = float(devicePixelRatio());
    // Ownership of the OpenGL context moves to the engine context, even when create() failed
    // above.
    m_context = NGLOSXOpenGLContext::osxContext(record, std::move(openGLContext), this);
    ContextLock lock(m_context);
    m_renderManager = NGLRenderManager::renderManager(m_context);
    // A move to another screen can change the pixel ratio without changing the size in points.
    QObject::connect(this, &QWindow::screenChanged, this, [this] { viewDidChangeBackingProperties(); });
}

NGLOpenGLHostWindow::~NGLOpenGLHostWindow()
{
    // Goes first, so that a change of the screens can no longer restart the display link.
    // suspendDrawing then joins the link's thread, after which no new frame request can arrive.
    m_reconfiguration.reset();
    suspendDrawing();
    m_displayLink.reset();
    if (m_renderManager) {
        // The cleanup runs with the context locked, and the inner scope unlocks it before
        // m_context is let go below.
        ContextLock lock(m_context);
        m_renderManager->cleanup();
        m_renderManager = nullptr;
    }
    // The engine context may outlive the view (whoever still holds the
    // state manager holds it): it must not stay current on a window whose
    // surface is going.
    m_context->detachSurface();
    // doneCurrent() leaves the thread with no current context, so it is called only when ours is
    // the current one.
    if (QOpenGLContext* openGL = m_context->openGLContext())
        if (QOpenGLContext::currentContext() == openGL)
            openGL->doneCurrent();
    m_context = nullptr;
    destroy();
}

// ------------------------------------------------------------ preparing

int32_t NGLOpenGLHostWindow::createDisplayLink(std::unique_ptr<NGLQtDisplayLink>& link)
{
    return NGLQtDisplayLink::createWithActiveDisplays(link);
}

int32_t NGLOpenGLHostWindow::registerReconfigurationCallback(NGLQtDisplayReconfiguration::Callback callback,
                                                             std::unique_ptr<NGLQtDisplayReconfiguration>& registration)
{
    return NGLQtDisplayReconfiguration::registerCallback(std::move(callback), registration);
}

void NGLOpenGLHostWindow::prepareOpenGL()
{
    // Set before the steps below, so a failed step is not tried again at the next exposure.
    m_prepared = true;
    int32_t code = createDisplayLink(m_displayLink);
    if (code != 0)
        NModuleLog(kViewModule, this, NLogLevelError, "CVDisplayLinkCreateWithActiveCGDisplays, code %d", int(code));
    // Null when creation failed. The three link steps then each log an invalid argument: without a
    // screen the codes are -6670 once and -6661 three times.
    NGLQtDisplayLink* link = m_displayLink.get();
    // Has to come before start(), which refuses to run without a callback.
    code = link ? link->setOutputCallback([this] { requestFrame(); }) : kNGLDisplayLinkInvalidArgument;
    if (code != 0)
        NModuleLog(kViewModule, this, NLogLevelError, "CVDisplayLinkSetOutputCallback, code %d", int(code));
    code = link ? link->setCurrentDisplayFromOpenGLContext(openGLContext(), this) : kNGLDisplayLinkInvalidArgument;
    if (code != 0)
        NModuleLog(kViewModule, this, NLogLevelError, "CVDisplayLinkSetCurrentCGDisplayFromOpenGLContext, code %d",
                   int(code));
    // Ticks may come from here on, but they only queue calls to the main thread, which is busy in
    // this method, so the set-up below finishes before the first of those frames.
    code = link ? link->start() : kNGLDisplayLinkInvalidArgument;
    if (code != 0)
        NModuleLog(kViewModule, this, NLogLevelError, "CVDisplayLinkStart, code %d", int(code));
    code = registerReconfigurationCallback(
        [this](uint32_t flags) {
            if (flags & kNGLDisplayBeginConfigurationFlag)
                displayReconfigurationBegan();
            else
                displayReconfigurationEnded();
        },
        m_reconfiguration);
    if (code != 0)
        NModuleLog(kViewModule, this, NLogLevelError, "CGDisplayRegisterReconfigurationCallback, code %d.", int(code));
    m_isOpenGLProcessingEnabled = true;
    prepareGLState();
}

void NGLOpenGLHostWindow::resumeDrawing()
{
    m_isOpenGLProcessingEnabled = true;
    // Asking isRunning() first keeps a second call from logging an "already running" code. Before
    // prepareOpenGL there is no link, and only the flag changes.
    if (m_displayLink && !m_displayLink->isRunning())
        if (int32_t code = m_displayLink->start())
            NModuleLog(kViewModule, this, NLogLevelError, "CVDisplayLinkStart, code %d", int(code));
}

void NGLOpenGLHostWindow::suspendDrawing()
{
    m_isOpenGLProcessingEnabled = false;
    // stop() waits for the link's thread to end. A frame request already queued still runs
    // afterwards, since renderFrame ignores the flag.
    if (m_displayLink && m_displayLink->isRunning())
        m_displayLink->stop();
}

// ------------------------------------------------------------ the frame

void NGLOpenGLHostWindow::requestFrame()
{
    // The display link's thread. One request on its way is enough: it
    // draws the newest state when it runs. It goes as a queued call that Qt
    // makes and frees itself, so nothing of ours passes between the threads.
    if (m_frameRequested.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before drawing, so a tick during renderFrame can queue one more frame. If
            // three ticks come while the main thread is busy, the first queues a call, the other
            // two return, and one frame is drawn.
            m_frameRequested = false;
            ++m_frameRequests;
            renderFrame();
        },
        Qt::QueuedConnection);
}

bool NGLOpenGLHostWindow::event(QEvent* event)
{
    // QWindow has no handlers of its own to override for enter and leave, so they are picked out
    // here.
    switch (event->type()) {
    case QEvent::Enter:
        dispatchEvent(
            NGLMouseOverWindowEvent::mouseEnteredWindow(enginePoint(static_cast<QEnterEvent*>(event)->position())));
        return true;
    case QEvent::Leave:
        // A leave event carries no position, so the cursor's is asked for; it may lie outside the
        // window's bounds.
        dispatchEvent(NGLMouseOverWindowEvent::mouseExitedWindow(enginePoint(mapFromGlobal(QCursor::pos()))));
        return true;
    default:
        return QWindow::event(event);
    }
}

void NGLOpenGLHostWindow::exposeEvent(QExposeEvent*)
{
    // Qt also sends this event when the window stops being exposed.
    if (!isExposed())
        return;
    if (!m_prepared)
        prepareOpenGL();
    drawRect();
}

void NGLOpenGLHostWindow::drawRect()
{
    if (!m_isOpenGLProcessingEnabled)
        return;
    NRect frame = bounds();
    // m_oldFrame starts at zero size, so the first exposure of an 800 x 600 window updates the
    // renderer, and a later one of the same size only renders.
    if (!NRectEqualsNRect(frame, m_oldFrame)) {
        updateRendererFrame();
        m_oldFrame = frame;
    }
    renderFrame();
}

void NGLOpenGLHostWindow::viewDidChangeBackingProperties()
{
    // Does not compare with m_oldFrame, which is in points: 800 x 600 points stay the same while
    // the viewport goes from 800 x 600 pixels at ratio 1 to 1600 x 1200 at ratio 2.
    if (m_isOpenGLProcessingEnabled)
        updateRendererFrame();
}

void NGLOpenGLHostWindow::updateRendererFrame()
{
    if (!m_renderManager || m_renderManager->isCleanedUp())
        return;
    ContextLock lock(m_context);
    double scale = devicePixelRatio();
    m_renderManager->setContentScale(float(scale));
    if (NGLStateManager* stateManager = m_renderManager->stateManager())
        if (m_context->isCurrent())
            stateManager->setViewPort(0, 0, int32_t(width() * scale), int32_t(height() * scale), false);
    updateFrame(bounds());
    m_renderManager->mainThreadTick();
}

void NGLOpenGLHostWindow::renderFrame()
{
    // Nothing to draw into: a window not on the screen, or of no pixels.
    if (!m_renderManager || m_renderManager->isCleanedUp() || !isExposed() || int32_t(width() * devicePixelRatio()) <= 0
        || int32_t(height() * devicePixelRatio()) <= 0)
        return;
    ContextLock lock(m_context);
    // Still false after the lock when, for example, the OpenGL context was never created.
    if (!m_context->isCurrent())
        return;
    ++m_renderedFrames;
    // The back buffer's content is undefined after a swap, so swapping without a new drawing could
    // show stale pixels. m_swaps can therefore fall behind m_renderedFrames.
    if (m_renderManager->renderFrame()) {
        m_context->openGLContext()->swapBuffers(this);
        ++m_swaps;
    }
}

void NGLOpenGLHostWindow::updateFrame(const NRect& frame)
{
    // Needs a render manager, which updateRendererFrame has checked for; a missing overlay is
    // skipped.
    if (NGLNotifierRenderer* overlay = m_renderManager->notifierRenderer()) {
        overlay->setDeviceScreenRect(frame);
        overlay->setFrame(frame);
    }
}

NSmartPtr<NBitmap> NGLOpenGLHostWindow::captureFrame()
{
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!stateManager)
        return nullptr;
    ContextLock lock(m_context);
    if (!m_context->isCurrent())
        return nullptr;
    m_renderManager->mainThreadTick();
    // renderFrame may decline to draw, so the scene is marked as needing it first.
    m_renderManager->setNeedsRender(true);
    m_renderManager->renderFrame();
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Only the size is used. Reading starts at 0, 0, where updateRendererFrame puts the viewport.
    stateManager->getViewPort(x, y, width, height);
    if (width <= 0 || height <= 0)
        return nullptr;
    // Four bytes a pixel: 800 x 600 gives rows of 3200 bytes and 1,920,000 in all. Widening to
    // size_t first keeps the product out of 32-bit arithmetic.
    size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> pixels(rowBytes * size_t(height));
    NResult result = stateManager->readPixels(0, 0, width, height, pixels.data(), NGLTextureFormatRGBA8888);
    if (result != NResultOK) {
        NModuleLog(kViewModule, this, NLogLevelError, "screenshot: the frame cannot be read back (%d)", int(result));
        return nullptr;
    }
    // OpenGL gives the bottom row first.
    std::vector<uint8_t> flipped(pixels.size());
    // With three rows, target rows 0, 1 and 2 take source rows 2, 1 and 0.
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(pixels.begin() + ptrdiff_t(rowBytes) * (height - 1 - row), rowBytes,
                    flipped.begin() + ptrdiff_t(rowBytes) * row);
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{width, height}, int64_t(rowBytes), false,
                                    flipped.data(), true);
}

// ------------------------------------------------------------ the mouse

NPoint NGLOpenGLHostWindow::enginePoint(const QPointF& position) const
{
    // Qt counts y down from the top: in a view 600 high, y 590 becomes 10.
    return NPoint{position.x(), double(height()) - position.y()};
}

void NGLOpenGLHostWindow::dispatchEvent(NGLEvent* event)
{
    if (m_renderManager && !m_renderManager->isCleanedUp())
        m_renderManager->dispatchEvent(event);
}

void NGLOpenGLHostWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dispatchEvent(NGLMouseEvent::buttonEvent(enginePoint(event->position()), NGLMouseButtonLeft, true));
}

void NGLOpenGLHostWindow::mouseMoveEvent(QMouseEvent* event)
{
    dispatchEvent(NGLMouseEvent::cursorMovedEvent(enginePoint(event->position())));
}

void NGLOpenGLHostWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // button() is the button that caused this event, so letting go of the right one while the left
    // is held sends no left-button event.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dispatchEvent(NGLMouseEvent::buttonEvent(enginePoint(event->position()), NGLMouseButtonLeft, false));
}
