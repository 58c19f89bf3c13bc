// Sprites on the recording back end: hit tests through the world
// transform and the hit mask, frames and layout, and drawing the quad.
#include <gtest/gtest.h>

#include <cstring>

#include "GLTestSupport.h"
#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLRecordingStateManager.h"
#include "NGLSprite.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

// The sprites here hang in no tree. A test commits changes with frame() and, where placement or
// drawing matters, runs the prepare pass by hand through prepare(). The atomic getters also see
// changes that are still pending, while the Nonatomic ones show the committed state.
class Sprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        // The clock is not kept in a field because no test here moves time forward.
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // The frame is committed before the sprite is returned, so both kinds of getter agree on it
    // from the start.
    NSmartPtr<NGLSprite> sprite(const NRect& rect)
    {
        NSmartPtr<NGLSprite> made = manager->createDefaultGLObject<NGLSprite>();
        made->setFrame(rect);
        frame(manager);
        return made;
    }
    // The prepare pass of a tree whose origin offset is `offset`.
    void prepare(NGLSprite* target, const NTransform& parent = NTransform::makeIdentity(), NPoint offset = {0, 0})
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            parent, NTransform::makeIdentity(), NTransform::makeIdentity(), NRect{{0, 0}, {200, 200}},
            NRect{{0, 0}, {200, 200}}, 0, false, false, 1, offset);
        target->prepare(info);
    }

    NSmartPtr<NGLRenderManager> manager;
    // Borrowed from the manager's state manager, so it must not be used once the manager is gone.
    NGLRecordingStateManager* recording = nullptr;
};

// A 4 x 4 RGBA mask, opaque except for the pixels listed (column, row
// from the top).
NSmartPtr<NBitmap> maskWithHoles(std::initializer_list<std::pair<int, int>> holes,
                                 NBitmapFormat format = NBitmapFormatRGBA32)
{
    NSmartPtr<NBitmap> mask = NBitmap::bitmapWithFormat(format);
    mask->setSize(NIntSize{4, 4});
    mask->lock();
    // The fill length follows the pixel size: 16 bytes a row for RGBA32, 8 for RGB565.
    for (int row = 0; row < 4; ++row)
        memset(mask->row(row), 0xFF, size_t(mask->bytesPerPixel() * 4));
    // The byte offset presumes four-byte pixels with alpha last. In the RGB565 mask the hole at
    // column 1 falls on byte 7, the last of that row's 8 bytes.
    for (auto [column, row] : holes)
        static_cast<uint8_t*>(mask->row(row))[4 * column + 3] = 0;
    mask->unlock();
    return mask;
}

// Counts matching lines, not matches: a recorded call that contains the text twice still adds one.
int linesContaining(NGLRecordingStateManager* recording, const std::string& text)
{
    int n = 0;
    for (const std::string& line : recording->calls())
        n += line.find(text) != std::string::npos;
    return n;
}

} // namespace

TEST_F(Sprites, PointsInsideTheFrameHitAndTheFarEdgeIsInside)
{
    NSmartPtr<NGLSprite> target = sprite(NRect{{10, 20}, {100, 50}});
    // Frame origin plus parent translation plus offset: 10 + 5 + 1 = 16 and 20 + 0 + 2 = 22. The
    // size of 100 x 50 then puts the far corner at 116, 72.
    prepare(target, NTransform::makeTranslation(5, 0, 0), NPoint{1, 2});
    // Placed frame: x 16 .. 116, y 22 .. 72.
    struct Case {
        NPoint point;
        bool hit;
    } cases[] = {
        {{16, 22}, true},     {{116, 72}, true},    {{60, 40}, true},     {{116.01, 40}, false},
        {{15.99, 40}, false}, {{60, 72.01}, false}, {{60, 21.99}, false},
    };
    // Points a hundredth outside each edge must miss while the corners themselves hit, so both
    // ends of each range are inclusive.
    for (const Case& c : cases) {
        EXPECT_EQ(target->pointInObject(c.point), c.hit) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(target->pointInObjectNonatomic(c.point), c.hit) << c.point.x << ", " << c.point.y;
        // Every kind of event that carries a location is hit the same way.
        EXPECT_EQ(target->hitWithTouch(NGLTouch::touch(c.point, NGLEventPhaseBegan)), c.hit)
            << c.point.x << ", " << c.point.y;
        EXPECT_EQ(target->hitWithMouseEvent(NGLMouseEvent::cursorMovedEvent(c.point)), c.hit);
        EXPECT_EQ(target->hitWithHiLevelEvent(NGLPanEvent::panEvent(c.point, 0, 1, NPoint{0, 0}, NPoint{0, 0})), c.hit);
        NTabletPointEvent pen;
        pen.location = c.point;
        EXPECT_EQ(target->hitWithTabletEvent(NGLTabletPointEvent::tabletPointEvent(pen)), c.hit);
    }
}

TEST_F(Sprites, AlphaZeroIsNeverHitAndAnEmptyContainerPassesHitsOn)
{
    NSmartPtr<NGLSprite> faded = sprite(NRect{{0, 0}, {50, 50}});
    faded->setAlpha(0);
    frame(manager);
    EXPECT_FALSE(faded->pointInObject(NPoint{25, 25}));
    EXPECT_FALSE(faded->pointInObjectNonatomic(NPoint{25, 25}));

    // With inclusive edges a 0 x 0 frame still contains one point, its origin.
    NSmartPtr<NGLSprite> container = sprite(NRect{{5, 5}, {0, 0}});
    EXPECT_TRUE(container->pointInObject(NPoint{5, 5})) << "only its exact origin";
    EXPECT_FALSE(container->pointInObject(NPoint{6, 5}));
    // The added sub-object counts for the atomic test before any commit. The Nonatomic test is
    // asked only after the frame that commits it.
    container->addSubObject(manager->createDefaultGLObject<NGLSprite>());
    EXPECT_TRUE(container->pointInObject(NPoint{500, -40})) << "with a sub-object, everywhere";
    frame(manager);
    EXPECT_TRUE(container->pointInObjectNonatomic(NPoint{500, -40}));
}

TEST_F(Sprites, TheHitMaskAlphaDecidesInsideTheMaskOnly)
{
    NSmartPtr<NGLSprite> target = sprite(NRect{{0, 0}, {4, 4}});
    // Local (1.2, 2.2): column round(1.2) = 1, row 4 - round(2.2) = 2.
    target->setHitMask(maskWithHoles({{1, 2}}));
    frame(manager);
    EXPECT_FALSE(target->pointInObject(NPoint{1.2, 2.2})) << "transparent mask pixel";
    // Column round(2.2) = 2 in the same row 2, which the mask leaves opaque.
    EXPECT_TRUE(target->pointInObject(NPoint{2.2, 2.2})) << "opaque mask pixel";
    // Local y = 0 gives row 4 - 0 = 4, one past the last row. With no pixel to ask, the frame
    // alone decides and the point hits.
    EXPECT_TRUE(target->pointInObject(NPoint{1.2, 0})) << "row 4 lies outside the mask's pixels";
    EXPECT_FALSE(target->pointInObjectNonatomic(NPoint{1.2, 2.2}));

    // Replacing the mask also removes the old one: the point that fell through the hole before
    // hits again below.
    target->setHitMask(maskWithHoles({{1, 2}}, NBitmapFormatRGB565));
    frame(manager);
    EXPECT_EQ(target->hitMask(), nullptr) << "a mask without alpha is dropped";
    EXPECT_TRUE(target->pointInObject(NPoint{1.2, 2.2}));
}

TEST_F(Sprites, ASpriteScaledToNothingOnOneAxisIsNotHit)
{
    NSmartPtr<NGLSprite> target = sprite(NRect{{0, 0}, {40, 40}});
    // A zero scale has no inverse, so a point in the world cannot be brought back into the
    // sprite's own coordinates. The hit tests must answer no instead of working with an undefined
    // result.
    target->setTransform(NTransform::makeScale(0, 1, 1));
    frame(manager);
    prepare(target);
    NSmartPtr<NGLMouseEvent> move = NNew<NGLMouseEvent>();
    move->setLocation(NPoint{0, 10});
    EXPECT_FALSE(target->hitWithMouseEvent(move));
    EXPECT_FALSE(target->pointInObjectNonatomic(NPoint{0, 10}));
}

TEST_F(Sprites, OnlyANewFrameSizeAsksForLayout)
{
    NSmartPtr<NGLSprite> target = sprite(NRect{{0, 0}, {40, 30}});
    target->setNeedsLayoutNonatomic(false); // the first frame's own request
    // Called for its side effect: it fills the cached content size, whose validity the rest of the
    // test watches.
    target->contentSize();
    ASSERT_TRUE(target->isContentSizeValid());

    // Only the origin differs here, so neither the layout flag nor the cached size may change.
    target->setFrame(NRect{{7, 9}, {40, 30}});
    EXPECT_FALSE(target->needsLayoutNonatomic());
    EXPECT_TRUE(target->isContentSizeValid());
    EXPECT_EQ(target->frame().origin.x, 7) << "read through the pending entry";

    // One point more in width is enough. Both flags react as soon as the frame is set, without a
    // commit in between.
    target->setFrame(NRect{{7, 9}, {41, 30}});
    EXPECT_TRUE(target->needsLayoutNonatomic());
    EXPECT_FALSE(target->isContentSizeValid());
}

TEST_F(Sprites, TheFrameSurvivesTheDefaultQuadModel)
{
    NSmartPtr<NGLSprite> target = sprite(NRect{{3, 4}, {30, 40}});
    ASSERT_NE(target->modelNonatomic(), nullptr) << "the unit quad";
    // The box must carry the frame's 30 x 40, not the size of the unit quad, and a flat sprite has
    // no depth.
    NGLBoundingBox box = target->boundingBox();
    EXPECT_EQ(box.x, 3);
    EXPECT_EQ(box.width, 30);
    EXPECT_EQ(box.height, 40);
    EXPECT_EQ(box.depth, 0);
}

TEST_F(Sprites, DrawsTheQuadOnlyWithAReadyTexture)
{
    // Registered before the sprite is created, which the assertion on its effect below depends on.
    manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                              NSTR("void main() {}"), NSTR("void main() {}"))),
                                          3);
    NSmartPtr<NGLSprite> target = sprite(NRect{{0, 0}, {8, 8}});
    ASSERT_NE(target->effectNonatomic(), nullptr);
    prepare(target);
    NSmartPtr<NGLRenderInfo> info =
        NGLRenderInfo::renderInfo(false, NRect{{0, 0}, {8, 8}}, NRect{{0, 0}, {8, 8}}, 1, NTransform::makeIdentity());
    // Drops whatever creation and commit recorded, so that an empty list afterwards speaks for
    // render() alone.
    recording->clearCalls();
    target->render(info);
    EXPECT_TRUE(recording->calls().empty()) << "no texture: the GPU is not touched";

    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{8, 8});
    target->setBitmap(bitmap);
    frame(manager);
    // Cleared again after the commit that brings in the bitmap, so only calls made by the second
    // render are counted.
    recording->clearCalls();
    target->render(info);
    // The search text ends after the first argument, so the remaining arguments of the draw call
    // are left open. A failure prints the full list of calls.
    EXPECT_EQ(linesContaining(recording, ".draw(4,"), 1) << ::testing::PrintToString(recording->calls());
}
