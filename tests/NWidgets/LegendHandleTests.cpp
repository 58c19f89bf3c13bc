// The docked legend's handle pictures, drawn with the build's drawing
// bitmap and read back: their size by edge and content scale, the three
// dots, and the margins set around the handle.
#include <gtest/gtest.h>

#include "NWPixels.h"
#include "NWScrollLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

namespace legendhandletests {

class LegendHandles : public ::testing::Test {
protected:
    NSmartPtr<NWScrollLegend> docked(int32_t edge, float scale)
    {
        NSmartPtr<NWScrollLegend> legend = engine.manager->createDefaultGLObject<NWScrollLegend>();
        legend->setBlockAlignment(NWLegendBlockAlignment(edge));
        legend->setContentScale(scale);
        engine.frame();
        return legend;
    }

    nwtest::WidgetEngine engine;
};

} // namespace legendhandletests

using namespace legendhandletests;

TEST_F(LegendHandles, PicturesAreThreeDotsAlongTheHandleWithMarginsByEdge)
{
    struct Case {
        int32_t edge;
        float scale;
        int64_t width, height;
        NGLMargin margin;
    };
    const Case cases[] = {
        {9, 2, 14, 70, {1, 6, 0, 0}},  {10, 2, 14, 70, {6, 1, 0, 0}},   {11, 2, 70, 14, {0, 0, 1, 6}},
        {12, 2, 70, 14, {0, 0, 6, 1}}, {9, 1.5f, 10, 50, {1, 6, 0, 0}},
    };
    NSmartPtr<NColor> white = NColor::colorWithRGBAFloat(1, 1, 1, 1);
    NSmartPtr<NColor> grey = NColor::colorWithRGBAFloat(0.5f, 0.5f, 0.5f, 1);
    for (const Case& c : cases) {
        NSmartPtr<NWScrollLegend> legend = docked(c.edge, c.scale);
        ASSERT_TRUE(legend->generateHandlerBitmaps(white, grey)) << c.edge;
        NBitmap* picture = legend->handlerNormalBitmap();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->size().width, c.width) << c.edge;
        EXPECT_EQ(picture->size().height, c.height) << c.edge;
        const NGLMargin& m = legend->handlerMargin();
        EXPECT_TRUE(m.left == c.margin.left && m.right == c.margin.right && m.bottom == c.margin.bottom
                    && m.top == c.margin.top)
            << c.edge;
        const bool upright = c.edge <= 10;
        const double d = 7.0 * c.scale;
        const int64_t n = int64_t(d);
        auto at = [&](double along) {
            return upright ? nwtest::pixelAt(picture, int64_t(d / 2), int64_t(along))
                           : nwtest::pixelAt(picture, int64_t(along), int64_t(d / 2));
        };
        for (int dot = 0; dot < 3; ++dot) {
            nwtest::Pixel centre = at(d / 2 + 2 * n * dot);
            EXPECT_EQ(centre.a, 255) << c.edge << " dot " << dot << " " << nwtest::describe(centre);
            EXPECT_EQ(centre.r, 255) << c.edge;
        }
        for (int gap = 0; gap < 2; ++gap)
            EXPECT_EQ(at(d / 2 + 2 * n * gap + n).a, 0) << c.edge << " gap " << gap;
        EXPECT_EQ(nwtest::pixelAt(picture, 0, 0).a, 0) << "the corners stay clear";
        EXPECT_NEAR(nwtest::pixelAt(legend->handlerPushedBitmap(), int64_t(d / 2), int64_t(d / 2)).r, 128, 1)
            << c.edge << " the pushed picture in its own colour";
        ASSERT_NE(legend->handlerSprite(), nullptr);
        EXPECT_FALSE(legend->handlerSprite()->visible()) << "made hidden";
        EXPECT_EQ(legend->handlerNormalColor(), white.get()) << "kept to follow the content scale";
    }
}

TEST_F(LegendHandles, ALegendThatIsNotDockedOrNotAttachedGetsNoPicture)
{
    NSmartPtr<NWScrollLegend> beside = docked(7, 1);
    EXPECT_EQ(beside->generateHandlerBitmap(NColor::whiteColor()), nullptr);
    EXPECT_EQ(docked(9, 1)->generateHandlerBitmap(nullptr), nullptr);
    NSmartPtr<NWScrollLegend> loose = NNew<NWScrollLegend>();
    loose->setBlockAlignment(NWLegendBlockAlignmentDockedLeft);
    EXPECT_FALSE(loose->generateHandlerBitmaps(NColor::whiteColor(), NColor::whiteColor()));
    EXPECT_EQ(loose->handlerMargin().right, 6) << "the margins are set all the same";
    EXPECT_EQ(loose->handlerNormalBitmap(), nullptr);
}
