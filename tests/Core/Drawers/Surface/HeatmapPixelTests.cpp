// A heatmap drawn by the heatmap drawer through the real Metal back end
// (offscreen on the processor's Vulkan renderer) and read back pixel by
// pixel: a left-to-right ramp of values through a two-colour scale shows
// the first colour at the left edge and the second at the right.
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonHeatmapDrawer.h"
#include "GrafonSurfaceSeries.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "OffscreenChartSupport.h"

namespace heatmappixeltests {

constexpr int32_t kW = 256;
constexpr int32_t kH = 128;

struct RGBA {
    uint8_t r, g, b, a;
};

class HeatmapPixels : public offscreenchart::OffscreenChartTest {
protected:
    HeatmapPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        // Two cells on each axis, at 0 and 1, over the unit square.
        for (GrafonValueAxisKind kind : {0, 2}) {
            GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
            axis->m_min = 0;
            axis->m_max = 1;
            axis->m_length = 1;
            axis->m_hasOffset = false;
            axis->m_cellMin = 0;
            axis->m_cellStep = 1;
            axis->m_cellMax = 1;
            axis->m_cellCount = 2;
        }
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }
    // The frame read back with row 0 at the top.
    std::vector<RGBA> render()
    {
        drawAlone({drawer}, NTransform::makeOrtho(0, 1, 0, 1, -10, 1), {0, 0, 0, 1});
        return readTopDown<RGBA>();
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonHeatmapDrawer> drawer;
};

TEST_F(HeatmapPixels, ARampThroughATwoColourScaleRunsFromTheFirstColourToTheSecond)
{
    NSmartPtr<GrafonHeatmapSeries> series = GrafonHeatmapSeries::heatmapSeries();
    NSmartPtr<NMutableArray> brushes = NMutableArray::mutableArray();
    brushes->addObject(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    brushes->addObject(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 0, 255, 255)));
    NSmartPtr<NMutableArray> bounds = NMutableArray::mutableArray();
    bounds->addObject(NNumber::numberWithDouble(0.5));
    NSmartPtr<NWBrushScale> scale = NWBrushScale::brushScale(brushes, bounds);
    scale->setIsGradient(false);
    series->setScale(scale);
    chart->addSeries(series);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithXYValue(c, r, c)));
    drawer = chart->getDrawerOfType<GrafonHeatmapDrawer>(false, false, false, 0);
    drawer->addSeries(series);
    chart->dataProcessor()->prepareData();
    drawer->updateData();
    std::vector<RGBA> pixels = render();

    for (int32_t y : {4, kH / 2, kH - 5}) {
        const RGBA left = pixels[size_t(y) * kW + 2];
        const RGBA right = pixels[size_t(y) * kW + size_t(kW - 3)];
        EXPECT_TRUE(left.r == 255 && left.g == 0 && left.b == 0)
            << "row " << y << " left " << int(left.r) << "," << int(left.g) << "," << int(left.b);
        EXPECT_TRUE(right.r == 0 && right.g == 0 && right.b == 255)
            << "row " << y << " right " << int(right.r) << "," << int(right.g) << "," << int(right.b);
    }
}

} // namespace heatmappixeltests
