// The demo's line charts in the window with the real chart view, drawn on
// Metal (lavapipe) and read back: a click on a point of a smoothed line
// answers with the point's tooltip, with markers shown or not, as it does
// on the area and step line charts; and the line chart drawn right after
// the step line chart is the one drawn after any other type. Screenshots
// land in /tmp/vistrane-demo-line-*.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "MainController.h"
#include "Vistra.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTooltip.h"
#include "VistraView.h"

namespace linechartwindowtests {

// The hue (degrees) of the first series of scheme 0's light palette.
constexpr double kFirstSeriesHue = 191.0;

bool hasHue(const QImage& image, int x, int y, double hue)
{
    const QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
    if (colour.hsvSaturationF() < 0.3 || colour.valueF() < 0.25 || colour.hsvHueF() < 0)
        return false;
    const double distance = std::fabs(colour.hsvHueF() * 360.0 - hue);
    return std::min(distance, 360.0 - distance) <= 8.0;
}

// The centres of the first series' markers in the screenshot's pixels,
// from left to right: the pixels of its hue that lie on runs of at least
// `across` pixels both across and down (a marker, not the thin line),
// gathered into touching groups. The legend along the bottom is left out.
std::vector<QPoint> markerCentres(const QImage& shot, int across)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height() * 4 / 5;
    std::vector<uint8_t> hue(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            hue[size_t(y) * size_t(w) + size_t(x)] = hasHue(image, x, y, kFirstSeriesHue) ? 1 : 0;
    auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && hue[size_t(y) * size_t(w) + size_t(x)];
    };
    std::vector<uint8_t> marker(hue.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!at(x, y))
                continue;
            int left = x, right = x, top = y, bottom = y;
            while (at(left - 1, y))
                --left;
            while (at(right + 1, y))
                ++right;
            while (at(x, top - 1))
                --top;
            while (at(x, bottom + 1))
                ++bottom;
            marker[size_t(y) * size_t(w) + size_t(x)] = right - left + 1 >= across && bottom - top + 1 >= across;
        }
    std::vector<QPoint> centres;
    std::vector<QPoint> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!marker[size_t(y) * size_t(w) + size_t(x)])
                continue;
            int64_t sumX = 0, sumY = 0, count = 0;
            stack.assign(1, QPoint(x, y));
            marker[size_t(y) * size_t(w) + size_t(x)] = 0;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                sumX += p.x(), sumY += p.y(), ++count;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() >= 0 && q.y() >= 0 && q.x() < w && q.y() < h
                        && marker[size_t(q.y()) * size_t(w) + size_t(q.x())]) {
                        marker[size_t(q.y()) * size_t(w) + size_t(q.x())] = 0;
                        stack.push_back(q);
                    }
                }
            }
            if (count >= across * across / 2)
                centres.push_back(QPoint(int(sumX / count), int(sumY / count)));
        }
    std::sort(centres.begin(), centres.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    return centres;
}

class LineChartWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 1100, 800, m_view));
        // The inner view's window, embedded in the view: the one window
        // with a parent window.
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->parent() && window->isVisible())
                m_target = window;
        ASSERT_TRUE(m_target);
    }

    QWindow* m_target = nullptr;
};

struct ClickCase {
    int64_t type;
    bool markers;
    bool in3D;
};

std::string clickCaseName(const ::testing::TestParamInfo<ClickCase>& info)
{
    return "Type" + std::to_string(info.param.type) + (info.param.in3D ? "In3D" : "In2D")
        + (info.param.markers ? "WithMarkers" : "WithoutMarkers");
}

class LineClickWindowTest : public LineChartWindowTest, public ::testing::WithParamInterface<ClickCase> {};

// A click on the middle year of the first series' smoothed line shows that
// point's tooltip. The point is found by its marker; without markers the
// click goes where the marker was.
TEST_P(LineClickWindowTest, AClickOnAPointOfTheFirstSeriesShowsItsTooltip)
{
    const ClickCase c = GetParam();
    QAction* markers = m_controller->layoutItem(demo::LayoutShowMarkers);
    ASSERT_TRUE(markers);
    ASSERT_NO_FATAL_FAILURE(show(c.type, c.in3D));
    if (!markers->isChecked())
        markers->trigger();
    const QImage marked = settledPicture();
    ASSERT_FALSE(marked.isNull());
    const std::string name = "/tmp/vistrane-demo-line-click-" + clickCaseName({c, 0});
    marked.save(QString::fromStdString(name + "-markers.png"));
    const std::vector<QPoint> centres = markerCentres(marked, 12);
    ASSERT_EQ(centres.size(), 5u) << "the first series' five markers";
    const QPoint pixel = centres[2];
    if (!c.markers) {
        markers->trigger();
        settledPicture().save(QString::fromStdString(name + "-before.png"));
    }
    const double ratio = marked.devicePixelRatio();
    QTest::mouseClick(m_target, Qt::LeftButton, Qt::NoModifier, QPoint(int(pixel.x() / ratio), int(pixel.y() / ratio)));

    std::shared_ptr<vistra::VistraPoint> shown;
    const bool answered =
        QTest::qWaitFor([&] { return (shown = demotest::pointWithTooltip(*m_view->chart())) != nullptr; }, 10000);
    QTest::qWait(500);
    m_view->captureScreenshot().save(QString::fromStdString(name + "-after.png"));
    ASSERT_TRUE(answered) << "no tooltip after a click at " << pixel.x() << "," << pixel.y();
    ASSERT_TRUE(shown->series());
    EXPECT_EQ(shown->series()->tag(), 0);
    ASSERT_TRUE(shown->tooltip()->text());
    char expected[128];
    std::snprintf(expected, sizeof expected, "Series 1\nYear = 2011\nValue = %.2f", shown->currentState()->doubleY());
    EXPECT_EQ(*shown->tooltip()->text(), expected);
}

INSTANTIATE_TEST_SUITE_P(LinesAreasAndSteps, LineClickWindowTest,
                         ::testing::Values(ClickCase{3, false, false}, ClickCase{3, true, false},
                                           ClickCase{3, false, true}, ClickCase{3, true, true},
                                           ClickCase{2, true, false}),
                         clickCaseName);

// The line chart shown right after the step line chart is the line chart
// shown after the column chart, pixel for pixel once both have settled,
// with "Smooth data" on and off (a step drawer left by the step line chart
// drew the line in steps).
TEST_F(LineChartWindowTest, TheLineChartAfterTheStepLineChartIsTheOneAfterAnyOther)
{
    QAction* smooth = m_controller->layoutItem(demo::LayoutSmoothData);
    ASSERT_TRUE(smooth);
    for (bool smoothed : {true, false}) {
        SCOPED_TRACE(smoothed ? "smoothed" : "not smoothed");
        ASSERT_NO_FATAL_FAILURE(show(3, false));
        if (smooth->isChecked() != smoothed)
            smooth->trigger();
        ASSERT_NO_FATAL_FAILURE(show(0, false));
        ASSERT_NO_FATAL_FAILURE(show(3, false));
        const QImage afterColumns = settledPicture();
        ASSERT_NO_FATAL_FAILURE(show(4, false));
        ASSERT_NO_FATAL_FAILURE(show(3, false));
        const QImage afterSteps = settledPicture();
        ASSERT_FALSE(afterColumns.isNull() || afterSteps.isNull());
        const std::string name = std::string("/tmp/vistrane-demo-line-after-") + (smoothed ? "smoothed-" : "plain-");
        afterColumns.save(QString::fromStdString(name + "column.png"));
        afterSteps.save(QString::fromStdString(name + "step.png"));
        EXPECT_LT(demotest::changedShare(afterColumns, afterSteps), 0.001);
    }
}

} // namespace linechartwindowtests
