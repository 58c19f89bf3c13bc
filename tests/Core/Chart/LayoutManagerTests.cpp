// The chart's layout node: requests from any thread run the layout once on
// the main-thread tick, the auto-scroll follows the layout when asked for,
// a request can be dropped, and the chart's widgets reach it through the
// chart-settings delegate.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonLayoutManager.h"
#include "NGLRenderTree.h"
#include "NString.h"
#include "NThread.h"

namespace layoutmanagertests {

N_DECLARE_CLASSNAME(TickLog);

// Counts the calls of the two callbacks, in order.
class TickLog : public NInherits<TickLog, NObject, TickLog_className> {
public:
    void layout()
    {
        calls += "L";
        offMainThread += NThread::isMainThread() ? 0 : 1;
    }
    void autoScroll()
    {
        calls += "A";
        offMainThread += NThread::isMainThread() ? 0 : 1;
    }
    std::string calls;
    int offMainThread = 0;
};

N_DEFINE_CLASSNAME(TickLog);

// A layout node under a render tree of the renderers, as the chart hangs it
// (the engine's tick walks the committed renderers: run a frame first).
struct LayoutNode {
    explicit LayoutNode(NGLRenderManager* manager)
    {
        tree = manager->createDefaultGLObject<NGLRenderTree>();
        manager->addRenderer(tree);
        node = manager->createDefaultGLObject<GrafonLayoutManager>();
        tree->addSubObject(node);
        node->layoutCallback.connect(log.get(), &TickLog::layout);
        node->autoScrollCallback.connect(log.get(), &TickLog::autoScroll);
    }
    NSmartPtr<NGLRenderTree> tree;
    NSmartPtr<GrafonLayoutManager> node;
    NSmartPtr<TickLog> log = NNew<TickLog>();
};

} // namespace layoutmanagertests

using layoutmanagertests::LayoutNode;

TEST(LayoutManager, RequestsMadeInsideAnotherThreadsTransactionRunOneLayoutOnTheNextTick)
{
    drawertest::DrawerHarness h;
    LayoutNode n(h.manager);
    h.frame();
    std::thread worker([&] {
        h.manager->beginTransaction();
        for (int i = 0; i < 3; ++i)
            n.node->setNeedsLayout();
        h.manager->endTransaction();
    });
    worker.join();
    EXPECT_EQ(n.log->calls, "");
    h.frame();
    EXPECT_EQ(n.log->calls, "L");
    h.frame();
    EXPECT_EQ(n.log->calls, "L");
}

// A producer thread asks for layouts inside its own transactions while the
// main thread ticks and, every third frame, asks for an auto-scroll as the
// data road does: every callback runs on the main thread, requests merge
// into fewer layouts, an auto-scroll only ever follows a layout, and the
// request made last is not lost.
TEST(LayoutManager, RequestsFromAnotherThreadsTransactionsWhileTheMainThreadTicksRunOnTheMainThread)
{
    drawertest::DrawerHarness h;
    LayoutNode n(h.manager);
    h.frame();
    constexpr int kRequests = 400;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kRequests; ++i) {
            h.manager->beginTransaction();
            n.node->setNeedsLayout();
            h.manager->endTransaction();
        }
        done = true;
    });
    for (int frame = 0; !done; ++frame) {
        if (frame % 3 == 0)
            n.node->setAutoScrollRequested(true);
        h.frame();
    }
    worker.join();
    n.node->setAutoScrollRequested(true);
    h.manager->beginTransaction();
    n.node->setNeedsLayout();
    h.manager->endTransaction();
    h.frame();
    EXPECT_EQ(n.log->offMainThread, 0);
    const std::string& calls = n.log->calls;
    ASSERT_FALSE(calls.empty());
    const auto layouts = std::count(calls.begin(), calls.end(), 'L');
    EXPECT_LE(layouts, kRequests + 1);
    EXPECT_EQ(calls.front(), 'L');
    EXPECT_EQ(calls.find("AA"), std::string::npos) << calls;
    // The last request has run with its auto-scroll; nothing is left.
    EXPECT_EQ(calls.substr(calls.size() - 2), "LA");
    EXPECT_FALSE(n.node->needsLayoutNonatomic());
    EXPECT_FALSE(n.node->autoScrollRequested());
    const std::string settled = calls;
    h.frame();
    EXPECT_EQ(n.log->calls, settled);
}

// The same through the chart's own node and layout: the widgets' delegate
// asked from a producer thread inside its transactions while the main
// thread ticks runs the chart's layout on the main thread.
TEST(LayoutManager, TheChartsLayoutRequestedFromAnotherThreadsTransactionsRunsOnTheMainThread)
{
    drawertest::DrawerHarness h;
    h.chart->setFrame(NRect{{0, 0}, {400, 300}});
    h.frame();
    NSmartPtr<layoutmanagertests::TickLog> log = NNew<layoutmanagertests::TickLog>();
    GrafonLayoutManager* node = h.chart->layoutManager();
    node->layoutCallback.connect(log.get(), &layoutmanagertests::TickLog::layout);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            h.manager->beginTransaction();
            h.chart->chartSettingsSetNeedsLayout();
            h.manager->endTransaction();
        }
        done = true;
    });
    while (!done)
        h.frame();
    worker.join();
    h.frame();
    EXPECT_EQ(log->offMainThread, 0);
    EXPECT_FALSE(log->calls.empty());
    EXPECT_FALSE(node->needsLayoutNonatomic());
    node->layoutCallback.disconnect(log.get());
}

TEST(LayoutManager, TheAutoScrollFollowsTheLayoutOnlyWhenAskedForAndOnce)
{
    drawertest::DrawerHarness h;
    LayoutNode n(h.manager);
    h.frame();
    n.node->setAutoScrollRequested(true);
    n.node->setNeedsLayout();
    h.frame();
    EXPECT_EQ(n.log->calls, "LA");
    EXPECT_FALSE(n.node->autoScrollRequested());
    n.node->setNeedsLayout();
    h.frame();
    EXPECT_EQ(n.log->calls, "LAL");
}

TEST(LayoutManager, ACancelledRequestDoesNotRun)
{
    drawertest::DrawerHarness h;
    LayoutNode n(h.manager);
    h.frame();
    n.node->setNeedsLayout();
    n.node->cancelPendingLayout();
    h.frame();
    EXPECT_EQ(n.log->calls, "");
}

TEST(LayoutManager, TheChartHangsItUnderItsViewportAndTheWidgetsRequestThroughIt)
{
    drawertest::DrawerHarness h;
    h.frame();
    GrafonLayoutManager* node = h.chart->layoutManager();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent().get(), static_cast<NGLSceneObject*>(h.chart->viewport()));
    EXPECT_FALSE(node->needsLayoutNonatomic());
    h.chart->chartSettingsSetNeedsLayout();
    EXPECT_TRUE(node->needsLayoutNonatomic());
    h.frame();
    EXPECT_FALSE(node->needsLayoutNonatomic());
    // A widget shown or hidden asks its delegate, the chart.
    h.chart->caption()->setVisible(false);
    EXPECT_TRUE(node->needsLayoutNonatomic());
    // A layout run directly drops the request.
    h.chart->setFrame(NRect{{0, 0}, {400, 300}});
    h.chart->layout();
    EXPECT_FALSE(node->needsLayoutNonatomic());
}
