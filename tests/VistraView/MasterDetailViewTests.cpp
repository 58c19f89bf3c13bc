// The master-detail view and its OpenGL inner view, in Qt windows of the
// program's own virtual X server (the chart view tests' environment, at a
// device-pixel ratio of 2), drawing through Mesa's llvmpipe: how the two
// charts share the frame, which chart the pointer reaches, the render
// state both start with and what the screen shows of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GrafonColumnSeries.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLStateManager.h"
#include "NWBrush.h"
#include "NWGradientRenderTree.h"
#include "RecordingMapper.h"
#include "TestSupport.h"
#include "VirtualDisplay.h"
#include "VistraAccess.h"
#include "VistraMasterDetailGLView.h"
#include "VistraMasterDetailView.h"

using vistra::VistraMasterDetailGLView;
using vistra::VistraMasterDetailView;

namespace masterdetailtests {

constexpr double kDeviceScale = 2.0;

class MasterDetail : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(QCoreApplication::instance()) << "no Qt application"; }
    void TearDown() override
    {
        QCoreApplication::processEvents();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    static VistraMasterDetailGLView* inner(VistraMasterDetailView& view)
    {
        return dynamic_cast<VistraMasterDetailGLView*>(view.chartView());
    }
    // Shows the window and waits until the inner view's display link ran
    // `frames` more frames.
    static void showAndDraw(QWidget& window, VistraMasterDetailView& view, uint64_t frames = 2)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(inner(view)));
        ASSERT_TRUE(inner(view)->isPrepared());
        uint64_t target = inner(view)->frameRequestCount() + frames;
        ASSERT_TRUE(QTest::qWaitFor([&] { return inner(view)->frameRequestCount() >= target; }, 10000));
    }
    // Waits until the inner view swapped `frames` more frames.
    static void waitForSwaps(VistraMasterDetailView& view, uint64_t frames)
    {
        uint64_t target = inner(view)->swapCount() + frames;
        ASSERT_TRUE(QTest::qWaitFor([&] { return inner(view)->swapCount() >= target; }, 10000));
    }
};

// Writes every event down with the name of the chart whose mapper sent it.
class TaggedMapper : public vistraviewtest::RecordingMapper {
public:
    TaggedMapper(NSmartPtr<Grafon> chart, std::string tag, std::vector<std::string>* shared)
        : RecordingMapper(std::move(chart), 0), m_tag(std::move(tag)), m_shared(shared)
    {
    }

protected:
    void dispatch(NGLEvent* event) override
    {
        RecordingMapper::dispatch(event);
        m_shared->push_back(m_tag + ": " + log.back());
    }

private:
    std::string m_tag;
    std::vector<std::string>* m_shared;
};

// Tags the events of the master "master" and the others "detail".
VistraMasterDetailGLView::InputMapperFactory taggingFactory(VistraMasterDetailGLView* view,
                                                            std::vector<std::string>* log)
{
    return [view, log](NSmartPtr<Grafon> chart) -> std::unique_ptr<vistra::VistraInputMapper> {
        std::string tag = chart == view->masterChart() ? "master" : "detail";
        return std::make_unique<TaggedMapper>(std::move(chart), tag, log);
    };
}

NSmartPtr<GrafonColumnSeries> columnSeries(uint8_t r, uint8_t g, uint8_t b)
{
    NSmartPtr<GrafonColumnSeries> series = GrafonColumnSeries::columnSeries();
    series->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(r, g, b, 255)));
    for (int i = 0; i < 3; ++i)
        series->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), double(3 + 2 * i))));
    return series;
}

void sendWheel(QWindow* window, QPoint at, QPoint angleDelta)
{
    QWheelEvent event(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace masterdetailtests

using namespace masterdetailtests;

// The master takes round(H x ratio) points at the bottom, halves away
// from zero; a new ratio waits for the next frame.
TEST_F(MasterDetail, TheMasterTakesTheRoundedShareOfTheFrameAtTheBottom)
{
    VistraMasterDetailGLView view(QRect(0, 0, 200, 400));
    NSmartPtr<Grafon> detail = view.chart(), master = view.masterChart();
    ASSERT_TRUE(detail && master);
    EXPECT_EQ(view.masterChartHeightRatio(), 0.15);
    struct Case {
        double height, ratio, master;
    };
    const Case cases[] = {
        {400, 0.15, 60},  // the default share
        {100, 0.125, 13}, // 12.5: away from zero, not to even
        {10, 0.25, 3},    // 2.5 likewise
        {57, 0.5, 29},    // 28.5 likewise
        {401, 0.15, 60},  // 60.15: to the nearest, not up
        {70, 0.15, 11},   // 10.5 with the default share
        {0, 0.15, 0},     {200, 1.0, 200},
    };
    for (const Case& test : cases) {
        view.setMasterChartHeightRatio(test.ratio);
        const NRect frame{{0, 0}, {200, test.height}};
        view.updateFrame(frame);
        SCOPED_TRACE(testing::Message() << "H " << test.height << " ratio " << test.ratio);
        EXPECT_EQ(VistraMasterDetailGLView::masterChartHeight(test.height, test.ratio), test.master);
        for (const NSmartPtr<Grafon>& each : {detail, master})
            EXPECT_TRUE(NRectEqualsNRect(each->frame(), frame)) << "both charts cover the frame";
        NGLMargin d = detail->chartSettingsMargin(), m = master->chartSettingsMargin();
        EXPECT_EQ((std::vector<double>{d.left, d.right, d.bottom, d.top}), (std::vector<double>{0, 0, test.master, 0}));
        EXPECT_EQ((std::vector<double>{m.left, m.right, m.bottom, m.top}),
                  (std::vector<double>{0, 0, 0, test.height - test.master}));
    }
    view.setMasterChartHeightRatio(0.5);
    EXPECT_EQ(detail->chartSettingsMargin().bottom, 200) << "unchanged until the next frame";
    view.updateFrame(NRect{{0, 0}, {200, 400}});
    EXPECT_EQ(detail->chartSettingsMargin().bottom, 200);
    EXPECT_EQ(master->chartSettingsMargin().top, 200);
}

// View points grow upward: the master's band is the bottom of the view,
// below the detail chart's bottom margin.
TEST_F(MasterDetail, ThePointBelowTheDetailChartsBottomMarginIsTheMasters)
{
    VistraMasterDetailGLView view(QRect(0, 0, 200, 400));
    view.updateFrame(NRect{{0, 0}, {200, 400}});
    ASSERT_EQ(view.chart()->chartSettingsMargin().bottom, 60);
    struct Case {
        double y;
        bool master;
    };
    const Case cases[] = {{0, true},      {30, true},   {59.9, true},   {60, false},
                          {339.9, false}, {340, false}, {399.9, false}, {-1, true}};
    auto name = [&](const NSmartPtr<Grafon>& chart) {
        return chart == view.masterChart() ? "master" : chart == view.chart() ? "detail" : "none";
    };
    for (const Case& test : cases)
        EXPECT_STREQ(name(view.chartForPoint(NPoint{100, test.y})), test.master ? "master" : "detail")
            << "y " << test.y;
}

TEST_F(MasterDetail, TheInnerViewSetsBothChartsUpOnOneRenderManager)
{
    VistraMasterDetailGLView view(QRect(0, 0, 200, 300));
    NSmartPtr<Grafon> detail = view.chart(), master = view.masterChart();
    ASSERT_TRUE(detail && master);
    EXPECT_NE(detail, master);
    EXPECT_EQ(master->renderManager(), view.renderManager().get());
    EXPECT_EQ(detail->renderManager(), view.renderManager().get());
    struct Expected {
        Grafon* chart;
        uint64_t mask;
        bool background;
    };
    for (const Expected& each : {Expected{detail.get(), 0xae, true}, Expected{master.get(), 0xcc, false}}) {
        EXPECT_FALSE(each.chart->legend()->visible());
        EXPECT_EQ(each.chart->viewport()->zoomMode(), 2);
        EXPECT_EQ(each.chart->viewport()->interactionMask(), each.mask);
        EXPECT_EQ(each.chart->viewport()->backgroundSprite()->visible(), each.background);
    }
}

// The public view: the detail chart is the view's chart, the master and
// its range wrap the inner view's master; a second creation changes
// nothing, and the ratio is the inner view's.
TEST_F(MasterDetail, ThePublicViewWrapsBothChartsAndTheMastersRange)
{
    VistraMasterDetailView view(QRect(0, 0, 200, 300));
    VistraMasterDetailGLView* glView = inner(view);
    ASSERT_TRUE(glView);
    ASSERT_TRUE(view.detailChart() && view.masterChart() && view.range());
    EXPECT_EQ(view.detailChart(), view.chart());
    EXPECT_EQ(vistra::ChartAccess::grafon(*view.detailChart()), glView->chart().get());
    EXPECT_EQ(vistra::ChartAccess::grafon(*view.masterChart()), glView->masterChart().get());
    EXPECT_EQ(vistra::RangeAccess::range3D(*view.range()), glView->masterChart()->range());

    std::shared_ptr<vistra::Vistra> detail = view.detailChart(), master = view.masterChart();
    view.initChartWithFrame(QRect(0, 0, 10, 10));
    EXPECT_EQ(view.chartView(), glView);
    EXPECT_EQ(view.detailChart(), detail);
    EXPECT_EQ(view.masterChart(), master);

    EXPECT_EQ(view.masterChartHeightRatio(), 0.15);
    view.setMasterChartHeightRatio(0.3);
    EXPECT_EQ(glView->masterChartHeightRatio(), 0.3);
}

// Both charts draw with the render state the chart sets (premultiplied
// blending, faces culled) from the view's creation on, before the window
// was ever shown: the state manager says so, and so does Mesa.
TEST_F(MasterDetail, BothChartsHaveTheirRenderStateFromCreation)
{
    VistraMasterDetailView view(QRect(0, 0, 200, 300));
    VistraMasterDetailGLView* glView = inner(view);
    ASSERT_FALSE(glView->isPrepared()) << "not exposed yet";
    NGLStateManager* state = glView->renderManager()->stateManager();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->blend(), NGLBlendingModePremultiplied);
    EXPECT_TRUE(state->cullFace());

    NGLOSXOpenGLContext* context = glView->engineContext();
    context->lock();
    ASSERT_TRUE(context->isCurrent());
    QOpenGLFunctions* gl = glView->openGLContext()->functions();
    EXPECT_TRUE(gl->glIsEnabled(GL_BLEND));
    EXPECT_TRUE(gl->glIsEnabled(GL_CULL_FACE));
    GLint source = 0, destination = 0;
    gl->glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    gl->glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    context->unlock();
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
}

// A red column series on the detail chart (over its blue background) and
// a green one on the master, the master taking 0.4 of the view: the X
// screen shows the red only above the master's band and the green only in
// it, the detail chart's background behind both (the master's own is
// hidden), and the view's own screenshot agrees.
TEST_F(MasterDetail, TheScreenShowsEachChartInItsOwnBand)
{
    QWidget window;
    window.setGeometry(20, 10, 280, 220);
    window.setStyleSheet("background: black");
    auto* view = new VistraMasterDetailView(QRect(20, 10, 240, 200), &window);
    view->setMasterChartHeightRatio(0.4);
    VistraMasterDetailGLView* glView = inner(*view);
    NSmartPtr<Grafon> detail = glView->chart(), master = glView->masterChart();
    const uint8_t background[3] = {40, 90, 160};
    detail->viewport()->setBackground(
        NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(background[0], background[1], background[2], 255)));
    detail->addSeries(columnSeries(255, 0, 0));
    detail->updateData();
    master->addSeries(columnSeries(0, 255, 0));
    master->updateData();
    glView->renderManager()->setIsContinuousRendering(true);
    showAndDraw(window, *view);
    waitForSwaps(*view, 4);
    glView->setIsRenderingPaused(true);

    const int width = int(240 * kDeviceScale), height = int(200 * kDeviceScale);
    const int masterTop = height - int(80 * kDeviceScale); // the first row of the master's band
    QImage shot = view->captureScreenshot();
    if (const char* directory = std::getenv("VISTRA_VIEW_TEST_SHOTS"))
        shot.save(QString::fromUtf8(directory) + "/master-detail-view.png");
    ASSERT_EQ(shot.size(), QSize(width, height));

    QPoint origin = view->mapToGlobal(QPoint(0, 0)) * kDeviceScale;
    int status = -1;
    std::string dump = testsupport::runCommand(
        std::string(VISTRANE_XWD) + " -root -silent -display " + std::getenv("DISPLAY"), "", &status);
    ASSERT_EQ(status, 0);
    std::string screen =
        testsupport::runPython(testsupport::xwdRegionScript(origin.x(), origin.y(), width, height), dump);
    ASSERT_EQ(screen.size(), size_t(width) * height * 6);
    auto screenPixel = [&](int x, int y) {
        std::string hex = screen.substr((size_t(y) * width + size_t(x)) * 6, 6);
        return QColor(std::stoi(hex.substr(0, 2), nullptr, 16), std::stoi(hex.substr(2, 2), nullptr, 16),
                      std::stoi(hex.substr(4, 2), nullptr, 16));
    };
    if (const char* directory = std::getenv("VISTRA_VIEW_TEST_SHOTS")) {
        QImage onScreen(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                onScreen.setPixelColor(x, y, screenPixel(x, y));
        onScreen.save(QString::fromUtf8(directory) + "/master-detail-screen.png");
    }
    const QColor backgroundColor(background[0], background[1], background[2]);
    struct Source {
        const char* name;
        std::function<QColor(int, int)> pixel;
    };
    for (const Source& source :
         {Source{"screen", screenPixel}, Source{"screenshot", [&](int x, int y) { return shot.pixelColor(x, y); }}}) {
        SCOPED_TRACE(source.name);
        // The detail chart's background shows in the top corners and in
        // most of both bands.
        for (auto [x, y] : {std::pair{1, 1}, {width - 2, 1}})
            EXPECT_EQ(source.pixel(x, y).name().toStdString(), backgroundColor.name().toStdString())
                << "corner " << x << "," << y;
        int64_t red[2] = {0, 0}, green[2] = {0, 0}, plain[2] = {0, 0}; // above the band, in it
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                QColor c = source.pixel(x, y);
                int band = y >= masterTop ? 1 : 0;
                if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
                    ++red[band];
                if (c.green() > c.red() + 60 && c.green() > c.blue() + 60)
                    ++green[band];
                if (c == backgroundColor)
                    ++plain[band];
            }
        EXPECT_GT(plain[0], int64_t(width) * masterTop / 3);
        EXPECT_GT(plain[1], int64_t(width) * (height - masterTop) / 3);
        EXPECT_GT(red[0], int64_t(width) * masterTop / 50) << "the detail chart's columns show";
        EXPECT_EQ(red[1], 0) << "no detail column in the master's band";
        EXPECT_GT(green[1], int64_t(width) * (height - masterTop) / 100) << "the master's columns show";
        EXPECT_EQ(green[0], 0) << "no master column above its band";
    }
}

// The pointer reaches the chart under it: a click in the master's band
// (the bottom of the view) is the master's, one above it the detail
// chart's, and a drag stays with the chart it began on.
TEST_F(MasterDetail, ClicksInTheMastersBandReachTheMaster)
{
    QWidget window;
    window.setGeometry(20, 10, 280, 220);
    auto* view = new VistraMasterDetailView(QRect(20, 10, 240, 200), &window);
    showAndDraw(window, *view);
    VistraMasterDetailGLView* glView = inner(*view);
    std::vector<std::string> log;
    glView->setInputMapperFactory(taggingFactory(glView, &log));
    QWindow* target = glView;

    // 200 points high, the master's band the bottom 30.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(100, 190));
    EXPECT_EQ(log,
              (std::vector<std::string>{"master: press 1 (100,10)", "master: pan began 1 t(0,0) v(0,0)",
                                        "master: release 1 (100,10)", "master: pan ended 1 t(0,0) v(0,0)",
                                        "master: tap picked (100,10)"}));
    log.clear();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(100, 169));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "detail: press 1 (100,31)");
    EXPECT_EQ(log.back(), "detail: tap picked (100,31)");
    log.clear();

    // A right drag from the master up into the detail chart stays the master's.
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(60, 195));
    QTest::mouseMove(target, QPoint(60, 40));
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(60, 40));
    ASSERT_GE(log.size(), 5u);
    for (const std::string& line : log)
        EXPECT_EQ(line.substr(0, 8), "master: ") << line;
    EXPECT_EQ(log.back(), "master: pan ended 2 t(0,0) v(0,0)");
    log.clear();

    // Without a button the pointer goes wherever it is.
    sendWheel(target, QPoint(100, 195), QPoint(0, 120));
    sendWheel(target, QPoint(100, 20), QPoint(0, 120));
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0].substr(0, 8), "master: ");
    EXPECT_EQ(log[3].substr(0, 8), "detail: ");
}

// Through the default mappers: the wheel over the master zooms the master
// chart (it reports the zoom's phases), over the detail chart the detail.
TEST_F(MasterDetail, TheWheelOverEachBandZoomsItsOwnChart)
{
    QWidget window;
    window.setGeometry(20, 10, 280, 220);
    auto* view = new VistraMasterDetailView(QRect(20, 10, 240, 200), &window);
    showAndDraw(window, *view);
    VistraMasterDetailGLView* glView = inner(*view);
    std::vector<std::string> phases;
    auto record = [&phases](const char* name) {
        return std::function<void(NGLEventPhase)>(
            [&phases, name](NGLEventPhase phase) { phases.push_back(name + std::to_string(int(phase))); });
    };
    glView->masterChart()->zoomPhaseCallback.connect(&phases, record("m"));
    glView->chart()->zoomPhaseCallback.connect(&phases, record("d"));

    sendWheel(glView, QPoint(100, 185), QPoint(0, 120));
    EXPECT_EQ(phases, (std::vector<std::string>{"m0", "m1", "m2"}));
    phases.clear();
    sendWheel(glView, QPoint(100, 100), QPoint(0, 120));
    EXPECT_EQ(phases, (std::vector<std::string>{"d0", "d1", "d2"}));
    glView->masterChart()->zoomPhaseCallback.disconnect(&phases);
    glView->chart()->zoomPhaseCallback.disconnect(&phases);
}
