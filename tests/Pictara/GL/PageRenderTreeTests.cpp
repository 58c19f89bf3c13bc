// The page render tree on the recording back end: page counts, paging by
// pan, the navigation buttons and the cross-fade that wraps around, the
// layout of the page buttons or the counter, and the page buttons' hit
// radius. Frames run on a fake clock; layouts are posted by prepare and
// applied by the next commit, as in a real frame.
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEvent.h"
#include "NGLPageRenderTree.h"
#include "NGLRecordingStateManager.h"
#include "NString.h"
#include "TestSupport.h"

using namespace gltest;

namespace pagetreetests {

// run advances the fake clock by this step and hands the same step to prepareScene, so the two
// agree on the time passed. layOut also prepares with it but leaves the clock standing.
constexpr float kFrameStep = 1.0f / 60;

NSmartPtr<NBitmap> blankBitmap(int32_t width, int32_t height)
{
    // Four bytes a pixel, all 0xFF, with rows packed at width * 4. The casts come before the
    // multiplication so that the product is formed in size_t and not in 32 bits.
    std::vector<uint8_t> bytes(size_t(width) * size_t(height) * 4, 0xFF);
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{width, height}, width * 4, false, bytes.data(), true);
}

N_DECLARE_CLASSNAME(ClickedSprite);
N_DEFINE_CLASSNAME(ClickedSprite);

// Content that counts the mouse events it takes.
class ClickedSprite : public NInherits<ClickedSprite, NGLSprite, ClickedSprite_className> {
public:
    // A press and its release arrive as separate events, so one click adds two.
    void handleMouseEvent(NGLMouseEvent*) override { ++events; }
    int events = 0;
};

// A missing text becomes an empty string, which makes a comparison fail with a readable message
// instead of dereferencing null.
std::string textOf(NString* text) { return text ? testsupport::utf8(text) : std::string(); }

// Each test gets its own manager on the recording back end and its own fake clock. make builds a
// laid-out tree, run moves time on frame by frame, and the callbacks connected in make append to
// changes and counts. Several trees made in one test share those two vectors, so loops clear
// changes before the step they examine.
class PageTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        clock = NNew<FakeClock>();
        // The clock is set before a tree exists, so slides and fades are timed by it and move only
        // when a test advances it.
        manager->setClock(clock);
    }
    void TearDown() override
    {
        manager->cleanup();
        // Work still queued on the main thread runs here, while the fixture is alive: the
        // callbacks connected in make capture this and write to its vectors.
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // A tree of `pages` x the frame width of content in a frame of
    // `width` x 100 covering the view, with page buttons of `button`
    // pixels and the margins given; laid out, on its first page.
    NSmartPtr<NGLPageRenderTree> make(double width, double contentWidth, int32_t button = 10,
                                      NGLPageButtonsMargin margin = {8, 6, 4})
    {
        // The view port takes the frame's size, so half the view's height and half the frame's
        // height are both 50. The nested tree test uses different sizes to tell them apart.
        NGLRecording(manager->stateManager())->setViewPort(0, 0, int32_t(width), 100, false);
        NSmartPtr<NGLPageRenderTree> tree = manager->createDefaultGLObject<NGLPageRenderTree>();
        tree->setFrame(NRect{{0, 0}, {width, 100}});
        tree->setContentRect(NRect{{0, 0}, {contentWidth, 100}});
        tree->setPageButtonsMargin(margin);
        // Both states get bitmaps of the same size, so turning a button on or off does not change
        // the measurements of the bar.
        for (bool on : {true, false}) {
            tree->setPageButtonsNormalBitmap(blankBitmap(button, button), on);
            tree->setPageButtonsPushedBitmap(blankBitmap(button, button), on);
        }
        // Connected before the first commit, so the count worked out there is recorded: a tree
        // with four pages leaves {4} in counts. The page it starts on is not reported, and changes
        // stays empty until a page turns.
        tree->pageChangedCallback.connect(
            this, [this](NSmartPtr<NGLPageRenderTree>, int32_t page) { changes.push_back(page); });
        tree->pageCountChangedCallback.connect(
            this, [this](NSmartPtr<NGLPageRenderTree>, int32_t count) { counts.push_back(count); });
        // The properties set above must be committed before layOut, whose first prepare works from
        // the committed frame, content and margins.
        frame(manager);
        layOut(tree);
        return tree;
    }
    // One prepare (which posts the layout when due) and the commit that applies it.
    void layOut(NGLPageRenderTree* tree)
    {
        tree->prepareScene(kFrameStep);
        frame(manager);
        // Prepares once more so that the transforms and positions read by the tests come from the
        // layout just applied.
        tree->prepareScene(kFrameStep);
    }
    // Frames of `step` seconds for `seconds`.
    void run(NGLPageRenderTree* tree, double seconds, double step = kFrameStep)
    {
        // The clock moves first, then the commit applies pending changes, then prepare moves the
        // animation to the new time. Since t starts at 0, asking for exactly one step runs one
        // frame, which the frame-by-frame loops rely on; 0.1 seconds at the default step runs six.
        for (double t = 0; t < seconds; t += step) {
            clock->advance(step);
            frame(manager);
            tree->prepareScene(float(step));
        }
    }
    // The buttons come in the holder's order, which is page order: index i is the button tagged i.
    // The result is a snapshot, so fetch it again after a layout that may replace the buttons.
    std::vector<NSmartPtr<NGLPageButton>> pageButtons(NGLPageRenderTree* tree)
    {
        std::vector<NSmartPtr<NGLPageButton>> buttons;
        NSmartPtr<NArray> list = tree->pageButtonsHolder()->subObjects();
        for (uint64_t i = 0; i < list->count(); ++i)
            buttons.push_back(NSmartPtr<NGLPageButton>(NQueryClass<NGLPageButton>(list->objectAtIndexNR(i))));
        return buttons;
    }
    // The index of the one button that is on; -1 for none, -2 for several.
    int32_t buttonOn(NGLPageRenderTree* tree)
    {
        // The first lit button stores its index and a second one turns that into -2, which further
        // ones leave alone. With buttons 1 and 2 lit, the value goes -1, 1, -2.
        int32_t on = -1;
        std::vector<NSmartPtr<NGLPageButton>> buttons = pageButtons(tree);
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isOn())
                on = on == -1 ? int32_t(i) : -2;
        return on;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FakeClock> clock;
    // Pages and page counts in the order the callbacks reported them. Comparing the whole vector
    // also catches a report that comes twice or should not come.
    std::vector<int32_t> changes;
    std::vector<int32_t> counts;
};

} // namespace pagetreetests

using namespace pagetreetests;

TEST_F(PageTrees, PagesAreFrameWideAndTheLastOneMayBePartlyEmpty)
{
    struct Case {
        double frame, content;
        int32_t pages;
    };
    // The count is the content width over the frame width, rounded up: 900 / 300 gives 3, while
    // 901 needs a fourth page for its last point. Empty content, or a frame without a positive
    // width, gives no pages.
    const Case cases[] = {{300, 1000, 4}, {300, 900, 3}, {300, 901, 4}, {300, 1, 1},
                          {300, 0, 0},    {0, 1000, 0},  {-5, 1000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(NGLPageRenderTree::calcPageCount(NRect{{0, 0}, {c.frame, 100}}, NRect{{0, 0}, {c.content, 100}}),
                  c.pages)
            << c.content << " in " << c.frame;

    struct PivotCase {
        double frame, pivot;
        int32_t page;
    };
    // The page is the pivot over the frame width, rounded down, so a boundary belongs to the page
    // on its right: 299.9 is on page 0 and 300 on page 1. A frame of zero width cannot be divided
    // by and answers -10, which is no page index.
    const PivotCase pivots[] = {{300, 150, 0}, {300, 299.9, 0}, {300, 300, 1}, {300, 1050, 3}, {0, 150, -10}};
    for (const PivotCase& c : pivots)
        EXPECT_EQ(NGLPageRenderTree::calcCurrentPage(NRect{{0, 0}, {c.frame, 100}}, NRect{{0, 0}, {1000, 100}},
                                                     NPoint{c.pivot, 50}),
                  c.page)
            << "pivot " << c.pivot;

    NSmartPtr<NGLPageRenderTree> tree = make(300, 1000);
    EXPECT_EQ(tree->pageCount(), 4);
    EXPECT_EQ(tree->pageCountNonatomic(), 4);
    EXPECT_EQ(tree->currentPage(), 0);
    EXPECT_EQ(counts, std::vector<int32_t>({4}));
    // The last page shows from 900 to 1200: nothing pulls it back into the content.
    tree->setCurrentPage(3);
    run(tree, 1);
    // The pivot is the centre of the page, 3 * 300 + 150. It lies beyond the content's end at
    // 1000, so clamping it to the content would show here.
    EXPECT_DOUBLE_EQ(tree->pivot().x, 1050);
    EXPECT_EQ(tree->currentPage(), 3);
    EXPECT_EQ(changes, std::vector<int32_t>({3}));
}

TEST_F(PageTrees, APanTurnsPagesOnReleaseAndHighlightsOnlyPastHalfAPage)
{
    struct Case {
        double translation;  // share of the frame width, to the right
        int32_t highlighted; // while panning, before the release
        int32_t settled;     // after the release
    };
    // Two rules are told apart. The highlight moves by the share rounded to whole pages, so -0.2
    // leaves it on page 2. The release turns at least one page once the pan exceeds a twentieth of
    // the width, 15 of 300, so the same -0.2 settles on page 3. Both stop at the first and last
    // page.
    const Case cases[] = {
        {-0.2, 2, 3},  // highlighting waits for half a page, the release still turns one
        {0.2, 2, 1},   // to the right: back
        {0.04, 2, 2},  // under a twentieth: nothing at all
        {-0.04, 2, 2}, //
        {-0.6, 3, 3},  // past half a page: highlighted at once
        {-1.6, 4, 4},  // 1.6 rounds to 2 pages
        {2.4, 0, 0},   // 2.4 rounds to 2 pages back
        {-3.0, 4, 4},  // beyond the last page: to the last page
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLPageRenderTree> tree = make(300, 1500);
        tree->setCurrentPage(2);
        run(tree, 0.1);
        // Drops the report of the turn to page 2, which came during the run above, so that changes
        // holds just what the pan causes.
        changes.clear();
        tree->panBegan();
        frame(manager);
        tree->panChanged(NPoint{c.translation * 300, 0}, NPoint{0, 0});
        // The highlight is read after a commit without a prepare, so it has to follow the pan
        // itself and not the sliding pivot.
        frame(manager);
        EXPECT_EQ(buttonOn(tree), c.highlighted) << "pan " << c.translation;
        EXPECT_EQ(textOf(tree->counterLabel()->text()), std::to_string(c.highlighted + 1) + " / 5");
        tree->panEnded();
        // Half a second gives the slide started by the release time to finish, so the pivot can be
        // compared exactly with the centre of the settled page.
        run(tree, 0.5);
        EXPECT_EQ(tree->currentPage(), c.settled) << "pan " << c.translation;
        EXPECT_EQ(buttonOn(tree), c.settled) << "pan " << c.translation;
        EXPECT_DOUBLE_EQ(tree->pivot().x, c.settled * 300 + 150) << "pan " << c.translation;
        // A pan that returns to the page it started from must not report a change, even though the
        // pivot moved in between.
        EXPECT_EQ(changes, c.settled == 2 ? std::vector<int32_t>{} : std::vector<int32_t>{c.settled})
            << "pan " << c.translation;
        manager->removeAllRenderers();
    }
}

TEST_F(PageTrees, NavigationButtonsSlideToTheirPagesAndWrapAroundByACrossFade)
{
    // The values index the buttons array built in the loop below, so the two must keep the same
    // order.
    enum Which {
        First,
        Previous,
        Next,
        Last
    };
    struct Case {
        Which button;
        int32_t from;
        int32_t to;
        bool fades;
    };
    // Only Next on the last page and Previous on the first wrap around, and only these fade. First
    // and Last on the page they lead to do nothing: no fade, no slide and no report.
    const Case cases[] = {
        {Next, 3, 0, true},   {Previous, 0, 3, true}, {Next, 1, 2, false},  {Previous, 2, 1, false},
        {First, 2, 0, false}, {Last, 1, 3, false},    {First, 0, 0, false}, {Last, 3, 3, false},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLPageRenderTree> tree = make(300, 1000);
        tree->setCurrentPage(c.from);
        run(tree, 0.1);
        changes.clear();
        NGLButton* buttons[] = {tree->firstButton(), tree->previousButton(), tree->nextButton(), tree->lastButton()};
        buttons[c.button]->pushedAction();
        frame(manager);
        // Both the cover and the highlight are checked after the commit alone, before time moves
        // on: they react to the press and do not wait for the animation.
        EXPECT_EQ(tree->crossFade()->visible(), c.fades) << "button " << c.button << " on page " << c.from;
        EXPECT_EQ(buttonOn(tree), c.to) << "highlighted at once";
        std::vector<double> pivots;
        for (int i = 0; i < 40; ++i) {
            run(tree, kFrameStep);
            // Keeps a position only when it differs from the one before, so 40 frames shrink to
            // the list of places visited. A jump leaves two entries, a slide many.
            if (pivots.empty() || pivots.back() != tree->pivotNonatomic().x)
                pivots.push_back(tree->pivotNonatomic().x);
        }
        EXPECT_EQ(tree->currentPage(), c.to);
        EXPECT_DOUBLE_EQ(tree->pivot().x, c.to * 300 + 150);
        EXPECT_EQ(changes, c.to == c.from ? std::vector<int32_t>{} : std::vector<int32_t>{c.to});
        if (c.fades) {
            // Next on page 3 must give exactly {1050, 150}. The old centre comes first because the
            // cover is not yet opaque in the early frames, and a single frame in between would add
            // a third entry.
            EXPECT_EQ(pivots, std::vector<double>({c.from * 300.0 + 150, c.to * 300.0 + 150}))
                << "a jump under the cover, not a slide through the pages";
            EXPECT_FALSE(tree->crossFade()->visible()) << "the cover hides once faded out";
            EXPECT_EQ(tree->crossFade()->alpha(), 0.0f);
            // The duration returns to -1 when no fade is running, so a finished fade is told from
            // a running one by more than its alpha.
            EXPECT_EQ(tree->crossFade()->fadeDuration(), -1.0f);
        } else if (c.to != c.from) {
            EXPECT_GT(pivots.size(), 3u) << "a slide";
        }
        manager->removeAllRenderers();
    }
}

TEST_F(PageTrees, ASlideAskedForDuringASlideGoesOnFromWhereTheFirstGotTo)
{
    NSmartPtr<NGLPageRenderTree> tree = make(300, 1500);
    tree->slideToPage(2, 0.25f, 0);
    run(tree, 0.1);
    double reached = tree->pivotNonatomic().x;
    // Makes sure the first slide is under way, between the centres of pages 0 and 2. At either end
    // the second request would not interrupt anything and the checks below would prove nothing.
    ASSERT_GT(reached, 150);
    ASSERT_LT(reached, 750);
    tree->slideToPage(3, 0.25f, 0);
    // Starts with the position already reached, so the first comparison covers the moment at which
    // the second slide takes over.
    std::vector<double> pivots{reached};
    for (int i = 0; i < 30; ++i) {
        run(tree, kFrameStep);
        pivots.push_back(tree->pivotNonatomic().x);
    }
    for (size_t i = 1; i < pivots.size(); ++i)
        EXPECT_GE(pivots[i], pivots[i - 1]) << "frame " << i << ": no jump back or ahead";
    EXPECT_LT(pivots[1] - reached, 150) << "no jump to the first slide's end";
    EXPECT_DOUBLE_EQ(pivots.back(), 1050);
    EXPECT_EQ(tree->currentPage(), 3);
    // Page 2 is reported as well, although the second slide replaced the first before it arrived.
    EXPECT_EQ(changes, std::vector<int32_t>({2, 3}));
}

TEST_F(PageTrees, TheCrossFadeFadesInJumpsAndFadesOutOverItsDuration)
{
    NSmartPtr<NGLPageRenderTree> tree = make(300, 1000);
    tree->setCurrentPage(3);
    run(tree, 0.1);
    tree->crossFadeToPage(0, 0.5f, 0);
    std::vector<std::pair<float, double>> seen; // alpha and pivot, frame by frame
    for (int i = 0; i < 80; ++i) {
        // A step of 1/40 puts 20 frames into the half second of the fade, and 80 frames leave room
        // for fading in and out.
        run(tree, 1.0 / 40, 1.0 / 40);
        seen.emplace_back(tree->crossFade()->alphaNonatomic(), tree->pivotNonatomic().x);
    }
    size_t top = 0;
    // The strict comparison keeps the first frame with the highest alpha, the moment the cover
    // becomes opaque, even if later frames are just as opaque.
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].first > seen[top].first)
            top = i;
    EXPECT_FLOAT_EQ(seen[top].first, 1.0f);
    // The tolerance allows two frames of 0.025 either way: the peak may fall on index 18 to 22.
    EXPECT_NEAR(double(top) / 40, 0.5, 0.06) << "opaque after the duration";
    for (size_t i = 0; i < seen.size(); ++i) {
        // The pivot must already be at 150 in the very frame where alpha peaks. One frame earlier
        // the jump would be seen through the cover.
        EXPECT_DOUBLE_EQ(seen[i].second, i < top ? 1050.0 : 150.0) << "frame " << i << ": jumps when opaque";
        if (i > 0 && i <= top) {
            EXPECT_GE(seen[i].first, seen[i - 1].first) << "frame " << i;
        }
        if (i > top) {
            EXPECT_LE(seen[i].first, seen[i - 1].first) << "frame " << i;
        }
    }
    EXPECT_EQ(seen.back().first, 0.0f);
    EXPECT_FALSE(tree->crossFade()->visibleNonatomic());
    EXPECT_EQ(tree->currentPage(), 0);
}

TEST_F(PageTrees, ACrossFadeAskedForWhileOneRunsOnlyChangesItsTarget)
{
    NSmartPtr<NGLPageRenderTree> tree = make(300, 1000);
    tree->crossFadeToPage(3, 0.5f, 0);
    run(tree, 0.2);
    // The cover is already partly opaque here. Starting again from clear would make it flicker, so
    // the request must replace the target and leave the progress alone.
    tree->crossFadeToPage(2, 0.5f, 0);
    run(tree, 0.2);
    EXPECT_EQ(tree->crossFade()->targetPage(), 2);
    EXPECT_LT(tree->crossFade()->alphaNonatomic(), 1.0f) << "the running fade goes on, not restarted";
    // At this point 0.4 of the 0.5 seconds have passed. A fade restarted by the second request
    // would be only 0.2 seconds in and stay below this bound.
    EXPECT_GT(tree->crossFade()->alphaNonatomic(), 0.6f);
    run(tree, 1.5);
    EXPECT_EQ(tree->currentPage(), 2);
    EXPECT_DOUBLE_EQ(tree->pivot().x, 750);
    EXPECT_FALSE(tree->crossFade()->visible());
}

TEST_F(PageTrees, PageButtonsAreCentredAtTheBottomOrGiveWayToACounter)
{
    // Buttons of 10 points, side margins 5, spacing 5: four need more than 65 points.
    struct Case {
        double width;
        int32_t pages;
        int32_t button;
        bool buttons;
    };
    // The width needed is the buttons, the gaps and both side margins: 4 * 10 + 3 * 5 + 2 * 5 =
    // 65, and the frame must be wider than that, so 65 itself gets the counter. Ten buttons of 40
    // need 455 and do not fit in 300; ten of 20 need 255 and do. A single page shows neither.
    const Case cases[] = {
        {66, 4, 10, true}, {65, 4, 10, false}, {300, 10, 40, false}, {300, 10, 20, true}, {300, 1, 10, false}};
    for (const Case& c : cases) {
        // Content of exactly pages times the width gives that page count without a partly empty
        // page. The margins are side, spacing and bottom, in that order.
        NSmartPtr<NGLPageRenderTree> tree = make(c.width, c.width * c.pages, c.button, {5, 5, 3});
        bool navigation = c.pages > 1;
        EXPECT_EQ(tree->navigationHolder()->visible(), navigation) << c.width << " x " << c.pages;
        EXPECT_EQ(tree->pageButtonsHolder()->visible(), c.buttons) << c.width << " x " << c.pages;
        EXPECT_EQ(tree->counterHolder()->visible(), navigation && !c.buttons) << c.width << " x " << c.pages;
        EXPECT_EQ(pageButtons(tree).size(), size_t(c.buttons ? c.pages : 0));
        if (navigation && !c.buttons) {
            EXPECT_EQ(textOf(tree->counterLabel()->text()), "1 / " + std::to_string(c.pages));
        }
        manager->removeAllRenderers();
    }

    // Four buttons of 10 on a bar background 20 high: a span of 4 x 10 + 3 x 6.
    counts.clear();
    NSmartPtr<NGLPageRenderTree> tree = make(300, 1200);
    // The background arrives after make has laid the bar out, so it takes another commit and
    // layout before the frames below include it.
    tree->setPageButtonsBackground(blankBitmap(4, 20));
    frame(manager);
    layOut(tree);
    std::vector<NSmartPtr<NGLPageButton>> buttons = pageButtons(tree);
    ASSERT_EQ(buttons.size(), 4u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        NRect frame = buttons[i]->frame();
        // The span is 58, so the first button starts at (300 - 58) / 2 = 121, and the next ones
        // follow at 10 + 6 = 16.
        EXPECT_DOUBLE_EQ(frame.origin.x, 121 + 16.0 * double(i)) << "button " << i;
        EXPECT_DOUBLE_EQ(frame.origin.y, 5 + 4) << "centred on the bar, raised by the bottom margin";
        EXPECT_DOUBLE_EQ(frame.size.width, 10);
        EXPECT_DOUBLE_EQ(frame.size.height, 10);
        EXPECT_EQ(buttons[i]->tag(), int32_t(i));
    }
    EXPECT_EQ(buttonOn(tree), 0);
    NRect bar = tree->buttonsBar()->frame();
    // The bar adds a side margin of 8 at both ends: 58 + 16 = 74 wide, from (300 - 74) / 2 = 113.
    // The background bitmap gives the height of 20, while its width of 4 is stretched.
    EXPECT_DOUBLE_EQ(bar.origin.x, 113);
    EXPECT_DOUBLE_EQ(bar.size.width, 74);
    EXPECT_DOUBLE_EQ(bar.size.height, 20);
    EXPECT_DOUBLE_EQ(tree->pageButtonsFrame().size.width, 74);
    EXPECT_DOUBLE_EQ(tree->pivot().y, 50) << "half the view's height";

    // Less content: one page, the bar goes, the count is reported once.
    tree->setContentRect(NRect{{0, 0}, {250, 100}});
    frame(manager);
    layOut(tree);
    EXPECT_FALSE(tree->navigationHolder()->visible());
    EXPECT_TRUE(pageButtons(tree).empty());
    // counts was cleared before this tree was made, so the 4 is from make and the 1 from the
    // smaller content. The repeated layouts in between add nothing.
    EXPECT_EQ(counts, std::vector<int32_t>({4, 1}));
}

TEST_F(PageTrees, TheCounterSitsBetweenTheNavigationButtonsAndFollowsThePage)
{
    // Ten buttons of 40 cannot fit in 100, which forces the counter.
    NSmartPtr<NGLPageRenderTree> tree = make(100, 1000, 40, {5, 4, 2});
    for (NGLButton* button : {tree->firstButton(), tree->previousButton(), tree->nextButton(), tree->lastButton()})
        button->setNormalBitmap(blankBitmap(12, 16), false);
    // The values are those make already set; the call is repeated for its effect, so that the
    // layout measures the navigation bitmaps just assigned.
    tree->setPageButtonsMargin({5, 4, 2}); // lays the bar out again
    frame(manager);
    layOut(tree);
    EXPECT_TRUE(tree->counterHolder()->visible());
    EXPECT_EQ(textOf(tree->counterLabel()->text()), "1 / 10");
    NRect label = tree->counterLabel()->frame();
    NRect first = tree->firstButton()->frame(), previous = tree->previousButton()->frame();
    NRect next = tree->nextButton()->frame(), last = tree->lastButton()->frame();
    // The label's width is rounded up to a whole number, so its text is not cut and its right
    // neighbour does not start at a fraction of the text's width.
    EXPECT_DOUBLE_EQ(label.size.width, std::ceil(label.size.width));
    EXPECT_DOUBLE_EQ(previous.origin.x, first.origin.x + 12 + 4);
    EXPECT_DOUBLE_EQ(label.origin.x, previous.origin.x + 12 + 4);
    EXPECT_DOUBLE_EQ(next.origin.x, label.origin.x + label.size.width + 4);
    EXPECT_DOUBLE_EQ(last.origin.x, next.origin.x + 12 + 4);
    // The gap left of the first button equals the gap right of the last one. It is compared with a
    // tolerance because the sum runs through several additions.
    EXPECT_NEAR(first.origin.x + (last.origin.x + 12) - 100, 0, 1e-9) << "centred";
    double tallest = std::max(16.0, label.size.height);
    // The tallest item sets the height of the row and the others are centred in it, above the
    // bottom margin of 2. With a label 20 high, the buttons would start at (20 - 16) / 2 + 2 = 4
    // and the label at 2.
    EXPECT_DOUBLE_EQ(first.origin.y, (tallest - 16) / 2 + 2);
    EXPECT_DOUBLE_EQ(label.origin.y, (tallest - label.size.height) / 2 + 2);

    tree->nextButton()->pushedAction();
    frame(manager);
    EXPECT_EQ(textOf(tree->counterLabel()->text()), "2 / 10");
    // Pressed while the slide to the second page has hardly begun: the counter shows the page
    // asked for, not the one the pivot is passing.
    tree->lastButton()->pushedAction();
    frame(manager);
    EXPECT_EQ(textOf(tree->counterLabel()->text()), "10 / 10");
}

TEST_F(PageTrees, APageButtonHitsWithinHalfItsHitRadiusAndStaysPutWhileThePagesMove)
{
    // 20 pixels at content scale 2: 10 points, a hit radius of 15, a reach of 7.5.
    NSmartPtr<NGLPageRenderTree> tree = make(300, 1200, 20);
    tree->setContentScale(2);
    frame(manager);
    layOut(tree);
    std::vector<NSmartPtr<NGLPageButton>> buttons = pageButtons(tree);
    ASSERT_EQ(buttons.size(), 4u);
    // A plain pointer into the vector above, which keeps the button alive for the rest of the
    // test.
    NGLPageButton* button = buttons[1];
    EXPECT_DOUBLE_EQ(button->hitRadius(), 15);
    NRect frame = button->frame();
    NPoint centre{frame.origin.x + 5, frame.origin.y + 5};
    struct Case {
        double dx, dy;
        bool hits;
    };
    // The reach is a circle, not a square: (5, 5) is 7.07 away and hits, while (5.4, 5.4) is 7.64
    // away and misses, though neither offset alone exceeds 7.5. (-6, 0) hits although it lies
    // outside the 10 point button.
    const Case cases[] = {{0, 0, true}, {7.4, 0, true},    {0, -7.4, true}, {7.6, 0, false},
                          {5, 5, true}, {5.4, 5.4, false}, {-6, 0, true},   {0, 20, false}};
    auto hits = [&](const NPoint& p) { return button->pointInObject(p); };
    for (const Case& c : cases) {
        NPoint p{centre.x + c.dx, centre.y + c.dy};
        EXPECT_EQ(hits(p), c.hits) << c.dx << ", " << c.dy;
        EXPECT_EQ(button->pointInObjectNonatomic(p), c.hits) << c.dx << ", " << c.dy;
    }

    NRect before = button->bounds();
    tree->setCurrentPage(2);
    run(tree, 0.1);
    NRect after = button->bounds();
    EXPECT_DOUBLE_EQ(after.origin.x, before.origin.x) << "the bar does not scroll with the pages";
    EXPECT_DOUBLE_EQ(after.origin.y, before.origin.y);
    // The same point still hits after the pages moved by 600, so hit testing uses the fixed
    // position of the bar as well.
    EXPECT_TRUE(hits(centre));
}

TEST_F(PageTrees, AClickOnAPageButtonReachesItThroughTheBarAndSlidesToItsPage)
{
    // Four buttons of 10 from x = 121, 16 apart, from y = 4.
    NSmartPtr<NGLPageRenderTree> tree = make(300, 1200);
    NSmartPtr<ClickedSprite> content = manager->createDefaultGLObject<ClickedSprite>();
    // The content spans all four pages and so lies under every point clicked below. Its count
    // stays at 0 only if the bar gets the event first and keeps it.
    content->setFrame(NRect{{0, 0}, {1200, 100}});
    tree->addSubObject(content);
    // dispatchEvent works through the manager, so the tree must be one of its renderers. The other
    // tests call the tree directly and do without this.
    manager->addRenderer(tree);
    frame(manager);
    auto click = [&](double x, double y) {
        manager->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{x, y}, NGLMouseButtonLeft, true));
        manager->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{x, y}, NGLMouseButtonLeft, false));
        run(tree, 0.5);
    };
    // Button 2 spans 153 to 163 and 4 to 14, so this is its centre; the next click, 16 further on,
    // hits button 3.
    click(158, 9);
    EXPECT_EQ(tree->currentPage(), 2);
    EXPECT_DOUBLE_EQ(tree->pivot().x, 750);
    click(174, 9);
    EXPECT_EQ(tree->currentPage(), 3);
    EXPECT_EQ(content->events, 0) << "the bar took the clicks on its buttons";
    click(20, 50);
    EXPECT_EQ(tree->currentPage(), 3) << "away from the bar";
    EXPECT_EQ(content->events, 2) << "the content takes the clicks elsewhere";
    click(134, 9); // 8 from either centre, beyond the reach of 7.5
    EXPECT_EQ(tree->currentPage(), 3) << "between two buttons";
    EXPECT_EQ(changes, std::vector<int32_t>({2, 3}));
}

TEST_F(PageTrees, ATreeNestedInAnotherLaysItsBarOutOverItsOwnFrame)
{
    // The view is larger than the tree in both directions, so a layout that used the view's size
    // would give other numbers: 171 for the first button and 100 for the pivot's height.
    NGLRecording(manager->stateManager())->setViewPort(0, 0, 400, 200, false);
    NSmartPtr<NGLRenderTree> root = manager->createDefaultGLObject<NGLRenderTree>();
    root->setFrame(NRect{{0, 0}, {400, 200}});
    NSmartPtr<NGLPageRenderTree> tree = manager->createDefaultGLObject<NGLPageRenderTree>();
    tree->setFrame(NRect{{50, 20}, {300, 100}});
    tree->setContentRect(NRect{{0, 0}, {1200, 100}});
    tree->setPageButtonsMargin({8, 6, 4});
    tree->setPageButtonsNormalBitmap(blankBitmap(10, 10), false);
    root->addSubObject(tree);
    frame(manager);
    for (int i = 0; i < 2; ++i) {
        // Prepared through the root, so the nested tree gets its layout the way it does in a real
        // frame. The first round posts and applies it, the second works with the result.
        root->prepareScene(kFrameStep);
        frame(manager);
    }
    std::vector<NSmartPtr<NGLPageButton>> buttons = pageButtons(tree);
    ASSERT_EQ(buttons.size(), 4u);
    EXPECT_DOUBLE_EQ(buttons[0]->frame().origin.x, 121) << "centred in the tree's 300, not the view's 400";
    EXPECT_DOUBLE_EQ(tree->pivot().y, 50) << "half the tree's height";
}
