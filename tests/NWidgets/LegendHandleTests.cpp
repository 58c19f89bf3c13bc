// The docked legend's handle and scroll-bar pictures, drawn with the
// build's drawing bitmap and read back: their size by edge and content
// scale, the dots, the margins set around the handle, the pictures made
// again at a new content scale; and the viewport following the legend's
// visibility and interaction.
#include <gtest/gtest.h>

#include "NGLScrollBar.h"
#include "NWPixels.h"
#include "NWScrollLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

namespace legendhandletests {

class LegendHandles : public ::testing::Test {
protected:
    // Attached to the manager but not to a chart. The frame at the end runs after edge and scale
    // are set, so the pictures are made with both in effect. `edge` may also be an alignment that
    // is not docked, as one test below needs.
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
        // The short side is 7 x scale cut to whole pixels, the long side five times that: three
        // dots and two gaps of equal length. At scale 1.5, 10.5 becomes 10 and the length 50.
        int64_t width, height;
        // Left, right, bottom, top. The 6 is on the side away from the docked edge and the 1
        // towards the entries. The values are the same at scales 1.5 and 2, so they are points,
        // not pixels.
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
        // At the left and right edges, 9 and 10, the dots run down the picture; at 11 and 12 they
        // run across it.
        const bool upright = c.edge <= 10;
        const double d = 7.0 * c.scale;
        // The cut value sets the spacing while `d` keeps its fraction for the centres. At scale
        // 1.5 the dots are looked up at 5.25, 25.25 and 45.25, that is in pixels 5, 25 and 45.
        const int64_t n = int64_t(d);
        // Takes a position along the row of dots and reads the pixel in the middle of the short
        // side, so the checks below are the same for both directions.
        auto at = [&](double along) {
            return upright ? nwtest::pixelAt(picture, int64_t(d / 2), int64_t(along))
                           : nwtest::pixelAt(picture, int64_t(along), int64_t(d / 2));
        };
        for (int dot = 0; dot < 3; ++dot) {
            nwtest::Pixel centre = at(d / 2 + 2 * n * dot);
            EXPECT_EQ(centre.a, 255) << c.edge << " dot " << dot << " " << nwtest::describe(centre);
            EXPECT_EQ(centre.r, 255) << c.edge;
        }
        // A gap's middle is one dot length past the centre of the dot before it: pixels 15 and 35
        // at scale 1.5.
        for (int gap = 0; gap < 2; ++gap)
            EXPECT_EQ(at(d / 2 + 2 * n * gap + n).a, 0) << c.edge << " gap " << gap;
        EXPECT_EQ(nwtest::pixelAt(picture, 0, 0).a, 0) << "the corners stay clear";
        // Half of 255 is 127.5, which may end up as 127 or 128, hence the tolerance of 1. The same
        // offset both ways hits the first dot's centre in either direction.
        EXPECT_NEAR(nwtest::pixelAt(legend->handlerPushedBitmap(), int64_t(d / 2), int64_t(d / 2)).r, 128, 1)
            << c.edge << " the pushed picture in its own colour";
        ASSERT_NE(legend->handlerSprite(), nullptr);
        EXPECT_FALSE(legend->handlerSprite()->visible()) << "made hidden";
        EXPECT_EQ(legend->handlerNormalColor(), white.get()) << "kept to follow the content scale";
    }
}

TEST_F(LegendHandles, ALegendThatIsNotDockedOrNotAttachedGetsNoPicture)
{
    // This legend has a manager and a colour, so its alignment, 7, which is not a docked one, is
    // what rules the picture out.
    NSmartPtr<NWScrollLegend> beside = docked(7, 1);
    EXPECT_EQ(beside->generateHandlerBitmap(NColor::whiteColor()), nullptr);
    EXPECT_EQ(docked(9, 1)->generateHandlerBitmap(nullptr), nullptr);
    NSmartPtr<NWScrollLegend> loose = NNew<NWScrollLegend>();
    loose->setBlockAlignment(NWLegendBlockAlignmentDockedLeft);
    EXPECT_FALSE(loose->generateHandlerBitmaps(NColor::whiteColor(), NColor::whiteColor()));
    // The edge alone decides the margins, so a legend can have the right ones, here those of the
    // left edge, while it has no picture yet.
    EXPECT_EQ(loose->handlerMargin().right, 6) << "the margins are set all the same";
    EXPECT_EQ(loose->handlerNormalBitmap(), nullptr);
}

namespace legendhandletests {

// Legends given to a chart, so that they have their own viewport.
class AttachedLegendPictures : public LegendHandles {
protected:
    AttachedLegendPictures() { settings->renderManager = engine.manager; }
    NSmartPtr<NWScrollLegend> attached(int32_t edge, float scale)
    {
        // The delegate is set on a legend that already has its edge and scale, and a second frame
        // follows so that the viewport is there when a test asks for it.
        NSmartPtr<NWScrollLegend> legend = docked(edge, scale);
        legend->setChartSettingsDelegate(settings.get());
        engine.frame();
        return legend;
    }

    NSmartPtr<nwtest::RecordingChartSettings> settings = NNew<nwtest::RecordingChartSettings>();
};

} // namespace legendhandletests

TEST_F(AttachedLegendPictures, TheScrollBarsShowADotOfTheColourThreePointsAcross)
{
    struct Case {
        float scale;
        // 3 x scale cut to whole pixels: 2.5 gives 7.5 and so 7.
        int64_t side;
    };
    const Case cases[] = {{1, 3}, {2, 6}, {2.5f, 7}, {3, 9}};
    NSmartPtr<NColor> red = NColor::colorWithRGBAFloat(1, 0, 0, 1);
    for (const Case& c : cases) {
        NSmartPtr<NWScrollLegend> legend = attached(9, c.scale);
        // The frame after this call comes before the bars are looked up; the tests read the bars
        // and their picture once it has run.
        legend->generateScrollBarBitmap(red);
        engine.frame();
        NGLScrollRenderTree* tree = legend->scrollRenderTree();
        ASSERT_NE(tree->verticalScrollBar(), nullptr) << c.scale;
        ASSERT_NE(tree->horizontalScrollBar(), nullptr) << c.scale;
        NSmartPtr<NBitmap> picture = tree->verticalScrollBar()->bitmap();
        ASSERT_NE(picture, nullptr);
        // The same object is expected, not just an equal picture.
        EXPECT_EQ(tree->horizontalScrollBar()->bitmap(), picture) << "both bars, one picture";
        EXPECT_EQ(picture->size().width, c.side) << c.scale;
        EXPECT_EQ(picture->size().height, c.side) << c.scale;
        nwtest::Pixel centre = nwtest::pixelAt(picture, c.side / 2, c.side / 2);
        EXPECT_TRUE(centre.r == 255 && centre.a == 255) << c.scale << " " << nwtest::describe(centre);
        // In a dot 3 pixels across, each corner pixel is about half covered, so it cannot be
        // clear. At 6 pixels the corner pixel's inner corner is 2.83 from the centre, just within
        // the radius of 3, so a trace of colour is left and the limit is 32, not 0.
        if (c.side >= 6) {
            EXPECT_LT(nwtest::pixelAt(picture, 0, 0).a, 32) << c.scale << ": a round dot, its corners (all but) clear";
        }
        EXPECT_EQ(legend->scrollBarColor(), red.get());
    }
}

TEST_F(AttachedLegendPictures, PicturesMadeFromColoursFollowTheContentScaleAndGivenOnesStay)
{
    NSmartPtr<NWScrollLegend> legend = attached(11, 1);
    legend->generateScrollBarBitmap(NColor::whiteColor());
    ASSERT_TRUE(legend->generateHandlerBitmaps(NColor::whiteColor(), NColor::blackColor()));
    engine.frame();
    // The colours are not passed again: the pictures have to be made anew from the ones the legend
    // kept. At the bottom edge the handle lies flat, so its long side is the width and the short
    // one, 21, the height.
    legend->setContentScale(3);
    engine.frame();
    EXPECT_EQ(legend->handlerNormalBitmap()->size().width, 105) << "5 x trunc(7 x 3)";
    EXPECT_EQ(legend->handlerPushedBitmap()->size().height, 21);
    EXPECT_EQ(legend->scrollRenderTree()->verticalScrollBar()->bitmap()->size().width, 9);

    // Pictures given as they are forget their colours and keep their size.
    NSmartPtr<NBitmap> given = nwtest::drawingBitmap(4, 4);
    // The picture is 4 by 4, unlike anything the legend would make at these scales, and replaces
    // ones made from colours. Forgetting the colours is what keeps the next change of scale from
    // drawing over it.
    legend->setScrollBarBitmap(given, false);
    legend->setHandlerBitmaps(given, given, false);
    EXPECT_EQ(legend->scrollBarColor(), nullptr);
    EXPECT_EQ(legend->handlerNormalColor(), nullptr);
    legend->setContentScale(2);
    engine.frame();
    // The same object after the new scale: neither remade nor resized.
    EXPECT_EQ(legend->handlerNormalBitmap(), given.get());
    EXPECT_EQ(legend->scrollRenderTree()->verticalScrollBar()->bitmap(), given);
}

TEST_F(AttachedLegendPictures, TheViewportFollowsTheLegendsVisibilityAndInteraction)
{
    NSmartPtr<NWScrollLegend> legend = attached(9, 1);
    // Fetched once and used in all the steps, so they check changes on one and the same viewport.
    NGLScrollRenderTree* tree = legend->scrollRenderTree();
    ASSERT_NE(tree, nullptr);
    struct Step {
        bool visible, internal, interactive;
    };
    // The second step hides by the internal flag while interaction is on, the third shows the
    // legend while interaction is off. So neither setting can be derived from the other, and being
    // displayed takes both visibility flags.
    const Step steps[] = {{false, true, false}, {true, false, true}, {true, true, false}, {true, true, true}};
    for (const Step& step : steps) {
        legend->setVisible(step.visible);
        legend->setVisibleInternal(step.internal);
        legend->setUserInteractionsEnabled(step.interactive);
        // The legend's values are compared with the viewport's after a frame has run, not straight
        // after the setters.
        engine.frame();
        EXPECT_EQ(tree->visibleNonatomic(), step.visible);
        EXPECT_EQ(tree->visibleInternalNonatomic(), step.internal);
        EXPECT_EQ(tree->shouldBeDisplayedNonatomic(), step.visible && step.internal);
        EXPECT_EQ(tree->userInteractionsEnabled(), step.interactive);
    }
}
