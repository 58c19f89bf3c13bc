// The range selector and the static line drawn by the render manager's
// frames on the Metal back end, the pixels read back: the plot outside the
// range shaded with the brush, the range itself left clear; a static line
// one column of its colour; nothing drawn outside the chart's plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Grafon.h"
#include "GrafonRange.h"
#include "GrafonStaticLine.h"
#include "GrafonValueAxis.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalBackEndSupport.h"
#include "NColor.h"
#include "NGLRenderTree.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"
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

constexpr int32_t kChartW = 200;
constexpr int32_t kChartH = 150;

// A whole chart without series, drawn offscreen: its plot sits 30 points
// from the left, 10 from the right and 20 or more from the top and bottom
// (the time axis' strip below), so a stray overlay shows up outside it on
// every side.
class ChartOverlayPixels : public offscreenchart::OffscreenChartTest {
protected:
    ChartOverlayPixels() : OffscreenChartTest(kChartW, kChartH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        // As the chart's view does when it sets up drawing: blending on.
        chart->initGL();
        chart->setMargin(NGLMargin{30, 10, 20, 20});
        chart->setFrame(NRect{{0, 0}, {double(kChartW), double(kChartH)}});
    }
    void releaseChart() override { chart = nullptr; }
    // The chart laid out `layouts` times, one frame drawn and read back.
    std::vector<uint8_t> draw(int layouts)
    {
        for (int i = 0; i < layouts; ++i)
            chart->layout();
        drawFrame();
        return readRGBA();
    }
    static Rgba at(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kChartW + size_t(x)) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    // A colour of alpha 128 over the background, as the premultiplied
    // blending draws it; two draws over each other would come out darker.
    static Rgba overBackground(const Rgba& background, uint8_t r, uint8_t g, uint8_t b)
    {
        auto mix = [](uint8_t over, uint8_t under) {
            return uint8_t(std::lround(double(over) * 128.0 / 255.0 + double(under) * (1 - 128.0 / 255.0)));
        };
        return Rgba{mix(r, background[0]), mix(g, background[1]), mix(b, background[2]), 255};
    }
    static bool near(const Rgba& a, const Rgba& b)
    {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a[size_t(k)]) - int(b[size_t(k)])) > 2)
                return false;
        return true;
    }

    NSmartPtr<Grafon> chart;
};

// The plot's columns 30 .. 189 and its rows: every pixel is either as the
// chart draws it without the overlay or, where `painted` says so, the
// overlay's colour over that; both
// layouts (the overlay joins its tree once) give the same picture, and a
// line taken off the chart leaves nothing behind for the next case.
TEST_F(ChartOverlayPixels, OverlaysDrawOverThePlotAloneOncePerLayout)
{
    struct Case {
        const char* name;
        bool range;
        // Whether a column of the plot (0 .. 159) carries the overlay.
        bool (*painted)(int32_t column);
    };
    const Case cases[] = {
        // A line 1 point wide at the plot's middle, x = 80: it covers one
        // column, 79 or 80 as the rasterizer's edge rule decides.
        {"static line at 0.5", false, [](int32_t column) { return column == 79 || column == 80; }},
        // The range 0.25 .. 0.75 leaves plot columns 40 .. 119 clear.
        {"range 0.25 .. 0.75", true, [](int32_t column) { return column < 40 || column >= 120; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chart as it draws without the overlay.
        const std::vector<uint8_t> bare = draw(1);
        NSmartPtr<GrafonStaticLine> line;
        NSmartPtr<NColor> colour = NColor::colorWithRGBA(0, 255, 0, 128);
        if (c.range) {
            GrafonValueAxis* axis = chart->cartesianSystem()->xAxis();
            axis->m_min = 0;
            axis->m_max = 100;
            axis->m_length = 1;
            chart->range()->setXRange(25, 75);
            chart->range()->setBrush(NWSolidColorBrush::solidColorBrush(colour));
        } else {
            line = GrafonStaticLine::staticLine();
            line->setColor(colour);
            chart->addStaticLine(line);
        }
        const std::vector<uint8_t> once = draw(1);
        const NRect plot = chart->plotRect();
        ASSERT_EQ(plot.origin.x, 30);
        ASSERT_EQ(plot.size.width, 160);
        // Rows from the top: the plot's y runs up from the bottom edge.
        const int32_t top = kChartH - int32_t(plot.origin.y + plot.size.height);
        const int32_t bottom = kChartH - int32_t(plot.origin.y);
        ASSERT_LT(top + 40, bottom);
        for (const std::vector<uint8_t>& image : {once, draw(2)}) {
            int32_t lineColumns = 0;
            for (int32_t y = 0; y < kChartH; ++y)
                for (int32_t x = 0; x < kChartW; ++x) {
                    const bool inPlot = x >= 30 && x < 190 && y >= top && y < bottom;
                    const Rgba pixel = at(image, x, y);
                    const Rgba background = at(bare, x, y);
                    const Rgba shade = overBackground(background, 0, 255, 0);
                    if (!c.range && inPlot && c.painted(x - 30) && near(pixel, shade)) {
                        if (y == (top + bottom) / 2)
                            ++lineColumns;
                        continue;
                    }
                    const bool expectShade = c.range && inPlot && c.painted(x - 30);
                    if (!near(pixel, expectShade ? shade : background)) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " reads " << int(pixel[0]) << "," << int(pixel[1])
                                      << "," << int(pixel[2]) << " (background " << int(background[0]) << ","
                                      << int(background[1]) << "," << int(background[2]) << "; plot rows " << top
                                      << " .. " << bottom - 1 << ")";
                        return;
                    }
                }
            if (!c.range) {
                EXPECT_EQ(lineColumns, 1);
            }
        }
        // Gone again for the next case: the range without a brush, the
        // line taken off the chart.
        if (c.range)
            chart->range()->setBrush(nullptr);
        else
            chart->removeAllStaticLines();
        chart->layout();
    }
}

} // namespace overlaypixeltests
