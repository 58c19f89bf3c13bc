// Fonts and sizes a program may hand the public interface that no bitmap
// can hold: a font size that is not a number, a caption font so large its
// text would cover kilometres, a legend of ten thousand entries. The chart
// draws a frame the way an application draws it (the Metal back end,
// offscreen on the processor's Vulkan renderer, read back pixel by pixel)
// and goes on: a font that cannot be is refused, and what a label or the
// legend draws into is bounded. Set VISTRA_PIXEL_TEST_SHOTS to a folder to
// keep each frame there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Grafon.h"
#include "NGLRenderManager.h"
#include "NWScrollLegend.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraCaption.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraLegend.h"
#include "VistraLineSeries.h"

namespace sizelimitpixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class SizeLimitPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    SizeLimitPixels() : VistraChartPixelTest(kW, kH, true) {}

    // Adds `count` red series of the given kind, each with the four named
    // columns of the fixture's source.
    template <class Series> void addSeries(size_t count)
    {
        source = std::make_shared<vistrachartpixel::NamedColumns>("entry");
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<Series> series = Series::create();
            series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0)));
            series->setDataSource(source);
            chart->addSeries(series);
        }
    }
    std::vector<uint8_t> show()
    {
        frame();
        chart->updateData();
        frame();
        frame();
        return readRGBA();
    }
    // The pixels of a clear red, as the series are painted.
    static size_t redPixels(const std::vector<uint8_t>& rgba)
    {
        size_t count = 0;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            count += rgba[i] > 150 && rgba[i + 1] < 90 && rgba[i + 2] < 90;
        return count;
    }
    // The pixels of ink (dark text) in the rows from `top` down `rows` rows.
    static size_t inkPixels(const std::vector<uint8_t>& rgba, int32_t top, int32_t rows)
    {
        size_t count = 0;
        for (int32_t y = std::max(top, 0); y < std::min(top + rows, kH); ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
                count += p[0] < 100 && p[1] < 100 && p[2] < 100;
            }
        return count;
    }

    std::shared_ptr<vistra::VistraSeriesDataSource> source;
};

// A legend font whose size is no number, or none above 0, is refused: the
// legend keeps its font and the chart draws.
TEST_F(SizeLimitPixels, AFontSizeThatIsNotAFiniteNumberAboveZeroIsRefused)
{
    addSeries<vistra::VistraColumnSeries>(1);
    const vistra::Font good{"sans-serif", 14, false};
    chart->legend()->setFont(good);
    chart->caption()->setText("Sales");
    chart->caption()->setFont(good);
    for (double size : {kNaN, kInf, -kInf, 0.0, -12.0}) {
        const vistra::Font bad{"sans-serif", float(size), false};
        chart->legend()->setFont(bad);
        chart->caption()->setFont(bad);
        EXPECT_EQ(chart->legend()->font(), good) << size;
        EXPECT_EQ(chart->caption()->font(), good) << size;
        const std::vector<uint8_t> rgba = show();
        EXPECT_GT(redPixels(rgba), 1000u) << size;
    }
}

// A caption font too large for any bitmap: the caption draws what its box
// can hold, and the columns are drawn below it.
TEST_F(SizeLimitPixels, ACaptionFontLargerThanAnyBitmapLeavesTheChartDrawn)
{
    addSeries<vistra::VistraColumnSeries>(1);
    chart->caption()->setText("Sales");
    chart->caption()->setFont(vistra::Font{"sans-serif", 3e38f, false});
    const std::vector<uint8_t> rgba = show();
    save(rgba, "caption-3e38");
    EXPECT_GT(redPixels(rgba), 1000u);
}

// Ten thousand series: the legend scrolls over the entries a bitmap can
// hold, and the chart draws its columns and its lines.
TEST_F(SizeLimitPixels, TenThousandColumnSeriesDrawAFrameWithTheirLegend)
{
    addSeries<vistra::VistraColumnSeries>(10000);
    const std::vector<uint8_t> rgba = show();
    save(rgba, "columns-10000");
    EXPECT_GT(redPixels(rgba), 1000u);

    // The legend, docked below the plot, shows entries: red swatches with
    // the series' names in dark ink beside them, in the legend's frame.
    std::shared_ptr<vistra::VistraLegend> legend = chart->legend();
    ASSERT_TRUE(legend);
    const vistra::Rect2D box = legend->frame();
    const int32_t x0 = std::max(0, int32_t(box.origin.x)), y0 = std::max(0, int32_t(box.origin.y));
    const int32_t x1 = std::min(kW, int32_t(box.origin.x + box.size.width));
    const int32_t y1 = std::min(kH, int32_t(box.origin.y + box.size.height));
    ASSERT_GT(x1 - x0, 40) << "the legend has no room";
    ASSERT_GT(y1 - y0, 10) << "the legend has no room";
    EXPECT_LE(kH - int32_t(grafon->plotRect().origin.y), y0 + 2) << "the plot runs into the legend";
    std::vector<uint8_t> inside;
    for (int32_t y = y0; y < y1; ++y)
        inside.insert(inside.end(), rgba.begin() + (ptrdiff_t(y) * kW + x0) * 4,
                      rgba.begin() + (ptrdiff_t(y) * kW + x1) * 4);
    EXPECT_GT(redPixels(inside), 30u) << "no swatches in the legend";
    size_t ink = 0;
    for (size_t i = 0; i + 3 < inside.size(); i += 4)
        ink += inside[i] < 100 && inside[i + 1] < 100 && inside[i + 2] < 100;
    EXPECT_GT(ink, 100u) << "no names in the legend";
    // What the entries draw into is bounded by the largest bitmap side.
    ASSERT_TRUE(grafon->legend());
    const NIntSize entries = grafon->legend()->entriesPixelSize();
    EXPECT_GT(entries.height, 0);
    EXPECT_LE(entries.height, 16384);
    EXPECT_LE(entries.width, 16384);
}

TEST_F(SizeLimitPixels, TenThousandLineSeriesDrawAFrame)
{
    addSeries<vistra::VistraLineSeries>(10000);
    const std::vector<uint8_t> rgba = show();
    save(rgba, "lines-10000");
    EXPECT_GT(redPixels(rgba), 100u);
}

// Frames the back end cannot begin (an offscreen target not given its
// size yet) are skipped, and said once rather than at every frame; once a
// frame is drawn, a later failure is said again.
class FrameFailures : public metaltest::MetalTest {};

using testsupport::occurrences;

TEST_F(FrameFailures, AFrameThatCannotBeginIsSaidOnceUntilAFrameIsDrawn)
{
    NGLContextParams params;
    params.api = NGLAPIMetal;
    params.depthBuffer = true;
    params.offscreen = true;
    NSmartPtr<NGLMetalLayerContext> context = NGLMetalLayerContext::layerContext(params, device(), nullptr);
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(context);
    auto frames = [&](int count) {
        bool drawn = false;
        for (int i = 0; i < count; ++i) {
            manager->setNeedsRender(true);
            drawn = manager->renderFrame();
        }
        return drawn;
    };
    bool drawn = true;
    std::string log = testsupport::captureDebugOutput([&] { drawn = frames(5); });
    EXPECT_FALSE(drawn);
    EXPECT_EQ(occurrences(log, "frame skipped"), 1u) << log;
    EXPECT_EQ(occurrences(log, "context not ready"), 1u) << log;

    NGLMetal(manager->stateManager())->setViewPort(0, 0, 32, 16, false);
    log = testsupport::captureDebugOutput([&] { drawn = frames(2); });
    EXPECT_TRUE(drawn);
    EXPECT_EQ(occurrences(log, "frames are drawn again"), 1u) << log;
    NGLMetal(manager->stateManager())->waitIdle();
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

} // namespace sizelimitpixeltests
