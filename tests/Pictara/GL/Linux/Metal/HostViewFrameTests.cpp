// The host view's frame: when a display callback draws, the main-thread
// ticks around renderFrame, the size applied at the first frame and after
// a resize, and the main-thread queue run by Qt's event loop.
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "HostViewSupport.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"
#include "NNumber.h"
#include "NSelector.h"

using namespace hostview;

namespace hostviewframe {

constexpr int kProbeKey = 150;

using Log = std::vector<std::string>;

// A view that draws only when the test calls its display callback: the
// first frames have run, and no update request is left on its way.
void settleOnManualFrames(NGLOSXMetalView* view)
{
    view->setIsRenderingPaused(true);
    QTest::qWait(100);
    QCoreApplication::processEvents();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// A change posted on the main thread: it waits in the main table for a tick.
void postProbeChange(NGLOSXMetalView* view, ProbeTree* tree, int key = kProbeKey)
{
    view->renderManager()->addToTransaction(tree, NNumber::numberWithInt(1), key);
}

std::string rectText(const NRect& rect)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g %g", rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    return text;
}

class HostViewFrameTest : public HostViewTest {};

TEST_F(HostViewFrameTest, CallbacksDrawOnlyWhileRenderingAndUpdatingAreEnabledAndTickNothingOtherwise)
{
    struct Row {
        const char* name;
        void (*disable)(NGLOSXMetalView*);
        void (*enable)(NGLOSXMetalView*);
    };
    const Row rows[] = {
        {"stopRendering", [](NGLOSXMetalView* v) { v->stopRendering(); },
         [](NGLOSXMetalView* v) { v->startRendering(); }},
        {"updating disabled", [](NGLOSXMetalView* v) { v->setIsUpdatingEnabled(false); },
         [](NGLOSXMetalView* v) { v->setIsUpdatingEnabled(true); }},
    };

    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    view.renderManager()->setIsContinuousRendering(true);
    NSmartPtr<ProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 2);
    settleOnManualFrames(&view);
    view.drawInMTKView();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tree->log.clear();
        uint64_t frames = view.drawnFrameCount();
        postProbeChange(&view, tree);
        row.disable(&view);
        view.drawInMTKView();
        view.drawInMTKView();
        EXPECT_EQ(tree->log, Log{});
        EXPECT_EQ(view.drawnFrameCount(), frames);

        // The change is still waiting for a tick: the first callback draws
        // without it and ticks after its renderFrame, the next applies it.
        row.enable(&view);
        view.drawInMTKView();
        EXPECT_EQ(tree->log, (Log{"prepare", "render"}));
        view.drawInMTKView();
        EXPECT_EQ(tree->log, (Log{"prepare", "render", "apply 150", "prepare", "render"}));
        EXPECT_EQ(view.drawnFrameCount(), frames + 2);
    }
}

TEST_F(HostViewFrameTest, ANewSizeIsAppliedWithATickBeforeRenderFrameAndEveryFrameTicksAfterIt)
{
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    view.setIsRenderingPaused(true);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settleOnManualFrames(&view);
    EXPECT_EQ(view.drawnFrameCount(), 0u);
    ASSERT_EQ(view.devicePixelRatio(), kScale);
    view.renderManager()->setIsContinuousRendering(true);
    NGLStateManager* stateManager = view.renderManager()->stateManager();
    ASSERT_TRUE(stateManager);

    // The probe joins the renderers list by a change waiting for a tick;
    // the first callback's tick before renderFrame lets it draw at once,
    // with the screen's scale handed to it first.
    NSmartPtr<ProbeTree> tree = addProbe(&view);
    view.drawInMTKView();
    EXPECT_EQ(tree->log, (Log{"scale 2.000000", "prepare", "render"}));
    int32_t x = -1, y = -1, width = 0, height = 0;
    stateManager->getViewPort(x, y, width, height);
    EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{0, 0, 240, 180}));
    EXPECT_EQ(view.renderManager()->contentScale(), float(kScale));
    NGLNotifierRenderer* overlay = view.renderManager()->notifierRenderer();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(rectText(overlay->deviceScreenRect()), "0 0 120 90");
    EXPECT_EQ(rectText(overlay->frame()), "0 0 120 90");

    // The same size: exactly one tick, after renderFrame.
    tree->log.clear();
    postProbeChange(&view, tree);
    view.drawInMTKView();
    EXPECT_EQ(tree->log, (Log{"prepare", "render"}));
    view.drawInMTKView();
    EXPECT_EQ(tree->log, (Log{"prepare", "render", "apply 150", "prepare", "render"}));

    // A new size: a tick before renderFrame applies what waited, and one
    // after moves on what renderFrame posted.
    view.resize(150, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.width() == 150 && view.height() == 100; }, 5000));
    settleOnManualFrames(&view);
    tree->log.clear();
    postProbeChange(&view, tree);
    tree->onRender = [&] { postProbeChange(&view, tree, kProbeKey + 1); };
    view.drawInMTKView();
    EXPECT_EQ(tree->log, (Log{"scale 2.000000", "apply 150", "prepare", "render"}));
    stateManager->getViewPort(x, y, width, height);
    EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{0, 0, 300, 200}));
    EXPECT_EQ(rectText(overlay->deviceScreenRect()), "0 0 150 100");
    EXPECT_EQ(rectText(overlay->frame()), "0 0 150 100");
    tree->log.clear();
    view.drawInMTKView();
    EXPECT_EQ(tree->log, (Log{"apply 151", "prepare", "render"}));
}

// Holds the device's completions back: a command buffer committed first
// whose completed handler waits until the gate opens (or five seconds
// pass); every frame committed after it stays in flight until then.
class HeldCompletions {
public:
    explicit HeldCompletions(vmtl::Device* device)
    {
        vmtl::Ref<vmtl::CommandBuffer> gate = device->newCommandQueue()->commandBuffer();
        gate->addCompletedHandler([this](vmtl::CommandBuffer*) {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_opened.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; }))
                m_expired = true;
        });
        gate->commit();
    }
    ~HeldCompletions() { open(); }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    bool expired()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_expired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_expired = false;
};

// A display update that finds as many frames in flight as the drawables
// allow skips its frame instead of waiting, still ticks, and the change it
// would have shown reaches the next frame drawn.
TEST_F(HostViewFrameTest, ADisplayUpdateWithEveryFrameInFlightSkipsItsFrameAndTheNextOneShowsWhatItWouldHave)
{
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    view.renderManager()->setIsContinuousRendering(true);
    NSmartPtr<ProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 2);
    settleOnManualFrames(&view);
    // Every display update finds a refresh due.
    double clock = 1000;
    view.setFrameClock([&] { return clock += 1; });
    auto displayUpdate = [&] {
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&view, &update);
    };
    NGLMetalStateManager* stateManager = NGLMetal(view.renderManager()->stateManager());
    ASSERT_TRUE(stateManager);
    stateManager->waitIdle();

    HeldCompletions held(view.device());
    const size_t limit = stateManager->maximumFramesInFlight();
    ASSERT_GE(limit, 2u);
    const uint64_t drawn = view.drawnFrameCount();
    const uint64_t skipped = view.skippedFrameCount();
    for (size_t frame = 0; frame < limit; ++frame)
        displayUpdate();
    EXPECT_EQ(view.drawnFrameCount(), drawn + limit);
    EXPECT_EQ(view.skippedFrameCount(), skipped);
    EXPECT_FALSE(held.expired()) << "a frame waited for the one before it";

    tree->log.clear();
    postProbeChange(&view, tree);
    displayUpdate();
    displayUpdate();
    EXPECT_EQ(tree->log, Log{}) << "the graphics processor is behind: no frame";
    EXPECT_EQ(view.skippedFrameCount(), skipped + 2);
    EXPECT_EQ(view.drawnFrameCount(), drawn + limit);
    EXPECT_FALSE(held.expired());

    held.open();
    stateManager->waitIdle();
    displayUpdate();
    EXPECT_EQ(tree->log, (Log{"apply 150", "prepare", "render"}));
    EXPECT_EQ(view.drawnFrameCount(), drawn + limit + 1);
}

// A view with nothing to draw idles: it asks Qt for no update and runs no
// timer. A change posted from another thread wakes it and is drawn, and so
// does a new size; then it idles again.
TEST_F(HostViewFrameTest, AViewWithNothingToDrawAsksForNoUpdateUntilAChangeOrANewSizeArrives)
{
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    NSmartPtr<ProbeTree> tree = addProbe(&view);
    showAndWaitForFrames(&view, 1);
    auto idles = [&] {
        if (!QTest::qWaitFor([&] { return !view.wantsFrame(); }, 10000))
            return false;
        const uint64_t updates = view.displayUpdateCount();
        QTest::qWait(300);
        return view.displayUpdateCount() == updates;
    };
    ASSERT_TRUE(idles()) << "the view keeps asking for updates with nothing to draw";

    tree->log.clear();
    const uint64_t frames = view.drawnFrameCount();
    std::thread([&] { postProbeChange(&view, tree); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->log.size() >= 3; }, 10000)) << "the change woke no frame";
    EXPECT_EQ(tree->log, (Log{"apply 150", "prepare", "render"}));
    EXPECT_TRUE(idles()) << "the view did not idle again after the change";
    EXPECT_EQ(view.drawnFrameCount(), frames + 1) << "the frame that drew it, and none only to learn it is idle";

    NGLStateManager* stateManager = view.renderManager()->stateManager();
    ASSERT_TRUE(stateManager);
    view.resize(150, 100);
    int32_t x = 0, y = 0, width = 0, height = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            stateManager->getViewPort(x, y, width, height);
            return width == 300 && height == 200;
        },
        10000))
        << "the new size was never applied: " << width << " x " << height;
    EXPECT_TRUE(idles()) << "the view did not idle again after the resize";
}

// Work posted from another thread runs from Qt's event loop, now and after
// a delay, without anybody pumping the foundation's queue.
TEST_F(HostViewFrameTest, TheMainThreadQueueRunsFromQtsEventLoop)
{
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    std::atomic<int> ranOnMain{0};
    std::atomic<int> ranElsewhere{0};
    auto note = [&] { (NMainThreadDispatcher::isMainThread() ? ranOnMain : ranElsewhere)++; };
    std::thread poster([&] {
        for (int i = 0; i < 20; ++i)
            NObject::performSelectorOnMainThread(new NObjCSelector<>(&view, std::function<void()>(note)), false);
        NObject::performSelectorOnMainThreadAfterDelay(new NObjCSelector<>(&view, std::function<void()>(note)), 0.05);
    });
    poster.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ranOnMain.load() == 21; }, 5000)) << ranOnMain.load();
    EXPECT_EQ(ranElsewhere.load(), 0);
    EXPECT_EQ(NMainThreadDispatcher::shared().secondsUntilNextItem(), -1);
}

} // namespace hostviewframe
