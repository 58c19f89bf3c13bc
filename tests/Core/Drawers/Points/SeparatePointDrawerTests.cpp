// The separate-point drawer on the recording back end: the sorted
// highlighter list, the two passes over models and borders with the
// highlighted ranges cut out of the first, the pixel scale, pruning, the
// removal callback, and the picking ids a drawer keeps between updates.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonModel.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeparatePointDrawer.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"

namespace separatepointdrawertests {

// Checks which index ranges a separate-point drawer draws, which highlighters it keeps and which
// picking ids it owns. BoxFixture joins a harness, a three-point series and a PickingBoxDrawer.
// Tests post models, effects and settings to that drawer, run a frame, and reduce the recorded
// draws to Range values for comparison. Highlighters go either straight into the list through
// addPointHighlighterNonatomic, or through addPointHighlighter, after which the tests run a frame
// before they read the list. Picking ids are registered in updateData(), so the picking test runs
// an update before it looks at them.
N_DECLARE_CLASSNAME(PickingBoxDrawer);

// Takes a picking id for every point of its series while point selection
// is on, as the real drawers do; counts its destruction.
class PickingBoxDrawer : public NInherits<PickingBoxDrawer, GrafonSeparatePointDrawer, PickingBoxDrawer_className> {
public:
    ~PickingBoxDrawer() override
    {
        if (destroyed)
            *destroyed = true;
    }
    // The base update runs first and also when selection is off: the picking test expects the ids
    // of the previous update to be gone after an update that registers none. Only the first series
    // is read, which is enough for the fixture's single one.
    void updateData() override
    {
        GrafonSeparatePointDrawer::updateData();
        GrafonSeries* one = NQueryClass<GrafonSeries>(series()->objectAtIndexNR(0));
        if (!pointSelectionEnabled(one))
            return;
        std::vector<GrafonPoint*> points;
        for (uint64_t p = 0; p < one->points()->count(); ++p)
            points.push_back(NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(p)));
        // Ids follow the order of this array, so pickingIds()[1] leads back to the point at index
        // 1. The array itself lives only until this method returns.
        registerPickingPoints(points.data(), unsigned(points.size()));
    }
    // Optional and not owned. The destructor writes through it, so the bool it points to must
    // outlive the drawer; the lifetime test declares its bool outside the drawer's scope for that
    // reason.
    bool* destroyed = nullptr;
};

N_DEFINE_CLASSNAME(PickingBoxDrawer);

// One draw reduced to its effect and its slice of the index buffer. Both first and count are in
// indices, not points: {43, 6, 3} is effect 43 over indices 6, 7 and 8.
struct Range {
    int32_t effectKey;
    uint32_t first;
    uint32_t count;
    bool operator==(const Range& other) const
    {
        return effectKey == other.effectKey && first == other.first && count == other.count;
    }
};

// Found by argument-dependent lookup when an expectation fails, so a range prints as "(43: 6+3)"
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Range& r)
{
    return out << "(" << r.effectKey << ": " << r.first << "+" << r.count << ")";
}

// Keeps the order of the draws, so comparing the result also checks that plain ranges come before
// highlighted ones. Model indices and uniforms are lost here; a test that needs uniforms reads
// them from the Draw.
std::vector<Range> rangesOf(const std::vector<drawertest::Draw>& draws)
{
    std::vector<Range> ranges;
    for (const drawertest::Draw& d : draws)
        ranges.push_back({d.effectKey, d.firstIndex, d.count});
    return ranges;
}

struct BoxFixture {
    // Must stay the first member: the initialisers of series and drawer below call into it, and
    // members are initialised in order of declaration.
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({{0, 1}, {1, 2}, {2, 3}});
    NSmartPtr<PickingBoxDrawer> drawer = h.drawerFor<PickingBoxDrawer>(series);

    // Queues the value for the drawer under a property key. The drawing tests run a frame between
    // posting and drawing.
    void post(NObject* value, int key) { h.manager->addToTransaction(drawer, value, key); }
    NSmartPtr<NGLEffect> effect(int32_t key) { return h.manager->shaderRepo()->effectForKey(key); }
    // Models of those index counts, drawn with the lite column effect.
    void postModels(std::initializer_list<uint32_t> counts)
    {
        NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
        // One model per count; its place in the list is the modelIndex that a highlighter's
        // address refers to. The 43 is the effect key that the plain draws then report.
        for (uint32_t count : counts)
            models->addObject(drawertest::orderedModel(count, 43));
        drawer->setModels(models);
    }
};

// Added as model 1 index 6, model 0 index 9, model 0 index 3, the highlighters must come out as c,
// b, a: ordered by model first, then by first index. Adding c twice leaves one entry.
TEST(SeparatePointDrawer, HighlightersAreKeptSortedAndOnce)
{
    BoxFixture f;
    NSmartPtr<GrafonPointHighlighter> a = drawertest::rangeHighlighter(1, 6, 3);
    NSmartPtr<GrafonPointHighlighter> b = drawertest::rangeHighlighter(0, 9, 3);
    NSmartPtr<GrafonPointHighlighter> c = drawertest::rangeHighlighter(0, 3, 3);
    for (GrafonPointHighlighter* highlighter : {a.get(), b.get(), c.get(), c.get()})
        f.drawer->addPointHighlighterNonatomic(highlighter);
    // Another highlighter of the same range is the same entry.
    f.drawer->addPointHighlighterNonatomic(drawertest::rangeHighlighter(0, 3, 3));
    // This pointer is used again after the later adds and sees the count go from 3 to 5, so it is
    // the live list and not a snapshot.
    NMutableArray* list = f.drawer->pointHighlightersNonatomic();
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(list->objectAtIndexNR(0), c.get());
    EXPECT_EQ(list->objectAtIndexNR(1), b.get());
    EXPECT_EQ(list->objectAtIndexNR(2), a.get());

    // Fresh highlighters have no range: each is its own entry.
    f.drawer->addPointHighlighterNonatomic(GrafonPointHighlighter::pointHighlighter());
    f.drawer->addPointHighlighterNonatomic(GrafonPointHighlighter::pointHighlighter());
    EXPECT_EQ(list->count(), 5u);
}

// Each case draws one model of nine indices. With 3+3 highlighted, the plain pass is split into
// 0+3 and 6+3, and the second pass draws 3+3 with effect 48. Adjacent highlights leave no empty
// plain draw between them but are still drawn one by one. A range of 6+9 is clamped to 6+3, and
// one starting at 12 has nothing left to cut or draw.
TEST(SeparatePointDrawer, HighlightedRangesAreCutFromThePlainPassAndDrawnInTheSecond)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, int64_t>> highlighted; // (first, count) in model 0
        // When false, no highlight effect is posted, and the expected result is a single uncut
        // plain draw.
        bool highlightEffect;
        std::vector<Range> draws;
    };
    const std::vector<Case> cases = {
        {"none", {}, true, {{43, 0, 9}}},
        {"two adjacent", {{0, 3}, {3, 3}}, true, {{43, 6, 3}, {48, 0, 3}, {48, 3, 3}}},
        {"in the middle", {{3, 3}}, true, {{43, 0, 3}, {43, 6, 3}, {48, 3, 3}}},
        {"at the end", {{6, 3}}, true, {{43, 0, 6}, {48, 6, 3}}},
        // A range past the model's indices is clamped to them.
        {"beyond the model", {{12, 3}}, true, {{43, 0, 9}}},
        {"running over the end", {{6, 9}}, true, {{43, 0, 6}, {48, 6, 3}}},
        // Without a highlight effect the highlighted points stay visible.
        {"no highlight effect", {{3, 3}}, false, {{43, 0, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxFixture f;
        f.postModels({9});
        if (c.highlightEffect)
            f.post(f.effect(48), GrafonSeparatePointDrawerHighlightEffectPropKey);
        // The frame comes after the posts and before the highlighters, which are added directly
        // and need no frame of their own to be seen by the draw.
        f.h.frame();
        for (auto [first, count] : c.highlighted)
            f.drawer->addPointHighlighterNonatomic(drawertest::rangeHighlighter(0, first, count));
        EXPECT_EQ(rangesOf(f.h.draw(f.drawer)), c.draws);
    }
}

// The highlight covers the first three indices of the second model. So the first model is drawn
// whole as 0+6, the second keeps 3+3, and the highlight 0+3 comes last.
TEST(SeparatePointDrawer, HighlightPassCarriesColourShiftAndIndexCount)
{
    BoxFixture f;
    f.postModels({6, 6});
    // The 2D pie highlight takes the shift as well.
    f.post(f.effect(15), GrafonSeparatePointDrawerHighlightEffectPropKey);
    f.post(NNumber::numberWithInt(12), GrafonSeparatePointDrawerIndexCountPropKey);
    f.drawer->setTransition(0.5f);
    f.h.frame();
    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    GrafonModelAddress address;
    address.modelIndex = 1;
    address.firstIndex = 0;
    address.count = 3;
    // Only the Y components differ, so the expected shift shows the interpolation in one number;
    // the fourth component stays 1 and is not scaled by the shift amount.
    address.startShift = NVector(0, 10, 0, 1);
    address.endShift = NVector(0, 20, 0, 1);
    highlighter->setAddress(address);
    highlighter->setValueForProp(NNumber::numberWithFloat(0.5f), GrafonPointHighlighterShiftPropKey);
    highlighter->setValueForProp(NNumber::numberWithFloat(0.25f), GrafonPointHighlighterColorTransitionPropKey);
    highlighter->setValueForProp(NColor::colorWithRGBA(255, 0, 0, 255), GrafonPointHighlighterColorPropKey);
    f.drawer->addPointHighlighterNonatomic(highlighter);

    std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
    // An assertion rather than an expectation, because the lines below index draws[0] and
    // draws[2].
    ASSERT_EQ(rangesOf(draws), (std::vector<Range>{{43, 0, 6}, {43, 3, 3}, {15, 0, 3}}));
    EXPECT_EQ(draws[0].uniform("u_index"), std::vector<float>{12.0f});
    const drawertest::Draw& h = draws[2];
    // Shift: 10 -> 20 at transition 0.5 is 15, at half the shift amount.
    EXPECT_EQ(h.uniform("u_shift"), (std::vector<float>{0, 7.5f, 0, 1}));
    EXPECT_EQ(h.uniform("u_highlightColor"), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(h.uniform("u_colorTransition"), std::vector<float>{0.25f});
}

// The tiny thickness of 0.000005 must still give a draw: the limit is zero itself, not some small
// tolerance around it.
TEST(SeparatePointDrawer, BordersOfAnyPositiveThicknessAreDrawnOnce)
{
    struct Case {
        float thickness;
        size_t draws;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {0.000005f, 1}, {2, 1}}) {
        SCOPED_TRACE(c.thickness);
        BoxFixture f;
        // No ordinary models are posted, so every recorded draw is a border. The thickness list
        // runs parallel to the model list, one entry for one model.
        f.post(drawertest::objectArray({drawertest::orderedModel(6, -1)}), GrafonSolidDrawerBorderModelsPropKey);
        f.post(drawertest::objectArray({NNumber::numberWithFloat(c.thickness)}),
               GrafonSolidDrawerBorderThicknessesPropKey);
        f.post(f.effect(25), GrafonSolidDrawerBorderEffectPropKey);
        f.h.frame();
        std::vector<drawertest::Draw> draws = f.h.draw(f.drawer);
        ASSERT_EQ(draws.size(), c.draws);
        for (const drawertest::Draw& d : draws)
            EXPECT_EQ(d.count, 6u);
    }
}

// X stays 1 and Y is width divided by height: 300 by 150 gives 2, 150 by 300 gives 0.5. A height
// of zero gives 1 instead of a division by zero.
TEST(SeparatePointDrawer, PixelScaleIsTheFrameAspect)
{
    BoxFixture f;
    struct Case {
        double width, height;
        float x, y;
    };
    for (const Case& c : std::vector<Case>{{300, 150, 1, 2}, {150, 300, 1, 0.5f}, {300, 0, 1, 1}, {0, 0, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // No case expects -1, so an output that is left unwritten fails the comparison.
        float x = -1, y = -1;
        f.drawer->obtainPixelScale(NRect{{0, 0}, {c.width, c.height}}, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(SeparatePointDrawer, FadedHighlightersLeaveTheListAndGoneDrawersAreNotCalled)
{
    BoxFixture f;
    NSmartPtr<GrafonPointHighlighter> highlighter = drawertest::rangeHighlighter(0, 0, 3);
    f.drawer->addPointHighlighter(highlighter);
    highlighter->setHighlightColor(NColor::colorWithRGBA(255, 0, 0, 255));
    highlighter->highlight(1, 0.2f, 0.0f, GrafonPoint::pointWithState(GrafonPointState::pointState(0, 1, 0)));
    // Five frames of 0.1 add up to 0.5, well past the 0.2 given to highlight(). The highlighter
    // must still be listed then, as it has faded in, not out.
    for (int i = 0; i < 5; ++i)
        f.h.frame(0.1);
    ASSERT_EQ(f.drawer->pointHighlightersNonatomic()->count(), 1u);
    highlighter->highlight(0, 0.2f, 0.0f, nullptr);
    for (int i = 0; i < 5; ++i)
        f.h.frame(0.1);
    EXPECT_EQ(f.drawer->pointHighlightersNonatomic()->count(), 0u);
    EXPECT_EQ(highlighter->removalCallback.count(), 0u) << "the drawer stopped listening";

    // A highlighter whose point went away is dropped at the next update.
    NSmartPtr<GrafonPointHighlighter> orphan = drawertest::rangeHighlighter(0, 3, 3);
    f.drawer->addPointHighlighter(orphan);
    f.h.frame();
    ASSERT_EQ(f.drawer->pointHighlightersNonatomic()->count(), 1u);
    // Changing the flag is followed by an update and a frame before the list is read again.
    orphan->setPointAlive(false);
    f.h.update();
    f.h.frame();
    EXPECT_EQ(f.drawer->pointHighlightersNonatomic()->count(), 0u);
    EXPECT_EQ(orphan->removalCallback.count(), 0u);
}

TEST(SeparatePointDrawer, ADrawerHoldingHighlightersIsFreed)
{
    // A bare harness instead of BoxFixture, whose drawer member would hold a second reference and
    // keep the drawer alive past the inner scope.
    drawertest::DrawerHarness h;
    bool destroyed = false;
    NSmartPtr<GrafonPointHighlighter> highlighter = drawertest::rangeHighlighter(0, 0, 3);
    {
        NSmartPtr<PickingBoxDrawer> drawer = NNew<PickingBoxDrawer>();
        drawer->destroyed = &destroyed;
        drawer->setRenderManager(h.manager);
        drawer->addPointHighlighter(highlighter);
        h.frame();
        ASSERT_EQ(drawer->pointHighlightersNonatomic()->count(), 1u);
    }
    // The highlighter outlives the inner scope on purpose. If it and the drawer kept each other
    // alive, destroyed would still be false after this frame.
    h.frame();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(highlighter->removalCallback.count(), 0u);
    // Idle, so it tells its listeners: there are none left to call.
    highlighter->postShouldRemoveHighlightIfNeeded();
}

TEST(SeparatePointDrawer, PickingIdsGoBackAtEveryUpdateWhateverTheSelectionSetting)
{
    BoxFixture f;
    f.h.update();
    const unsigned char none[4] = {0, 0, 0, 255};
    unsigned int key = 0;
    f.h.manager->objectFromLookupColorTable(none, key);
    // Returns the total length of the manager's free id ranges, so each id that is taken and not
    // given back makes the result smaller.
    auto used = [&f] {
        uint64_t free = 0;
        for (const NRange& range : f.h.manager->freeColorIdRanges())
            free += range.length;
        return free;
    };
    ASSERT_EQ(f.drawer->pickingIds().count(), 3u);
    uint32_t id = f.drawer->pickingIds()[1];
    EXPECT_EQ(f.drawer->findPointForLookupColorKey(id), f.series->points()->objectAtIndexNR(1));
    EXPECT_EQ(f.drawer->findPointForLookupColorKey(0), nullptr);

    // Selection off (streaming turns it off): the ids of the last update
    // name nothing any more.
    f.h.chart->setPointSelectionEnabled(false);
    f.h.update();
    EXPECT_EQ(f.drawer->pickingIds().count(), 0u);
    EXPECT_EQ(f.drawer->findPointForLookupColorKey(id), nullptr);
    float rgba[4];
    NGLRenderManager::decodeLookupColor(id, rgba);
    // Adding 0.5 before the cast rounds to the nearest byte; plain truncation could turn a product
    // just below 1 into 0 and look up another id.
    const unsigned char pixel[4] = {uint8_t(rgba[0] * 255 + 0.5f), uint8_t(rgba[1] * 255 + 0.5f),
                                    uint8_t(rgba[2] * 255 + 0.5f), 255};
    EXPECT_EQ(f.h.manager->objectFromLookupColorTable(pixel, key), nullptr);

    // Measured while selection is off and the drawer holds no ids, the same state in which the
    // final comparison is made.
    const uint64_t before = used();
    // Even rounds switch selection on, odd ones off. That makes 500 updates taking three ids each,
    // so ids that were never returned would add up to 1500.
    for (int i = 0; i < 1000; ++i) {
        f.h.chart->setPointSelectionEnabled(i % 2 == 0);
        f.h.update();
    }
    f.h.chart->setPointSelectionEnabled(false);
    f.h.update();
    EXPECT_EQ(used(), before);
}

} // namespace separatepointdrawertests
