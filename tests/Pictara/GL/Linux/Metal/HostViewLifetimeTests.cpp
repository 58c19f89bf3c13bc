// The host view's window coming and going under load: many resizes in a
// row, closing with frames in flight, and destroying the view while a
// frame's completion handler is still pending. Each fails on a validation
// message (the fixture), a crash, or (in the sanitizer build) a leak.
#include <QTest>

#include <cstdlib>
#include <memory>

#include "HostViewSupport.h"
#include "Linux/NMainThreadDispatcher.h"

using namespace hostview;

namespace hostviewlifetime {

// The GPU layer holds each completed frame this long before it lets go
// of it, so frames stay in flight and their completion handlers pending.
class SlowCompletions {
public:
    SlowCompletions() { setenv("VISTRANE_VULKAN_RELEASE_DELAY_US", "20000", 1); }
    ~SlowCompletions() { unsetenv("VISTRANE_VULKAN_RELEASE_DELAY_US"); }
};

class HostViewLifetimeTest : public HostViewTest {};

TEST_F(HostViewLifetimeTest, FiftyResizesInARowEndAtTheLastSize)
{
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    view.renderManager()->setIsContinuousRendering(true);
    NSmartPtr<ProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view);
    for (int i = 0; i < 50; ++i) {
        view.resize(60 + (i * 37) % 200, 40 + (i * 23) % 150);
        QCoreApplication::processEvents();
    }
    view.resize(130, 70);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.width() == 130 && view.height() == 70; }, 5000));
    uint64_t frames = view.drawnFrameCount() + 3;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() >= frames; }, 10000));
    NSmartPtr<NBitmap> shot = view.captureScreenshotToContext();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size().width, 260);
    EXPECT_EQ(shot->size().height, 140);
}

TEST_F(HostViewLifetimeTest, ClosingWithFramesInFlightLetsTheSurfaceGoAndShowingAgainDrawsAgain)
{
    SlowCompletions slow;
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    view.renderManager()->setIsContinuousRendering(true);
    NSmartPtr<ProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 3);
    // Close straight after a frame was committed.
    uint64_t frames = view.drawnFrameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() > frames; }, 10000));
    view.close();
    EXPECT_FALSE(view.hasWindowSurface());
    frames = view.drawnFrameCount();
    QTest::qWait(100);
    EXPECT_EQ(view.drawnFrameCount(), frames) << "a closed window asks for no frames";

    showAndWaitForFrames(&view, 3);
    EXPECT_TRUE(view.hasWindowSurface());
    tree->log.clear();
    frames = view.drawnFrameCount() + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() >= frames; }, 10000));
    EXPECT_FALSE(tree->log.empty());
}

TEST_F(HostViewLifetimeTest, DestroyingTheViewWithACompletionHandlerPendingIsSafe)
{
    SlowCompletions slow;
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "never shown");
        auto view = std::make_unique<NGLOSXMetalView>(QRect(40, 40, 120, 90));
        view->renderManager()->setIsContinuousRendering(true);
        NSmartPtr<ProbeTree> tree = addProbe(view.get());
        if (shown) {
            showAndWaitForFrames(view.get(), 2);
            uint64_t frames = view->drawnFrameCount();
            ASSERT_TRUE(QTest::qWaitFor([&] { return view->drawnFrameCount() > frames; }, 10000));
        }
        view.reset();
        tree = nullptr;
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
        // The device goes once the pending work completes; the next view
        // makes its own only then (see MetalTest::TearDown).
        vmtl::Device::waitForWorkInFlight();
    }
}

} // namespace hostviewlifetime
