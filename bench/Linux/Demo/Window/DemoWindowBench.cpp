// The demo's charts in a chart view (VistraView) of a 1024 x 768 window on a
// private virtual X server, drawn on Metal over the processor's Vulkan
// renderer (lavapipe), built through the public interface as the demo
// builds them:
//   - BM_StreamLine512/hz:30: a 2D line of 512 points whose values change
//     at 30 Hz (a spectrum written in a transaction, then streamData), with
//     the view drawing as the display paces it; hz:0, the same chart left
//     still, is the view's own cost; the updates are paced and counted as
//     the peers' streaming case does (written, shown, never written, never
//     shown; see BM_StreamLine512);
//   - BM_StreamDemo/<type>/<3D>: each of the demo's streaming types,
//     column (24), area (25), line (26) and step line (27) in 2D and 3D
//     and the surface (28), at a spectrum count of 80, fed by the capturer
//     from the synthetic sweep as the demo feeds them;
//   the streaming counters: cpu_s_per_s, the processor time of the whole
//   process per wall-clock second; fps, the frames the view ran (an
//   idle one, which finds nothing to draw, included), presented_fps, those
//   that reached the window, and skipped_fps, frames skipped while the
//   graphics processor was behind; spectra_per_s, the spectra
//   written (the line), or the frames after which the demo chart's newest
//   value of one bin had moved (the demo types); frames_per_update, the
//   frames run per spectrum (one when no frame runs but to show a new
//   one); cpu_ms_per_update, the processor time per spectrum (steadier
//   than cpu_s_per_s on a busy machine, where fewer spectra arrive); and
//   the render manager's transaction tables' occupancy
//   (entries waiting in the requested, main and working tables) as
//   sampled once per frame, its mean and its peak;
//   - BM_PanLine/<points>: a 2D line of 1e3 or 1e6 points zoomed in four
//     times and panned by a synthesised drag, one frame per move; with
//     first_frame_ms as below, update_data_ms, the part of it spent in
//     updateData, and points_made_ms, the part of that in which the data
//     source made its points; peak_rss_mb, the peak resident size of the
//     process from the start of the case to the end of its first frame,
//     rss_points_mb the resident size once the points were made,
//     rss_updated_mb once updateData returned and rss_drawn_mb after the
//     first frame, and peak_rss_panned_mb the peak up to the end of the
//     panning; redraw_ms, the whole line drawn once more with nothing
//     changed (the renderer's own part of the first frame, which the
//     building before it does not enter);
//   - BM_RotateSurface/<N>: the surface z = sin x cos y on an N x N grid,
//     turned by a synthesised drag, one frame per move; first_frame_ms,
//     the time from updateData until the frame after which the render
//     manager's transaction tables were empty is on the screen (the main
//     thread's turns run meanwhile, as the view's would);
//   - BM_RotateColumns/<n>: the demo's Column chart in 3D with n series of
//     n columns from a generated data source, turned by a drag; with
//     first_frame_ms as above (316 x 316 is the hundred thousand columns
//     of the large-data case).
// The per-frame figures time a synthesised mouse move and the frame drawn
// after it back to back (the view's display pacing paused); counters
// cpu_ms_per_frame give the whole process' processor time per frame, and
// pipelines_made the Vulkan pipelines made meanwhile.
//
// --stream-seconds=S sets how long each streaming run lasts (10 by
// default; 2 for a quick look).
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AudioCapturer.h"
#include "ChartController.h"
#include "Grafon.h"
#include "NGLMetalStateManager.h"
#include "NGLOSXMetalView.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NNumber.h"
#include "SyntheticAudioInput.h"
#include "VirtualDisplay.h"
#include "Vistra.h"
#include "VistraBrush.h"
#include "VistraColumnSeries.h"
#include "VistraDataSource.h"
#include "VistraLineSeries.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSurfaceSeries.h"
#include "VistraView.h"
#include "VmtlLayer.h"
#include "internal/VistraViewProto.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
using Clock = std::chrono::steady_clock;

double g_streamSeconds = 10;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process' resident size ("VmRSS") or its peak since the last
// resetPeakResident ("VmHWM"), in megabytes; 0 where it cannot be read.
double residentMegabytes(const char* field = "VmRSS")
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    double kilobytes = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kilobytes = std::atof(line + length + 1);
            break;
        }
    std::fclose(status);
    return kilobytes / 1024;
}

// Starts the peak resident size afresh from the present size, so that a
// case's peak is its own and not an earlier case's.
void resetPeakResident()
{
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

// The window on its own X server, with one chart view at a time.
struct Host {
    testsupport::VirtualDisplay screen;
    QApplication* application = nullptr;
    QWidget* window = nullptr;
    vistra::VistraView* view = nullptr;

    static Host& shared()
    {
        static Host* made = nullptr;
        if (made)
            return *made;
        made = new Host();
        setenv("VISTRANE_VULKAN_DEVICE", "llvmpipe", 0);
        if (!made->screen.start(kWidth, kHeight)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::exit(1);
        }
        setenv("DISPLAY", made->screen.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "vistrane_demo_window_bench";
        static char* argv[] = {name, nullptr};
        made->application = new QApplication(argc, argv);
        made->window = new QWidget();
        made->window->setGeometry(0, 0, kWidth, kHeight);
        made->window->show();
        if (!QTest::qWaitForWindowExposed(made->window)) {
            std::fprintf(stderr, "the window did not come up\n");
            std::exit(1);
        }
        return *made;
    }

    // A new chart view over the whole window, drawing.
    vistra::VistraView* freshView()
    {
        delete view;
        view = new vistra::VistraView(window);
        view->setGeometry(0, 0, kWidth, kHeight);
        view->show();
        if (!view->chart() || !metal()) {
            std::fprintf(stderr, "the chart view made no chart\n");
            std::exit(1);
        }
        if (!QTest::qWaitFor([&] { return metal()->hasWindowSurface(); }, 20000))
            std::fprintf(stderr, "the view has no window surface yet\n");
        waitForFrames(3);
        return view;
    }

    NGLOSXMetalView* metal() const { return dynamic_cast<NGLOSXMetalView*>(view->chartView()->hostView()); }
    QWindow* target() const { return view->chartView()->hostWindow(); }
    NGLRenderManager* renderManager() const { return view->chartView()->chart()->chartSettingsRenderManager(); }

    // Until one frame more is on the screen (or five minutes from `start`
    // have passed), turning the event loop.
    void waitForPresent(Clock::time_point start) const
    {
        waitForPresentAfter(metal()->layer()->presentedCount(), start);
    }

    // Until more than `presented` frames are on the screen (or five
    // minutes from `start` have passed), turning the event loop.
    void waitForPresentAfter(uint64_t presented, Clock::time_point start) const
    {
        waitUntil([&] { return metal()->layer()->presentedCount() > presented || secondsSince(start) >= 300; });
    }

    // Until that many frames more were drawn, or the view wants no more
    // (what was changed is on the screen and the view idles).
    void waitForFrames(uint64_t count) const
    {
        const uint64_t wanted = metal()->drawnFrameCount() + count;
        const Clock::time_point start = Clock::now();
        waitUntil([&] {
            return metal()->drawnFrameCount() >= wanted || !metal()->wantsFrame() || secondsSince(start) >= 30;
        });
    }

    // Runs the event loop until done() holds, asleep in between: the
    // presented count moves on the graphics processor's completion thread,
    // which posts no event, so a precise one-millisecond timer wakes the
    // loop to look. A loop that turned processEvents with a time bound
    // would return at once whenever nothing was pending, and spin.
    template <typename Done> static void waitUntil(Done done)
    {
        if (done())
            return;
        QEventLoop loop;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
};

// Points a benchmark makes once and hands to its series by tag.
class FixedSource final : public vistra::VistraSeriesDataSource {
public:
    using Maker = std::function<vistra::VistraPointList(vistra::VistraSeries&)>;
    explicit FixedSource(Maker maker) : m_maker(std::move(maker)) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        const Clock::time_point start = Clock::now();
        vistra::VistraPointList points = m_maker(series);
        makingSeconds += secondsSince(start);
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries& series) override
    {
        return "Series " + std::to_string(series.tag() + 1);
    }

    // The time spent making points: the application's share of updateData.
    double makingSeconds = 0;

private:
    Maker m_maker;
};

// The render manager's transaction tables as sampled once per frame.
struct Occupancy {
    double sum = 0;
    uint64_t peak = 0;
    uint64_t samples = 0;
    uint64_t lastFrame = 0;
    void sample(Host& host)
    {
        const uint64_t frame = host.metal()->drawnFrameCount();
        if (frame == lastFrame)
            return;
        lastFrame = frame;
        NGLRenderManager* manager = host.renderManager();
        const uint64_t entries =
            manager->requestedEntryCount() + manager->mainEntryCount() + manager->workingEntryCount();
        sum += double(entries);
        peak = std::max(peak, entries);
        ++samples;
    }
    void report(benchmark::State& state) const
    {
        state.counters["table_mean"] = samples ? sum / double(samples) : 0;
        state.counters["table_peak"] = double(peak);
    }
};

// Runs the event loop for the streaming time; answers wall seconds, with
// the process' processor seconds and the frames drawn meanwhile.
struct StreamRun {
    double wall = 0, cpu = 0, frames = 0, skipped = 0, presented = 0, changes = 0;
};

// With a probe: counts the frames after which the probed value changed.
// With a loop: runs that loop (which its owner quits) instead of one that
// ends after the streaming time.
StreamRun runStreaming(Host& host, Occupancy& occupancy, const std::function<double()>& probe = nullptr,
                       QEventLoop* until = nullptr)
{
    double last = probe ? probe() : 0;
    uint64_t probedFrame = host.metal()->drawnFrameCount();
    double changes = 0;
    const uint64_t firstFrame = host.metal()->drawnFrameCount();
    const uint64_t firstSkipped = host.metal()->skippedFrameCount();
    const uint64_t firstPresented = host.metal()->layer()->presentedCount();
    const double cpu = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    // The event loop runs as in the application (waiting for events, not
    // spinning); a sampler looks at the tables and the probe 100 times a
    // second and counts each frame once.
    QEventLoop own;
    QEventLoop& loop = until ? *until : own;
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        occupancy.sample(host);
        if (probe && host.metal()->drawnFrameCount() != probedFrame) {
            probedFrame = host.metal()->drawnFrameCount();
            const double now = probe();
            changes += now != last ? 1 : 0;
            last = now;
        }
    });
    if (!until)
        end.start(int(g_streamSeconds * 1000));
    sampler.start(10);
    loop.exec();
    sampler.stop();
    StreamRun run;
    run.wall = secondsSince(start);
    run.cpu = processCpuSeconds() - cpu;
    run.frames = double(host.metal()->drawnFrameCount() - firstFrame);
    run.skipped = double(host.metal()->skippedFrameCount() - firstSkipped);
    run.presented = double(host.metal()->layer()->presentedCount() - firstPresented);
    run.changes = changes;
    return run;
}

void reportStreaming(benchmark::State& state, const StreamRun& run, double spectra, const Occupancy& occupancy)
{
    state.SetIterationTime(run.wall);
    state.counters["cpu_s_per_s"] = run.cpu / run.wall;
    state.counters["fps"] = run.frames / run.wall;
    state.counters["skipped_fps"] = run.skipped / run.wall;
    state.counters["presented_fps"] = run.presented / run.wall;
    state.counters["spectra_per_s"] = spectra / run.wall;
    state.counters["frames_per_update"] = spectra > 0 ? run.frames / spectra : 0;
    state.counters["cpu_ms_per_update"] = spectra > 0 ? 1000 * run.cpu / spectra : 0;
    occupancy.report(state);
}

// Marks the frames that show a streamed update. Each update writes its
// number to this object inside the transaction that carries its points, so
// the render manager applies both in the same frame; the frame's render
// then shows that update. An update whose number was replaced before any
// frame applied it was never shown.
N_DECLARE_CLASSNAME(StreamShownProbe);
N_DEFINE_CLASSNAME(StreamShownProbe);
class StreamShownProbe
    : public NInheritsImplements1<StreamShownProbe, NGLObject, MGLFrameRenderer, StreamShownProbe_className> {
public:
    static constexpr int kUpdateKey = 150;
    bool shouldBeDisplayedNonatomic() override { return true; }
    bool prepareScene(float) override { return false; }
    void renderScene() override
    {
        if (applied >= 0 && onShown)
            onShown(applied);
        applied = -1;
    }
    void setContentScaleForFamily(float) override {}
    void setGUIScaleForFamily(float) override {}
    void setFontScaleForFamily(float) override {}
    bool setValueForProp(NObject* value, int key) override
    {
        if (key != kUpdateKey)
            return NGLObject::setValueForProp(value, key);
        if (NNumber* number = NQueryClass<NNumber>(value))
            applied = number->int64Value();
        return true;
    }
    int64_t applied = -1;
    std::function<void(int64_t)> onShown;
};

// A 512-point spectrum streamed at the given rate as the peers' streaming
// case paces it: update k is due k periods after the start, a timer wakes
// for each, and a timer that wakes after later updates fell due writes the
// newest of them and counts the others as never written (missed_slots). A
// second of warm-up precedes the measured window. Counters, per second of
// the window: updates_written_per_s, updates_shown_per_s, fps (frames
// drawn) and skipped_fps (frames skipped while the graphics processor was
// behind); over the window: missed_slots and updates_never_shown (written
// but replaced before a frame showed them), and their sum dropped_updates.
void BM_StreamLine512(benchmark::State& state)
{
    Host& host = Host::shared();
    constexpr int kPoints = 512;
    const double rate = double(state.range(0));
    for (auto _ : state) {
        vistra::VistraView* view = host.freshView();
        std::shared_ptr<vistra::Vistra> chart = view->chart();
        chart->setStreamingMode(true);
        auto source = std::make_shared<FixedSource>([](vistra::VistraSeries& series) {
            vistra::VistraPointList points;
            std::shared_ptr<vistra::VistraSeries> owner = series.shared_from_this();
            for (int i = 0; i < kPoints; ++i)
                points.push_back(vistra::VistraPoint::create(vistra::VistraPointState::withXYZ(i, 0, 0), owner));
            return points;
        });
        std::shared_ptr<vistra::VistraLineSeries> line = vistra::VistraLineSeries::create();
        line->setDataSource(source);
        chart->addSeries(line);
        chart->updateData();
        NGLRenderManager* manager = host.renderManager();
        NSmartPtr<StreamShownProbe> probe = manager->createGLObject<StreamShownProbe>();
        manager->addRenderer(probe);
        host.waitForFrames(3);

        // Bookkeeping of the measured window: when each update was written
        // and whether a frame showed it.
        std::vector<bool> shown;
        bool inWindow = false;
        probe->onShown = [&](int64_t id) {
            if (id >= 0 && size_t(id) < shown.size())
                shown[size_t(id)] = true;
        };
        const Clock::duration period = std::chrono::nanoseconds(rate > 0 ? int64_t(1e9 / rate) : 0);
        const long warmSlots = long(std::lround(rate));
        const long totalSlots = long(std::lround(g_streamSeconds * rate));
        const Clock::time_point base = Clock::now() + std::chrono::milliseconds(20);
        auto due = [&](long k) { return base + (k + warmSlots) * period; };
        long lastSlot = -warmSlots - 1;
        double missed = 0;
        double spectra = 0;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        auto scheduleFor = [&](long k) {
            const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(due(k) - Clock::now()).count();
            timer.start(wait <= 0 ? 0 : int((wait + 999) / 1000));
        };
        Occupancy occupancy;
        StreamRun run;
        QEventLoop window;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            const long k = long(std::floor(double((now - base).count()) / double(period.count()))) - warmSlots;
            if (k <= lastSlot) { // woke early
                scheduleFor(lastSlot + 1);
                return;
            }
            if (k >= totalSlots) {
                window.quit();
                return;
            }
            if (k >= 0 && !inWindow) {
                inWindow = true;
                lastSlot = std::max(lastSlot, -1L); // warm-up misses are not counted
            }
            if (inWindow)
                missed += double(k - lastSlot - 1);
            lastSlot = k;
            const double phase = double(k) * 0.1;
            int64_t id = -1;
            if (inWindow) {
                id = int64_t(shown.size());
                shown.push_back(false);
                ++spectra;
            }
            {
                vistra::Vistra::Transaction transaction = chart->transaction();
                const auto& points = *line->points();
                for (int i = 0; i < kPoints; ++i)
                    points[size_t(i)]->currentState()->setDoubleY(0.5 + 0.4 * std::sin(0.05 * i + phase));
                chart->streamData();
                manager->addToTransaction(probe, NNumber::numberWithInt64(id), StreamShownProbe::kUpdateKey);
            }
            scheduleFor(k + 1);
        });
        if (rate > 0) {
            // The warm-up, then the measured window (the timer ends it).
            scheduleFor(-warmSlots);
            QEventLoop warmUp;
            QTimer::singleShot(1000 + 20, &warmUp, &QEventLoop::quit);
            warmUp.exec();
            run = runStreaming(host, occupancy, nullptr, &window);
        } else {
            run = runStreaming(host, occupancy);
        }
        timer.stop();
        // The last updates reach the screen.
        host.waitForFrames(3);
        double shownCount = 0;
        for (bool seen : shown)
            shownCount += seen ? 1 : 0;
        reportStreaming(state, run, spectra, occupancy);
        state.counters["updates_written_per_s"] = spectra / run.wall;
        state.counters["updates_shown_per_s"] = shownCount / run.wall;
        state.counters["missed_slots"] = missed;
        state.counters["updates_never_shown"] = spectra - shownCount;
        state.counters["dropped_updates"] = missed + spectra - shownCount;
        manager->removeRenderer(probe);
        probe->onShown = nullptr;
    }
}
BENCHMARK(BM_StreamLine512)->ArgName("hz")->Arg(0)->Arg(30)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Three seconds of a tone sweeping from 200 Hz to 4 kHz over a steady
// 440 Hz, as the demo's synthetic source plays it.
std::vector<float> sweep()
{
    const double rate = double(demo::AudioCapturer::kSampleRate);
    std::vector<float> samples(size_t(rate * 3));
    for (size_t n = 0; n < samples.size(); ++n) {
        const double t = double(n) / rate;
        samples[n] =
            float(0.05 * std::sin(2 * M_PI * (200 * t + 3800 * t * t / 6)) + 0.01 * std::sin(2 * M_PI * 440 * t));
    }
    return samples;
}

void BM_StreamDemo(benchmark::State& state)
{
    Host& host = Host::shared();
    const int64_t type = state.range(0);
    const bool in3D = state.range(1) != 0;
    for (auto _ : state) {
        vistra::VistraView* view = host.freshView();
        demo::ChartServices services = demo::defaultChartServices();
        services.audioCapturer = [] {
            demo::SyntheticAudioInput::Signal signal;
            signal.recording = sweep();
            return std::make_unique<demo::AudioCapturer>(
                std::make_unique<demo::SyntheticAudioInput>(std::move(signal), &demo::AudioClock::system()));
        };
        std::shared_ptr<demo::ChartController> controller = demo::ChartController::create(view->chart(), services);
        controller->setColorScheme(0);
        controller->applyColorScheme();
        controller->setSpectrumCount(80);
        controller->setDrawIn3D(in3D);
        controller->changeChartType(type, 1);
        host.waitForFrames(3);
        // The spectra the chart shows: frames after which the newest value
        // of bin 5 moved.
        const std::shared_ptr<vistra::VistraSeries> last = view->chart()->series().back();
        const size_t probed = type == 28 ? 5 * 80 + 78 : type == 24 && in3D ? 4 * 79 + 78 : 5;
        Occupancy occupancy;
        StreamRun run =
            runStreaming(host, occupancy, [&] { return last->points()->at(probed)->currentState()->doubleY(); });
        reportStreaming(state, run, run.changes, occupancy);
        controller.reset();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
}
BENCHMARK(BM_StreamDemo)
    ->ArgNames({"type", "3D"})
    ->Args({24, 0})
    ->Args({25, 0})
    ->Args({26, 0})
    ->Args({27, 0})
    ->Args({24, 1})
    ->Args({25, 1})
    ->Args({26, 1})
    ->Args({27, 1})
    ->Args({28, 1})
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(1);

// Drags across the middle of the view to and fro, timing each move with
// the frame drawn after it.
void dragFrames(benchmark::State& state, Host& host)
{
    NGLOSXMetalView* metal = host.metal();
    metal->setIsRenderingPaused(true);
    QTest::qWait(50);
    const QPoint middle(kWidth / 2, kHeight / 2);
    QTest::mousePress(host.target(), Qt::LeftButton, Qt::NoModifier, middle);
    metal->drawInMTKView();
    int step = 0;
    const uint64_t pipelines = metal->device() ? metal->device()->pipelineCreationCount() : 0;
    const double cpu = processCpuSeconds();
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        ++step;
        const QPoint at = middle + QPoint(int(120 * std::sin(step * 0.15)), int(40 * std::sin(step * 0.05)));
        QTest::mouseMove(host.target(), at);
        metal->drawInMTKView();
    }
    const double wall = secondsSince(start);
    const double frames = double(state.iterations());
    state.counters["cpu_ms_per_frame"] = 1000 * (processCpuSeconds() - cpu) / frames;
    state.counters["wall_ms_per_frame"] = 1000 * wall / frames;
    // Vulkan pipelines the driver had to make while the frames were timed.
    state.counters["pipelines_made"] =
        double((metal->device() ? metal->device()->pipelineCreationCount() : 0) - pipelines);
    QTest::mouseRelease(host.target(), Qt::LeftButton, Qt::NoModifier, middle);
    metal->setIsRenderingPaused(false);
}

// updateData, then frames back to back until the data's first whole frame
// has been drawn: answers milliseconds, and puts the part updateData took
// (the data source asked, the drawers built) in `updateMs` and the
// resident size in megabytes just after it in `updatedResident`.
double firstFrame(Host& host, const std::shared_ptr<vistra::Vistra>& chart, double* updateMs = nullptr,
                  double* updatedResident = nullptr)
{
    NGLOSXMetalView* metal = host.metal();
    metal->setIsRenderingPaused(true);
    QTest::qWait(50);
    NGLRenderManager* manager = host.renderManager();
    // The frames drawn below present in order as the graphics processor
    // finishes them, some perhaps before the last of them is drawn: the
    // wait is for the last one's present, counted from here.
    NGLMetalStateManager* frames = NGLMetal(manager->stateManager());
    const uint64_t presented = metal->layer()->presentedCount();
    const uint64_t framesBefore = frames->currentFrame();
    const Clock::time_point start = Clock::now();
    chart->updateData();
    if (updateMs)
        *updateMs = 1000 * secondsSince(start);
    if (updatedResident)
        *updatedResident = residentMegabytes();
    // Frames until the changes posted by updateData have all been applied
    // (the transaction tables empty after a frame).
    for (int frame = 0; frame < 100; ++frame) {
        metal->drawInMTKView();
        if (frame >= 1
            && manager->requestedEntryCount() + manager->mainEntryCount() + manager->workingEntryCount() == 0)
            break;
    }
    // Those frames run before the main thread's next turn, so what the
    // chart leaves for that turn (a layout it defers) and the graphics
    // processor's work still under way come later: the view then draws as
    // it would, and the data is shown once the frame after which the
    // tables were empty is on the screen.
    const uint64_t framesDrawn = std::max<uint64_t>(frames->currentFrame() - framesBefore, 1);
    metal->setIsRenderingPaused(false);
    host.waitForPresentAfter(presented + framesDrawn - 1, start);
    return 1000 * secondsSince(start);
}

// One frame more with nothing changed, until it is on the screen:
// answers milliseconds.
double redraw(Host& host)
{
    const Clock::time_point start = Clock::now();
    host.renderManager()->setNeedsRender(true);
    host.waitForPresent(start);
    return 1000 * secondsSince(start);
}

void BM_PanLine(benchmark::State& state)
{
    Host& host = Host::shared();
    const int64_t count = state.range(0);
    vistra::VistraView* view = host.freshView();
    std::shared_ptr<vistra::Vistra> chart = view->chart();
    resetPeakResident();
    double pointsResident = 0;
    auto source = std::make_shared<FixedSource>([count, &pointsResident](vistra::VistraSeries& series) {
        vistra::VistraPointList points;
        points.reserve(size_t(count));
        std::shared_ptr<vistra::VistraSeries> owner = series.shared_from_this();
        for (int64_t i = 0; i < count; ++i) {
            const double x = double(i) / double(count);
            points.push_back(vistra::VistraPoint::create(
                vistra::VistraPointState::withXYZ(x, std::sin(40 * x) + 0.3 * std::sin(900 * x), 0), owner));
        }
        pointsResident = residentMegabytes();
        return points;
    });
    std::shared_ptr<vistra::VistraLineSeries> line = vistra::VistraLineSeries::create();
    line->setDataSource(source);
    chart->addSeries(line);
    double updateMs = 0, updatedResident = 0;
    state.counters["first_frame_ms"] = firstFrame(host, chart, &updateMs, &updatedResident);
    state.counters["update_data_ms"] = updateMs;
    state.counters["points_made_ms"] = 1000 * source->makingSeconds;
    state.counters["peak_rss_mb"] = residentMegabytes("VmHWM");
    state.counters["rss_points_mb"] = pointsResident;
    state.counters["rss_updated_mb"] = updatedResident;
    state.counters["rss_drawn_mb"] = residentMegabytes();
    state.counters["redraw_ms"] = redraw(host);
    chart->setZoom(4);
    host.waitForFrames(3);
    dragFrames(state, host);
    state.counters["peak_rss_panned_mb"] = residentMegabytes("VmHWM");
}
BENCHMARK(BM_PanLine)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
// The long line's frames may be fast enough that a minimum time would enter
// the case again (building the chart anew each time, so that first_frame_ms
// and the peak memory would be the last build's): its frames are counted.
BENCHMARK(BM_PanLine)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_RotateSurface(benchmark::State& state)
{
    Host& host = Host::shared();
    const int64_t n = state.range(0);
    vistra::VistraView* view = host.freshView();
    std::shared_ptr<vistra::Vistra> chart = view->chart();
    chart->setDrawIn3D(true);
    auto source = std::make_shared<FixedSource>([n](vistra::VistraSeries& series) {
        vistra::VistraPointList points;
        points.reserve(size_t(n * n));
        std::shared_ptr<vistra::VistraSeries> owner = series.shared_from_this();
        for (int64_t i = 0; i < n; ++i)
            for (int64_t j = 0; j < n; ++j) {
                const double x = 2 * M_PI * double(i) / double(n - 1);
                const double z = 2 * M_PI * double(j) / double(n - 1);
                points.push_back(vistra::VistraPoint::create(
                    vistra::VistraPointState::withXYZ(x, std::sin(x) * std::cos(z), z), owner));
            }
        return points;
    });
    std::shared_ptr<vistra::VistraSurfaceSeries> surface = vistra::VistraSurfaceSeries::create();
    // A surface has no look of its own: without a brush it draws nothing.
    surface->setBrush(vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0.2, 0.5, 0.9)));
    surface->setDataSource(source);
    chart->addSeries(surface);
    state.counters["first_frame_ms"] = firstFrame(host, chart);
    host.waitForFrames(3);
    dragFrames(state, host);
}
BENCHMARK(BM_RotateSurface)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_RotateColumns(benchmark::State& state)
{
    Host& host = Host::shared();
    const int64_t n = state.range(0);
    vistra::VistraView* view = host.freshView();
    std::shared_ptr<vistra::Vistra> chart = view->chart();
    chart->setDrawIn3D(true);
    auto source = std::make_shared<FixedSource>([n](vistra::VistraSeries& series) {
        vistra::VistraPointList points;
        std::shared_ptr<vistra::VistraSeries> owner = series.shared_from_this();
        const int64_t z = series.tag();
        for (int64_t x = 0; x < n; ++x)
            points.push_back(vistra::VistraPoint::create(
                vistra::VistraPointState::alignedToXZ(x, 10 + 8 * std::sin(0.3 * double(x) + 0.7 * double(z)), z),
                owner));
        return points;
    });
    for (int64_t k = 0; k < n; ++k) {
        std::shared_ptr<vistra::VistraColumnSeries> series = vistra::VistraColumnSeries::create();
        series->setDataSource(source);
        series->setTag(k);
        chart->addSeries(series);
    }
    // The demo's Column chart: columns of four sides, not smoothed.
    std::shared_ptr<vistra::VistraColumnSeriesSettings> settings = vistra::VistraColumnSeriesSettings::create();
    settings->setCylindersResolution(4);
    settings->setShouldSmoothCylinders(false);
    chart->addSeriesSettings(settings);
    state.counters["first_frame_ms"] = firstFrame(host, chart);
    host.waitForFrames(3);
    dragFrames(state, host);
}
BENCHMARK(BM_RotateColumns)->Arg(10)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--stream-seconds=", 17) == 0)
            g_streamSeconds = std::atof(argv[i] + 17);
        else
            arguments.push_back(argv[i]);
    }
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
