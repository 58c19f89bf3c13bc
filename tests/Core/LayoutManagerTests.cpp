// The chart's layout node: requests from any thread run the layout once on
// the main-thread tick, the auto-scroll follows the layout when asked for,
// a request can be dropped, and the chart's widgets reach it through the
// chart-settings delegate.
#include <gtest/gtest.h>

#include <thread>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonLayoutManager.h"
#include "NGLRenderTree.h"
#include "NString.h"

namespace layoutmanagertests {

N_DECLARE_CLASSNAME(TickLog);

// Counts the calls of the two callbacks, in order.
class TickLog : public NInherits<TickLog, NObject, TickLog_className> {
public:
    void layout() { calls += "L"; }
    void autoScroll() { calls += "A"; }
    std::string calls;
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
