// The host view's frame pacing: the pacer on a fake clock, and the view
// drawing no faster than its display refreshes with nothing changing,
// however often the window system hands it an update.
#include <QTest>

#include <chrono>
#include <cmath>
#include <limits>

#include "HostViewSupport.h"
#include "NGLFramePacer.h"

using namespace hostview;

namespace framepacer {

// Frames a view asking every millisecond for one second would run.
int framesInOneSecond(NGLFramePacer& pacer)
{
    int frames = 0;
    for (int ms = 0; ms < 1000; ++ms) {
        double now = ms / 1000.0;
        if (pacer.secondsUntilNextFrame(now) == 0) {
            pacer.frameDidRun(now);
            ++frames;
        }
    }
    return frames;
}

TEST(FramePacerTest, RunsOneFramePerRefreshAndSixtyWhenTheDisplayTellsNoRate)
{
    struct Row {
        double rate;
        int frames;
    };
    const Row rows[] = {
        {60, 60},
        {144, 144},
        {30, 30},
        {0, 60},
        {-5, 60},
        {std::numeric_limits<double>::quiet_NaN(), 60},
        {std::numeric_limits<double>::infinity(), 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        NGLFramePacer pacer;
        pacer.setRefreshRate(row.rate);
        EXPECT_EQ(framesInOneSecond(pacer), row.frames);
    }
}

TEST(FramePacerTest, WaitsForTheNextRefreshOfItsGridAndDoesNotCatchUp)
{
    NGLFramePacer pacer;
    const double period = 1.0 / 60.0;
    EXPECT_EQ(pacer.secondsUntilNextFrame(5.0), 0);
    pacer.frameDidRun(5.0);
    EXPECT_NEAR(pacer.secondsUntilNextFrame(5.004), period - 0.004, 1e-9);
    EXPECT_NEAR(pacer.secondsUntilNextFrame(5.0), period, 1e-9);

    // Late by some refreshes: one frame now, the next at the grid's next
    // refresh, not one for each refresh missed.
    EXPECT_EQ(pacer.secondsUntilNextFrame(5.51), 0);
    pacer.frameDidRun(5.51);
    EXPECT_NEAR(pacer.secondsUntilNextFrame(5.51), 5.0 + 31 * period - 5.51, 1e-9);

    // A late frame keeps the grid: the next may follow sooner than a whole
    // period after it, but never two in one refresh.
    pacer.frameDidRun(5.0 + 31 * period + 0.01);
    EXPECT_NEAR(pacer.secondsUntilNextFrame(5.0 + 31 * period + 0.01), period - 0.01, 1e-9);

    // A clock that went back starts a new grid.
    pacer.frameDidRun(1.0);
    EXPECT_NEAR(pacer.secondsUntilNextFrame(1.0), period, 1e-9);
    pacer.reset();
    EXPECT_EQ(pacer.secondsUntilNextFrame(1.0), 0);
}

class HostViewPacingTest : public HostViewTest {};

// With the pacing's clock held still, updates keep coming from Qt but no
// refresh passes: the view draws its first frame and no other, although
// one is wanted, until the clock moves, and then one, however far it moved.
TEST_F(HostViewPacingTest, AViewDrawsNoSecondFrameBeforeTheNextRefreshOfItsClock)
{
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    double now = 100.0;
    view.setFrameClock([&] { return now; });
    showAndWaitForFrames(&view, 1);
    view.renderManager()->setNeedsRender(true);
    uint64_t frames = view.drawnFrameCount();
    QTest::qWait(300);
    EXPECT_EQ(view.drawnFrameCount(), frames);

    now += 10.0 / view.refreshRate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.drawnFrameCount() > frames; }, 5000));
    QTest::qWait(150);
    EXPECT_EQ(view.drawnFrameCount(), frames + 1);
}

// On the steady clock: over a real interval with nothing changing, no more
// frames than refreshes (a bound that a loaded machine only makes looser).
TEST_F(HostViewPacingTest, AnIdleViewDrawsAtMostOneFramePerRefresh)
{
    using Clock = std::chrono::steady_clock;
    NGLOSXMetalView view(QRect(40, 40, 120, 90));
    showAndWaitForFrames(&view, 1);
    double rate = view.refreshRate();
    ASSERT_GT(rate, 0);
    ASSERT_LE(rate, 1000);
    uint64_t first = view.drawnFrameCount();
    Clock::time_point start = Clock::now();
    QTest::qWait(500);
    uint64_t frames = view.drawnFrameCount() - first;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LE(double(frames), seconds * rate + 2) << frames << " frames in " << seconds << " s at " << rate << " Hz";
}

} // namespace framepacer
