// The 3D box at the window's sizes, read back from the demo window as a
// user sees it: the 3D Column chart's box, with its labels and captions
// beside it, fills the room between the chart's caption and the legend
// docked under it, in the smallest window the demo allows, in a wide and
// low one, at the window's first size and in a tall one, as the 2D chart
// fills it (the box shrank to a thumbnail in the small and the wide
// windows, its captions standing far from it).
// Screenshots land in /tmp/vistrane-demo-box3d-*.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "MainController.h"
#include "VistraView.h"

namespace box3dfillwindowtests {

struct WindowSize {
    int width, height;
    // The least share of the room the box takes across the direction that
    // binds.
    double boxShare;
};

std::string sizeName(const WindowSize& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// First and last index (-1, -1 for none) of the counts that reach `least`.
struct Extent {
    int first = -1, last = -1;
    int length() const { return first < 0 ? 0 : last - first + 1; }
};

Extent extentOf(const std::vector<int>& counts, int least)
{
    Extent extent;
    for (int i = 0; i < int(counts.size()); ++i)
        if (counts[size_t(i)] >= least) {
            extent.first = extent.first < 0 ? i : extent.first;
            extent.last = i;
        }
    return extent;
}

// The box's own pixels: the saturated colours of its columns and its
// frame's grey lines (130, 130, 130), two pixels wide and high here, which
// a stray pixel of grey at the edge of the labels' black text is not.
bool frameGrey(QRgb pixel)
{
    return std::abs(qRed(pixel) - 130) <= 4 && std::abs(qGreen(pixel) - 130) <= 4 && std::abs(qBlue(pixel) - 130) <= 4;
}

bool boxPixel(const QImage& picture, int x, int y)
{
    const QColor hsv = QColor::fromRgb(picture.pixel(x, y)).toHsv();
    if (hsv.hsvSaturationF() >= 0.3 && hsv.valueF() >= 0.25)
        return true;
    return frameGrey(picture.pixel(x, y)) && frameGrey(picture.pixel(x + 1, y)) && frameGrey(picture.pixel(x, y + 1));
}

// Text: a dark pixel.
bool darkPixel(const QImage& picture, int x, int y) { return QColor::fromRgb(picture.pixel(x, y)).valueF() < 0.3; }

// What the picture shows between the caption and the legend.
struct Measure {
    int captionEnd = -1, legendTop = -1;
    Extent boxAcross, boxDown, textAcross, textDown;
};

Measure measure(const QImage& picture)
{
    Measure m;
    m.legendTop = demotest::legendTopRow(picture);
    // The caption: the first rows from the top with text, up to the first
    // row without.
    bool inCaption = false;
    for (int y = 0; y < m.legendTop && m.captionEnd < 0; ++y) {
        int dark = 0;
        for (int x = 0; x < picture.width(); ++x)
            dark += darkPixel(picture, x, y) ? 1 : 0;
        if (dark > 0)
            inCaption = true;
        else if (inCaption)
            m.captionEnd = y;
    }
    if (m.legendTop < 0 || m.captionEnd < 0)
        return m;
    std::vector<int> boxRows(size_t(picture.height())), boxColumns(size_t(picture.width()));
    std::vector<int> textRows(size_t(picture.height())), textColumns(size_t(picture.width()));
    for (int y = m.captionEnd; y < m.legendTop - 1; ++y)
        for (int x = 0; x < picture.width() - 1; ++x) {
            if (boxPixel(picture, x, y)) {
                ++boxRows[size_t(y)];
                ++boxColumns[size_t(x)];
            }
            if (darkPixel(picture, x, y)) {
                ++textRows[size_t(y)];
                ++textColumns[size_t(x)];
            }
        }
    m.boxAcross = extentOf(boxColumns, 3);
    m.boxDown = extentOf(boxRows, 3);
    m.textAcross = extentOf(textColumns, 1);
    m.textDown = extentOf(textRows, 1);
    return m;
}

class Box3DWindowTest : public demotest::ViewWindowTest, public ::testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            demotest::openViewWindow(m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic),
                                     GetParam().width, GetParam().height, m_view));
    }
};

// The box takes at least the share of the room's height (or width, in a
// window so narrow that the width binds) the size asks, and its labels and
// captions stay inside the room: none on the caption or the legend's top
// line, none cut at the window's edge. Before, the box took a third of the
// room's height at the smallest window, 0.57 in the wide and low one and
// 0.81 at the window's first size. At the smallest window what binds is
// "Z-Axis": its caption stands beyond the axis' widest label, by as many
// points at any size of the box, and keeps the labels' gap from the legend,
// so the box takes the 0.45 of the height that leaves it.
TEST_P(Box3DWindowTest, TheBoxFillsTheRoomBetweenCaptionAndLegend)
{
    ASSERT_NO_FATAL_FAILURE(show(0, true));
    const QImage picture = settledPicture();
    ASSERT_FALSE(picture.isNull());
    picture.save(QString::fromStdString("/tmp/vistrane-demo-box3d-column-" + sizeName(GetParam()) + ".png"));
    const Measure m = measure(picture);
    ASSERT_GT(m.legendTop, 0) << "no legend docked under the chart";
    ASSERT_GT(m.captionEnd, 0) << "no caption over the chart";
    const double roomWidth = picture.width(), roomHeight = m.legendTop - m.captionEnd;
    const double across = m.boxAcross.length() / roomWidth, down = m.boxDown.length() / roomHeight;
    SCOPED_TRACE(testing::Message() << "room " << roomWidth << " x " << roomHeight << " pixels, box "
                                    << m.boxAcross.length() << " x " << m.boxDown.length() << " (" << across << ", "
                                    << down << ")");
    RecordProperty("boxAcross", std::to_string(across));
    RecordProperty("boxDown", std::to_string(down));
    EXPECT_GE(std::max(across, down), GetParam().boxShare) << "the box is a thumbnail in its room";
    // A gap of a few points under the caption and over the legend.
    const int gap = int(3 * demotest::kScale);
    EXPECT_GE(std::min(m.textDown.first, m.boxDown.first), m.captionEnd + gap) << "the chart runs into its caption";
    EXPECT_LE(std::max(m.textDown.last, m.boxDown.last), m.legendTop - gap) << "the chart runs into the legend";
    EXPECT_GT(m.textAcross.first, 0) << "a label cut at the window's left edge";
    EXPECT_LT(m.textAcross.last, picture.width() - 2) << "a label cut at the window's right edge";
}

// The room kept beside the box for its axis captions is what they need
// whatever the chart was laid out at before: a window taken wider and back
// shows the box as it first stood. The room used to move one step towards
// what the captions need at each layout, so that the box shrank at every
// layout after the first, and the first left "Z-Axis" on the legend's gap.
TEST_P(Box3DWindowTest, TheBoxStandsAsItDidAfterTheWindowIsResizedAndBack)
{
    ASSERT_NO_FATAL_FAILURE(show(0, true));
    const Measure first = measure(settledPicture());
    ASSERT_GT(first.boxDown.length(), 0) << "no box";
    m_controller->window()->resize(GetParam().width + 60, GetParam().height + 20);
    (void)settledPicture();
    m_controller->window()->resize(GetParam().width, GetParam().height);
    const Measure again = measure(settledPicture());
    // A pixel either way: the room is found to half a point.
    EXPECT_NEAR(again.boxDown.first, first.boxDown.first, 2);
    EXPECT_NEAR(again.boxDown.last, first.boxDown.last, 2);
    EXPECT_NEAR(again.boxAcross.first, first.boxAcross.first, 2);
    EXPECT_NEAR(again.boxAcross.last, first.boxAcross.last, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Box3DWindowTest,
                         ::testing::Values(WindowSize{740, 351, 0.43}, WindowSize{2560, 400, 0.65},
                                           WindowSize{5120, 400, 0.65}, WindowSize{1024, 720, 0.85},
                                           WindowSize{740, 900, 0.85}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return sizeName(info.param); });

struct TypeCase {
    int64_t type;
    WindowSize size;
};

class Every3DTypeWindowTest : public demotest::ViewWindowTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            demotest::openViewWindow(m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic),
                                     GetParam().size.width, GetParam().size.height, m_view));
    }
};

// Every still type the demo draws in 3D keeps its box, labels and captions
// off the chart's caption and the legend, in the smallest window and at
// the window's first size, with no more room kept over and under the box
// than its labels and captions take.
TEST_P(Every3DTypeWindowTest, KeepsOffTheCaptionAndTheLegend)
{
    ASSERT_NO_FATAL_FAILURE(show(GetParam().type, true));
    const QImage picture = settledPicture();
    ASSERT_FALSE(picture.isNull());
    picture.save(QString::fromStdString("/tmp/vistrane-demo-box3d-type" + std::to_string(GetParam().type) + "-"
                                        + sizeName(GetParam().size) + ".png"));
    const Measure m = measure(picture);
    ASSERT_GT(m.legendTop, 0) << "no legend docked under the chart";
    ASSERT_GT(m.captionEnd, 0) << "no caption over the chart";
    // The caption is one line of text: chart text touching it would run
    // its rows on.
    EXPECT_LE(m.captionEnd, int(24 * demotest::kScale)) << "the chart's text runs into its caption";
    const int gap = int(3 * demotest::kScale);
    for (const Extent& down : {m.textDown, m.boxDown}) {
        if (down.first < 0)
            continue;
        EXPECT_GE(down.first, m.captionEnd + gap) << "the chart runs into its caption";
        EXPECT_LE(down.last, m.legendTop - gap) << "the chart runs into the legend";
    }
}

std::vector<TypeCase> typesIn3D()
{
    std::vector<TypeCase> cases;
    // The still types: the streaming ones (24 on) dock no legend and never
    // rest for a picture.
    for (int64_t type = 0; type < std::min<int64_t>(demo::kTypeCount, 24); ++type) {
        const bool fixed3D = type == 5 || type == 10 || type == 22 || type == 23 || type == 28;
        if (fixed3D || demo::showsSettingsGroup(type, demo::SettingsGroup::Dimension, false))
            for (const WindowSize& size : {WindowSize{740, 351, 0}, WindowSize{1024, 720, 0}})
                cases.push_back({type, size});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Types, Every3DTypeWindowTest, ::testing::ValuesIn(typesIn3D()),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             return "Type" + std::to_string(info.param.type) + "At" + sizeName(info.param.size);
                         });

} // namespace box3dfillwindowtests
