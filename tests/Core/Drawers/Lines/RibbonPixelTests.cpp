// A ribbon drawn through the real Metal back end (offscreen on the
// processor's Vulkan renderer) with the lit face effect, read back pixel by
// pixel: seen from above, its front face turns towards the light from
// above and shows brighter than its back face seen from below.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPoint.h"
#include "GrafonRibbonDrawer.h"
#include "GrafonSequenceSeries.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace ribbonpixeltests {

constexpr int32_t kSide = 256;
constexpr uint8_t kGrey = 100;

struct Pixel {
    uint8_t r, g, b, a;
};

class RibbonPixels : public offscreenchart::OffscreenChartTest {
protected:
    RibbonPixels() : OffscreenChartTest(kSide, kSide) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        chart->setDrawIn3D(true);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }
    // Draws the drawer alone, with depth test and back-face culling as the
    // chart draws 3D, turned about the X axis by `degrees` (positive: the
    // top towards the viewer) around the centre of the scene's 2-unit cube,
    // and reads the frame back.
    std::vector<Pixel> renderTilted(double degrees)
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        const NRect viewport{{0, 0}, {double(kSide), double(kSide)}};
        const NTransform turn = NTransform::makeRotation(float(-degrees * M_PI / 180), 1, 0, 0);
        // The scene's up turns towards the viewer (+z) for a positive angle.
        EXPECT_EQ(turn.m[6] > 0, degrees > 0);
        const NTransform parent =
            NTransform::makeTranslation(0, 0, -5) * turn * NTransform::makeTranslation(-1, -1, -1);
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare =
            NGLPrepareInfo::prepareInfo(parent, NTransform::makeOrtho(-1.5, 1.5, -1.5, 1.5, -10, 10), NTransform(),
                                        viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        prepare->userInfo = record;
        drawer->prepare(prepare);
        EXPECT_EQ(backEnd->beginRendering(false), NResultOK);
        backEnd->setViewPort(0, 0, kSide, kSide, false);
        backEnd->setClearColor(0, 0, 0, 1);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setBlend(NGLBlendingModeOff);
        backEnd->setDepthTest(true);
        backEnd->setDepthMask(true);
        backEnd->setCullFace(true);
        backEnd->setFrontFaceCCW(true);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        drawer->render(info);
        EXPECT_EQ(backEnd->endRendering(false), NResultOK);
        backEnd->waitIdle();
        return readTopDown<Pixel>();
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonRibbonDrawer> drawer;
};

// The mean grey of the pixels the ribbon covers, and how many it covers.
struct Covered {
    double mean = 0;
    int64_t count = 0;
};

Covered covered(const std::vector<Pixel>& pixels)
{
    Covered out;
    double sum = 0;
    for (const Pixel& p : pixels) {
        if (p.r == 0 && p.g == 0 && p.b == 0)
            continue;
        // Grey lit by white lights stays grey.
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
        sum += p.r;
        ++out.count;
    }
    out.mean = out.count > 0 ? sum / double(out.count) : 0;
    return out;
}

} // namespace ribbonpixeltests

using ribbonpixeltests::RibbonPixels;

TEST_F(RibbonPixels, TheFaceTurnedTowardsTheLightAboveIsBrighterThanTheOther)
{
    // A level ribbon at y 1 from x 0 to 2, 0.7 deep around z 1.
    GrafonCartesianSystem* system = chart->cartesianSystem();
    for (GrafonValueAxisKind kind : {0, 2, 4})
        placeAxis(system->valueAxisForKind(kind), 0, 2, 2, 1, 0);
    NSmartPtr<GrafonRibbonSeries> series = GrafonRibbonSeries::ribbonSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(
        NColor::colorWithRGBA(ribbonpixeltests::kGrey, ribbonpixeltests::kGrey, ribbonpixeltests::kGrey, 255)));
    chart->addSeries(series);
    for (double x : {0.0, 1.0, 2.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(x, 1, 1)));
    drawer = chart->getDrawerOfType<GrafonRibbonDrawer>(false, false, false, 0);
    drawer->addSeries(series);
    ASSERT_NE(chart->shadingModel(), 0);
    drawer->updateData();

    const ribbonpixeltests::Covered above = ribbonpixeltests::covered(renderTilted(40));
    const ribbonpixeltests::Covered below = ribbonpixeltests::covered(renderTilted(-40));
    // The band, 2 wide and 0.7 x sin 40 degrees high in a 3-unit view.
    const double side = ribbonpixeltests::kSide;
    const double expected = (2.0 / 3 * side) * (0.7 * std::sin(40 * M_PI / 180) / 3 * side);
    EXPECT_NEAR(double(above.count), expected, expected * 0.1);
    EXPECT_NEAR(double(below.count), expected, expected * 0.1);
    // Both faces face the viewer; only the front one faces the light above
    // (half its strength at this tilt), so it is lit by about a third more.
    EXPECT_GT(above.mean, below.mean + 20) << above.mean << " " << below.mean;
    // The lights of the lit effects: one from the eye, 0.5 from above and
    // 0.4 from the left (-x), each at least 0.1, on the grey, for the
    // normal each face should have: up, or down, turned by 40 degrees.
    const double tilt = 40 * M_PI / 180;
    auto lit = [](double eye, double up, double left) {
        return ribbonpixeltests::kGrey * (std::max(eye, 0.1) + 0.5 * std::max(up, 0.1) + 0.4 * std::max(left, 0.1));
    };
    EXPECT_NEAR(above.mean, lit(std::sin(tilt), std::cos(tilt), 0), 4);
    EXPECT_NEAR(below.mean, lit(std::sin(tilt), -std::cos(tilt), 0), 4);
}
