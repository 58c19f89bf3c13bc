// Value-axis marks drawn with a whole column chart, offscreen on the
// processor's Vulkan renderer: the bubble (a pure red fill) and its tick (a
// pure blue line) must show where the mark's value lies on the Y axis. In
// 2D the row of a value comes from a column of that value, whose top the
// column drawer puts there; in 3D from the projection of the value's place
// on the axis through the scene's transforms.
//
// With VISTRANE_MARK_FRAMES set to a folder, each drawn frame is also
// written there as a binary PPM image.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnSeries.h"
#include "GrafonValueAxisMark.h"
#include "NColor.h"
#include "NWBrush.h"
#include "OffscreenChartSupport.h"
#include "TestSupport.h"

namespace axismarkpixeltests {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;

// Bounds of the pixels that pass a test, rows from the top; left is -1
// when none does.
struct Extent {
    int32_t left = -1, right = -1, top = -1, bottom = -1;
    int64_t count = 0;
    double centreRow() const { return (top + bottom) / 2.0; }
};

template <class Test> Extent extentOf(const std::vector<uint8_t>& rgba, Test test)
{
    Extent e;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
            if (!test(p[0], p[1], p[2]))
                continue;
            ++e.count;
            if (e.left < 0) {
                e.left = e.right = x;
                e.top = e.bottom = y;
                continue;
            }
            e.left = std::min(e.left, x), e.right = std::max(e.right, x);
            e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
        }
    return e;
}

bool isBlack(const uint8_t* p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; }

// The centre of the first run of black pixels met going from `from` by
// `step` along a row (step 1 or -1) or a column (step kW or -kW), as a
// pixel index along that line; -1 when none.
double firstBlackRun(const std::vector<uint8_t>& rgba, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    auto black = [&](int32_t px, int32_t py) {
        return px >= 0 && py >= 0 && px < kW && py < kH && isBlack(&rgba[(size_t(py) * kW + size_t(px)) * 4]);
    };
    while (x >= 0 && y >= 0 && x < kW && y < kH && !black(x, y))
        x += dx, y += dy;
    if (!black(x, y))
        return -1;
    const int32_t startX = x, startY = y;
    while (black(x + dx, y + dy))
        x += dx, y += dy;
    return dx != 0 ? (startX + x) / 2.0 : (startY + y) / 2.0;
}

bool isRed(int r, int g, int b) { return r > 200 && g < 60 && b < 60; }
bool isBlue(int r, int g, int b) { return b > 200 && r < 60 && g < 60; }
bool isGreen(int r, int g, int b) { return g > 150 && r < 60 && b < 60; }

void writeFrame(const std::vector<uint8_t>& rgba, const char* name)
{
    const char* folder = std::getenv("VISTRANE_MARK_FRAMES");
    if (!folder)
        return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", kW, kH);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::fwrite(&rgba[i], 1, 3, file);
    std::fclose(file);
}

class AxisMarkPixels : public offscreenchart::OffscreenChartTest {
protected:
    AxisMarkPixels() : OffscreenChartTest(kW, kH) {}
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        chart = Grafon::grafon(manager);
    }
    void releaseChart() override
    {
        if (chart && chart->cartesianSystem())
            for (GrafonValueAxisKind kind = 0; kind < 6; ++kind)
                if (GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind))
                    axis->removeAllMarks();
        marks.clear();
        chart = nullptr;
    }

    // Green columns of the values given at categories 0, 1, ...
    void addColumns(const std::vector<double>& values)
    {
        NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
        series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 200, 0, 255)));
        for (size_t i = 0; i < values.size(); ++i)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), values[i])));
        chart->addSeries(series);
    }

    // A mark of this value on the axis of this kind (Y unless told): a
    // red bubble with a blue tick 3 points thick and 12 long.
    GrafonValueAxisMark* addMark(double value, GrafonValueAxisKind kind = 2)
    {
        NSmartPtr<GrafonValueAxisMark> mark = GrafonValueAxisMark::valueAxisMark();
        mark->setValue(value, 0);
        mark->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
        mark->setTextColor(NColor::colorWithRGBA(255, 0, 0, 255));
        mark->setFont(NFont::systemFontOfSize(14));
        GrafonAxisTick* tick = mark->tick();
        tick->setColor(NColor::colorWithRGBA(0, 0, 255, 255));
        tick->m_thickness = 3;
        tick->m_length = 12;
        tick->m_type = 2;
        tick->setVisible(true);
        chart->cartesianSystem()->valueAxisForKind(kind)->addMark(mark);
        marks.push_back(mark);
        return mark;
    }

    std::vector<uint8_t> render(const char* name)
    {
        chart->setFrame(NRect{{0, 0}, {double(kW), double(kH)}});
        chart->layout();
        // The first frame measures and draws the bubbles' pictures, the
        // second shows them.
        drawFrame();
        drawFrame();
        std::vector<uint8_t> rgba = readRGBA();
        writeFrame(rgba, name);
        return rgba;
    }

    NSmartPtr<Grafon> chart;
    std::vector<NSmartPtr<GrafonValueAxisMark>> marks;
};

} // namespace axismarkpixeltests

using axismarkpixeltests::AxisMarkPixels;
using axismarkpixeltests::Extent;

// In 2D the mark of value 6 on the Y axis hangs left of the plot with its
// pin on the axis at the row of the value (the top of a column of 6), and
// its tick crosses the axis there.
TEST_F(AxisMarkPixels, In2DTheBubbleAndTickStandOnTheValuesRowLeftOfThePlot)
{
    addColumns({6, 10, 3});
    chart->updateData();
    addMark(6);
    std::vector<uint8_t> rgba = render("mark2d");

    // The first column (value 6) lies in the left third of the plot.
    const Extent column =
        axismarkpixeltests::extentOf(rgba, [](int r, int g, int b) { return axismarkpixeltests::isGreen(r, g, b); });
    ASSERT_GT(column.count, 100);
    Extent first;
    {
        std::vector<uint8_t> left = rgba;
        for (int32_t y = 0; y < axismarkpixeltests::kH; ++y)
            for (int32_t x = column.left + (column.right - column.left) / 3; x < axismarkpixeltests::kW; ++x)
                left[(size_t(y) * axismarkpixeltests::kW + size_t(x)) * 4 + 1] = 0;
        first = axismarkpixeltests::extentOf(left,
                                             [](int r, int g, int b) { return axismarkpixeltests::isGreen(r, g, b); });
    }
    ASSERT_GT(first.count, 100);
    // The value lies on the edge above the column's top row.
    const double valueEdge = first.top;

    const Extent bubble = axismarkpixeltests::extentOf(rgba, axismarkpixeltests::isRed);
    const Extent tick = axismarkpixeltests::extentOf(rgba, axismarkpixeltests::isBlue);
    ASSERT_GT(bubble.count, 50) << "the bubble is drawn";
    ASSERT_GT(tick.count, 5) << "the tick is drawn";
    // Rows: the tick is 3 points thick from the value's edge upwards (the
    // line widens to one side; the bubble's rounding to whole pixels may
    // lift it by half a pixel), and the bubble is lifted by half the
    // tick's width so that both centre on the same row.
    EXPECT_NEAR(tick.bottom + 1, valueEdge, 1.5);
    EXPECT_NEAR(tick.bottom - tick.top + 1, 3, 1);
    EXPECT_NEAR(bubble.centreRow(), tick.centreRow(), 1.0);
    // Columns: the bubble lies left of the plot, its pin at the axis; the
    // tick, 12 points each side of the pin, shows its inner half, the
    // outer one lying under the bubble, which is drawn after it.
    EXPECT_LT(bubble.right, column.left);
    EXPECT_NEAR(tick.left, bubble.right + 1, 1.5);
    EXPECT_NEAR(tick.right - tick.left + 1, 12, 1.5);
    // The bubble keeps the ticks offset (the tick's 12 points) from the
    // axis, so that the tick joins the two: the axis line, met going left
    // from the first column below the value, ends the tick.
    const double axisX = axismarkpixeltests::firstBlackRun(rgba, first.left - 1, int32_t(valueEdge) + 20, -1, 0);
    ASSERT_GT(axisX, 0);
    EXPECT_NEAR(bubble.right + 1, axisX - 12, 2.0);
    EXPECT_NEAR(tick.right + 1, axisX, 2.0);
}

// On the X axis the mark of category 1 hangs below the plot, its pin on
// the axis under the middle column's centre, and its tick, upright here,
// crosses the axis there.
TEST_F(AxisMarkPixels, In2DAnXAxisMarkHangsBelowThePlotUnderItsValueWithAnUprightTick)
{
    addColumns({6, 10, 3});
    chart->updateData();
    addMark(1, 0);
    std::vector<uint8_t> rgba = render("markx2d");
    const Extent column =
        axismarkpixeltests::extentOf(rgba, [](int r, int g, int b) { return axismarkpixeltests::isGreen(r, g, b); });
    ASSERT_GT(column.count, 100);
    // The middle column is the tallest: the green pixels of the top row.
    Extent middle =
        axismarkpixeltests::extentOf(rgba, [](int r, int g, int b) { return axismarkpixeltests::isGreen(r, g, b); });
    {
        std::vector<uint8_t> top = rgba;
        for (int32_t y = middle.top + 5; y < axismarkpixeltests::kH; ++y)
            for (int32_t x = 0; x < axismarkpixeltests::kW; ++x)
                top[(size_t(y) * axismarkpixeltests::kW + size_t(x)) * 4 + 1] = 0;
        middle =
            axismarkpixeltests::extentOf(top, [](int r, int g, int b) { return axismarkpixeltests::isGreen(r, g, b); });
    }
    const double valueColumn = (middle.left + middle.right + 1) / 2.0;

    const Extent bubble = axismarkpixeltests::extentOf(rgba, axismarkpixeltests::isRed);
    const Extent tick = axismarkpixeltests::extentOf(rgba, axismarkpixeltests::isBlue);
    ASSERT_GT(bubble.count, 50) << "the bubble is drawn";
    ASSERT_GT(tick.count, 5) << "the tick is drawn";
    EXPECT_GT(bubble.top, column.bottom) << "below the plot";
    // Columns: the tick is 3 points thick from the value's column to the
    // right (the line widens to one side), and the bubble moves right by
    // half the tick's width so that both centre on the same column.
    EXPECT_NEAR(tick.left, valueColumn, 1.5);
    EXPECT_NEAR(tick.right - tick.left + 1, 3, 1) << "an upright tick 3 points thick";
    EXPECT_NEAR((tick.left + tick.right + 1) / 2.0, (bubble.left + bubble.right + 1) / 2.0, 1.0);
    // The inner half shows above the bubble's pin, the outer one under it.
    EXPECT_NEAR(tick.bottom, bubble.top - 1, 1.5);
    EXPECT_NEAR(tick.bottom - tick.top + 1, 12, 1.5);
    // 12 points below the axis line (met going down from the plot beside
    // the tick), which ends the tick.
    const double axisRow = axismarkpixeltests::firstBlackRun(rgba, tick.left - 8, tick.top - 20, 0, 1);
    ASSERT_GT(axisRow, 0);
    EXPECT_NEAR(bubble.top, axisRow + 12, 2.0);
    EXPECT_NEAR(tick.top, axisRow, 2.0);
}

// In 3D the mark stands in the scene at its value on the Y axis: the
// bubble, turned like the axis' labels and sized by the pixel scale, and
// the tick show beside each other, on the screen row where the scene's
// transforms put the value's place on the axis.
TEST_F(AxisMarkPixels, In3DTheBubbleAndTickStandAtTheValuesPlaceInTheScene)
{
    chart->setDrawIn3D(true);
    addColumns({6, 10, 3});
    chart->updateData();
    GrafonValueAxisMark* mark = addMark(6);
    std::vector<uint8_t> rgba = render("mark3d");

    const Extent bubble = axismarkpixeltests::extentOf(rgba, axismarkpixeltests::isRed);
    const Extent tick = axismarkpixeltests::extentOf(rgba, axismarkpixeltests::isBlue);
    ASSERT_GT(bubble.count, 50) << "the bubble is drawn";
    ASSERT_GT(tick.count, 5) << "the tick is drawn";
    EXPECT_TRUE(mark->in3DNonatomic());
    GrafonValueAxis* y = chart->cartesianSystem()->valueAxisForKind(2);
    NVector place = y->m_origin;
    place.y += float(y->resolveCoordinate(6));
    // Screen points have y up; the rows read back go down.
    const NPoint point = chart->viewport()->convertPointFromGLCoordsToScreenCoords(place);
    const double atX = point.x, atRow = axismarkpixeltests::kH - point.y;
    // The tick crosses the axis at the value's place.
    EXPECT_NEAR((tick.left + tick.right) / 2.0, atX, 2.0);
    EXPECT_NEAR(tick.centreRow(), atRow, 2.0);
    // The bubble's pin touches the place; the bubble lies left of it.
    EXPECT_NEAR(bubble.right, atX, 3.0);
    EXPECT_LT(bubble.left, atX - 10);
    EXPECT_LE(bubble.top, atRow + 1);
    EXPECT_GE(bubble.bottom, atRow - 1);
}
