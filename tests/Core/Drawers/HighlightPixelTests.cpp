// Highlighted points drawn through the real Metal back end (offscreen on
// the processor's Vulkan renderer) and read back pixel by pixel: a box of
// a small separate-point drawer takes the highlight colour and moves by the
// shift set, and a column highlighted through its point in a whole chart
// takes the highlight colour while the other columns keep theirs. The
// highlight animations run on a clock of the test's own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeparatePointDrawer.h"
#include "GrafonUserInfo.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLMetalStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "NMutableArray.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace highlightpixeltests {

constexpr int32_t kW = 1024;
constexpr int32_t kH = 768;

struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Pixel& o) const { return !(*this == o); }
};

// The channel that leads the other two by more than 60, or -1.
int leadingChannel(const Pixel& p)
{
    const int c[3] = {p.r, p.g, p.b};
    for (int k = 0; k < 3; ++k)
        if (c[k] > c[(k + 1) % 3] + 60 && c[k] > c[(k + 2) % 3] + 60)
            return k;
    return -1;
}

N_DECLARE_CLASSNAME(HighlightBoxDrawer);

// Two boxes in one model, drawn flat with the 2D pie effects: each vertex
// holds its position in the x-z plane as polar coordinates (radius, angle),
// which the effect turns back into (x, 0, z). The highlighted range is
// drawn with the pie's highlight effect, which adds the highlighter's
// colour and shift.
class HighlightBoxDrawer
    : public NInherits<HighlightBoxDrawer, GrafonSeparatePointDrawer, HighlightBoxDrawer_className> {
public:
    struct Box {
        float left, right, near, far; // x and z
    };
    static constexpr uint32_t kFloats = 16;

    void postBoxes(const Box* boxes, uint32_t count, const float* rgba)
    {
        NGLModelSettings settings;
        settings.vertexComponents = kFloats;
        settings.vertexSize = 4;
        settings.diffuseSize = 4;
        settings.specularSize = 4;
        settings.borderAmbientSize = 4;
        std::unique_ptr<float[]> vertices(new float[size_t(count) * 4 * kFloats]());
        std::unique_ptr<uint32_t[]> indices(new uint32_t[size_t(count) * 6]);
        for (uint32_t b = 0; b < count; ++b) {
            const float xs[4] = {boxes[b].left, boxes[b].right, boxes[b].right, boxes[b].left};
            const float zs[4] = {boxes[b].near, boxes[b].near, boxes[b].far, boxes[b].far};
            for (uint32_t k = 0; k < 4; ++k) {
                float* v = vertices.get() + (size_t(b) * 4 + k) * kFloats;
                const float radius = std::hypot(xs[k], zs[k]);
                const float angle = std::atan2(zs[k], xs[k]);
                // The same coordinates before and after the transition,
                // the same colour, and no facet (alpha 0).
                v[0] = v[2] = radius;
                v[1] = v[3] = angle;
                std::copy_n(rgba, 4, v + 4);
                std::copy_n(rgba, 4, v + 8);
            }
            const uint32_t first = 4 * b;
            const uint32_t quad[6] = {first, first + 1, first + 2, first, first + 2, first + 3};
            std::copy_n(quad, 6, indices.get() + 6 * b);
        }
        NSmartPtr<NMutableArray> models = NMutableArray::mutableArray();
        models->addObject(GrafonModel::modelSettingVI(settings, std::move(vertices), count * 4 * kFloats,
                                                      std::move(indices), count * 6, kPieEffect));
        setModels(models);
        renderManager()->addToTransaction(this, renderManager()->shaderRepo()->effectForKey(kPieHighlightEffect),
                                          GrafonSeparatePointDrawerHighlightEffectPropKey);
    }

    static constexpr int32_t kPieEffect = 10;
    static constexpr int32_t kPieHighlightEffect = 15;
};

N_DEFINE_CLASSNAME(HighlightBoxDrawer);

class HighlightPixels : public offscreenchart::OffscreenChartTest {
protected:
    HighlightPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        clock = NNew<drawertest::HarnessClock>();
        manager->setClock(clock);
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override { chart = nullptr; }
    // Moves the clock on by a second (past every animation of the test),
    // runs the main thread's ticks and commits.
    void advance()
    {
        clock->advance(1.0);
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    // Reads the target back, rows turned bottom first.
    std::vector<Pixel> readBack()
    {
        std::vector<Pixel> read(size_t(kW) * kH);
        EXPECT_EQ(backEnd->readPixels(0, 0, kW, kH, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        backEnd->waitIdle();
        std::vector<Pixel> pixels(read.size());
        for (int32_t row = 0; row < kH; ++row)
            std::copy_n(&read[size_t(kW) * row], kW, &pixels[size_t(kW) * (kH - 1 - row)]);
        return pixels;
    }
    // The drawer alone on a frame cleared to the background: the scene's
    // x-z unit square fills the target (z upwards).
    std::vector<Pixel> renderDrawer(GrafonDrawer* drawer)
    {
        advance();
        const NRect viewport{{0, 0}, {double(kW), double(kH)}};
        // y and z exchanged: a symmetric matrix, whatever the storage order.
        const NTransform swapYZ = NTransform::makeWithFloats(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
        const NTransform projection = NTransform::makeOrtho(0, 1, 0, 1, -10, 10) * swapYZ;
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, false, 1, NPoint{0, 0});
        prepare->userInfo = record;
        drawer->prepare(prepare);
        EXPECT_EQ(backEnd->beginRendering(false), NResultOK);
        backEnd->setViewPort(0, 0, kW, kH, false);
        backEnd->setClearColor(0, 0, 77.0f / 255, 1);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setBlend(NGLBlendingModeOff);
        backEnd->setDepthTest(false);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(false, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        drawer->render(info);
        EXPECT_EQ(backEnd->endRendering(false), NResultOK);
        backEnd->waitIdle();
        return readBack();
    }
    // One frame of the whole chart through its trees.
    std::vector<Pixel> renderChart()
    {
        chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        chart->layout();
        clock->advance(1.0);
        drawFrame();
        return readBack();
    }

    void checkMiddleColumnHighlight(bool in3D);

    NSmartPtr<drawertest::HarnessClock> clock;
    NSmartPtr<Grafon> chart;
};

// Box 1 is highlighted with green and a shift of 0.25 along z: it is drawn
// green and a quarter of the height higher, box 0 stays red where it was,
// and the background shows everywhere else, the place box 1 left included.
TEST_F(HighlightPixels, AHighlightedBoxTakesTheHighlightColourAndMovesByItsShift)
{
    NSmartPtr<HighlightBoxDrawer> drawer = chart->getDrawerOfType<HighlightBoxDrawer>(false, false, false, 0);
    const HighlightBoxDrawer::Box boxes[2] = {{0.125f, 0.375f, 0.25f, 0.5f}, {0.625f, 0.875f, 0.25f, 0.5f}};
    const float red[4] = {1, 0, 0, 1};
    drawer->postBoxes(boxes, 2, red);

    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    GrafonModelAddress address;
    address.modelIndex = 0;
    address.firstIndex = 6;
    address.count = 6;
    address.startShift = NVector{0, 0, 1, 1};
    address.endShift = NVector{0, 0, 1, 1};
    highlighter->setAddress(address);
    highlighter->setHighlightColor(NColor::colorWithRGBA(0, 255, 0, 255));
    const float shift = 0.25f;
    highlighter->setHighlightShift(shift);
    drawer->addPointHighlighter(highlighter);
    NSmartPtr<GrafonPoint> point = GrafonPoint::point();
    highlighter->highlight(3, 0.5f, 0, point);
    advance();
    std::vector<Pixel> pixels = renderDrawer(drawer);

    const Pixel redPixel{255, 0, 0, 255}, green{0, 255, 0, 255}, background{0, 0, 77, 255};
    // Box b covers pixel (x, y) when the pixel's centre lies inside it; a
    // pixel within one of an edge may go either way.
    struct Rect {
        double left, right, bottom, top;
    };
    const Rect want[2] = {
        {boxes[0].left * kW, boxes[0].right * kW, boxes[0].near * kH, boxes[0].far * kH},
        {boxes[1].left * kW, boxes[1].right * kW, (boxes[1].near + shift) * kH, (boxes[1].far + shift) * kH}};
    int64_t counted[3] = {}, wrong = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            int inside = -1;
            bool edge = false;
            for (int b = 0; b < 2; ++b) {
                const Rect& r = want[b];
                if (cx > r.left && cx < r.right && cy > r.bottom && cy < r.top)
                    inside = b;
                if (cx > r.left - 1 && cx < r.right + 1 && cy > r.bottom - 1 && cy < r.top + 1)
                    edge = edge || !(cx > r.left + 1 && cx < r.right - 1 && cy > r.bottom + 1 && cy < r.top - 1);
            }
            if (edge)
                continue;
            const Pixel& p = pixels[size_t(y) * kW + size_t(x)];
            const Pixel expected = inside == 0 ? redPixel : inside == 1 ? green : background;
            ++counted[inside + 1];
            if (p != expected && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << int(p.r) << "," << int(p.g) << "," << int(p.b);
        }
    EXPECT_GT(counted[1], 0);
    EXPECT_GT(counted[2], 0);
    EXPECT_EQ(wrong, 0);
}

// A column chart of three red columns: highlighting the middle point in
// green through the point changes the middle column's pixels, and only
// them, to green; the other columns and the background stay as they were,
// pixel for pixel.
void HighlightPixels::checkMiddleColumnHighlight(bool in3D)
{
    chart->setDrawIn3D(in3D);
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    for (int i = 0; i < 3; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), 4.0 + i)));
    chart->addSeries(series);
    chart->updateData();
    // The first frame starts the chart's transition, the second shows its end.
    renderChart();
    const std::vector<Pixel> before = renderChart();

    GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(1));
    ASSERT_TRUE(point->testControlPoint());
    point->highlighter()->setHighlightColor(NColor::colorWithRGBA(0, 255, 0, 255));
    point->highlight(1, 0.25f, 0);
    // The first frame starts the highlight, the second shows its end.
    renderChart();
    const std::vector<Pixel> after = renderChart();
    // Every pixel that changed was red and is green now (edges blended
    // with the background may turn from no clear colour to green or stay
    // unclear); no red is left inside the box that holds the changes, and
    // red stays on both sides of it: the middle column changed, the two
    // beside it kept their pixels.
    int64_t changed = 0, stray = 0;
    int32_t left = kW, right = -1, bottom = kH, top = -1;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const Pixel& a = before[size_t(y) * kW + size_t(x)];
            const Pixel& b = after[size_t(y) * kW + size_t(x)];
            if (a == b)
                continue;
            ++changed;
            left = std::min(left, x), right = std::max(right, x);
            bottom = std::min(bottom, y), top = std::max(top, y);
            const int was = leadingChannel(a), now = leadingChannel(b);
            if (now != 1 && !(was != 0 && now == -1))
                ++stray;
        }
    EXPECT_GT(changed, int64_t(kW) * kH / 100);
    EXPECT_EQ(stray, 0);
    int64_t redInside = 0, redLeft = 0, redRight = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            if (leadingChannel(after[size_t(y) * kW + size_t(x)]) != 0)
                continue;
            if (x < left)
                ++redLeft;
            else if (x > right)
                ++redRight;
            else if (y >= bottom && y <= top)
                ++redInside;
        }
    EXPECT_EQ(redInside, 0);
    EXPECT_GT(redLeft, changed / 10);
    EXPECT_GT(redRight, changed / 10);
}

TEST_F(HighlightPixels, AColumnHighlightedThroughItsPointTurnsTheHighlightColourAndNoOtherDoesIn2D)
{
    checkMiddleColumnHighlight(false);
}

TEST_F(HighlightPixels, ABodyHighlightedThroughItsPointTurnsTheHighlightColourAndNoOtherDoesIn3D)
{
    checkMiddleColumnHighlight(true);
}

} // namespace highlightpixeltests
