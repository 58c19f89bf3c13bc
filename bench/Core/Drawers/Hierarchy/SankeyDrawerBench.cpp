// The sankey drawer on the recording back end, over a layered graph of 30
// layers of 10 nodes, each node flowing into every node of the next layer
// (300 nodes, 2,900 flows, about 10^29 paths from the roots):
//  - BM_SankeyBuildGraph: buildGraph alone (nodes, bands, columns, rows);
//  - BM_SankeyUpdateAndLayout: the drawer's update, the commit that hands
//    the graph to the render side and the full layout of the first frame
//    (node rectangles and 2,900 bands of 256 points);
//  - BM_SankeyLayout: the full layout alone, forced by a frame that
//    changes width by one pixel every iteration.
// Both must stay within milliseconds.
#include <benchmark/benchmark.h>

#include <vector>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonMetalShaderCreator.h"
#include "GrafonPoint.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonSankeyDrawer.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NArray.h"
#include "NGLContext.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "OffscreenMetal.h"

namespace sankeydrawerbench {

namespace {

constexpr int kLayers = 30;
constexpr int kPerLayer = 10;

struct LayeredSankey {
    LayeredSankey()
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
        chart = Grafon::grafon(manager);
        chart->viewport()->setFrameNonatomic(frame);
        for (int i = 0; i < kLayers * kPerLayer; ++i) {
            NSmartPtr<GrafonSankeySeries> s = GrafonSankeySeries::sankeySeries();
            chart->addSeries(s);
            series.push_back(s);
        }
        for (int l = 0; l + 1 < kLayers; ++l)
            for (int i = 0; i < kPerLayer; ++i)
                for (int j = 0; j < kPerLayer; ++j) {
                    GrafonSankeySeries* from = series[size_t(l * kPerLayer + i)];
                    from->subSeries()->addObject(series[size_t((l + 1) * kPerLayer + j)]);
                    from->addPoint(GrafonPoint::pointWithState(GrafonPointState::pointStateWithValue(1 + (i + j) % 3)));
                }
        drawer = chart->getDrawerOfType<GrafonSankeyDrawer>(true, false, false, false);
        for (GrafonSankeySeries* s : series)
            drawer->addSeries(s);
    }
    ~LayeredSankey()
    {
        drawer = nullptr;
        series.clear();
        chart = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void layout() { layout(frame); }
    void layout(const NRect& frame)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), frame,
                                                                     frame, 0, false, false, 1, NPoint{0, 0});
        drawer->prepare(info);
    }

    NRect frame{NPoint{0, 0}, NSize{1600, 1000}};
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<Grafon> chart;
    std::vector<NSmartPtr<GrafonSankeySeries>> series;
    NSmartPtr<GrafonSankeyDrawer> drawer;
};

void BM_SankeyBuildGraph(benchmark::State& state)
{
    LayeredSankey sankey;
    for (auto _ : state) {
        NSmartPtr<NArray> nodes = sankey.drawer->buildGraph();
        benchmark::DoNotOptimize(nodes.get());
        if (!nodes)
            state.SkipWithError("the graph was refused");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers * kPerLayer);
}

void BM_SankeyUpdateAndLayout(benchmark::State& state)
{
    LayeredSankey sankey;
    for (auto _ : state) {
        sankey.drawer->updateData();
        offscreenmetal::commit(sankey.manager);
        sankey.layout();
    }
    NArray* nodes = sankey.drawer->nodesNonatomic();
    state.counters["nodes"] = double(nodes ? nodes->count() : 0);
}

void BM_SankeyLayout(benchmark::State& state)
{
    LayeredSankey sankey;
    sankey.drawer->updateData();
    offscreenmetal::commit(sankey.manager);
    int64_t i = 0;
    for (auto _ : state) {
        NRect frame = sankey.frame;
        frame.size.width += double(++i % 2);
        sankey.layout(frame);
    }
    state.counters["bands"] = double((kLayers - 1) * kPerLayer * kPerLayer);
}

} // namespace

BENCHMARK(BM_SankeyBuildGraph)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SankeyUpdateAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SankeyLayout)->Unit(benchmark::kMillisecond);

} // namespace sankeydrawerbench
