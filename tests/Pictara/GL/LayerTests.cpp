// Layers on the recording back end: the bitmap follows the frame and the
// content scale, redraws happen only when marked and never in a picking
// pass, and new pixels start transparent. Pixels are read back from the
// layer's bitmap.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "NGLLayer.h"
#include "NGLRecordingStateManager.h"
#include "TestSupport.h"

using namespace gltest;

namespace layertests {

N_DECLARE_CLASSNAME(PaintingLayer);
N_DEFINE_CLASSNAME(PaintingLayer);

// Paints a 2 x 2 opaque red square at its top-left corner and remembers
// the rectangles it was asked to draw.
class PaintingLayer : public NInherits<PaintingLayer, NGLLayer, PaintingLayer_className> {
public:
    // Notes the rectangle before painting. The square has a fixed size whatever the rectangle, so
    // a bitmap of at least 2 x 2 has exactly four red pixels.
    void drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas) override
    {
        drawn.push_back(rect);
        canvas->fillColorBGRA32(NColorBGRA32{0, 0, 255, 255}, NIntRect{{0, 0}, {2, 2}});
    }
    // One entry per draw, oldest first; the tests use its size as the redraw count.
    std::vector<NRect> drawn;
};

// The painted colour, blue 0, green 0, red 255, alpha 255, as argbAt returns it.
constexpr uint32_t kRed = 0xFFFF0000;
using Extent = std::pair<int64_t, int64_t>;

Extent pixelsOf(NBitmap* bitmap)
{
    if (!bitmap)
        return {-1, -1};
    return {bitmap->size().width, bitmap->size().height};
}

// Runs a layer against the recording back end, so calls to the texture can be counted by their
// text. The tests mostly use the Nonatomic setters, which act at once, and call frame(manager)
// where a posted change has to be committed first.
class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        // A plain pointer into the manager's state manager, to be used only while the manager
        // lives.
        recording = NGLRecording(manager->stateManager());
        layer = manager->createDefaultGLObject<PaintingLayer>();
    }
    void TearDown() override
    {
        // The layer is let go before the manager cleans up. The dispatcher is shared between
        // tests, so its queue is drained last to keep posted work from running in the next one.
        layer = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // One prepare pass under a parent transform.
    NTransform prepare(bool picking = false, const NTransform& parent = NTransform::makeIdentity())
    {
        // Just the parent transform and the picking flag vary; the rest is a fixed 100 x 100 view
        // with identity transforms. The result is the transform that sub-objects are placed by.
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            parent, NTransform::makeIdentity(), NTransform::makeIdentity(), NRect{{0, 0}, {100, 100}},
            NRect{{0, 0}, {100, 100}}, 0, false, picking, 1, NPoint{0, 0});
        return layer->prepare(info);
    }
    // The bitmap's pixel size, (-1, -1) without one.
    Extent bitmapSize() { return pixelsOf(layer->bitmapNonatomic()); }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<PaintingLayer> layer;
};

} // namespace layertests

using layertests::Extent;
using layertests::kRed;
using layertests::Layers;

// Follows one layer through area, no area and area again, counting draws: 1, still 1, then 2. The
// texture keeps the name texture#1 throughout, so the second upload under that name shows it was
// reused.
TEST_F(Layers, AFrameWithoutAreaReleasesTheBitmapAndTheNextOneRedraws)
{
    layer->setFrameNonatomic(NRect{{3, 4}, {10, 6}});
    ASSERT_NE(layer->bitmapNonatomic(), nullptr);
    EXPECT_EQ(bitmapSize(), (Extent{10, 6}));
    prepare();
    ASSERT_EQ(layer->drawn.size(), 1u);
    EXPECT_EQ(layer->drawn[0].size.width, 10);
    EXPECT_EQ(recording->count("texture#1.setBitmap(bitmap)"), 1) << "the picture went to the texture";
    // (1, 1) is the far corner of the red square, so the whole painting has arrived.
    EXPECT_EQ(gltest::argbAt(layer->bitmapNonatomic(), 1, 1), kRed);

    layer->setFrameNonatomic(NRect{{3, 4}, {0, 6}});
    EXPECT_EQ(layer->bitmapNonatomic(), nullptr) << "no area, no bitmap";
    // Without a bitmap the pass must neither draw nor fail.
    prepare();
    EXPECT_EQ(layer->drawn.size(), 1u);

    layer->setFrameNonatomic(NRect{{3, 4}, {8, 8}});
    ASSERT_NE(layer->bitmapNonatomic(), nullptr);
    EXPECT_EQ(bitmapSize(), (Extent{8, 8}));
    prepare();
    EXPECT_EQ(layer->drawn.size(), 2u) << "a new bitmap is drawn";
    EXPECT_EQ(recording->count("texture#1.setBitmap(bitmap)"), 2) << "the texture made first is kept";
    prepare();
    EXPECT_EQ(layer->drawn.size(), 2u) << "drawn once per mark";

    // The thread-safe mark takes effect with the commit.
    layer->setNeedsDisplay();
    // The mark is still waiting for the commit, so this pass must not draw; the one after frame()
    // does.
    prepare();
    EXPECT_EQ(layer->drawn.size(), 2u);
    frame(manager);
    prepare();
    EXPECT_EQ(layer->drawn.size(), 3u);
}

// Pixel sizes are cut down to whole numbers: 7 x 1.5 is 10.5 and gives 10, and 6 x 1.5 is exactly
// 9. One fractional side is enough to mark the layer each time its frame is set, even if only the
// position changed. With 10 x 2 = 20 and 6 x 2 = 12 both sides are whole, and the mark stays off.
TEST_F(Layers, TheSameFrameAgainMarksOnlyWhenThePixelSizeIsFractional)
{
    struct Case {
        float scale;
        NSize size;
        NIntSize pixels;
        bool markedAgain;
    } cases[] = {
        {1.0f, {10, 6}, {10, 6}, false},
        {2.0f, {10, 6}, {20, 12}, false},
        {1.5f, {7, 6}, {10, 9}, true},
        {1.0f, {10.5, 6}, {10, 6}, true},
    };
    for (const Case& c : cases) {
        NSmartPtr<layertests::PaintingLayer> made = manager->createDefaultGLObject<layertests::PaintingLayer>();
        // The scale comes before the frame, because it is setting the frame that sizes the bitmap.
        made->setContentScaleNonatomic(c.scale);
        NRect rect{{1, 2}, c.size};
        made->setFrameNonatomic(rect);
        EXPECT_EQ(layertests::pixelsOf(made->bitmapNonatomic()), (Extent{c.pixels.width, c.pixels.height}))
            << c.scale << " x " << c.size.width;
        EXPECT_TRUE(made->needsDisplayNonatomic());
        // Cleared by hand, as no prepare pass runs here to do it; otherwise the first mark would
        // hide whether the second call made one.
        made->setNeedsDisplayNonatomic(false);
        made->setFrameNonatomic(rect);
        EXPECT_EQ(made->needsDisplayNonatomic(), c.markedAgain) << c.scale << " x " << c.size.width;
        made->setNeedsDisplayNonatomic(false);
        made->setFrameNonatomic(NRect{{40, 50}, c.size});
        EXPECT_EQ(made->needsDisplayNonatomic(), c.markedAgain) << "a move: " << c.scale << " x " << c.size.width;
    }
}

TEST_F(Layers, ALayerMarkedDuringAPickingPassIsDrawnAtTheNextOrdinaryPass)
{
    layer->setFrameNonatomic(NRect{{0, 0}, {4, 4}});
    // Picking must leave the mark in place. Were it cleared here, the ordinary pass would find
    // nothing to do and the picture would be missing.
    prepare(true);
    EXPECT_TRUE(layer->drawn.empty()) << "never drawn while picking";
    EXPECT_TRUE(layer->needsDisplayNonatomic());
    prepare(false);
    EXPECT_EQ(layer->drawn.size(), 1u);
    EXPECT_FALSE(layer->needsDisplayNonatomic());
}

// Each prepare between the setters draws and so clears the mark, which lets every setter be tested
// on its own.
TEST_F(Layers, AScaleMarksTheLayerAndTheBitmapFollowsAtTheNextFrame)
{
    layer->setFrameNonatomic(NRect{{0, 0}, {5, 3}});
    prepare();
    ASSERT_FALSE(layer->needsDisplayNonatomic());
    // Each scale setter marks; posted scales arrive with the commit.
    layer->setGUIScale(2);
    frame(manager);
    EXPECT_TRUE(layer->needsDisplayNonatomic());
    prepare();
    layer->setFontScale(2);
    frame(manager);
    EXPECT_TRUE(layer->needsDisplayNonatomic());
    prepare();
    layer->setContentScale(2);
    frame(manager);
    EXPECT_TRUE(layer->needsDisplayNonatomic());
    EXPECT_EQ(bitmapSize(), (Extent{5, 3})) << "kept until the frame is set again";
    prepare();
    // The rectangle is 5 x 2 = 10 wide while the bitmap is still 5 pixels wide; the two agree
    // again once the frame is set, giving 10 x 6.
    EXPECT_EQ(layer->drawn.back().size.width, 10) << "the drawing rectangle already uses the new scale";
    layer->setFrameNonatomic(NRect{{0, 0}, {5, 3}});
    EXPECT_EQ(bitmapSize(), (Extent{10, 6}));
}

// Element 12 of the matrix is the x translation. Without a bitmap the parent's 7 is passed on
// alone; with one the layer's own 100 is added, giving 107.
TEST_F(Layers, WithoutABitmapSubObjectsArePlacedByTheParent)
{
    NTransform parent = NTransform::makeTranslation(7, 8, 0);
    layer->setTransform(NTransform::makeTranslation(100, 0, 0));
    // Commits the transform before the first pass, so that 7 shows it was left out and not merely
    // still pending.
    frame(manager);
    layer->setFrameNonatomic(NRect{{0, 0}, {0, 0}});
    NTransform handedOn = prepare(false, parent);
    EXPECT_EQ(handedOn.m[12], 7.0f) << "the layer's own transform is left out";
    EXPECT_EQ(layer->worldTransformNonatomic().m[12], 7.0f);
    layer->setFrameNonatomic(NRect{{0, 0}, {2, 2}});
    handedOn = prepare(false, parent);
    EXPECT_EQ(handedOn.m[12], 107.0f) << "with a bitmap, as any sprite";
}

TEST_F(Layers, NewAndResizedBitmapsStartTransparent)
{
    // Must stand before the frames are set: the layers get their bitmaps then, and only those made
    // from here on start out dirty.
    gltest::GarbageBitmaps garbage;
    NSmartPtr<NGLLayer> plain = manager->createDefaultGLObject<NGLLayer>();
    plain->setFrameNonatomic(NRect{{0, 0}, {6, 5}});
    layer->setFrameNonatomic(NRect{{0, 0}, {6, 5}});
    // The first pass checks new 6 x 5 bitmaps, the second the same layers resized to 9 x 7.
    for (int pass = 0; pass < 2; ++pass) {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {100, 100}}, NRect{{0, 0}, {100, 100}}, 0, false, false, 1, NPoint{0, 0});
        // The prepare helper drives only the fixture's layer, so the plain one gets its pass here.
        plain->prepare(info);
        prepare();
        // A plain layer paints nothing, so any pixel that is not zero would be leftover garbage.
        // The painting layer may differ in its 2 x 2 square alone, hence 4 at both sizes.
        EXPECT_EQ(gltest::pixelsOtherThan(plain->bitmapNonatomic(), 0), 0) << "pass " << pass;
        EXPECT_EQ(gltest::pixelsOtherThan(layer->bitmapNonatomic(), 0), 4) << "pass " << pass;
        EXPECT_EQ(gltest::argbAt(layer->bitmapNonatomic(), 1, 1), kRed);
        // Resized in place: the new pixels start clear again.
        plain->setFrameNonatomic(NRect{{0, 0}, {9, 7}});
        layer->setFrameNonatomic(NRect{{0, 0}, {9, 7}});
    }
}
