// The OpenGL host view's older twin: the same window and frames under its
// own names (restartDrawing, stopDrawing, initGLState, captureScreenshot,
// isOpenGLProcessingEnabled), its own depth-buffer set-up, and the
// display-reconfiguration callback going through its messages.
#include <QTest>

#include <cstdint>
#include <memory>

#include "GLHostViewSupport.h"
#include "TestSupport.h"

using namespace glhostview;

namespace gltwinview {

class GLTwinViewTest : public GLHostViewTest {};

// Keeps the display-reconfiguration callback, so that the test can call it.
class ReconfiguredTwin : public NGLOpenGLView {
public:
    using NGLOpenGLView::NGLOpenGLView;
    NGLQtDisplayReconfiguration::Callback callback;

protected:
    int32_t registerReconfigurationCallback(NGLQtDisplayReconfiguration::Callback given,
                                            std::unique_ptr<NGLQtDisplayReconfiguration>&) override
    {
        callback = std::move(given);
        return 0;
    }
};

TEST_F(GLTwinViewTest, TheTwinDrawsStopsRestartsAndCapturesUnderItsOwnNames)
{
    ReconfiguredTwin view(QRect(40, 40, 120, 90), true);
    EXPECT_FALSE(view.engineContext()->params().depthBuffer) << "the params keep their own depth flag";
    EXPECT_EQ(view.requestedFormat().depthBufferSize(), 24) << "the pixel format follows the argument";
    EXPECT_EQ(NGLOpenGLView(QRect(0, 0, 10, 10), false).requestedFormat().depthBufferSize(), 0);
    EXPECT_FALSE(view.isOpenGLProcessingEnabled()) << "until prepared";

    NSmartPtr<GLProbeTree> tree = addProbe(&view);
    const float clear[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    std::copy(clear, clear + 4, tree->clear);
    view.renderManager()->setIsContinuousRendering(true);
    showAndWaitForFrames(&view, 2);
    EXPECT_TRUE(view.isOpenGLProcessingEnabled());
    ASSERT_TRUE(view.displayLink());
    EXPECT_TRUE(view.displayLink()->isRunning());

    view.stopDrawing();
    EXPECT_FALSE(view.isOpenGLProcessingEnabled());
    EXPECT_FALSE(view.displayLink()->isRunning());
    view.restartDrawing();
    EXPECT_TRUE(view.isOpenGLProcessingEnabled());
    EXPECT_TRUE(view.displayLink()->isRunning());

    // A change of the screens stops and restarts drawing through the twin.
    ASSERT_TRUE(view.callback);
    view.callback(kNGLDisplayBeginConfigurationFlag);
    EXPECT_FALSE(view.isOpenGLProcessingEnabled());
    EXPECT_FALSE(view.displayLink()->isRunning());
    view.callback(0);
    EXPECT_TRUE(view.isOpenGLProcessingEnabled());
    EXPECT_TRUE(view.displayLink()->isRunning());

    view.stopDrawing();
    QCoreApplication::processEvents();
    NSmartPtr<NBitmap> shot = view.captureScreenshot();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->size().width, 240);
    ASSERT_EQ(shot->size().height, 180);
    shot->lock();
    const uint8_t* pixel = static_cast<const uint8_t*>(shot->row(90)) + 120 * 4;
    EXPECT_NEAR(pixel[0], 51, 1);
    EXPECT_NEAR(pixel[1], 102, 1);
    EXPECT_NEAR(pixel[2], 204, 1);
    EXPECT_EQ(pixel[3], 255);
    shot->unlock();
}

} // namespace gltwinview
