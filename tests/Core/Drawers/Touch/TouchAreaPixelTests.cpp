// Touch areas drawn by the touch-area drawer through the real Metal back
// end (offscreen on the processor's Vulkan renderer) and read back pixel by
// pixel: the picture fills the chart upright, the areas do not show in the
// normal pass, show red over the picture in the debug mode, and name their
// points in the picking pass. Where the halves of the picture and the areas
// lie is computed here from their fractions of the picture.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTouchAreaDrawer.h"
#include "NBitmap.h"
#include "NGLMetalShaderCreator.h"
#include "NGLShaderRepo.h"
#include "NWTextureBrush.h"
#include "OffscreenChartSupport.h"

namespace touchareapixeltests {

constexpr int32_t kSide = 200;
constexpr int32_t kPicture = 64;

struct Pixel {
    uint8_t r, g, b, a;
};

// A square picture, its top half green and its bottom half blue (rows from
// the top).
NSmartPtr<NBitmap> picture()
{
    std::vector<uint8_t> bytes(size_t(kPicture) * kPicture * 4);
    for (int32_t y = 0; y < kPicture; ++y)
        for (int32_t x = 0; x < kPicture; ++x) {
            uint8_t* p = &bytes[(size_t(y) * kPicture + size_t(x)) * 4];
            const bool top = y < kPicture / 2;
            p[0] = 0, p[1] = top ? 200 : 0, p[2] = top ? 0 : 200, p[3] = 255;
        }
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{kPicture, kPicture}, int64_t(kPicture) * 4, false,
                                    bytes.data(), true);
}

NRect rect(double x, double y, double w, double h) { return NRect{NPoint{x, y}, NSize{w, h}}; }

class TouchAreaPixels : public offscreenchart::OffscreenDrawerTest<GrafonTouchAreaDrawer> {
protected:
    TouchAreaPixels() : OffscreenDrawerTest(kSide, kSide) {}
    void SetUp() override
    {
        OffscreenDrawerTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(GrafonTouchAreaDrawer::kTextureEffectKey))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
    }
    void releaseChart() override
    {
        series = nullptr;
        OffscreenDrawerTest::releaseChart();
    }
    // Two areas on the picture: one in its top half, one in its bottom half.
    void addAreas(bool debug)
    {
        NSmartPtr<GrafonTouchAreaSeriesSettings> settings = chart->seriesSettings<GrafonTouchAreaSeriesSettings>();
        settings->setBackground(NWTextureBrush::textureBrush(picture()));
        settings->areasDebugMode = debug;
        series = GrafonTouchAreaSeries::touchAreaSeries();
        chart->addSeries(series);
        for (const NRect& area : kAreas)
            series->addPoint(GrafonTouchArea::touchArea(area));
        drawer = chart->getDrawerOfType<GrafonTouchAreaDrawer>(false, false, false, 0);
        drawer->addSeries(series);
        drawer->updateData();
    }
    // The unit square over the whole target, row 0 at the top as the
    // picture's fractions count.
    std::vector<Pixel> render(bool picking)
    {
        drawAlone({drawer}, NTransform::makeOrtho(0, 1, 0, 1, -10, 1),
                  picking ? std::array<float, 4>{0, 0, 0, 1} : std::array<float, 4>{1, 1, 1, 1}, picking);
        return readTopDown<Pixel>();
    }
    // The pixel at fractions (x, y) of the picture, y downward.
    static Pixel at(const std::vector<Pixel>& pixels, double x, double y)
    {
        return pixels[size_t(y * kSide) * kSide + size_t(x * kSide)];
    }
    static bool isGreen(Pixel p) { return p.r == 0 && p.g == 200 && p.b == 0; }
    static bool isBlue(Pixel p) { return p.r == 0 && p.g == 0 && p.b == 200; }

    static constexpr NRect kAreas[2] = {{{0.1, 0.1}, {0.3, 0.3}}, {{0.6, 0.6}, {0.3, 0.3}}};
    // Places inside the areas and outside both, each in either half.
    static constexpr std::array<std::array<double, 2>, 4> kInside = {
        {{0.2, 0.2}, {0.35, 0.35}, {0.7, 0.7}, {0.85, 0.8}}};
    static constexpr std::array<std::array<double, 2>, 4> kOutside = {
        {{0.7, 0.2}, {0.05, 0.45}, {0.2, 0.8}, {0.5, 0.55}}};

    NSmartPtr<GrafonTouchAreaSeries> series;
};

} // namespace touchareapixeltests

using namespace touchareapixeltests;

TEST_F(TouchAreaPixels, ThePictureFillsTheChartUprightAndTheAreasDoNotShow)
{
    addAreas(false);
    std::vector<Pixel> pixels = render(false);
    for (double y = 0.05; y < 1; y += 0.1)
        for (double x = 0.05; x < 1; x += 0.1)
            EXPECT_TRUE(y < 0.5 ? isGreen(at(pixels, x, y)) : isBlue(at(pixels, x, y))) << x << "," << y;
}

TEST_F(TouchAreaPixels, InTheDebugModeTheAreasShowRedOverThePicture)
{
    addAreas(true);
    std::vector<Pixel> pixels = render(false);
    for (const auto& p : kInside) {
        // Red leads (without blending the picture does not show through).
        const Pixel got = at(pixels, p[0], p[1]);
        EXPECT_GT(got.r, 60) << p[0] << "," << p[1];
        EXPECT_GT(got.r, std::max(got.g, got.b) + 30) << p[0] << "," << p[1];
    }
    for (const auto& p : kOutside)
        EXPECT_TRUE(p[1] < 0.5 ? isGreen(at(pixels, p[0], p[1])) : isBlue(at(pixels, p[0], p[1])))
            << p[0] << "," << p[1];
}

TEST_F(TouchAreaPixels, APickInAnAreaNamesItsPointAndOutsideNone)
{
    addAreas(false);
    render(false);
    std::vector<Pixel> picked = render(true);
    auto pick = [&](double x, double y) -> GrafonPoint* {
        const Pixel p = at(picked, x, y);
        const unsigned char pixel[4] = {p.r, p.g, p.b, 255};
        unsigned int key = 0;
        if (manager->objectFromLookupColorTable(pixel, key) != drawer.get())
            return nullptr;
        return drawer->findPointForLookupColorKey(key);
    };
    for (size_t i = 0; i < kInside.size(); ++i)
        EXPECT_EQ(pick(kInside[i][0], kInside[i][1]), series->points()->objectAtIndexNR(i / 2)) << i;
    for (const auto& p : kOutside)
        EXPECT_EQ(pick(p[0], p[1]), nullptr) << p[0] << "," << p[1];
}
