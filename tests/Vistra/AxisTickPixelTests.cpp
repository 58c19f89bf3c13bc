// The axes' ticks of a column chart made through the public interface and
// drawn the way an application draws it, offscreen on the processor's
// Vulkan renderer and read back pixel by pixel. Ticks are set through the
// public axis in a colour nothing else on the chart has, so each tick is
// the run of that colour it leaves. Set VISTRA_PIXEL_TEST_SHOTS to a folder
// to keep each frame there (width and height on a first line, then RGBA
// rows from the top).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "GrafonRotateRenderTree.h"
#include "Vistra.h"
#include "VistraAxisGrid.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraValueAxis.h"

namespace axistickpixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr float kTickLength = 12;

// Types of the public tick.
constexpr int32_t kInside = 0;
constexpr int32_t kOutside = 1;

class AxisTickPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    AxisTickPixels() : VistraChartPixelTest(kW, kH, true) {}

    // A column chart whose X and Y axes draw red major ticks of the type.
    void showColumnsWithTicks(int32_t type)
    {
        frame();
        auto source = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(source);
        chart->addSeries(series);
        std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
        for (const auto& axis : {system->xAxis(), system->yAxis()}) {
            std::shared_ptr<vistra::VistraAxisTick> ticks = axis->majorTicks();
            ticks->setColor(vistra::Color::rgb(1, 0, 0));
            ticks->setLength(kTickLength);
            ticks->setThickness(2);
            ticks->setType(type);
            ticks->setVisible(true);
        }
        chart->updateData();
        frame();
    }
    // Two frames (the first gives the axes' steppers their placement), the
    // second read back with row 0 at the top.
    std::vector<uint8_t> render()
    {
        frame();
        frame();
        return readRGBA();
    }
    // The plot in pixels, row 0 at the top.
    struct Plot {
        int32_t left, right, top, bottom;
    };
    Plot plot() const
    {
        const NRect r = grafon->plotRect();
        return Plot{int32_t(r.origin.x), int32_t(r.origin.x + r.size.width), kH - int32_t(r.origin.y + r.size.height),
                    kH - int32_t(r.origin.y)};
    }

    static const uint8_t* pixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        return &rgba[(size_t(y) * kW + size_t(x)) * 4];
    }
    static bool isTick(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = pixel(rgba, x, y);
        return p[0] > 150 && p[1] < 90 && p[2] < 90;
    }
    static bool isInk(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = pixel(rgba, x, y);
        return p[0] < 128 && p[1] < 128 && p[2] < 128;
    }
    // The centres of the runs of columns (byColumn) or rows that hold a
    // pixel passing `test` inside [x0, x1) x [y0, y1); runs closer than
    // `gap` pixels merge.
    template <typename Test>
    static std::vector<int32_t> runs(const std::vector<uint8_t>& rgba, Test test, int32_t x0, int32_t x1, int32_t y0,
                                     int32_t y1, bool byColumn, int32_t gap = 2)
    {
        x0 = std::max(x0, 0), x1 = std::min(x1, kW), y0 = std::max(y0, 0), y1 = std::min(y1, kH);
        std::vector<int32_t> centres;
        const int32_t from = byColumn ? x0 : y0, to = byColumn ? x1 : y1;
        int32_t runStart = -1, runEnd = -1;
        for (int32_t i = from; i < to; ++i) {
            bool hit = false;
            for (int32_t j = byColumn ? y0 : x0; j < (byColumn ? y1 : x1) && !hit; ++j)
                hit = byColumn ? test(rgba, i, j) : test(rgba, j, i);
            if (!hit)
                continue;
            if (runStart >= 0 && i - runEnd > gap) {
                centres.push_back((runStart + runEnd) / 2);
                runStart = -1;
            }
            if (runStart < 0)
                runStart = i;
            runEnd = i;
        }
        if (runStart >= 0)
            centres.push_back((runStart + runEnd) / 2);
        return centres;
    }
    // The grid lines' columns on a row near the plot's top, and their rows
    // on the first column right of the plot's middle that no vertical grid
    // line takes, inside the plot.
    static std::vector<int32_t> gridColumns(const std::vector<uint8_t>& rgba, const Plot& p)
    {
        return runs(rgba, isInk, p.left + 3, p.right - 3, p.top + 4, p.top + 5, true);
    }
    static std::vector<int32_t> gridRows(const std::vector<uint8_t>& rgba, const Plot& p)
    {
        int32_t x = (p.left + p.right) / 2;
        while (x < p.right - 3
               && (isInk(rgba, x - 2, p.top + 4) || isInk(rgba, x, p.top + 4) || isInk(rgba, x + 2, p.top + 4)))
            ++x;
        return runs(rgba, isInk, x, x + 1, p.top + 3, p.bottom - 3, false);
    }
    // How far each of `ticks` lies from the nearest of `lines`.
    static void expectEachNear(const std::vector<int32_t>& ticks, const std::vector<int32_t>& lines, int32_t tolerance)
    {
        for (int32_t tick : ticks) {
            int32_t nearest = kW;
            for (int32_t line : lines)
                nearest = std::min(nearest, std::abs(line - tick));
            EXPECT_LE(nearest, tolerance) << "a tick at " << tick << " away from every grid line";
        }
    }
    static std::vector<int32_t> withEdges(std::vector<int32_t> lines, int32_t from, int32_t to)
    {
        lines.push_back(from);
        lines.push_back(to);
        return lines;
    }
    void saveShot(const std::vector<uint8_t>& rgba, const std::string& name) const { save(rgba, name.c_str()); }
};

// Outer ticks stand outside the plot, which clips what lies in it: the X
// axis' below the plot's bottom edge and the Y axis' left of its left
// edge, one at each grid line, reaching out by their length and no
// farther.
TEST_F(AxisTickPixels, OuterTicksShowBesideThePlotAtItsGridLines)
{
    showColumnsWithTicks(kOutside);
    const std::vector<uint8_t> rgba = render();
    saveShot(rgba, "ticks-outer-2d");
    const Plot p = plot();
    std::vector<int32_t> columns = gridColumns(rgba, p), rows = gridRows(rgba, p);
    ASSERT_GE(columns.size(), 3u);
    ASSERT_GE(rows.size(), 3u);
    // Ticks at the axis' ends stand on the plot's border.
    const std::vector<int32_t> xLines = withEdges(columns, p.left, p.right);
    const std::vector<int32_t> yLines = withEdges(rows, p.top, p.bottom);

    // Nothing red inside the plot.
    EXPECT_TRUE(runs(rgba, isTick, p.left + 3, p.right - 3, p.top + 3, p.bottom - 3, true).empty());

    const std::vector<int32_t> xTicks = runs(rgba, isTick, p.left - 3, p.right + 4, p.bottom + 1, p.bottom + 20, true);
    const std::vector<int32_t> yTicks = runs(rgba, isTick, p.left - 20, p.left, p.top - 3, p.bottom + 4, false);
    {
        SCOPED_TRACE("x");
        EXPECT_GE(xTicks.size(), columns.size());
        expectEachNear(xTicks, xLines, 2);
        expectEachNear(columns, xTicks, 2);
    }
    {
        SCOPED_TRACE("y");
        EXPECT_GE(yTicks.size(), rows.size());
        expectEachNear(yTicks, yLines, 2);
        expectEachNear(rows, yTicks, 2);
    }
    // They reach out by their length: the red rows below the plot and the
    // red columns left of it span about 12 pixels.
    const std::vector<int32_t> below =
        runs(rgba, isTick, p.left + 3, p.right - 3, p.bottom - 3, p.bottom + 40, false, 0);
    ASSERT_FALSE(below.empty());
    int32_t lowest = -1;
    for (int32_t y = p.bottom + 40; y > p.bottom - 3 && lowest < 0; --y)
        if (!runs(rgba, isTick, p.left + 3, p.right - 3, y, y + 1, true).empty())
            lowest = y;
    EXPECT_NEAR(lowest - p.bottom, kTickLength, 3) << "the X ticks' reach below the plot";
    int32_t leftmost = -1;
    for (int32_t x = p.left - 40; x < p.left + 3 && leftmost < 0; ++x)
        if (!runs(rgba, isTick, x, x + 1, p.top + 3, p.bottom - 3, false).empty())
            leftmost = x;
    EXPECT_NEAR(p.left - leftmost, kTickLength, 3) << "the Y ticks' reach left of the plot";
}

// Inner ticks still show: they reach into the plot from its edges, at the
// grid lines, and nothing of them lies outside it.
TEST_F(AxisTickPixels, InnerTicksShowInsideThePlotAtItsGridLines)
{
    showColumnsWithTicks(kInside);
    const std::vector<uint8_t> rgba = render();
    saveShot(rgba, "ticks-inner-2d");
    const Plot p = plot();
    const std::vector<int32_t> columns = gridColumns(rgba, p), rows = gridRows(rgba, p);
    ASSERT_GE(columns.size(), 3u);
    ASSERT_GE(rows.size(), 3u);

    EXPECT_TRUE(runs(rgba, isTick, 0, kW, p.bottom + 3, kH, true).empty()) << "red below the plot";
    EXPECT_TRUE(runs(rgba, isTick, 0, p.left - 3, 0, kH, true).empty()) << "red left of the plot";
    const std::vector<int32_t> xTicks = runs(rgba, isTick, p.left + 3, p.right - 3, p.bottom - 9, p.bottom - 4, true);
    const std::vector<int32_t> yTicks = runs(rgba, isTick, p.left + 4, p.left + 9, p.top + 3, p.bottom - 3, false);
    {
        SCOPED_TRACE("x");
        EXPECT_GE(xTicks.size(), columns.size());
        expectEachNear(xTicks, columns, 2);
        expectEachNear(columns, xTicks, 2);
    }
    {
        SCOPED_TRACE("y");
        EXPECT_GE(yTicks.size(), rows.size());
        expectEachNear(yTicks, rows, 2);
        expectEachNear(rows, yTicks, 2);
    }
}

// Zoomed in and panned, the X axis' outer ticks follow the grid lines the
// plot shows, refined and moved, and none stands beside the plot where
// the axis runs on beyond its edges.
TEST_F(AxisTickPixels, OuterTicksFollowZoomAndPanAlongThePlotsStretchOfTheAxis)
{
    showColumnsWithTicks(kOutside);
    const Plot p = plot();
    const std::vector<int32_t> unzoomed = gridColumns(render(), p);
    ASSERT_GE(unzoomed.size(), 3u);

    grafon->viewport()->setHorizontalZoom(4);
    grafon->viewport()->setPivotXAnimated(0.6, 0, 0);
    const std::vector<uint8_t> rgba = render();
    saveShot(rgba, "ticks-zoomed-2d");
    const std::vector<int32_t> columns = gridColumns(rgba, p);
    ASSERT_GE(columns.size(), 3u);
    ASSERT_NE(columns, unzoomed) << "the zoom moved no grid line";

    const std::vector<int32_t> xTicks = runs(rgba, isTick, 0, kW, p.bottom + 1, p.bottom + 20, true);
    EXPECT_GE(xTicks.size(), columns.size());
    expectEachNear(xTicks, withEdges(columns, p.left, p.right), 2);
    expectEachNear(columns, xTicks, 2);
    for (int32_t tick : xTicks) {
        EXPECT_GE(tick, p.left - 2) << "a tick left of the plot";
        EXPECT_LE(tick, p.right + 2) << "a tick right of the plot";
    }
}

} // namespace axistickpixeltests
