// Candles drawn by the candlestick drawer through the real Metal back end
// (offscreen on the processor's Vulkan renderer), flat and in 3D, read back
// pixel by pixel: where bodies, shadows and background lie is computed here
// from the axes and the fill ratio, not from the drawer's vertices.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSolidDrawer.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLModel.h"
#include "NGLShaderRepo.h"
#include "OffscreenChartSupport.h"

namespace candlestickpixeltests {

constexpr int32_t kW = 400;
constexpr int32_t kH = 300;

struct Pixel {
    uint8_t r, g, b, a;
};

bool isBackground(Pixel p) { return p.r == 0 && p.g == 0 && p.b == 0; }
// The channel well above both others: a lit face keeps its hue.
bool leads(Pixel p, int channel)
{
    const int c[3] = {p.r, p.g, p.b};
    return c[channel] > 40 && c[channel] > c[(channel + 1) % 3] + 30 && c[channel] > c[(channel + 2) % 3] + 30;
}
constexpr int kRed = 0, kGreen = 1, kBlue = 2;

class CandlestickPixels : public offscreenchart::OffscreenDrawerTest<GrafonCandlestickDrawer> {
protected:
    CandlestickPixels() : OffscreenDrawerTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
        if (!manager->shaderRepo()->effectForKey(28))
            GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        placeUnitAxis(0, -0.5, 1.5, 1);
        placeUnitAxis(2, 0, 10, 1);
        placeUnitAxis(4, -0.5, 1.5, 1);
    }
    // A rising day at x 1 (red body, green shadows) and a falling day at
    // x 2 (blue body, yellow shadows), both from 2 to 8 with open and close
    // at 3 and 7, drawn alone on black.
    std::vector<Pixel> drawTwoDays(bool in3D)
    {
        chart->setDrawIn3D(in3D);
        NSmartPtr<GrafonCandlestickSeries> series = GrafonCandlestickSeries::candlestickSeries();
        series->setPositiveColor(NColor::colorWithRGBA(255, 0, 0, 255));
        series->setPositiveBorderColor(NColor::colorWithRGBA(0, 255, 0, 255));
        series->setNegativeColor(NColor::colorWithRGBA(0, 0, 255, 255));
        series->setNegativeBorderColor(NColor::colorWithRGBA(255, 255, 0, 255));
        series->setBorderThickness(6);
        chart->addSeries(series);
        series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(1, 2, 3, 7, 8)));
        series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(2, 2, 7, 3, 8)));
        drawer = chart->getDrawerOfType<GrafonCandlestickDrawer>(false, false, false, 0);
        drawer->addSeries(series);
        chart->updateData();
        return renderUnitSquare<Pixel>();
    }
    // The body's half width in pixels: in 2D fill ratio x cell x 0.5 x fill
    // ratio for one series, in 3D fill ratio x cell x 0.5.
    double halfWidth(bool in3D) const
    {
        const double ratio = chart->seriesSettings<GrafonCandlestickSeriesSettings>()->fillRatio;
        const double cell = chart->cartesianSystem()->valueAxisForKind(0)->resolveCellStep() * kW;
        return ratio * cell * 0.5 * (in3D ? 1 : ratio);
    }
    // The two days drawn, then drawn again after an update of the same
    // data: the same picture, from buffers alone both times.
    void expectAnUpdateDrawsTheSame(bool in3D) { expectAnUpdateDrawsFromBuffersTheSame(drawTwoDays(in3D)); }
    Pixel at(const std::vector<Pixel>& pixels, int32_t x, int32_t y) const
    {
        return pixels[size_t(y) * kW + size_t(x)];
    }
};

} // namespace candlestickpixeltests

using namespace candlestickpixeltests;

// Flat candles: each body fills open to close across its width in the
// day's own colour, each shadow runs from the body to high and to low in
// the day's line colour, and nothing lies beside the bodies, above high,
// below low or between the days.
TEST_F(CandlestickPixels, FlatCandlesFillTheirBodiesAndShadowsInTheDaysColours)
{
    std::vector<Pixel> pixels = drawTwoDays(false);
    const double half = halfWidth(false);
    ASSERT_GT(half, 12);
    const int32_t inside = int32_t(half * 0.8), outside = int32_t(half * 1.2);
    ASSERT_LT(pixelX(1) + outside, pixelX(2) - outside);
    for (int32_t y = pixelY(3) + 2; y <= pixelY(7) - 2; y += 5)
        for (int32_t dx : {-inside, 0, inside}) {
            const Pixel red = at(pixels, pixelX(1) + dx, y), blue = at(pixels, pixelX(2) + dx, y);
            EXPECT_TRUE(red.r == 255 && red.g == 0 && red.b == 0) << dx << "," << y;
            EXPECT_TRUE(blue.r == 0 && blue.g == 0 && blue.b == 255) << dx << "," << y;
        }
    for (double price : {2.5, 7.5}) {
        EXPECT_TRUE(leads(at(pixels, pixelX(1), pixelY(price)), kGreen)) << price;
        const Pixel yellow = at(pixels, pixelX(2), pixelY(price));
        EXPECT_TRUE(yellow.r > 200 && yellow.g > 200 && yellow.b < 60) << price;
        // A shadow is a line, not a body: beside it the background.
        EXPECT_TRUE(isBackground(at(pixels, pixelX(1) + inside, pixelY(price)))) << price;
        EXPECT_TRUE(isBackground(at(pixels, pixelX(2) - inside, pixelY(price)))) << price;
    }
    for (int32_t x : {pixelX(1), pixelX(2)}) {
        EXPECT_TRUE(isBackground(at(pixels, x, pixelY(9))));
        EXPECT_TRUE(isBackground(at(pixels, x, pixelY(1))));
        EXPECT_TRUE(isBackground(at(pixels, x - outside, pixelY(5))));
        EXPECT_TRUE(isBackground(at(pixels, x + outside, pixelY(5))));
    }
    EXPECT_TRUE(isBackground(at(pixels, pixelX(1.5), pixelY(5))));
}

// Bodies and shadows, flat or cylinders, are drawn from their buffers
// alone, and an update of the same data draws them the same.
TEST_F(CandlestickPixels, FlatCandlesAreDrawnFromTheirBuffersAloneAndAnUpdateDrawsThemTheSame)
{
    expectAnUpdateDrawsTheSame(false);
}

TEST_F(CandlestickPixels, CylindersAreDrawnFromTheirBuffersAloneAndAnUpdateDrawsThemTheSame)
{
    expectAnUpdateDrawsTheSame(true);
}

// Candles in 3D, seen from the front: each cylinder shows its day's hue
// (lit) between open and close across its width, the shadows their line
// hue between the body and the ends, and the background shows beside the
// cylinders, above high and between the days.
TEST_F(CandlestickPixels, CylindersShowTheirDaysHueSeenFromTheFront)
{
    std::vector<Pixel> pixels = drawTwoDays(true);
    const double half = halfWidth(true);
    ASSERT_GT(half, 15);
    const int32_t inside = int32_t(half * 0.6), outside = int32_t(half * 1.2);
    ASSERT_LT(pixelX(1) + outside, pixelX(2) - outside);
    for (double price : {3.5, 5.0, 6.5})
        for (int32_t dx : {-inside, 0, inside}) {
            EXPECT_TRUE(leads(at(pixels, pixelX(1) + dx, pixelY(price)), kRed)) << dx << "," << price;
            EXPECT_TRUE(leads(at(pixels, pixelX(2) + dx, pixelY(price)), kBlue)) << dx << "," << price;
        }
    for (double price : {2.5, 7.5}) {
        EXPECT_TRUE(leads(at(pixels, pixelX(1), pixelY(price)), kGreen)) << price;
        const Pixel yellow = at(pixels, pixelX(2), pixelY(price));
        EXPECT_TRUE(yellow.r > 40 && yellow.g > 40 && yellow.b + 30 < std::min(yellow.r, yellow.g)) << price;
        EXPECT_TRUE(isBackground(at(pixels, pixelX(1) + outside, pixelY(price)))) << price;
    }
    for (int32_t x : {pixelX(1), pixelX(2)}) {
        EXPECT_TRUE(isBackground(at(pixels, x, pixelY(9))));
        EXPECT_TRUE(isBackground(at(pixels, x - outside, pixelY(5))));
        EXPECT_TRUE(isBackground(at(pixels, x + outside, pixelY(5))));
    }
    EXPECT_TRUE(isBackground(at(pixels, pixelX(1.5), pixelY(5))));
}
