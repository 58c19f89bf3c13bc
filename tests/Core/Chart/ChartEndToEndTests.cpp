// A column chart driven the way a user drives it: input made into engine
// events as the chart's view makes them (button, pan and tap events for the
// mouse, three directional zoom events for a wheel step), handed to the
// chart's dispatchEvent, and frames of the render manager drawn through the
// chart's trees on the Metal back end, offscreen on the processor's Vulkan
// renderer. Taps reach the drawers through the real colour-picking pass;
// drags and wheel steps must move the view and change the pixels read back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnSeries.h"
#include "GrafonLineSeries.h"
#include "NColor.h"
#include "NGLEvent.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"

namespace chartendtoendtests {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;

// One series of three columns, in pure red.
const double kValues[3] = {4, 9, 6};

using Image = std::vector<uint8_t>;

// Whether the pixel (row 0 at the top) is the series' red: red leads the
// other two channels clearly (lighting in 3D darkens a face).
bool isColumnPixel(const Image& rgba, int32_t x, int32_t y)
{
    const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
    return p[0] > p[1] + 60 && p[0] > p[2] + 60;
}

int64_t columnPixelCount(const Image& rgba)
{
    int64_t count = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            count += isColumnPixel(rgba, x, y) ? 1 : 0;
    return count;
}

// Pixels whose colour differs between the two images.
int64_t changedPixels(const Image& a, const Image& b)
{
    int64_t changed = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        changed += (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ? 1 : 0;
    return changed;
}

// The column pixels' bounds within a band of pixel columns (row 0 at the
// top); left is -1 when there are none.
struct Extent {
    int32_t left = -1, right = -1, top = -1, bottom = -1;
};

Extent columnExtentIn(const Image& rgba, int32_t from, int32_t to)
{
    Extent e;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = from; x < to; ++x) {
            if (!isColumnPixel(rgba, x, y))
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

// The engine's point (y from the bottom) at the centre of a pixel counted
// from the top.
NPoint pointOfPixel(int32_t x, int32_t y) { return NPoint{x + 0.5, kH - y - 0.5}; }

class ChartEndToEnd : public offscreenchart::OffscreenChartTest {
protected:
    ChartEndToEnd() : OffscreenChartTest(kW, kH) {}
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

    // The chart in 2D or 3D with one column series through the data road,
    // laid out over the whole frame and drawn once.
    void makeChart(bool in3D)
    {
        chart->setDrawIn3D(in3D);
        NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        for (int i = 0; i < 3; ++i) {
            points.push_back(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), kValues[i])));
            series->addPoint(points.back());
        }
        chart->addSeries(series);
        chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        chart->updateData();
        chart->layout();
    }

    // One frame of the render manager after the main thread's tick, read
    // back with row 0 at the top. The commit also runs the colour-picking
    // pass of a tap dispatched before it.
    Image frame()
    {
        drawFrame();
        return readRGBA();
    }
    // Frames until the view rests (glides and bounces run down), the last
    // one returned.
    Image settledFrame()
    {
        Image last = frame();
        for (int i = 0; i < 40; ++i) {
            Image next = frame();
            if (changedPixels(last, next) == 0)
                return next;
            last = std::move(next);
        }
        ADD_FAILURE() << "the view does not come to rest";
        return last;
    }

    // What the chart's view makes of a left click without movement: the
    // button pressed with a pan beginning, the button released with the
    // pan ending, and a tap marked for colour picking.
    void click(const NPoint& at)
    {
        chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, true));
        chart->dispatchEvent(NGLPanEvent::panEvent(at, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}));
        chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, false));
        chart->dispatchEvent(NGLPanEvent::panEvent(at, NGLEventPhaseEnded, 1, NPoint{0, 0}, NPoint{0, 0}));
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(at, 1, 1);
        tap->setUseColorPicking(true);
        chart->dispatchEvent(tap);
    }
    // A left drag in `steps` equal steps, a frame drawn after each, no
    // speed left at the release.
    void drag(const NPoint& from, const NPoint& by, int steps)
    {
        chart->dispatchEvent(NGLMouseEvent::buttonEvent(from, NGLMouseButtonLeft, true));
        chart->dispatchEvent(NGLPanEvent::panEvent(from, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}));
        NPoint at = from;
        for (int i = 1; i <= steps; ++i) {
            const NPoint moved{by.x * i / steps, by.y * i / steps};
            at = NPoint{from.x + moved.x, from.y + moved.y};
            chart->dispatchEvent(NGLMouseEvent::cursorMovedEvent(at));
            chart->dispatchEvent(NGLPanEvent::panEvent(at, NGLEventPhaseChanged, 1, moved, NPoint{0, 0}));
            frame();
        }
        chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, false));
        chart->dispatchEvent(NGLPanEvent::panEvent(at, NGLEventPhaseEnded, 1, by, NPoint{0, 0}));
    }
    // One wheel step as the chart's view makes it: three directional zoom
    // events on both axes (direction 1.0), the middle one with the scale
    // delta / 100 + 1.
    void wheel(const NPoint& at, double delta)
    {
        const float scale = float(delta / 100 + 1);
        for (auto [phase, s] : {std::pair{NGLEventPhaseBegan, 0.0f}, std::pair{NGLEventPhaseChanged, scale},
                                std::pair{NGLEventPhaseEnded, 0.0f}})
            chart->dispatchEvent(NGLDirectionalZoomEvent::directionalZoomEvent(at, phase, 2, s, 0, 1.0f));
    }

    // A wheel step of +50 on a chart in 2D or 3D, checked as below.
    void wheelZooms(bool in3D)
    {
        makeChart(in3D);
        const Image before = settledFrame();
        GrafonRotateRenderTree* viewport = chart->viewport();
        const float zoom = viewport->zoom();
        const NPoint directional = viewport->directionalZoom();

        wheel(NPoint{kW / 2.0, kH / 2.0}, 50);
        const Image after = settledFrame();
        EXPECT_GT(chart->zoom(), 1.4f);
        EXPECT_GT(changedPixels(before, after), int64_t(kW) * kH / 100);
        if (in3D) {
            EXPECT_NEAR(viewport->zoom(), zoom * 1.5f, 1e-4f * zoom);
            EXPECT_GT(columnPixelCount(after), columnPixelCount(before) * 5 / 4);
            return;
        }
        EXPECT_NEAR(viewport->directionalZoom().x, directional.x * 1.5, 1e-4);
        EXPECT_NEAR(viewport->directionalZoom().y, directional.y * 1.5, 1e-4);
        const Extent was = columnExtentIn(before, kW / 3, 2 * kW / 3);
        const Extent is = columnExtentIn(after, kW / 3, 2 * kW / 3);
        ASSERT_GE(was.left, 0);
        ASSERT_GE(is.left, 0);
        EXPECT_NEAR(is.right - is.left + 1, (was.right - was.left + 1) * 1.5, 2.0);
    }

    NSmartPtr<Grafon> chart;
    std::vector<NSmartPtr<GrafonPoint>> points;
    std::vector<GrafonPoint*> selections;
};

// A click at the centre of each drawn column reports that column's point,
// found under the pointer by the colour-picking pass; a click on the
// background between two columns reports no point.
TEST_F(ChartEndToEnd, ClickingAColumnSelectsItsOwnPointAndClickingBetweenColumnsSelectsNone)
{
    makeChart(false);
    const Image rgba = frame();
    int32_t gapFrom = -1;
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        const Extent e = columnExtentIn(rgba, column * kW / 3, (column + 1) * kW / 3);
        ASSERT_GE(e.left, 0) << "the column is drawn in its third of the plot";
        const int32_t cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
        ASSERT_TRUE(isColumnPixel(rgba, cx, cy));
        selections.clear();
        click(pointOfPixel(cx, cy));
        frame();
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(selections[0], points[size_t(column)].get());
        if (column == 1) {
            // Between the first two columns, half-way up the frame.
            const Extent first = columnExtentIn(rgba, 0, kW / 3);
            gapFrom = (first.right + e.left) / 2;
        }
    }
    const int32_t gapY = kH / 2;
    ASSERT_FALSE(isColumnPixel(rgba, gapFrom, gapY));
    selections.clear();
    click(pointOfPixel(gapFrom, gapY));
    frame();
    EXPECT_EQ(selections, std::vector<GrafonPoint*>{nullptr});
}

// Streaming in 3D the columns are drawn from vertices that carry no
// picking colour: a click on one picks no point, through a picking pass
// whose every pipeline is built (a pipeline that cannot be is logged, and
// fails the test).
TEST_F(ChartEndToEnd, ClickingAStreamingColumnIn3DSelectsNoneThroughPipelinesThatBuild)
{
    chart->setStreamingMode(true);
    makeChart(true);
    const Image rgba = frame();
    const Extent e = columnExtentIn(rgba, 0, kW);
    ASSERT_GE(e.left, 0) << "no column drawn";
    int32_t cx = (e.left + e.right) / 2, cy = (e.top + e.bottom) / 2;
    for (int32_t x = e.left; x <= e.right && !isColumnPixel(rgba, cx, cy); ++x)
        cx = x;
    ASSERT_TRUE(isColumnPixel(rgba, cx, cy));
    click(pointOfPixel(cx, cy));
    frame();
    EXPECT_EQ(selections, std::vector<GrafonPoint*>{nullptr});
}

// A line longer than one probe batch, flat but for three spikes far
// apart: a click on each spike's point reports that point, found by its
// colour in the picking image among the probes of all the others.
TEST_F(ChartEndToEnd, ClickingAPointOfALongLineSelectsThatPoint)
{
    constexpr int kCount = 5000;
    const std::vector<int> spikes = {3, 2500, 4996};
    NSmartPtr<GrafonLineSeries> series = GrafonLineSeries::lineSeries();
    // Added to the chart first, so that each point knows the chart it
    // reports to.
    chart->addSeries(series);
    for (int i = 0; i < kCount; ++i) {
        const bool spike = std::find(spikes.begin(), spikes.end(), i) != spikes.end();
        points.push_back(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), spike ? 100.0 : 0.0)));
        series->addPoint(points.back());
    }
    chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
    chart->updateData();
    chart->layout();
    frame();
    ASSERT_NE(series->drawer(), nullptr);
    EXPECT_LE(series->drawer()->subObjects()->count(), 2u) << "a few probe batches, no scene object per point";
    for (int k : spikes) {
        SCOPED_TRACE(k);
        const NPoint at = chart->cartesianSystem()->convertPointFromChartCoordsToScreenCoords(
            NVector(float(k), 100, 0, 1), false, false, false);
        selections.clear();
        click(at);
        frame();
        ASSERT_EQ(selections.size(), 1u);
        EXPECT_EQ(selections[0], points[size_t(k)].get());
    }
}

// In 3D a drag turns the chart: both angles change and the image with them;
// the columns stay in view.
TEST_F(ChartEndToEnd, ADragIn3DTurnsTheViewAndTheImage)
{
    makeChart(true);
    const Image before = settledFrame();
    GrafonRotateRenderTree* viewport = chart->viewport();
    const float angleX = viewport->angleX(), angleY = viewport->angleY();
    ASSERT_GT(columnPixelCount(before), int64_t(kW) * kH / 100);

    drag(NPoint{kW / 2.0, kH / 2.0}, NPoint{120, 60}, 6);
    const Image after = settledFrame();
    EXPECT_GT(std::fabs(viewport->angleY() - angleY), 0.05f);
    EXPECT_GT(std::fabs(viewport->angleX() - angleX), 0.02f);
    EXPECT_GT(changedPixels(before, after), int64_t(kW) * kH / 100);
    EXPECT_GT(columnPixelCount(after), int64_t(kW) * kH / 100);
}

// A wheel step of +50 zooms by 1.5: in 2D both directional zooms (the
// middle column, about the pivot, widens by that much), in 3D the view's
// zoom (the columns cover more of the image).
TEST_F(ChartEndToEnd, AWheelStepZoomsBothDirectionsIn2DByItsScale) { wheelZooms(false); }
TEST_F(ChartEndToEnd, AWheelStepZoomsTheViewIn3DByItsScale) { wheelZooms(true); }

// The 3D view the layout chooses, checked with GLM's own camera maths: the
// scene box (the cartesian system's: x 0..1, y up to 1 on the side of the
// Y axis only, z 0..1 over the Z axis' length, which has no data), seen by
// the fitted camera through a perspective of pi/4 (aspect 4/3), is centred
// in the frame and as high as the frame less the system's margins of 10;
// every column pixel lies inside it.
TEST_F(ChartEndToEnd, In3DTheLayoutFitsTheSceneBoxBetweenTheMarginsAndTheColumnsLieInIt)
{
    makeChart(true);
    const Image rgba = settledFrame();
    GrafonRotateRenderTree* viewport = chart->viewport();
    const NPoint pivot = viewport->pivot();
    const float zoom = viewport->zoom();
    glm::mat4 camera = glm::lookAt(glm::vec3(float(pivot.x), 3, float(pivot.y)),
                                   glm::vec3(float(pivot.x), 0, float(pivot.y)), glm::vec3(0, 0, 1));
    camera = glm::scale(camera, glm::vec3(zoom));
    // The engine turns by an angle clockwise about the axis looking down
    // it, GLM counter-clockwise.
    camera = glm::rotate(camera, -viewport->angleX(), glm::vec3(1, 0, 0));
    camera = glm::rotate(camera, -viewport->angleY(), glm::vec3(0, 1, 0));
    // Centred on the axes that have data: X and Y by half their length.
    camera = glm::translate(camera, glm::vec3(-0.5f, -0.5f, 0));
    const glm::mat4 lens = glm::perspective(glm::pi<float>() / 4, float(kW) / float(kH), 0.1f, 50.0f);
    const glm::vec3 box[8] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    double left = kW, right = 0, top = kH, bottom = 0;
    for (const glm::vec3& corner : box) {
        const glm::vec4 clip = lens * camera * glm::vec4(corner, 1);
        // Pixels, row 0 at the top.
        const double x = (clip.x / clip.w + 1) / 2 * kW, y = (1 - clip.y / clip.w) / 2 * kH;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    // The fit sets the zoom once more after its last centring, and the
    // perspective moves the box's centre a little with the zoom.
    EXPECT_NEAR((left + right) / 2, kW / 2.0, 3.0);
    EXPECT_NEAR((top + bottom) / 2, kH / 2.0, 3.0);
    EXPECT_NEAR(bottom - top, kH - 20, 1.0);
    EXPECT_LE(right - left, kW - 20);

    const Extent columns = columnExtentIn(rgba, 0, kW);
    ASSERT_GE(columns.left, 0);
    EXPECT_GE(columns.left, left - 1);
    EXPECT_LE(columns.right, right + 1);
    EXPECT_GE(columns.top, top - 1);
    EXPECT_LE(columns.bottom, bottom + 1);
}

} // namespace chartendtoendtests
