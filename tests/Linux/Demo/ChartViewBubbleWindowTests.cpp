// The demo window with its real chart view: the bubble chart drawn on Metal
// (lavapipe) in the window's chart area and read back pixel by pixel.
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "MainController.h"
#include "MetalTestSupport.h"
#include "MouseGestures.h"
#include "Vistra.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTimeAxis.h"
#include "VistraTooltip.h"
#include "VistraView.h"

namespace chartviewbubblewindowtests {

// How long a wait for the window to show something may last; each wait
// ends as soon as its picture is there.
constexpr int kPictureWaitMs = 60000;

// The hues (degrees) of the first colours of scheme 0's light palette:
// cyan, yellow-green, pink, blue, green.
constexpr std::array<double, 5> kPaletteHues = {191.0, 65.0, 338.0, 234.0, 129.0};
// How many pixels of a hue count as the colour being on show.
constexpr int kSeen = 40;

// How many pixels of the plot (without caption, time axis and legend) have
// a saturated colour within a few degrees of each palette hue.
std::array<int, kPaletteHues.size()> countPalettePixels(const QImage& shot)
{
    std::array<int, kPaletteHues.size()> counts{};
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = image.height() * 6 / 100; y < image.height() * 82 / 100; ++y)
        for (int x = image.width() * 7 / 100; x < image.width() * 97 / 100; ++x) {
            QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
            if (colour.hsvSaturationF() < 0.3 || colour.valueF() < 0.25 || colour.hsvHueF() < 0)
                continue;
            const double hue = colour.hsvHueF() * 360.0;
            for (size_t i = 0; i < kPaletteHues.size(); ++i) {
                const double distance = std::fabs(hue - kPaletteHues[i]);
                if (std::min(distance, 360.0 - distance) <= 8.0)
                    ++counts[i];
            }
        }
    return counts;
}

// The centre (in pixels) of the pixels of the palette hue in the plot;
// (-1, -1) when the hue is missing. A bubble is a disc: the mean of its
// pixels is its centre.
QPoint hueCentre(const QImage& shot, double hue)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    int64_t sumX = 0, sumY = 0, count = 0;
    for (int y = image.height() * 6 / 100; y < image.height() * 82 / 100; ++y)
        for (int x = image.width() * 7 / 100; x < image.width() * 97 / 100; ++x) {
            QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
            if (colour.hsvSaturationF() < 0.3 || colour.valueF() < 0.25 || colour.hsvHueF() < 0)
                continue;
            const double distance = std::fabs(colour.hsvHueF() * 360.0 - hue);
            if (std::min(distance, 360.0 - distance) > 8.0)
                continue;
            sumX += x;
            sumY += y;
            ++count;
        }
    if (count < kSeen)
        return QPoint(-1, -1);
    return QPoint(int(sumX / count), int(sumY / count));
}

using demotest::changedShare;

using demotest::pointWithTooltip;
using demotest::redPixelsAround;

class BubbleWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            demotest::openViewWindow(m_controller, demo::makeViewChartController, 1100, 800, m_view));
    }

    // Chooses the type from the window's type list, as a user does.
    void showType(const char* name) { ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*m_controller, name)); }
    void setDimension(bool in3D)
    {
        auto* button = m_controller->window()->findChild<QToolButton*>(in3D ? QStringLiteral("button3D")
                                                                            : QStringLiteral("button2D"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// The bubble chart shows each series' bubble in the scheme's colours, and
// as the time axis moves on the colours move along the palette with the
// years: in year i series t takes palette colour t + i.
TEST_F(BubbleWindowTest, BubblesShowTheSchemeColoursOfTheirYear)
{
    struct Step {
        bool in3D;
        int64_t year;
        std::vector<int> shown;  // palette colours that must appear
        std::vector<int> absent; // and those that must not
    };
    const Step steps[] = {
        {false, 0, {0, 1, 2}, {3, 4}},
        {false, 2, {2, 3, 4}, {0, 1}},
        {true, 0, {0, 1, 2}, {3, 4}},
    };
    for (const Step& step : steps) {
        const std::string what = std::string(step.in3D ? "3D" : "2D") + " year " + std::to_string(step.year);
        setDimension(step.in3D);
        showType("Bubble");
        if (step.year > 0)
            m_view->chart()->timeAxis()->setCurrentIndex(step.year);
        // Past the bubbles' transition.
        QTest::qWait(1500);
        QImage shot;
        std::array<int, kPaletteHues.size()> counts{};
        [[maybe_unused]] bool settled = QTest::qWaitFor(
            [&] {
                shot = m_view->captureScreenshot();
                if (shot.isNull())
                    return false;
                counts = countPalettePixels(shot);
                for (int shown : step.shown)
                    if (counts[size_t(shown)] < kSeen)
                        return false;
                for (int absent : step.absent)
                    if (counts[size_t(absent)] >= kSeen)
                        return false;
                return true;
            },
            kPictureWaitMs);
        ASSERT_FALSE(shot.isNull()) << what;
        shot.save(
            QStringLiteral("/tmp/vistrane-demo-bubble-%1-year%2.png").arg(step.in3D ? "3d" : "2d").arg(step.year));
        for (int shown : step.shown)
            EXPECT_GE(counts[size_t(shown)], kSeen) << what << ": palette colour " << shown;
        for (int absent : step.absent)
            EXPECT_LT(counts[size_t(absent)], kSeen) << what << ": palette colour " << absent;
    }
}

// A click on the middle of a flat bubble found in the screenshot selects
// its point: the tooltip appears with the series' name and the bubble's X
// and Y, as in 3D.
TEST_F(BubbleWindowTest, AClickOnAFlatBubbleShowsItsTooltip)
{
    // The inner view's window, embedded in the view: the one window with a
    // parent window.
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->parent() && window->isVisible())
            target = window;
    ASSERT_TRUE(target);
    std::shared_ptr<vistra::Vistra> chart = m_view->chart();

    setDimension(false);
    showType("Bubble");
    // Past the bubbles' transition.
    QTest::qWait(1500);
    QImage flat;
    QPoint pixel(-1, -1);
    [[maybe_unused]] bool drawn = QTest::qWaitFor(
        [&] {
            flat = m_view->captureScreenshot();
            if (flat.isNull())
                return false;
            pixel = hueCentre(flat, kPaletteHues[0]);
            return pixel.x() >= 0;
        },
        kPictureWaitMs);
    ASSERT_GE(pixel.x(), 0) << "no bubble of the first series on screen";
    flat.save(QStringLiteral("/tmp/vistrane-demo-bubble-click-before.png"));
    const double ratio = flat.devicePixelRatio();
    const QPoint at(int(pixel.x() / ratio), int(pixel.y() / ratio));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);

    std::shared_ptr<vistra::VistraPoint> shown;
    const bool answered = QTest::qWaitFor([&] { return (shown = pointWithTooltip(*chart)) != nullptr; }, 10000);
    ASSERT_TRUE(answered) << "no tooltip after a click at " << at.x() << "," << at.y();
    // The tooltip is drawn over and above the bubble.
    const QRect around(std::max(0, pixel.x() - 150), std::max(0, pixel.y() - 250), 300, 300);
    QImage after;
    const bool tooltipDrawn = QTest::qWaitFor(
        [&] {
            after = m_view->captureScreenshot();
            return !after.isNull() && changedShare(flat.copy(around), after.copy(around)) > 0.05
                && redPixelsAround(after, pixel, 8) > redPixelsAround(flat, pixel, 8) + 60;
        },
        kPictureWaitMs);
    after.save(QStringLiteral("/tmp/vistrane-demo-bubble-click-after.png"));
    EXPECT_TRUE(tooltipDrawn) << "the tooltip or the bubble's red highlight does not show on screen";
    ASSERT_TRUE(shown->series());
    EXPECT_EQ(shown->series()->tag(), 0);
    ASSERT_TRUE(shown->tooltip()->text());
    char expected[128];
    std::snprintf(expected, sizeof expected, "Series 1\nX = %.2f\nY = %.2f", shown->currentState()->doubleX(),
                  shown->currentState()->doubleY());
    EXPECT_EQ(*shown->tooltip()->text(), expected);
}

// The play button's triangle in a screenshot: the box of the dark grey
// pixels at the left end of the time axis' row, in the screenshot's
// pixels; empty when none is there. The row is searched from the axis'
// frame up by a row of buttons, since the frame need not hold them.
QRect playTriangle(const QImage& shot, const vistra::Rect2D& axisFrame)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const double ratio = shot.devicePixelRatio();
    const int bottom = std::min(image.height(), int((axisFrame.origin.y + axisFrame.size.height) * ratio));
    const int top = std::max(0, bottom - int(60 * ratio));
    const int right = std::min(image.width(), int((axisFrame.origin.x + 30) * ratio));
    QRect box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < right; ++x) {
            const QColor colour = QColor::fromRgb(image.pixel(x, y));
            if (colour.value() < 150 && colour.hsvSaturation() < 40)
                box = box.united(QRect(x, y, 1, 1));
        }
    return box;
}

// The window's inner view, which takes the chart's mouse input: the one
// visible window with a parent window.
QWindow* innerViewWindow()
{
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->parent() && window->isVisible())
            target = window;
    return target;
}

struct TimeAxisCase {
    const char* type;
    bool in3D;
};

class TimeAxisMouseWindowTest : public BubbleWindowTest, public ::testing::WithParamInterface<TimeAxisCase> {};

// The time axis takes the mouse in 2D and in 3D alike, also when it shows
// anew after a chart without one: a click on play starts the playback and
// a second one stops it, and a drag of the handle moves the axis on, while
// the chart does not turn under either.
TEST_P(TimeAxisMouseWindowTest, PlayAndTheHandleTakeTheMouseWithoutTurningTheChart)
{
    const TimeAxisCase c = GetParam();
    QWindow* target = innerViewWindow();
    ASSERT_TRUE(target);
    std::shared_ptr<vistra::Vistra> chart = m_view->chart();
    setDimension(c.in3D);
    showType("Column");
    showType(c.type);
    // Past the build's transition: the axis is tried at rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->isTransitionPlaying(); }, kPictureWaitMs));
    std::shared_ptr<vistra::VistraTimeAxis> axis = chart->timeAxis();
    ASSERT_EQ(axis->currentIndex(), 0);
    QImage shot;
    QRect triangle;
    [[maybe_unused]] bool drawn = QTest::qWaitFor(
        [&] {
            shot = m_view->captureScreenshot();
            if (shot.isNull())
                return false;
            triangle = playTriangle(shot, axis->frame());
            return triangle.width() > 4 && triangle.height() > 4;
        },
        kPictureWaitMs);
    ASSERT_GT(triangle.width(), 4) << "no play button drawn";
    const double ratio = shot.devicePixelRatio();
    const QPoint play(int(triangle.center().x() / ratio), int(triangle.center().y() / ratio));
    // The handle stands at the slider's start, right of the button.
    const QPoint handle(int(triangle.right() / ratio) + 24, play.y());
    const float xAngle = chart->xAngle(), yAngle = chart->yAngle();

    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, play);
    EXPECT_TRUE(QTest::qWaitFor([&] { return axis->playing(); }, 3000))
        << "play did not start at " << play.x() << "," << play.y() << " in a time axis " << axis->frame().size.height
        << " high";
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, play);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !axis->playing(); }, 3000)) << "play did not stop";
    axis->stop();
    axis->goToFirstTick();
    QTest::qWait(200);

    // A drag of the handle halfway along the slider, in small steps.
    const int length = int(axis->frame().size.width / 2);
    std::vector<testsupport::MouseStep> drag = {{'p', Qt::LeftButton, handle}};
    for (int step = 1; step <= 10; ++step)
        drag.push_back({'m', Qt::NoButton, handle + QPoint(length * step / 10, 0)});
    drag.push_back({'r', Qt::LeftButton, handle + QPoint(length, 0)});
    testsupport::playMouseSteps(target, drag);
    EXPECT_TRUE(QTest::qWaitFor([&] { return axis->currentIndex() >= 1; }, 3000))
        << "the handle did not move the axis from " << handle.x() << "," << handle.y();
    QTest::qWait(300);
    EXPECT_FLOAT_EQ(chart->xAngle(), xAngle) << "the chart turned";
    EXPECT_FLOAT_EQ(chart->yAngle(), yAngle) << "the chart turned";
    axis->stop();
}

INSTANTIATE_TEST_SUITE_P(BubbleAndScatter, TimeAxisMouseWindowTest,
                         ::testing::Values(TimeAxisCase{"Bubble", false}, TimeAxisCase{"Bubble", true},
                                           TimeAxisCase{"Scatter", true}),
                         [](const ::testing::TestParamInfo<TimeAxisCase>& info) {
                             return std::string(info.param.type) + (info.param.in3D ? "3D" : "2D");
                         });

} // namespace chartviewbubblewindowtests
