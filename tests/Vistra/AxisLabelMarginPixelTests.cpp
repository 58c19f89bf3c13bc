// The room the chart's layout keeps beside the plot for the axes' tick
// labels, read back from frames drawn through the public interface on the
// processor's Vulkan renderer: with a large label font every label stands
// whole inside the chart's frame, the Y axis' labels left of the plot and
// the X axis' below it. Set VISTRA_PIXEL_TEST_SHOTS to a folder to keep
// the frames.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "Vistra.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraTimeAxis.h"
#include "VistraValueAxis.h"

namespace axislabelmarginpixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

class Stamps : public vistra::VistraTimeAxisDataSource {
public:
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis&) override
    {
        return std::vector<std::string>{"2021", "2022", "2023", "2024"};
    }
};

class AxisLabelMarginPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    AxisLabelMarginPixels() : VistraChartPixelTest(kW, kH, true) {}

    // One layout over the whole target, measured in points of the
    // content scale, and one frame.
    void scaledFrame()
    {
        const double scale = manager->contentScale();
        grafon->setFrame(NRect{{0, 0}, {double(targetWidth()) / scale, double(targetHeight()) / scale}});
        grafon->layout();
        drawFrame();
    }
    std::vector<uint8_t> render()
    {
        scaledFrame();
        scaledFrame();
        return readRGBA();
    }
    static bool isInk(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        return p[0] < 128 && p[1] < 128 && p[2] < 128;
    }

    // A column chart with a time strip at a content scale of 2, its axes'
    // labels in the given font size; checks that the Y axis' labels stand
    // whole between the chart's left edge and the plot, one line of the
    // font high each and at least leastYLabels of them, and the X axis'
    // below the plot and above the time axis' strip.
    void checkLabelsKeepToTheirRoom(float kFontSize, size_t leastYLabels, const char* shot);
};

void AxisLabelMarginPixels::checkLabelsKeepToTheirRoom(float kFontSize, size_t leastYLabels, const char* shot)
{
    constexpr double kScale = 2;
    manager->setContentScale(float(kScale));
    scaledFrame();
    auto source = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
    std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
    series->setDataSource(source);
    chart->addSeries(series);
    chart->timeAxis()->setDataSource(std::make_shared<Stamps>());
    chart->timeAxis()->setVisible(true);
    chart->updateData();
    scaledFrame();
    // The font comes after the chart was laid out once, as an application
    // styles its axes.
    // Ticks stand between the labels and the plot and would count as the
    // labels' ink: the axes draw none here.
    for (auto axis : {chart->cartesianSystem()->xAxis(), chart->cartesianSystem()->yAxis()}) {
        axis->setFont(vistra::Font{"sans-serif", kFontSize, false});
        for (auto ticks : {axis->majorTicks(), axis->minorTicks(), axis->tinyTicks()})
            ticks->setVisible(false);
    }
    const std::vector<uint8_t> rgba = render();
    save(rgba, shot);

    // The plot and the time strip in pixels, row 0 at the top.
    const NRect plot = grafon->plotRect();
    const int32_t left = int32_t(plot.origin.x * kScale), right = int32_t((plot.origin.x + plot.size.width) * kScale);
    const int32_t bottom = kH - int32_t(plot.origin.y * kScale);
    ASSERT_NE(grafon->timeAxis(), nullptr);
    const NRect strip = grafon->timeAxis()->frame();
    const int32_t stripTop = kH - int32_t((strip.origin.y + strip.size.height) * kScale);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, left);
    ASSERT_GT(stripTop, bottom);
    // One line of the font in pixels.
    const int32_t line = int32_t(kFontSize * kScale);

    // The ink's bounding box and its runs of rows inside a box.
    struct Ink {
        int32_t x0 = kW, x1 = -1, y0 = kH, y1 = -1;
        std::vector<int32_t> runHeights;
    };
    auto inkIn = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        Ink ink;
        int32_t runStart = -1;
        for (int32_t y = y0; y < y1; ++y) {
            bool dark = false;
            for (int32_t x = x0; x < x1; ++x)
                if (isInk(rgba, x, y)) {
                    dark = true;
                    ink.x0 = std::min(ink.x0, x);
                    ink.x1 = std::max(ink.x1, x);
                    ink.y0 = std::min(ink.y0, y);
                    ink.y1 = std::max(ink.y1, y);
                }
            if (dark && runStart < 0)
                runStart = y;
            if (!dark && runStart >= 0) {
                ink.runHeights.push_back(y - runStart);
                runStart = -1;
            }
        }
        if (runStart >= 0)
            ink.runHeights.push_back(y1 - runStart);
        return ink;
    };

    // Y: everything left of the plot, from the top of the target down to
    // the plot's bottom and a little below.
    const Ink y = inkIn(0, left - 1, 0, std::min(bottom + line / 2, kH));
    ASSERT_GE(y.runHeights.size(), leastYLabels) << "separate Y labels";
    EXPECT_GE(y.x0, 2) << "a Y label cut at the chart's left edge";
    EXPECT_LT(y.x1, left - 2) << "a Y label reaching into the plot";
    for (int32_t height : y.runHeights)
        EXPECT_LE(height, line) << "a Y label taller than a line of its font";

    // X: below the plot, between its sides and a little beyond.
    const Ink x = inkIn(std::max(left - line, 0), std::min(right + line, kW), bottom + 2, kH);
    ASSERT_FALSE(x.runHeights.empty()) << "no X labels";
    EXPECT_LE(x.runHeights.front(), line) << "an X label taller than a line of its font";
    EXPECT_LT(x.y0 + x.runHeights.front(), stripTop) << "an X label over the time strip";
    EXPECT_GE(x.x0, 2);
    EXPECT_LT(x.x1, kW - 2);
}

// At a content scale of 2 (a high-density screen, or a window the desktop
// scales) the labels are drawn from bitmaps of twice their size in points:
// they keep their size in points, so that the room the layout measured in
// points holds them.
TEST_F(AxisLabelMarginPixels, LargeLabelsKeepToTheRoomTheLayoutGivesThemAtContentScaleTwo)
{
    checkLabelsKeepToTheirRoom(18, 3, "large-labels-scale-2");
}

// A font whose line is taller than the Y axis' least tick spacing: the
// labels that would crowd each other are left out, and those that remain
// are drawn (none may vanish because the room of one label along the axis
// is shorter than a line of its text).
TEST_F(AxisLabelMarginPixels, LabelsTallerThanTheTickSpacingThinOutRatherThanVanish)
{
    checkLabelsKeepToTheirRoom(26, 2, "taller-labels-scale-2");
}

} // namespace axislabelmarginpixeltests
