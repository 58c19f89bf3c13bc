// Layouters: the queue's row with stretching, compression and overflow,
// the stack's pile, the content sizes they report, and the assertions
// for objects that are not sprites. Frames and visibility are read back
// through the items' thread-safe getters.
#include <gtest/gtest.h>

#include <vector>

#include "GLTestSupport.h"
#include "NGLLayouter.h"
#include "NGLSprite.h"
#include "TestSupport.h"

using namespace gltest;

namespace layoutertests {

// Checks where a queue and a stack place their children, what content size they report, and that
// they abort on objects that are not sprites. A placing test builds a parent with container(),
// configures a layouter, runs it on the parent and reads the frames back from items, which holds
// the children in the order of their shapes. The children report exactly the sizes they were
// given, so the expected numbers are plain sums over margins, spacing and shapes. Coordinates grow
// upwards, so the top of a pile has the largest y.
N_DECLARE_CLASSNAME(SizedItem);
N_DEFINE_CLASSNAME(SizedItem);

// A sprite that measures as it is told and keeps a reserved width.
class SizedItem : public NInherits<SizedItem, NGLSprite, SizedItem_className> {
public:
    // Hands back the stored numbers instead of measuring, so the expected layout can be worked out
    // from the test's shapes alone.
    NGLContentSize calculateContentSize() override { return size; }
    NGLReservedSize reservedSize() const override
    {
        NGLReservedSize reserved;
        reserved.width = reservedWidth;
        return reserved;
    }
    NGLContentSize size;
    // Set on the parent, not on the items: the overflow case asks for 20 points this way.
    int64_t reservedWidth = 0;
};

// Width, minimum width, height; stretch flags.
struct ItemShape {
    double width, minWidth, height;
    // The trailing members have defaults, so a table row can stop after the height: {0, 0, 20,
    // true} is a visible item that stretches in width only.
    bool stretchWidth = false, stretchHeight = false;
    bool visible = true;
};

class Layouters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // EXPECT_DEATH matches its pattern against what the dying process writes to stderr, so the
        // assertion messages have to end up there.
        testsupport::routeDebugOutputToStderr();
        manager = NGLRenderManager::renderManager();
        manager->setClock(NNew<FakeClock>());
    }
    void TearDown() override
    {
        manager->cleanup();
        // Runs after cleanup() so that main-thread work still queued by then is done before the
        // next test starts.
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    NSmartPtr<SizedItem> container(double width, double height, const std::vector<ItemShape>& shapes)
    {
        NSmartPtr<SizedItem> parent = manager->createDefaultGLObject<SizedItem>();
        parent->setFrame(NRect{{0, 0}, {width, height}});
        // Without this, items[k] would no longer belong to shapes[k] once a test builds its second
        // parent.
        items.clear();
        for (const ItemShape& shape : shapes) {
            NSmartPtr<SizedItem> item = manager->createDefaultGLObject<SizedItem>();
            item->size.width = shape.width;
            item->size.minWidth = shape.minWidth;
            item->size.height = shape.height;
            item->size.flags[0] = shape.stretchWidth;
            item->size.flags[1] = shape.stretchHeight;
            item->setVisible(shape.visible);
            parent->addSubObject(item);
            items.push_back(item);
        }
        return parent;
    }
    // x, width of each item, -1, -1 for one hidden by the layout.
    std::vector<std::pair<double, double>> row() const
    {
        std::vector<std::pair<double, double>> placed;
        for (const NSmartPtr<SizedItem>& item : items) {
            if (!item->visibleInternal())
                placed.emplace_back(-1, -1);
            else
                placed.emplace_back(item->frame().origin.x, item->frame().size.width);
        }
        return placed;
    }

    NSmartPtr<NGLRenderManager> manager;
    std::vector<NSmartPtr<SizedItem>> items;
};

using Row = std::vector<std::pair<double, double>>;

} // namespace layoutertests

using namespace layoutertests;

TEST_F(Layouters, AQueueStretchesCompressesAndOverflows)
{
    struct Case {
        const char* what;
        double width;
        int64_t reserved;
        std::vector<ItemShape> shapes;
        bool overflowed;
        Row expected;
    };
    // The side margins take 5 each and every gap takes 10. At width 300 the first case has 300 -
    // 10 - 50 - 20 = 220 left, so two stretch items get 110 each. At 200 the room is 190: the
    // first item keeps 80, the last two need at least 40 each, and the second gets 190 - 80 - 20 -
    // 40 = 50. At 110 the room is 100: the second item's minimum would use it up (50 + 10 + 40)
    // and leave nothing for the reserved 20.
    const Case cases[] = {
        {"fits: stretch items share the free width",
         300,
         0,
         {{50, 0, 20}, {0, 0, 20, true}, {0, 0, 20, true}},
         false,
         {{5, 50}, {65, 110}, {185, 110}}},
        {"compressed from the first item that no longer fits",
         200,
         0,
         {{80, 40, 20}, {80, 40, 20}, {80, 40, 20}},
         false,
         {{5, 80}, {95, 50}, {155, 40}}},
        {"overflows: room for the reserved width, the rest hidden",
         110,
         20,
         {{50, 40, 20}, {50, 40, 20}, {50, 40, 20}},
         true,
         {{5, 50}, {-1, -1}, {-1, -1}}},
        {"an invisible item takes no room",
         300,
         0,
         {{50, 0, 20}, {50, 0, 20, false, false, false}, {50, 0, 20}},
         false,
         {{5, 50}, {-2, -2}, {65, 50}}},
    };
    for (const Case& c : cases) {
        NSmartPtr<SizedItem> parent = container(c.width, 50, c.shapes);
        // The reservation belongs to the parent and must be set before the layout runs.
        parent->reservedWidth = c.reserved;
        NSmartPtr<NGLLayouterQueue> queue = NNew<NGLLayouterQueue>();
        queue->setMargin(NGLMargin{5, 5, 0, 0});
        queue->setSpacing(10);
        queue->layoutSubObjectsOfObject(parent);
        EXPECT_EQ(queue->overflowed(), c.overflowed) << c.what;
        Row got = row();
        for (size_t k = 0; k < c.expected.size(); ++k) {
            if (c.expected[k].first == -2)
                continue; // not laid out at all
            EXPECT_EQ(got[k], c.expected[k]) << c.what << ", item " << k;
        }
    }
}

TEST_F(Layouters, AQueuePlacesItemsAcrossTheRowByAlignment)
{
    struct Case {
        int32_t alignment;
        double y;
    } cases[] = {{0, 17}, {4, 32}, {1, 2}};
    // The last two margins are 2 at the bottom and 3 at the top. For the item of height 15,
    // alignment 1 gives the bottom margin, y = 2; alignment 4 gives 50 - 3 - 15 = 32; alignment 0
    // centres it between the margins, 2 + (45 - 15) / 2 = 17.
    for (const Case& c : cases) {
        NSmartPtr<SizedItem> parent = container(100, 50, {{20, 0, 15}, {20, 0, 0, false, true}});
        NSmartPtr<NGLLayouterQueue> queue = NNew<NGLLayouterQueue>();
        queue->setMargin(NGLMargin{0, 0, 2, 3});
        queue->setAlignment(c.alignment);
        queue->layoutSubObjectsOfObject(parent);
        EXPECT_EQ(items[0]->frame().origin.y, c.y) << c.alignment;
        // The stretch-height item fills the height between the margins.
        EXPECT_EQ(items[1]->frame().size.height, 45) << c.alignment;
    }
}

TEST_F(Layouters, AStackPilesItemsFromTheTopAndNeverStretchesBelowZero)
{
    struct Case {
        const char* what;
        double height;
        std::vector<ItemShape> shapes;
        std::vector<double> ys, heights;
    };
    // Each y is the frame's height less the heights of the items down to and including that one.
    // In the first case the stretch item gets 100 - 20 - 30 = 50, hence 80, 30, 0. In the second
    // the fixed items need 70 of 50: the stretch item gets 0, not -20, and the last one hangs
    // below the frame at y = -20.
    const Case cases[] = {
        {"stretch items share the rest",
         100,
         {{10, 0, 20}, {10, 0, 0, false, true}, {10, 0, 30}},
         {80, 30, 0},
         {20, 50, 30}},
        {"fixed items taller than the frame",
         50,
         {{10, 0, 40}, {10, 0, 0, false, true}, {10, 0, 30}},
         {10, 10, -20},
         {40, 0, 30}},
        {"an invisible item still takes room",
         100,
         {{10, 0, 20}, {10, 0, 30, false, false, false}, {10, 0, 20}},
         {80, 50, 30},
         {20, 30, 20}},
    };
    for (const Case& c : cases) {
        NSmartPtr<SizedItem> parent = container(60, c.height, c.shapes);
        NSmartPtr<NGLLayouterStack> stack = NNew<NGLLayouterStack>();
        stack->setAlignment(2);
        stack->layoutSubObjectsOfObject(parent);
        for (size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(items[k]->frame().origin.y, c.ys[k]) << c.what << ", item " << k;
            EXPECT_EQ(items[k]->frame().size.height, c.heights[k]) << c.what << ", item " << k;
            // Alignment 2 puts items at the right edge: 60 - 10 = 50.
            EXPECT_EQ(items[k]->frame().origin.x, 50) << c.what << ", item " << k;
        }
    }
}

TEST_F(Layouters, ContentSizesAddUpTheItems)
{
    NSmartPtr<SizedItem> parent = container(0, 0, {{50, 0, 20}, {30, 20, 40, true}, {99, 0, 99, false, false, false}});
    NSmartPtr<NGLLayouterQueue> queue = NNew<NGLLayouterQueue>();
    queue->setMargin(NGLMargin{5, 6, 2, 3});
    queue->setSpacing(10);
    NGLContentSize size = queue->calculateContentSizeForObject(parent);
    EXPECT_EQ(size.width, 50 + 10 + 30 + 11);
    // The first item has a minimum of 0 and counts with its full width of 50, the second with its
    // minimum of 20; the margins add 5 + 6.
    EXPECT_EQ(size.minWidth, 50 + 20 + 11);
    // A row is as high as its tallest visible item, 40, plus the margins 2 and 3; the hidden
    // item's 99 does not count.
    EXPECT_EQ(size.height, 40 + 5);
    EXPECT_TRUE(size.flags[0]);
    EXPECT_FALSE(size.flags[1]);

    NSmartPtr<NGLLayouterStack> stack = NNew<NGLLayouterStack>();
    parent->setMaximumSize(0, 150, 0);
    size = stack->calculateContentSizeForObject(parent);
    // Unlike the queue, the stack counts the hidden item, so the width is 99 and the heights add
    // up to 20 + 40 + 99 = 159. The maximum width of 0 sets no limit.
    EXPECT_EQ(size.width, 99);
    EXPECT_EQ(size.height, 150); // 159 lowered to the maximum
}

TEST_F(Layouters, OnlySpritesMayBeLaidOut)
{
    NSmartPtr<NGLSceneObject> plain = manager->createGLObject<NGLSceneObject>();
    NSmartPtr<NGLLayouterQueue> queue = NNew<NGLLayouterQueue>();
    NSmartPtr<NGLLayouterStack> stack = NNew<NGLLayouterStack>();
    // EXPECT_DEATH runs its statement in a child process, so the abort leaves this process's
    // objects as they were and the next checks can reuse them.
    EXPECT_DEATH(queue->layoutSubObjectsOfObject(plain), NGL_LAYOUTER_QUEUE_MESSAGE);
    EXPECT_DEATH(stack->layoutSubObjectsOfObject(plain), NGL_LAYOUTER_STACK_MESSAGE);
    NSmartPtr<SizedItem> parent = container(100, 100, {{10, 0, 10}});
    // Now the parent and its first child are sprites, so only the added child can set off the
    // assertion.
    parent->addSubObject(manager->createGLObject<NGLSceneObject>());
    EXPECT_DEATH(queue->layoutSubObjectsOfObject(parent), NGL_LAYOUTER_QUEUE_MESSAGE);
    EXPECT_DEATH(stack->layoutSubObjectsOfObject(parent), NGL_LAYOUTER_STACK_MESSAGE);
}
