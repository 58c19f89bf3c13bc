// Values at the edges of what a double holds, handed to a column chart
// through the public interface and drawn the way an application draws it
// (the Metal back end, offscreen on the processor's Vulkan renderer, read
// back pixel by pixel): an axis answered from -1e308 to 1e308, whose span
// no double holds, and data of -0 and denormal numbers, whose span no step
// divides. The axis labels what can be labelled and the columns are drawn.
// The columns are painted in a red nothing else on the chart has; the Y
// axis' labels are the ink left of the plot. Set VISTRA_PIXEL_TEST_SHOTS to
// a folder to keep each frame there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Grafon.h"
#include "Vistra.h"
#include "VistraAxisGrid.h"
#include "VistraBrush.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraValueAxis.h"

namespace valueedgepixeltests {

using vistra::VistraPointState;
constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

struct HeightsSource : vistra::VistraSeriesDataSource {
    explicit HeightsSource(std::vector<double> heights) : heights(std::move(heights)) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        vistra::VistraPointList points;
        for (size_t i = 0; i < heights.size(); ++i)
            points.push_back(
                vistra::VistraPoint::create(VistraPointState::alignedToX(int64_t(i), heights[i]), nullptr));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "heights"; }
    std::vector<double> heights;
};

struct YAnswers : vistra::VistraValueAxisDataSource {
    std::optional<double> min, max;
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override { return min; }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return max; }
};

class ValueEdgePixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    ValueEdgePixels() : VistraChartPixelTest(kW, kH, true) {}

    // A red column chart of those heights, the Y axis answered as given;
    // two frames, the second read back (row 0 at the top).
    std::vector<uint8_t> show(std::vector<double> heights, std::optional<double> min, std::optional<double> max)
    {
        frame();
        series = vistra::VistraColumnSeries::create();
        series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0)));
        source = std::make_shared<HeightsSource>(std::move(heights));
        series->setDataSource(source);
        chart->addSeries(series);
        for (auto axis : {chart->cartesianSystem()->xAxis(), chart->cartesianSystem()->yAxis()})
            for (auto ticks : {axis->majorTicks(), axis->minorTicks(), axis->tinyTicks()})
                ticks->setVisible(false);
        answers = std::make_shared<YAnswers>();
        answers->min = min;
        answers->max = max;
        chart->cartesianSystem()->yAxis()->setDataSource(answers);
        chart->updateData();
        frame();
        frame();
        std::vector<uint8_t> rgba = readRGBA();
        chart->removeSeries(series);
        return rgba;
    }
    static bool isRed(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        return p[0] > 150 && p[1] < 90 && p[2] < 90;
    }
    static bool isInk(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        return p[0] < 128 && p[1] < 128 && p[2] < 128;
    }
    // Runs of pixel columns holding red above the plot's bottom: one per
    // column drawn.
    size_t redColumns(const std::vector<uint8_t>& rgba) const
    {
        const int32_t bottom = std::clamp(kH - int32_t(grafon->plotRect().origin.y), 0, kH);
        size_t runs = 0;
        bool inRun = false;
        for (int32_t x = 0; x < kW; ++x) {
            bool red = false;
            for (int32_t y = 0; y < bottom && !red; ++y)
                red = isRed(rgba, x, y);
            if (red && !inRun)
                ++runs;
            inRun = red;
        }
        return runs;
    }
    // Runs of pixel rows left of the plot holding ink: one per Y label.
    size_t yLabels(const std::vector<uint8_t>& rgba) const
    {
        const int32_t left = int32_t(grafon->plotRect().origin.x);
        size_t runs = 0;
        bool inRun = false;
        for (int32_t y = 0; y < kH; ++y) {
            bool ink = false;
            for (int32_t x = 0; x < left - 1 && !ink; ++x)
                ink = isInk(rgba, x, y);
            if (ink && !inRun)
                ++runs;
            inRun = ink;
        }
        return runs;
    }

    std::shared_ptr<HeightsSource> source;
    std::shared_ptr<YAnswers> answers;
    std::shared_ptr<vistra::VistraColumnSeries> series;
};

// An axis answered wider than any value can be: it spans the widest range
// values may have, labels it, and the columns of large values stand in it.
TEST_F(ValueEdgePixels, AnAxisAnsweredBeyondWhatADoubleSpansIsLabelledAndItsColumnsDrawn)
{
    struct Case {
        const char* name;
        std::optional<double> min, max;
    } cases[] = {
        {"answer-1e308", -1e308, 1e308},
        {"answer-0-1e308", 0.0, 1e308},
        {"answer-max", -std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgba = show({1e38, 2e38, 3e38}, c.min, c.max);
        save(rgba, c.name);
        EXPECT_EQ(redColumns(rgba), 3u) << c.name;
        EXPECT_GE(yLabels(rgba), 2u) << c.name;
    }
}

// Data of -0 and denormal numbers, or an axis answered across a denormal
// span: the axis is labelled around 0.
TEST_F(ValueEdgePixels, NegativeZeroAndDenormalValuesLeaveTheAxisLabelled)
{
    struct Case {
        const char* name;
        std::vector<double> heights;
        std::optional<double> min, max;
    } cases[] = {
        {"negative-zero", {-0.0, -0.0, -0.0}, std::nullopt, std::nullopt},
        {"zero-and-denormal", {-0.0, kDenormal, 1e-310}, std::nullopt, std::nullopt},
        {"denormals", {kDenormal, 2 * kDenormal, 1e-310}, std::nullopt, std::nullopt},
        {"answer-denormal-span", {0, 0, 0}, -0.0, 1e-310},
        {"same-denormal", {kDenormal, kDenormal, kDenormal}, std::nullopt, std::nullopt},
        {"negative-denormal", {-kDenormal, -0.0, -1e-310}, std::nullopt, std::nullopt},
        {"answer-same-denormal", {0, 0, 0}, kDenormal, kDenormal},
        {"answer-negative-zero", {0, 0, 0}, -0.0, -0.0},
        {"answer-tiny-normal-span", {0, 0, 0}, 0.0, 1e-300},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgba = show(c.heights, c.min, c.max);
        save(rgba, c.name);
        EXPECT_GE(yLabels(rgba), 2u) << c.name;
    }
}

} // namespace valueedgepixeltests
