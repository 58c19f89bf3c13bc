// The chart's layout pass on the recording back end, for a chart of 10
// series (sharing one drawer), a legend of 10 entries, a caption and a time
// axis in a 1024 x 768 frame, in 2D and 3D:
// - BM_LayoutUnchanged: layout() again with nothing changed (no cloning
//   tree made, nothing re-stacked, no 3D refit);
// - BM_LayoutAfterResize: the frame alternates between 1024 x 768 and
//   1000 x 750 before each layout().
// The posted properties are committed outside the timed part of each
// iteration. Numbers are time per layout.
#include <benchmark/benchmark.h>

#include "Grafon.h"
#include "GrafonSolidDrawer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLContext.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NString.h"

namespace layoutbench {

namespace {

struct BenchChart {
    explicit BenchChart(bool in3D)
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        chart = Grafon::grafon(manager);
        chart->setDrawIn3D(in3D);
        for (int i = 0; i < 10; ++i) {
            NSmartPtr<GrafonSolidSeries> series = NNew<GrafonSolidSeries>();
            chart->addSeries(series);
            chart->getDrawerOfType<GrafonSolidDrawer>(false, false, false, 0)->addSeries(series);
        }
        NSmartPtr<NMutableArray> titles = NMutableArray::mutableArray();
        for (int i = 0; i < 10; ++i)
            titles->addObject(NString::stringWithFormat("Series %d", i));
        chart->legend()->setStrings(titles);
        chart->caption()->setText(NString::stringWithUTF8String("Revenue by year"));
        chart->cartesianSystem()->yAxis()->m_hasData = true;
        chart->setFrame(NRect{{0, 0}, {1024, 768}});
        chart->layout();
        commit();
    }
    ~BenchChart()
    {
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
};

void BM_LayoutUnchanged(benchmark::State& state)
{
    BenchChart bench(state.range(0) != 0);
    for (auto _ : state) {
        bench.chart->layout();
        state.PauseTiming();
        bench.commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutUnchanged)->ArgName("3D")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LayoutAfterResize(benchmark::State& state)
{
    BenchChart bench(state.range(0) != 0);
    bool small = false;
    for (auto _ : state) {
        small = !small;
        bench.chart->setFrame(small ? NRect{{0, 0}, {1000, 750}} : NRect{{0, 0}, {1024, 768}});
        bench.chart->layout();
        state.PauseTiming();
        bench.commit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayoutAfterResize)->ArgName("3D")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace layoutbench
