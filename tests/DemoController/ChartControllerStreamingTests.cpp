// The chart controller's microphone spectrum over a public chart on the
// recording back end: the capturer a streaming build makes, sizes, starts
// and stops; the zeroed points of the streaming series; each delivered
// spectrum mapped onto the chart by type and dimension; and the whole road
// from samples through the capturer and the main-thread hand-off.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "ChartController.h"
#include "ChartControllerTestSupport.h"
#include "DemoColorSchemes.h"
#include "Grafon.h"
#include "GrafonDrawer.h"
#include "NGLClock.h"
#include "VistraAccess.h"
#include "VistraBrush.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraLegend.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraTestSupport.h"
#include "VistraValueAxis.h"

namespace chartcontrollerstreamingtests {

using audiotest::ScriptedAudioInput;
using chartcontrollertest::ManualClock;

struct NoLocks final : demo::ChartProtocol {
    void lockUI(bool) override {}
    void changeColorTheme() override {}
};

// A controller set up as the window controller sets it up, whose streaming
// builds capture from an input the test feeds (or one without a device).
struct StreamingGround {
    explicit StreamingGround(int64_t spectrumCount = 80, bool microphone = true)
    {
        input.present = microphone;
        demo::ChartServices services = demo::defaultChartServices();
        services.audioCapturer = [this] {
            ++capturersMade;
            return std::make_unique<demo::AudioCapturer>(std::make_unique<ScriptedAudioInput>(&input));
        };
        chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
        controller = demo::ChartController::create(chart, services);
        chartcontrollertest::prepareController(*controller, &locks, 3, 5);
        controller->setSpectrumCount(spectrumCount);
    }
    ~StreamingGround()
    {
        controller.reset();
        chart.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    StreamingGround(const StreamingGround&) = delete;
    StreamingGround& operator=(const StreamingGround&) = delete;

    void build(int64_t type, bool in3D)
    {
        controller->setDrawIn3D(in3D);
        controller->changeChartType(type, 1);
    }
    std::shared_ptr<vistra::VistraPointState> state(size_t series, size_t point) const
    {
        return chart->series().at(series)->points()->at(point)->currentState();
    }
    double y(size_t series, size_t point) const { return state(series, point)->doubleY(); }
    // Delivers a spectrum whose values are sqrt'ed to `values` (s = v^2).
    void deliver(const std::vector<double>& values)
    {
        std::vector<float> spectrum;
        for (double v : values)
            spectrum.push_back(float(v * v));
        controller->audioCapturerSpectrumData(spectrum.data(), int64_t(spectrum.size()));
    }

    ScriptedAudioInput::Shared input;
    int capturersMade = 0;
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<demo::ChartController> controller;
    NoLocks locks;
};

vistra::Color::RGBA rgbaOf(const std::shared_ptr<vistra::VistraPointState>& state)
{
    auto brush = std::dynamic_pointer_cast<vistra::VistraSolidColorBrush>(state->brush());
    if (!brush || !brush->color())
        return {-1, -1, -1, -1};
    return brush->color()->rgba();
}

vistra::Color::RGBA rgbaOf(const demo::Color& color)
{
    return {float(color.red), float(color.green), float(color.blue), float(color.alpha)};
}

void expectColor(const vistra::Color::RGBA& actual, const vistra::Color::RGBA& expected, const std::string& where)
{
    EXPECT_NEAR(actual.red, expected.red, 1e-5) << where;
    EXPECT_NEAR(actual.green, expected.green, 1e-5) << where;
    EXPECT_NEAR(actual.blue, expected.blue, 1e-5) << where;
}

// The ramp of the spectrum's colours at the three values that land on a
// rainbow colour exactly: v = 0.2 the first (the platform's red), 0.1 the
// middle one, 0 the last.
vistra::Color::RGBA rampColor(double v)
{
    std::vector<demo::Color> rainbow = demo::rainbowColors(demo::lightPalette());
    if (v >= 0.2)
        return {1, 0, 0, 1};
    return rgbaOf(rainbow.at(v == 0.1 ? 3 : 6));
}

TEST(ChartControllerStreaming, StreamingBuildsMakeSizeStartAndStopTheCapturer)
{
    StreamingGround ground;
    ground.build(26, false);
    demo::AudioCapturer* capturer = ground.controller->audioCapturer();
    ASSERT_NE(capturer, nullptr);
    // 44100 x 80 / 4000 = 882, lowered to the capturer's 768.
    EXPECT_EQ(capturer->spectrumSize(), 768);
    EXPECT_TRUE(capturer->isCapturing());
    EXPECT_EQ(ground.chart->caption()->text(), std::optional<std::string>("Microphone spectrum"));
    EXPECT_FALSE(ground.chart->legend()->visible());
    EXPECT_FALSE(ground.chart->cartesianSystem()->zAxis()->shouldBeautifyMinAndMax());
    // The frequency step 44100 / 768 = 57.42 rounds to 57: x spans 80 of them.
    EXPECT_EQ(ground.controller->spectrumStep(), 57);
    EXPECT_EQ(ground.controller->valueAxisDataSourceMaxForValueAxis(*ground.chart->cartesianSystem()->xAxis()),
              80.0 * 57);
    EXPECT_EQ(ground.y(0, 1), 0);
    EXPECT_EQ(ground.state(0, 1)->doubleX(), 57);

    // Another streaming type: the same capturer, stopped for the build and
    // started again after it.
    ground.controller->changeDimension(1);
    EXPECT_EQ(ground.controller->audioCapturer(), capturer);
    EXPECT_TRUE(capturer->isCapturing());
    ground.controller->changeResolution(20);
    EXPECT_EQ(capturer->spectrumSize(), 192); // 44100 x 20 / 4000 = 220
    EXPECT_TRUE(capturer->isCapturing());
    // A theme change on a streaming chart restarts it.
    ground.controller->setLayoutTheme(1);
    EXPECT_TRUE(capturer->isCapturing());

    // Leaving the streaming types stops it, and a theme change there does
    // not start it.
    ground.build(0, false);
    EXPECT_FALSE(capturer->isCapturing());
    ground.controller->setLayoutTheme(0);
    EXPECT_FALSE(capturer->isCapturing());
    EXPECT_EQ(ground.capturersMade, 1);
}

TEST(ChartControllerStreaming, WithoutAMicrophoneTheChartsStayStill)
{
    StreamingGround ground(80, false);
    size_t before = audiotest::logLines().size();
    ground.build(26, false);
    std::vector<std::string> lines = audiotest::logLines();
    int found = 0;
    for (size_t i = before; i < lines.size(); ++i)
        found += lines[i].find("AudioCapturer error: no microphone found") != std::string::npos;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ground.chart->caption()->text(), std::optional<std::string>("Microphone spectrum <not working>"));
    ASSERT_NE(ground.controller->audioCapturer(), nullptr);
    EXPECT_FALSE(ground.controller->audioCapturer()->isCapturing());
    // The charts are built all the same, and a spectrum changes nothing.
    ASSERT_EQ(ground.chart->series().size(), 1u);
    ASSERT_EQ(ground.chart->series()[0]->points()->size(), 80u);
    ground.deliver(std::vector<double>(384, 0.1));
    EXPECT_EQ(ground.y(0, 5), 0);
    // Other types go on as before.
    ground.build(0, false);
    EXPECT_EQ(ground.chart->series().size(), 3u);
}

TEST(ChartControllerStreaming, DefaultServicesFindNoMicrophone)
{
    vistratest::RecordingChart recording;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(recording.grafon);
    std::shared_ptr<demo::ChartController> controller =
        demo::ChartController::create(chart, demo::defaultChartServices());
    NoLocks locks;
    controller->setDelegate(&locks);
    controller->applyColorScheme();
    controller->setSpectrumCount(80);
    controller->changeChartType(28, 1);
    EXPECT_EQ(chart->caption()->text(), std::optional<std::string>("Microphone spectrum <not working>"));
    ASSERT_EQ(chart->series().size(), 1u);
    EXPECT_EQ(chart->series()[0]->points()->size(), 80u * 80u);
    controller.reset();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}

// The points each streaming build starts with, by type and dimension.
TEST(ChartControllerStreaming, StreamingSeriesStartAtZero)
{
    struct Case {
        int64_t type;
        bool in3D;
        size_t series;
        size_t points;
        // x, z of the last point of the last series (x in frequency steps)
        double lastX, lastZ;
    };
    const Case cases[] = {
        {24, false, 1, 6, 5, 0}, {24, true, 1, 25, 5, 5}, {25, false, 1, 6, 5, 0},  {25, true, 5, 6, 5, 5},
        {26, true, 5, 6, 5, 5},  {27, false, 1, 6, 5, 0}, {28, false, 1, 36, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.in3D ? " 3D" : " 2D"));
        StreamingGround ground(6);
        ground.build(c.type, c.in3D);
        const int64_t step = ground.controller->spectrumStep();
        EXPECT_EQ(step, 459); // 44100 / 96
        ASSERT_EQ(ground.chart->series().size(), c.series);
        for (const auto& series : ground.chart->series())
            ASSERT_EQ(series->points()->size(), c.points);
        std::shared_ptr<vistra::VistraPointState> last = ground.state(c.series - 1, c.points - 1);
        EXPECT_EQ(last->doubleX(), c.lastX * double(step));
        EXPECT_EQ(last->doubleZ(), c.lastZ);
        for (const auto& series : ground.chart->series())
            for (const auto& point : *series->points())
                EXPECT_EQ(point->currentState()->doubleY(), 0);
    }
}

TEST(ChartControllerStreaming, TwoDimensionalChartsTakeTheRootOfEachBin)
{
    for (int64_t type : {24, 25, 26, 27}) {
        SCOPED_TRACE(type);
        StreamingGround ground(8);
        ground.build(type, false);
        std::vector<float> spectrum = {0, 0.01f, 0.04f, 0.09f, 0.25f, 1, 2.25f, 0.0001f, 7, 7};
        ground.controller->audioCapturerSpectrumData(spectrum.data(), int64_t(spectrum.size()));
        const double expected[8] = {0, 0.1, 0.2, 0.3, 0.5, 1, 1.5, 0.01};
        for (size_t k = 0; k < 8; ++k)
            EXPECT_NEAR(ground.y(0, k), expected[k], 1e-7) << k;
        // 2D points keep their colours from the build: the rainbow at k / n.
        expectColor(rgbaOf(ground.state(0, 0)), {1, 0, 0, 1}, "first point");
    }
}

// A spectrum count above half the spectrum size: the bins past the
// delivered ones are not read (the memory after them holds other data).
TEST(ChartControllerStreaming, BinsPastTheSpectrumAreNotRead)
{
    StreamingGround ground(8);
    ground.build(26, false);
    std::vector<float> memory = {0.01f, 0.04f, 0.09f, 0.16f, 0.25f, 0.36f, 0.49f, 0.64f};
    ground.controller->audioCapturerSpectrumData(memory.data(), 5);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_NEAR(ground.y(0, k), k < 5 ? 0.1 * double(k + 1) : 0.0, 1e-7) << k;

    StreamingGround surface(6);
    surface.build(28, true);
    surface.controller->audioCapturerSpectrumData(memory.data(), 3);
    // Row r is bin r: rows 3 to 5 take silence.
    for (size_t r = 0; r < 6; ++r)
        EXPECT_NEAR(surface.y(0, r * 6 + 4), r < 3 ? 0.1 * double(r + 1) : 0.0, 1e-7) << r;
}

TEST(ChartControllerStreaming, ColumnsMoveAlongTheirRowsAndTakeTheRamp)
{
    // K = 4: 3 rows (bins 1 to 3) of 3 columns of history.
    StreamingGround ground(4);
    ground.build(24, true);
    ASSERT_EQ(ground.chart->series()[0]->points()->size(), 9u);
    ground.deliver({9, 0.2, 0.1, 0.0});
    ground.deliver({9, 0.0, 0.2, 0.1});
    // Row r, newest last: (0, first value, second value).
    const double rows[3][3] = {{0, 0.2, 0.0}, {0, 0.1, 0.2}, {0, 0.0, 0.1}};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) {
            const std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
            EXPECT_NEAR(ground.y(0, r * 3 + c), rows[r][c], 1e-7) << where;
            if (c > 0)
                expectColor(rgbaOf(ground.state(0, r * 3 + c)), rampColor(rows[r][c]), where);
        }
    // A third delivery pushes the first one out of the history.
    ground.deliver({0, 0.2, 0.2, 0.2});
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_NEAR(ground.y(0, r * 3 + 0), rows[r][1], 1e-7);
        EXPECT_NEAR(ground.y(0, r * 3 + 1), rows[r][2], 1e-7);
        EXPECT_NEAR(ground.y(0, r * 3 + 2), 0.2, 1e-7);
    }
}

TEST(ChartControllerStreaming, ThreeDimensionalSeriesMoveBackOneSeriesAtATime)
{
    for (int64_t type : {25, 26, 27}) {
        SCOPED_TRACE(type);
        // K = 4: 3 series of 4 points, the newest last; point i takes
        // bin i + 1.
        StreamingGround ground(4);
        ground.build(type, true);
        ASSERT_EQ(ground.chart->series().size(), 3u);
        ground.deliver({9, 0.2, 0.1, 0.0, 0.1});
        ground.deliver({9, 0.0, 0.2, 0.1, 0.2});
        const double newest[4] = {0.0, 0.2, 0.1, 0.2};
        const double previous[4] = {0.2, 0.1, 0.0, 0.1};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(ground.y(2, i), newest[i], 1e-7) << i;
            EXPECT_NEAR(ground.y(1, i), previous[i], 1e-7) << i;
            EXPECT_EQ(ground.y(0, i), 0) << i;
            expectColor(rgbaOf(ground.state(2, i)), rampColor(newest[i]), "newest " + std::to_string(i));
            expectColor(rgbaOf(ground.state(1, i)), rampColor(previous[i]), "previous " + std::to_string(i));
        }
    }
}

TEST(ChartControllerStreaming, SurfaceMovesItsInnerColumns)
{
    // K = 5: rows r = bin r, columns 1 to 3 the history (3 newest); the
    // edge columns 0 and 4 stay as built.
    StreamingGround ground(5);
    ground.build(28, true);
    ASSERT_EQ(ground.chart->series()[0]->points()->size(), 25u);
    const std::vector<double> first = {0, 0.2, 0.1, 0.0, 0.2};
    const std::vector<double> second = {0.1, 0.0, 0.2, 0.1, 0.0};
    const std::vector<double> third = {0.2, 0.1, 0.0, 0.2, 0.1};
    ground.deliver(first);
    ground.deliver(second);
    ground.deliver(third);
    for (size_t r = 0; r < 5; ++r) {
        const double row[5] = {0, first[r], second[r], third[r], 0};
        for (size_t c = 0; c < 5; ++c) {
            const std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
            EXPECT_NEAR(ground.y(0, r * 5 + c), row[c], 1e-7) << where;
            if (c >= 1 && c <= 3)
                expectColor(rgbaOf(ground.state(0, r * 5 + c)), rampColor(row[c]), where);
        }
    }
}

// A streamed chart is drawn at the end of the drawers' transition, where
// the new values stand: nothing plays a transition over streamed data.
// Built while the chart before it (whose series share its drawer) is still
// growing in, its transition must still reach its end, not stay where the
// build found it (the streamed columns and lines would keep their start,
// at the baseline or the origin, as long as the stream runs).
TEST(ChartControllerStreaming, AStreamingBuildLetsTheTransitionBeforeItReachItsEnd)
{
    struct Case {
        int64_t before;
        int64_t type;
        bool in3D;
    };
    const Case cases[] = {{0, 24, false}, {2, 25, false}, {3, 26, false}, {4, 27, false},
                          {0, 24, true},  {3, 26, true},  {10, 28, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + (c.in3D ? " 3D" : " 2D") + " after "
                     + std::to_string(c.before));
        StreamingGround ground(8);
        NSmartPtr<ManualClock> clock = NNew<ManualClock>();
        ground.recording.manager->setClock(clock);
        auto frames = [&](double seconds) {
            for (int i = 0; i < 4; ++i) {
                clock->advance(seconds / 4);
                NMainThreadDispatcher::shared().runUntilIdle();
                ground.recording.manager->commitTransaction();
            }
        };
        ground.build(c.before, c.in3D);
        // A fifth of the way into the half second of the build's transition.
        frames(0.1);
        ground.build(c.type, c.in3D);
        ground.deliver({0.1, 0.2, 0.3, 0.2, 0.1, 0.2, 0.3, 0.2});
        // Past the end of the half second the transition before took.
        frames(0.6);
        NMutableArray* drawers = ground.recording.grafon->drawers();
        ASSERT_GT(drawers->count(), 0u);
        for (uint64_t i = 0; i < drawers->count(); ++i) {
            GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(drawers->objectAtIndexNR(i));
            ASSERT_NE(drawer, nullptr);
            EXPECT_EQ(drawer->transitionNonatomic(), 1.0f) << drawer->className();
        }
    }
}

// Samples through the capturer: the spectrum reaches the chart on the main
// thread only, as the root of the ring's magnitudes.
TEST(ChartControllerStreaming, ATonePeaksInItsBinOnTheMainThread)
{
    StreamingGround ground(80);
    ground.build(26, false);
    const int64_t size = 768;
    const std::vector<float> tone = audiotest::binTone(size, 17, 0.5);
    audiotest::pushChunk(ground.input, tone);
    audiotest::waitUntilIdle(ground.input);
    ground.controller->audioCapturer()->waitForDeliveries();
    // Computed and delivered, but the chart is the main thread's.
    EXPECT_EQ(ground.y(0, 17), 0);
    audiotest::runMainThreadQueue();

    audiotest::RingModel model(size);
    model.fill(tone);
    const std::vector<double> magnitudes = model.magnitudes();
    size_t peak = 0;
    for (size_t k = 0; k < 80; ++k) {
        EXPECT_NEAR(ground.y(0, k), std::sqrt(magnitudes[k]), 1e-3) << k;
        if (ground.y(0, k) > ground.y(0, peak))
            peak = k;
    }
    EXPECT_EQ(peak, 17u);
    // One buffer of eight holds the tone: |X| / N = 0.5 / 2 / 8, doubled.
    EXPECT_NEAR(ground.y(0, 17), std::sqrt(0.5 / 8), 1e-3);
}

// A spectrum handed to the main thread before the capture stopped arrives
// after the next build: it must not land on a chart of another type.
TEST(ChartControllerStreaming, LateSpectraLeaveOtherChartsAlone)
{
    StreamingGround ground(80);
    ground.build(26, false);
    audiotest::pushChunk(ground.input, audiotest::binTone(768, 3, 0.5));
    audiotest::waitUntilIdle(ground.input);
    ground.controller->audioCapturer()->waitForDeliveries();
    ground.build(3, false); // the line chart: last series of 5 years
    std::vector<double> built;
    for (const auto& point : *ground.chart->series().back()->points())
        built.push_back(point->currentState()->doubleY());
    audiotest::runMainThreadQueue();
    std::vector<double> after;
    for (const auto& point : *ground.chart->series().back()->points())
        after.push_back(point->currentState()->doubleY());
    EXPECT_EQ(after, built);
}

} // namespace chartcontrollerstreamingtests
