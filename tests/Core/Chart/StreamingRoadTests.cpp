// The streaming road across threads: a producer thread posts batches of
// series values through the main-thread queue at a steady rate while the
// main thread applies each inside a transaction with streamData, hovers
// the chart and renders frames. Built with ThreadSanitizer, the run shows
// that nothing of the chart is touched off the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ChartViewSupport.h"
#include "GrafonLineSeries.h"
#include "GrafonMouseOverEvent.h"
#include "GrafonPoint.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NSelector.h"

namespace streamingroadtests {

// Enough to interleave batches with hovers and frames on the main thread:
// two series show that every series is written, a few dozen points per
// series that each batch moves the extremes, a dozen batches that the
// order holds. More points or batches cost time and show nothing more.
constexpr int kSeries = 2;
constexpr int kValues = 48;
constexpr int kBatches = 12;
constexpr int kBatchesPerSecond = 60;
constexpr GrafonValueAxisKind kYKind = 2; // the Y value axis

// The value of point `i` of series `s` in batch `b`: every batch moves
// every value and the extremes, negative and positive.
double streamedValue(int b, int s, int i) { return (b + 1) * ((i % 2) ? 1.0 : -1.0) * (1 + s * kValues + i) * 0.25; }

struct Batch {
    int index = 0;
    std::vector<double> values; // series after series
};

// Whatever the main thread saw of the batches, in the order it applied them.
struct Applied {
    std::vector<int> order;
    int valueMismatches = 0;
    int extremeMismatches = 0;
    int offMainThread = 0;
};

TEST(StreamingRoad, ProducerBatchesReachTheChartThroughTheMainThreadQueueWhileItHoversAndRenders)
{
    chartviewtest::EventChart c;
    Grafon* chart = c.chart;
    std::vector<NSmartPtr<GrafonLineSeries>> series;
    std::vector<std::vector<NSmartPtr<GrafonPointState>>> states(kSeries);
    for (int s = 0; s < kSeries; ++s) {
        series.push_back(GrafonLineSeries::lineSeries());
        chart->addSeries(series.back());
        for (int i = 0; i < kValues; ++i) {
            states[s].push_back(GrafonPointState::pointState(i, 0, 0));
            series.back()->addPoint(GrafonPoint::pointWithState(states[s].back()));
        }
    }
    chart->updateData();
    c.h.frame();
    chart->setHoverEnabled(true);

    Applied applied;
    // Runs on the main thread, from the queue.
    auto apply = [&](const std::shared_ptr<const Batch>& batch) {
        if (!NMainThreadDispatcher::isMainThread())
            ++applied.offMainThread;
        c.h.manager->beginTransaction();
        for (int s = 0; s < kSeries; ++s)
            for (int i = 0; i < kValues; ++i)
                states[s][i]->setY(batch->values[s * kValues + i]);
        chart->streamData();
        c.h.manager->endTransaction();
        applied.order.push_back(batch->index);

        // Read back through the chart: the series' points and the Y extremes
        // its data statistics found.
        double low = batch->values[0], high = batch->values[0];
        for (int s = 0; s < kSeries; ++s) {
            NMutableArray* points = series[s]->points();
            if (points->count() != uint64_t(kValues)) {
                ++applied.valueMismatches;
                continue;
            }
            for (int i = 0; i < kValues; ++i) {
                const double expected = streamedValue(batch->index, s, i);
                GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i));
                if (!point || point->state(0)->y() != expected || batch->values[s * kValues + i] != expected)
                    ++applied.valueMismatches;
                low = std::min(low, expected);
                high = std::max(high, expected);
            }
        }
        if (chart->dataProcessor()->dataMin(kYKind) != low || chart->dataProcessor()->dataMax(kYKind) != high)
            ++applied.extremeMismatches;
    };

    std::atomic<int> posted{0};
    int token = 0; // the posted calls' identity
    std::thread producer([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < kBatches; ++b) {
            auto batch = std::make_shared<Batch>();
            batch->index = b;
            batch->values.reserve(kSeries * kValues);
            for (int s = 0; s < kSeries; ++s)
                for (int i = 0; i < kValues; ++i)
                    batch->values.push_back(streamedValue(b, s, i));
            std::shared_ptr<const Batch> ready = std::move(batch);
            NObject::performSelectorOnMainThread(
                new NObjCSelector<>(&token, std::function<void()>([&apply, ready] { apply(ready); })), false);
            posted.fetch_add(1);
            std::this_thread::sleep_until(start + std::chrono::microseconds((b + 1) * 1000000 / kBatchesPerSecond));
        }
    });

    // The main thread: runs the queue, moves the mouse over the chart and
    // renders, until every batch is in (or far too long has passed).
    NSmartPtr<GrafonPoint> sentinel = c.point(-1);
    int mouseOvers = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (int(applied.order.size()) < kBatches && std::chrono::steady_clock::now() < giveUp) {
        NMainThreadDispatcher::shared().runFor(1.0 / 60);
        if (chart->hoveredPoint() != sentinel.get())
            chart->setHoveredPoint(sentinel);
        chart->dispatchEvent(GrafonMouseOverEvent::mouseOverEvent(NPoint{50.0 + mouseOvers % 300, 150}));
        ++mouseOvers;
        c.h.manager->renderFrame();
        c.h.frame(1.0 / 60);
    }
    producer.join();
    // Deliver the last mouse-over.
    for (int i = 0; i < 3; ++i) {
        c.h.manager->renderFrame();
        c.h.frame(1.0 / 60);
    }
    NMainThreadDispatcher::shared().runUntilIdle();

    EXPECT_EQ(posted.load(), kBatches);
    std::vector<int> inOrder;
    for (int b = 0; b < kBatches; ++b)
        inOrder.push_back(b);
    EXPECT_EQ(applied.order, inOrder) << "every batch once, in the order posted";
    EXPECT_EQ(applied.offMainThread, 0);
    EXPECT_EQ(applied.valueMismatches, 0);
    EXPECT_EQ(applied.extremeMismatches, 0) << "the Y extremes follow each batch";
    EXPECT_GT(mouseOvers, 0);
    int sentinelEnds = 0;
    for (const auto& [point, phase] : c.hovers)
        sentinelEnds += point == sentinel.get() && phase == NGLEventPhaseEnded;
    EXPECT_GT(sentinelEnds, 0) << "the mouse-overs reached the chart";
    // The values the chart holds are the last batch's.
    EXPECT_EQ(states[kSeries - 1][kValues - 1]->y(), streamedValue(kBatches - 1, kSeries - 1, kValues - 1));
}

} // namespace streamingroadtests
