// Columns drawn by the column drawer through the real Metal back end
// (offscreen on the processor's Vulkan renderer) at 1024 x 768, read back
// pixel by pixel: where each column's colour lies is computed here from
// the plot's frame and the axes, not from the drawer's vertices.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnDrawer.h"
#include "GrafonColumnSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonUserInfo.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLMetalStateManager.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace columnpixeltests {

constexpr int32_t kW = 1024;
constexpr int32_t kH = 768;
// The plot: categories 0, 1, 2 in cells of 1 over X from -0.5 to 2.5,
// values 0 to 10 over Y, each axis one scene unit long and the scene's
// unit square the whole target.
constexpr double kXMin = -0.5;
constexpr double kXMax = 2.5;
constexpr double kYMax = 10;

struct Pixel {
    uint8_t r, g, b, a;
};

// A column's or bar's rectangle in pixels: columns [left, right) and rows
// [bottom, top).
struct PixelRect {
    int32_t left, right, bottom, top;
};

struct PixelCounts {
    int64_t inside = 0, outside = 0, wrong = 0;
};

// Counts the pixels whose centre lies inside one of the rectangles and
// those outside all of them, and how many of each are not the fill or the
// background colour; a pixel within one of a rectangle's edge may go
// either way and is not counted.
PixelCounts countAgainstRects(const std::vector<Pixel>& pixels, const std::vector<PixelRect>& rects, Pixel fill)
{
    PixelCounts counts;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            bool in = false, edge = false;
            for (const PixelRect& r : rects) {
                if (x >= r.left && x < r.right && y >= r.bottom && y < r.top)
                    in = true;
                if (x >= r.left - 1 && x <= r.right && y >= r.bottom - 1 && y <= r.top)
                    edge = edge || x == r.left - 1 || x == r.left || x == r.right - 1 || x == r.right
                        || y == r.bottom - 1 || y == r.bottom || y == r.top - 1 || y == r.top;
            }
            if (edge)
                continue;
            const Pixel& p = pixels[size_t(y) * kW + size_t(x)];
            const bool isFill = p.r == fill.r && p.g == fill.g && p.b == fill.b;
            const bool isBackground = p.r == 0 && p.g == 0 && p.b == 77;
            if (in)
                ++counts.inside, counts.wrong += isFill ? 0 : 1;
            else
                ++counts.outside, counts.wrong += isBackground ? 0 : 1;
        }
    return counts;
}

class ColumnPixels : public offscreenchart::OffscreenChartTest {
protected:
    ColumnPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        placeAxis(0, kXMin, kXMax, 1, 1);
        placeAxis(2, 0, kYMax, 1, 1);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }
    // An axis from min to max over `length` scene units.
    void placeAxis(GrafonValueAxisKind kind, double min, double max, double length, double cell)
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
        axis->m_min = min;
        axis->m_max = max;
        axis->m_length = length;
        axis->m_hasOffset = false;
        axis->m_cellMin = min + cell / 2;
        axis->m_cellStep = cell;
        axis->m_controlCellCount = int64_t((max - min) / cell) + 1;
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    // Prepares and draws the drawer on a frame of its own (cleared to the
    // background, or to white for the picking pass) under an orthographic
    // projection of the scene rectangle [left, right] x [bottom, top] (by
    // default the scene's unit square, the plot) onto the target, and reads
    // the frame back.
    std::vector<Pixel> render(bool picking = false, NRect scene = NRect{{0, 0}, {1, 1}})
    {
        commit();
        const NRect viewport{{0, 0}, {double(kW), double(kH)}};
        // Footprints stand at depth z + half width in front of the plane:
        // the depth range keeps them inside the clip volume of either
        // convention (-1..1 and 0..1).
        const NTransform projection = NTransform::makeOrtho(scene.origin.x, scene.origin.x + scene.size.width,
                                                            scene.origin.y, scene.origin.y + scene.size.height, -10, 1);
        NSmartPtr<GrafonUserInfo> record = GrafonUserInfo::userInfo(false, 1);
        NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(
            NTransform(), projection, NTransform(), viewport, viewport, 0, false, picking, 1, NPoint{0, 0});
        prepare->userInfo = record;
        drawer->prepare(prepare);
        EXPECT_EQ(backEnd->beginRendering(false), NResultOK);
        backEnd->setViewPort(0, 0, kW, kH, false);
        if (picking)
            backEnd->setClearColor(1, 1, 1, 1);
        else
            backEnd->setClearColor(0, 0, 77.0f / 255, 1);
        backEnd->clearBuffer(NGLClearColor | NGLClearDepth);
        backEnd->setBlend(NGLBlendingModeOff);
        backEnd->setDepthTest(false);
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
        info->userInfo = record;
        drawer->render(info);
        EXPECT_EQ(backEnd->endRendering(false), NResultOK);
        backEnd->waitIdle();
        std::vector<Pixel> read(size_t(kW) * kH);
        EXPECT_EQ(backEnd->readPixels(0, 0, kW, kH, read.data(), NGLTextureFormatRGBA8888), NResultOK);
        backEnd->waitIdle();
        // Rows come top first: turn them to bottom first.
        std::vector<Pixel> pixels(read.size());
        for (int32_t row = 0; row < kH; ++row)
            std::copy_n(&read[size_t(kW) * row], kW, &pixels[size_t(kW) * (kH - 1 - row)]);
        return pixels;
    }
    // Pixel columns and rows of a value on the X and Y axes as the chart's
    // update left them: the scene's unit square is the whole target.
    int32_t pixelX(double x) const
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(0);
        return int32_t(std::lround(axis->resolveCoordinate(x) * kW));
    }
    int32_t pixelY(double y) const
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(2);
        return int32_t(std::lround(axis->resolveCoordinate(y) * kH));
    }
    // The pixel columns of a column's sides: fillRatio 0.7 of the X
    // axis' cell, centred on its category.
    int32_t sideX(double category, double side) const
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(0);
        return int32_t(std::lround((axis->resolveCoordinate(category) + side * 0.35 * axis->resolveCellStep()) * kW));
    }

    NSmartPtr<GrafonColumnSeries> addColumns(const std::vector<double>& values, const NColor* color)
    {
        NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(const_cast<NColor*>(color)));
        chart->addSeries(series);
        for (size_t i = 0; i < values.size(); ++i)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), values[i])));
        drawer = chart->getDrawerOfType<GrafonColumnDrawer>(false, false, false, 0);
        drawer->addSeries(series);
        return series;
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonColumnDrawer> drawer;
};

TEST_F(ColumnPixels, EachColumnFillsItsRectangleAndTheBackgroundShowsAround)
{
    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
    const std::vector<double> values = {2, 5, 8};
    addColumns(values, red);
    chart->updateData();
    std::vector<Pixel> pixels = render();
    // Columns stand on the bottom row: their rectangles start below it, so
    // that no bottom edge is left out.
    std::vector<PixelRect> rects;
    for (size_t c = 0; c < values.size(); ++c)
        rects.push_back({sideX(double(c), -1), sideX(double(c), 1), -2, pixelY(values[c])});
    const PixelCounts counts = countAgainstRects(pixels, rects, {255, 0, 0, 255});
    EXPECT_GT(counts.inside, 0);
    EXPECT_GT(counts.outside, 0);
    EXPECT_EQ(counts.wrong, 0);
}

// The columns are drawn from their buffers alone, and an update of the
// same data, built from the series and the cache while the last models
// hold no arrays, draws them the same.
TEST_F(ColumnPixels, ColumnsAreDrawnFromTheirBuffersAloneAndAnUpdateDrawsThemTheSame)
{
    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
    addColumns({2, 5, 8}, red);
    chart->updateData();
    const std::vector<Pixel> first = render();
    offscreenchart::expectDrawnFromBuffersAlone(drawer);
    chart->updateData();
    const std::vector<Pixel> again = render();
    offscreenchart::expectDrawnFromBuffersAlone(drawer);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(std::memcmp(again.data(), first.data(), first.size() * sizeof(Pixel)), 0);
}

TEST_F(ColumnPixels, HalfwayThroughTheTransitionTheTopStandsHalfway)
{
    NSmartPtr<NColor> green = NColor::colorWithRGBA(0, 255, 0, 255);
    NSmartPtr<GrafonColumnSeries> series = addColumns({4}, green);
    chart->updateData();
    render();
    const int32_t before = pixelY(4);
    NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(0))->state(0)->setY(8);
    chart->updateData();
    drawer->setTransition(0.5f);
    std::vector<Pixel> pixels = render();

    // The column's middle pixel column: green up to halfway between the
    // old top and the new one (the update may rescale the value axis),
    // the background above.
    const int32_t x = pixelX(0);
    const int32_t top = (before + pixelY(8)) / 2;
    for (int32_t y = 0; y < kH; ++y) {
        if (y == top || y == top - 1)
            continue;
        const Pixel& p = pixels[size_t(y) * kW + size_t(x)];
        ASSERT_EQ(p.g, y < top ? 255 : 0) << "row " << y;
        ASSERT_EQ(p.b, y < top ? 0 : 77) << "row " << y;
    }
}

TEST_F(ColumnPixels, ThePickingPassNamesThePointUnderEachColumnsCentre)
{
    NSmartPtr<NColor> blue = NColor::colorWithRGBA(0, 0, 255, 255);
    const std::vector<double> values = {2, 5, 8};
    NSmartPtr<GrafonColumnSeries> series = addColumns(values, blue);
    chart->updateData();
    render();

    std::vector<Pixel> picked = render(true);
    for (size_t c = 0; c < values.size(); ++c) {
        const int32_t x = pixelX(double(c)), y = pixelY(values[c] / 2);
        const Pixel& p = picked[size_t(y) * kW + size_t(x)];
        unsigned int key = 0;
        const unsigned char pixel[4] = {p.r, p.g, p.b, 255};
        EXPECT_EQ(manager->objectFromLookupColorTable(pixel, key), drawer.get()) << c;
        EXPECT_EQ(drawer->findPointForLookupColorKey(key), series->points()->objectAtIndexNR(c)) << c;
    }
}

// A bordered column (border 1 pixel thick at scale 1) whose sides fall at
// a chosen fraction of a pixel: 0 on the boundary between two pixels, 0.5
// on a pixel's centre. The projection makes the column 89.6 pixels wide
// and 400 tall, its left side at 40 + dx and its bottom at 100 + dy: dx
// 0.9 puts its right side on a pixel's centre, dx 0.5 its left side.
struct BorderCase {
    double dx, dy;
};

class BorderedColumnPixels : public ColumnPixels, public ::testing::WithParamInterface<BorderCase> {};

// Where a side falls on a pixel's centre the rasterizer leaves the pixel
// of that centre to one side only: the border must still ink the last
// pixel the column covers on every side, and it is never more than two
// pixels thick there; elsewhere it is exactly one pixel thick.
TEST_P(BorderedColumnPixels, EverySideShowsItsBorderWhereverItFalls)
{
    const BorderCase c = GetParam();
    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255);
    NSmartPtr<GrafonColumnSeries> series = addColumns({4}, red);
    series->setBorderBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 255, 255, 255)));
    series->setBorderThickness(1);
    chart->updateData();
    // The column's sides in scene units, brought to the pixels wanted.
    GrafonValueAxis* xAxis = chart->cartesianSystem()->valueAxisForKind(0);
    GrafonValueAxis* yAxis = chart->cartesianSystem()->valueAxisForKind(2);
    const double leftS = xAxis->resolveCoordinate(0) - 0.35 * xAxis->resolveCellStep();
    const double rightS = xAxis->resolveCoordinate(0) + 0.35 * xAxis->resolveCellStep();
    const double bottomS = yAxis->resolveCoordinate(0), topS = yAxis->resolveCoordinate(4);
    const double kx = 89.6 / (rightS - leftS), ky = 400 / (topS - bottomS);
    const NRect scene{{leftS - (40 + c.dx) / kx, bottomS - (100 + c.dy) / ky}, {kW / kx, kH / ky}};
    std::vector<Pixel> pixels = render(false, scene);
    const double left = 40 + c.dx, right = left + 89.6, bottom = 100 + c.dy, top = bottom + 400;

    auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * kW + size_t(x)]; };
    auto isBackground = [](Pixel p) { return p.r == 0 && p.g == 0 && p.b == 77; };
    auto isBorder = [](Pixel p) { return p.r == 255 && p.g == 255 && p.b == 255; };
    auto isFill = [](Pixel p) { return p.r == 255 && p.g == 0 && p.b == 0; };
    // A side on a pixel's centre (within rounding) may take one pixel more.
    auto onCentre = [](double edge) { return std::abs(edge - std::floor(edge) - 0.5) < 1e-3; };

    // Along the middle row and the middle pixel column: background, border,
    // fill, border, background, the border runs measured from either end.
    struct Line {
        const char* name;
        int32_t length;
        double first, last;
        std::function<Pixel(int32_t)> pixel;
    };
    const int32_t midX = int32_t((left + right) / 2), midY = int32_t((bottom + top) / 2);
    const Line lines[2] = {{"row", kW, left, right, [&](int32_t i) { return at(i, midY); }},
                           {"column", kH, bottom, top, [&](int32_t i) { return at(midX, i); }}};
    for (const Line& line : lines) {
        SCOPED_TRACE(std::string(line.name) + " dx " + std::to_string(c.dx) + " dy " + std::to_string(c.dy));
        int32_t lo = 0, hi = line.length - 1;
        while (lo < line.length && isBackground(line.pixel(lo)))
            ++lo;
        while (hi >= 0 && isBackground(line.pixel(hi)))
            --hi;
        ASSERT_LT(lo, hi);
        // The covered pixels are those whose centres lie between the sides.
        EXPECT_LE(std::abs(lo + 0.5 - line.first), 1.0);
        EXPECT_LE(std::abs(hi + 0.5 - line.last), 1.0);
        int32_t lowRun = 0, highRun = 0;
        while (isBorder(line.pixel(lo + lowRun)))
            ++lowRun;
        while (isBorder(line.pixel(hi - highRun)))
            ++highRun;
        for (int32_t i = lo + lowRun; i <= hi - highRun; ++i)
            ASSERT_TRUE(isFill(line.pixel(i))) << "pixel " << i;
        EXPECT_GE(lowRun, 1) << "low side";
        EXPECT_GE(highRun, 1) << "high side";
        EXPECT_LE(lowRun, onCentre(line.first) ? 2 : 1) << "low side";
        EXPECT_LE(highRun, onCentre(line.last) ? 2 : 1) << "high side";
    }
}

const BorderCase kBorderCases[] = {{0.9, 0.5},   {0.5, 0.5},   {0.9, 0},     {0, 0},    {0.4, 0.75},
                                   {0.25, 0.25}, {0.9, 0.125}, {0.125, 0.9}, {0.7, 0.3}};
INSTANTIATE_TEST_SUITE_P(Offsets, BorderedColumnPixels, ::testing::ValuesIn(kBorderCases));

// The 2D bar drawer: categories 0, 1, 2 on the Y axis, values 0 to 10 on
// X, each bar the column of its category laid on its side.
class BarPixels : public ColumnPixels {
protected:
    void SetUp() override
    {
        ColumnPixels::SetUp();
        placeAxis(0, 0, kYMax, 1, 1);
        placeAxis(2, kXMin, kXMax, 1, 1);
    }
    // The pixel row of a bar's side: the bar settings' fill ratio of the Y
    // axis' cell, centred on its category.
    int32_t sideY(double category, double side) const
    {
        GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(2);
        const double ratio = chart->seriesSettings<GrafonBarSeriesSettings>()->fillRatio;
        return int32_t(
            std::lround((axis->resolveCoordinate(category) + side * ratio * 0.5 * axis->resolveCellStep()) * kH));
    }
};

TEST_F(BarPixels, EachBarFillsItsRectangleFromTheZeroOfXAndTheBackgroundShowsAround)
{
    const std::vector<double> values = {2, 5, 8};
    NSmartPtr<GrafonBarSeries> series = GrafonBarSeries::barSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 255, 0, 255)));
    chart->addSeries(series);
    for (size_t i = 0; i < values.size(); ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(values[i], double(i))));
    NSmartPtr<GrafonBarDrawer> bars = chart->getDrawerOfType<GrafonBarDrawer>(false, false, false, 0);
    bars->addSeries(series);
    drawer = bars;
    chart->updateData();
    std::vector<Pixel> pixels = render();
    ASSERT_GT(sideY(0, 1) - sideY(0, -1), 20);
    std::vector<PixelRect> rects;
    for (size_t c = 0; c < values.size(); ++c)
        rects.push_back({pixelX(0), pixelX(values[c]), sideY(double(c), -1), sideY(double(c), 1)});
    const PixelCounts counts = countAgainstRects(pixels, rects, {0, 255, 0, 255});
    EXPECT_GT(counts.inside, 10000);
    EXPECT_GT(counts.outside, 10000);
    EXPECT_EQ(counts.wrong, 0);
}

} // namespace columnpixeltests
