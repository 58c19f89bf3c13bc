// The OpenGL host view's frames: paused views, frames that draw nothing,
// display-link requests while the main thread is busy, and the window's
// context and pixels (desktop OpenGL, compatibility profile, llvmpipe).
#include <QOpenGLContext>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <thread>

#include "GLHostViewSupport.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NNumber.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"

using namespace glhostview;

namespace glhostviewframe {

using Log = std::vector<std::string>;

class GLHostViewFrameTest : public GLHostViewTest {};

// Stops the display link to show that a paused view neither renders nor resizes on exposure, then
// starts it again to show that its requests do render, and last lifts the pause.
TEST_F(GLHostViewFrameTest, APausedViewIgnoresExposureAndBackingChangesWhileDisplayLinkFramesStillRender)
{
    NGLOSXOpenGLView view(QRect(40, 40, 120, 90));
    view.renderManager()->setIsContinuousRendering(true);
    NSmartPtr<GLProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 2);
    NGLStateManager* stateManager = view.renderManager()->stateManager();
    int32_t x = 0, y = 0, width = 0, height = 0;
    stateManager->getViewPort(x, y, width, height);
    // 120 x 90 points at two pixels a point.
    EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{0, 0, 240, 180}));

    view.setIsRenderingPaused(true);
    EXPECT_TRUE(view.isRenderingPaused());
    EXPECT_FALSE(view.isUpdatingEnabled());
    // Only the display link's requests draw from now on: stop it a while.
    view.displayLink()->stop();
    // Lets a request made before the stop run now, so that it can't add to the log or the count
    // taken next.
    QCoreApplication::processEvents();
    tree->log.clear();
    uint64_t rendered = view.renderedFrameCount();
    view.resize(150, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.width() == 150; }, 5000));
    // Called directly, so the check doesn't depend on which events the window system sent for the
    // resize.
    view.drawRect();
    view.viewDidChangeBackingProperties();
    EXPECT_EQ(view.renderedFrameCount(), rendered);
    EXPECT_EQ(tree->log, Log{});
    // The view is now 150 points wide, which would be 300 pixels; the viewport must keep the old
    // 240.
    stateManager->getViewPort(x, y, width, height);
    EXPECT_EQ(width, 240) << "a paused view applied a new frame";

    // The display link's requests still render.
    ASSERT_EQ(view.displayLink()->start(), 0);
    uint64_t requests = view.frameRequestCount() + 3;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.frameRequestCount() >= requests; }, 10000));
    // Still paused here: three more requests must have brought at least three more rendered
    // frames.
    EXPECT_GE(view.renderedFrameCount(), rendered + 3);
    EXPECT_NE(std::find(tree->log.begin(), tree->log.end(), "render"), tree->log.end());

    // Unpaused, exposure applies the new size again.
    view.setIsRenderingPaused(false);
    // The size that was held back comes through with this one call: 150 x 100 points give 300 x
    // 200 pixels.
    view.drawRect();
    stateManager->getViewPort(x, y, width, height);
    EXPECT_EQ((std::vector<int32_t>{width, height}), (std::vector<int32_t>{300, 200}));
}

TEST_F(GLHostViewFrameTest, OnlyAFrameThatDrewSwapsTheBuffersAndAWindowOffTheScreenDrawsNone)
{
    NGLOSXOpenGLView view(QRect(40, 40, 120, 90));
    NSmartPtr<GLProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 2);
    // With rendering stopped and pending work drained, the direct renderFrame calls below are what
    // moves the counters.
    view.stopRendering();
    QCoreApplication::processEvents();
    NMainThreadDispatcher::shared().runUntilIdle();

    struct Row {
        const char* name;
        bool needsRender;
        uint64_t swaps;
        Log log;
    };
    // The rows run in order on one view: the last expects no drawing because the frame of the row
    // before used up the change.
    const Row rows[] = {
        {"nothing changed", false, 0, {}},
        {"a change to draw", true, 1, {"prepare", "render"}},
        {"nothing changed since", false, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree->log.clear();
        if (row.needsRender)
            view.renderManager()->setNeedsRender(true);
        uint64_t rendered = view.renderedFrameCount();
        uint64_t swaps = view.swapCount();
        view.renderFrame();
        // The rendered count rises even for a frame that found nothing to draw; the swap count and
        // the log tell whether it drew.
        EXPECT_EQ(view.renderedFrameCount(), rendered + 1);
        EXPECT_EQ(view.swapCount(), swaps + row.swaps);
        EXPECT_EQ(tree->log, row.log);
    }

    // A window off the screen (hidden, minimised) is not drawn at all.
    view.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isExposed(); }, 5000));
    tree->log.clear();
    // A change is pending, so a missing frame can only come from the window being hidden. Unlike
    // the empty frames above, this one must not even raise the rendered count.
    view.renderManager()->setNeedsRender(true);
    uint64_t rendered = view.renderedFrameCount();
    uint64_t swaps = view.swapCount();
    view.renderFrame();
    EXPECT_EQ(view.renderedFrameCount(), rendered);
    EXPECT_EQ(view.swapCount(), swaps);
    EXPECT_EQ(tree->log, Log{});
}

// While the main thread is busy the display link goes on; the requests it
// makes meanwhile come to one frame, not one per refresh.
TEST_F(GLHostViewFrameTest, DisplayLinkRequestsCoalesceWhileTheMainThreadIsBusy)
{
    NGLOSXOpenGLView view(QRect(40, 40, 120, 90));
    view.renderManager()->setIsContinuousRendering(true);
    NSmartPtr<GLProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 2);
    ASSERT_TRUE(view.displayLink()->isRunning());
    QCoreApplication::processEvents();

    uint64_t callbacks = view.displayLink()->callbackCount();
    uint64_t requests = view.frameRequestCount();
    // A plain sleep handles no events, unlike QTest::qWait, so the main thread is truly blocked
    // while the link runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Shows that the link kept firing; without it the upper bound below would hold for a link that
    // had stalled. Ten callbacks in 400 ms is a low bar, 25 a second.
    EXPECT_GE(view.displayLink()->callbackCount(), callbacks + 10);
    view.displayLink()->stop();
    QCoreApplication::processEvents();
    // A second pass takes up whatever the first one posted.
    QCoreApplication::processEvents();
    // Ten or more callbacks may add one request at most.
    EXPECT_LE(view.frameRequestCount(), requests + 1);
}

TEST_F(GLHostViewFrameTest, TheWindowsCompatibilityContextOnLlvmpipeShowsTheFrameOnTheXScreen)
{
    // The view inside a widget window, as an application embeds it.
    QWidget window;
    window.setGeometry(30, 20, 160, 120);
    auto* view = new NGLOSXOpenGLView(QRect(0, 0, 120, 90));
    // The container takes ownership of the view and is itself a child of the window, so both go
    // when the window leaves scope.
    QWidget* container = QWidget::createWindowContainer(view, &window);
    container->setGeometry(10, 10, 120, 90);
    view->renderManager()->setIsContinuousRendering(true);
    NSmartPtr<GLProbeTree> tree = addProbe(view);
    // In bytes 51, 102 and 204 (0.2, 0.4 and 0.8 times 255), the values expected outside the quad
    // below.
    const float clear[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(clear, clear + 4, tree->clear);
    std::copy(green, green + 4, tree->quadColor);
    const int quad[4] = {40, 20, 80, 80}; // pixels, from the bottom left
    std::copy(quad, quad + 4, tree->quad);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Each frame draws the same picture, so after a few more it no longer matters which of them
    // the screen shows.
    uint64_t frames = view->frameRequestCount() + 5;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->frameRequestCount() >= frames; }, 10000));
    view->stopRendering();
    QCoreApplication::processEvents();

    // The context: desktop OpenGL, compatibility profile, Mesa's processor renderer.
    QOpenGLContext* context = view->openGLContext();
    ASSERT_TRUE(context && context->isValid());
    EXPECT_FALSE(context->isOpenGLES());
    QSurfaceFormat format = context->format();
    EXPECT_EQ(format.profile(), QSurfaceFormat::CompatibilityProfile)
        << format.majorVersion() << "." << format.minorVersion();
    // The raw GL query runs with the engine's context locked, and the string is read before the
    // unlock. A missing glGetString gives null, which fails the check and prints "(none)".
    view->engineContext()->lock();
    const char* renderer =
        reinterpret_cast<const char*>(NGLGL().glGetString ? NGLGL().glGetString(GL_RENDERER) : nullptr);
    EXPECT_TRUE(renderer && std::strstr(renderer, "llvmpipe")) << (renderer ? renderer : "(none)");
    view->engineContext()->unlock();

    NSmartPtr<NBitmap> shot = view->captureScreenshotToContext();
    ASSERT_TRUE(shot);
    const int width = 240, height = 180;
    ASSERT_EQ(shot->size().width, width);
    ASSERT_EQ(shot->size().height, height);

    // Against the picture drawn: row 0 is the top row.
    shot->lock();
    int wrong = 0;
    std::vector<uint8_t> shotBytes;
    for (int row = 0; row < height; ++row) {
        const uint8_t* pixel = static_cast<const uint8_t*>(shot->row(row));
        // Copied row by row while the bitmap is locked, since the comparison with the screen comes
        // after the unlock.
        shotBytes.insert(shotBytes.end(), pixel, pixel + width * 4);
        // The quad counts from the bottom, the rows from the top: its heights 20 to 99 are rows
        // 159 down to 80.
        int fromBottom = height - 1 - row;
        for (int column = 0; column < width; ++column, pixel += 4) {
            bool inQuad = column >= quad[0] && column < quad[0] + quad[2] && fromBottom >= quad[1]
                && fromBottom < quad[1] + quad[3];
            const uint8_t expected[4] = {uint8_t(inQuad ? 0 : 51), uint8_t(inQuad ? 255 : 102),
                                         uint8_t(inQuad ? 0 : 204), 255};
            // Each differing pixel is counted, but only the first five are printed.
            if (!std::equal(expected, expected + 4, pixel) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << column << "," << row << ": " << int(pixel[0]) << " " << int(pixel[1])
                              << " " << int(pixel[2]) << " " << int(pixel[3]);
        }
    }
    shot->unlock();
    EXPECT_EQ(wrong, 0);

    // Against the X server's own pixels where the view is: the frames
    // swapped before showed the same picture.
    QPoint origin = view->mapToGlobal(QPoint(0, 0)) * kScale;
    // Starts as a failure, so a status that was not filled in can't pass for success.
    int status = -1;
    std::string dump =
        testsupport::runCommand(std::string(VISTRANE_XWD) + " -root -silent -display " + displayName(), "", &status);
    ASSERT_EQ(status, 0);
    std::string screen =
        testsupport::runPython(testsupport::xwdRegionScript(origin.x(), origin.y(), width, height), dump);
    std::string expected;
    // Red, green and blue only: alpha is left out, as the screen's region comes without it.
    for (size_t at = 0; at < shotBytes.size(); at += 4)
        expected += testsupport::toHex(&shotBytes[at], 3);
    // Has to hold before the comparison: std::mismatch walks the expected text for as long as the
    // screen's text lasts.
    ASSERT_EQ(screen.size(), expected.size());
    EXPECT_TRUE(screen == expected) << "the screen differs from the screenshot, first at byte "
                                    << std::mismatch(screen.begin(), screen.end(), expected.begin()).first
            - screen.begin();
}

} // namespace glhostviewframe
