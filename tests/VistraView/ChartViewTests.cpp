// The chart view in Qt windows of the program's own virtual X server (at a
// device-pixel ratio of 2), its inner view drawing through the Metal back
// end on lavapipe with validation: where the pointer arrives, the frame
// the chart is given, what the view shows on the X screen, its rendering
// switch and its theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GrafonColumnSeries.h"
#include "Linux/NMainThreadDispatcher.h"
#include "MetalTestSupport.h"
#include "NColor.h"
#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"
#include "NGLOSXMetalView.h"
#include "NWBrush.h"
#include "QtHostEnvironment.h"
#include "RecordingMapper.h"
#include "TestSupport.h"
#include "VistraAccess.h"
#include "VistraCaption.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraMetalView.h"
#include "VistraOpenGLView.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraTheme.h"
#include "VistraView.h"

using vistra::VistraView;
using vistraviewtest::RecordingMapper;

namespace chartviewtests {

constexpr double kScale = 2.0;

// The theme override these tests set: the driver's threads read the
// environment, so the tests do not change it while they run.
std::string s_themeOverride;
const char* themeOverride() { return s_themeOverride.empty() ? nullptr : s_themeOverride.c_str(); }
void setThemeOverride(const char* value) { s_themeOverride = value ? value : ""; }

// The OpenGL inner view draws through GLX on Mesa's processor renderer.
testsupport::QtHostEnvironment* const s_environment =
    static_cast<testsupport::QtHostEnvironment*>(::testing::AddGlobalTestEnvironment(new testsupport::QtHostEnvironment(
        "vistra_view_tests", {{"QT_XCB_GL_INTEGRATION", "xcb_glx"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}},
        testsupport::keepOpenGLDriverLoaded)));

// The application's palette as the tests found it.
QPalette* s_palette = nullptr;

class ChartView : public metaltest::MetalTest {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(QCoreApplication::instance()) << "no Qt application";
        metaltest::MetalTest::SetUpTestSuite();
        if (!s_palette)
            s_palette = new QPalette(QApplication::palette());
    }
    void SetUp() override
    {
        metaltest::MetalTest::SetUp();
        setThemeOverride(nullptr);
        vistra::VistraSetThemeOverrideSource(&themeOverride);
    }
    void TearDown() override
    {
        vistra::VistraSetThemeOverrideSource(nullptr);
        setThemeOverride(nullptr);
        QApplication::setPalette(*s_palette);
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
        metaltest::MetalTest::TearDown();
    }
    static vistra::VistraMetalView* inner(VistraView& view)
    {
        return static_cast<vistra::VistraMetalView*>(view.chartView());
    }
    // Shows the view's window and waits until the inner view drew `frames`
    // more frames, or fewer but at least one when it then wants no more
    // (what it had to draw is on the screen).
    static void showAndDraw(QWidget& window, VistraView& view, uint64_t frames = 2)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(view)));
        waitForFrames(view, frames);
    }
    static void waitForFrames(VistraView& view, uint64_t frames)
    {
        const uint64_t first = inner(view)->drawnFrameCount();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const uint64_t drawn = inner(view)->drawnFrameCount() - first;
                return drawn >= frames || (drawn >= 1 && !inner(view)->wantsFrame());
            },
            10000));
    }
    // Takes the pointer over with a recording mapper on the view's chart.
    static RecordingMapper* record(VistraView& view)
    {
        auto mapper = std::make_unique<RecordingMapper>(view.chartView()->chart(), 0);
        RecordingMapper* recording = mapper.get();
        view.chartView()->setInputMapper(std::move(mapper));
        return recording;
    }
};

// Counts the theme changes it is told of and the chart's theme each time.
class ThemeDelegate : public vistra::VistraDelegate {
public:
    void chartDelegateChartColorThemeChanged(vistra::Vistra& chart) override { themes.push_back(chart.colorTheme()); }
    std::vector<uint64_t> themes;
};

void sendWheel(QWindow* window, QPoint at, QPoint pixelDelta, QPoint angleDelta)
{
    QWheelEvent event(QPointF(at), QPointF(window->mapToGlobal(at)), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace chartviewtests

using namespace chartviewtests;

TEST_F(ChartView, MakesItsInnerViewAndChartOnceAndEmbedsTheInnerWindow)
{
    VistraView view(QRect(0, 0, 200, 100));
    vistra::VistraViewProto* first = view.chartView();
    ASSERT_TRUE(first);
    NSmartPtr<Grafon> chart = first->chart();
    ASSERT_TRUE(chart);
    std::shared_ptr<vistra::Vistra> publicChart = view.chart();
    ASSERT_TRUE(publicChart);
    EXPECT_EQ(vistra::ChartAccess::grafon(*publicChart), chart.get());
    EXPECT_EQ(first->chartForPoint(NPoint{5, 5}), chart);
    view.initChartWithFrame(QRect(0, 0, 50, 50));
    EXPECT_EQ(view.chartView(), first);
    EXPECT_EQ(view.chartView()->chart(), chart);
    EXPECT_EQ(view.chart(), publicChart);
    // setChart keeps another chart without driving it.
    NSmartPtr<Grafon> other = Grafon::grafon(first->hostView()->renderManager());
    first->setChart(other);
    EXPECT_EQ(first->chart(), chart);
    first->setChart(nullptr);
    EXPECT_EQ(first->hostView()->renderManager().get(), chart->renderManager());
}

TEST_F(ChartView, PointerArrivesInViewPointsWithYUpAndDeltasInTheDesktopsSense)
{
    QWidget window;
    window.setGeometry(20, 20, 240, 140);
    VistraView* view = new VistraView(QRect(10, 10, 200, 100), &window);
    showAndDraw(window, *view);
    RecordingMapper* mapper = record(*view);
    QWindow* target = view->chartView()->hostWindow();

    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(mapper->log,
              (std::vector<std::string>{"press 1 (10,90)", "pan began 1 t(0,0) v(0,0)", "release 1 (10,90)",
                                        "pan ended 1 t(0,0) v(0,0)", "tap picked (10,90)"}));
    mapper->log.clear();

    // A drag 20 points down the screen: +20 in the desktop's sense.
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
    QTest::mouseMove(target, QPoint(50, 40));
    ASSERT_GE(mapper->log.size(), 4u);
    EXPECT_EQ(mapper->log[2], "cursor (50,60)");
    EXPECT_EQ(mapper->log[3].substr(0, 23), "pan changed 1 t(0,20) v");
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    mapper->log.clear();

    // A right click: its own button, two touches, no tap.
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_EQ(mapper->log,
              (std::vector<std::string>{"press 3 (30,70)", "pan began 2 t(0,0) v(0,0)", "release 3 (30,70)",
                                        "pan ended 2 t(0,0) v(0,0)"}));
    mapper->log.clear();

    // The wheel: pixels where the device gives them, else notches as lines.
    sendWheel(target, QPoint(40, 30), QPoint(0, 50), QPoint(0, 120));
    sendWheel(target, QPoint(40, 30), QPoint(0, 0), QPoint(0, -240));
    EXPECT_EQ(mapper->log,
              (std::vector<std::string>{"zoom began 0 1", "zoom changed 1.5 1", "zoom ended 0 1", "zoom began 0 1",
                                        "zoom changed 0.98 1", "zoom ended 0 1"}));
}

TEST_F(ChartView, AResizeGivesTheChartAndTheHostTheNewBounds)
{
    QWidget window;
    window.setGeometry(20, 20, 400, 300);
    VistraView* view = new VistraView(QRect(0, 0, 200, 100), &window);
    showAndDraw(window, *view);
    NSmartPtr<Grafon> chart = view->chartView()->chart();
    NGLNotifierRenderer* overlay = view->chartView()->hostView()->renderManager()->notifierRenderer();
    EXPECT_TRUE(NRectEqualsNRect(chart->frame(), NRect{{0, 0}, {200, 100}}));

    view->resize(300, 120);
    const NRect resized{{0, 0}, {300, 120}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return NRectEqualsNRect(chart->frame(), resized); }, 10000))
        << chart->frame().size.width << " x " << chart->frame().size.height;
    EXPECT_TRUE(NRectEqualsNRect(overlay->frame(), resized));
    EXPECT_EQ(view->chartView()->hostWindow()->size(), QSize(300, 120));
}

// A transaction guard holds the chart it ends: the view (and with it the
// program's last other reference to the chart) may close while a guard is
// open, and the guard still ends the transaction of a chart that exists.
TEST_F(ChartView, ATransactionGuardKeepsItsChartUntilItEndsWhenTheViewCloses)
{
    QWidget window;
    window.setGeometry(20, 20, 240, 140);
    VistraView* view = new VistraView(QRect(0, 0, 200, 100), &window);
    showAndDraw(window, *view);
    std::weak_ptr<vistra::Vistra> chart = view->chart();
    {
        auto transaction = view->chart()->transaction();
        delete view;
        EXPECT_FALSE(chart.expired()) << "the open guard holds the chart";
    }
    EXPECT_TRUE(chart.expired()) << "the ended guard let it go";

    // A second view on the same thread opens and ends transactions as usual.
    VistraView* next = new VistraView(QRect(0, 0, 200, 100), &window);
    next->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(*next)));
    waitForFrames(*next, 1);
    {
        auto transaction = next->chart()->transaction();
    }
    waitForFrames(*next, 2);
}

// Closes its view, the last holder of the chart, at the message it waits
// for, as an application may close a chart window from its delegate.
class ClosingDelegate : public vistra::VistraDelegate {
public:
    ClosingDelegate(VistraView*& view, std::string at) : view(view), at(std::move(at)) {}
    void chartDelegateChartDidChangeZoomEventPhase(vistra::Vistra&, uint64_t) override { got("zoom phase"); }
    void chartDelegateChartDidMove(vistra::Vistra&) override { got("moved"); }
    void got(const std::string& message)
    {
        if (message != at || !view)
            return;
        delete view;
        view = nullptr;
    }
    VistraView*& view;
    std::string at;
};

// The wheel's zoom phase and a drag's moves reach the delegate at once,
// inside the event: a view closed from the message goes with its chart
// and core chart, and the rest of the event is dropped (the sanitizer
// build checks that nothing touches them afterwards).
TEST_F(ChartView, AViewClosedFromAnImmediateDelegateMessageEndsTheEventFirst)
{
    using Input = std::function<void(QWindow*)>;
    const std::vector<std::pair<std::string, Input>> cases = {
        {"zoom phase", [](QWindow* target) { sendWheel(target, QPoint(100, 50), QPoint(0, 50), QPoint(0, 120)); }},
        {"moved",
         [](QWindow* target) {
             QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
             QTest::mouseMove(target, QPoint(130, 60));
         }},
    };
    for (const auto& [message, input] : cases) {
        SCOPED_TRACE(message);
        QWidget window;
        window.setGeometry(20, 20, 240, 140);
        VistraView* view = new VistraView(QRect(0, 0, 200, 100), &window);
        showAndDraw(window, *view);
        auto delegate = std::make_shared<ClosingDelegate>(view, message);
        view->chart()->setDelegate(delegate);
        std::weak_ptr<vistra::Vistra> chart = view->chart();
        input(view->chartView()->hostWindow());
        EXPECT_EQ(view, nullptr) << "the delegate heard no " << message;
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_TRUE(chart.expired());
        if (view)
            delete view;
    }
}

// Five columns under a name, for the views that are shown and released.
struct ReleasedViewColumns : vistra::VistraSeriesDataSource {
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::VistraPointList points;
        for (int64_t x = 0; x < 5; ++x)
            points.push_back(vistra::VistraPoint::create(vistra::VistraPointState::alignedToX(x, double(3 + x)),
                                                         series.shared_from_this()));
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "Rain"; }
};

// The heap the program holds (the C library's count).
double heldKilobytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1024.0;
}

// A view with a chart of columns and a caption, shown in a window of its
// own until it drew and released, as an application opens and closes chart
// windows: the public chart, the core chart and the render manager it made
// go with it (nothing but the test holds them once the main thread's queue
// ran), and the heap the program holds stays where it was after the first
// views (caches of Qt, X and the driver that fill once). A view that left
// what it made behind would keep kilobytes a view (its render manager
// alone holds two); Qt's own per-window remains come to a fraction of one.
TEST_F(ChartView, AViewShownAndReleasedFreesWhatItMade)
{
    auto source = std::make_shared<ReleasedViewColumns>();
    auto showAndRelease = [&] {
        VistraView* view = new VistraView(QRect(0, 0, 320, 200));
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(source);
        view->chart()->addSeries(series);
        view->chart()->caption()->setText(std::string("Harvest"));
        view->chart()->updateData();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(*view)));
        waitForFrames(*view, 2);
        std::weak_ptr<vistra::Vistra> chart = view->chart();
        NSmartPtr<Grafon> grafon = view->chartView()->chart();
        NSmartPtr<NGLRenderManager> manager = inner(*view)->renderManager();
        delete view;
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_TRUE(chart.expired());
        EXPECT_EQ(grafon->retainCount(), 1) << "the core chart is held by the test alone";
        // The core chart's objects hold the render manager: with them gone,
        // only the test does.
        grafon = nullptr;
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_EQ(manager->retainCount(), 1) << "the render manager is held by the test alone";
    };
    constexpr int kWarmUp = 8;
    constexpr int kMeasured = 24;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_NO_FATAL_FAILURE(showAndRelease());
    const double before = heldKilobytes();
    for (int i = 0; i < kMeasured; ++i)
        ASSERT_NO_FATAL_FAILURE(showAndRelease());
    const double perView = (heldKilobytes() - before) / kMeasured;
    EXPECT_LT(perView, 3.0) << "kilobytes of heap kept by each view shown and released";
}

// A chart shows only what its refresh calls asked for: a view shown with
// series whose chart was never asked for data says so once; one whose
// updateData follows its show in the same turn, or one without series,
// says nothing.
TEST_F(ChartView, AViewShownWithSeriesNeverAskedForDataIsLoggedOnce)
{
    auto source = std::make_shared<ReleasedViewColumns>();
    const std::string hint = "was never asked for their data";
    auto showFor = [&](bool withSeries, bool update) {
        QWidget window;
        window.setGeometry(20, 20, 240, 140);
        VistraView* view = new VistraView(QRect(0, 0, 200, 100), &window);
        if (withSeries) {
            std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
            series->setDataSource(source);
            view->chart()->addSeries(series);
        }
        return testsupport::captureDebugOutput([&] {
            window.show();
            if (update)
                view->chart()->updateData();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(*view)));
            waitForFrames(*view, 1);
            window.hide();
            QCoreApplication::processEvents();
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(*view)));
            QCoreApplication::processEvents();
        });
    };
    const std::string forgotten = showFor(true, false);
    EXPECT_EQ(testsupport::occurrences(forgotten, hint), 1u) << forgotten;
    const std::string updated = showFor(true, true);
    EXPECT_EQ(testsupport::occurrences(updated, hint), 0u) << updated;
    const std::string empty = showFor(false, false);
    EXPECT_EQ(testsupport::occurrences(empty, hint), 0u) << empty;
}

// Rendering is switched by setIsUpdatingEnabled, and isUpdatingEnabled
// says whether it runs: stopped, no frame is drawn.
TEST_F(ChartView, UpdatingReportsWhetherTheInnerViewRenders)
{
    QWidget window;
    window.setGeometry(20, 20, 240, 140);
    VistraView* view = new VistraView(QRect(0, 0, 200, 100), &window);
    showAndDraw(window, *view);
    EXPECT_TRUE(view->isUpdatingEnabled());

    view->setIsUpdatingEnabled(false);
    EXPECT_FALSE(view->isUpdatingEnabled());
    uint64_t stopped = inner(*view)->drawnFrameCount();
    QTest::qWait(200);
    EXPECT_EQ(inner(*view)->drawnFrameCount(), stopped);

    view->setIsUpdatingEnabled(true);
    EXPECT_TRUE(view->isUpdatingEnabled());
    waitForFrames(*view, 2);
}

// One column series on a solid background: the screen shows the
// background where the view is, with the series' red in it, and the view's
// own screenshot agrees.
TEST_F(ChartView, TheScreenShowsTheChartsBackgroundWhereTheViewIs)
{
    QWidget window;
    window.setGeometry(30, 20, 260, 180);
    window.setStyleSheet("background: black");
    VistraView* view = new VistraView(QRect(20, 10, 200, 140), &window);
    NSmartPtr<Grafon> chart = view->chartView()->chart();
    const uint8_t background[3] = {40, 90, 160};
    chart->viewport()->setBackground(
        NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(background[0], background[1], background[2], 255)));
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 255)));
    for (int i = 0; i < 3; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), double(3 + 2 * i))));
    chart->addSeries(series);
    chart->updateData();
    inner(*view)->renderManager()->setIsContinuousRendering(true);
    showAndDraw(window, *view, 6);
    inner(*view)->setIsRenderingPaused(true);
    NGLMetal(inner(*view)->renderManager()->stateManager())->waitIdle();

    const int width = int(200 * kScale), height = int(140 * kScale);
    QImage shot = view->captureScreenshot();
    if (const char* directory = std::getenv("VISTRA_VIEW_TEST_SHOTS"))
        shot.save(QString::fromUtf8(directory) + "/chart-view.png");
    ASSERT_EQ(shot.size(), QSize(width, height));
    EXPECT_EQ(shot.devicePixelRatio(), kScale);
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(background[0], background[1], background[2]));
    QPoint origin = view->mapToGlobal(QPoint(0, 0)) * kScale;
    int status = -1;
    std::string dump = testsupport::runCommand(
        std::string(VISTRANE_XWD) + " -root -silent -display " + s_environment->displayName(), "", &status);
    ASSERT_EQ(status, 0);
    std::string screen =
        testsupport::runPython(testsupport::xwdRegionScript(origin.x(), origin.y(), width, height), dump);
    ASSERT_EQ(screen.size(), size_t(width) * height * 6);
    const std::string backgroundHex = testsupport::toHex(background, 3);
    auto pixelAt = [&](int x, int y) { return screen.substr((size_t(y) * width + size_t(x)) * 6, 6); };
    for (auto [x, y] : {std::pair{1, 1}, {width - 2, 1}, {1, height - 2}, {width - 2, height - 2}})
        EXPECT_EQ(pixelAt(x, y), backgroundHex) << "corner " << x << "," << y;
    int64_t backgroundPixels = 0, redPixels = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::string p = pixelAt(x, y);
            if (p == backgroundHex)
                ++backgroundPixels;
            int r = std::stoi(p.substr(0, 2), nullptr, 16), g = std::stoi(p.substr(2, 2), nullptr, 16),
                b = std::stoi(p.substr(4, 2), nullptr, 16);
            if (r > g + 60 && r > b + 60)
                ++redPixels;
        }
    EXPECT_GT(backgroundPixels, int64_t(width) * height / 3);
    EXPECT_GT(redPixels, int64_t(width) * height / 50) << "the column series shows";
    // Just outside the view the window's black shows, not the chart.
    std::string outside =
        testsupport::runPython(testsupport::xwdRegionScript(origin.x() - 4, origin.y() + height / 2, 1, 1), dump);
    EXPECT_EQ(outside, "000000");
}

TEST(ChartViewTheme, TheOverrideWinsAndTheWindowColourDecidesOtherwise)
{
    struct Case {
        const char* override;
        double lightness;
        int32_t theme;
    };
    const Case cases[] = {
        {"dark", 0.9, 0}, {"light", 0.1, 1}, {nullptr, 0.1, 0},  {nullptr, 0.9, 1}, {nullptr, 0.5, 1},
        {"", 0.2, 0},     {"Dark", 0.9, 1},  {"purple", 0.2, 0}, {nullptr, -1, 1},
    };
    for (const Case& test : cases)
        EXPECT_EQ(vistra::VistraThemeFromSettings(test.override, test.lightness), test.theme)
            << (test.override ? test.override : "(none)") << " " << test.lightness;
}

TEST_F(ChartView, TheChartTakesItsThemeAtCreationAndAtEveryPaletteChange)
{
    setThemeOverride("dark");
    {
        VistraView view(QRect(0, 0, 100, 60));
        EXPECT_EQ(view.chartView()->chart()->colorTheme(), 0);
        EXPECT_EQ(view.chart()->colorTheme(), 1u) << "the public chart's code for dark";
    }
    setThemeOverride("light");
    {
        VistraView view(QRect(0, 0, 100, 60));
        EXPECT_EQ(view.chartView()->chart()->colorTheme(), 1);
        EXPECT_EQ(view.chart()->colorTheme(), 0u);
    }
    setThemeOverride(nullptr);
    VistraView view(QRect(0, 0, 100, 60));
    EXPECT_EQ(view.chartView()->chart()->colorTheme(), 1) << "the default palette is light";
    auto delegate = std::make_shared<ThemeDelegate>();
    view.chart()->setDelegate(delegate);

    // The delegate is told after the chart's theme changed.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.chartView()->chart()->colorTheme(), 0);
    EXPECT_EQ(delegate->themes, (std::vector<uint64_t>{1}));
    QApplication::setPalette(*s_palette);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.chartView()->chart()->colorTheme(), 1);
    EXPECT_EQ(delegate->themes, (std::vector<uint64_t>{1, 0}));
    // The override wins over the palette at the next change too.
    setThemeOverride("dark");
    view.viewDidChangeEffectiveAppearance();
    EXPECT_EQ(view.chartView()->chart()->colorTheme(), 0);
    EXPECT_EQ(delegate->themes, (std::vector<uint64_t>{1, 0, 1}));
}

// The OpenGL twin makes its chart, sets it up once its context is
// prepared, gives it the window's bounds and hands it the pointer the
// same way.
TEST_F(ChartView, TheOpenGLInnerViewDrivesItsChartLikeTheMetalOne)
{
    auto view = std::make_unique<vistra::VistraOpenGLView>(QRect(0, 0, 160, 100));
    NSmartPtr<Grafon> chart = view->chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->renderManager(), view->renderManager().get());
    RecordingMapper* mapper = nullptr;
    {
        auto recording = std::make_unique<RecordingMapper>(chart, 0);
        mapper = recording.get();
        view->setInputMapper(std::move(recording));
    }
    view->startRendering();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    ASSERT_TRUE(view->isPrepared());
    const NRect bounds{{0, 0}, {160, 100}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return NRectEqualsNRect(chart->frame(), bounds); }, 10000));

    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    sendWheel(view.get(), QPoint(40, 30), QPoint(0, 0), QPoint(0, 120));
    EXPECT_EQ(mapper->log,
              (std::vector<std::string>{"press 1 (10,90)", "pan began 1 t(0,0) v(0,0)", "release 1 (10,90)",
                                        "pan ended 1 t(0,0) v(0,0)", "tap picked (10,90)", "zoom began 0 1",
                                        "zoom changed 1.01 1", "zoom ended 0 1"}));
    EXPECT_TRUE(view->isRenderingEnabled());
    view->stopRendering();
    EXPECT_FALSE(view->isRenderingEnabled());
}
