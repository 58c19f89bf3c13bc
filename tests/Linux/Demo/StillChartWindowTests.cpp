// The demo window's frames with a chart at rest and in motion, read from
// what the process does: a still chart lets the main thread sleep (no
// display update, no frame, only the odd wakeup, counted as the thread's
// voluntary context switches in /proc), and a transition or a stream wakes
// the view again, its frames paced to the display and reaching the screen.
// Each test watches the event loop for whole seconds (the still window
// below, a transition or the time axis' playback from start to end, half a
// second of quiet before each measure), so a test takes 4-10 s in a normal
// build and up to about 12 s under the sanitizers: the time is what they
// measure, not work they could skip.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "MainController.h"
#include "NGLOSXMetalView.h"
#include "Vistra.h"
#include "VistraTimeAxis.h"
#include "VistraView.h"
#include "VistraViewProto.h"

namespace stillchartwindowtests {

// How long a chart may take to come to rest, or a spectrum to arrive, on a
// machine whose processors are shared with many other programs (in the
// sanitizer build, with the pipeline cache still empty, a frame may take
// seconds). Each wait ends as soon as what it waits for is there.
constexpr int kSettleLimitMs = 120000;
constexpr int kSpectrumWaitMs = 60000;
// The window the tests measure over.
constexpr int kMeasureMs = 2000;
// The wakeups a still chart's main thread may have over that window: the
// measuring loop's own timer and what the window system sends now and
// then. A view that keeps running frames wakes it about twice a refresh,
// some 240 times.
constexpr uint64_t kStillWakeupLimit = 20;

// How often the calling thread went to sleep (in poll, on a lock) and was
// woken again: the voluntary context switches of its /proc entry.
uint64_t voluntarySwitchesOfThisThread()
{
    const std::string path = "/proc/self/task/" + std::to_string(long(syscall(SYS_gettid))) + "/status";
    std::ifstream status(path);
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stoull(line.substr(line.find(':') + 1));
    ADD_FAILURE() << "no voluntary_ctxt_switches in " << path;
    return 0;
}

// Qt's event loop, sleeping between events, for that long (QTest::qWait
// would wake every ten milliseconds itself).
void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// What the main thread and the chart's view did over a stretch of the
// event loop.
struct Activity {
    uint64_t wakeups = 0;
    uint64_t displayUpdates = 0;
    uint64_t frames = 0;
    double seconds = 0;
};

std::ostream& operator<<(std::ostream& out, const Activity& activity)
{
    return out << activity.wakeups << " wakeups, " << activity.displayUpdates << " display updates and "
               << activity.frames << " frames in " << activity.seconds << " s";
}

using demotest::screenPixelsOf;

class StillChartWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 900, 650, m_view));
        m_host = dynamic_cast<NGLOSXMetalView*>(m_view->chartView()->hostWindow());
        ASSERT_TRUE(m_host) << "the chart view's inner window is not the Metal host view";
    }

    // Runs the event loop for that long, in one piece, and answers what
    // happened.
    Activity measure(int milliseconds)
    {
        return measureUntil([](const Activity&) { return false; }, milliseconds, milliseconds);
    }

    // Runs the event loop in slices (a tenth of a second unless given)
    // until `done` holds after one, or for `limitMs`, and answers what
    // happened.
    template <class Done> Activity measureUntil(Done done, int limitMs, int sliceMs = 100)
    {
        QElapsedTimer timer;
        timer.start();
        Activity activity;
        const uint64_t wakeups = voluntarySwitchesOfThisThread();
        const uint64_t updates = m_host->displayUpdateCount();
        const uint64_t frames = m_host->drawnFrameCount();
        auto read = [&] {
            activity.wakeups = voluntarySwitchesOfThisThread() - wakeups;
            activity.displayUpdates = m_host->displayUpdateCount() - updates;
            activity.frames = m_host->drawnFrameCount() - frames;
            activity.seconds = double(timer.nsecsElapsed()) / 1e9;
        };
        for (qint64 left = limitMs; left > 0; left = limitMs - timer.elapsed()) {
            runEventLoopFor(int(std::min<qint64>(left, sliceMs)));
            read();
            if (done(activity))
                break;
        }
        read();
        return activity;
    }

    // Waits until the view wants no frame and half a second passes
    // without a display update: the chart's transitions are over and its
    // view asks for no more frames. `total` (when given) gets what
    // happened until then.
    bool settle(Activity* total = nullptr)
    {
        uint64_t updates = 0;
        QElapsedTimer quiet;
        quiet.start();
        const Activity activity = measureUntil(
            [&](const Activity& now) {
                if (now.displayUpdates != updates) {
                    updates = now.displayUpdates;
                    quiet.restart();
                }
                return quiet.elapsed() >= 500 && !m_host->wantsFrame();
            },
            kSettleLimitMs);
        if (total)
            *total = activity;
        return quiet.elapsed() >= 500 && !m_host->wantsFrame();
    }

    NGLOSXMetalView* m_host = nullptr;
};

// The Column chart shown and left alone: once its opening transition is
// over, its view asks for no display update, draws no frame, and the main
// thread sleeps in the event loop.
TEST_F(StillChartWindowTest, AStillChartLetsTheMainThreadSleep)
{
    EXPECT_TRUE(settle()) << "the view still asks for frames after " << kSettleLimitMs << " ms";
    const Activity still = measure(kMeasureMs);
    EXPECT_EQ(still.displayUpdates, 0u) << still;
    EXPECT_EQ(still.frames, 0u) << still;
    EXPECT_LE(still.wakeups, kStillWakeupLimit) << still;
}

// A still chart wakes for a transition (the 2D chart turning into the 3D
// one): frames run until it is over (its first, one at its end and the
// idle one after it at least), no more than one per refresh of the
// display, the screen shows the new picture, and the view goes still again.
TEST_F(StillChartWindowTest, ATransitionWakesTheViewAndItsFramesReachTheScreen)
{
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    auto* button3D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button3D"));
    ASSERT_TRUE(button2D && button3D);
    button2D->click();
    ASSERT_TRUE(settle()) << "the 2D chart never came to rest";
    const QImage flat = screenPixelsOf(m_view);

    button3D->click();
    Activity turning;
    EXPECT_TRUE(settle(&turning)) << "the 3D chart never came to rest: " << turning;
    EXPECT_GE(turning.frames, 3u) << turning;
    EXPECT_LE(double(turning.frames), turning.seconds * m_host->refreshRate() + 2) << turning;
    const QImage deep = screenPixelsOf(m_view);
    EXPECT_GT(demotest::changedShare(flat, deep), 0.05) << "the screen still shows the 2D chart";

    const Activity still = measure(kMeasureMs);
    EXPECT_EQ(still.frames, 0u) << still;
    EXPECT_LE(still.wakeups, kStillWakeupLimit) << still;
}

// A streaming chart keeps getting frames as its spectra arrive (however
// slowly the processor draws them), no more than one per refresh, and the
// screen follows them; back on a chart that does not stream, the capture
// has stopped and the view goes still.
TEST_F(StillChartWindowTest, AStreamingChartGetsFramesAndTheChartAfterItSleepsAgain)
{
    m_controller->switchTabs(2);
    ASSERT_GE(m_controller->typeOnShow(), 24);
    ASSERT_TRUE(QTest::qWaitFor([&] { return valueSum() > 0; }, kSpectrumWaitMs)) << "no spectrum reached the chart";
    const QImage before = screenPixelsOf(m_view);
    const Activity streaming =
        measureUntil([](const Activity& now) { return now.frames >= 6 && now.seconds >= 1; }, kSettleLimitMs);
    EXPECT_GE(streaming.frames, 6u) << streaming;
    EXPECT_LE(double(streaming.frames), streaming.seconds * m_host->refreshRate() + 2) << streaming;
    EXPECT_GT(demotest::changedShare(before, screenPixelsOf(m_view)), 0.001) << "the screen does not follow the stream";

    m_controller->switchTabs(0);
    EXPECT_TRUE(settle()) << "the view still asks for frames after the stream stopped";
    const Activity still = measure(kMeasureMs);
    EXPECT_EQ(still.frames, 0u) << still;
    EXPECT_LE(still.wakeups, kStillWakeupLimit) << still;
}

// The Bubble chart's time axis plays from its first year to its last on a
// view that was still: the handle's animation wakes the view, the end of
// each step (reported through the main thread's queue) starts the next,
// the bubbles move on the screen, and the view goes still at the last year.
TEST_F(StillChartWindowTest, TheTimeAxisPlaysToItsLastYearFromAStillChart)
{
    auto* button2D = m_controller->window()->findChild<QToolButton*>(QStringLiteral("button2D"));
    ASSERT_TRUE(button2D);
    button2D->click();
    ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*m_controller, "Bubble"));
    std::shared_ptr<vistra::VistraTimeAxis> axis = m_view->chart()->timeAxis();
    ASSERT_TRUE(axis);
    axis->goToFirstTick();
    ASSERT_TRUE(settle()) << "the Bubble chart never came to rest";
    const int64_t first = axis->currentIndex();
    const QImage before = screenPixelsOf(m_view);

    axis->play();
    EXPECT_TRUE(axis->playing());
    // Playback stops by itself only at the last tick.
    const uint64_t frames = m_host->drawnFrameCount();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !axis->playing(); }, kSettleLimitMs))
        << "still playing at year index " << axis->currentIndex();
    EXPECT_GT(axis->currentIndex(), first);
    EXPECT_GT(m_host->drawnFrameCount(), frames + 3);
    EXPECT_TRUE(settle()) << "the view still asks for frames after the playback";
    EXPECT_GT(demotest::changedShare(before, screenPixelsOf(m_view)), 0.001)
        << "the bubbles did not move on the screen";
    const Activity still = measure(kMeasureMs);
    EXPECT_EQ(still.frames, 0u) << still;
    EXPECT_LE(still.wakeups, kStillWakeupLimit) << still;
}

} // namespace stillchartwindowtests
