// Surfaces drawn through the real Metal back end (offscreen on the
// processor's Vulkan renderer), seen from above, and read back pixel by
// pixel: the full drawer and the streaming path of the lite one. Where the
// mesh lies is computed here from the X and Z axes' cells; a grid square
// with a missing corner is left open, so the hole's place shows the mesh is
// the grid's and not a box around it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonDataProcessor.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonSurfaceDrawer.h"
#include "GrafonSurfaceDrawerLite.h"
#include "GrafonSurfaceSeries.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLShaderRepo.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace surfacepixeltests {

constexpr int32_t kW = 240;
constexpr int32_t kH = 180;
constexpr int64_t kColumns = 4;
constexpr int64_t kRows = 3;

struct Pixel {
    uint8_t r, g, b, a;
};

class SurfacePixels : public offscreenchart::OffscreenChartTest {
protected:
    SurfacePixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
        if (!manager->shaderRepo()->effectForKey(28))
            GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        chart = Grafon::grafon(manager);
        // Columns 0..3 along X and rows 0..2 along Z, each axis half a cell
        // wider than its cells on both sides, over one scene unit; Y from 0
        // to 10.
        placeCells(0, kColumns);
        placeCells(4, kRows);
        placeAxis(chart->cartesianSystem()->valueAxisForKind(2), 0, 10, 1, 1, 0.5);
        chart->setDrawIn3D(true);
    }
    void placeCells(GrafonValueAxisKind kind, int64_t count)
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
        placeAxis(axis, -0.5, double(count) - 0.5, 1, 1, 0);
        axis->m_cellMax = double(count - 1);
        axis->m_cellCount = count;
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }
    // A red surface at height 5 over the grid but for the node (3, 2).
    void addSurface()
    {
        NSmartPtr<GrafonSurfaceSeries> series = GrafonSurfaceSeries::surfaceSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        chart->addSeries(series);
        for (int64_t c = 0; c < kColumns; ++c)
            for (int64_t r = 0; r < kRows; ++r)
                if (c != 3 || r != 2)
                    series->addPoint(
                        GrafonPoint::pointWithState(GrafonPointState::pointState(double(c), 5, double(r))));
        drawer->addSeries(series);
        chart->dataProcessor()->prepareData();
        drawer->updateData();
    }
    // The view from above: X to the right, Z up the target, Y toward the
    // eye, the unit cube filling the target; row 0 at the bottom.
    std::vector<Pixel> renderFromAbove()
    {
        // Column-major: clip x = 2x - 1, clip y = 2z - 1, depth 0.5 - y / 4.
        const float matrix[16] = {2, 0, 0, 0, 0, 0, -0.25f, 0, 0, 2, 0, 0, -1, -1, 0.5f, 1};
        drawAlone({drawer}, NTransform::makeWithMatrix(matrix), {0, 0, 0, 1});
        return readBottomUp<Pixel>();
    }
    int32_t pixelX(double x) const
    {
        return int32_t(std::lround(chart->cartesianSystem()->valueAxisForKind(0)->resolveCoordinate(x) * kW));
    }
    int32_t pixelZ(double z) const
    {
        return int32_t(std::lround(chart->cartesianSystem()->valueAxisForKind(4)->resolveCoordinate(z) * kH));
    }
    // The mesh in red (its hue, whatever the light) inside the grid but
    // for the open square, the background outside it and in the square.
    void checkMesh(const std::vector<Pixel>& pixels)
    {
        auto at = [&](double x, double z) { return pixels[size_t(pixelZ(z)) * kW + size_t(pixelX(x))]; };
        // Lit from its light, the mesh may be dark but keeps its hue.
        auto isRed = [](Pixel p) { return p.r >= 8 && p.r > 2 * std::max(p.g, p.b) + 4; };
        auto isBackground = [](Pixel p) { return p.r == 0 && p.g == 0 && p.b == 0; };
        int64_t red = 0;
        for (double x = 0.1; x < 3; x += 0.2)
            for (double z = 0.1; z < 2; z += 0.2) {
                const bool open = x > 2 && z > 1;
                SCOPED_TRACE(testing::Message() << "x " << x << ", z " << z);
                if (open) {
                    EXPECT_TRUE(isBackground(at(x, z)));
                } else {
                    EXPECT_TRUE(isRed(at(x, z))) << int(at(x, z).r) << " " << int(at(x, z).g) << " " << int(at(x, z).b);
                    red += isRed(at(x, z));
                }
            }
        EXPECT_GT(red, 50);
        for (double x : {-0.3, 3.3})
            for (double z : {0.5, 1.5})
                EXPECT_TRUE(isBackground(at(x, z))) << x << "," << z;
        for (double z : {-0.3, 2.3})
            EXPECT_TRUE(isBackground(at(1.5, z))) << z;
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonSurfaceDrawer> drawer;
};

} // namespace surfacepixeltests

using namespace surfacepixeltests;

TEST_F(SurfacePixels, TheFullSurfaceCoversItsGridSquaresAndLeavesTheOpenOneEmpty)
{
    drawer = chart->getDrawerOfType<GrafonSurfaceDrawer>(false, false, false, 0);
    addSurface();
    checkMesh(renderFromAbove());
}

TEST_F(SurfacePixels, TheStreamingSurfaceCoversItsGridSquaresAndLeavesTheOpenOneEmpty)
{
    chart->setStreamingMode(true);
    drawer = chart->getDrawerOfType<GrafonSurfaceDrawerLite>(false, false, false, 0);
    addSurface();
    checkMesh(renderFromAbove());
}
