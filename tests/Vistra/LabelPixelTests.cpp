// The chart's caption set up through the public interface and drawn the
// way an application draws it: one frame of the render manager through the
// chart's trees on the Metal back end, offscreen on the processor's Vulkan
// renderer, read back pixel by pixel.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraCaption.h"
#include "VistraChartPixelSupport.h"

namespace labelpixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
// The caption's background: no colour the chart draws of its own.
constexpr uint8_t kBack[3] = {40, 110, 200};

// The chart as made, without the chart view's blending.
class LabelPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    LabelPixels() : VistraChartPixelTest(kW, kH, false) {}
    // A frame read back with row 0 at the top.
    std::vector<uint8_t> render()
    {
        frame();
        return readRGBA();
    }
    static const uint8_t* pixel(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        return &rgba[(size_t(y) * kW + size_t(x)) * 4];
    }
    static bool isBackground(const uint8_t* p)
    {
        return std::abs(p[0] - kBack[0]) <= 2 && std::abs(p[1] - kBack[1]) <= 2 && std::abs(p[2] - kBack[2]) <= 2;
    }
    static bool isWhite(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }
};

} // namespace labelpixeltests

using namespace labelpixeltests;

// The box of the background colour is the caption's frame: its four
// corners show the brush's colour and the white text shows inside it, away
// from its edges.
TEST_F(LabelPixels, CaptionShowsItsBackgroundBrushAtItsCornersAndItsTextInside)
{
    // The chart is on screen first: its views draw at the main thread's
    // ticks, which walk the trees the render side has taken.
    frame();
    std::shared_ptr<vistra::VistraCaption> caption = chart->caption();
    ASSERT_NE(caption, nullptr);
    caption->setBackground(vistra::VistraSolidColorBrush::create(
        vistra::Color::rgb(kBack[0] / 255.0f, kBack[1] / 255.0f, kBack[2] / 255.0f)));
    caption->setTextColor(vistra::Color::rgb(1, 1, 1));
    caption->setFont(vistra::Font{"sans-serif", 36, true});
    caption->setPadding(vistra::VistraMarginMake(12, 12, 8, 8));
    caption->setText(std::string("Harvest MMXXVI"));
    caption->setVisible(true);
    std::vector<uint8_t> rgba = render();

    int32_t left = kW, right = -1, top = kH, bottom = -1;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            if (isBackground(pixel(rgba, x, y)))
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                bottom = std::max(bottom, y);
    ASSERT_GE(right, 0) << "no pixel of the background colour";
    const NRect frame = vistra::CaptionAccess::caption3D(*caption)->frame();
    EXPECT_NEAR(right - left + 1, frame.size.width, 2) << "the box is as wide as the caption's frame";
    EXPECT_NEAR(bottom - top + 1, frame.size.height, 2) << "the box is as high as the caption's frame";
    EXPECT_LT(top, kH / 3) << "the caption stands at the top";

    for (auto [x, y] :
         {std::pair{left + 1, top + 1}, {right - 1, top + 1}, {left + 1, bottom - 1}, {right - 1, bottom - 1}})
        EXPECT_TRUE(isBackground(pixel(rgba, x, y))) << "corner " << x << ", " << y;

    int64_t white = 0;
    for (int32_t y = top + 4; y <= bottom - 4; ++y)
        for (int32_t x = left + 4; x <= right - 4; ++x)
            white += isWhite(pixel(rgba, x, y));
    const int64_t inside = int64_t(right - left - 7) * (bottom - top - 7);
    EXPECT_GT(white, inside / 50) << "text pixels inside the box";
    EXPECT_LT(white, inside / 2) << "the text does not fill the box";
}
