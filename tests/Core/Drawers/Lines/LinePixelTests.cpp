// Lines drawn by the line drawer through the real Metal back end (offscreen
// on the processor's Vulkan renderer) at 800 x 600, read back pixel by
// pixel: where the line must and must not be is computed here from the
// plot's frame and the axes, and a dashed line's runs from its pattern.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonLineDash.h"
#include "GrafonLineDrawer.h"
#include "GrafonLineSeries.h"
#include "GrafonModel.h"
#include "NColor.h"
#include "NGLMetalVertexBuffer.h"
#include "NGLModel.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "OffscreenChartSupport.h"

namespace linepixeltests {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;
// One scene unit is kH pixels along both axes, so that pattern lengths
// (in pixels of the shorter side) come out as pixels along the line.
constexpr double kUnit = kH;
constexpr double kXMax = 2;
constexpr double kYMax = 10;

struct Pixel {
    uint8_t r, g, b, a;
};

class LinePixels : public offscreenchart::OffscreenChartTest {
protected:
    LinePixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
        // X from 0 to 2 over the target's width, Y from 0 to 10 over its height.
        placeAxis(0, kXMax, double(kW) / kUnit);
        placeAxis(2, kYMax, 1);
        drawer = chart->getDrawerOfType<GrafonLineDrawer>(false, false, false, 0);
    }
    void releaseChart() override
    {
        drawer = nullptr;
        chart = nullptr;
    }
    // From 0, in cells of 1.
    void placeAxis(GrafonValueAxisKind kind, double max, double length)
    {
        OffscreenChartTest::placeAxis(chart->cartesianSystem()->valueAxisForKind(kind), 0, max, length, 1, 0);
    }
    NSmartPtr<GrafonLineSeries> addLine(const std::vector<NPoint>& points, float thickness)
    {
        NSmartPtr<GrafonLineSeries> series = GrafonLineSeries::lineSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        series->m_lineThickness = thickness;
        chart->addSeries(series);
        for (const NPoint& p : points)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(p.x, p.y)));
        drawer->addSeries(series);
        return series;
    }
    // The pixel position of a data point: the axes' scene coordinates over
    // the frame, bottom row 0.
    NPoint pixelOf(double x, double y) const
    {
        GrafonCartesianSystem* system = chart->cartesianSystem();
        return NPoint{system->valueAxisForKind(0)->resolveCoordinate(x) * kUnit,
                      system->valueAxisForKind(2)->resolveCoordinate(y) * kUnit};
    }
    // The drawers' rebuild (the axes stay as placed), then one frame of
    // the drawer alone on the background, read back bottom row first.
    std::vector<Pixel> render()
    {
        chart->updateSeries();
        drawAlone({drawer}, NTransform::makeOrtho(0, float(kW / kUnit), 0, 1, -1, 1), {0, 0, 77.0f / 255, 1});
        return readBottomUp<Pixel>();
    }
    static bool isLine(const Pixel& p) { return p.r == 255 && p.g == 0 && p.b == 0; }
    static bool isBackground(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 77; }
    // The drawer's border models with their Metal buffers, after a frame;
    // empty unless every model has one.
    struct DrawnModel {
        NGLModel* model;
        NGLMetalVertexBuffer* buffer;
    };
    std::vector<DrawnModel> drawnModels() const
    {
        std::vector<DrawnModel> drawn;
        NArray* models = drawer->borderModelsNonatomic();
        for (uint64_t m = 0, n = models ? models->count() : 0; m < n; ++m) {
            NGLModel* model = NQueryClass<NGLModel>(models->objectAtIndexNR(m));
            NGLMetalVertexBuffer* buffer = model ? NQueryClass<NGLMetalVertexBuffer>(model->vertexBuffer()) : nullptr;
            if (!buffer)
                return {};
            drawn.push_back({model, buffer});
        }
        return drawn;
    }

    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonLineDrawer> drawer;
};

// The distance of the point from the segment a-b.
double distanceToSegment(const NPoint& p, const NPoint& a, const NPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

TEST_F(LinePixels, APeakCoversItsSegmentsAndLeavesTheRestToTheBackground)
{
    constexpr float kThickness = 6;
    addLine({{0, 0}, {1, 10}, {2, 0}}, kThickness);
    const std::vector<Pixel> pixels = render();
    const NPoint a = pixelOf(0, 0), b = pixelOf(1, 10), c = pixelOf(2, 0);

    int64_t on = 0, off = 0;
    std::vector<NPoint> wrong;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const NPoint centre{x + 0.5, y + 0.5};
            const double d = std::min(distanceToSegment(centre, a, b), distanceToSegment(centre, b, c));
            const Pixel& p = pixels[size_t(y) * kW + size_t(x)];
            // Near the apex the joint may widen the band: only the
            // stretches away from it must be exact.
            const bool nearApex = std::hypot(centre.x - b.x, centre.y - b.y) < 4 * kThickness;
            if (d < 1.0 && !nearApex) {
                ++on;
                if (!isLine(p))
                    wrong.push_back(centre);
            } else if (d > kThickness + 2) {
                ++off;
                if (!isBackground(p))
                    wrong.push_back(centre);
            }
        }
    EXPECT_GT(on, 1000);
    EXPECT_GT(off, kW * kH / 2);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " pixels wrong, the first at " << wrong[0].x << ", " << wrong[0].y;

    // The middle between the two legs and the middles between each leg
    // and the top corners it points away from.
    for (const NPoint& m : {NPoint{b.x, b.y / 2}, NPoint{(a.x + b.x) / 4, b.y * 0.75},
                            NPoint{(b.x + c.x) / 2 + (c.x - b.x) / 4, b.y * 0.75}}) {
        const Pixel& p = pixels[size_t(m.y) * kW + size_t(m.x)];
        EXPECT_TRUE(isBackground(p)) << m.x << ", " << m.y;
    }
}

TEST_F(LinePixels, ADashedLineAlternatesRunsOfItsPatternsLengths)
{
    constexpr double kDash = 24;
    constexpr double kGap = 12;
    NSmartPtr<GrafonLineSeries> series = addLine({{0, 5}, {2, 5}}, 4);
    NSmartPtr<GrafonLineDash> dash = GrafonLineDash::lineDash();
    NSmartPtr<NMutableArray> pattern = NMutableArray::mutableArray();
    pattern->addObject(NNumber::numberWithDouble(kDash));
    pattern->addObject(NNumber::numberWithDouble(kGap));
    ASSERT_EQ(dash->setPattern(pattern), NResultOK);
    series->setLineDash(dash);
    const std::vector<Pixel> pixels = render();

    const int32_t row = int32_t(pixelOf(0, 5).y);
    // Runs along the row: lit and unlit lengths, in order.
    std::vector<std::pair<bool, int32_t>> runs;
    for (int32_t x = 0; x < kW; ++x) {
        const Pixel& p = pixels[size_t(row) * kW + size_t(x)];
        ASSERT_TRUE(isLine(p) || isBackground(p)) << "column " << x;
        const bool lit = isLine(p);
        if (runs.empty() || runs.back().first != lit)
            runs.push_back({lit, 0});
        ++runs.back().second;
    }
    // The pattern starts with a dash at the line's start.
    ASSERT_GT(runs.size(), 10u);
    EXPECT_TRUE(runs.front().first);
    EXPECT_NEAR(runs.front().second, kDash, 1);
    // The last run may be cut by the frame.
    for (size_t r = 1; r + 1 < runs.size(); ++r)
        EXPECT_NEAR(runs[r].second, runs[r].first ? kDash : kGap, 1) << "run " << r;
}

// A line of a hundred thousand points is cut into several strip models,
// each in a buffer of its own (some megabytes, written once from end to
// end): every one of them reaches the picture, from the first point to the
// last.
TEST_F(LinePixels, ALongLineReachesThePictureThroughEveryModelItIsCutInto)
{
    constexpr int kPoints = 100000;
    constexpr float kThickness = 4;
    std::vector<NPoint> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points.push_back(NPoint{kXMax * i / (kPoints - 1), i < kPoints / 2 ? 2.0 : 8.0});
    addLine(points, kThickness);
    ASSERT_GT(kPoints, 3 * GrafonLineDrawer::vertexLimit()) << "the line must span more than three models";
    const std::vector<Pixel> pixels = render();

    const int32_t low = int32_t(pixelOf(0, 2).y), high = int32_t(pixelOf(0, 8).y);
    std::vector<int32_t> missing;
    // Columns across the whole width, a few pixels in from either end, but
    // for those about the step in the middle.
    const int32_t step = int32_t(pixelOf(1, 0).x);
    for (int32_t x = 4; x < kW - 4; x += 8) {
        const bool left = x < step - 4;
        const bool right = x > step + 4;
        if (!left && !right)
            continue;
        const int32_t on = left ? low : high, off = left ? high : low;
        if (!isLine(pixels[size_t(on) * kW + size_t(x)]) || !isBackground(pixels[size_t(off) * kW + size_t(x)]))
            missing.push_back(x);
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " columns wrong, the first at x = " << missing[0];
}

// Zoomed in four times about the step in its middle, the long line shows
// what it would if every model were drawn: the low stretch left of the
// step, the high one right of it, and the low stretch, whose places all
// lie two pixels below the view, still reaches in with the upper part of
// its border.
TEST_F(LinePixels, ALongLineZoomedInShowsEveryPartThatReachesTheView)
{
    constexpr int kPoints = 100000;
    constexpr float kThickness = 8;
    // Models of about 4000 vertices, so that the view leaves whole ones out.
    struct SmallModels {
        SmallModels() { GrafonModel::setFloatLimit(140000); }
        ~SmallModels() { GrafonModel::setFloatLimit(0); }
    } smallModels;
    std::vector<NPoint> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points.push_back(NPoint{kXMax * i / (kPoints - 1), i < kPoints / 2 ? 2.0 : 8.0});
    addLine(points, kThickness);
    ASSERT_GT(kPoints, 8 * GrafonLineDrawer::vertexLimit()) << "the view must leave whole models out";
    chart->updateSeries();
    // Scene units: x from 0.75 to 1.25 across the width, y at the
    // unzoomed scale from two pixels above the low stretch.
    const double left = pixelOf(0.75, 0).x / kUnit, right = pixelOf(1.25, 0).x / kUnit;
    const double bottom = pixelOf(0, 2).y / kUnit + 2.0 / kH;
    drawAlone({drawer}, NTransform::makeOrtho(float(left), float(right), float(bottom), float(bottom + 1), -1, 1),
              {0, 0, 77.0f / 255, 1});
    const std::vector<Pixel> pixels = readBottomUp<Pixel>();

    const int32_t high = int32_t((pixelOf(0, 8).y / kUnit - bottom) * kH);
    ASSERT_GT(high, 100);
    ASSERT_LT(high, kH - 100);
    std::vector<int32_t> wrong;
    for (int32_t x = 4; x < kW - 4; x += 8) {
        const bool low = x < kW / 2 - 8;
        if (!low && x <= kW / 2 + 8)
            continue;
        const Pixel& bottomRow = pixels[size_t(x)];
        const Pixel& highRow = pixels[size_t(high) * kW + size_t(x)];
        const bool right =
            low ? isLine(bottomRow) && isBackground(highRow) : isBackground(bottomRow) && isLine(highRow);
        if (!right)
            wrong.push_back(x);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " columns wrong, the first at x = " << wrong[0];
}

// Gives the buffers' packing threshold its default back at the end of a
// test that sets it.
struct PackThresholdRestored {
    ~PackThresholdRestored() { NGLMetalVertexBuffer::setPackFromBytes(0); }
};

// A long line of one colour, then with its colour running from one end of
// a gradient to the other with its height, twice: the buffers that pack the
// colours draw exactly the picture of the buffers that hold every vertex's.
// Its first update (every vertex's old colour its new one) holds the one
// colour once for old and new, 9 of every 17 floats a vertex; the gradient
// after it holds the old colour once, and the gradient again leaves the
// old colours out (its new ones), 13 floats a vertex.
TEST_F(LinePixels, ALongLineDrawsTheSamePictureFromBuffersThatPackItsColours)
{
    // Two models, the second of more than a megabyte as well.
    constexpr int kPoints = 45000;
    std::vector<NPoint> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double x = kXMax * i / (kPoints - 1);
        points.push_back(NPoint{x, 5 + 4.5 * std::sin(9 * x) * std::cos(31 * x)});
    }
    PackThresholdRestored restore;
    struct Case {
        const char* name;
        NSmartPtr<NWBrush> brush;
        uint32_t packing;
        uint64_t floats;
    };
    NSmartPtr<NWBrush> gradient = NWLinearGradientBrush::linearGradientBrush(NColor::colorWithRGBA(250, 30, 7, 255),
                                                                             NColor::colorWithRGBA(3, 201, 140, 255));
    const Case cases[] = {
        {"one colour", NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(31, 97, 203, 255)),
         NGLMetalVertexPackingDiffuseOnce | NGLMetalVertexPackingSpecularOnce, 9},
        {"a gradient after one colour", gradient, NGLMetalVertexPackingSpecularOnce, 13},
        {"the gradient again", gradient, NGLMetalVertexPackingSpecularFromDiffuse, 13},
    };
    NSmartPtr<GrafonLineSeries> series = addLine(points, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        series->setBrush(c.brush);
        std::vector<Pixel> pictures[2];
        for (bool pack : {true, false}) {
            SCOPED_TRACE(pack ? "packed" : "every vertex's colours");
            NGLMetalVertexBuffer::setPackFromBytes(pack ? 0 : UINT64_MAX);
            pictures[pack] = render();
            const std::vector<DrawnModel> drawn = drawnModels();
            ASSERT_EQ(drawn.size(), 2u);
            uint64_t vertexFloats = 0, bufferBytes = 0;
            for (const DrawnModel& d : drawn) {
                EXPECT_EQ(d.buffer->packing(), pack ? c.packing : 0u) << "model " << &d - drawn.data();
                vertexFloats += d.model->vertexFloatCount();
                bufferBytes += d.buffer->vertexBuffer()->length();
            }
            const uint64_t once = (c.packing & NGLMetalVertexPackingDiffuseOnce ? 4 : 0)
                + (c.packing & NGLMetalVertexPackingSpecularOnce ? 4 : 0);
            EXPECT_EQ(bufferBytes, (pack ? vertexFloats / 17 * c.floats + drawn.size() * once : vertexFloats) * 4);
        }
        uint64_t line = 0, different = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            const Pixel& a = pictures[0][i];
            const Pixel& b = pictures[1][i];
            line += isBackground(a) ? 0 : 1;
            different += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ? 1 : 0;
        }
        EXPECT_GT(line, uint64_t(kW) * 5) << "the line is in the picture";
        EXPECT_EQ(different, 0u);
    }
}

// Two lines of their own colour, each from a buffer that holds its colour
// once: each draw reads its own buffer's colour, in the picture of buffers
// that hold every vertex's.
TEST_F(LinePixels, LinesOfTwoColoursEachDrawTheColourTheirBufferHoldsOnce)
{
    PackThresholdRestored restore;
    addLine({{0, 3}, {2, 3}}, 4);
    NSmartPtr<GrafonLineSeries> blue = addLine({{0, 7}, {2, 7}}, 4);
    blue->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 0, 255, 255)));
    std::vector<Pixel> pictures[2];
    for (bool pack : {true, false}) {
        SCOPED_TRACE(pack ? "packed" : "every vertex's colours");
        NGLMetalVertexBuffer::setPackFromBytes(pack ? 1 : UINT64_MAX);
        pictures[pack] = render();
        const std::vector<DrawnModel> drawn = drawnModels();
        ASSERT_EQ(drawn.size(), 2u);
        for (const DrawnModel& d : drawn)
            EXPECT_EQ(d.buffer->packing(),
                      pack ? NGLMetalVertexPackingDiffuseOnce | NGLMetalVertexPackingSpecularOnce : 0u);
        const int32_t x = kW / 2;
        const Pixel& red = pictures[pack][size_t(pixelOf(1, 3).y) * kW + size_t(x)];
        const Pixel& other = pictures[pack][size_t(pixelOf(1, 7).y) * kW + size_t(x)];
        EXPECT_TRUE(isLine(red)) << int(red.r) << " " << int(red.g) << " " << int(red.b);
        EXPECT_TRUE(other.r == 0 && other.g == 0 && other.b == 255)
            << int(other.r) << " " << int(other.g) << " " << int(other.b);
    }
    EXPECT_EQ(0, std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(Pixel)));
}

} // namespace linepixeltests
