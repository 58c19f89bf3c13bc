// The segmented control (its segments, the action group driven by real
// clicks, the placement of the segments) and the toolbar's "more"
// indicator under a queue layouter.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEvent.h"
#include "NGLLayouter.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "NGLSegmentedControl.h"
#include "TestSupport.h"

using namespace gltest;

namespace segmentedcontroltests {

// The pixels are left unwritten, because these tests use the bitmap for its size alone.
NSmartPtr<NBitmap> blank(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{width, height});
    return bitmap;
}

// A 200 x 100 scene holding a segmented control at the origin.
class Segments : public ::testing::Test {
protected:
    // The viewport and the scene's frame are both 200 x 100. The control is put into the scene and
    // one frame is run here, so a test starts with a control the render side already knows.
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 200, 100, false);
        scene = manager->createDefaultGLObject<NGLRenderTree>();
        scene->setFrame(NRect{{0, 0}, {200, 100}});
        manager->addRenderer(scene);
        control = manager->createDefaultGLObject<NGLSegmentedControl>();
        scene->addSubObject(control);
        // The button is stored as a bare pointer and later just compared, not followed, so an
        // entry does not keep its button alive.
        control->segmentPushedCallback.connect(
            this, [this](NSmartPtr<NGLButton> button, long long index) { reports.emplace_back(button.get(), index); });
        frame(manager);
    }
    void TearDown() override
    {
        // Cleanup may leave work queued for the main thread. It is drained here because googletest
        // calls TearDown before it destroys the fixture, so a late callback still finds the
        // reports vector.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Three segments 30, 40 and 50 points wide, the control's frame set.
    void threeSegments()
    {
        // The widths add up to 30 + 40 + 50 = 120, and the last bitmap is 25 high against 20 for
        // the others. The control's frame of 120 x 25 is thus the sum of the widths by the
        // greatest height.
        control->setSegmentsCount(3);
        const int64_t widths[3] = {30, 40, 50};
        for (int64_t k = 0; k < 3; ++k)
            control->buttonForIndex(k)->setNormalBitmap(blank(widths[k], k == 2 ? 25 : 20), false);
        frame(manager);
        control->setFrame(NRect{{0, 0}, {120, 25}});
        frame(manager);
    }
    void click(double x, double y)
    {
        // Press and release go to the same point with a frame after each, so the press has been
        // worked off before the release arrives. A test can check the result as soon as this
        // returns.
        manager->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{x, y}, NGLMouseButtonLeft, true));
        frame(manager);
        manager->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{x, y}, NGLMouseButtonLeft, false));
        frame(manager);
    }
    std::vector<bool> onStates()
    {
        std::vector<bool> states;
        for (int64_t k = 0; k < control->segmentsCount(); ++k)
            states.push_back(control->buttonForIndex(k)->isOn());
        return states;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<NGLRenderTree> scene;
    NSmartPtr<NGLSegmentedControl> control;
    std::vector<std::pair<NGLButton*, long long>> reports;
};

// An item or indicator that measures as its frame.
NSmartPtr<NGLSprite> boxSprite(NGLRenderManager* manager, double width, double height)
{
    NSmartPtr<NGLSprite> sprite = manager->createGLObject<NGLSprite>();
    sprite->setFrame(NRect{{0, 0}, {width, height}});
    return sprite;
}

} // namespace segmentedcontroltests

using namespace segmentedcontroltests;

TEST_F(Segments, ACountMakesFreshButtonsAndANegativeOneIsIgnored)
{
    control->setSegmentsCount(3);
    // Holding the first button keeps its memory in use after the count drops to 0. Without that, a
    // new button could get the same address and the comparison further down would fail by chance.
    NSmartPtr<NGLButton> first = control->buttonForIndex(0);
    EXPECT_EQ(control->subObjects()->count(), 3u);
    control->setSegmentsCount(0);
    EXPECT_EQ(control->subObjects()->count(), 0u);
    EXPECT_EQ(control->buttonForIndex(0), nullptr);
    control->setSegmentsCount(3);
    control->setSegmentsCount(-1);
    // An assertion that ends the test, since the loop below follows the pointers for indices 0 to
    // 2.
    ASSERT_EQ(control->segmentsCount(), 3);
    EXPECT_NE(control->buttonForIndex(0), first.get());
    // The valid indices run from 0 to count - 1, so 3 is the first one past the end. Such an index
    // gives null.
    EXPECT_EQ(control->buttonForIndex(3), nullptr);
    EXPECT_EQ(control->buttonForIndex(-1), nullptr);
    frame(manager);
    // Each fresh segment reports its own index.
    for (int64_t k = 0; k < 3; ++k)
        control->buttonForIndex(k)->pushedAction();
    // The entries are indexed next, so a missing report has to stop the test here.
    ASSERT_EQ(reports.size(), 3u);
    for (long long k = 0; k < 3; ++k) {
        EXPECT_EQ(reports[size_t(k)].first, control->buttonForIndex(k));
        EXPECT_EQ(reports[size_t(k)].second, k);
    }
}

TEST_F(Segments, SegmentsSitSideBySideAtTheirBitmapSizes)
{
    threeSegments();
    // Each x is the sum of the widths before it: 0, then 30, then 30 + 40 = 70. A segment keeps
    // its own bitmap's height, so the first two stay 20 high in a control of 25.
    const NRect expected[3] = {{{0, 0}, {30, 20}}, {{30, 0}, {40, 20}}, {{70, 0}, {50, 25}}};
    for (int64_t k = 0; k < 3; ++k) {
        NRect got = control->buttonForIndex(k)->frameNonatomic();
        EXPECT_EQ(got.origin.x, expected[k].origin.x) << k;
        EXPECT_EQ(got.size.width, expected[k].size.width) << k;
        EXPECT_EQ(got.size.height, expected[k].size.height) << k;
    }
    // The frame was 120 x 25, the same as the expected content size. Emptying it first shows that
    // the size is measured from the segments and not read back from the frame.
    control->setFrame(NRect{{0, 0}, {0, 0}});
    frame(manager);
    NGLContentSize size = control->contentSize();
    EXPECT_EQ(size.width, 120);
    EXPECT_EQ(size.height, 25);
}

TEST_F(Segments, AnActionGroupKeepsOneSegmentOnAndReportsThePushedOne)
{
    threeSegments();
    control->setIsActionGroup(true);
    control->setActiveButtonIndex(0);
    frame(manager);
    EXPECT_EQ(onStates(), (std::vector<bool>{true, false, false}));
    // Choosing the active segment from code switches it on without a report; the callback is for
    // pushes.
    EXPECT_TRUE(reports.empty());

    // Segment 2 covers x from 70 to 120, so 95 is its middle.
    click(95, 10); // segment 2
    EXPECT_EQ(onStates(), (std::vector<bool>{false, false, true}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, 2);
    // Pushed again while on, it turns itself off.
    click(95, 10);
    // A group therefore allows at most one segment on, and none is a valid state.
    EXPECT_EQ(onStates(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(reports.back().second, 2);

    // Indices out of range change nothing.
    control->setActiveButtonIndex(1);
    // One past the last index and one below the first. Segment 1 was made active just before, so
    // both a moved and a cleared selection would show up.
    for (int64_t index : {3, -1}) {
        control->setActiveButtonIndex(index);
        frame(manager);
        EXPECT_EQ(onStates(), (std::vector<bool>{false, true, false})) << index;
    }
    // Nor does any index once the control is no action group.
    control->setIsActionGroup(false);
    // Leaving group mode does not clear the states either: segment 1 stays on, and segment 0 is
    // not switched on.
    control->setActiveButtonIndex(0);
    frame(manager);
    EXPECT_EQ(onStates(), (std::vector<bool>{false, true, false}));
}

TEST_F(Segments, AToolbarShowsItsIndicatorWhileItsItemsOverflow)
{
    // The toolbar is not added to the scene; the test calls its layout directly, so no frames are
    // needed.
    NSmartPtr<NGLToolbar> toolbar = manager->createDefaultGLObject<NGLToolbar>();
    toolbar->setFrame(NRect{{0, 0}, {100, 30}});
    std::vector<bool> seen;
    toolbar->moreIndicatorCallback.connect(this, [&seen](NSmartPtr<NGLToolbar>, bool shown) { seen.push_back(shown); });
    NSmartPtr<NGLSprite> items[3];
    for (NSmartPtr<NGLSprite>& item : items) {
        // Three items of 40 need 120 points, too many for a toolbar of 100 but few enough for one
        // of 200.
        item = boxSprite(manager, 40, 20);
        toolbar->addSubObject(item);
    }
    NSmartPtr<NGLSprite> indicator = boxSprite(manager, 20, 10);
    toolbar->setMoreIndicator(indicator);

    // No box layouter: never shown.
    toolbar->layoutSubObjects();
    toolbar->setLayouter(NNew<NGLLayouterSameAsParent>());
    toolbar->layoutSubObjects();
    EXPECT_FALSE(indicator->visible());
    EXPECT_TRUE(seen.empty());

    NSmartPtr<NGLLayouterQueue> queue = NNew<NGLLayouterQueue>();
    toolbar->setLayouter(queue);
    // The same-as-parent layouter sized everything to the toolbar.
    for (NSmartPtr<NGLSprite>& item : items)
        item->setFrame(NRect{{0, 0}, {40, 20}});
    indicator->setFrame(NRect{{0, 0}, {20, 10}});
    struct Step {
        double width;
        bool shown;
        std::vector<bool> seen;
    };
    // The list of reports grows over the steps, and each width is laid out twice. The second pass
    // must add nothing, because the callback tells of a change and not of a layout: true once at
    // 100, false once at 200.
    const Step steps[] = {
        {100, true, {true}}, {100, true, {true}}, {200, false, {true, false}}, {200, false, {true, false}}};
    for (const Step& step : steps) {
        toolbar->setFrame(NRect{{0, 0}, {step.width, 30}});
        toolbar->layoutSubObjects();
        EXPECT_EQ(indicator->visible(), step.shown) << step.width;
        EXPECT_EQ(seen, step.seen) << step.width;
        if (step.shown) {
            NRect at = indicator->frame();
            // The indicator ends at the right edge, 100 - 20 = 80, which leaves room for exactly
            // two items of 40. Its height of 10 in a toolbar of 30 leaves 10 above and below.
            EXPECT_EQ(at.origin.x, 80);
            EXPECT_EQ(at.origin.y, 10);
            EXPECT_EQ(at.size.width, 20);
            // Room for the indicator: the third item is hidden.
            EXPECT_FALSE(items[2]->visibleInternal());
        }
    }
    // Hiding is undone by the next layout with enough room.
    EXPECT_TRUE(items[2]->visibleInternal());
    // The indicator never counts towards the toolbar's size.
    toolbar->setFrame(NRect{{0, 0}, {0, 0}});
    // Three items of 40 make 120; with the indicator counted it would be 140.
    EXPECT_EQ(toolbar->contentSize().width, 120);
}

TEST_F(Segments, AToolbarAnswersADoubleTapOnly)
{
    NSmartPtr<NGLToolbar> toolbar = manager->createDefaultGLObject<NGLToolbar>();
    int taps = 0;
    toolbar->doubleTapCallback.connect(this, [&taps](NSmartPtr<NGLToolbar>) { ++taps; });
    // The two events differ in the last argument alone, 1 and then 2. The callback must stay
    // silent for the first and run once for the second.
    toolbar->handleHiLevelEvent(NGLTapEvent::tapEvent(NPoint{1, 1}, 1, 1));
    toolbar->handleHiLevelEvent(NGLTapEvent::tapEvent(NPoint{1, 1}, 1, 2));
    EXPECT_EQ(taps, 1);
}
