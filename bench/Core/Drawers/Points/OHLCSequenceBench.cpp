// The OHLC and sequence drawers' rebuild: updateData of one series of n
// points, each update animating from the last one's cache (the counting
// pass, the buffers and the models). The render manager runs on the
// offscreen Metal back end; nothing is drawn, and the commit of what each
// update posted is left out of the timing.
//  - BM_OHLCUpdate/n/3D: n glyphs, lines in 2D or boxes in 3D;
//  - BM_SequenceUpdate/n: n segments.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Grafon.h"
#include "GrafonOHLCDrawer.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "GrafonSequenceDrawer.h"
#include "GrafonSequenceSeries.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "OffscreenMetal.h"

namespace ohlcsequencebench {

namespace {

struct BenchChart {
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;

    explicit BenchChart(bool in3D)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        chart = Grafon::grafon(manager);
        chart->setDrawIn3D(in3D);
    }
    ~BenchChart()
    {
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Times the drawer's updateData, each run's posted changes committed
    // outside the timing; one item a point.
    void timeUpdates(benchmark::State& state, GrafonDrawer* drawer)
    {
        if (!drawer) {
            state.SkipWithError("the series has no drawer");
            return;
        }
        for (auto _ : state) {
            drawer->updateData();
            state.PauseTiming();
            NMainThreadDispatcher::shared().runUntilIdle();
            manager->commitTransaction();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * state.range(0));
    }
};

void BM_OHLCUpdate(benchmark::State& state)
{
    BenchChart f(state.range(1) != 0);
    NSmartPtr<GrafonOHLCSeries> series = GrafonOHLCSeries::OHLCSeries();
    series->setBorderThickness(1);
    f.chart->addSeries(series);
    for (int64_t i = 0; i < state.range(0); ++i) {
        const double base = 50 + 20 * std::sin(0.05 * double(i));
        const double swing = (i % 2) ? 3 : -3;
        series->addPoint(GrafonPoint::pointWithState(
            GrafonExtendedPointState::pointStateAlignedToX(i, base - 6, base - swing, base + swing, base + 6)));
    }
    f.chart->updateData();
    f.timeUpdates(state, series->drawer());
}
BENCHMARK(BM_OHLCUpdate)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

void BM_SequenceUpdate(benchmark::State& state)
{
    BenchChart f(false);
    NSmartPtr<GrafonSequenceSeries> series = GrafonSequenceSeries::sequenceSeries();
    f.chart->addSeries(series);
    for (int64_t i = 0; i < state.range(0); ++i)
        series->addPoint(GrafonPoint::pointWithState(
            GrafonExtendedPointState::pointStateAlignedToY(i % 20, double(i), double(i) + 1.5)));
    f.chart->updateData();
    f.timeUpdates(state, series->drawer());
}
BENCHMARK(BM_SequenceUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace ohlcsequencebench
