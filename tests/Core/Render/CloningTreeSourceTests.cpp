// A cloning tree over the chart's real rotate tree: zoomers under either
// tree see the same 2D view, so a run of zoomers moved into a cloning tree
// is drawn where it was, and the zoom's pivot lands on the frame's centre.
#include <gtest/gtest.h>

#include <string>

#include "GrafonCloningRenderTree.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonZoomer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

namespace cloningsourcetests {

// A 400 x 300 screen wholly covered by a 2D rotate tree over the unit
// square and a cloning tree of the same frame copying it.
class CloningOverRotateTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 400, 300, false);
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {400, 300}});
        rotate = manager->createDefaultGLObject<GrafonRotateRenderTree>();
        rotate->setFrame(NRect{{0, 0}, {400, 300}});
        rotate->setOrtho(-1, 1, -1, 1, -5, 5);
        rotate->setDrawIn3D(false);
        rotate->setContentRect(NRect{{0, 0}, {1, 1}});
        cloning = manager->createDefaultGLObject<GrafonCloningRenderTree>();
        cloning->setSourceTree(rotate);
        cloning->setOrtho(-1, 1, -1, 1, -5, 5);
        cloning->setFrame(NRect{{0, 0}, {400, 300}});
        commit();
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    NSmartPtr<GrafonZoomer> zoomerUnder(NGLSceneObject* tree, GrafonZoomDirection direction)
    {
        NSmartPtr<GrafonZoomer> zoomer = manager->createDefaultGLObject<GrafonZoomer>();
        zoomer->setDirection(direction);
        tree->addSubObject(zoomer);
        return zoomer;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<GrafonRotateRenderTree> rotate;
    NSmartPtr<GrafonCloningRenderTree> cloning;
};

// The normalised screen point of a content point seen through a zoomer.
NVector onScreen(GrafonZoomer* zoomer, float x, float y)
{
    NVector v{x, y, 0, 1};
    (zoomer->projectionNonatomic() * zoomer->worldTransformNonatomic()).transform(v);
    return NVector{v.x / v.w, v.y / v.w, 0, 1};
}

TEST_F(CloningOverRotateTree, ZoomersSeeTheRotateTreeViewFromEitherTree)
{
    const struct {
        float horizontal, vertical;
        NPoint pivot;
        GrafonZoomDirection direction;
    } rows[] = {
        {1, 1, {0.5, 0.5}, GrafonZoomDirectionIndependent},   {2, 2, {0.25, 0.75}, GrafonZoomDirectionIndependent},
        {3, 1.5, {0.4, 0.6}, GrafonZoomDirectionIndependent}, {3, 1.5, {0.4, 0.6}, GrafonZoomDirectionHorizontal},
        {3, 1.5, {0.4, 0.6}, GrafonZoomDirectionVertical},    {3, 1.5, {0.4, 0.6}, GrafonZoomDirectionBoth},
    };
    for (const auto& row : rows) {
        rotate->removeAllSubObjects();
        cloning->removeAllSubObjects();
        NSmartPtr<GrafonZoomer> inRotate = zoomerUnder(rotate, row.direction);
        NSmartPtr<GrafonZoomer> inCloning = zoomerUnder(cloning, row.direction);
        rotate->setDirectionalZoom(row.horizontal, row.vertical);
        rotate->setPivot(row.pivot);
        commit();
        rotate->prepareScene(0);
        cloning->prepareScene(0);
        SCOPED_TRACE("zoom " + std::to_string(row.horizontal) + " direction " + std::to_string(row.direction));
        for (auto [x, y] :
             {std::pair{0.0f, 0.0f}, {1.0f, 1.0f}, {0.3f, 0.8f}, {float(row.pivot.x), float(row.pivot.y)}}) {
            NVector a = onScreen(inRotate, x, y);
            NVector b = onScreen(inCloning, x, y);
            EXPECT_NEAR(a.x, b.x, 1e-5);
            EXPECT_NEAR(a.y, b.y, 1e-5);
        }
        // The pivot lands on the frame's centre along the zoomed axes.
        NVector centre = onScreen(inCloning, float(row.pivot.x), float(row.pivot.y));
        if (row.direction != GrafonZoomDirectionVertical) {
            EXPECT_NEAR(centre.x, 0.0f, 1e-5);
        }
        if (row.direction != GrafonZoomDirectionHorizontal) {
            EXPECT_NEAR(centre.y, 0.0f, 1e-5);
        }
        // A unit step from the pivot spans the zoom in normalised units (2 per frame).
        NVector step = onScreen(inCloning, float(row.pivot.x) + 0.1f, float(row.pivot.y) + 0.1f);
        float zoomX = row.direction == GrafonZoomDirectionVertical ? 1.0f
            : row.direction == GrafonZoomDirectionBoth             ? (row.horizontal + row.vertical) / 2
                                                                   : row.horizontal;
        float zoomY = row.direction == GrafonZoomDirectionHorizontal ? 1.0f
            : row.direction == GrafonZoomDirectionBoth               ? (row.horizontal + row.vertical) / 2
                                                                     : row.vertical;
        EXPECT_NEAR(step.x - onScreen(inCloning, float(row.pivot.x), float(row.pivot.y)).x, 0.2f * zoomX, 1e-5);
        EXPECT_NEAR(step.y - onScreen(inCloning, float(row.pivot.x), float(row.pivot.y)).y, 0.2f * zoomY, 1e-5);
    }
}

// The tree follows the rotate tree's adaptive switch (with it off the
// chart's interaction reports change nothing) and supersamples by the
// rotate tree's factor: 4096 / 400 capped at 2.
TEST_F(CloningOverRotateTree, FollowsTheRotateTreeAdaptiveSwitchAndSupersampleFactor)
{
    cloning->setValueForProp(NNumber::numberWithInt(GrafonAntialiasingModeFilter),
                             GrafonCloningRenderTreeAntialiasingModePropKey);
    EXPECT_EQ(cloning->sampleScaleNonatomic(), 2.0f);
    cloning->switchAntialiasingNonatomic(false);
    EXPECT_EQ(cloning->sampleScaleNonatomic(), 1.0f);
    for (bool off : {false, true}) {
        rotate->setAdaptiveAntialiasingOff(off);
        cloning->interactionsBegan();
        EXPECT_EQ(manager->valueFromTransaction<NNumber>(cloning, GrafonCloningRenderTreeInteractionsEndedPropKey)
                      != nullptr,
                  !off);
        commit();
    }
}

} // namespace cloningsourcetests
