// The process's memory while each streaming chart runs in the window on
// the synthetic audio source: it must stay flat. A user would watch it for
// a minute; a minute of each type in 2D and 3D would hold the suite for ten,
// so each run measures the memory held each second over a shorter stretch
// after the first spectra and takes the median slope between the seconds.
// A leak of the size seen once (megabytes a second) shows plainly in that
// slope, while the growth of caches that fill once and then stay shows in
// the first seconds, which the samples leave out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTest>

#include <malloc.h>

#include <algorithm>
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
constexpr int kSampleEveryMs = 100;
// Growth allowed, in megabytes a second: far below the leak once seen in
// 2D (4.5 a second on an idle machine, 0.5 on a loaded one), above the
// allocator's noise on a machine whose processors are shared (up to 0.1).
constexpr double kAllowedSlope = 0.2;

using demotest::residentMegabytes;

// The median of the slopes between every two samples taken one a second.
// A leak raises them all; memory that is taken for a moment and given back
// (a burst of the allocator, a cache refilled) raises only the pairs about
// it, which a least-squares line would follow.
double slopePerSecond(const std::vector<double>& samples)
{
    std::vector<double> slopes;
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j)
            slopes.push_back((samples[j] - samples[i]) / double(j - i));
    if (slopes.empty())
        return 0;
    const auto middle = slopes.begin() + std::ptrdiff_t(slopes.size() / 2);
    std::nth_element(slopes.begin(), middle, slopes.end());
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
    for (int second = 0; second <= kSampledSeconds; ++second) {
        double least = heldMegabytes();
        while (timer.elapsed() < (second + 1) * 1000) {
            QTest::qWait(kSampleEveryMs);
            least = std::min(least, heldMegabytes());
        }
        samples.push_back(least);
    }
    EXPECT_LT(slopePerSecond(samples), kAllowedSlope) << "least megabytes held each second:" << listed(samples);
}

INSTANTIATE_TEST_SUITE_P(EveryStreamingType, StreamingMemoryWindowTest,
                         ::testing::Values(StreamingCase{24, false}, StreamingCase{24, true}, StreamingCase{25, false},
                                           StreamingCase{25, true}, StreamingCase{26, false}, StreamingCase{26, true},
                                           StreamingCase{27, false}, StreamingCase{27, true}, StreamingCase{28, true}),
                         [](const ::testing::TestParamInfo<StreamingCase>& info) {
                             return "Type" + std::to_string(info.param.type) + (info.param.in3D ? "In3D" : "In2D");
                         });

} // namespace streamingmemorywindowtests
