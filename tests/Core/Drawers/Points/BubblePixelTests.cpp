// Bubbles drawn through the real Metal back end (offscreen on the
// processor's Vulkan renderer) and read back pixel by pixel: a flat bubble
// stays round in a viewport of any shape, a bordered disc inks its border
// on every flat side wherever the side falls, and a tap on a small bubble
// drawn over a large one picks the small one through the chart's own
// colour-picking pass.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "Grafon.h"
#include "GrafonBubbleDrawer.h"
#include "GrafonBubbleSeries.h"
#include "GrafonMarker.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonUserInfo.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLEvent.h"
#include "NGLMetalShaderCreator.h"
#include "NGLMetalStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace bubblepixeltests {

using Image = std::vector<uint8_t>;

// A bubble series of markers of that shape (1 discs, 2 spheres), one point
// per entry, each state with a marker of its own size and colour.
struct Spot {
    double x, y;
    float size;
    uint8_t rgba[4];
};

NSmartPtr<GrafonBubbleSeries> bubbleSeries(Grafon* chart, const std::vector<Spot>& spots, GrafonMarkerShape shape = 1)
{
    NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setShape(shape);
    series->setMarker(marker);
    chart->addSeries(series);
    for (const Spot& s : spots) {
        NSmartPtr<GrafonPointState> state = GrafonPointState::pointState(s.x, s.y);
        NSmartPtr<GrafonMarker> own = GrafonMarker::marker();
        own->setSize(s.size);
        own->setBrush(
            NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3])));
        state->setMarker(own);
        series->addPoint(GrafonPoint::pointWithState(state));
    }
    return series;
}

// The bounds of the pixels that pass the test, row 0 at the top; left is
// -1 when none does.
struct Extent {
    int32_t left = -1, right = -1, top = -1, bottom = -1;
    int32_t width() const { return right - left + 1; }
    int32_t height() const { return bottom - top + 1; }
};

template <class Test> Extent extentOf(const Image& rgba, int32_t w, int32_t h, Test test)
{
    Extent e;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (!test(&rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]))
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

GrafonPoint* bubblePointAt(GrafonSeries* series, uint64_t index)
{
    return NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(index));
}

bool leads(const uint8_t* p, int channel)
{
    return p[channel] > p[(channel + 1) % 3] + 60 && p[channel] > p[(channel + 2) % 3] + 60;
}

// ------------------------------------------------------------ round in any viewport

// The drawer alone in a target of the test's size: the plot's unit square
// stretched over the whole target, as a 2D chart's projection does.
class BubbleShape : public offscreenchart::OffscreenChartTest {
protected:
    BubbleShape(int32_t w, int32_t h) : OffscreenChartTest(w, h) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        if (!manager->shaderRepo()->effectForKey(4))
            NGLMetalShaderCreator().createShaders(manager->shaderRepo());
        if (!manager->shaderRepo()->effectForKey(28))
            GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        chart = Grafon::grafon(manager);
        for (GrafonValueAxisKind kind : {0, 2, 4}) {
            GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
            placeAxis(axis, 0, 1, 1, 0.1, 0);
            axis->updateAtomicCache();
        }
        // Marker sizes pass through the size axis unchanged.
        chart->sizeAxis()->updateData(0, 1);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }

    // One flat frame of the drawer and its bubbles as the render tree walks
    // them, read back with row 0 at the top.
    Image render()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        const NRect viewport{{0, 0}, {double(targetWidth()), double(targetHeight())}};
        const NTransform projection = NTransform::makeOrtho(0, 1, 0, 1, -1, 1);
        NSmartPtr<GrafonZoomInfo> record =
            GrafonZoomInfo::zoomInfo(true, 1, GrafonZoomDirectionBoth, NPoint{1, 1}, NPoint{0, 0});
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        prepare->userInfo = record;
        const NTransform world = drawer->prepare(prepare);
        NSmartPtr<NGLPrepareInfo> below = NGLPrepareInfo::prepareInfo(prepare);
        below->parentTransform = world;
        for (uint64_t i = 0; i < drawer->subObjectsNonatomic()->count(); ++i)
            drawer->subObjectForRenderingNonatomic(i)->prepare(below);
        EXPECT_EQ(backEnd->beginRendering(false), NResultOK);
        backEnd->setViewPort(0, 0, targetWidth(), targetHeight(), false);
        backEnd->setClearColor(0, 0, 77.0f / 255, 1);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setBlend(NGLBlendingModeOff);
        backEnd->setDepthTest(false);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        drawer->render(info);
        for (uint64_t i = 0; i < drawer->subObjectsNonatomic()->count(); ++i)
            drawer->subObjectForRenderingNonatomic(i)->render(info);
        EXPECT_EQ(backEnd->endRendering(false), NResultOK);
        backEnd->waitIdle();
        return readRGBA();
    }

    // A red bubble of `size` in the middle of the plot: its drawn width and
    // height in pixels are equal within one pixel, and its diameter is the
    // size times the shorter side of the target. A sphere (shape 2) is lit:
    // its hue shows to within `rim` pixels of its outline.
    void checkRound(float size, GrafonMarkerShape shape = 1, double rim = 2.0)
    {
        bubbleSeries(chart, {{0.5, 0.5, size, {255, 0, 0, 255}}}, shape);
        drawer = chart->getDrawerOfType<GrafonBubbleDrawer>(true, false, true, false);
        drawer->addSeries(NQueryClass<GrafonSeries>(chart->series()->objectAtIndexNR(0)));
        drawer->updateData();
        const Image rgba = render();
        const Extent e = extentOf(rgba, targetWidth(), targetHeight(), [](const uint8_t* p) { return leads(p, 0); });
        ASSERT_GE(e.left, 0) << "the bubble is drawn";
        EXPECT_LE(std::abs(e.width() - e.height()), 1) << e.width() << " x " << e.height();
        const double diameter = size * std::min(targetWidth(), targetHeight());
        EXPECT_NEAR(e.height(), diameter, rim);
        EXPECT_NEAR((e.left + e.right) / 2.0, targetWidth() / 2.0, 1.0);
        EXPECT_NEAR((e.top + e.bottom) / 2.0, targetHeight() / 2.0, 1.0);
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonBubbleDrawer> drawer;
};

class WideBubble : public BubbleShape {
protected:
    WideBubble() : BubbleShape(400, 200) {}
};
class TallBubble : public BubbleShape {
protected:
    TallBubble() : BubbleShape(160, 320) {}
};
class SquareBubble : public BubbleShape {
protected:
    SquareBubble() : BubbleShape(240, 240) {}
};

// A bordered disc marker (border 1 pixel thick at scale 1) of a resolution
// that gives it flat sides along the pixel grid: an even resolution not a
// multiple of 4 has flat top and bottom sides, an odd one a flat left
// side. The apothem is 50 pixels, so every flat side falls at the same
// fraction of a pixel: 0 on the boundary between two pixels, 0.5 on a
// pixel's centre.
struct FlatSideCase {
    uint64_t resolution;
    double fraction;
};

void PrintTo(const FlatSideCase& c, std::ostream* os)
{
    *os << "resolution " << c.resolution << " fraction " << c.fraction;
}

class BorderedDiscPixels : public BubbleShape, public ::testing::WithParamInterface<FlatSideCase> {
protected:
    BorderedDiscPixels() : BubbleShape(240, 240) {}
};

// ------------------------------------------------------------ a tap through the chart

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

class BubbleTaps : public offscreenchart::OffscreenChartTest {
protected:
    BubbleTaps() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        chart->pointSelectedCallback.connect(
            this, [this](NSmartPtr<GrafonPoint> point) { selections.push_back(point.get()); });
    }
    void releaseChart() override
    {
        chart->pointSelectedCallback.disconnect(this);
        chart = nullptr;
    }
    // Frames until the image rests (the bubbles grow in by the transition).
    Image settledFrame()
    {
        drawFrame();
        Image last = readRGBA();
        for (int i = 0; i < 60; ++i) {
            drawFrame();
            Image next = readRGBA();
            if (next == last)
                return next;
            last = std::move(next);
        }
        ADD_FAILURE() << "the image does not come to rest";
        return last;
    }
    // A tap as the chart's view makes it for a click, marked for colour
    // picking, at the centre of a pixel counted from the top; the frame
    // after it runs the picking pass.
    GrafonPoint* tap(int32_t x, int32_t y)
    {
        selections.clear();
        NSmartPtr<NGLTapEvent> event = NGLTapEvent::tapEvent(NPoint{x + 0.5, kH - y - 0.5}, 1, 1);
        event->setUseColorPicking(true);
        chart->dispatchEvent(event);
        drawFrame();
        EXPECT_EQ(selections.size(), 1u);
        return selections.empty() ? nullptr : selections[0];
    }

    NSmartPtr<Grafon> chart;
    std::vector<GrafonPoint*> selections;
};

} // namespace bubblepixeltests

using namespace bubblepixeltests;

TEST_F(WideBubble, AFlatBubbleStaysRoundInAWideViewport) { checkRound(0.4f); }
TEST_F(TallBubble, AFlatBubbleStaysRoundInATallViewport) { checkRound(0.5f); }
TEST_F(SquareBubble, AFlatBubbleStaysRoundInASquareViewport) { checkRound(0.3f); }
TEST_F(WideBubble, ASphereBubbleIsRoundAndOfItsSizeInAWideViewport) { checkRound(0.4f, 2, 4.0); }
TEST_F(SquareBubble, ASphereBubbleIsRoundAndOfItsSizeInASquareViewport) { checkRound(0.3f, 2, 4.0); }

// A small bubble drawn over a large one: a tap on the small one picks the
// small one (the picking pass draws the large one first), and a tap on the
// large one beside it picks the large one. Both go through the chart's
// trees and its colour-picking pass.
TEST_F(BubbleTaps, ATapOnASmallBubbleInFrontOfALargeOnePicksTheSmallOne)
{
    NSmartPtr<GrafonBubbleSeries> series = bubbleSeries(chart,
                                                        {
                                                            {1.1, 1.0, 200, {255, 0, 0, 255}},
                                                            {1.0, 1.0, 30, {0, 255, 0, 255}},
                                                            {0.0, 0.0, 10, {0, 0, 255, 255}},
                                                            {2.0, 2.0, 10, {0, 0, 255, 255}},
                                                        });
    chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
    chart->updateData();
    chart->layout();
    const Image rgba = settledFrame();

    const Extent small = extentOf(rgba, kW, kH, [](const uint8_t* p) { return leads(p, 1); });
    ASSERT_GE(small.left, 0) << "the small bubble shows over the large one";
    const int32_t cx = (small.left + small.right) / 2, cy = (small.top + small.bottom) / 2;
    EXPECT_EQ(tap(cx, cy), bubblePointAt(series, 1));

    // A pixel of the large bubble well away from the small one.
    const Extent large = extentOf(rgba, kW, kH, [](const uint8_t* p) { return leads(p, 0); });
    ASSERT_GE(large.left, 0);
    const int32_t lx = large.right - large.width() / 6, ly = (large.top + large.bottom) / 2;
    ASSERT_TRUE(leads(&rgba[(size_t(ly) * kW + size_t(lx)) * 4], 0));
    ASSERT_GT(lx - small.right, 4);
    EXPECT_EQ(tap(lx, ly), bubblePointAt(series, 0));
}

// Where a side falls on a pixel's centre the rasterizer leaves the pixel
// of that centre to one side only: the border must still ink the last
// pixel the disc covers across every flat side, and it is never more than
// two pixels thick there; elsewhere it is exactly one pixel thick.
TEST_P(BorderedDiscPixels, EveryFlatSideShowsItsBorderWhereverItFalls)
{
    const FlatSideCase c = GetParam();
    const bool horizontal = c.resolution % 2 == 0;
    ASSERT_TRUE(!horizontal || c.resolution % 4 == 2);
    const int32_t w = targetWidth(), h = targetHeight();
    const double apothem = 50;
    const double radius = apothem / std::cos(M_PI / double(c.resolution));
    // Pixels from the left and from the bottom; the flat sides are at
    // 70 + fraction (and 170 + fraction for the top side).
    const double across = 120 + c.fraction, along = 120.3;
    const double cx = horizontal ? along : across, cy = horizontal ? across : along;

    NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setShape(1);
    marker->setResolution(c.resolution);
    marker->setSize(float(2 * radius / w));
    marker->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    marker->setBorderBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 255, 255, 255)));
    marker->setBorderThickness(1);
    series->setMarker(marker);
    chart->addSeries(series);
    series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(cx / w, cy / h)));
    drawer = chart->getDrawerOfType<GrafonBubbleDrawer>(true, false, true, false);
    drawer->addSeries(series);
    drawer->updateData();
    const Image rgba = render();

    // Pixel i of the line through the disc's centre across its flat sides,
    // counted from the left or from the bottom.
    const int32_t length = horizontal ? h : w;
    auto pixel = [&](int32_t i) {
        const int32_t x = horizontal ? int32_t(cx) : i, y = horizontal ? i : int32_t(cy);
        return &rgba[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
    };
    auto is = [](const uint8_t* p, uint8_t r, uint8_t g, uint8_t b) { return p[0] == r && p[1] == g && p[2] == b; };
    auto isBackground = [&](const uint8_t* p) { return is(p, 0, 0, 77); };
    auto isBorder = [&](const uint8_t* p) { return is(p, 255, 255, 255); };
    auto isFill = [&](const uint8_t* p) { return is(p, 255, 0, 0); };
    const bool onCentre = std::abs(c.fraction - 0.5) < 1e-3;

    int32_t lo = 0, hi = length - 1;
    while (lo < length && isBackground(pixel(lo)))
        ++lo;
    while (hi >= 0 && isBackground(pixel(hi)))
        --hi;
    ASSERT_LT(lo, hi);
    // The covered pixels are those whose centres lie between the sides.
    EXPECT_LE(std::abs(lo + 0.5 - (across - apothem)), 1.0);
    if (horizontal) {
        EXPECT_LE(std::abs(hi + 0.5 - (across + apothem)), 1.0);
    }
    int32_t lowRun = 0, highRun = 0;
    while (isBorder(pixel(lo + lowRun)))
        ++lowRun;
    while (isBorder(pixel(hi - highRun)))
        ++highRun;
    EXPECT_TRUE(isFill(pixel(lo + lowRun))) << "pixel " << lo + lowRun;
    EXPECT_GE(lowRun, 1) << "low side";
    EXPECT_LE(lowRun, onCentre ? 2 : 1) << "low side";
    if (horizontal) {
        for (int32_t i = lo + lowRun; i <= hi - highRun; ++i)
            ASSERT_TRUE(isFill(pixel(i))) << "pixel " << i;
        EXPECT_GE(highRun, 1) << "high side";
        EXPECT_LE(highRun, onCentre ? 2 : 1) << "high side";
    }
}

const FlatSideCase kFlatSideCases[] = {{6, 0.5},  {6, 0},    {6, 0.25}, {6, 0.75}, {6, 0.125}, {10, 0.5},
                                       {10, 0.9}, {14, 0.5}, {18, 0.5}, {22, 0.5}, {26, 0.5},  {30, 0.5},
                                       {3, 0.5},  {3, 0},    {3, 0.3},  {5, 0.5},  {5, 0.8},   {31, 0.5}};
INSTANTIATE_TEST_SUITE_P(Resolutions, BorderedDiscPixels, ::testing::ValuesIn(kFlatSideCases));
