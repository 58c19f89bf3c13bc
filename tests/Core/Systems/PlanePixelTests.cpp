// The background planes and a see-through user plane drawn through the
// chart's own trees on the Metal back end, offscreen on the processor's
// Vulkan renderer, and read back pixel by pixel.
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnSeries.h"
#include "GrafonPlane.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace planepixeltests {

constexpr int32_t kW = 600;
constexpr int32_t kH = 450;

class PlanePixels : public offscreenchart::OffscreenChartTest {
protected:
    PlanePixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        // What the chart's view does once its context is up: premultiplied
        // blending and back faces culled.
        chart->initGL();
        system = chart->cartesianSystem();
        // One grey column series, its points one behind the other so that
        // Z has a range: its colour leads no channel.
        NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
        for (int i = 0; i < 3; ++i)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), 2.0 + i, double(i))));
        chart->addSeries(series);
        chart->setDrawIn3D(true);
        chart->updateData();
    }
    void releaseChart() override
    {
        system = nullptr;
        chart = nullptr;
    }
    std::vector<uint8_t> render()
    {
        chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        chart->layout();
        drawFrame();
        return readRGBA();
    }

    // Pixels whose channel c leads the other two by more than 40, with
    // their mean column and row (row 0 at the top).
    struct Share {
        int64_t count = 0;
        double x = -1, y = -1;
    };
    static Share leading(const std::vector<uint8_t>& rgba, int c)
    {
        Share s;
        double sx = 0, sy = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
                if (p[c] > p[(c + 1) % 3] + 40 && p[c] > p[(c + 2) % 3] + 40)
                    ++s.count, sx += x, sy += y;
            }
        if (s.count) {
            s.x = sx / double(s.count);
            s.y = sy / double(s.count);
        }
        return s;
    }

    NSmartPtr<Grafon> chart;
    GrafonCartesianSystem* system = nullptr;
};

} // namespace planepixeltests

using planepixeltests::PlanePixels;

// XY red (the back wall), XZ green (the floor), YZ blue (the left wall):
// each colour covers a good share of the image, the floor lies below the
// back wall's middle and the left wall left of it.
TEST_F(PlanePixels, TheThreeAxesPlanesShowTheirColoursInTheirRegions)
{
    system->xyPlane()->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    system->xzPlane()->setColor(NColor::colorWithRGBA(0, 255, 0, 255));
    system->yzPlane()->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
    for (GrafonAxesPlane* plane : {system->xyPlane(), system->xzPlane(), system->yzPlane()})
        plane->setVisible(true);
    const std::vector<uint8_t> rgba = render();
    const Share xy = leading(rgba, 0), xz = leading(rgba, 1), yz = leading(rgba, 2);
    const int64_t share = int64_t(planepixeltests::kW) * planepixeltests::kH / 100;
    EXPECT_GT(xy.count, share);
    EXPECT_GT(xz.count, share);
    EXPECT_GT(yz.count, share);
    EXPECT_GT(xz.y, xy.y) << "the floor below the back wall";
    EXPECT_LT(yz.x, xy.x) << "the left wall left of the back wall";
}

// A blue back wall behind a red user plane of alpha 128 in front of it:
// where the plane covers the wall both colours mix; with the plane opaque
// only red is left there.
TEST_F(PlanePixels, ASeeThroughUserPlaneBlendsWithWhatLiesBehindIt)
{
    system->xyPlane()->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
    system->xyPlane()->setVisible(true);
    NSmartPtr<GrafonPlane> plane = GrafonPlane::planeParallelToXY(1, NColor::colorWithRGBA(255, 0, 0, 128));
    system->addPlane(plane);
    auto mixed = [](const std::vector<uint8_t>& rgba) {
        int64_t count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] > 60 && rgba[i + 2] > 60 && rgba[i + 1] < 40)
                ++count;
        return count;
    };
    const std::vector<uint8_t> seeThrough = render();
    EXPECT_GT(mixed(seeThrough), int64_t(planepixeltests::kW) * planepixeltests::kH / 100);

    plane->setColor(NColor::colorWithRGBA(255, 0, 0, 255));
    system->detachPlanes();
    const std::vector<uint8_t> opaque = render();
    EXPECT_LT(mixed(opaque), mixed(seeThrough) / 10);
    EXPECT_GT(leading(opaque, 0).count, int64_t(planepixeltests::kW) * planepixeltests::kH / 100);
}
