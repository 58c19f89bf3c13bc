// How the chart's layout hangs its zoomers under the rotate tree and the
// cloning trees it makes, and the order in which the trees then draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GrafonZoomerGrouping.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NMutableArray.h"

namespace zoomergroupingtests {

// Stands for the rotate tree's side of a cloning tree.
class StillSource : public GrafonCloningSource {
public:
    bool adaptiveAntialiasingOff() const override { return false; }
    float superSampleScale() override { return 1.0f; }
    void applyRemapping(NGLPrepareInfo*, bool) override {}
};

// A recording render manager with a rotate tree stand-in and three overlay
// trees already drawing, in that order.
class ZoomerGrouping : public ::testing::Test {
protected:
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        rotate = manager->createDefaultGLObject<NGLRenderTree>();
        manager->addRenderer(rotate);
        overlays = NNew<NMutableArray>();
        for (int i = 0; i < 3; ++i) {
            NSmartPtr<NGLRenderTree> overlay = manager->createDefaultGLObject<NGLRenderTree>();
            overlays->addObject(overlay);
            manager->addRenderer(overlay);
        }
        cloningTrees = NNew<NMutableArray>();
        zoomers = NNew<NMutableArray>();
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void addZoomers(const std::vector<bool>& flags)
    {
        for (bool flag : flags) {
            NSmartPtr<GrafonZoomer> zoomer = manager->createDefaultGLObject<GrafonZoomer>();
            zoomer->setFirstGroupingFlag(flag);
            zoomers->addObject(zoomer);
        }
    }
    bool place(bool antialias, bool wheel, const NRect& frame = NRect{{10.7, 20.2}, {300.9, 200.5}})
    {
        GrafonZoomerPlacement placement;
        placement.renderManager = manager;
        placement.rotateTree = rotate;
        placement.source = &source;
        placement.shouldAntialias = antialias;
        placement.wheelMode = wheel;
        placement.frame = frame;
        placement.overlayTrees = overlays;
        placement.treeCreated = [this](GrafonCloningRenderTree* tree) { created.push_back(tree); };
        bool made = GrafonPlaceZoomers(placement, zoomers, cloningTrees);
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        return made;
    }
    GrafonCloningRenderTree* cloningTree(uint64_t index)
    {
        return static_cast<GrafonCloningRenderTree*>(cloningTrees->objectAtIndexNR(index));
    }
    // Where each zoomer hangs: "R" the rotate tree, "0", "1" ... the
    // cloning trees by index, "-" nowhere.
    std::string parents()
    {
        std::string text;
        for (uint64_t i = 0; i < zoomers->count(); ++i) {
            NGLSceneObject* parent = static_cast<GrafonZoomer*>(zoomers->objectAtIndexNR(i))->parentNonatomic();
            if (!parent)
                text += "-";
            else if (parent == rotate.get())
                text += "R";
            for (uint64_t t = 0; t < cloningTrees->count(); ++t)
                if (parent == static_cast<NGLSceneObject*>(cloningTree(t)))
                    text += std::to_string(t);
        }
        return text;
    }
    // The renderers in drawing order: "R", the cloning trees by index, "O".
    std::string drawingOrder()
    {
        std::string text;
        NSmartPtr<NArray> renderers = manager->renderers();
        for (uint64_t i = 0; i < renderers->count(); ++i) {
            NObject* renderer = renderers->objectAtIndexNR(i);
            if (renderer == static_cast<NObject*>(rotate.get()))
                text += "R";
            for (uint64_t t = 0; t < overlays->count(); ++t)
                if (renderer == overlays->objectAtIndexNR(t))
                    text += "O";
            for (uint64_t t = 0; t < cloningTrees->count(); ++t)
                if (renderer == static_cast<NObject*>(cloningTree(t)))
                    text += std::to_string(t);
        }
        return text;
    }

    NSmartPtr<NGLRenderManager> manager;
    StillSource source;
    NSmartPtr<NGLRenderTree> rotate;
    NSmartPtr<NMutableArray> overlays;
    NSmartPtr<NMutableArray> cloningTrees;
    NSmartPtr<NMutableArray> zoomers;
    std::vector<GrafonCloningRenderTree*> created;
};

// Each row: the antialiasing request, wheel mode and the zoomers' first
// grouping flags; where the zoomers land, the cloning trees' modes and the
// drawing order.
TEST_F(ZoomerGrouping, RunsOfEqualFlagsShareATreeAndCloningTreesDrawBeforeTheOverlays)
{
    const struct {
        bool antialias, wheel;
        std::vector<bool> flags;
        const char* parents;
        std::vector<int> modes;
        const char* order;
    } rows[] = {
        {false, false, {false, true, true, false}, "RRRR", {}, "ROOO"},
        {false, true, {true, true}, "RR", {}, "ROOO"},
        {true, false, {false, true, true, false}, "R001", {2, 0}, "R01OOO"},
        {true, false, {false, false}, "RR", {}, "ROOO"},
        {true, false, {true, false, true}, "012", {2, 0, 2}, "R012OOO"},
        // In wheel mode the rotate tree's group wants antialiasing.
        {true, true, {true, true, false}, "RR0", {0}, "R0OOO"},
        {true, true, {false}, "0", {0}, "R0OOO"},
    };
    for (const auto& row : rows) {
        if (&row != &rows[0]) {
            TearDown();
            SetUp();
        }
        addZoomers(row.flags);
        bool made = place(row.antialias, row.wheel);
        SCOPED_TRACE(std::string("expecting ") + row.parents);
        EXPECT_EQ(made, !row.modes.empty());
        EXPECT_EQ(parents(), row.parents);
        ASSERT_EQ(cloningTrees->count(), row.modes.size());
        ASSERT_EQ(created.size(), row.modes.size());
        for (uint64_t t = 0; t < cloningTrees->count(); ++t) {
            GrafonCloningRenderTree* tree = cloningTree(t);
            EXPECT_EQ(created[t], tree);
            EXPECT_EQ(tree->antialiasingModeNonatomic(), row.modes[t]);
            EXPECT_EQ(tree->sourceTree(), &source);
            EXPECT_TRUE(NRectEqualsNRect(tree->frameNonatomic(), NRect{{10, 20}, {300, 200}}));
            EXPECT_TRUE(tree->renderProjectionNonatomic()
                        == manager->stateManager()->makeOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -5.0f, 5.0f));
        }
        for (uint64_t i = 0; i < zoomers->count(); ++i)
            EXPECT_TRUE(static_cast<GrafonZoomer*>(zoomers->objectAtIndexNR(i))->attached());
        EXPECT_EQ(drawingOrder(), row.order);
        created.clear();
    }
}

// A later layout leaves attached zoomers where they are, starts again from
// the rotate tree for new ones (a new antialiased zoomer gets a tree of its
// own) and gives the existing cloning trees the new frame; without new
// cloning trees the overlays keep their place.
TEST_F(ZoomerGrouping, ALaterLayoutPlacesOnlyNewZoomersAndRefitsTheCloningTrees)
{
    addZoomers({false, true});
    ASSERT_TRUE(place(true, false));
    ASSERT_EQ(parents(), "R0");
    addZoomers({false, true});
    EXPECT_TRUE(place(true, false, NRect{{0.5, 1.5}, {640.99, 480.01}}));
    EXPECT_EQ(parents(), "R0R1");
    ASSERT_EQ(cloningTrees->count(), 2u);
    EXPECT_TRUE(NRectEqualsNRect(cloningTree(0)->frameNonatomic(), NRect{{0, 1}, {640, 480}}));
    EXPECT_TRUE(NRectEqualsNRect(cloningTree(1)->frameNonatomic(), NRect{{0, 1}, {640, 480}}));
    EXPECT_EQ(drawingOrder(), "R01OOO");
    addZoomers({false});
    EXPECT_FALSE(place(true, false, NRect{{0, 0}, {320, 240}}));
    EXPECT_EQ(parents(), "R0R1R");
    EXPECT_TRUE(NRectEqualsNRect(cloningTree(1)->frameNonatomic(), NRect{{0, 0}, {320, 240}}));
    EXPECT_EQ(drawingOrder(), "R01OOO");
}

} // namespace zoomergroupingtests
