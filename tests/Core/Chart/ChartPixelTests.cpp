// A column chart drawn the way an application draws it: series through the
// chart's data road, the chart's layout over its own frame, and one frame
// of the render manager through the chart's trees (viewport, zoomers,
// drawers) on the Metal back end, offscreen on the processor's Vulkan
// renderer. The pixels read back must show each series' colour.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnSeries.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace chartpixeltests {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;

// values[series][category]
const double kValues[3][3] = {{3, 6, 9}, {5, 8, 4}, {7, 2, 6}};

struct SeriesColour {
    uint8_t r, g, b;
};
// Pure primaries: lighting in 3D darkens a face, so a pixel counts as a
// series' when its own channel leads the other two clearly.
const SeriesColour kColours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

class ChartPixels : public offscreenchart::OffscreenChartTest {
protected:
    ChartPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override { chart = nullptr; }
    // Three column series of three points each, through the data road.
    void addThreeColumnSeries()
    {
        for (int s = 0; s < 3; ++s) {
            NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
            NSmartPtr<NColor> colour = NColor::colorWithRGBA(kColours[s].r, kColours[s].g, kColours[s].b, 255);
            series->setBrush(NWSolidColorBrush::solidColorBrush(colour));
            for (int i = 0; i < 3; ++i)
                series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), kValues[s][i])));
            chart->addSeries(series);
        }
        chart->updateData();
    }
    // One frame of the render manager, read back with row 0 at the top.
    std::vector<uint8_t> renderChart()
    {
        chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        chart->layout();
        drawFrame();
        return readRGBA();
    }
    // Pixels whose channel `c` leads the other two by more than 60, and the
    // mean column of those pixels.
    static int64_t countLeading(const std::vector<uint8_t>& rgba, int c, double* meanX)
    {
        int64_t count = 0;
        double sumX = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
                const int own = p[c], a = p[(c + 1) % 3], b = p[(c + 2) % 3];
                if (own > a + 60 && own > b + 60)
                    ++count, sumX += x;
            }
        if (meanX)
            *meanX = count ? sumX / double(count) : -1;
        return count;
    }

    // Where a series' colour lies inside a band of pixel columns: its
    // left and right columns and its top and bottom rows (row 0 at the
    // top); left is -1 when the colour is absent.
    struct Extent {
        int32_t left = -1, right = -1, top = -1, bottom = -1;
    };
    static Extent extentIn(const std::vector<uint8_t>& rgba, int c, int32_t from, int32_t to)
    {
        Extent e;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = from; x < to; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
                const int own = p[c], a = p[(c + 1) % 3], b = p[(c + 2) % 3];
                if (!(own > a + 60 && own > b + 60))
                    continue;
                if (e.left < 0) {
                    e = Extent{x, x, y, y};
                    continue;
                }
                e.left = std::min(e.left, x), e.right = std::max(e.right, x);
                e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            }
        return e;
    }

    NSmartPtr<Grafon> chart;
};

// Each series draws a visible share of the frame in its colour; the three
// series of a category stand side by side, red left of green left of blue,
// so their colours' mean columns keep that order across the plot.
TEST_F(ChartPixels, ColumnsOfEverySeriesShowThroughTheChartsTreesIn2DAnd3D)
{
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        if (in3D) {
            // The mode takes effect at the next layout; the drawers build
            // their 3D bodies only in an update made in 3D.
            chart->setDrawIn3D(true);
            chart->updateData();
        } else {
            addThreeColumnSeries();
        }
        std::vector<uint8_t> rgba = renderChart();
        double meanX[3] = {};
        for (int c = 0; c < 3; ++c) {
            const int64_t count = countLeading(rgba, c, &meanX[c]);
            EXPECT_GT(count, int64_t(kW) * kH / 200) << "series " << c << " colour";
            EXPECT_GT(meanX[c], kW * 0.1) << c;
            EXPECT_LT(meanX[c], kW * 0.9) << c;
        }
    }
}

// In 2D the categories split the plot in three equal bands; in each band
// the three series' columns stand side by side in series order on one
// baseline, and their heights keep the ratios of their values.
TEST_F(ChartPixels, ColumnsIn2DStandSideBySideOnOneBaselineWithHeightsInTheRatiosOfTheirValues)
{
    addThreeColumnSeries();
    std::vector<uint8_t> rgba = renderChart();
    // Pixels per unit of value, from the tallest column.
    const Extent tallest = extentIn(rgba, 0, 2 * kW / 3, kW);
    ASSERT_GE(tallest.left, 0);
    const double perUnit = double(tallest.bottom - tallest.top + 1) / kValues[0][2];
    EXPECT_GT(perUnit * 9, kH / 2) << "the tallest column takes most of the height";
    for (int category = 0; category < 3; ++category) {
        SCOPED_TRACE(category);
        const int32_t from = category * kW / 3, to = (category + 1) * kW / 3;
        Extent previous;
        for (int s = 0; s < 3; ++s) {
            const Extent e = extentIn(rgba, s, from, to);
            ASSERT_GE(e.left, 0) << "series " << s;
            EXPECT_EQ(e.bottom, tallest.bottom) << "series " << s << " on the baseline";
            EXPECT_NEAR(e.bottom - e.top + 1, kValues[s][category] * perUnit, 2.0) << "series " << s;
            EXPECT_GT(e.right - e.left + 1, kW / 60) << "series " << s << " width";
            if (s > 0) {
                EXPECT_NEAR(e.left, previous.right + 1, 1) << "series " << s << " follows series " << s - 1;
            }
            previous = e;
        }
    }
}

} // namespace chartpixeltests
