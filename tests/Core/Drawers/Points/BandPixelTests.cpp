// A band drawn by the band drawer through the real Metal back end
// (offscreen on the processor's Vulkan renderer), read back pixel by
// pixel: where the colours lie is computed here from the axes, not from
// the drawer's vertices.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonBandDrawer.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "NColor.h"
#include "OffscreenChartSupport.h"

namespace bandpixeltests {

constexpr int32_t kW = 400;
constexpr int32_t kH = 300;

struct BandPixel {
    uint8_t r, g, b, a;
};

class BandPixels : public offscreenchart::OffscreenDrawerTest<GrafonBandDrawer> {
protected:
    BandPixels() : OffscreenDrawerTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        placeUnitAxis(0, -0.5, 1.5, 1);
        placeUnitAxis(2, 0, 10, 1);
    }
    std::vector<BandPixel> render() { return renderUnitSquare<BandPixel>(); }
};

// High 9 over low 1 at x 0, low 9 over high 1 at x 1: the lines cross at
// x 0.5, value 5. Along the row of value 5 the band is red left of the
// crossing and blue right of it; above the high line and below the low
// line the background shows.
TEST_F(BandPixels, ACrossingBandIsPositiveLeftAndNegativeRightOfTheCrossing)
{
    NSmartPtr<GrafonBandSeries> series = GrafonBandSeries::bandSeries();
    series->setPositiveColor(NColor::colorWithRGBA(255, 0, 0, 255));
    series->setNegativeColor(NColor::colorWithRGBA(0, 0, 255, 255));
    chart->addSeries(series);
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(0, 1, 9)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToX(1, 9, 1)));
    drawer = chart->getDrawerOfType<GrafonBandDrawer>(false, false, false, 0);
    drawer->addSeries(series);
    chart->updateData();
    std::vector<BandPixel> pixels = render();

    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };
    const int32_t crossing = pixelX(0.5), row = pixelY(5);
    const int32_t left = pixelX(0), right = pixelX(1);
    ASSERT_GT(crossing - left, 20);
    int64_t red = 0, blue = 0;
    for (int32_t x = left + 2; x <= right - 2; ++x) {
        if (std::abs(x - crossing) <= 2)
            continue;
        const BandPixel p = at(x, row);
        if (x < crossing) {
            EXPECT_TRUE(p.r == 255 && p.g == 0 && p.b == 0) << "column " << x;
            ++red;
        } else {
            EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 255) << "column " << x;
            ++blue;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    // Outside the band at a quarter: above value 7 and below value 3.
    const int32_t quarter = pixelX(0.25);
    for (int32_t y : {pixelY(7) + 3, pixelY(3) - 3}) {
        const BandPixel p = at(quarter, y);
        EXPECT_TRUE(p.r == 0 && p.g == 0 && p.b == 0) << "row " << y;
    }
    const BandPixel inside = at(quarter, pixelY(6));
    EXPECT_EQ(inside.r, 255);
}

} // namespace bandpixeltests
