// Point markers drawn through the real Metal back end (offscreen on the
// processor's Vulkan renderer) and read back pixel by pixel: a textured
// disc shows its texture's centre texel at its centre, a highlighted
// marker takes the highlighter's colour in the share of its colour
// transition, and a mouse-over read from the picking pass hovers the point
// of the marker under the mouse, and no point between markers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Grafon.h"
#include "GrafonCircleModel.h"
#include "GrafonMarkerDisplayer.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonMouseOverEvent.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSeries.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLMetalShaderCreator.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWTextureBrush.h"
#include "OffscreenChartSupport.h"

namespace markerpixeltests {

constexpr int32_t kW = 200;
constexpr int32_t kH = 200;
// The background the frames clear to: no marker draws it.
constexpr uint8_t kBackground[3] = {0, 0, 77};

struct Rgb {
    int r, g, b;
};

class MarkerPixels : public offscreenchart::OffscreenChartTest {
protected:
    MarkerPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
        if (!manager->shaderRepo()->effectForKey(28))
            GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override
    {
        markers.clear();
        series = nullptr;
        chart = nullptr;
    }

    // A disc of `radius` pixels centred on (x, y) pixels from the bottom
    // left, in `color`, with its own picking colour.
    NSmartPtr<GrafonHighlightDisplayer> addMarker(double x, double y, float radius, NColor* color)
    {
        NSmartPtr<GrafonHighlightDisplayer> d = manager->createDefaultGLObject<GrafonHighlightDisplayer>();
        d->setModel(GrafonCircleModel::circle(32));
        d->setEffectKey(4);
        d->initSelection();
        d->setColor(color);
        for (auto setScale : {&GrafonMarkerDisplayer::setScale, &GrafonMarkerDisplayer::setOldScale,
                              &GrafonMarkerDisplayer::setSelectionScale})
            (d.get()->*setScale)(NVector{radius, radius, radius, 1});
        const NTransform at = NTransform::makeTranslation(float(x), float(y), 0);
        d->setTransform(at);
        d->setOldTransform(at);
        markers.push_back(d);
        return d;
    }

    // One frame of the markers alone, in the normal or the picking pass,
    // on an orthographic projection of one unit per pixel; read back with
    // row 0 at the bottom, as the markers were placed.
    std::vector<uint8_t> render(bool picking)
    {
        const NTransform projection = NTransform::makeOrtho(0, float(kW), 0, float(kH), -1, 1);
        const std::array<float, 4> clear = picking
            ? std::array<float, 4>{0, 0, 0, 0}
            : std::array<float, 4>{kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1};
        drawAlone({markers.begin(), markers.end()}, projection, clear, picking);
        return readRGBABottomUp();
    }
    static const uint8_t* pixelAt(const std::vector<uint8_t>& rgba, int32_t x, int32_t y)
    {
        return &rgba[(size_t(y) * kW + size_t(x)) * 4];
    }
    static bool near(const uint8_t* p, Rgb c, int tolerance)
    {
        return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance
            && std::abs(p[2] - c.b) <= tolerance;
    }
    static bool isBackground(const uint8_t* p)
    {
        return p[0] == kBackground[0] && p[1] == kBackground[1] && p[2] == kBackground[2];
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonSolidSeries> series;
    std::vector<NSmartPtr<GrafonHighlightDisplayer>> markers;
};

// An n x n texture of one colour with another in its centre texel.
NSmartPtr<NBitmap> centredTexture(int32_t n, Rgb around, Rgb centre)
{
    std::vector<uint8_t> bytes(size_t(n) * n * 4);
    for (int32_t i = 0; i < n * n; ++i) {
        const Rgb c = i == (n / 2) * n + n / 2 ? centre : around;
        bytes[size_t(i) * 4] = uint8_t(c.r);
        bytes[size_t(i) * 4 + 1] = uint8_t(c.g);
        bytes[size_t(i) * 4 + 2] = uint8_t(c.b);
        bytes[size_t(i) * 4 + 3] = 255;
    }
    return NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{n, n}, n * 4, false, bytes.data(), true);
}

} // namespace markerpixeltests

using namespace markerpixeltests;

TEST_F(MarkerPixels, ATexturedDiscShowsItsTexturesCentreTexelAtItsCentre)
{
    struct Case {
        int32_t side;
        Rgb around, centre;
    };
    const Case cases[] = {
        {5, {255, 0, 0}, {0, 255, 0}},
        {3, {0, 255, 0}, {0, 0, 255}},
        {7, {255, 255, 255}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        markers.clear();
        // White, which no centre texel is: a disc drawn without its
        // texture shows it.
        NSmartPtr<GrafonHighlightDisplayer> d = addMarker(100.5, 100.5, 40, NColor::colorWithRGBA(255, 255, 255, 255));
        d->setSettingsFromBrush(NWTextureBrush::textureBrush(centredTexture(c.side, c.around, c.centre)));
        render(false);
        // The texture reaches the render side with the frame before.
        const std::vector<uint8_t> rgba = render(false);
        EXPECT_EQ(d->effectKey(), 3);
        const uint8_t* centre = pixelAt(rgba, 100, 100);
        EXPECT_TRUE(near(centre, c.centre, 8)) << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]);
        // Outside the disc the background is left.
        for (int32_t x : {40, 160})
            EXPECT_TRUE(isBackground(pixelAt(rgba, x, 100))) << x;
    }
}

TEST_F(MarkerPixels, AHighlightedMarkerTakesTheHighlightColourByItsColourTransition)
{
    NSmartPtr<GrafonHighlightDisplayer> plain = addMarker(50.5, 100.5, 20, NColor::colorWithRGBA(255, 0, 0, 255));
    NSmartPtr<GrafonHighlightDisplayer> lit = addMarker(150.5, 100.5, 20, NColor::colorWithRGBA(255, 0, 0, 255));
    const std::vector<uint8_t> before = render(false);
    for (int32_t x : {50, 150})
        EXPECT_TRUE(near(pixelAt(before, x, 100), {255, 0, 0}, 2)) << x;

    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    highlighter->setRenderManager(manager);
    highlighter->setValueForProp(NColor::colorWithRGBA(0, 0, 255, 255), GrafonPointHighlighterColorPropKey);
    lit->setHighlighterNonatomic(highlighter);
    struct Case {
        float transition;
        Rgb expected;
    };
    for (const Case& c : {Case{1, {0, 0, 255}}, Case{0.5f, {128, 0, 128}}, Case{0, {255, 0, 0}}}) {
        SCOPED_TRACE(c.transition);
        highlighter->setValueForProp(NNumber::numberWithFloat(c.transition),
                                     GrafonPointHighlighterColorTransitionPropKey);
        const std::vector<uint8_t> rgba = render(false);
        const uint8_t* p = pixelAt(rgba, 150, 100);
        EXPECT_TRUE(near(p, c.expected, 2)) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
        // The rim of the lit marker, and the other marker, as before.
        EXPECT_TRUE(near(pixelAt(rgba, 150 + 15, 100), c.expected, 2));
        EXPECT_TRUE(near(pixelAt(rgba, 50, 100), {255, 0, 0}, 2));
        EXPECT_TRUE(isBackground(pixelAt(rgba, 100, 100)));
    }
}

TEST_F(MarkerPixels, AMouseOverHoversThePointOfTheMarkerUnderItInThePickingPass)
{
    chart->setHoverEnabled(true);
    chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
    chart->viewport()->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
    series = NNew<GrafonSolidSeries>();
    chart->addSeries(series);
    std::vector<GrafonPoint*> points;
    for (int i = 0; i < 2; ++i) {
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(i, 1)));
        points.push_back(NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(uint64_t(i))));
    }
    // Invisible markers: only the picking pass draws them.
    for (int i = 0; i < 2; ++i)
        addMarker(50.5 + 100 * i, 100.5, 20, NColor::colorWithRGBA(0, 0, 0, 0))->setPoint(points[size_t(i)]);
    const std::vector<uint8_t> visible = render(false);
    EXPECT_TRUE(isBackground(pixelAt(visible, 50, 100)));
    const std::vector<uint8_t> picking = render(true);

    struct Case {
        int32_t x, y;
        GrafonPoint* hovered;
    };
    const Case cases[] = {
        {50, 100, points[0]},  {150, 100, points[1]}, {100, 100, nullptr},
        {160, 110, points[1]}, {50, 130, nullptr},    {40, 90, points[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // What the render tree does with a picking event: the object of the
        // colour under the event gets it; the chart ends a hover otherwise.
        NSmartPtr<GrafonMouseOverEvent> event = GrafonMouseOverEvent::mouseOverEvent(NPoint{double(c.x), double(c.y)});
        unsigned int key = 0;
        NGLSceneObject* object = manager->objectFromLookupColorTable(pixelAt(picking, c.x, c.y), key);
        if (object)
            object->handleHiLevelEvent(event);
        else
            chart->noPointSelected(event);
        EXPECT_EQ(chart->hoveredPoint(), c.hovered);
    }
}
