// The candlestick and band drawers' rebuild: updateData of one series of
// n points, each update animating from the last one's cache (the counting
// pass, the buffers, the models and the border models). The render
// manager runs on the offscreen Metal back end; nothing is drawn, and the
// commit of what each update posted is left out of the timing.
//  - BM_CandlestickUpdate/n/3D: n candles, in 2D or in 3D (cylinders of
//    the default resolution, 20, with end discs);
//  - BM_BandUpdate/n: a band of n points whose lines cross every point.
#include <benchmark/benchmark.h>

#include <cmath>

#include "Grafon.h"
#include "GrafonBandDrawer.h"
#include "GrafonCandlestickDrawer.h"
#include "GrafonOHLCSeries.h"
#include "GrafonPoint.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "OffscreenMetal.h"

namespace candlestickbandbench {

namespace {

struct PriceChart {
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;

    explicit PriceChart(bool in3D)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        chart = Grafon::grafon(manager);
        chart->setDrawIn3D(in3D);
    }
    ~PriceChart()
    {
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    template <class S> NSmartPtr<S> fill(NSmartPtr<S> series, int64_t n, bool band)
    {
        chart->addSeries(series);
        for (int64_t i = 0; i < n; ++i) {
            const double base = 50 + 20 * std::sin(0.05 * double(i));
            const double swing = band ? ((i % 2) ? 5 : -5) : 3;
            series->addPoint(GrafonPoint::pointWithState(
                band ? GrafonExtendedPointState::pointStateAlignedToX(i, base - swing, base + swing)
                     : GrafonExtendedPointState::pointStateAlignedToX(i, base - 6, base - swing, base + swing,
                                                                      base + 6)));
        }
        return series;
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

void BM_CandlestickUpdate(benchmark::State& state)
{
    PriceChart f(state.range(1) != 0);
    auto series = f.fill(GrafonCandlestickSeries::candlestickSeries(), state.range(0), false);
    f.chart->updateData();
    f.timeUpdates(state, series->drawer());
}
BENCHMARK(BM_CandlestickUpdate)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

void BM_BandUpdate(benchmark::State& state)
{
    PriceChart f(false);
    auto series = f.fill(GrafonBandSeries::bandSeries(), state.range(0), true);
    f.chart->updateData();
    f.timeUpdates(state, series->drawer());
}
BENCHMARK(BM_BandUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace candlestickbandbench
