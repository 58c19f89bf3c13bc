// The mosaic, nine-patch and animated sprites on the recording back end:
// the mosaic's tile model, the nine-patch placement and its draws, and the
// animation's frames against a test clock.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "GLTestSupport.h"
#include "NGLEffect.h"
#include "NGLPictureSprites.h"
#include "NGLRecordingStateManager.h"
#include "NNull.h"
#include "TestSupport.h"

using namespace gltest;

namespace picturespritetests {

// Only the size matters to these tests, so no pixel values are filled in. A size of 0 by 0 is used
// on purpose for textures without pixels.
NSmartPtr<NBitmap> plainBitmap(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{width, height});
    return bitmap;
}

// Sprites are driven by hand here: a test sets properties, commits them with frame, calls prepare
// to build models and choose frames, then counts the draws of one render. The order matters, since
// the Nonatomic getters and prepare see what has been committed.
class PictureSprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        clock = NNew<FakeClock>();
        manager->setClock(clock);
        recording = NGLRecording(manager->stateManager());
        recording->setViewPort(0, 0, 300, 200, false);
        manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                  NSTR("void main() {}"), NSTR("void main() {}"))),
                                              3);
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Prepares the sprite alone, with identity transforms and the whole view visible. The info is
    // returned because the sprite writes its answer into it, such as needsRedraw. Pending property
    // changes are not committed here.
    NSmartPtr<NGLPrepareInfo> prepare(NGLSprite* sprite)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {300, 200}}, NRect{{0, 0}, {300, 200}}, 0, false, false, 1, NPoint{0, 0});
        sprite->prepare(info);
        return info;
    }
    int draws(NGLSprite* sprite)
    {
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(
            false, NRect{{0, 0}, {300, 200}}, NRect{{0, 0}, {300, 200}}, 1, NTransform::makeIdentity());
        // Clears the log first so that calls from earlier frames or texture uploads are not
        // counted. Each recorded call containing ".draw(" then adds one.
        recording->clearCalls();
        sprite->render(info);
        int count = 0;
        for (const std::string& call : recording->calls())
            count += call.find(".draw(") != std::string::npos;
        return count;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FakeClock> clock;
    // Not owned: it points at the manager's state manager and is valid while the manager lives.
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace picturespritetests

using namespace picturespritetests;

TEST_F(PictureSprites, AMosaicRepeatsTheTextureAndCutsItWhereTheFrameEnds)
{
    NSmartPtr<NGLMosaicSprite> mosaic = manager->createDefaultGLObject<NGLMosaicSprite>();
    mosaic->setFrame(NRect{{0, 0}, {100, 50}});
    mosaic->setBitmap(plainBitmap(64, 64));
    frame(manager);
    prepare(mosaic);
    NGLModel* model = mosaic->modelNonatomic();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->vertexCount(), 8u);
    ASSERT_EQ(model->indexCount(), 12u);
    // (x, y, z, s, t) of each corner: tiles 64 and 36 wide, 50 high.
    const float t = 50.0f / 64;
    // A frame of 100 by 50 over 64 pixel tiles takes two columns and one row. The second tile is
    // cut to 36, so s ends at 36 / 64 = 0.5625. Height is cut at the bottom: t is 0 on the upper
    // edge, y = 50, and 50 / 64 on the lower one.
    const float expected[8][5] = {
        {0, 0, 0, 0, t},  {64, 0, 0, 1, t},           {64, 50, 0, 1, 0},           {0, 50, 0, 0, 0},
        {64, 0, 0, 0, t}, {100, 0, 0, 36.0f / 64, t}, {100, 50, 0, 36.0f / 64, 0}, {64, 50, 0, 0, 0}};
    // Five floats make up a vertex, so field f of vertex v is at v * 5 + f.
    for (uint32_t v = 0; v < 8; ++v)
        for (uint32_t f = 0; f < 5; ++f)
            EXPECT_FLOAT_EQ(model->vertices()[v * 5 + f], expected[v][f]) << "vertex " << v << " field " << f;
    // Tiles share no vertices, even where they touch, because s jumps from 1 to 0 there. The
    // second tile's two triangles therefore use vertices 4 to 7.
    const uint32_t second[6] = {4, 5, 6, 6, 7, 4};
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(model->indices()[6 + k], second[k]);
    // Both tiles go out in a single draw, since they are in one model.
    EXPECT_EQ(draws(mosaic), 1);

    // Nothing changed: the model stays; a new frame rebuilds it.
    prepare(mosaic);
    // The same pointer means the model was kept, not rebuilt with equal contents.
    EXPECT_EQ(mosaic->modelNonatomic(), model);
    mosaic->setFrame(NRect{{0, 0}, {128, 130}});
    frame(manager);
    prepare(mosaic);
    // 128 is exactly two tiles, with no empty third column, and 130 needs three rows, the last one
    // 2 high: 6 tiles of 4 vertices.
    EXPECT_EQ(mosaic->modelNonatomic()->vertexCount(), 4u * 2 * 3);
}

TEST_F(PictureSprites, AMosaicOfATextureWithoutPixelsBuildsNoModel)
{
    NSmartPtr<NGLMosaicSprite> mosaic = manager->createDefaultGLObject<NGLMosaicSprite>();
    mosaic->setFrame(NRect{{0, 0}, {100, 50}});
    mosaic->setBitmap(plainBitmap(0, 0));
    frame(manager);
    // The texture has to exist, or the missing model below would merely show that there was
    // nothing to tile.
    ASSERT_NE(mosaic->textureNonatomic(), nullptr);
    prepare(mosaic);
    EXPECT_EQ(mosaic->modelNonatomic(), nullptr);
    // The dirty flag is cleared although no model was built, so later prepares do not try again
    // until something changes.
    EXPECT_FALSE(mosaic->modelDirtyNonatomic());
    EXPECT_EQ(draws(mosaic), 0);
}

TEST_F(PictureSprites, NinePatchesKeepTheirCornersAndStretchTheRest)
{
    // Patches run row by row from the top left to the bottom right. The sizes differ so that a
    // width or height taken from the wrong patch changes the result.
    const std::array<NIntSize, 9> sizes = {NIntSize{8, 6},  NIntSize{1, 5}, NIntSize{9, 7},
                                           NIntSize{4, 1},  NIntSize{1, 1}, NIntSize{3, 1},
                                           NIntSize{10, 4}, NIntSize{1, 2}, NIntSize{11, 5}};
    std::array<NRect, 9> at = NGLNinePatchSprite::patchPlacement(NRect{{10, 20}, {100, 60}}, sizes);
    // The frame ends at 110 on the right and 80 at the top. Corners keep their size: the top right
    // one starts at 110 - 9 = 101 and 80 - 7 = 73. Edges stretch between them: the top one from 18
    // to 101, 83 wide, the left one from 24 to 74, 50 high. The centre takes the width of the top
    // edge and the height of the left one.
    const NRect expected[9] = {
        {{10, 74}, {8, 6}},   {{18, 75}, {83, 5}}, {{101, 73}, {9, 7}}, {{10, 24}, {4, 50}}, {{18, 24}, {83, 50}},
        {{107, 24}, {3, 49}}, {{10, 20}, {10, 4}}, {{20, 20}, {79, 2}}, {{99, 20}, {11, 5}},
    };
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(at[i].origin.x, expected[i].origin.x) << "patch " << i;
        EXPECT_EQ(at[i].origin.y, expected[i].origin.y) << "patch " << i;
        EXPECT_EQ(at[i].size.width, expected[i].size.width) << "patch " << i;
        EXPECT_EQ(at[i].size.height, expected[i].size.height) << "patch " << i;
    }
}

TEST_F(PictureSprites, ANinePatchDrawsThePatchesItHasAndIgnoresAnotherCount)
{
    NSmartPtr<NGLNinePatchSprite> patch = manager->createDefaultGLObject<NGLNinePatchSprite>();
    patch->setFrame(NRect{{0, 0}, {100, 60}});
    NSmartPtr<NMutableArray> patches = NMutableArray::mutableArray();
    // The centre, index 4, is a null object, because an array slot cannot be left out without
    // shifting the patches after it. The casts give both branches of the conditional one type.
    for (int i = 0; i < 9; ++i)
        patches->addObject(i == 4 ? static_cast<NSmartPtr<NObject>>(NNull::null())
                                  : static_cast<NSmartPtr<NObject>>(plainBitmap(8, 8)));
    patch->setPatches(patches);
    frame(manager);
    prepare(patch);
    ASSERT_EQ(patch->patchTexturesNonatomic()->count(), 9u);
    EXPECT_EQ(draws(patch), 8);

    // One too few and one too many: either array is ignored as a whole, so the nine patches set
    // before stay and still draw eight times.
    for (uint64_t count : {8u, 10u}) {
        NSmartPtr<NMutableArray> wrong = NMutableArray::mutableArray();
        for (uint64_t i = 0; i < count; ++i)
            wrong->addObject(plainBitmap(4, 4));
        patch->setPatches(wrong);
        frame(manager);
        EXPECT_EQ(patch->patches()->count(), 9u) << count;
        EXPECT_EQ(draws(patch), 8) << count;
    }
    // Null is not a wrong count but a way to remove the patches, and nothing is drawn afterwards.
    patch->setPatches(nullptr);
    frame(manager);
    EXPECT_EQ(draws(patch), 0);
}

TEST_F(PictureSprites, AnAnimationEndsOnFrameZeroHiddenUnlessItsRateIsZero)
{
    NSmartPtr<NGLAnimatedSprite> animated = manager->createDefaultGLObject<NGLAnimatedSprite>();
    animated->setFrame(NRect{{0, 0}, {20, 20}});
    NSmartPtr<NMutableArray> frames = NMutableArray::mutableArray();
    for (int i = 0; i < 10; ++i)
        frames->addObject(plainBitmap(4, 4));
    animated->setFrames(frames);
    EXPECT_EQ(animated->frameRate(), 30);
    animated->setIsAnimating(true);
    // The animation starts with this commit, at the clock's current time, so the advances below
    // count from its first frame.
    frame(manager);

    clock->advance(0.1);
    NSmartPtr<NGLPrepareInfo> info = prepare(animated);
    // 0.1 seconds at 30 frames a second is frame 3.
    EXPECT_EQ(animated->currentFrameIndexNonatomic(), 3);
    EXPECT_TRUE(info->needsRedraw);
    EXPECT_EQ(draws(animated), 1);

    // 0.34 seconds in total, just past the 10 / 30 = 0.333 the frames last. The sprite goes back
    // to frame 0, stops, hides itself and asks for no further redraw.
    clock->advance(0.24);
    info = prepare(animated);
    EXPECT_EQ(animated->currentFrameIndexNonatomic(), 0);
    EXPECT_FALSE(animated->isAnimatingNonatomic());
    EXPECT_FALSE(animated->visibleNonatomic());
    EXPECT_FALSE(info->needsRedraw);
    EXPECT_EQ(draws(animated), 0);

    // The end of the first run hid the sprite, so it must be shown again before the second.
    animated->setVisible(true);
    animated->setFrameRate(0);
    animated->setIsAnimating(true);
    frame(manager);
    // With a rate of 0 time does not choose a frame: after 100 seconds it still shows frame 0,
    // still counts as animating and keeps asking for redraws.
    clock->advance(100);
    info = prepare(animated);
    EXPECT_EQ(animated->currentFrameIndexNonatomic(), 0);
    EXPECT_TRUE(animated->isAnimating());
    EXPECT_TRUE(animated->visibleNonatomic());
    EXPECT_TRUE(info->needsRedraw);
}

// The back end refuses a bitmap without pixels (as Metal does), and the
// texture factory answers null for it: a refused patch leaves its place
// empty and a refused frame shows nothing for its time, the others draw.
TEST_F(PictureSprites, PatchesAndFramesTheBackEndRefusesLeaveTheirPlacesEmpty)
{
    // Set before the bitmaps are handed over, since the refusal happens when their textures are
    // made.
    recording->refuseBitmapsWithoutPixels(true);
    NSmartPtr<NGLNinePatchSprite> patch = manager->createDefaultGLObject<NGLNinePatchSprite>();
    patch->setFrame(NRect{{0, 0}, {100, 60}});
    NSmartPtr<NMutableArray> patches = NMutableArray::mutableArray();
    for (int i = 0; i < 9; ++i)
        patches->addObject(i == 1 || i == 4 ? plainBitmap(0, 0) : plainBitmap(8, 8));
    patch->setPatches(patches);
    frame(manager);
    prepare(patch);
    NMutableArray* textures = patch->patchTexturesNonatomic();
    ASSERT_EQ(textures->count(), 9u);
    // Refused patches keep their slots as something other than a texture, so the remaining ones
    // stay at the index that decides their place.
    for (uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(NQueryClass<NGLTexture>(textures->objectAtIndexNR(i)) == nullptr, i == 1 || i == 4) << i;
    EXPECT_EQ(draws(patch), 7);

    NSmartPtr<NGLAnimatedSprite> animated = manager->createDefaultGLObject<NGLAnimatedSprite>();
    animated->setFrame(NRect{{0, 0}, {20, 20}});
    NSmartPtr<NMutableArray> frames = NMutableArray::mutableArray();
    for (int i = 0; i < 4; ++i)
        frames->addObject(i == 1 ? plainBitmap(0, 0) : plainBitmap(4, 4));
    animated->setFrames(frames);
    animated->setFrameRate(10);
    animated->setIsAnimating(true);
    frame(manager);
    // Half a frame in, so that the samples fall at 0.05, 0.15, 0.25 and 0.35, away from the frame
    // boundaries where rounding could pick either neighbour.
    clock->advance(0.05);
    const int shown[4] = {1, 0, 1, 1};
    for (int64_t k = 0; k < 4; ++k) {
        prepare(animated);
        EXPECT_EQ(animated->currentFrameIndexNonatomic(), k);
        EXPECT_EQ(draws(animated), shown[k]) << "frame " << k;
        clock->advance(0.1);
    }
    // The clock is now at 0.45, past the 0.4 of four frames. Had the refused frame been dropped,
    // three frames would have ended at 0.3 and the loop's last sample would have failed.
    prepare(animated);
    EXPECT_FALSE(animated->isAnimatingNonatomic()) << "the refused frame kept its time";
}
