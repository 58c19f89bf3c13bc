// Resolution of values along a value axis, on the main side (from the
// fields) and the render side (from the posted snapshot), for linear,
// logarithmic and category axes, beside a plain multiply-add over the same
// values; and a data update of a category axis with 10,000 labels.
// Drawers resolve several times per vertex, so ns per value is the figure.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Grafon.h"
#include "GrafonValueAxis.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"

namespace valueaxisbench {

namespace {

constexpr int kValues = 1000000;

std::vector<double> benchValues()
{
    std::vector<double> values(kValues);
    for (int i = 0; i < kValues; ++i)
        values[i] = 1 + (i % 997) * 0.25;
    return values;
}

// A chart whose data processor answers the category labels of its X axis.
struct BenchChart {
    BenchChart() : manager(NGLRenderManager::renderManager()), chart(Grafon::grafon(manager)) {}
    ~BenchChart()
    {
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    GrafonValueAxis* xAxis() const { return chart->cartesianSystem()->valueAxisForKind(0); }
    // The labels reach the processor through the X axis' stored fallback.
    void setLabels(NArray* labels)
    {
        xAxis()->m_ticks = labels;
        chart->dataProcessor()->prepareData();
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
};

NSmartPtr<GrafonValueAxis> benchAxis(BenchChart& chart, int shape)
{
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(shape == 2 ? chart.chart.get() : nullptr, 0);
    axis->m_length = 500;
    if (shape == 2) {
        NSmartPtr<NMutableArray> labels = NMutableArray::mutableArray();
        for (int i = 0; i < 250; ++i)
            labels->addObject(NString::stringWithFormat("%d", i));
        chart.setLabels(labels);
        axis->updateData(nullptr, nullptr, false);
        chart.manager->commitTransaction();
    } else {
        axis->m_isLogarithmic = shape == 1;
        axis->updateData(NNumber::numberWithDouble(1), NNumber::numberWithDouble(250), false);
    }
    return axis;
}

void BM_ValueAxisResolve(benchmark::State& state)
{
    BenchChart chart;
    NSmartPtr<GrafonValueAxis> axis = benchAxis(chart, int(state.range(0)));
    const bool renderSide = state.range(1) != 0;
    std::vector<double> values = benchValues();
    for (auto _ : state) {
        double sum = 0;
        if (renderSide) {
            for (double v : values)
                sum += axis->resolveCoordinateNonatomic(v);
        } else {
            for (double v : values)
                sum += axis->resolveCoordinate(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
// Shapes: 0 linear, 1 logarithmic, 2 category; then 0 main side, 1 render side.
BENCHMARK(BM_ValueAxisResolve)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"shape", "render"})
    ->Unit(benchmark::kMillisecond);

void BM_ValueAxisMultiplyAddBaseline(benchmark::State& state)
{
    std::vector<double> values = benchValues();
    double scale = 2.0;
    double shift = 0.5;
    benchmark::DoNotOptimize(scale);
    benchmark::DoNotOptimize(shift);
    for (auto _ : state) {
        double sum = 0;
        for (double v : values)
            sum += v * scale + shift;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ValueAxisMultiplyAddBaseline)->Unit(benchmark::kMillisecond);

void BM_ValueAxisUpdateDataTenThousandTicks(benchmark::State& state)
{
    NSmartPtr<NMutableArray> first = NMutableArray::mutableArray();
    NSmartPtr<NMutableArray> second = NMutableArray::mutableArray();
    for (int i = 0; i < 10000; ++i) {
        first->addObject(NString::stringWithFormat("tick %d", i));
        second->addObject(NString::stringWithFormat("tick %d", i));
    }
    BenchChart chart;
    NSmartPtr<GrafonValueAxis> axis = GrafonValueAxis::valueAxis(chart.chart, 0);
    bool flip = false;
    for (auto _ : state) {
        // Equal but distinct arrays in turn: every update compares all labels.
        state.PauseTiming();
        chart.setLabels(flip ? first : second);
        flip = !flip;
        state.ResumeTiming();
        benchmark::DoNotOptimize(axis->updateData(nullptr, nullptr, false));
    }
}
BENCHMARK(BM_ValueAxisUpdateDataTenThousandTicks)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace valueaxisbench
