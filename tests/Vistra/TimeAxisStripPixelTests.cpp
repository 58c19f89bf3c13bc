// The time axis drawn through the public interface on the processor's
// Vulkan renderer at a content scale of 2 with images made for that scale
// (twice their size in points): every pixel of its buttons, slider, handle
// and tick titles lies inside the strip the chart's layout keeps for it.
// Set VISTRA_PIXEL_TEST_SHOTS to a folder to keep the frames.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "Vistra.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraTimeAxis.h"

namespace timeaxisstrippixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr double kScale = 2;

class Years : public vistra::VistraTimeAxisDataSource {
public:
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis&) override
    {
        return std::vector<std::string>{"2009", "2010", "2011", "2012"};
    }
};

// An opaque magenta image of the given pixel size: no other part of the
// chart draws that colour.
vistra::Image magenta(int32_t width, int32_t height)
{
    vistra::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 255;
        image.pixels[i + 1] = 0;
        image.pixels[i + 2] = 255;
        image.pixels[i + 3] = 255;
    }
    return image;
}

class TimeAxisStripPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    TimeAxisStripPixels() : VistraChartPixelTest(kW, kH, true) {}

    void scaledFrame()
    {
        const double scale = manager->contentScale();
        grafon->setFrame(NRect{{0, 0}, {double(targetWidth()) / scale, double(targetHeight()) / scale}});
        grafon->layout();
        drawFrame();
    }
    // A column chart at content scale 2 whose time axis (shown, titles
    // under the slider) names four years.
    std::shared_ptr<vistra::VistraTimeAxis> chartWithTimeAxis()
    {
        manager->setContentScale(float(kScale));
        scaledFrame();
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(m_columns);
        chart->addSeries(series);
        std::shared_ptr<vistra::VistraTimeAxis> axis = chart->timeAxis();
        axis->setDataSource(m_years);
        axis->setTickTitlesLayout(1);
        axis->setTickTitlesPosition(1);
        axis->setVisible(true);
        return axis;
    }
    // A 22 point play button, the handle of the given size in points and a
    // track 5 points high, each image at twice its size in pixels; the
    // chart's picture once they are drawn.
    std::vector<uint8_t> drawWithImages(vistra::VistraTimeAxis& axis, int32_t handlePoints, const char* shot)
    {
        vistra::VistraTimeAxis::Images images;
        images.playNormal = images.playPushed = images.pauseNormal = images.pausePushed = magenta(44, 44);
        images.handler = magenta(2 * handlePoints, 2 * handlePoints);
        images.slider = magenta(40, 10);
        axis.setImages(images, kScale);
        chart->updateData();
        scaledFrame();
        scaledFrame();
        std::vector<uint8_t> rgba = readRGBA();
        save(rgba, shot);
        return rgba;
    }
    static bool isMagenta(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        return p[0] > 160 && p[1] < 100 && p[2] > 160;
    }

private:
    // The series and the axis hold their data sources weakly.
    std::shared_ptr<vistrachartpixel::NamedColumns> m_columns =
        std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
    std::shared_ptr<Years> m_years = std::make_shared<Years>();
};

TEST_F(TimeAxisStripPixels, ImagesForContentScaleTwoKeepToTheStripTheLayoutGivesTheTimeAxis)
{
    std::shared_ptr<vistra::VistraTimeAxis> axis = chartWithTimeAxis();
    axis->setTickTitlesColor(vistra::Color::rgb(1, 0, 1));
    const std::vector<uint8_t> rgba = drawWithImages(*axis, 16, "time-axis-strip-scale-2");

    ASSERT_NE(grafon->timeAxis(), nullptr);
    const NRect strip = grafon->timeAxis()->frame();
    const int32_t top = kH - int32_t((strip.origin.y + strip.size.height) * kScale);
    const int32_t bottom = kH - int32_t(strip.origin.y * kScale);
    const int32_t left = int32_t(strip.origin.x * kScale);
    const int32_t right = int32_t((strip.origin.x + strip.size.width) * kScale);
    int32_t x0 = kW, x1 = -1, y0 = kH, y1 = -1;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (isMagenta(rgba, x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "the time axis drew nothing";
    EXPECT_GE(y0, top) << "the time axis reaches above its strip";
    EXPECT_LE(y1, bottom) << "the time axis reaches below its strip";
    EXPECT_GE(x0, left);
    EXPECT_LE(x1, right);
    // The play button, the leftmost image, keeps its size in points: 22
    // points, 44 pixels high, not its 44 pixels as points.
    int32_t tallest = 0, run = 0;
    for (int32_t y = 0; y < kH; ++y) {
        run = isMagenta(rgba, x0 + 4, y) ? run + 1 : 0;
        tallest = std::max(tallest, run);
    }
    EXPECT_GE(tallest, int32_t(22 * kScale) - 2);
    EXPECT_LE(tallest, int32_t(22 * kScale) + 2) << "an image drawn at its pixel size in points";
}

// Titles under the slider, as the demo has them (only the first and the
// last, bold 11 points, a bottom margin of 10), stand in the row under the
// buttons and the track: no green pixel of a title on a row that the
// magenta track, ticks, handle or play button reach. The ticks are five
// times the track's height, so a titles row counted from the panel's edge
// past the ticks' length would lift the titles onto the track.
TEST_F(TimeAxisStripPixels, TitlesUnderTheSliderStandClearOfTheTrackAndItsTicks)
{
    std::shared_ptr<vistra::VistraTimeAxis> axis = chartWithTimeAxis();
    axis->setTickTitlesColor(vistra::Color::rgb(0, 0.8, 0));
    axis->setTickColor(vistra::Color::rgb(1, 0, 1));
    axis->setTickTitlesFont(vistra::Font{"sans-serif", 11, true});
    axis->setMargin(vistra::VistraMargin{20, 20, 10, 0});
    // A 20 point handle: ticks 25 points long.
    const std::vector<uint8_t> rgba = drawWithImages(*axis, 20, "time-axis-titles-under-the-slider");

    auto isGreen = [&](int32_t x, int32_t y) {
        const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
        return p[1] > 120 && p[0] + 60 < p[1] && p[2] + 60 < p[1];
    };
    int32_t magentaBottom = -1, greenTop = kH, greenBottom = -1;
    int64_t green = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            if (isMagenta(rgba, x, y))
                magentaBottom = std::max(magentaBottom, y);
            if (isGreen(x, y)) {
                ++green;
                greenTop = std::min(greenTop, y);
                greenBottom = std::max(greenBottom, y);
            }
        }
    ASSERT_GE(magentaBottom, 0) << "the slider drew nothing";
    ASSERT_GT(green, 40) << "no titles drawn";
    EXPECT_GT(greenTop, magentaBottom) << "a title reaches rows " << greenTop << " to " << greenBottom
                                       << ", the track and ticks down to row " << magentaBottom;
    // And the titles stay inside the strip, above its bottom margin.
    const NRect strip = grafon->timeAxis()->frame();
    EXPECT_LE(greenBottom, kH - int32_t(strip.origin.y * kScale));
}

} // namespace timeaxisstrippixeltests
