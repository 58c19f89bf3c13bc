// A sequence segment drawn by the sequence drawer through the real Metal
// back end (offscreen on the processor's Vulkan renderer), read back pixel
// by pixel: where the colour lies is computed here from the axes, not from
// the drawer's vertices.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonSequenceDrawer.h"
#include "GrafonSequenceSeries.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace sequencepixeltests {

constexpr int32_t kW = 400;
constexpr int32_t kH = 300;

struct Pixel {
    uint8_t r, g, b, a;
};

class SequencePixels : public offscreenchart::OffscreenDrawerTest<GrafonSequenceDrawer> {
protected:
    SequencePixels() : OffscreenDrawerTest(kW, kH) {}
    double coordinate(GrafonValueAxisKind kind, double value) const
    {
        return chart->cartesianSystem()->valueAxisForKind(kind)->resolveCoordinate(value);
    }
};

// A green segment on row 1 from 2 to 6: green inside, background left and
// right of its ends and above and below its half height.
TEST_F(SequencePixels, ASegmentCoversItsRowFromOpenToClose)
{
    NSmartPtr<GrafonSequenceSeries> series = GrafonSequenceSeries::sequenceSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 255, 0, 255)));
    chart->addSeries(series);
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(0, 1, 3)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(1, 2, 6)));
    series->addPoint(GrafonPoint::pointWithState(GrafonExtendedPointState::pointStateAlignedToY(2, 5, 8)));
    drawer = chart->getDrawerOfType<GrafonSequenceDrawer>(false, false, false, 0);
    drawer->addSeries(series);
    chart->updateData();
    // The axes as a layout would place them, and the drawer rebuilt on them.
    placeAxis(chart->cartesianSystem()->valueAxisForKind(0), 0, 10, 1, 1, 0.5);
    placeAxis(chart->cartesianSystem()->valueAxisForKind(2), -0.5, 2.5, 1, 1, 0);
    drawer->updateData();
    std::vector<Pixel> pixels = renderUnitSquare<Pixel>();

    const double x0 = coordinate(0, 2), x1 = coordinate(0, 6), row = coordinate(2, 1);
    const double h = 0.5 * 0.7 * chart->cartesianSystem()->valueAxisForKind(2)->resolveCellStep();
    auto px = [](double x) { return int32_t(std::lround(x * kW)); };
    auto py = [](double y) { return int32_t(std::lround(y * kH)); };
    ASSERT_GT(px(x1) - px(x0), 20);
    ASSERT_GT(py(h), 4);
    ASSERT_GT(px(x0), 3);
    ASSERT_LT(px(x1), kW - 3);
    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };
    auto isGreen = [](Pixel p) { return p.r == 0 && p.g == 255 && p.b == 0; };
    auto isBackground = [](Pixel p) { return p.r == 0 && p.g == 0 && p.b == 0; };
    for (int32_t x = px(x0) + 2; x <= px(x1) - 2; x += 3) {
        EXPECT_TRUE(isGreen(at(x, py(row)))) << "column " << x;
        EXPECT_TRUE(isGreen(at(x, py(row + h) - 2))) << "column " << x;
        EXPECT_TRUE(isGreen(at(x, py(row - h) + 2))) << "column " << x;
    }
    // Between the rows, where no segment reaches.
    EXPECT_TRUE(isBackground(at(px((x0 + x1) / 2), py(row + h) + 2)));
    EXPECT_TRUE(isBackground(at(px((x0 + x1) / 2), py(row - h) - 2)));
    // Past the ends on its own row.
    EXPECT_TRUE(isBackground(at(px(x0) - 3, py(row))));
    EXPECT_TRUE(isBackground(at(px(x1) + 3, py(row))));
}

} // namespace sequencepixeltests
