// OHLC glyphs drawn by the OHLC drawer through the real Metal back end
// (offscreen on the processor's Vulkan renderer), read back pixel by
// pixel: where the colours lie is computed here from the axes, not from
// the drawer's vertices.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonOHLCDrawer.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonSolidDrawer.h"
#include "NColor.h"
#include "NGLModel.h"
#include "OffscreenChartSupport.h"

namespace ohlcpixeltests {

constexpr int32_t kW = 400;
constexpr int32_t kH = 300;

struct Pixel {
    uint8_t r, g, b, a;
};

class OHLCPixels : public offscreenchart::OffscreenDrawerTest<GrafonOHLCDrawer> {
protected:
    OHLCPixels() : OffscreenDrawerTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        placeUnitAxis(0, -0.5, 1.5, 1);
        placeUnitAxis(2, 0, 10, 1);
    }

    // A rising day at x 1 and a falling day at x 2, both from 2 to 8 with
    // open and close at 3 and 7, red when rising and blue when falling,
    // their lines 6 wide.
    void drawRisingAndFallingDay()
    {
        NSmartPtr<GrafonOHLCSeries> series = GrafonOHLCSeries::OHLCSeries();
        series->setPositiveColor(NColor::colorWithRGBA(255, 0, 0, 255));
        series->setNegativeColor(NColor::colorWithRGBA(0, 0, 255, 255));
        series->setBorderThickness(6);
        chart->addSeries(series);
        series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(1, 2, 3, 7, 8)));
        series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(2, 2, 7, 3, 8)));
        drawer = chart->getDrawerOfType<GrafonOHLCDrawer>(false, false, false, 0);
        drawer->addSeries(series);
        chart->updateData();
    }
};

// The rising day's bar and ticks show the positive colour, the falling
// day's the negative one, and the space between them the background.
TEST_F(OHLCPixels, ARisingAndAFallingDayTakeTheirColours)
{
    drawRisingAndFallingDay();
    std::vector<Pixel> pixels = renderUnitSquare<Pixel>();
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };
    auto isRed = [](Pixel p) { return p.r == 255 && p.g == 0 && p.b == 0; };
    auto isBlue = [](Pixel p) { return p.r == 0 && p.g == 0 && p.b == 255; };
    auto isBackground = [](Pixel p) { return p.r == 0 && p.g == 0 && p.b == 0; };

    // The bars, from just above low to just below high.
    for (int32_t y = pixelY(2) + 2; y <= pixelY(8) - 2; ++y) {
        EXPECT_TRUE(isRed(at(pixelX(1), y))) << "row " << y;
        EXPECT_TRUE(isBlue(at(pixelX(2), y))) << "row " << y;
    }
    // The ticks: open left of the bar, close right of it, each 0.7 x 0.5 x
    // 0.7 of the X cell long; probed halfway.
    const double tick = 0.7 * 0.5 * 0.7 * chart->cartesianSystem()->valueAxisForKind(0)->resolveCellStep() * kW;
    ASSERT_GT(tick, 12);
    const int32_t reach = int32_t(tick / 2);
    ASSERT_GT(pixelX(1) - reach, 0);
    ASSERT_LT(pixelX(2) + reach, kW);
    ASSERT_LT(pixelY(9), kH);
    EXPECT_TRUE(isRed(at(pixelX(1) - reach, pixelY(3))));
    EXPECT_TRUE(isRed(at(pixelX(1) + reach, pixelY(7))));
    EXPECT_TRUE(isBlue(at(pixelX(2) - reach, pixelY(7))));
    EXPECT_TRUE(isBlue(at(pixelX(2) + reach, pixelY(3))));
    // No tick on the other side, nothing above high or between the days.
    EXPECT_TRUE(isBackground(at(pixelX(1) - reach, pixelY(7))));
    EXPECT_TRUE(isBackground(at(pixelX(1) + reach, pixelY(3))));
    EXPECT_TRUE(isBackground(at(pixelX(1), pixelY(9))));
    EXPECT_TRUE(isBackground(at(pixelX(1.5), pixelY(5))));
}

// The glyphs' lines are drawn from their buffers alone, and an update of
// the same data draws them the same.
TEST_F(OHLCPixels, GlyphsAreDrawnFromTheirBuffersAloneAndAnUpdateDrawsThemTheSame)
{
    drawRisingAndFallingDay();
    expectAnUpdateDrawsFromBuffersTheSame(renderUnitSquare<Pixel>());
}

} // namespace ohlcpixeltests
