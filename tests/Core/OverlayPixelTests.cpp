// The range selector drawn by the render manager's frames on the Metal back
// end, the pixels read back: the plot outside the range shaded with the
// brush, the range itself left clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Grafon.h"
#include "GrafonRange.h"
#include "GrafonValueAxis.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NColor.h"
#include "NGLRenderTree.h"
#include "NWBrush.h"
#include "OverlayTestSupport.h"

namespace overlaypixeltests {

using metalgl::kHeight;
using metalgl::kWidth;
using metalgl::Rgba;

// An overlay tree over the whole target, cleared to blue, showing the unit
// square (the range's axis coordinates) across it.
class OverlayPixels : public metalgl::MetalBackEndTest {
protected:
    void SetUp() override
    {
        MetalBackEndTest::SetUp();
        useRenderManager();
        manager()->setViewPort(0, 0, kWidth, kHeight, false);
        manager()->setBlend(NGLBlendingModePremultiplied);
        tree = renderManager()->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setOrtho(0, 1, 0, 1, -5, 5);
        tree->setBackgroundColor(NColor::colorWithRGBAFloat(0, 0, 1, 1));
        // The chart adds its own trees; this one draws after them.
        chart = Grafon::grafon(renderManager());
        renderManager()->addRenderer(tree);
        host.chart = chart;
        host.tree = tree;
        host.frame = NRect{{0, 0}, {double(kWidth), double(kHeight)}};
    }
    void TearDown() override
    {
        tree = nullptr;
        chart = nullptr;
        MetalBackEndTest::TearDown();
    }
    void frame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        renderManager()->commitTransaction();
        renderManager()->setNeedsRender(true);
        ASSERT_TRUE(renderManager()->renderFrame());
        manager()->waitIdle();
    }
    // One row of the target.
    std::vector<Rgba> row(int32_t y)
    {
        std::vector<Rgba> read(size_t(kWidth) * kHeight);
        EXPECT_EQ(manager()->readPixels(0, 0, kWidth, kHeight, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        manager()->waitIdle();
        return std::vector<Rgba>(read.begin() + size_t(kWidth) * y, read.begin() + size_t(kWidth) * (y + 1));
    }

    NSmartPtr<NGLRenderTree> tree;
    NSmartPtr<Grafon> chart;
    overlaytest::FakeOverlayHost host;
};

TEST_F(OverlayPixels, RangeShadesThePlotOutsideItsEndsAndNothingInside)
{
    NSmartPtr<GrafonRange> range = GrafonRange::range(chart);
    range->setHost(&host);
    range->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    // Axis coordinates 0.25 .. 0.75: pixels 16 .. 47 of 64 stay clear.
    GrafonValueAxis* axis = chart->cartesianSystem()->xAxis();
    axis->m_min = 0;
    axis->m_max = 100;
    axis->m_length = 1;
    range->setXRange(25, 75);
    range->layout();
    frame();
    const std::vector<Rgba> pixels = row(kHeight / 2);
    for (int32_t x = 0; x < kWidth; ++x) {
        SCOPED_TRACE(x);
        const bool shaded = x < 16 || x >= 48;
        const Rgba want = shaded ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        EXPECT_EQ(pixels[size_t(x)], want);
    }
}

} // namespace overlaypixeltests
