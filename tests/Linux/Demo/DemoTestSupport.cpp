/*
 * Starts a private X server and a Qt application for the test run, drives the demo window as a
 * user would, and measures the pictures it shows. Both fixtures own a MainController for one test
 * and keep plain pointers into it, so those pointers end with the controller in TearDown.
 * ViewWindowTest's path is to open the window, choose tab, type and dimension, wait until the
 * picture is steady, then hand an RGB32 image to the pixel helpers. The helpers that assert return
 * early on failure without stopping their caller.
 */
#include "DemoTestSupport.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ChartArea.h"
#include "DemoTypes.h"
#include "MetalTestSupport.h"
#include "VirtualDisplay.h"
#include "Vistra.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTooltip.h"
#include "VistraView.h"

namespace demotest {

namespace {

// The X server and the Qt application of the whole program: made before
// the first test and gone after the last, the application first.
class DisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_display = std::make_unique<testsupport::VirtualDisplay>();
        // The size is in device pixels: at scale factor 2 a window of 1100 by 800 takes 2200 by
        // 1600 of them and still fits.
        ASSERT_TRUE(m_display->start(3000, 2000)) << "Xvfb did not start";
        setenv("DISPLAY", m_display->name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // Qt reads these while the application is constructed, so they are set first. The
        // per-screen factors are cleared because they would combine with this one and break the
        // ratio of 2 that kScale states.
        setenv("QT_SCALE_FACTOR", "2", 1);
        unsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
        unsetenv("QT_SCREEN_SCALE_FACTORS");
        // QApplication keeps references to argc and argv, so both must live as long as it does.
        static int argc = 1;
        static char name[] = "vistrane_demo_tests";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override
    {
        // The application holds a connection to the server, and losing the server first would
        // break it.
        m_application.reset();
        m_display.reset();
    }

private:
    std::unique_ptr<testsupport::VirtualDisplay> m_display;
    std::unique_ptr<QApplication> m_application;
};

::testing::Environment* const s_environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

} // namespace

void ShellTest::SetUp()
{
    ASSERT_TRUE(QCoreApplication::instance()) << "no Qt application";
    m_controller = std::make_unique<MainController>([this](ChartArea* chart) {
        auto made = std::make_unique<demo::RecordingChartController>(chart);
        // Ownership goes out with the returned pointer. m_chart only borrows the object and must
        // not be used once the controller is reset.
        m_chart = made.get();
        return made;
    });
    m_controller->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller->window()));
}

void ShellTest::TearDown()
{
    m_controller.reset();
    // Events still queued after the window is gone are delivered here, not in the middle of the
    // next test.
    QCoreApplication::processEvents();
}

void ShellTest::clickTab(int tab)
{
    const char* names[] = {"chartsTabButton", "effectsTabButton", "streamingTabButton"};
    QTest::mouseClick(child<QToolButton>(names[tab]), Qt::LeftButton);
}

void ShellTest::showType(int64_t type)
{
    int64_t tab = demo::tabOfType(type);
    if (tab != m_controller->selectedTab())
        clickTab(int(tab));
    choose(child<QComboBox>("chartTypesButton"), type);
}

void ShellTest::choose(QComboBox* combo, qlonglong data)
{
    int index = combo->findData(data);
    ASSERT_GE(index, 0) << "no item " << data;
    combo->setCurrentIndex(index);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by hand.
    // It goes out even when the item was already current.
    emit combo->activated(index);
}

// click() works on the button directly, with no mouse position, so a hidden button responds too,
// unlike in clickDimension.
void ShellTest::setDimension(bool in3D) { child<QToolButton>(in3D ? "button3D" : "button2D")->click(); }

std::vector<std::string> ShellTest::takeCalls()
{
    std::vector<std::string> calls = m_chart->calls();
    m_chart->clearCalls();
    return calls;
}

void openViewWindow(std::unique_ptr<MainController>& controller, MainController::ChartControllerFactory factory,
                    int width, int height, vistra::VistraView*& view)
{
    controller = std::make_unique<MainController>(std::move(factory));
    // Sized before it is shown, so the first exposure already has the size asked for.
    controller->window()->resize(width, height);
    controller->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    // The view stays the window's property. A chart view of another type gives null here and fails
    // the next check.
    view = dynamic_cast<vistra::VistraView*>(controller->chartArea()->chartView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->chart());
}

// The processor's Vulkan driver, kept mapped for the process's life: a
// driver unloaded with the device leaves the leak checker frames it cannot
// name, so what the driver keeps would count as the program's.
void ViewWindowTest::SetUpTestSuite() { metaltest::selectSoftwareRenderer(); }

void ViewWindowTest::TearDown()
{
    m_controller.reset();
    QCoreApplication::processEvents();
}

void chooseTypeNamed(MainController& controller, const char* name)
{
    auto* types = controller.window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    ASSERT_TRUE(types);
    // findText matches the whole text and its case by default, so part of a name finds nothing.
    const int index = types->findText(QString::fromUtf8(name));
    ASSERT_GE(index, 0) << name;
    types->setCurrentIndex(index);
    emit types->activated(index);
}

void chooseType(MainController& controller, int64_t type)
{
    auto* types = controller.window()->findChild<QComboBox*>(QStringLiteral("chartTypesButton"));
    ASSERT_TRUE(types);
    // int64_t is long on 64-bit Linux, for which QVariant has no constructor of its own; the cast
    // settles on qlonglong.
    const int index = types->findData(qlonglong(type));
    ASSERT_GE(index, 0) << type;
    types->setCurrentIndex(index);
    emit types->activated(index);
}

void clickDimension(MainController& controller, bool in3D)
{
    auto* button = controller.window()->findChild<QToolButton*>(in3D ? "button3D" : "button2D");
    if (button && button->isVisible())
        button->click();
}

QImage screenPixelsOf(QWidget* widget)
{
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    // Position and size are given in logical pixels, but the image comes in device pixels: a
    // widget of 740 by 351 gives 1480 by 702.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, origin.x(), origin.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    // The first two fields are total and resident size in pages: 25600 resident pages of 4096
    // bytes make 100 megabytes.
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(file);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double ViewWindowTest::valueSum() const
{
    double sum = 0;
    for (const auto& series : m_view->chart()->series())
        if (series && series->points())
            for (const auto& point : *series->points())
                if (std::shared_ptr<vistra::VistraPointState> state = point->currentState())
                    sum += state->doubleY();
    return sum;
}

void ViewWindowTest::show(int64_t type, bool in3D)
{
    const int64_t tab = demo::tabOfType(type);
    if (tab != m_controller->selectedTab())
        m_controller->switchTabs(int(tab));
    ASSERT_NO_FATAL_FAILURE(chooseType(*m_controller, type));
    ASSERT_EQ(m_controller->typeOnShow(), type);
    clickDimension(*m_controller, in3D);
    // clickDimension does nothing when the buttons are hidden, so asking for a dimension the type
    // cannot be drawn in fails here.
    ASSERT_EQ(m_view->chart()->drawIn3D(), in3D);
}

QImage ViewWindowTest::settledPicture(bool streaming)
{
    constexpr int kPictureWaitMs = 60000;
    if (streaming) {
        // A function that returns a value cannot use ASSERT, so a timeout is recorded and the
        // picture is still attempted.
        EXPECT_TRUE(QTest::qWaitFor([&] { return valueSum() > 0; }, kPictureWaitMs)) << "no spectrum arrived";
    }
    // Shots taken before the transition gets going would agree as well, so comparing starts after
    // a pause.
    QTest::qWait(streaming ? 1500 : 800);
    QImage last;
    QImage shot;
    const bool settled = QTest::qWaitFor(
        [&] {
            shot = m_view->captureScreenshot();
            if (shot.isNull())
                return false;
            // The first shot has nothing to compare with, so a still chart needs at least two. In
            // a shot of 1480 by 702 at most 1038 pixels may differ. A streaming chart is done with
            // its first shot that is not null.
            const bool still = streaming || (!last.isNull() && changedShare(last, shot) < 0.001);
            last = shot;
            QTest::qWait(300);
            return still;
        },
        kPictureWaitMs);
    EXPECT_TRUE(settled) << (streaming ? "no picture of the chart could be taken"
                                       : "the picture never settled: two shots a third of a second apart differ");
    return shot.convertToFormat(QImage::Format_RGB32);
}

// How many pixels around the point are a saturated red.
int redPixelsAround(const QImage& shot, QPoint at, int radius)
{
    const QImage image = shot.convertToFormat(QImage::Format_RGB32);
    int red = 0;
    // The square is clipped to the image and leaves out its far edge: radius 3 around (10, 10)
    // covers 7 to 12 each way, 36 pixels.
    for (int y = std::max(0, at.y() - radius); y < std::min(image.height(), at.y() + radius); ++y)
        for (int x = std::max(0, at.x() - radius); x < std::min(image.width(), at.x() + radius); ++x) {
            const QColor colour = QColor::fromRgb(image.pixel(x, y)).toHsv();
            const double hue = colour.hsvHueF() * 360.0;
            // Red lies on both sides of the hue circle's zero. Greys have a hue of -1 in Qt, which
            // would pass the hue test, but their zero saturation keeps them out.
            if (colour.hsvSaturationF() > 0.5 && colour.valueF() > 0.4 && (hue < 12 || hue > 348))
                ++red;
        }
    return red;
}

// The chart's point whose tooltip is on show, if any.
std::shared_ptr<vistra::VistraPoint> pointWithTooltip(vistra::Vistra& chart)
{
    for (const auto& series : chart.series())
        if (series && series->points())
            for (const auto& point : *series->points())
                if (point && point->tooltip() && point->tooltip()->visible())
                    return point;
    return nullptr;
}

// The share of pixels (0-1) that differ by more than a little in any channel.
double changedShare(const QImage& first, const QImage& second)
{
    // Equal sizes are also what lets one pair of loop bounds serve both images below.
    if (first.size() != second.size())
        return 1.0;
    // Two shots of the view come in one four-byte format: their rows are
    // compared as they stand, three colour bytes a pixel, for the tens of
    // megabytes of a large window (converted first otherwise).
    const bool alike = first.format() == second.format()
        && (first.format() == QImage::Format_RGBA8888 || first.format() == QImage::Format_RGB32
            || first.format() == QImage::Format_ARGB32);
    const QImage a = alike ? first : first.convertToFormat(QImage::Format_RGB32);
    const QImage b = alike ? second : second.convertToFormat(QImage::Format_RGB32);
    // Byte 3 of each is alpha (or unused) in all three formats: RGBA8888 in
    // memory order, the others as words on this little-endian machine.
    int64_t changed = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x, p += 4, q += 4)
            if (std::abs(p[0] - q[0]) > 24 || std::abs(p[1] - q[1]) > 24 || std::abs(p[2] - q[2]) > 24)
                ++changed;
    }
    return double(changed) / double(int64_t(a.width()) * a.height());
}

int legendTopRow(const QImage& image)
{
    const int w = image.width();
    // Going down from the middle, the first match is the legend's upper edge; rows further inside
    // it resemble the row above and fail the second test.
    for (int y = image.height() / 2 + 1; y < image.height(); ++y) {
        const QRgb reference = image.pixel(w / 2, y);
        int same = 0, apart = 0;
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y), above = image.pixel(x, y - 1);
            same += std::abs(qGray(p) - qGray(reference)) <= 2 ? 1 : 0;
            apart += std::abs(qGray(p) - qGray(above)) > 6 ? 1 : 0;
        }
        // Both counts must reach 98% of the width, in whole numbers: at 1480 pixels that is 1451.
        // The slack leaves room for a few odd pixels in the row.
        if (same * 50 >= w * 49 && apart * 50 >= w * 49)
            return y;
    }
    return -1;
}

} // namespace demotest
