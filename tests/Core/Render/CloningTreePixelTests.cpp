// Cloning trees drawn by the render manager's frames on the Metal back end
// (the processor's Vulkan renderer), the pixels read back: where the
// tree's quad lands over the tree below it, a mode-2 tree that is not
// antialiasing, the white picking image that never reaches the screen, and
// the FXAA pass on a hard diagonal edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GrafonCloningRenderTree.h"
#include "GrafonZoomer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLRenderInfo.h"
#include "NGLRenderTree.h"
#include "NGLSprite.h"
#include "NGLTexture.h"

namespace cloningpixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

// Stands for the rotate tree: content in points of the tree's frame,
// placed as the rotate tree's 2D transform places it (its texture when
// offscreen, the screen otherwise).
class PointsSource : public GrafonCloningSource {
public:
    bool adaptiveAntialiasingOff() const override { return false; }
    float superSampleScale() override { return 1.0f; }
    void applyRemapping(NGLPrepareInfo* info, bool offscreen) override
    {
        info->parentTransform = offscreen
            ? NTransform::makeOrtho(0, float(frame.size.width), 0, float(frame.size.height), -1, 1)
            : NTransform::makeOrtho(0, float(kWidth), 0, float(kHeight), -1, 1);
        info->userInfo = GrafonZoomInfo::zoomInfo(true, 1, GrafonZoomDirectionBoth, NPoint{1, 1}, NPoint{0.5, 0.5});
    }
    NRect frame{};
};

class CloningTreePixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        manager()->setViewPort(0, 0, kWidth, kHeight, false);
        // The chart draws with premultiplied blending.
        manager()->setBlend(NGLBlendingModePremultiplied);
        // The tree below, cleared to blue.
        below = renderManager()->createDefaultGLObject<NGLRenderTree>();
        below->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        below->setBackgroundColor(NColor::colorWithRGBAFloat(0, 0, 1, 1));
        renderManager()->addRenderer(below);
    }
    void TearDown() override
    {
        tree = nullptr;
        below = nullptr;
        MetalBackEndTest::TearDown();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
    }
    // A cloning tree over `frame` holding one zoomer with a sprite of the
    // bitmap at `spriteFrame` (points of the tree's frame).
    void makeTree(GrafonAntialiasingMode mode, const NRect& frame, NBitmap* bitmap, const NRect& spriteFrame)
    {
        source.frame = frame;
        tree = renderManager()->createDefaultGLObject<GrafonCloningRenderTree>();
        tree->setSourceTree(&source);
        tree->setOrtho(-1, 1, -1, 1, -5, 5);
        tree->setFrame(frame);
        tree->setAntialiasingMode(mode);
        NSmartPtr<GrafonZoomer> zoomer = renderManager()->createDefaultGLObject<GrafonZoomer>();
        NSmartPtr<NGLSprite> sprite = renderManager()->createDefaultGLObject<NGLSprite>();
        sprite->setFrame(spriteFrame);
        sprite->setBitmap(bitmap);
        zoomer->addSubObject(sprite);
        tree->addSubObject(zoomer);
        renderManager()->addRenderer(tree);
        commit();
    }
    void frame()
    {
        renderManager()->setNeedsRender(true);
        ASSERT_TRUE(renderManager()->renderFrame());
        manager()->waitIdle();
    }
    // The whole target, bottom row first.
    std::vector<Rgba> pixels()
    {
        std::vector<Rgba> read(size_t(kWidth) * kHeight);
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        manager()->waitIdle();
        std::vector<Rgba> rows(read.size());
        for (int32_t row = 0; row < kHeight; ++row)
            std::copy_n(&read[size_t(kWidth) * row], kWidth, &rows[size_t(kWidth) * (kHeight - 1 - row)]);
        return rows;
    }

    PointsSource source;
    NSmartPtr<NGLRenderTree> below;
    NSmartPtr<GrafonCloningRenderTree> tree;
};

NSmartPtr<NBitmap> solid(uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t rgba[4] = {r, g, b, 255};
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{1, 1}, 4, false, rgba, true);
}

// n x n pixels, white above the diagonal x = y and black on and below it.
NSmartPtr<NBitmap> diagonal(int64_t n)
{
    std::vector<uint8_t> bytes(size_t(n * n * 4));
    for (int64_t y = 0; y < n; ++y)
        for (int64_t x = 0; x < n; ++x) {
            uint8_t value = x > y ? 255 : 0;
            uint8_t* p = &bytes[size_t((y * n + x) * 4)];
            p[0] = p[1] = p[2] = value;
            p[3] = 255;
        }
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{n, n}, n * 4, false, bytes.data(), true);
}

bool grey(const Rgba& p) { return p[0] > 8 && p[0] < 247; }

// A mode-2 tree switched off still draws through its own frame buffer, at
// scale 1 with the plain texture effect: its sprite lands at the tree's
// frame origin plus the sprite's place, and the rest of the tree's quad,
// cleared to transparent black, leaves the tree below showing.
TEST_F(CloningTreePixels, AnInactiveSupersampledTreeDrawsItsBufferOverTheTreeBelow)
{
    makeTree(GrafonAntialiasingModeSupersample, NRect{{16, 8}, {32, 24}}, solid(255, 0, 0), NRect{{4, 6}, {8, 10}});
    tree->switchAntialiasing(false);
    commit();
    frame();
    ASSERT_TRUE(tree->textureNonatomic());
    EXPECT_EQ(tree->textureNonatomic()->size().width, 32);
    EXPECT_EQ(tree->textureNonatomic()->size().height, 24);
    EXPECT_EQ(tree->sampleScaleNonatomic(), 1.0f);
    std::vector<Rgba> image = pixels();
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            bool inSprite = x >= 20 && x < 28 && y >= 14 && y < 24;
            ASSERT_EQ(image[size_t(y * kWidth + x)], inSprite ? red : blue) << x << "," << y;
        }
}

// A picking pass of an offscreen tree clears its buffer to opaque white,
// draws no unpickable object into it and never puts the quad on screen.
TEST_F(CloningTreePixels, APickingPassLeavesAWhiteImageInTheTreeAndNothingOnScreen)
{
    makeTree(GrafonAntialiasingModeSupersample, NRect{{0, 0}, {double(kWidth), double(kHeight)}}, solid(255, 0, 0),
             NRect{{4, 6}, {8, 10}});
    frame();
    ASSERT_EQ(pixels()[size_t(8 * kWidth + 5)], (Rgba{255, 0, 0, 255}));
    std::vector<uint8_t> picked;
    tree->colorPickingCached.connect(this, [&](NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache> cache) {
        picked.assign(cache->bytes(), cache->bytes() + cache->size().width * cache->size().height * 4);
    });
    int64_t drawsBefore = layer()->presentedCount();
    tree->cacheColorPickingNonatomic();
    manager()->waitIdle();
    ASSERT_EQ(picked.size(), size_t(kWidth * kHeight * 4));
    for (size_t i = 0; i < picked.size(); ++i)
        ASSERT_EQ(picked[i], 255) << "byte " << i;
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    EXPECT_EQ(int64_t(layer()->presentedCount()), drawsBefore);
}

// A hard black and white diagonal: drawn on screen (mode 0) no pixel is
// grey; through FXAA (mode 1, active) pixels next to a black and white
// edge of that hard image turn grey, along the whole diagonal, and no
// other pixel does.
TEST_F(CloningTreePixels, FXAAGreysTheHardEdgesAndNothingElse)
{
    makeTree(GrafonAntialiasingModeOff, NRect{{0, 0}, {double(kWidth), double(kHeight)}}, diagonal(32),
             NRect{{8, 8}, {32, 32}});
    frame();
    const std::vector<Rgba> hard = pixels();
    EXPECT_FALSE(tree->shouldRenderOffscreen(false));
    for (size_t i = 0; i < hard.size(); ++i)
        ASSERT_FALSE(grey(hard[i])) << "pixel " << i % kWidth << "," << i / kWidth;
    // Every diagonal row has its black and white step.
    for (int32_t y = 9; y < 39; ++y) {
        int steps = 0;
        for (int32_t x = 9; x < 40; ++x)
            steps += hard[size_t(y * kWidth + x)][0] != hard[size_t(y * kWidth + x - 1)][0];
        ASSERT_EQ(steps, 1) << "row " << y;
    }

    renderManager()->removeRenderer(tree);
    makeTree(GrafonAntialiasingModeFilter, NRect{{0, 0}, {double(kWidth), double(kHeight)}}, diagonal(32),
             NRect{{8, 8}, {32, 32}});
    frame();
    EXPECT_TRUE(tree->shouldRenderOffscreen(false));
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
    const std::vector<Rgba> smooth = pixels();
    auto nearHardEdge = [&](int32_t x, int32_t y) {
        for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -2; dx <= 2; ++dx) {
                int32_t nx = std::clamp(x + dx, 0, kWidth - 1), ny = std::clamp(y + dy, 0, kHeight - 1);
                if (hard[size_t(ny * kWidth + nx)][0] != hard[size_t(y * kWidth + x)][0])
                    return true;
            }
        return false;
    };
    int greyRows = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        bool rowHasGrey = false;
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!grey(smooth[size_t(y * kWidth + x)]))
                continue;
            ASSERT_TRUE(nearHardEdge(x, y)) << "grey away from any edge at " << x << "," << y;
            rowHasGrey = rowHasGrey || (x > 9 && x < 38);
        }
        greyRows += rowHasGrey && y > 9 && y < 38;
    }
    EXPECT_GE(greyRows, 24);
}

} // namespace cloningpixeltests
