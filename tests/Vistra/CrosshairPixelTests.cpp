// A crosshair made through the public interface, drawn on the processor's
// Vulkan renderer and read back: nothing before a hair has a colour, then
// one column of the colour through the middle of the plot and none outside
// the plot.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraCartesianSystem.h"
#include "VistraChartPixelSupport.h"
#include "VistraColumnSeries.h"
#include "VistraCrosshair.h"

namespace crosshairpixeltests {

class CrosshairPixels : public vistrachartpixel::VistraChartPixelTest {
protected:
    static constexpr int32_t kShotW = 240;
    static constexpr int32_t kShotH = 180;

    CrosshairPixels() : VistraChartPixelTest(kShotW, kShotH, true) {}
    void releaseChart() override
    {
        crosshair = nullptr;
        series = nullptr;
        source = nullptr;
        VistraChartPixelTest::releaseChart();
    }
    std::vector<uint8_t> render()
    {
        frame();
        frame();
        return readRGBA();
    }
    static bool isMagenta(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        const uint8_t* p = &rgba[(size_t(y) * kShotW + size_t(x)) * 4];
        return p[0] > 240 && p[1] < 15 && p[2] > 240;
    }

    std::shared_ptr<vistrachartpixel::NamedColumns> source;
    std::shared_ptr<vistra::VistraColumnSeries> series;
    std::shared_ptr<vistra::VistraCrosshair> crosshair;
};

} // namespace crosshairpixeltests

using crosshairpixeltests::CrosshairPixels;

TEST_F(CrosshairPixels, AVerticalHairCrossesThePlotAtItsMiddleColumnAndNowhereElse)
{
    frame();
    source = std::make_shared<vistrachartpixel::NamedColumns>("Harvest");
    series = vistra::VistraColumnSeries::create();
    series->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0.2f, 0.4f, 0.6f)));
    series->setDataSource(source);
    chart->addSeries(series);
    chart->updateData();
    render();

    // The x value at the middle of the plot.
    GrafonValueAxis* x = grafon->cartesianSystem()->xAxis();
    const double middle = x->inverseResolveCoordinate(x->m_length / 2);
    crosshair = vistra::VistraCrosshair::crosshair();
    crosshair->xHair()->setValue(middle);
    crosshair->yHair()->setValue(5);
    chart->cartesianSystem()->addCrosshair(crosshair);

    // No colour yet: nothing of it anywhere.
    std::vector<uint8_t> rgba = render();
    int32_t stray = 0;
    for (int32_t y = 0; y < kShotH; ++y)
        for (int32_t c = 0; c < kShotW; ++c)
            stray += isMagenta(rgba, c, y) ? 1 : 0;
    EXPECT_EQ(stray, 0) << "an uncoloured crosshair drew";

    crosshair->xHair()->setColor(vistra::Color::rgb(1, 0, 1));
    rgba = render();
    save(rgba, "crosshair-2d");

    // The plot in pixels, row 0 at the top.
    const NRect plot = grafon->plotRect();
    const int32_t left = int32_t(plot.origin.x), right = int32_t(plot.origin.x + plot.size.width);
    const int32_t bottom = kShotH - int32_t(plot.origin.y), top = kShotH - int32_t(plot.origin.y + plot.size.height);
    ASSERT_GT(right - left, kShotW / 2);
    ASSERT_GT(bottom - top, 40);
    const int32_t centre = (left + right) / 2;

    // Every row well inside the plot has the hair within a pixel of the
    // middle column; no pixel of its colour lies elsewhere.
    int32_t missing = 0, outside = 0;
    for (int32_t y = 0; y < kShotH; ++y) {
        const bool inside = y >= top + 2 && y < bottom - 2;
        bool found = false;
        for (int32_t c = 0; c < kShotW; ++c) {
            if (!isMagenta(rgba, c, y))
                continue;
            const bool onHair = y >= top && y < bottom && std::abs(c - centre) <= 1;
            if (onHair)
                found = true;
            else
                ++outside;
        }
        if (inside && !found)
            ++missing;
    }
    EXPECT_EQ(missing, 0) << "rows of the plot without the hair at column " << centre;
    EXPECT_EQ(outside, 0) << "pixels of the hair's colour away from the middle column or outside the plot";
}
