// Streaming from other threads through the public chart: a batch of state
// changes and its streamData made inside a transaction on another thread
// reach the core on the main thread, after the batch; the transactions of
// two threads take turns, and those of one thread nest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "VistraCartesianSystem.h"
#include "VistraPointState.h"
#include "VistraTestSupport.h"
#include "VistraValueAxis.h"

namespace threadedstreamtests {

using vistra::VistraPointState;

// The points of one series, the states the producer writes and the data
// source that hands them to the chart.
struct StreamedSeries : vistra::VistraSeriesDataSource {
    explicit StreamedSeries(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<VistraPointState> state = VistraPointState::alignedToX(int64_t(i), 0.0);
            states.push_back(state);
            points.push_back(vistra::VistraPoint::create(state, nullptr));
        }
    }
    // Data sources are held weakly: the test keeps this one.
    static std::shared_ptr<StreamedSeries> make(size_t count)
    {
        auto made = std::make_shared<StreamedSeries>(count);
        made->series->setDataSource(made);
        return made;
    }
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return std::nullopt; }
    void write(double y)
    {
        for (const std::shared_ptr<VistraPointState>& state : states)
            state->setDoubleY(y);
    }
    std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
    std::vector<std::shared_ptr<VistraPointState>> states;
    vistra::VistraPointList points;
};

// The y axis' data source: the road asks it on every streamData, so it
// records the thread and the first state's value the road saw.
struct RoadWitness : vistra::VistraValueAxisDataSource {
    explicit RoadWitness(const StreamedSeries& watched) : watched(watched) {}
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++runs;
        if (!NMainThreadDispatcher::isMainThread())
            ++offMainThread;
        seen = watched.states.front()->doubleY();
        return 0.0;
    }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return 1000.0; }
    const StreamedSeries& watched;
    std::mutex mutex;
    int runs = 0;
    int offMainThread = 0;
    double seen = -1;
};

// Runs the main thread's queue and draws frames, as a view's event loop
// does, until the producers are done, then until nothing is left.
void pumpUntil(const std::atomic<int>& running, NGLRenderManager* manager)
{
    while (running.load() > 0) {
        NMainThreadDispatcher::shared().runPending();
        manager->renderFrame();
        std::this_thread::yield();
    }
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->renderFrame();
}

TEST(ThreadedStream, ABatchFromAnotherThreadReachesTheCoreOnTheMainThreadAfterTheBatch)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<StreamedSeries> kept = StreamedSeries::make(32);
    StreamedSeries& streamed = *kept;
    chart->addSeries(streamed.series);
    auto witness = std::make_shared<RoadWitness>(streamed);
    chart->cartesianSystem()->yAxis()->setDataSource(witness);
    chart->setStreamingMode(true);
    chart->updateData();
    witness->runs = 0;

    constexpr int kBatches = 60;
    std::atomic<int> running{1};
    std::thread producer([&] {
        for (int batch = 1; batch <= kBatches; ++batch) {
            auto transaction = chart->transaction();
            streamed.write(double(batch));
            chart->streamData();
        }
        running = 0;
    });
    pumpUntil(running, ground.manager);
    producer.join();

    EXPECT_GE(witness->runs, 1);
    EXPECT_EQ(witness->offMainThread, 0);
    EXPECT_EQ(witness->seen, double(kBatches));
    EXPECT_EQ(vistratest::coreYs(vistra::SeriesAccess::series3D(*streamed.series)).back(), double(kBatches));
    EXPECT_FALSE(ground.manager->inTransaction());
}

TEST(ThreadedStream, TwoProducersTakeTurnsWithTheirBatches)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<StreamedSeries> keptFirst = StreamedSeries::make(48), keptSecond = StreamedSeries::make(48);
    StreamedSeries &first = *keptFirst, &second = *keptSecond;
    chart->addSeries(first.series);
    chart->addSeries(second.series);
    chart->setStreamingMode(true);
    chart->updateData();

    constexpr int kBatches = 150;
    std::atomic<int> inside{0}, overlaps{0}, running{2};
    auto produce = [&](StreamedSeries& streamed, double base) {
        for (int batch = 1; batch <= kBatches; ++batch) {
            auto transaction = chart->transaction();
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            // Nested on the same thread: counted, the bracket stays open.
            chart->beginTransaction();
            streamed.write(base + batch);
            chart->endTransaction();
            EXPECT_TRUE(ground.manager->inTransaction());
            chart->streamData();
            inside.fetch_sub(1);
        }
        --running;
    };
    std::thread a(produce, std::ref(first), 0.0);
    std::thread b(produce, std::ref(second), 1000.0);
    pumpUntil(running, ground.manager);
    a.join();
    b.join();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(vistratest::coreYs(vistra::SeriesAccess::series3D(*first.series)).back(), double(kBatches));
    EXPECT_EQ(vistratest::coreYs(vistra::SeriesAccess::series3D(*second.series)).back(), 1000.0 + kBatches);
    EXPECT_FALSE(ground.manager->inTransaction());
}

TEST(ThreadedStream, ABeginOnAnotherThreadWaitsForTheHoldersOutermostEnd)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    chart->beginTransaction();
    chart->beginTransaction();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        chart->beginTransaction();
        entered = true;
        chart->endTransaction();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    chart->endTransaction();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(ground.manager->inTransaction());
    chart->endTransaction();
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(ground.manager->inTransaction());
}

// A guard of another thread that outlives every other hold on its chart
// (the view closed meanwhile) ends its transaction there, but the chart
// goes on the main thread, like everything the chart made: until the main
// thread runs its queue the chart is still there.
TEST(ThreadedStream, AChartWhoseLastHoldIsAnotherThreadsGuardGoesOnTheMainThread)
{
    std::weak_ptr<vistra::Vistra> weak;
    std::thread producer;
    std::atomic<bool> opened{false}, released{false};
    {
        vistratest::RecordingChart ground;
        std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
        weak = chart;
        producer = std::thread([&opened, &released, guarded = chart]() mutable {
            {
                vistra::Vistra::Transaction transaction = guarded->transaction();
                guarded.reset();
                opened = true;
                while (!released)
                    std::this_thread::yield();
            }
        });
        while (!opened)
            std::this_thread::yield();
    }
    released = true;
    producer.join();
    EXPECT_FALSE(weak.expired()) << "the chart went on the producer's thread";
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_TRUE(weak.expired());
}

// A guard of another thread whose chart is held elsewhere too just lets
// its hold go: however many guards end while the main thread is busy,
// nothing waits in its queue for them and the process does not grow.
TEST(ThreadedStream, GuardsEndingOnAnotherThreadWhileTheChartIsHeldLeaveNothingForTheMainThread)
{
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    auto guards = [&chart](int count) {
        std::thread worker([&chart, count] {
            for (int i = 0; i < count; ++i)
                auto transaction = chart->transaction();
        });
        worker.join();
    };
    guards(100); // what the first guards make once for all
    NMainThreadDispatcher::shared().runUntilIdle();
    const size_t before = vistratest::allocatedBytes();
    constexpr int kGuards = 200000;
    guards(kGuards);
    const size_t after = vistratest::allocatedBytes();
    EXPECT_LT(after, before + 64 * 1024) << "grew by " << (after - before) << " bytes";
    EXPECT_LT(vistra::Vistra::runPendingEvents(), 8) << "items left for the main thread";
}

// The main thread lets its hold go while another thread's guards come and
// go: whichever hold is the last, the chart is taken apart on the main
// thread, once the main thread runs its queue. (The thread-sanitizer build
// checks the hand-over.)
TEST(ThreadedStream, AChartLetGoWhileAnotherThreadsGuardsComeAndGoGoesOnTheMainThread)
{
    NMainThreadDispatcher::shared().runUntilIdle();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::weak_ptr<vistra::Vistra> weak;
        vistratest::RecordingChart ground;
        std::shared_ptr<vistra::Vistra> chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
        weak = chart;
        std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
        std::atomic<bool> started{false};
        std::thread worker([&started, guarded = chart]() mutable {
            for (int i = 0; i < 2000; ++i) {
                auto transaction = guarded->transaction();
                if (i == 0)
                    started = true;
                if (i == 1000)
                    guarded.reset();
                if (!guarded)
                    break;
            }
        });
        while (!started)
            std::this_thread::yield();
        chart.reset();
        worker.join();
        NMainThreadDispatcher::shared().runUntilIdle();
        EXPECT_TRUE(weak.expired());
        // The chart went: its wrappers hold it weakly and find none.
        EXPECT_EQ(system->chart(), nullptr);
    }
}

TEST(ThreadedStreamDeathTest, AnEndWithoutABeginOnTheThreadAsserts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(chart->endTransaction(), "Vistra: endTransaction on a thread without an open transaction of its own");
}

} // namespace threadedstreamtests
