// A page render tree drawn by the render manager on the Metal back end:
// the cross-fade's cover over the whole target in its colour times its
// alpha, the jump under the opaque cover, and the page buttons drawn over
// the cover. Pixels are read back from the target (origin bottom left).
#include <gtest/gtest.h>
#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLPageRenderTree.h"
#include "NGLSprite.h"

namespace pagetreeframetests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

NSmartPtr<NBitmap> filledBitmap(int32_t side, const uint8_t rgba[4])
{
    std::vector<uint8_t> bytes(size_t(side) * size_t(side) * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = rgba[i % 4];
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{side, side}, side * 4, false, bytes.data(), true);
}

class PageTreeFrames : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        manager()->setViewPort(0, 0, kWidth, kHeight, false);
        tree = renderManager()->createDefaultGLObject<NGLPageRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setContentRect(NRect{{0, 0}, {4.0 * kWidth, double(kHeight)}});
        tree->setBackgroundColor(NColor::colorWithRGBAFloat(0, 0, 1, 1));
        renderManager()->addRenderer(tree);
    }
    void TearDown() override
    {
        tree = nullptr;
        MetalBackEndTest::TearDown();
    }
    // Posted changes applied, then one frame drawn and finished.
    void drawFrame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->setNeedsRender(true);
        ASSERT_TRUE(renderManager()->renderFrame());
        manager()->waitIdle();
    }
    // Pixels of the four corners and the centre.
    std::vector<Rgba> samples()
    {
        return {pixelAt(0, 0), pixelAt(kWidth - 1, 0), pixelAt(0, kHeight - 1), pixelAt(kWidth - 1, kHeight - 1),
                pixelAt(kWidth / 2, kHeight / 2)};
    }

    NSmartPtr<NGLPageRenderTree> tree;
};

} // namespace pagetreeframetests

using namespace pagetreeframetests;

TEST_F(PageTreeFrames, TheCoverFillsTheWholeTargetInItsColourTimesItsAlpha)
{
    struct Case {
        NSmartPtr<NColor> colour;
        float alpha;
        Rgba expected; // drawn without blending: the premultiplied colour itself
    };
    const Case cases[] = {
        {NColor::colorWithRGBAFloat(1, 0, 0, 1), 1, {255, 0, 0, 255}},
        {nullptr, 1, {255, 255, 255, 255}},
        {NColor::colorWithRGBAFloat(1, 0.5f, 0, 1), 0.5f, {128, 64, 0, 128}},
        {nullptr, 0.25f, {64, 64, 64, 64}},
    };
    drawFrame();
    EXPECT_EQ(pixelAt(kWidth / 2, kHeight / 2), Rgba({0, 0, 255, 255})) << "no cover at first";
    for (const Case& c : cases) {
        tree->setCrossFadeColor(c.colour);
        tree->crossFade()->setVisible(true);
        tree->crossFade()->setAlpha(c.alpha);
        drawFrame();
        for (const Rgba& pixel : samples())
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(pixel[k], c.expected[k], 1) << "alpha " << c.alpha << ", channel " << k;
    }
}

TEST_F(PageTreeFrames, AnImmediateCrossFadeShowsTheOpaqueCoverForOneFrameAndThenThePage)
{
    tree->setCrossFadeColor(NColor::colorWithRGBAFloat(1, 0, 0, 1));
    drawFrame();
    tree->crossFadeToPage(2, 0, 0);
    drawFrame();
    for (const Rgba& pixel : samples())
        EXPECT_EQ(pixel, Rgba({255, 0, 0, 255}));
    EXPECT_DOUBLE_EQ(tree->pivotNonatomic().x, 2.5 * kWidth) << "jumped under the cover";
    drawFrame();
    for (const Rgba& pixel : samples())
        EXPECT_EQ(pixel, Rgba({0, 0, 255, 255})) << "the cover gone";
    EXPECT_FALSE(tree->crossFade()->visibleNonatomic());
    EXPECT_EQ(tree->currentPage(), 2);
}

TEST_F(PageTreeFrames, ContentAddedLaterIsDrawnUnderTheCoverAndThePageButtons)
{
    // Content over the whole first page, added after the tree made its cover and bar.
    const uint8_t magenta[4] = {255, 0, 255, 255};
    NSmartPtr<NGLSprite> content = renderManager()->createDefaultGLObject<NGLSprite>();
    content->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
    content->setBitmap(filledBitmap(1, magenta));
    tree->addSubObject(content);
    // Four buttons of 6 pixels, 2 apart: at x = 17, 25, 33 and 41, from y = 1.
    const uint8_t green[4] = {0, 255, 0, 255};
    const uint8_t yellow[4] = {255, 255, 0, 255};
    tree->setPageButtonsNormalBitmap(filledBitmap(6, green), false);
    tree->setPageButtonsNormalBitmap(filledBitmap(6, yellow), true);
    tree->setPageButtonsMargin({2, 2, 1});
    tree->setCrossFadeColor(NColor::colorWithRGBAFloat(1, 0, 0, 1));
    tree->crossFade()->setVisible(true);
    tree->crossFade()->setAlpha(1);
    for (int i = 0; i < 3; ++i)
        drawFrame();
    tree->crossFade()->setVisible(false);
    drawFrame();
    EXPECT_EQ(pixelAt(20, 4), Rgba({255, 255, 0, 255})) << "a button over the content";
    EXPECT_EQ(pixelAt(24, 4), Rgba({255, 0, 255, 255})) << "the content between buttons";
    tree->crossFade()->setVisible(true);
    drawFrame();
    EXPECT_EQ(pixelAt(20, 4), Rgba({255, 255, 0, 255})) << "the current page's button, on";
    EXPECT_EQ(pixelAt(28, 4), Rgba({0, 255, 0, 255})) << "the next button, off";
    EXPECT_EQ(pixelAt(44, 4), Rgba({0, 255, 0, 255})) << "the last button";
    EXPECT_EQ(pixelAt(24, 4), Rgba({255, 0, 0, 255})) << "between buttons: the cover";
    EXPECT_EQ(pixelAt(20, 10), Rgba({255, 0, 0, 255})) << "above the buttons: the cover";
}
