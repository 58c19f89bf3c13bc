// The area drawer's update pass on the Metal back end's render manager
// (offscreen, nothing drawn): BM_AreaUpdate/n/mode/3D is updateData of n
// area series of n values each, value-axes mode 0 (absolute) or 1
// (additive), in 2D or 3D, with the previous update's cache to animate
// from, as on every data change of the demo.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Grafon.h"
#include "GrafonAreaDrawer.h"
#include "GrafonAreaSeries.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPoint.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLMetalContext.h"
#include "NGLRenderManager.h"
#include "NWBrush.h"
#include "OffscreenMetal.h"

namespace areadrawerbench {

namespace {

struct AreaChart {
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
    NSmartPtr<GrafonAreaDrawer> drawer;
    std::vector<NSmartPtr<GrafonAreaSeries>> series;

    // One count sizes both dimensions, so the chart holds count * count points: 100 for n = 10 and
    // 10,000 for n = 100.
    AreaChart(int64_t count, int32_t axesType, bool in3D)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        chart = Grafon::grafon(manager);
        chart->setDrawIn3D(in3D);
        chart->cartesianSystem()->setValueAxesType(axesType);
        // The axis fields are written directly. The range 0 to count with a step of 1 gives count
        // cells and one more control cell, so n = 10 has 10 cells and 11 control cells.
        for (GrafonValueAxisKind kind : {0, 2, 4}) {
            GrafonValueAxis* axis = chart->cartesianSystem()->valueAxisForKind(kind);
            axis->m_min = 0;
            axis->m_max = double(count);
            axis->m_length = 1;
            axis->m_hasOffset = false;
            axis->m_cellMin = 0;
            axis->m_cellStep = 1;
            axis->m_controlCellCount = count + 1;
            axis->m_cellCount = count;
        }
        drawer = chart->getDrawerOfType<GrafonAreaDrawer>(false, false, false, false);
        for (int64_t s = 0; s < count; ++s) {
            NSmartPtr<GrafonAreaSeries> one = GrafonAreaSeries::areaSeries();
            // The red component wraps modulo 256: series 85 gets 255 and series 86 gets 2.
            one->setBrush(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(uint8_t(3 * s), 128, 64, 255)));
            chart->addSeries(one);
            // The second value stays between 1 and 9, inside the axis range even for n = 10. The
            // phase v + s shifts each series by one value against the one before.
            for (int64_t v = 0; v < count; ++v)
                one->addPoint(GrafonPoint::pointWithState(
                    GrafonPointState::pointState(double(v), 5 + 4 * std::sin(0.1 * double(v + s)), double(s))));
            drawer->addSeries(one);
            series.push_back(one);
        }
    }
    // The chart's objects are released before the manager's cleanup, and the dispatcher is drained
    // last so that work still queued does not run into the next benchmark.
    ~AreaChart()
    {
        series.clear();
        drawer = nullptr;
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
};

void BM_AreaUpdate(benchmark::State& state)
{
    AreaChart area(state.range(0), int32_t(state.range(1)), state.range(2) != 0);
    // Draining the dispatcher and committing are part of the timed work. The drain comes first, so
    // that what the queued work adds to the transaction is committed in the same update.
    auto update = [&area] {
        area.chart->resetValueCache();
        area.drawer->updateData();
        NMainThreadDispatcher::shared().runUntilIdle();
        area.manager->commitTransaction();
    };
    // This untimed pass gives the first timed update a predecessor.
    update();
    for (auto _ : state)
        update();
    state.counters["points"] = double(state.range(0) * state.range(0));
}

} // namespace

// The product gives eight runs, with names such as n:100/mode:1/3D:0.
BENCHMARK(BM_AreaUpdate)
    ->ArgsProduct({{10, 100}, {0, 1}, {0, 1}})
    ->ArgNames({"n", "mode", "3D"})
    ->Unit(benchmark::kMillisecond);

} // namespace areadrawerbench
