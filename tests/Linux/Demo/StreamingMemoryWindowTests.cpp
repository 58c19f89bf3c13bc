// The process's memory while each streaming chart runs in the window on
// the synthetic audio source: it must stay flat. A user would watch it for
// a minute; a minute of each type in 2D and 3D would hold the suite for ten,
// so each run measures the memory held each second over a shorter stretch
// after the first spectra and judges how it rises from second to second.
// A leak of the size seen once (megabytes a second) shows plainly there,
// while the growth of caches that fill once and then stay shows in the
// first seconds, which the samples leave out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "MainController.h"
#include "Vistra.h"
#include "VistraView.h"

namespace streamingmemorywindowtests {

constexpr int kSpectrumWaitMs = 60000;
// Seconds of streaming before the samples are taken, and of sampling.
constexpr int kWarmUpSeconds = 8;
constexpr int kSampledSeconds = 10;
// Seconds sampled after those judged, which only lower the least memory
// held from each judged second on: on a loaded machine the work of the last
// judged seconds may still wait for the processor, its memory held, when
// the judged stretch ends, and give it back a few seconds later.
constexpr int kSettleSeconds = 4;
constexpr int kSampleEveryMs = 100;
// Growth allowed, in megabytes a second: far below the leak once seen in
// 2D (4.5 a second on an idle machine, 0.5 on a loaded one), above the
// allocator's noise on a machine whose processors are shared (up to 0.1).
constexpr double kAllowedSlope = 0.2;

using demotest::residentMegabytes;

// How fast the memory held rises, in megabytes a second, from one sample a
// second. A leak never gives its memory back and takes more every second;
// what the process takes for a while and gives back (frames in flight that
// pile up behind a slow processor and drain) and what it takes once and
// keeps (the allocator reaching a new high point, a block it maps) do
// neither. So each second counts the least memory held from that second
// on, which only a leak keeps raising, and the rate is the median of that
// floor's rises from each second to the next: a leak raises it in every
// second (or every other, for one that takes its memory in bursts), a step
// in one. Only the first `judged` samples are judged; those after them
// only lower the floor.
double risePerSecond(const std::vector<double>& samples, size_t judged)
{
    judged = std::min(judged, samples.size());
    if (judged < 2)
        return 0;
    std::vector<double> floor(samples);
    for (size_t i = floor.size() - 1; i-- > 0;)
        floor[i] = std::min(floor[i], floor[i + 1]);
    std::vector<double> rises;
    for (size_t i = 1; i < judged; ++i)
        rises.push_back(floor[i] - floor[i - 1]);
    const auto middle = rises.begin() + std::ptrdiff_t(rises.size() / 2);
    std::nth_element(rises.begin(), middle, rises.end());
    return *middle;
}

// The resident size less the memory the allocator holds free for later
// requests: freed blocks stay resident until the free space at the top of a
// heap passes the trim threshold, so the resident size alone moves up and
// down by megabytes as a chart's updates come and go. What a leak takes,
// from the heap or mapped apart from it (the driver's shader code), stays.
double heldMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return residentMegabytes() - double(info.fordblks) / (1024.0 * 1024.0);
}

std::string listed(const std::vector<double>& samples)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(1);
    for (double sample : samples)
        text << ' ' << sample;
    return text.str();
}

struct StreamingCase {
    int64_t type;
    bool in3D;
};

class StreamingMemoryWindowTest : public demotest::ViewWindowTest, public ::testing::WithParamInterface<StreamingCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 1024, 768, m_view));
    }
};

TEST_P(StreamingMemoryWindowTest, MemoryStaysFlatWhileStreaming)
{
    const StreamingCase c = GetParam();
    m_controller->switchTabs(int(demo::tabOfType(c.type)));
    ASSERT_NO_FATAL_FAILURE(demotest::chooseType(*m_controller, c.type));
    demotest::clickDimension(*m_controller, c.in3D);
    ASSERT_EQ(m_view->chart()->drawIn3D(), c.in3D);
    ASSERT_TRUE(QTest::qWaitFor([&] { return valueSum() > 0; }, kSpectrumWaitMs)) << "no spectrum reached the chart";

    QTest::qWait(kWarmUpSeconds * 1000);
    std::vector<double> samples;
    QElapsedTimer timer;
    timer.start();
    // Each second's least: what a frame or an update takes for a moment
    // (the driver maps some of its working memory apart from the heap and
    // lets it go) is not held.
    for (int second = 0; second <= kSampledSeconds + kSettleSeconds; ++second) {
        double least = heldMegabytes();
        while (timer.elapsed() < (second + 1) * 1000) {
            QTest::qWait(kSampleEveryMs);
            least = std::min(least, heldMegabytes());
        }
        samples.push_back(least);
    }
    EXPECT_LT(risePerSecond(samples, kSampledSeconds + 1), kAllowedSlope)
        << "least megabytes held each second:" << listed(samples);
}

// The judgement on series of the shapes met: leaks, once steady and once in
// bursts, against a step and a hump of frames in flight on a flat line, each
// with a sampling noise of 0.1 MB, and a 3D chart's frames in flight on a
// loaded machine, seen once.
TEST(StreamingMemoryJudgement, LeaksRiseEverySecondStepsAndHumpsDoNot)
{
    const double noise[] = {0.05, -0.05, 0.1, 0, -0.1, 0.05, 0, -0.05, 0.1, -0.1, 0, 0.05, -0.05, 0.1, 0};
    static_assert(std::size(noise) == kSampledSeconds + kSettleSeconds + 1);
    // Least megabytes held each second while the 3D column chart streamed
    // on a machine loaded far beyond its processors: the memory held moves
    // in steps of about 8 MB as its work waits for the processor and is
    // done, and the judged stretch, seen so once, ended three steps up. The
    // four seconds after it are levels the same chart came back to within
    // seconds over a minute of the same load.
    const double loaded3D[] = {402.1, 389.1, 397.4, 398.9, 420.8, 404.8, 402.4, 402.4,
                               410.7, 413.0, 420.8, 403.2, 411.1, 395.0, 403.2};
    static_assert(std::size(loaded3D) == std::size(noise));
    struct Case {
        const char* name;
        std::function<double(int)> held; // megabytes at second s
        bool leaks;
    };
    const Case cases[] = {
        {"flat", [](int) { return 300.0; }, false},
        {"steady leak, loaded machine", [](int s) { return 300 + 0.5 * s; }, true},
        {"steady leak a little above the allowed rate", [](int s) { return 300 + 0.3 * s; }, true},
        {"a leak taking 1 MB every other second", [](int s) { return 300.0 + (s / 2); }, true},
        {"one step of 2.2 MB", [](int s) { return s < 7 ? 300 : 302.2; }, false},
        {"a hump of 3.7 MB that falls back by 2",
         [](int s) {
             return 300 + (s < 3 ? 0 : s < 6 ? 1.25 * (s - 2) : s < 8 ? 3.7 : 1.7);
         },
         false},
        {"frames in flight of a 3D chart on a loaded machine", [&](int s) { return loaded3D[s] - noise[s]; }, false},
    };
    for (const Case& c : cases) {
        std::vector<double> samples;
        for (int second = 0; second <= kSampledSeconds + kSettleSeconds; ++second)
            samples.push_back(c.held(second) + noise[second]);
        EXPECT_EQ(risePerSecond(samples, kSampledSeconds + 1) >= kAllowedSlope, c.leaks)
            << c.name << ":" << listed(samples);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStreamingType, StreamingMemoryWindowTest,
                         ::testing::Values(StreamingCase{24, false}, StreamingCase{24, true}, StreamingCase{25, false},
                                           StreamingCase{25, true}, StreamingCase{26, false}, StreamingCase{26, true},
                                           StreamingCase{27, false}, StreamingCase{27, true}, StreamingCase{28, true}),
                         [](const ::testing::TestParamInfo<StreamingCase>& info) {
                             return "Type" + std::to_string(info.param.type) + (info.param.in3D ? "In3D" : "In2D");
                         });

} // namespace streamingmemorywindowtests
