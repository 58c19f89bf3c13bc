// Numbers that are not numbers, handed to a column chart through the public
// interface and drawn the way an application draws it (the Metal back end,
// offscreen on the processor's Vulkan renderer, read back pixel by pixel):
// the bad value or setting is left out and the rest of the chart is still
// drawn. Values at the edges of what a double holds go the same way: an
// axis answered from -1e308 to 1e308, whose span no double holds, and data of
// -0 and denormal numbers, whose span no step divides; the axis labels what
// can be labelled and the columns are drawn. The columns are painted in a
// red nothing else on the chart has, so each column is a run of red pixel
// columns; the Y axis' labels are the ink left of the plot. Set
// VISTRA_PIXEL_TEST_SHOTS to a folder to keep each frame there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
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

namespace unsoundinputpixeltests {

using vistra::VistraPointState;
constexpr double kNaNValue = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfValue = std::numeric_limits<double>::infinity();
constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

// Columns of the given heights at x 0, 1, 2 ...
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

// The Y axis' answers, as given.
struct YAnswers : vistra::VistraValueAxisDataSource {
    std::optional<double> min, max, step;
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override { return min; }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return max; }
    std::optional<double> valueAxisDataSourceStepForValueAxis(vistra::VistraValueAxis&) override { return step; }
};

class UnsoundInputPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    UnsoundInputPixels() : VistraChartPixelTest(kW, kH, true) {}

    // A red column chart of those heights, `prepare` applied before the
    // data is read; two frames, the second read back (row 0 at the top).
    std::vector<uint8_t> show(std::vector<double> heights, const std::function<void()>& prepare = {})
    {
        frame();
        series = vistra::VistraColumnSeries::create();
        series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0)));
        // The series holds its source weakly, as an application's delegate.
        source = std::make_shared<HeightsSource>(std::move(heights));
        series->setDataSource(source);
        chart->addSeries(series);
        // Ticks beside the labels would count as their ink.
        for (auto axis : {chart->cartesianSystem()->xAxis(), chart->cartesianSystem()->yAxis()})
            for (auto ticks : {axis->majorTicks(), axis->minorTicks(), axis->tinyTicks()})
                ticks->setVisible(false);
        if (prepare)
            prepare();
        chart->updateData();
        frame();
        frame();
        return readRGBA();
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
    // The number of runs of pixel columns that hold a red pixel above the
    // plot's bottom (the legend's swatch stands below): one per column drawn.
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
    // The number of runs of pixel rows left of the plot that hold ink: one
    // per Y axis label.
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
    std::shared_ptr<vistra::VistraColumnSeries> series;
};

// A value that is not finite, or so large that the axis cannot span it, is
// left out like a NaN: the other columns are drawn.
TEST_F(UnsoundInputPixels, ValuesThatAreNotNumbersAreLeftOutAndTheOtherColumnsDrawn)
{
    const std::vector<uint8_t> plain = show({3, 7, 4});
    save(plain, "plain");
    EXPECT_EQ(redColumns(plain), 3u);
    const double bad[] = {kNaNValue, kInfValue, -kInfValue, 1e308, -1e308};
    for (size_t i = 0; i < std::size(bad); ++i) {
        const double value = bad[i];
        const std::vector<uint8_t> rgba = show({3, value, 7, 4});
        save(rgba, ("bad-value-" + std::to_string(i)).c_str());
        EXPECT_EQ(redColumns(rgba), 3u) << value;
        EXPECT_GE(yLabels(rgba), 2u) << value;
        chart->removeSeries(series);
    }
}

// Axis answers that are not numbers or not in order, and settings that are
// not numbers: the chart keeps drawing its columns and its axis labels.
TEST_F(UnsoundInputPixels, AxisAnswersAndSettingsThatAreNotNumbersLeaveTheChartDrawn)
{
    struct Case {
        const char* name;
        std::function<void(vistra::Vistra&)> apply;
    };
    auto answers = [](std::optional<double> min, std::optional<double> max, std::optional<double> step) {
        return [=](vistra::Vistra& chart) {
            auto y = std::make_shared<YAnswers>();
            y->min = min;
            y->max = max;
            y->step = step;
            chart.cartesianSystem()->yAxis()->setDataSource(y);
        };
    };
    const std::vector<Case> cases = {
        {"min-above-max", answers(10.0, 0.0, std::nullopt)},
        {"nan-min", answers(kNaNValue, 10.0, std::nullopt)},
        {"inf-max", answers(0.0, kInfValue, std::nullopt)},
        {"inf-min-nan-max", answers(-kInfValue, kNaNValue, std::nullopt)},
        {"step-0", answers(0.0, 10.0, 0.0)},
        {"step-negative", answers(0.0, 10.0, -2.0)},
        {"step-nan", answers(0.0, 10.0, kNaNValue)},
        {"step-inf", answers(0.0, 10.0, kInfValue)},
        {"nan-margin",
         [](vistra::Vistra& chart) {
             chart.setMargin(
                 vistra::VistraMarginMake(float(kNaNValue), float(kNaNValue), float(kNaNValue), float(kNaNValue)));
         }},
        {"nan-zoom", [](vistra::Vistra& chart) { chart.setZoom(float(kNaNValue)); }},
        {"inf-zoom", [](vistra::Vistra& chart) { chart.setZoom(float(kInfValue)); }},
        {"nan-fill-ratio",
         [](vistra::Vistra& chart) {
             chart.seriesSettings<vistra::VistraColumnSeriesSettings>()->setFillRatio(float(kNaNValue));
             chart.seriesSettings<vistra::VistraColumnSeriesSettings>()->setColumnGroupFillRatio(float(kNaNValue));
         }},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> rgba = show({3, 7, 4}, [&] { c.apply(*chart); });
        save(rgba, c.name);
        EXPECT_EQ(redColumns(rgba), 3u) << c.name;
        EXPECT_GE(yLabels(rgba), 2u) << c.name;
        chart->removeSeries(series);
    }
}

// The same chart with the Y axis answered as given; the series is taken
// off again once read back.
class ValueEdgePixels : public UnsoundInputPixels {
protected:
    std::vector<uint8_t> show(std::vector<double> heights, std::optional<double> min, std::optional<double> max)
    {
        auto answers = std::make_shared<YAnswers>();
        answers->min = min;
        answers->max = max;
        const std::vector<uint8_t> rgba = UnsoundInputPixels::show(
            std::move(heights), [&] { chart->cartesianSystem()->yAxis()->setDataSource(answers); });
        chart->removeSeries(series);
        return rgba;
    }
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

} // namespace unsoundinputpixeltests
