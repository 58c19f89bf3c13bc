// The chart's legend on screen: a column chart made through the public
// interface alone, drawn the way an application draws it (the render
// manager's frames through the chart's trees on the Metal back end,
// offscreen on the processor's Vulkan renderer) and read back pixel by
// pixel. Each named series must show its colour swatch beside the ink of
// its name, inside the frame the legend answers. Set
// VISTRA_PIXEL_TEST_SHOTS to a folder to keep each frame there (width and
// height on a first line, then RGBA rows from the top).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "NWScrollLegend.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraLegend.h"
#include "internal/VistraAccess.h"

namespace legendpixeltests {

constexpr int32_t kLegendShotW = 640;
constexpr int32_t kLegendShotH = 480;

struct Rgb {
    int r, g, b;
};

// The chart with the blending the chart view sets up.
class LegendPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    LegendPixels() : VistraChartPixelTest(kLegendShotW, kLegendShotH, true) {}
    void releaseChart() override
    {
        series.clear();
        sources.clear();
        VistraChartPixelTest::releaseChart();
    }
    void addColumns(const std::string& name, Rgb colour)
    {
        auto source = std::make_shared<vistrachartpixel::NamedColumns>(name);
        std::shared_ptr<vistra::VistraColumnSeries> column = vistra::VistraColumnSeries::create();
        column->setBrush(vistra::VistraSolidColorBrush::create(
            vistra::Color::rgb(float(colour.r) / 255, float(colour.g) / 255, float(colour.b) / 255)));
        column->setDataSource(source);
        chart->addSeries(column);
        sources.push_back(source);
        series.push_back(column);
    }
    std::vector<uint8_t> render()
    {
        frame();
        frame();
        return readRGBA();
    }
    static const uint8_t* at(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        return &rgba[(size_t(y) * kLegendShotW + size_t(x)) * 4];
    }
    static bool isInk(const uint8_t* p) { return p[0] < 110 && p[1] < 110 && p[2] < 110; }
    static bool near(const uint8_t* p, Rgb c)
    {
        return std::abs(p[0] - c.r) <= 24 && std::abs(p[1] - c.g) <= 24 && std::abs(p[2] - c.b) <= 24;
    }

    std::vector<std::shared_ptr<vistrachartpixel::NamedColumns>> sources;
    std::vector<std::shared_ptr<vistra::VistraColumnSeries>> series;
};

} // namespace legendpixeltests

using namespace legendpixeltests;

// The legend docked below the plot (where the chart puts it) lists both
// series: in its frame each series' colour shows as a swatch, and dark
// text ink stands to the right of each swatch, on the swatch's rows. The
// plot above the legend shows the columns, which must not count: only the
// legend's frame is read, and the plot ends above it.
TEST_F(LegendPixels, EachSeriesShowsItsSwatchBesideItsNameWhereTheLegendIsPlaced)
{
    frame();
    const Rgb colours[] = {{220, 40, 40}, {40, 90, 220}};
    addColumns("Harvest", colours[0]);
    addColumns("Rainfall", colours[1]);
    chart->updateData();
    const std::vector<uint8_t> rgba = render();
    save(rgba, "legend-docked-bottom");

    std::shared_ptr<vistra::VistraLegend> legend = chart->legend();
    ASSERT_TRUE(legend);
    const vistra::Rect2D box = legend->frame();
    const int32_t x0 = std::max(0, int32_t(box.origin.x)), y0 = std::max(0, int32_t(box.origin.y));
    const int32_t x1 = std::min(kLegendShotW, int32_t(box.origin.x + box.size.width));
    const int32_t y1 = std::min(kLegendShotH, int32_t(box.origin.y + box.size.height));
    ASSERT_GT(x1 - x0, 40) << "the legend has room";
    ASSERT_GT(y1 - y0, 10) << "the legend has room";
    // The plot stays above the legend.
    const NRect plot = grafon->plotRect();
    EXPECT_LE(kLegendShotH - int32_t(plot.origin.y), y0 + 2);

    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The swatch: the series' colour somewhere in the legend.
        int32_t sx0 = kLegendShotW, sx1 = -1, sy0 = kLegendShotH, sy1 = -1;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if (near(at(rgba, x, y), colours[i])) {
                    sx0 = std::min(sx0, x);
                    sx1 = std::max(sx1, x);
                    sy0 = std::min(sy0, y);
                    sy1 = std::max(sy1, y);
                }
        ASSERT_GE(sx1, sx0) << "no swatch of the series' colour in the legend";
        EXPECT_GE(sx1 - sx0, 3);
        EXPECT_GE(sy1 - sy0, 3);
        // The name: ink to the right of the swatch, on its rows, within
        // the legend.
        int inkPixels = 0;
        for (int32_t y = std::max(y0, sy0 - 4); y <= std::min(y1 - 1, sy1 + 4); ++y)
            for (int32_t x = sx1 + 1; x < std::min(x1, sx1 + 120); ++x)
                inkPixels += isInk(at(rgba, x, y)) ? 1 : 0;
        EXPECT_GE(inkPixels, 20) << "no text ink beside the swatch";
    }
}

// The whole height of each name shows: the rows of its ink beside the
// swatch span most of the name's line height (capitals and descenders,
// not just the bottoms of the small letters), they all lie inside the
// area the entries scroll in, and none sits on that area's top edge,
// where the clip would cut a name drawn too high. The swatch stands level
// with its name.
TEST_F(LegendPixels, EachNameShowsItsWholeHeightInsideTheLegend)
{
    frame();
    const Rgb colours[] = {{220, 40, 40}, {40, 90, 220}};
    addColumns("Harvest", colours[0]);
    addColumns("Rainfall", colours[1]);
    chart->updateData();
    const std::vector<uint8_t> rgba = render();
    save(rgba, "legend-names-whole");

    NWScrollLegend* legend = grafon->legend();
    ASSERT_TRUE(legend);
    ASSERT_TRUE(legend->scrollRenderTree());
    ASSERT_EQ(legend->textSizes().count(), 2u);
    // The scroll area in rows from the top of the picture.
    const NRect area = legend->scrollRenderTree()->frame();
    const int32_t top = kLegendShotH - int32_t(area.origin.y + area.size.height);
    const int32_t bottom = kLegendShotH - int32_t(area.origin.y);
    const int32_t left = std::max(0, int32_t(area.origin.x));
    const int32_t right = std::min(kLegendShotW, int32_t(area.origin.x + area.size.width));
    ASSERT_GT(bottom - top, 10) << "the entries have room";

    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        int32_t sx0 = kLegendShotW, sx1 = -1, sy0 = kLegendShotH, sy1 = -1;
        for (int32_t y = std::max(0, top - 20); y < std::min(kLegendShotH, bottom + 20); ++y)
            for (int32_t x = left; x < right; ++x)
                if (near(at(rgba, x, y), colours[i])) {
                    sx0 = std::min(sx0, x);
                    sx1 = std::max(sx1, x);
                    sy0 = std::min(sy0, y);
                    sy1 = std::max(sy1, y);
                }
        ASSERT_GE(sx1, 0) << "no swatch of the series' colour in the legend";
        // The entries' picture starts at the area's left edge (one point
        // per pixel here).
        EXPECT_NEAR(sx0, left + int32_t(legend->imagePositions()[i].x), 1);
        // Ink rows of the name, looked for well above and below the area
        // so that ink drawn outside it would count against it.
        int32_t iy0 = kLegendShotH, iy1 = -1;
        for (int32_t y = std::max(0, top - 20); y < std::min(kLegendShotH, bottom + 20); ++y)
            for (int32_t x = sx1 + 1; x < std::min(right, sx1 + 90); ++x)
                if (isInk(at(rgba, x, y))) {
                    iy0 = std::min(iy0, y);
                    iy1 = std::max(iy1, y);
                }
        ASSERT_GE(iy1, iy0) << "no text ink beside the swatch";
        const double lineHeight = legend->textSizes()[i].height;
        EXPECT_GE(double(iy1 - iy0 + 1), 0.6 * lineHeight)
            << "ink rows " << iy0 << " to " << iy1 << " of a line " << lineHeight << " high";
        EXPECT_GT(iy0, top) << "the name touches the top of the scroll area at row " << top;
        EXPECT_LT(iy1, bottom) << "the name runs below the scroll area";
        EXPECT_LE(std::abs((sy0 + sy1) - (iy0 + iy1)), 8) << "swatch rows " << sy0 << " to " << sy1;
    }
}
