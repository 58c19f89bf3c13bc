// The chart's main render tree drawing frames on the recording back end:
// the supersample scale under the texture limit, the antialiasing modes,
// adaptive antialiasing coming back at rest, the two frame buffers of mode
// 2, the colour-picking cache and the conversions of points.
#include "RotateTreeSupport.h"

using namespace rotatetreetest;

namespace rotatetreerenderingtests {

// Drives a GrafonRotateRenderTree through posted changes and frames, then checks the state it
// settles in and the calls that reached the recording back end, so no pixels are compared. Tests
// on the plain RotateTree fixture only commit changes and read values back. Tests on Drawn also
// register the tree with the render manager, because their subject is what happens at the end of a
// frame. Changes take effect at a commit, so one comes between setting a property and reading the
// state derived from it.
NGLRecordingStateManager* recording(NGLRenderManager* manager) { return NGLRecording(manager->stateManager()); }

// The tree drawn by the render manager's frames.
class Drawn : public RotateTree {
protected:
    // The base fixture creates the tree but doesn't hand it to the manager as a renderer. Settling
    // here uses up the frames owed to the setup, so frames counted later come from the test's own
    // changes.
    void SetUp() override
    {
        RotateTree::SetUp();
        manager->addRenderer(tree);
        commit();
        settle();
    }
    // Frames until one draws nothing; how many drew.
    int settle()
    {
        // The cap keeps a running animation from looping forever: on the stopped clock it would
        // ask for frames without end. A result of 20 therefore means the tree had not come to
        // rest.
        int drawn = 0;
        commit();
        while (drawn < 20 && manager->renderFrame())
            ++drawn;
        return drawn;
    }
    bool frameDrawn()
    {
        // Committing first lets changes just posted count when the manager decides whether a frame
        // is needed.
        commit();
        return manager->renderFrame();
    }
};

TEST(RotateTreeSuperSampling, TheScaleReachesTheTextureLimitAtMostTwice)
{
    // The tighter side decides, and the result stays between 1 and 2. For 3840 x 2160 under 4096 x
    // 4096 the width allows 1.07 and the height 1.90, so 1.07 is expected. Under 2048 the width
    // would allow only 0.53, which is raised to 1. An empty size gives 1.
    struct {
        NSize pixels;
        NIntSize limits;
        float scale;
    } cases[] = {
        {{3840, 2160}, {8192, 8192}, 2.0f},
        {{3840, 2160}, {4096, 4096}, 4096.0f / 3840},
        {{3840, 2160}, {2048, 2048}, 1.0f},
        {{2160, 3840}, {16384, 4096}, 4096.0f / 3840},
        {{3840, 2160}, {4096, 16384}, 4096.0f / 3840},
        {{0, 0}, {4096, 4096}, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(GrafonRotateRenderTree::superSampleScaleFor(c.pixels, c.limits), c.scale)
            << c.pixels.width << " x " << c.pixels.height;
}

TEST_F(RotateTree, TheSuperSampleScaleOfA1920By1080ScreenAtScale2UnderTheBackEndsLimit)
{
    // Content scale 2 turns 1920 points into 3840 pixels, which is the width the limit is applied
    // to.
    manager->setContentScale(2);
    manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {1920, 1080}});
    commit();
    ASSERT_EQ(NGLRecordingStateManager::kMaxSize, 4096);
    EXPECT_FLOAT_EQ(tree->superSampleScale(), 4096.0f / 3840);
}

TEST_F(RotateTree, EachModeDrawsOnScreenOrThroughItsOwnTargetAtItsScale)
{
    // 400 points wide under a limit of 4096: the scale is capped at 2.
    struct {
        // The rows run in order on one tree, so each also checks the change from the row before.
        // Mode 2 switched off still counts as on, because it keeps drawing through its own target,
        // only at scale 1.
        GrafonAntialiasingMode mode;
        bool on;
        bool offscreen;
        float sampleScale;
    } cases[] = {
        {0, true, false, 1}, {0, false, false, 1}, {1, true, true, 2}, {1, false, false, 1},
        {2, true, true, 2},  {2, false, true, 1},  {1, true, true, 2}, {0, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.on ? " on" : " off"));
        tree->setAntialiasingMode(c.mode);
        tree->switchAntialiasing(c.on);
        commit();
        EXPECT_EQ(tree->antialiasingMode(), c.mode);
        EXPECT_EQ(tree->isAntialiasingOn(), c.offscreen);
        EXPECT_EQ(tree->sampleScaleNonatomic(), c.sampleScale);
    }
}

TEST_F(Drawn, AntialiasingComesBackAtTheEndOfTheFirstFrameAtRestAndAsksForOneMore)
{
    tree->setAntialiasingMode(1);
    settle();
    EXPECT_TRUE(tree->isAntialiasingOn());

    tree->interactionsBegan();
    EXPECT_TRUE(frameDrawn());
    EXPECT_FALSE(tree->isAntialiasingOn()) << "off while the user interacts";
    EXPECT_EQ(settle(), 0) << "nothing to draw";
    EXPECT_FALSE(tree->isAntialiasingOn());

    // While an animation runs (the clock stands still) the scene is not at rest.
    tree->playTransition(1, 0, false);
    tree->interactionsEnded();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frameDrawn());
        EXPECT_FALSE(tree->isAntialiasingOn()) << i;
    }
    // On a stopped clock the transition can't finish by itself, so it is dropped to let the scene
    // rest.
    manager->dropAnimations(tree, GrafonRotateRenderTreeTransitionPropKey, NGLDroppingAnimationDrop);
    EXPECT_TRUE(frameDrawn());
    EXPECT_TRUE(tree->isAntialiasingOn()) << "at the end of the first frame at rest";
    EXPECT_TRUE(manager->needsRender()) << "one more frame, drawn antialiased";
    // Exactly one frame: restoring antialiasing must not keep asking for more.
    EXPECT_EQ(settle(), 1);
    EXPECT_FALSE(tree->interactionsEndedNonatomic());
}

TEST_F(Drawn, WithAdaptiveAntialiasingOffInteractionsChangeNothingAndASwitchLastsOneFrame)
{
    tree->setAdaptiveAntialiasingOff(true);
    tree->setAntialiasingMode(1);
    settle();
    tree->interactionsBegan();
    tree->interactionsEnded();
    settle();
    EXPECT_TRUE(tree->isAntialiasingOn());
    EXPECT_FALSE(tree->interactionsEndedNonatomic());

    tree->switchAntialiasing(false);
    commit();
    EXPECT_FALSE(tree->isAntialiasingOn());
    EXPECT_TRUE(frameDrawn());
    EXPECT_TRUE(tree->isAntialiasingOn()) << "back at the end of the frame";
}

TEST_F(Drawn, ModeTwoMakesATextureOnlyWhenNeitherFrameBufferHasTheWantedSize)
{
    NGLRecordingStateManager* backEnd = recording(manager);
    // Leaves only the calls made from here on for the count at the end.
    backEnd->clearCalls();
    tree->setAntialiasingMode(2);
    settle();
    ASSERT_NE(tree->textureNonatomic(), nullptr);
    EXPECT_EQ(tree->textureNonatomic()->size().width, 800) << "supersampled";
    const NGLFrameBuffer* supersampled = tree->frameBufferNonatomic();
    // The two frame buffers trade places at each switch, the unused one waiting as the spare.
    // Making a texture per switch would give 1 + 3 * 2 = 7 instead of 2.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        tree->switchAntialiasing(false);
        settle();
        EXPECT_TRUE(tree->isAntialiasingOn()) << "still through its own target";
        EXPECT_EQ(tree->textureNonatomic()->size().width, 400);
        EXPECT_EQ(tree->spareFrameBufferNonatomic(), supersampled);
        tree->switchAntialiasing(true);
        settle();
        EXPECT_EQ(tree->textureNonatomic()->size().width, 800);
        EXPECT_EQ(tree->frameBufferNonatomic(), supersampled);
    }
    int made = 0;
    for (const std::string& line : backEnd->calls())
        if (line.find(".initRenderTarget(") != std::string::npos)
            ++made;
    EXPECT_EQ(made, 2) << "one texture of each size";
}

TEST_F(Drawn, AnOutOfDateColourPickingCacheIsRequestedOnceNothingAnimates)
{
    int cached = 0;
    tree->setUseColorPicking(true);
    tree->colorPickingCached.connect(
        &cached, [&cached](NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache>) { ++cached; });
    settle();
    tree->playTransition(1, 0, false);
    tree->invaidateColorPickingCahce();
    for (int i = 0; i < 3; ++i)
        frameDrawn();
    EXPECT_TRUE(tree->colorPickingCacheInvalidNonatomic()) << "deferred while the animation runs";
    EXPECT_EQ(cached, 0);
    manager->dropAnimations(tree, GrafonRotateRenderTreeTransitionPropKey, NGLDroppingAnimationDrop);
    settle();
    // The flag clears when the request is posted, before the cache is drawn, so the count is
    // checked only after a further commit.
    EXPECT_FALSE(tree->colorPickingCacheInvalidNonatomic());
    // The request travels as a property: the next commit draws the cache.
    commit();
    EXPECT_EQ(cached, 1);
    settle();
    commit();
    EXPECT_EQ(cached, 1) << "once";
    // The handler refers to a local variable, and the tree outlives this function.
    tree->colorPickingCached.disconnect(&cached);
}

TEST_F(RotateTree, ScreenPointsAndContentCoordinatesConvertBothWays)
{
    // A pinch chooses the zoom direction the conversions follow.
    pinch(NGLEventPhaseBegan, 1, 0.8f);
    pinch(NGLEventPhaseChanged, 2, 0.8f);
    pinch(NGLEventPhaseEnded, 2, 0.8f);
    // Set after the pinch, so the expected values don't depend on where the gesture left the
    // pivot.
    tree->setPivot(NPoint{0.4, 0.7});
    commit();
    const NPoint points[] = {{0, 0}, {300, 200}, {400, 300}, {123.5, 17.25}};
    for (const NPoint& p : points) {
        // The zoomers put the pivot at the frame's centre, scaled by 2.
        NPoint expected{0.4 + (p.x / 400 - 0.5) / 2, 0.7 + (p.y / 300 - 0.5) / 2};
        // For the point 300, 200 the expected content is 0.4 + (0.75 - 0.5) / 2 = 0.525 across and
        // 0.7 + (0.667 - 0.5) / 2 = 0.783 up.
        NPoint content = tree->convertPointFromScreenCoordsToGLCoords(p);
        EXPECT_NEAR(content.x, expected.x, 1e-6) << p.x;
        EXPECT_NEAR(content.y, expected.y, 1e-6) << p.y;
        NPoint back = tree->convertPointFromGLCoordsToScreenCoords(NVector(float(content.x), float(content.y), 0, 1));
        // At zoom 2 one content unit spans 800 points across, which magnifies the rounding to
        // float, so the tolerance is wider than above.
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    // The conversion to content coordinates holds in 2D only; in 3D it gives zero for each of
    // these points.
    tree->setDrawIn3D(true);
    commit();
    for (const NPoint& p : points) {
        NPoint content = tree->convertPointFromScreenCoordsToGLCoords(p);
        EXPECT_EQ(content.x, 0);
        EXPECT_EQ(content.y, 0);
    }
}

TEST_F(Drawn, APickingPassSwitchesAntialiasingOffUntilTheSceneRests)
{
    tree->setAntialiasingMode(2);
    settle();
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
    NSmartPtr<NGLPrepareInfo> picking =
        NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), NRect{{0, 0}, {400, 300}},
                                    tree->frameNonatomic(), 0, false, true, 1, NPoint{0, 0});
    // Prepared directly, outside a frame, so the effect of the picking pass is seen before any end
    // of frame can restore antialiasing.
    tree->prepare(picking);
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    EXPECT_EQ(tree->sampleScaleNonatomic(), 1.0f);
    tree->interactionsEnded();
    EXPECT_TRUE(frameDrawn());
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
}

} // namespace rotatetreerenderingtests
