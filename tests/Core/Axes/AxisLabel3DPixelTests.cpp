// Axis labels and captions of a whole chart in 2D and in 3D, drawn on the
// Metal back end (offscreen on the processor's Vulkan renderer) with the
// real text layer and read back: in 3D the text shows at the size it has
// in 2D, at content scale 1 and 2, the caption stands clear of the labels,
// the labels of two axes that end at one corner keep apart, and in 2D an
// axis that ends on a tick labels its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
// other axis, its zero, is drawn (when `zeroShown`: where the axis has room
// for it to stand clear of its next label), and no ink of its labels comes
// within a few points of the cell labels'.
void expectTheZeroBesideTheCells(Grafon* chart, GrafonValueAxis* cells, GrafonValueAxis* values, const Image& deep,
                                 float scale, bool zeroShown)
{
    ASSERT_TRUE(cells->m_hasOffset);
    ASSERT_FALSE(values->m_hasOffset);
    ASSERT_DOUBLE_EQ(values->m_min, 0);
    ASSERT_TRUE(chart->drawIn3D());

    GrafonValueAxisLabelDisplayer* labels = values->m_labelDisplayer;
    ASSERT_NE(labels, nullptr);
    NSmartPtr<NMutableDictionary> level = labels->m_textureCache->objectForKey<NMutableDictionary>(labels->zoomKey());
    ASSERT_NE(level, nullptr);
    NSmartPtr<NArray> drawn = level->allValues();
    bool zero = false;
    for (uint64_t i = 0; i < drawn->count(); ++i) {
        GrafonLabelTexture* label = NQueryClass<GrafonLabelTexture>(drawn->objectAtIndexNR(i));
        zero = zero || (label && label->m_value == 0 && label->m_transform != NTransform());
    }
    if (zeroShown) {
        EXPECT_TRUE(zero) << "the zero's label is left out";
    }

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
    const Image deep = render3D(-0.87265f, 3.92692f);
    // At content scale 2 the chart has 300 points of height, too few for
    // the moved zero to stand clear of the next label.
    expectTheZeroBesideTheCells(chart, axis(0), axis(2), deep, GetParam(), GetParam() == 1);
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
    expectTheZeroBesideTheCells(chart, axis(2), axis(0), deep, GetParam(), true);
}

// An axis of 78 steps of 57 from 0 to 4446, labelled in whole numbers,
// as a spectrum's frequencies are.
class SpectrumAxisSource : public GrafonValueAxisDataSource {
public:
    NSmartPtr<NString> valueAxisDataSourceNameForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceMinForValueAxis(GrafonValueAxis*) override
    {
        return NNumber::numberWithDouble(0);
    }
    NSmartPtr<NNumber> valueAxisDataSourceMaxForValueAxis(GrafonValueAxis*) override
    {
        return NNumber::numberWithDouble(78 * 57);
    }
    NSmartPtr<NNumber> valueAxisDataSourceStepForValueAxis(GrafonValueAxis*) override
    {
        return NNumber::numberWithDouble(57);
    }
    NSmartPtr<NArray> valueAxisDataSourceTicksForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NArray> valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceLengthForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NString> valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis*, double value) override
    {
        return NString::stringWithUTF8String(std::to_string(int64_t(value)).c_str());
    }
    NSmartPtr<NDate> valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NDate> valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NNumber> valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis*) override { return nullptr; }
    NSmartPtr<NString> valueAxisDataSourceDateToStringForAxis(GrafonValueAxis*, NDate*, double) override
    {
        return nullptr;
    }
};

// The spectrum's 78 frequency labels, seen from the chart's first angles,
// would run together in 3D as they would in 2D: the axis labels every so
// many steps, each label apart from the next. No piece of label ink is
// larger than one label turned any way (its width and height added, a
// quarter more for the perspective), as 2D draws the labels.
TEST_P(AxisLabels3D, CrowdedLabelsAreThinnedIn3DAsIn2D)
{
    SpectrumAxisSource source;
    struct Detach {
        GrafonValueAxis* axis;
        ~Detach() { axis->m_dataSource = nullptr; }
    } detach{axis(0)};
    axis(0)->m_dataSource = &source;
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

INSTANTIATE_TEST_SUITE_P(ContentScale, AxisLabels3D, ::testing::Values(1.0f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return "Scale" + std::to_string(int(info.param));
                         });

} // namespace axislabel3dpixeltests
