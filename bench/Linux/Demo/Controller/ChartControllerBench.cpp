// The chart controller's refresh of a built demo chart through the public
// interface on a chart without view: the heat map (22,500 points), the
// surface (5,625) and 100 series of 30 years of columns in 2D (3,000
// points) and 3D (12,000), the controller answering every series' points
// and the bridge handing them to the core.
#include <benchmark/benchmark.h>

#include <memory>

#include "ChartController.h"
#include "NMainThreadDispatcher.h"
#include "Vistra.h"

namespace {

void BM_ColumnUpdateData100x30(benchmark::State& state)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    std::shared_ptr<demo::ChartController> controller =
        demo::ChartController::create(chart, demo::defaultChartServices());
    controller->setColorScheme(0);
    controller->applyColorScheme();
    controller->setSeriesCount(100);
    controller->setYearsCount(30);
    controller->setDrawIn3D(state.range(0) != 0);
    controller->changeChartType(0, 1);
    for (auto _ : state)
        chart->updateData();
    state.SetItemsProcessed(int64_t(state.iterations()) * 100 * 30 * (state.range(0) ? 4 : 1));
    controller.reset();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_ColumnUpdateData100x30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range(0): the demo type, 17 heat map or 10 surface.
void BM_SingleSeriesUpdateData(benchmark::State& state)
{
    std::shared_ptr<vistra::Vistra> chart = vistra::Vistra::create();
    std::shared_ptr<demo::ChartController> controller =
        demo::ChartController::create(chart, demo::defaultChartServices());
    controller->setColorScheme(0);
    controller->applyColorScheme();
    controller->setSeriesCount(1);
    controller->setYearsCount(1);
    controller->changeChartType(state.range(0), 1);
    for (auto _ : state)
        chart->updateData();
    state.SetItemsProcessed(int64_t(state.iterations()) * (state.range(0) == 17 ? 22500 : 5625));
    controller.reset();
    chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
}
BENCHMARK(BM_SingleSeriesUpdateData)->Arg(17)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
