// Axis labels and captions of a whole chart in 2D and in 3D, drawn on the
// Metal back end (offscreen on the processor's Vulkan renderer) with the
// real text layer and read back: in 3D the text shows at the size it has
// in 2D, at content scale 1 and 2, the caption stands clear of the labels,
// the labels of two axes that end at one corner keep apart, in 2D an axis
// that ends on a tick labels its end, and a tap on a label drawn reports
// that label while a label left out (thinned in 3D, dragged out of the plot
// in 2D) takes none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Grafon.h"
#include "GrafonBubbleSeries.h"
#include "GrafonCartesianSystem.h"
#include "GrafonColumnSeries.h"
#include "GrafonMarker.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "NArray.h"
#include "NColor.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NGLEvent.h"
#include "NGLNotifierRenderer.h"
#include "NNumber.h"
#include "NString.h"
#include "NWBrush.h"
#include "NWLabel.h"
#include "OffscreenChartSupport.h"

namespace axislabel3dpixeltests {

constexpr int32_t kW = 800;
constexpr int32_t kH = 600;

using Image = std::vector<uint8_t>;

// A text colour per channel: a pixel is of that text when its channel
// leads the other two clearly (edges blend into the background).
enum Ink {
    Red = 0,
    Green = 1,
    Blue = 2
};

NSmartPtr<NColor> inkColour(Ink ink)
{
    return NColor::colorWithRGBA(ink == Red ? 255 : 0, ink == Green ? 200 : 0, ink == Blue ? 255 : 0, 255);
}

bool isInk(const Image& rgba, int32_t x, int32_t y, Ink ink)
{
    const uint8_t* p = &rgba[(size_t(y) * kW + size_t(x)) * 4];
    return p[ink] > p[(ink + 1) % 3] + 60 && p[ink] > p[(ink + 2) % 3] + 60;
}

struct Box {
    int32_t left, top, right, bottom;
    int32_t height() const { return bottom - top + 1; }
    bool meets(const Box& o) const { return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom; }
};

std::string describe(const Box& b)
{
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ") - (" + std::to_string(b.right) + ", "
        + std::to_string(b.bottom) + ")";
}

// The bounds of the ink's pieces, row 0 at the top: pixels no more than
// `gap` pixels apart (in x and y) belong to one piece; with gap 1 a piece
// is a glyph, with a few pixels more the glyphs of one label join.
std::vector<Box> inkPieces(const Image& rgba, Ink ink, int32_t gap)
{
    std::vector<int32_t> piece(size_t(kW) * kH, -1);
    std::vector<Box> boxes;
    std::vector<std::pair<int32_t, int32_t>> stack;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            if (piece[size_t(y) * kW + size_t(x)] >= 0 || !isInk(rgba, x, y, ink))
                continue;
            const int32_t id = int32_t(boxes.size());
            boxes.push_back(Box{x, y, x, y});
            piece[size_t(y) * kW + size_t(x)] = id;
            stack.emplace_back(x, y);
            while (!stack.empty()) {
                auto [px, py] = stack.back();
                stack.pop_back();
                Box& b = boxes[size_t(id)];
                b.left = std::min(b.left, px), b.right = std::max(b.right, px);
                b.top = std::min(b.top, py), b.bottom = std::max(b.bottom, py);
                for (int32_t ny = std::max(0, py - gap); ny <= std::min(kH - 1, py + gap); ++ny)
                    for (int32_t nx = std::max(0, px - gap); nx <= std::min(kW - 1, px + gap); ++nx) {
                        int32_t& seen = piece[size_t(ny) * kW + size_t(nx)];
                        if (seen < 0 && isInk(rgba, nx, ny, ink)) {
                            seen = id;
                            stack.emplace_back(nx, ny);
                        }
                    }
            }
        }
    return boxes;
}

// The tallest glyph of that ink, in pixels (0 without any): the digits of
// a label, as its dot and comma are shorter.
int32_t tallestGlyph(const Image& rgba, Ink ink)
{
    int32_t tallest = 0;
    for (const Box& b : inkPieces(rgba, ink, 1))
        tallest = std::max(tallest, b.height());
    return tallest;
}

// The labels (or other texts) of that ink at that content scale: glyphs a
// few points apart join.
std::vector<Box> texts(const Image& rgba, Ink ink, float scale) { return inkPieces(rgba, ink, int32_t(3 * scale)); }

class AxisLabels3D : public offscreenchart::OffscreenChartTest, public ::testing::WithParamInterface<float> {
protected:
    AxisLabels3D() : OffscreenChartTest(kW, kH) {}
    // As a view on a screen of that scale: the target in pixels, the
    // screen and the chart in points.
    void SetUp() override
    {
        OffscreenChartTest::SetUp();
        manager->setContentScale(GetParam());
        manager->notifierRenderer()->setDeviceScreenRect(screen());
        chart = Grafon::grafon(manager);
    }
    NRect screen() const { return NRect{{0, 0}, {kW / GetParam(), kH / GetParam()}}; }
    void releaseChart() override { chart = nullptr; }

    GrafonValueAxis* axis(GrafonValueAxisKind kind) { return chart->cartesianSystem()->valueAxisForKind(kind); }

    // Laid out over the whole target and drawn once, read back with row 0
    // at the top.
    Image render()
    {
        chart->setFrame(screen());
        chart->layout();
        drawFrame();
        return readRGBA();
    }
    // The chart in 3D, seen as the layout fits it with these angles.
    Image render3D(float angleX, float angleY)
    {
        chart->setInitialXAngle(angleX);
        chart->setInitialYAngle(angleY);
        chart->setDrawIn3D(true);
        chart->updateData();
        return render();
    }

    NSmartPtr<Grafon> chart;
};

// Seen straight onto the floor (both angles 0), the X axis' labels and its
// caption lie face-on in 3D: their glyphs are as tall as in 2D (within the
// perspective's change from the floor's depth to the content's centre,
// about a seventh), and the caption lies beyond the labels, clear of them.
TEST_P(AxisLabels3D, TextsShowAtTheirSizeIn2DAndTheCaptionClearOfTheLabels)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int i = 0; i < 3; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), 3.0 + i)));
    chart->addSeries(series);
    GrafonValueAxis* x = axis(0);
    x->setTextColor(inkColour(Blue));
    x->m_caption->setText(NString::stringWithUTF8String("Xhq"));
    x->m_caption->setTextColor(inkColour(Red));
    chart->updateData();

    const Image flat = render();
    const int32_t label2D = tallestGlyph(flat, Blue), caption2D = tallestGlyph(flat, Red);
    ASSERT_GT(label2D, 8) << "the 2D labels";
    ASSERT_GT(caption2D, 8) << "the 2D caption";

    const Image deep = render3D(0, 0);
    const int32_t label3D = tallestGlyph(deep, Blue), caption3D = tallestGlyph(deep, Red);
    EXPECT_GE(label3D, label2D * 3 / 4) << "labels: " << label2D << " pixels in 2D, " << label3D << " in 3D";
    EXPECT_LE(label3D, label2D * 5 / 4) << "labels: " << label2D << " pixels in 2D, " << label3D << " in 3D";
    EXPECT_GE(caption3D, caption2D * 3 / 4) << "caption: " << caption2D << " pixels in 2D, " << caption3D << " in 3D";
    EXPECT_LE(caption3D, caption2D * 5 / 4) << "caption: " << caption2D << " pixels in 2D, " << caption3D << " in 3D";

    const std::vector<Box> labels = texts(deep, Blue, GetParam()), captions = texts(deep, Red, GetParam());
    ASSERT_GE(labels.size(), 2u);
    ASSERT_EQ(captions.size(), 1u);
    for (const Box& label : labels)
        EXPECT_FALSE(label.meets(captions[0]))
            << "caption " << describe(captions[0]) << " over the label " << describe(label);
}

// A bubble chart whose X and Z axes both label their ends (no half-cell
// offset), seen from the chart's first angles with room around the axes
// box for the labels: at the corner where both axes end, the X axis' last
// label and the Z axis' last label stand side by side, their texts and
// their gaps from the ticks in the same points; no ink of the one comes
// near ink of the other (pieces of a few pixels, closer than labels at
// either scale).
TEST_P(AxisLabels3D, TheLabelsOfTwoAxesThatEndAtOneCornerKeepApart)
{
    chart->cartesianSystem()->m_margin = NGLMargin{60, 60, 60, 60};
    NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    series->setMarker(marker);
    for (double v : {0.0, 10.0, 20.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(v, v, v)));
    chart->addSeries(series);
    axis(0)->setTextColor(inkColour(Blue));
    axis(4)->setTextColor(inkColour(Green));
    axis(0)->m_hasOffset = false;
    axis(4)->m_hasOffset = false;

    const Image deep = render3D(-0.87265f, 3.92692f);
    const std::vector<Box> xLabels = texts(deep, Blue, 1), zLabels = texts(deep, Green, 1);
    ASSERT_GE(xLabels.size(), 3u);
    ASSERT_GE(zLabels.size(), 3u);
    for (const Box& a : xLabels)
        for (const Box& b : zLabels)
            EXPECT_FALSE(a.meets(b)) << "X label " << describe(a) << ", Z label " << describe(b);
}

// Seen from the chart's first angles, the Z axis' caption stands beyond
// its labels with a gap as wide as the labels keep from their ticks: no
// ink of the caption comes within a few points of a label's.
TEST_P(AxisLabels3D, TheZCaptionKeepsAGapFromTheLabels)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 3; ++x)
            series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(x), 3.0 + x, double(z))));
    chart->addSeries(series);
    GrafonValueAxis* z = axis(4);
    z->setTextColor(inkColour(Green));
    z->m_caption->setText(NString::stringWithUTF8String("Zhq"));
    z->m_caption->setTextColor(inkColour(Red));

    const float scale = GetParam();
    const Image deep = render3D(-0.87265f, 3.92692f);
    const std::vector<Box> labels = texts(deep, Green, scale), captions = texts(deep, Red, scale);
    ASSERT_GE(labels.size(), 2u);
    ASSERT_EQ(captions.size(), 1u);
    const int32_t apart = int32_t(3 * scale);
    const Box near{captions[0].left - apart, captions[0].top - apart, captions[0].right + apart,
                   captions[0].bottom + apart};
    for (const Box& label : labels)
        EXPECT_FALSE(label.meets(near)) << "caption " << describe(captions[0]) << " beside the label "
                                        << describe(label);
}

// Columns in cells along the X axis, seen from the chart's first angles:
// the Y axis' labels and the X axis' labels meet at the front corner,
// where the Y axis' first label would stand on the first year's; no ink of
// the one comes within a few points of the other's.
TEST_P(AxisLabels3D, TheYAndXLabelsKeepApartAtTheFrontCorner)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int x = 0; x < 10; ++x)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(x), 3.0 + x % 4)));
    chart->addSeries(series);
    axis(0)->setTextColor(inkColour(Blue));
    axis(2)->setTextColor(inkColour(Green));
    ASSERT_TRUE(axis(0)->m_hasOffset);

    const float scale = GetParam();
    const Image deep = render3D(-0.87265f, 3.92692f);
    const std::vector<Box> xLabels = texts(deep, Blue, scale), yLabels = texts(deep, Green, scale);
    ASSERT_GE(xLabels.size(), 2u);
    ASSERT_GE(yLabels.size(), 2u);
    const int32_t apart = int32_t(2 * scale);
    for (const Box& y : yLabels) {
        const Box near{y.left - apart, y.top - apart, y.right + apart, y.bottom + apart};
        for (const Box& x : xLabels)
            EXPECT_FALSE(x.meets(near)) << "Y label " << describe(y) << ", X label " << describe(x);
    }
}

// Seen from the chart's first angles, where the labels of an axis in
// cells begin half a cell in from the front corner: the first label of the
// other axis, its zero, is drawn, no pixel of its labels' ink lies where
// two of the quads it drew (as the label texture's transform last put them
// on the viewport) overlap, or off them all, and no ink of its labels
// comes within a few points of the cell labels'.
void expectTheZeroBesideTheCells(Grafon* chart, GrafonValueAxis* cells, GrafonValueAxis* values, const Image& deep,
                                 float scale)
{
    ASSERT_TRUE(cells->m_hasOffset);
    ASSERT_FALSE(values->m_hasOffset);
    ASSERT_DOUBLE_EQ(values->m_min, 0);
    ASSERT_TRUE(chart->drawIn3D());

    GrafonValueAxisLabelDisplayer* labels = values->m_labelDisplayer;
    ASSERT_NE(labels, nullptr);
    NSmartPtr<NMutableDictionary> level = labels->m_textureCache->objectForKey<NMutableDictionary>(labels->zoomKey());
    ASSERT_NE(level, nullptr);
    NSmartPtr<NArray> cached = level->allValues();
    std::vector<GrafonLabelTexture*> drawn;
    for (uint64_t i = 0; i < cached->count(); ++i) {
        GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(cached->objectAtIndexNR(i));
        if (labels->wasDrawn(label))
            drawn.push_back(label);
    }
    EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](GrafonLabelTexture* label) { return label->m_value == 0; }))
        << "the zero's label is left out";
    // Every pixel of their ink lies on the quad of one label drawn.
    int32_t onTwo = 0, onNone = 0;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            if (!isInk(deep, x, y, Green))
                continue;
            // The quads lie on the viewport with row 0 at the bottom.
            const NPoint at{x + 0.5, kH - y - 0.5};
            const auto on = std::count_if(drawn.begin(), drawn.end(), [&](GrafonLabelTexture* label) {
                return label->hitTest(at, NSize{double(kW), double(kH)});
            });
            onTwo += on > 1 ? 1 : 0;
            onNone += on == 0 ? 1 : 0;
        }
    EXPECT_EQ(onTwo, 0) << "pixels of value label ink where two labels overlap";
    EXPECT_EQ(onNone, 0) << "pixels of value label ink off every label drawn";

    const std::vector<Box> cellLabels = texts(deep, Blue, scale), valueLabels = texts(deep, Green, scale);
    ASSERT_GE(cellLabels.size(), 2u);
    ASSERT_GE(valueLabels.size(), 2u);
    const int32_t apart = int32_t(2 * scale);
    for (const Box& v : valueLabels) {
        const Box near{v.left - apart, v.top - apart, v.right + apart, v.bottom + apart};
        for (const Box& cell : cellLabels)
            EXPECT_FALSE(cell.meets(near)) << "value label " << describe(v) << ", cell label " << describe(cell);
    }
}

// Columns in cells along X: the Y axis keeps its zero, moved up off the
// corner.
TEST_P(AxisLabels3D, TheYAxisShowsItsZeroBesideTheCellsOfX)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int i = 0; i < 5; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), 3.0 + 4 * (i % 4))));
    chart->addSeries(series);
    axis(0)->setTextColor(inkColour(Blue));
    axis(2)->setTextColor(inkColour(Green));
    // At content scale 2 the chart has 300 points of height: the moved zero
    // stays and the next label makes room for it.
    const Image deep = render3D(-0.87265f, 3.92692f);
    expectTheZeroBesideTheCells(chart, axis(0), axis(2), deep, GetParam());
}

// Bars in cells along Y, each label beside its cell as a bar chart labels
// them: the X axis' zero stands clear of the first cell's label.
TEST_P(AxisLabels3D, TheXAxisShowsItsZeroBesideTheCellsOfY)
{
    axis(0)->m_hasOffset = false;
    axis(2)->m_hasOffset = true;
    NSmartPtr<GrafonBarSeries> series = GrafonBarSeries::barSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int i = 0; i < 5; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(3.0 + 4 * (i % 4), double(i))));
    chart->addSeries(series);
    axis(2)->setTextColor(inkColour(Blue));
    axis(0)->setTextColor(inkColour(Green));
    const Image deep = render3D(-0.87265f, 3.92692f);
    expectTheZeroBesideTheCells(chart, axis(2), axis(0), deep, GetParam());
}

// An axis from 0 to `max` in steps of `step`, each value labelled by a
// printf format of one double.
class StepAxisSource : public GrafonValueAxisDataSource {
public:
    StepAxisSource(double max, double step, const char* format) : m_max(max), m_step(step), m_format(format) {}
    NSmartPtr<NString> valueAxisDataSourceNameForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceMinForValueAxis(GrafonValueAxis*) override
    {
        return NNumber::numberWithDouble(0);
    }
    NSmartPtr<NNumber> valueAxisDataSourceMaxForValueAxis(GrafonValueAxis*) override
    {
        return NNumber::numberWithDouble(m_max);
    }
    NSmartPtr<NNumber> valueAxisDataSourceStepForValueAxis(GrafonValueAxis*) override
    {
        return NNumber::numberWithDouble(m_step);
    }
    NSmartPtr<NArray> valueAxisDataSourceTicksForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NArray> valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceLengthForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NString> valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis*, double value) override
    {
        char text[64];
        std::snprintf(text, sizeof text, m_format, value);
        return NString::stringWithUTF8String(text);
    }
    NSmartPtr<NDate> valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NDate> valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NString> valueAxisDataSourceDateToStringForAxis(GrafonValueAxis*, NDate*, double) override
    {
        return nullptr;
    }

private:
    double m_max, m_step;
    const char* m_format;
};

// The source of an axis for the time of a test.
struct AttachedSource {
    AttachedSource(GrafonValueAxis* axis, GrafonValueAxisDataSource* source) : axis(axis)
    {
        axis->m_dataSource = source;
    }
    ~AttachedSource() { axis->m_dataSource = nullptr; }
    GrafonValueAxis* axis;
};

// The spectrum's 78 frequency labels, seen from the chart's first angles,
// would run together in 3D as they would in 2D: the axis labels every so
// many steps, each label apart from the next. No piece of label ink is
// larger than one label turned any way (its width and height added, a
// quarter more for the perspective), as 2D draws the labels.
TEST_P(AxisLabels3D, CrowdedLabelsAreThinnedIn3DAsIn2D)
{
    // A spectrum's frequencies: 78 steps of 57 from 0 to 4446, in whole
    // numbers.
    StepAxisSource source(78 * 57, 57, "%.0f");
    AttachedSource attached(axis(0), &source);
    axis(0)->m_hasOffset = false;
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int i = 0; i < 78; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(57.0 * i, 3.0 + i % 5)));
    chart->addSeries(series);
    axis(0)->setTextColor(inkColour(Blue));
    chart->updateData();
    ASSERT_DOUBLE_EQ(axis(0)->m_step, 57);

    const float scale = GetParam();
    int32_t width2D = 0, height2D = 0;
    for (const Box& label : texts(render(), Blue, scale)) {
        width2D = std::max(width2D, label.right - label.left + 1);
        height2D = std::max(height2D, label.height());
    }
    ASSERT_GT(width2D, int32_t(10 * scale)) << "the 2D labels";

    const std::vector<Box> labels = texts(render3D(-0.87265f, 3.92692f), Blue, scale);
    EXPECT_GE(labels.size(), 3u);
    const int32_t largest = (width2D + height2D) * 5 / 4;
    for (const Box& label : labels) {
        EXPECT_LE(label.right - label.left + 1, largest) << "labels run together at " << describe(label);
        EXPECT_LE(label.height(), largest) << "labels run together at " << describe(label);
    }
}

// A crowded value axis from 0 to 100 in steps of 10 beside an axis of ten
// cells, seen from the chart's first angles: columns with their shares up
// the Y axis, or bars with their values along X. At content scale 2 the
// ticks stand little more than a label's height apart and the moved zero
// has no room before the next label: the zero stays, and the labels after
// it that it would meet are left out.
void valuesBesideTheCells(Grafon* chart, bool bars)
{
    GrafonCartesianSystem* system = chart->cartesianSystem();
    GrafonValueAxis* cells = system->valueAxisForKind(bars ? 2 : 0);
    GrafonValueAxis* values = system->valueAxisForKind(bars ? 0 : 2);
    cells->m_hasOffset = true;
    values->m_hasOffset = false;
    NSmartPtr<GrafonColumnSeries> series =
        bars ? NSmartPtr<GrafonColumnSeries>(GrafonBarSeries::barSeries()) : GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    for (int i = 0; i < 10; ++i) {
        const double value = 40.0 + 15 * (i % 4);
        series->addPoint(GrafonPoint::pointWithState(bars ? GrafonPointState::pointState(value, double(i))
                                                          : GrafonPointState::pointState(double(i), value)));
    }
    chart->addSeries(series);
    cells->setTextColor(inkColour(Blue));
    values->setTextColor(inkColour(Green));
}

TEST_P(AxisLabels3D, APercentYAxisKeepsItsZeroBesideTheCellsOfX)
{
    StepAxisSource source(100, 10, "%.2f%%");
    AttachedSource attached(axis(2), &source);
    valuesBesideTheCells(chart, false);
    const Image deep = render3D(-0.87265f, 3.92692f);
    ASSERT_DOUBLE_EQ(axis(2)->m_max, 100);
    expectTheZeroBesideTheCells(chart, axis(0), axis(2), deep, GetParam());
}

TEST_P(AxisLabels3D, ACrowdedXAxisKeepsItsZeroBesideTheCellsOfY)
{
    StepAxisSource source(100, 10, "%.2f");
    AttachedSource attached(axis(0), &source);
    valuesBesideTheCells(chart, true);
    const Image deep = render3D(-0.87265f, 3.92692f);
    ASSERT_DOUBLE_EQ(axis(0)->m_max, 100);
    expectTheZeroBesideTheCells(chart, axis(2), axis(0), deep, GetParam());
}

// A 2D bubble chart whose X axis runs from 0 to 20 in steps of 5 and ends
// on its last tick: the tick and the label "20.00" stand at the plot's
// right edge, wherever that edge falls between two device pixels (right
// margins a quarter point apart put it on whole and on part pixels), as
// the Y axis shows "20.00" at the top.
TEST_P(AxisLabels3D, AnAxisThatEndsOnATickLabelsItsEndIn2D)
{
    NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    series->setMarker(marker);
    for (double v : {1.0, 10.0, 19.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(v, v, v)));
    chart->addSeries(series);
    axis(0)->setTextColor(inkColour(Blue));
    axis(2)->setTextColor(inkColour(Green));
    axis(0)->m_hasOffset = false;
    axis(2)->m_hasOffset = false;
    chart->updateData();
    ASSERT_DOUBLE_EQ(axis(0)->m_max, 20);
    ASSERT_DOUBLE_EQ(axis(0)->m_step, 5);

    for (double right = 10; right < 12; right += 0.25) {
        SCOPED_TRACE("right margin " + std::to_string(right));
        chart->cartesianSystem()->m_margin.right = right;
        const Image flat = render();
        // The glyphs of one label lie closer than two labels.
        const int32_t joined = int32_t(6 * GetParam());
        EXPECT_EQ(inkPieces(flat, Blue, joined).size(), 5u) << "X labels 0.00 to 20.00";
        EXPECT_EQ(inkPieces(flat, Green, joined).size(), 5u) << "Y labels 0.00 to 20.00";
    }
}

// Taps on a chart's axis labels, as the chart's view makes them for a
// click: in points, marked for colour picking, the frame after them runs
// the picking pass, and the axis reports the label under the tap to its
// listeners.
class AxisLabelTaps : public AxisLabels3D {
protected:
    // What the axis reports for a tap at that point of the viewport
    // (points, row 0 at the bottom): the texts, none for nothing.
    std::vector<std::string> tapAt(GrafonValueAxis* tapped, const NPoint& at)
    {
        std::vector<std::string> reported;
        tapped->tickTappedCallback.connect(&reported,
                                           std::function<void(NSmartPtr<GrafonValueAxis>, NSmartPtr<NString>, double)>(
                                               [&](NSmartPtr<GrafonValueAxis>, NSmartPtr<NString> text, double) {
                                                   reported.push_back(text->UTF8String());
                                               }));
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(at, 1, 1);
        tap->setUseColorPicking(true);
        chart->dispatchEvent(tap);
        drawFrame();
        NMainThreadDispatcher::shared().runUntilIdle();
        tapped->tickTappedCallback.disconnect(&reported);
        return reported;
    }
    // Taps on the ink of each label the axis drew in the image, and the
    // pixels tapped: each tap reports that label alone.
    std::vector<NPoint> tapEachLabel(GrafonValueAxis* tapped, const Image& rgba, Ink ink);
};

// The labels of an axis' current zoom level: those its last frame drew
// and those it left out.
struct HeldLabels {
    std::vector<GrafonLabelTexture*> drawn;
    std::vector<GrafonLabelTexture*> leftOut;
};
HeldLabels heldLabels(GrafonValueAxisLabelDisplayer* labels)
{
    HeldLabels held;
    NSmartPtr<NMutableDictionary> level = labels->m_textureCache->objectForKey<NMutableDictionary>(labels->zoomKey());
    if (!level)
        return held;
    NSmartPtr<NArray> cached = level->allValues();
    for (uint64_t i = 0; i < cached->count(); ++i)
        if (GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(cached->objectAtIndexNR(i))) {
            if (labels->wasDrawn(label))
                held.drawn.push_back(label);
            else
                held.leftOut.push_back(label);
        }
    return held;
}

// A pixel of the label's ink (the middle one of them) that lies on its
// quad alone, as a point of the viewport with row 0 at the bottom; false
// for none.
bool inkOfLabel(const Image& rgba, Ink ink, const GrafonLabelTexture* label,
                const std::vector<GrafonLabelTexture*>& drawn, NPoint& at)
{
    const NSize viewport{double(kW), double(kH)};
    std::vector<NPoint> pixels;
    for (int32_t row = 0; row < kH; ++row)
        for (int32_t x = 0; x < kW; ++x) {
            const NPoint p{x + 0.5, kH - row - 0.5};
            if (!isInk(rgba, x, row, ink) || !label->hitTest(p, viewport))
                continue;
            if (std::none_of(drawn.begin(), drawn.end(), [&](const GrafonLabelTexture* other) {
                    return other != label && other->hitTest(p, viewport);
                }))
                pixels.push_back(p);
        }
    if (pixels.empty())
        return false;
    at = pixels[pixels.size() / 2];
    return true;
}

std::vector<NPoint> AxisLabelTaps::tapEachLabel(GrafonValueAxis* tapped, const Image& rgba, Ink ink)
{
    std::vector<NPoint> taps;
    const HeldLabels held = heldLabels(tapped->m_labelDisplayer);
    for (const GrafonLabelTexture* label : held.drawn) {
        const std::string text = label->m_text->UTF8String();
        SCOPED_TRACE("label " + text);
        NPoint at{0, 0};
        if (!inkOfLabel(rgba, ink, label, held.drawn, at))
            continue;
        taps.push_back(at);
        const double scale = GetParam();
        EXPECT_EQ(tapAt(tapped, NPoint{at.x / scale, at.y / scale}), std::vector<std::string>{text})
            << "tapped at pixel " << at.x << ", " << at.y;
    }
    return taps;
}

// A crowded percent axis beside ten cells, seen from the side where its
// labels stand in the upper right of the viewport, leaves out the label
// after the zero it keeps off the corner; the label's texture was made and
// never drawn. A tap on the ink of each label drawn reports that label,
// never the one left out, and the displayer, handed a tap where no label
// is drawn, reports none.
TEST_P(AxisLabelTaps, ALabelLeftOutTakesNoTap)
{
    StepAxisSource source(100, 10, "%.2f%%");
    AttachedSource attached(axis(2), &source);
    valuesBesideTheCells(chart, false);
    const Image deep = render3D(-0.87265f, 0.7854f);
    GrafonValueAxisLabelDisplayer* labels = axis(2)->m_labelDisplayer;
    ASSERT_NE(labels, nullptr);
    const HeldLabels held = heldLabels(labels);
    ASSERT_FALSE(held.leftOut.empty()) << "no label is left out";
    const std::vector<NPoint> taps = tapEachLabel(axis(2), deep, Green);
    EXPECT_GE(taps.size(), 5u);
    EXPECT_GE(std::count_if(taps.begin(), taps.end(), [](const NPoint& at) { return at.x > kW / 2 && at.y > kH / 2; }),
              2)
        << "labels drawn where one never drawn has its quad";

    // As the picking hands the displayer a tap: above the chart, where no
    // label shows.
    std::vector<std::string> reported;
    labels->m_labelTapped.connect(&reported,
                                  std::function<void(NSmartPtr<NString>, double)>([&](NSmartPtr<NString> text, double) {
                                      reported.push_back(text->UTF8String());
                                  }));
    labels->handleHiLevelEvent(
        NGLTapEvent::tapEvent(NPoint{screen().size.width * 0.75, screen().size.height - 2}, 1, 1));
    labels->m_labelTapped.disconnect(&reported);
    EXPECT_EQ(reported, std::vector<std::string>{});
}

// A 2D axis zoomed in and dragged along: the labels that leave the plot
// keep the quads they were last drawn with. The chart's picking does not
// take taps on 2D labels to their displayer; handed a tap at the middle of
// such a quad, in points as the picking would hand it, the displayer
// reports a label drawn there now or none, never the label that left.
TEST_P(AxisLabelTaps, ALabelDraggedOutOfViewTakesNoTap)
{
    NSmartPtr<GrafonBubbleSeries> series = GrafonBubbleSeries::bubbleSeries();
    NSmartPtr<GrafonMarker> marker = GrafonMarker::marker();
    marker->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(128, 128, 128, 255)));
    series->setMarker(marker);
    for (double v : {1.0, 10.0, 19.0})
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(v, v, v)));
    chart->addSeries(series);
    axis(0)->m_hasOffset = false;
    chart->updateData();
    render();
    axis(0)->zoomToRegion(4, 10, 0, 0);
    chart->layout();
    drawFrame();
    GrafonValueAxisLabelDisplayer* labels = axis(0)->m_labelDisplayer;
    ASSERT_NE(labels, nullptr);
    // The screen of scale 2 has half the points across, and room for a
    // label fewer.
    ASSERT_GE(heldLabels(labels).drawn.size(), GetParam() > 1 ? 4u : 5u);

    // A left drag of 360 pixels in steps, as the chart's view makes it in
    // points.
    const double scale = GetParam();
    const NPoint from{screen().size.width / 2, screen().size.height / 2};
    chart->dispatchEvent(NGLMouseEvent::buttonEvent(from, NGLMouseButtonLeft, true));
    chart->dispatchEvent(NGLPanEvent::panEvent(from, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}));
    NPoint at = from;
    for (int i = 1; i <= 8; ++i) {
        const NPoint moved{-45.0 / scale * i, 0};
        at = NPoint{from.x + moved.x, from.y};
        chart->dispatchEvent(NGLMouseEvent::cursorMovedEvent(at));
        chart->dispatchEvent(NGLPanEvent::panEvent(at, NGLEventPhaseChanged, 1, moved, NPoint{0, 0}));
        drawFrame();
    }
    chart->dispatchEvent(NGLMouseEvent::buttonEvent(at, NGLMouseButtonLeft, false));
    chart->dispatchEvent(NGLPanEvent::panEvent(at, NGLEventPhaseEnded, 1, NPoint{-360 / scale, 0}, NPoint{0, 0}));
    for (int i = 0; i < 10; ++i)
        drawFrame();
    ASSERT_EQ(axis(0)->m_labelDisplayer, labels) << "the drag made the labels anew";
    const HeldLabels held = heldLabels(labels);
    ASSERT_GE(held.leftOut.size(), 2u) << "no label left the plot";

    std::vector<std::string> reported;
    labels->m_labelTapped.connect(&reported,
                                  std::function<void(NSmartPtr<NString>, double)>([&](NSmartPtr<NString> text, double) {
                                      reported.push_back(text->UTF8String());
                                  }));
    const NSize viewport{double(kW), double(kH)};
    for (const GrafonLabelTexture* gone : held.leftOut) {
        SCOPED_TRACE(std::string("left out ") + gone->m_text->UTF8String());
        EXPECT_TRUE(gone->m_transform != NTransform()) << "a label never drawn";
        NVector centre(0.5f, 0.5f, 0, 1);
        gone->m_transform.project(centre, viewport);
        const NPoint tap{centre.x, centre.y};
        std::vector<std::string> there;
        for (const GrafonLabelTexture* label : held.drawn)
            if (label->hitTest(tap, viewport))
                there.push_back(label->m_text->UTF8String());
        reported.clear();
        labels->handleHiLevelEvent(NGLTapEvent::tapEvent(NPoint{tap.x / scale, tap.y / scale}, 1, 1));
        if (there.empty())
            EXPECT_EQ(reported, std::vector<std::string>{});
        else
            EXPECT_TRUE(reported.size() == 1 && std::find(there.begin(), there.end(), reported[0]) != there.end())
                << "reported " << (reported.empty() ? std::string("none") : reported[0]);
    }
    labels->m_labelTapped.disconnect(&reported);
}

INSTANTIATE_TEST_SUITE_P(ContentScale, AxisLabels3D, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Scale" + std::to_string(int(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(ContentScale, AxisLabelTaps, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Scale" + std::to_string(int(info.param));
                         });

} // namespace axislabel3dpixeltests
