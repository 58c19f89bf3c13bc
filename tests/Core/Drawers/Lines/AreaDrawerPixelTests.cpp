// Areas and radars drawn through the real Metal back end (offscreen on the
// processor's Vulkan renderer), read back pixel by pixel: where the fill
// lies is computed here from the axes and the target's size, or, for the
// radar, from the geometry of a regular polygon, not from the drawers'
// vertices.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Grafon.h"
#include "GrafonAreaDrawer.h"
#include "GrafonAreaSeries.h"
#include "GrafonCartesianSystem.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonPolarSystem.h"
#include "GrafonRadarDrawer.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLModel.h"
#include "NGLShaderRepo.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace areapixeltests {

constexpr int32_t kSide = 512;

struct Pixel {
    uint8_t r, g, b, a;
};

class AreaPixels : public offscreenchart::OffscreenDrawerTest<GrafonSolidDrawer> {
protected:
    AreaPixels() : OffscreenDrawerTest(kSide, kSide) {}
    // The engine's and the chart's effects, which the 3D fills use.
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
        if (!manager->shaderRepo()->effectForKey(28))
            GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
    }
    // Cells of 1 from min.
    static void placeAxis(GrafonValueAxis* axis, double min, double max, double length)
    {
        OffscreenChartTest::placeAxis(axis, min, max, length, 1, min);
    }
    // Prepares and draws the drawer under the orthographic projection of
    // (left, right, bottom, top) onto the whole target, and reads the
    // frame back, bottom row first.
    std::vector<Pixel> render(double left, double right, double bottom, double top)
    {
        drawAlone({drawer}, NTransform::makeOrtho(left, right, bottom, top, -10, 10), {0, 0, 77.0f / 255, 1});
        return readBottomUp<Pixel>();
    }
    static bool isRed(const Pixel& p) { return p.r == 255 && p.g == 0 && p.b == 0; }
    static bool isBackground(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 77; }
};

} // namespace areapixeltests

using areapixeltests::AreaPixels;

TEST_F(AreaPixels, AConstantAreaFillsItsRectangleAndNothingAboveIt)
{
    // X from 0 to 1 and Y from 0 to 2, each one scene unit long: the area
    // of value 1 fills the lower half of the target.
    GrafonCartesianSystem* system = chart->cartesianSystem();
    placeAxis(system->valueAxisForKind(0), 0, 1, 1);
    placeAxis(system->valueAxisForKind(2), 0, 2, 1);
    NSmartPtr<GrafonAreaSeries> series = GrafonAreaSeries::areaSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    chart->addSeries(series);
    for (double x : {0.0, 0.5, 1.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 1)));
    NSmartPtr<GrafonAreaDrawer> area = chart->getDrawerOfType<GrafonAreaDrawer>(false, false, false, 0);
    area->addSeries(series);
    drawer = area;
    area->updateData();
    // The scene's unit square is the whole target.
    std::vector<areapixeltests::Pixel> pixels = render(0, 1, 0, 1);
    const int32_t top = int32_t(std::lround(system->valueAxisForKind(2)->resolveCoordinate(1) * areapixeltests::kSide));
    ASSERT_GT(top, 10);
    ASSERT_LT(top, areapixeltests::kSide - 10);
    int64_t red = 0, background = 0, wrong = 0;
    for (int32_t y = 0; y < areapixeltests::kSide; ++y)
        for (int32_t x = 0; x < areapixeltests::kSide; ++x) {
            if (y == top || y == top - 1)
                continue;
            const areapixeltests::Pixel& p = pixels[size_t(y) * areapixeltests::kSide + size_t(x)];
            if (y < top)
                ++red, wrong += isRed(p) ? 0 : 1;
            else
                ++background, wrong += isBackground(p) ? 0 : 1;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(background, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(AreaPixels, ARadarOfEqualValuesIsARegularPolygon)
{
    // Six points of value 1 on azimuths 0..5 (of 6), the radius axis from
    // 0 to 1 over 0.8 of the unit circle.
    constexpr int kCorners = 6;
    GrafonPolarSystem* polar = chart->polarSystem();
    ASSERT_NE(polar, nullptr);
    placeAxis(polar->azimuthAxis(), 0, kCorners, 1);
    placeAxis(polar->radiusAxis(), 0, 1, 0.8);
    NSmartPtr<GrafonRadarSeries> series = GrafonRadarSeries::radarSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    chart->addSeries(series);
    for (int k = 0; k < kCorners; ++k)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(k, 1)));
    NSmartPtr<GrafonRadarDrawer> radar = chart->getDrawerOfType<GrafonRadarDrawer>(false, false, false, 0);
    radar->addSeries(series);
    drawer = radar;
    radar->updateData();
    std::vector<areapixeltests::Pixel> pixels = render(-1, 1, -1, 1);

    // The centre is the centroid of the red pixels; the distance of the
    // farthest red pixel in each degree of direction traces the outline.
    double sx = 0, sy = 0;
    int64_t count = 0;
    for (int32_t y = 0; y < areapixeltests::kSide; ++y)
        for (int32_t x = 0; x < areapixeltests::kSide; ++x)
            if (isRed(pixels[size_t(y) * areapixeltests::kSide + size_t(x)]))
                sx += x + 0.5, sy += y + 0.5, ++count;
    ASSERT_GT(count, 1000);
    const double cx = sx / double(count), cy = sy / double(count);
    EXPECT_NEAR(cx, areapixeltests::kSide / 2.0, 1.0);
    EXPECT_NEAR(cy, areapixeltests::kSide / 2.0, 1.0);
    std::vector<double> reach(360, 0);
    for (int32_t y = 0; y < areapixeltests::kSide; ++y)
        for (int32_t x = 0; x < areapixeltests::kSide; ++x) {
            if (!isRed(pixels[size_t(y) * areapixeltests::kSide + size_t(x)]))
                continue;
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            int degree = int(std::floor(std::atan2(dy, dx) * 180 / M_PI + 360)) % 360;
            reach[size_t(degree)] = std::max(reach[size_t(degree)], std::hypot(dx, dy));
        }
    // The corners: the local maxima of the reach, one per corner, all on
    // one circle within a pixel, 60 degrees apart; between them the edges
    // come as close as the polygon's apothem.
    const double circumradius = *std::max_element(reach.begin(), reach.end());
    std::vector<int> corners;
    for (int d = 0; d < 360; ++d) {
        const double here = reach[size_t(d)];
        bool peak = here > circumradius - 3;
        for (int k = -8; k <= 8 && peak; ++k)
            peak = reach[size_t((d + k + 360) % 360)] <= here && (k >= 0 || reach[size_t((d + k + 360) % 360)] < here);
        if (peak)
            corners.push_back(d);
    }
    ASSERT_EQ(corners.size(), size_t(kCorners));
    for (size_t k = 0; k < corners.size(); ++k) {
        EXPECT_NEAR(reach[size_t(corners[k])], circumradius, 1.0) << corners[k];
        const int gap = (corners[(k + 1) % corners.size()] - corners[k] + 360) % 360;
        EXPECT_NEAR(gap, 360 / kCorners, 2) << corners[k];
    }
    const double apothem = *std::min_element(reach.begin(), reach.end());
    EXPECT_NEAR(apothem, circumradius * std::cos(M_PI / kCorners), 1.5);
    // Scene radius 0.8 of the unit circle, half the target.
    EXPECT_NEAR(circumradius, 0.8 * areapixeltests::kSide / 2, 1.5);
}

// Two areas of the same values, unstacked, whose outlines lie on one
// another: the outlines are drawn from the last series to the first, so
// the first series' colour shows where they meet, along the whole top line.
TEST_F(AreaPixels, WhereOutlinesMeetTheFirstSeriesLineLiesOnTop)
{
    GrafonCartesianSystem* system = chart->cartesianSystem();
    placeAxis(system->valueAxisForKind(0), 0, 1, 1);
    placeAxis(system->valueAxisForKind(2), 0, 2, 1);
    NSmartPtr<GrafonAreaDrawer> area = chart->getDrawerOfType<GrafonAreaDrawer>(false, false, false, 0);
    const uint8_t borders[2][3] = {{0, 255, 0}, {255, 255, 0}};
    std::vector<NSmartPtr<GrafonAreaSeries>> all;
    for (const uint8_t* border : borders) {
        NSmartPtr<GrafonAreaSeries> series = GrafonAreaSeries::areaSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        series->setBorderBrush(
            NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(border[0], border[1], border[2], 255)));
        series->setBorderThickness(6);
        chart->addSeries(series);
        for (double x : {0.0, 0.5, 1.0})
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 1)));
        area->addSeries(series);
        all.push_back(series);
    }
    drawer = area;
    area->updateData();
    std::vector<areapixeltests::Pixel> pixels = render(0, 1, 0, 1);
    const int32_t top = int32_t(std::lround(system->valueAxisForKind(2)->resolveCoordinate(1) * areapixeltests::kSide));
    ASSERT_GT(top, 10);
    ASSERT_LT(top, areapixeltests::kSide - 10);
    int64_t first = 0, other = 0;
    for (int32_t x = areapixeltests::kSide / 8; x < areapixeltests::kSide * 7 / 8; ++x) {
        const areapixeltests::Pixel& p = pixels[size_t(top) * areapixeltests::kSide + size_t(x)];
        if (p.r == 0 && p.g == 255 && p.b == 0)
            ++first;
        else
            ++other;
    }
    EXPECT_EQ(first, areapixeltests::kSide * 3 / 4);
    EXPECT_EQ(other, 0);
    // Well inside, the fill.
    EXPECT_TRUE(isRed(pixels[size_t(top / 2) * areapixeltests::kSide + areapixeltests::kSide / 2]));
}

// An area in 3D, lit, seen from the front: a slab of the area's shape.
// Inside the outline each pixel shows the series' hue, lit (red well above
// green and blue); above the constant value and beside the X range the
// background shows.
TEST_F(AreaPixels, AnAreaIn3DShowsItsLitHueWithinItsOutlineSeenFromTheFront)
{
    chart->setDrawIn3D(true);
    chart->setShadingModel(1);
    GrafonCartesianSystem* system = chart->cartesianSystem();
    placeAxis(system->valueAxisForKind(0), 0, 1, 1);
    placeAxis(system->valueAxisForKind(2), 0, 2, 1);
    placeAxis(system->valueAxisForKind(4), 0, 1, 1);
    NSmartPtr<GrafonAreaSeries> series = GrafonAreaSeries::areaSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    chart->addSeries(series);
    for (double x : {0.0, 0.5, 1.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 1)));
    NSmartPtr<GrafonAreaDrawer> area = chart->getDrawerOfType<GrafonAreaDrawer>(false, false, false, 0);
    area->addSeries(series);
    drawer = area;
    area->updateData();
    // The scene's unit square in the middle half of the target.
    std::vector<areapixeltests::Pixel> pixels = render(-0.5, 1.5, -0.5, 1.5);
    auto at = [&](double x, double y) {
        const int32_t column = int32_t((x + 0.5) / 2 * areapixeltests::kSide);
        const int32_t row = int32_t((y + 0.5) / 2 * areapixeltests::kSide);
        return pixels[size_t(row) * areapixeltests::kSide + size_t(column)];
    };
    const double top = system->valueAxisForKind(2)->resolveCoordinate(1);
    ASSERT_GT(top, 0.2);
    ASSERT_LT(top, 0.8);
    int64_t lit = 0, inside = 0;
    for (double x = 0.1; x < 0.95; x += 0.05)
        for (double y = 0.05; y < top - 0.05; y += 0.05) {
            const areapixeltests::Pixel p = at(x, y);
            ++inside;
            lit += p.r > 40 && p.r > p.g + 30 && p.r > p.b + 30 ? 1 : 0;
        }
    EXPECT_EQ(lit, inside);
    for (double x = 0.1; x < 0.95; x += 0.05)
        EXPECT_TRUE(isBackground(at(x, top + 0.1))) << x;
    for (double y = 0.05; y < top - 0.05; y += 0.05) {
        EXPECT_TRUE(isBackground(at(-0.2, y))) << y;
        EXPECT_TRUE(isBackground(at(1.2, y))) << y;
    }
    // Drawn from its buffers alone: the fill's models (and an outline's)
    // gave their arrays up once uploaded, so that an update's vertices
    // (megabytes for a streamed chart of many series) are not held twice.
    offscreenchart::expectDrawnFromBuffersAlone(area.get());
}
