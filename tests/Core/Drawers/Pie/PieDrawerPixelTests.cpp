// Pies drawn by the pie drawer through the real Metal back end (offscreen on
// the processor's Vulkan renderer) and read back pixel by pixel: where each
// slice's colour lies is computed here from the values' shares of the
// turn, not from the drawer's vertices.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonPieDrawer.h"
#include "GrafonPieSeries.h"
#include "GrafonSeriesSettings.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace piepixeltests {

constexpr int32_t kSide = 256;
// The scene from -kExtent to kExtent fills the target both ways.
constexpr double kExtent = 1.1;

struct Pixel {
    uint8_t r, g, b, a;
};

class PiePixels : public offscreenchart::OffscreenChartTest {
protected:
    PiePixels() : OffscreenChartTest(kSide, kSide) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        series = nullptr;
        chart = nullptr;
    }
    // One pie series of these values in ring 0, each slice its colour.
    void addPie(const std::vector<double>& values, const std::vector<NSmartPtr<NColor>>& colors)
    {
        series = GrafonPieSeries::pieSeries();
        chart->addSeries(series);
        for (size_t i = 0; i < values.size(); ++i) {
            NSmartPtr<GrafonPointState> state = GrafonPointState::pointStateWithCircleAndValue(0, values[i]);
            state->setBrush(NWSolidColorBrush::solidColorBrush(colors[i]));
            series->addPoint(GrafonPoint::pointWithState(state));
        }
        drawer = chart->getDrawerOfType<GrafonPieDrawer>(false, false, false, 0);
        drawer->addSeries(series);
    }
    // Builds, then draws the drawer turned to face the viewer as the
    // chart's 2D layout turns it, and reads the frame back bottom row first.
    std::vector<Pixel> render(bool picking = false)
    {
        drawer->setTransform(NTransform::makeRotationX(-1.57077f));
        // The turned pie lies at depth about 0: the depth range keeps it
        // inside the clip volume of either convention (-1..1 and 0..1).
        const NTransform projection = NTransform::makeOrtho(-kExtent, kExtent, -kExtent, kExtent, -10, 1);
        drawAlone({drawer}, projection, picking ? std::array<float, 4>{1, 1, 1, 1} : std::array<float, 4>{0, 0, 0, 1},
                  picking);
        return readBottomUp<Pixel>();
    }
    // The pixel at radius r and angle a of the turn: turned to the viewer
    // under this projection (y up), the slices run anticlockwise from the
    // right.
    static const Pixel& at(const std::vector<Pixel>& pixels, double r, double a)
    {
        const double x = r * std::cos(a), y = r * std::sin(a);
        const int32_t px = int32_t((x + kExtent) / (2 * kExtent) * kSide);
        const int32_t py = int32_t((y + kExtent) / (2 * kExtent) * kSide);
        return pixels[size_t(py) * kSide + size_t(px)];
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonPieSeries> series;
    NSmartPtr<GrafonPieDrawer> drawer;
};

const std::vector<NSmartPtr<NColor>>& rgb()
{
    static const std::vector<NSmartPtr<NColor>> colors = {NColor::colorWithRGBA(255, 0, 0, 255),
                                                          NColor::colorWithRGBA(0, 255, 0, 255),
                                                          NColor::colorWithRGBA(0, 0, 255, 255)};
    return colors;
}

TEST_F(PiePixels, EachSliceCoversItsShareOfTheDisc)
{
    chart->seriesSettings<GrafonPieSeriesSettings>()->holeRatio = 0;
    addPie({1, 1, 2}, rgb());
    chart->updateData();
    std::vector<Pixel> pixels = render();

    // Each slice's colour along its middle, and nothing outside the rim.
    const double middles[3] = {M_PI / 4, 3 * M_PI / 4, 3 * M_PI / 2};
    for (int s = 0; s < 3; ++s)
        for (double r : {0.2, 0.6, 0.95}) {
            const Pixel& p = at(pixels, r, middles[s]);
            EXPECT_EQ(p.r, s == 0 ? 255 : 0) << "slice " << s << " r " << r;
            EXPECT_EQ(p.g, s == 1 ? 255 : 0) << "slice " << s << " r " << r;
            EXPECT_EQ(p.b, s == 2 ? 255 : 0) << "slice " << s << " r " << r;
        }
    const Pixel& outside = at(pixels, 1.05, 1.0);
    EXPECT_EQ(outside.r + outside.g + outside.b, 0);

    uint64_t disc = 0, largest = 0;
    for (const Pixel& p : pixels) {
        disc += (p.r | p.g | p.b) != 0 ? 1 : 0;
        largest += (p.b == 255 && p.r == 0 && p.g == 0) ? 1 : 0;
    }
    const double disc0 = M_PI * (kSide / (2 * kExtent)) * (kSide / (2 * kExtent));
    EXPECT_NEAR(double(disc), disc0, 0.02 * disc0);
    EXPECT_NEAR(double(largest) / double(disc), 0.5, 0.02);
}

TEST_F(PiePixels, ADoughnutLeavesItsHoleEmpty)
{
    chart->seriesSettings<GrafonPieSeriesSettings>()->holeRatio = 0.5f;
    addPie({1, 1, 2}, rgb());
    chart->updateData();
    std::vector<Pixel> pixels = render();
    for (double a : {0.3, 2.0, 4.0}) {
        for (double r : {0.0, 0.25, 0.45}) {
            const Pixel& p = at(pixels, r, a);
            EXPECT_EQ(p.r + p.g + p.b, 0) << "hole at r " << r << " a " << a;
        }
        const Pixel& ring = at(pixels, 0.75, a);
        EXPECT_NE(ring.r + ring.g + ring.b, 0) << "ring at a " << a;
    }
}

TEST_F(PiePixels, APickAtEachSliceNamesItsPoint)
{
    addPie({1, 1, 2}, rgb());
    chart->updateData();
    render();
    std::vector<Pixel> picked = render(true);
    const double middles[3] = {M_PI / 4, 3 * M_PI / 4, 3 * M_PI / 2};
    for (uint64_t s = 0; s < 3; ++s) {
        const Pixel& p = at(picked, 0.6, middles[s]);
        const unsigned char pixel[4] = {p.r, p.g, p.b, 255};
        unsigned int key = 0;
        EXPECT_EQ(manager->objectFromLookupColorTable(pixel, key), drawer.get()) << s;
        EXPECT_EQ(drawer->findPointForLookupColorKey(key), series->points()->objectAtIndexNR(s)) << s;
    }
}

} // namespace piepixeltests
