// The demo window with its real chart view: the Column chart drawn on
// Metal (lavapipe) in the window's chart area, read back pixel by pixel,
// and driven with the mouse and the wheel as a user drives it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "MainController.h"
#include "MetalTestSupport.h"
#include "NGLMetalStateManager.h"
#include "NGLOSXMetalView.h"
#include "Vistra.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTooltip.h"
#include "VistraView.h"
#include "VistraViewProto.h"

namespace chartviewwindowtests {

// How long a wait for the window to show something may last. Each wait
// ends as soon as its picture is there; the limit only decides when a
// missing picture counts as a failure, so it is set for a machine whose
// processors are shared with many other drawing programs.
constexpr int kPictureWaitMs = 60000;

// The hues (degrees) of the first series colours of scheme 0's light
// palette: cyan, yellow-green, pink, blue, green.
constexpr std::array<double, 5> kSeriesHues = {191.0, 65.0, 338.0, 234.0, 129.0};

// How many pixels of the image's middle part (the plot, without title and
// margins) have a saturated colour within a few degrees of each hue.
std::array<int, kSeriesHues.size()> countSeriesPixels(const QImage& shot)
{
    std::array<int, kSeriesHues.size()> counts{};
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    for (int y = image.height() / 6; y < image.height() * 5 / 6; ++y)
        for (int x = image.width() / 6; x < image.width() * 5 / 6; ++x) {
            QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
            if (colour.hsvSaturationF() < 0.3 || colour.valueF() < 0.25 || colour.hsvHueF() < 0)
                continue;
            double hue = colour.hsvHueF() * 360.0;
            for (size_t i = 0; i < kSeriesHues.size(); ++i) {
                double distance = std::fabs(hue - kSeriesHues[i]);
                if (std::min(distance, 360.0 - distance) <= 8.0)
                    ++counts[i];
            }
        }
    return counts;
}

int seriesSeen(const std::array<int, kSeriesHues.size()>& counts)
{
    int seen = 0;
    for (int count : counts)
        seen += count >= 40 ? 1 : 0;
    return seen;
}

class ChartViewWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            demotest::openViewWindow(m_controller, demo::makeViewChartController, 1100, 800, m_view));
    }

    // Waits until a screenshot of the chart area shows at least `wanted`
    // series colours; returns the last one's counts.
    std::array<int, kSeriesHues.size()> waitForSeries(int wanted, QImage& shot)
    {
        std::array<int, kSeriesHues.size()> counts{};
        [[maybe_unused]] bool drawn = QTest::qWaitFor(
            [&] {
                shot = m_view->captureScreenshot();
                if (shot.isNull())
                    return false;
                counts = countSeriesPixels(shot);
                return seriesSeen(counts) >= wanted;
            },
            kPictureWaitMs);
        return counts;
    }
};

using demotest::changedShare;

TEST_F(ChartViewWindowTest, ColumnChartShowsTheSchemeColoursIn2DAnd3D)
{
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    auto* button3D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button3D"));
    ASSERT_TRUE(button2D && button3D);

    QTest::mouseClick(button2D, Qt::LeftButton);
    QImage flat;
    auto counts = waitForSeries(3, flat);
    ASSERT_FALSE(flat.isNull());
    EXPECT_GE(seriesSeen(counts), 3) << "2D: " << counts[0] << " " << counts[1] << " " << counts[2];

    // 3D: the picture turns into the rotated box (a large part of it
    // changes), and the lit faces of the columns keep the series' hues.
    QTest::mouseClick(button3D, Qt::LeftButton);
    QImage deep;
    bool turned = QTest::qWaitFor(
        [&] {
            deep = m_view->captureScreenshot();
            return !deep.isNull() && changedShare(flat, deep) > 0.05;
        },
        kPictureWaitMs);
    ASSERT_TRUE(turned) << "the 3D chart never replaced the 2D one";
    // Let the transition settle before reading the colours.
    QTest::qWait(1500);
    counts = waitForSeries(3, deep);
    deep.save(QStringLiteral("/tmp/vistrane-demo-window-3d.png"));
    EXPECT_GE(seriesSeen(counts), 3) << "3D: " << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3]
                                     << " " << counts[4];
}

// Four charts, each read after its slices have unfolded (a second and a
// half): 8-12 s, most of it that wait.
TEST_F(ChartViewWindowTest, PieAndDoughnutChartsShowTheirSlicesInTheSchemeColoursIn2DAnd3D)
{
    auto* types = m_controller->window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    auto* button3D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button3D"));
    ASSERT_TRUE(types && button2D && button3D);
    for (QToolButton* dimension : {button2D, button3D}) {
        QTest::mouseClick(dimension, Qt::LeftButton);
        for (const char* name : {"Pie", "Doughnut"}) {
            ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*m_controller, name));
            // Past the slices' unfolding.
            QTest::qWait(1500);
            QImage shot;
            auto counts = waitForSeries(3, shot);
            ASSERT_FALSE(shot.isNull()) << name;
            const QString file = QStringLiteral("/tmp/vistrane-demo-%1-%2.png")
                                     .arg(QString::fromUtf8(name).toLower(), dimension == button2D ? "2d" : "3d");
            shot.save(file);
            EXPECT_GE(seriesSeen(counts), 3) << name << ": " << counts[0] << " " << counts[1] << " " << counts[2] << " "
                                             << counts[3] << " " << counts[4];
        }
    }
}

TEST_F(ChartViewWindowTest, LineChartDrawsItsSeriesInTheSchemeColours)
{
    auto* types = m_controller->window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    ASSERT_TRUE(types && button2D);
    ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*m_controller, "Line"));
    QTest::mouseClick(button2D, Qt::LeftButton);
    // Let the lines' transition settle before reading the colours.
    QTest::qWait(1500);
    QImage shot;
    auto counts = waitForSeries(3, shot);
    ASSERT_FALSE(shot.isNull());
    shot.save(QStringLiteral("/tmp/vistrane-demo-window-line.png"));
    EXPECT_GE(seriesSeen(counts), 3) << "2D: " << counts[0] << " " << counts[1] << " " << counts[2] << " " << counts[3]
                                     << " " << counts[4];
}

// Whether the pixel has the series' hue, saturated and bright enough.
bool hasHue(const QImage& image, int x, int y, double hue)
{
    QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
    if (colour.hsvSaturationF() < 0.3 || colour.valueF() < 0.25 || colour.hsvHueF() < 0)
        return false;
    double distance = std::fabs(colour.hsvHueF() * 360.0 - hue);
    return std::min(distance, 360.0 - distance) <= 8.0;
}

// The middle of the widest run of the hue in the image's middle band,
// moved to the middle of its column of that hue: the centre of a column
// of the series (in pixels); (-1, -1) when the hue is missing.
QPoint columnCentre(const QImage& shot, double hue)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    QPoint best(-1, -1);
    int widest = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 2)
        for (int x = image.width() / 8; x < image.width() * 7 / 8;) {
            int end = x;
            while (end < image.width() && hasHue(image, end, y, hue))
                ++end;
            if (end - x > widest) {
                widest = end - x;
                best = QPoint((x + end) / 2, y);
            }
            x = end + 1;
        }
    if (best.x() < 0)
        return best;
    int top = best.y(), bottom = best.y();
    while (top > 0 && hasHue(image, best.x(), top - 1, hue))
        --top;
    while (bottom + 1 < image.height() && hasHue(image, best.x(), bottom + 1, hue))
        ++bottom;
    return QPoint(best.x(), (top + bottom) / 2);
}

using demotest::pointWithTooltip;
using demotest::redPixelsAround;

void sendWheelUp(QWindow* window, QPoint at)
{
    QWheelEvent event(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

TEST_F(ChartViewWindowTest, ColumnChartTurnsZoomsAndAnswersAClickWithItsTooltip)
{
    auto* button3D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button3D"));
    ASSERT_TRUE(button3D);
    // The inner view's window, embedded in the view: the one window with a
    // parent window.
    QWindow* target = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->parent() && window->isVisible())
            target = window;
    ASSERT_TRUE(target);
    std::shared_ptr<vistra::Vistra> chart = m_view->chart();

    QTest::mouseClick(button3D, Qt::LeftButton);
    QTest::qWait(1500);
    QImage before;
    waitForSeries(3, before);
    ASSERT_FALSE(before.isNull());

    // A drag across the plot turns the chart.
    const float xAngle = chart->xAngle(), yAngle = chart->yAngle();
    const QPoint middle(m_view->width() / 2, m_view->height() / 2);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, middle);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(target, middle + QPoint(8 * step, 3 * step), 16);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, middle + QPoint(80, 30), 16);
    QImage turned;
    bool moved = QTest::qWaitFor(
        [&] {
            turned = m_view->captureScreenshot();
            return !turned.isNull() && changedShare(before, turned) > 0.02;
        },
        kPictureWaitMs);
    EXPECT_TRUE(moved) << "the drag left the picture as it was";
    EXPECT_TRUE(chart->xAngle() != xAngle || chart->yAngle() != yAngle)
        << "angles " << chart->xAngle() << " " << chart->yAngle();

    // The wheel up zooms in.
    const float zoom = chart->zoom();
    sendWheelUp(target, middle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chart->zoom() > zoom; }, kPictureWaitMs)) << "zoom " << chart->zoom();

    // Back in 2D, a click on the middle of a column of the first series
    // shows that column's tooltip and its red highlight.
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    QTest::mouseClick(button2D, Qt::LeftButton);
    QTest::qWait(1500);
    QImage flat;
    waitForSeries(3, flat);
    ASSERT_FALSE(flat.isNull());
    const QPoint pixel = columnCentre(flat, kSeriesHues[0]);
    ASSERT_GE(pixel.x(), 0) << "no column of the first series on screen";
    const double ratio = flat.devicePixelRatio();
    const QPoint at(int(pixel.x() / ratio), int(pixel.y() / ratio));
    const int redBefore = redPixelsAround(flat, pixel, 8);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);

    std::shared_ptr<vistra::VistraPoint> shown;
    QImage answered;
    bool tooltip = QTest::qWaitFor(
        [&] {
            shown = pointWithTooltip(*chart);
            answered = m_view->captureScreenshot();
            return shown && !answered.isNull() && redPixelsAround(answered, pixel, 8) > redBefore + 60;
        },
        kPictureWaitMs);
    answered.save(QStringLiteral("/tmp/vistrane-demo-window-tooltip.png"));
    ASSERT_TRUE(shown) << "no tooltip after the click";
    EXPECT_TRUE(tooltip) << "the clicked column shows no highlight";
    ASSERT_TRUE(shown->series());
    EXPECT_EQ(shown->series()->tag(), 0);
    // Its series' name, its year and its value.
    char value[64];
    std::snprintf(value, sizeof value, "\nValue = %.2f", shown->currentState()->doubleY());
    ASSERT_TRUE(shown->tooltip()->text());
    const std::string text = *shown->tooltip()->text();
    EXPECT_EQ(text.rfind("Series 1\nYear = ", 0), 0u) << text;
    EXPECT_TRUE(text.size() > std::strlen(value) && text.substr(text.size() - std::strlen(value)) == value) << text;
    // The bubble is drawn above the column: light pixels appear there.
    const QRect above(pixel.x() - 40, std::max(0, pixel.y() - 200), 80, 190);
    EXPECT_GT(changedShare(flat.copy(above), answered.copy(above)), 0.05);
}

// The inner view's window, embedded in the view: the one window with a
// parent window.
QWindow* innerWindow()
{
    QWindow* found = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->parent() && window->isVisible())
            found = window;
    return found;
}

// A press and a release of the left button at `at` (logical points of the
// window) as the X server delivers them to the window: the toolkit's own
// handling of a click, activation of the window included, runs on them.
void xClick(QWindow* window, QPoint at)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t* connection = x11->connection();
    const double ratio = window->devicePixelRatio();
    const QPoint global = window->mapToGlobal(at);
    for (uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        xcb_button_press_event_t event{};
        event.response_type = type;
        event.detail = 1;
        event.time = XCB_CURRENT_TIME;
        event.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        event.event = xcb_window_t(window->winId());
        event.event_x = int16_t(at.x() * ratio);
        event.event_y = int16_t(at.y() * ratio);
        event.root_x = int16_t(global.x() * ratio);
        event.root_y = int16_t(global.y() * ratio);
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        event.same_screen = 1;
        xcb_send_event(connection, false, event.event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
}

// The keys go where the X server sends them: to the window that has the
// keyboard focus.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_TRUE(focused) << "no window has the keyboard";
    QTest::keyClick(focused, key, modifiers);
}

// The chart holds the keyboard focus as a widget of the window: at start and
// after a click in the chart, Tab goes on to the window's controls and
// Shift+Tab back, the keys never caught by the chart's own window.
TEST_F(ChartViewWindowTest, TabFromTheChartReachesTheControlsAndShiftTabComesBack)
{
    QImage shot;
    waitForSeries(3, shot);
    ASSERT_FALSE(shot.isNull());
    QWindow* target = innerWindow();
    ASSERT_TRUE(target);
    QWindow* topLevel = m_controller->window()->windowHandle();
    // The desktop's window manager activates a window shown; the virtual X
    // server has none.
    m_controller->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == topLevel; }, kPictureWaitMs))
        << "the window never took the keyboard";

    // At start Tab moves the focus along the window's controls.
    QWidget* before = QApplication::focusWidget();
    ASSERT_NO_FATAL_FAILURE(pressKey(Qt::Key_Tab));
    EXPECT_NE(QApplication::focusWidget(), before);
    EXPECT_EQ(QGuiApplication::focusWindow(), topLevel);

    // A click in the chart gives the chart view the focus, and the
    // keyboard stays with the window.
    ASSERT_NO_FATAL_FAILURE(xClick(target, QPoint(m_view->width() / 2, m_view->height() / 2)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_view; }, kPictureWaitMs))
        << "the click left the focus with "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nobody");
    QTest::qWait(200);
    EXPECT_EQ(QGuiApplication::focusWindow(), topLevel) << "the chart's own window took the keyboard";

    ASSERT_NO_FATAL_FAILURE(pressKey(Qt::Key_Tab));
    QWidget* next = QApplication::focusWidget();
    ASSERT_TRUE(next);
    EXPECT_NE(next, m_view);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(next) || qobject_cast<QComboBox*>(next) || qobject_cast<QSlider*>(next))
        << "Tab went to " << next->metaObject()->className();
    ASSERT_NO_FATAL_FAILURE(pressKey(Qt::Key_Tab, Qt::ShiftModifier));
    EXPECT_EQ(QApplication::focusWidget(), m_view) << "Shift+Tab does not come back to the chart";
    ASSERT_NO_FATAL_FAILURE(pressKey(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_NE(QApplication::focusWidget(), m_view) << "Shift+Tab does not go on from the chart";
    EXPECT_EQ(QGuiApplication::focusWindow(), topLevel);
}

// A column under the pointer turns pale; when the pointer leaves the chart
// straight from it for the toolbar, it turns back, in 2D and in 3D. The
// pointer is the X server's own, moved there, so the chart's window gets
// the leave event a user's pointer makes.
TEST_F(ChartViewWindowTest, AHoveredColumnTurnsBackWhenThePointerLeavesTheChartFromIt)
{
    QWindow* target = innerWindow();
    ASSERT_TRUE(target);
    auto* toolbarButton = m_controller->window()->findChild<QAbstractButton*>(QStringLiteral("button2D"));
    ASSERT_TRUE(toolbarButton);
    for (bool in3D : {false, true}) {
        SCOPED_TRACE(in3D ? "3D" : "2D");
        QCursor::setPos(toolbarButton->mapToGlobal(toolbarButton->rect().center()));
        demotest::clickDimension(*m_controller, in3D);
        QTest::qWait(1500);
        QImage plain;
        waitForSeries(3, plain);
        plain = settledPicture();
        ASSERT_FALSE(plain.isNull());
        const QPoint pixel = columnCentre(plain, kSeriesHues[0]);
        ASSERT_GE(pixel.x(), 0) << "no column of the first series on screen";
        const double ratio = plain.devicePixelRatio();
        const QPoint at(int(pixel.x() / ratio), int(pixel.y() / ratio));
        const QRect around(pixel.x() - 6, pixel.y() - 6, 12, 12);
        const QImage column = plain.copy(around);

        // Onto the column from empty space beside the plot.
        QCursor::setPos(target->mapToGlobal(QPoint(4, m_view->height() / 2)));
        QTest::qWait(300);
        QCursor::setPos(target->mapToGlobal(at));
        QImage shot;
        const bool pale = QTest::qWaitFor(
            [&] {
                shot = m_view->captureScreenshot();
                return !shot.isNull()
                    && changedShare(column, shot.convertToFormat(QImage::Format_RGB32).copy(around)) > 0.5;
            },
            kPictureWaitMs);
        ASSERT_TRUE(pale) << "the column under the pointer keeps its colour";

        // Straight from the column to the toolbar.
        QCursor::setPos(toolbarButton->mapToGlobal(toolbarButton->rect().center()));
        const bool back = QTest::qWaitFor(
            [&] {
                shot = m_view->captureScreenshot();
                return !shot.isNull()
                    && changedShare(column, shot.convertToFormat(QImage::Format_RGB32).copy(around)) < 0.05;
            },
            kPictureWaitMs);
        EXPECT_TRUE(back) << "the column stays pale after the pointer left the chart";
    }
}

using demotest::screenPixelsOf;

// A menu opened over a still chart and closed again leaves no trace: the
// view draws again when the window system asks it to (there is no
// compositor on the virtual X server to keep the chart's picture).
TEST_F(ChartViewWindowTest, ChartDrawsAgainAfterAMenuClosesOverIt)
{
    QImage shot;
    waitForSeries(3, shot);
    ASSERT_FALSE(shot.isNull());
    // The chart at rest: its view wants no frame and the last one drawn
    // has reached the screen (a frame may take longer than the pause
    // between two looks at the screen on a busy machine).
    auto* host = dynamic_cast<NGLOSXMetalView*>(m_view->chartView()->hostWindow());
    ASSERT_TRUE(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->wantsFrame(); }, kPictureWaitMs));
    NGLMetalStateManager* stateManager = NGLMetal(host->renderManager()->stateManager());
    ASSERT_TRUE(stateManager);
    stateManager->waitIdle();
    // As the screen shows it.
    QImage before;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QImage now = screenPixelsOf(m_view);
            const bool still = !before.isNull() && changedShare(before, now) < 0.001;
            before = now;
            QTest::qWait(300);
            return still;
        },
        kPictureWaitMs));

    QMenu* menu = m_controller->layoutMenu();
    ASSERT_TRUE(menu);
    menu->popup(m_view->mapToGlobal(QPoint(m_view->width() / 3, m_view->height() / 4)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::qWait(500);
    const QImage covered = screenPixelsOf(m_view);
    ASSERT_GT(changedShare(before, covered), 0.02) << "the menu never showed over the chart";
    menu->hide();

    QImage after;
    const bool restored = QTest::qWaitFor(
        [&] {
            after = screenPixelsOf(m_view);
            return changedShare(before, after) < 0.005;
        },
        kPictureWaitMs);
    after.save(QStringLiteral("/tmp/vistrane-demo-window-after-menu.png"));
    EXPECT_TRUE(restored) << "the menu's picture stays on " << changedShare(before, after) * 100 << "% of the chart";
}

} // namespace chartviewwindowtests
