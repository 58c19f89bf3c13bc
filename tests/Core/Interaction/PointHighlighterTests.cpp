// The point highlighter: what highlight posts for each mask and in which
// order, the colours and shifts it animates from, when it tells its
// listeners that the highlight is gone, and which highlighters are equal.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonPointHighlighter.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace pointhighlightertests {

N_DECLARE_CLASSNAME(HighlighterLog);

// Remembers every key its render side got, and the colours of key 7.
class HighlighterLog : public NInherits<HighlighterLog, GrafonPointHighlighter, HighlighterLog_className> {
public:
    bool setValueForProp(NObject* value, int key) override
    {
        keys.push_back(key);
        if (key == GrafonPointHighlighterColorPropKey) {
            NColor* color = NQueryClass<NColor>(value);
            colors.push_back(color ? color->rgba() : 0xdeadbeefu);
        }
        return GrafonPointHighlighter::setValueForProp(value, key);
    }
    std::vector<int> keys;
    std::vector<uint32_t> colors;
};

N_DEFINE_CLASSNAME(HighlighterLog);

struct RemovalCounter {
    void removed(NSmartPtr<GrafonPointHighlighter> highlighter)
    {
        ++count;
        transition = highlighter->colorTransitionNonatomic();
        shift = highlighter->currentShiftNonatomic();
    }
    int count = 0;
    float transition = -1;
    float shift = -1;
};

// Keys in the order they first arrived.
std::vector<int> firstArrivals(const std::vector<int>& keys)
{
    std::vector<int> seen;
    for (int key : keys)
        if (std::find(seen.begin(), seen.end(), key) == seen.end())
            seen.push_back(key);
    return seen;
}

// Frames of 0.1 s until the highlighter stops animating.
void runOut(drawertest::DrawerHarness& h, GrafonPointHighlighter* highlighter)
{
    for (int i = 0; i < 40 && (i < 2 || highlighter->isAnimatingNonatomic()); ++i)
        h.frame(0.1);
    ASSERT_FALSE(highlighter->isAnimatingNonatomic());
}

NSmartPtr<GrafonPoint> somePoint() { return GrafonPoint::pointWithState(GrafonPointState::pointState(0, 1, 0)); }

TEST(PointHighlighter, HighlightPostsThePointThenColourThenShiftByMask)
{
    struct Case {
        uint32_t mask;
        std::vector<int> keys;
    };
    const std::vector<Case> cases = {
        {0, {6, 4, 5}}, {1, {6, 7, 4, 5}}, {2, {6, 4, 5}}, {3, {6, 7, 4, 5}},
        {4, {6, 4, 5}}, {5, {6, 7, 4, 5}}, {8, {6}},       {12, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        drawertest::DrawerHarness h;
        NSmartPtr<HighlighterLog> highlighter = NNew<HighlighterLog>();
        highlighter->setRenderManager(h.manager);
        highlighter->setHighlightColor(NColor::colorWithRGBA(255, 0, 0, 255));
        highlighter->highlight(c.mask, 0.5f, 0.0f, somePoint());
        runOut(h, highlighter);
        EXPECT_EQ(firstArrivals(highlighter->keys), c.keys);
    }
}

TEST(PointHighlighter, HighlightWithoutRenderManagerDoesNothing)
{
    NSmartPtr<HighlighterLog> highlighter = NNew<HighlighterLog>();
    highlighter->highlight(3, 0.5f, 0.0f, somePoint());
    EXPECT_TRUE(highlighter->keys.empty());
}

TEST(PointHighlighter, RemovalFiresOnceWhenColourAndShiftAreBothGone)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    highlighter->setRenderManager(h.manager);
    RemovalCounter counter;
    highlighter->removalCallback.connect(
        &counter, [&counter](NSmartPtr<GrafonPointHighlighter> removed) { counter.removed(removed); });
    highlighter->setHighlightColor(NColor::colorWithRGBA(0, 0, 255, 255));
    highlighter->setHighlightShift(4.0f);

    // Colour and shift in: never idle.
    highlighter->highlight(3, 0.5f, 0.0f, somePoint());
    runOut(h, highlighter);
    EXPECT_EQ(counter.count, 0);
    EXPECT_FLOAT_EQ(highlighter->colorTransitionNonatomic(), 1.0f);
    EXPECT_FLOAT_EQ(highlighter->currentShiftNonatomic(), 4.0f);

    // Colour out, shift still in: not idle either.
    highlighter->highlight(2, 0.5f, 0.0f, somePoint());
    runOut(h, highlighter);
    EXPECT_EQ(counter.count, 0);

    // Both out: once, with both at 0.
    highlighter->highlight(0, 0.5f, 0.0f, somePoint());
    runOut(h, highlighter);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.transition, 0.0f);
    EXPECT_EQ(counter.shift, 0.0f);
    highlighter->removalCallback.disconnect(&counter);
}

TEST(PointHighlighter, ColourAnimatesFromThePreviousColourUnlessAResetIsPending)
{
    drawertest::DrawerHarness h;
    NSmartPtr<HighlighterLog> highlighter = NNew<HighlighterLog>();
    highlighter->setRenderManager(h.manager);
    NSmartPtr<NColor> c1 = NColor::colorWithRGBA(255, 0, 0, 255);
    NSmartPtr<NColor> c2 = NColor::colorWithRGBA(0, 255, 0, 255);
    NSmartPtr<NColor> c3 = NColor::colorWithRGBA(0, 0, 255, 255);

    highlighter->setHighlightColor(c1);
    highlighter->setHighlightColor(c2);
    highlighter->highlight(1, 0.5f, 0.0f, somePoint());
    runOut(h, highlighter);
    ASSERT_GE(highlighter->colors.size(), 3u);
    EXPECT_EQ(highlighter->colors.front(), c1->rgba());
    EXPECT_EQ(highlighter->colors.back(), c2->rgba());
    // In between, a mix of the two.
    uint32_t middle = highlighter->colors[highlighter->colors.size() / 2];
    EXPECT_NE(middle, c1->rgba());
    EXPECT_NE(middle, c2->rgba());

    highlighter->highlight(0, 0.5f, 0.0f, somePoint());
    runOut(h, highlighter);
    highlighter->colors.clear();
    highlighter->setHighlightColor(c3);
    highlighter->highlight(1, 0.5f, 0.0f, somePoint());
    runOut(h, highlighter);
    // From nothing: c3 from the first frame on.
    ASSERT_FALSE(highlighter->colors.empty());
    for (uint32_t color : highlighter->colors)
        EXPECT_EQ(color, c3->rgba());
}

TEST(PointHighlighter, PropertyValuesReadBack)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    // A fresh highlighter has no colour.
    EXPECT_FALSE(highlighter->getValueForProp(GrafonPointHighlighterColorPropKey));
    highlighter->setRenderManager(h.manager);
    NSmartPtr<GrafonPoint> point = somePoint();
    // The point is animated: reading it while the highlight runs answers
    // the point held, and does not stop anything.
    highlighter->highlight(1, 1.0f, 0.0f, point);
    h.frame(0.1);
    h.frame(0.1);
    EXPECT_EQ(highlighter->getValueForProp(GrafonPointHighlighterPointPropKey).get(), point.get());
    EXPECT_TRUE(h.manager->isAnimatingProp(highlighter, GrafonPointHighlighterPointPropKey));

    GrafonModelAddress address;
    address.modelIndex = 2;
    address.firstIndex = 30;
    address.count = 6;
    highlighter->setAddress(address);
    EXPECT_EQ(highlighter->address().firstIndex, 30);
    h.frame(0);
    EXPECT_EQ(highlighter->addressNonatomic().modelIndex, 2);
    EXPECT_EQ(highlighter->addressNonatomic().count, 6);
}

// A control point owns its highlighter. Whether its highlight runs out or
// the engine is shut down in the middle of it, the highlighter lets go of
// the point: nothing but the program holds it afterwards, so the point and
// everything it reaches (its tooltip, the render manager) can go.
TEST(PointHighlighter, TheHighlighterNeverKeepsItsOwnPointAlive)
{
    for (bool shutDownWhileRunning : {false, true}) {
        SCOPED_TRACE(shutDownWhileRunning ? "engine shut down while the highlight runs" : "highlight run out");
        drawertest::DrawerHarness h;
        NSmartPtr<GrafonPoint> point = somePoint();
        point->initAsControlPoint();
        ASSERT_TRUE(point->testControlPoint());
        GrafonPointHighlighter* highlighter = point->highlighter();
        highlighter->setRenderManager(h.manager);
        const int32_t held = point->retainCount();

        highlighter->highlight(7, 1.0f, 0.0f, point);
        h.frame(0.1);
        h.frame(0.1);
        ASSERT_TRUE(highlighter->isAnimatingNonatomic());
        EXPECT_EQ(highlighter->getValueForProp(GrafonPointHighlighterPointPropKey).get(), point.get());
        if (shutDownWhileRunning)
            h.manager->cleanup();
        else
            runOut(h, highlighter);
        EXPECT_FALSE(highlighter->getValueForProp(GrafonPointHighlighterPointPropKey));
        EXPECT_EQ(point->retainCount(), held);
    }
}

TEST(PointHighlighter, EqualHighlightersShareTheirModelRangeAndFreshOnesNeverMatch)
{
    struct Case {
        int64_t m1, f1, m2, f2;
        bool equal;
    };
    const std::vector<Case> cases = {
        {0, 3, 0, 3, true}, {0, 3, 0, 6, false}, {1, 3, 0, 3, false}, {-1, 0, -1, 0, false}, {-1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m1 << "," << c.f1 << " / " << c.m2 << "," << c.f2);
        NSmartPtr<GrafonPointHighlighter> a = drawertest::rangeHighlighter(c.m1, c.f1, 3);
        NSmartPtr<GrafonPointHighlighter> b = drawertest::rangeHighlighter(c.m2, c.f2, 9);
        EXPECT_EQ(a->isEqual(b), c.equal);
        EXPECT_EQ(b->isEqual(a), c.equal);
        EXPECT_TRUE(a->isEqual(a));
    }

    // Removing one fresh highlighter leaves the other fresh ones listed.
    NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
    NSmartPtr<GrafonPointHighlighter> first = GrafonPointHighlighter::pointHighlighter();
    NSmartPtr<GrafonPointHighlighter> second = GrafonPointHighlighter::pointHighlighter();
    list->addObject(first);
    list->addObject(second);
    list->removeObject(first);
    ASSERT_EQ(list->count(), 1u);
    EXPECT_EQ(list->objectAtIndexNR(0), second.get());
}

} // namespace pointhighlightertests
