// The map drawer's geometry on the demo's world map and on one large ring:
//  - BM_MapReadWorld: reading the world map's GeoJSON into shapes;
//  - BM_MapTriangulateWorld: joining the holes and ear clipping every
//    polygon of every shape of the world map;
//  - BM_MapEarClipRing: ear clipping one ring of n points, a star whose
//    points alternate between two radii (every other vertex reflex), for
//    n up to 10,000: ear clipping is quadratic per ring.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "GrafonMapContour.h"
#include "GrafonMapDrawer.h"
#include "GrafonMapPolygon.h"
#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "NArray.h"
#include "NGLModel.h"
#include "NMutableDictionary.h"
#include "NString.h"

namespace mapdrawerbench {

namespace {

NSmartPtr<NString> worldText()
{
    return NString::stringWithContentsOfFile(NString::stringWithUTF8String(GRAFON_WORLD_GEOJSON), NUTF8StringEncoding);
}

void BM_MapReadWorld(benchmark::State& state)
{
    NSmartPtr<NString> text = worldText();
    for (auto _ : state) {
        NSmartPtr<GrafonMapTopobase> topobase = GrafonMapTopobase::topobaseWithGeoJSONString(text);
        benchmark::DoNotOptimize(topobase.get());
    }
}
BENCHMARK(BM_MapReadWorld)->Unit(benchmark::kMillisecond);

void BM_MapTriangulateWorld(benchmark::State& state)
{
    NSmartPtr<GrafonMapTopobase> topobase = GrafonMapTopobase::topobaseWithGeoJSONString(worldText());
    NSmartPtr<NArray> shapes = topobase->shapes()->allValues();
    uint64_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (uint64_t s = 0; s < shapes->count(); ++s) {
            GrafonMapShape* shape = NQueryClass<GrafonMapShape>(shapes->objectAtIndexNR(s));
            NPoint centre{0, 0};
            NSmartPtr<NArray> models = GrafonMapDrawer::createPolygons(shape->polygons(), shape->identifier(), centre);
            for (uint64_t m = 0; m < models->count(); ++m)
                triangles += NQueryClass<NGLModel>(models->objectAtIndexNR(m))->indexCount() / 3;
        }
    }
    state.counters["shapes"] = double(shapes->count());
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_MapTriangulateWorld)->Unit(benchmark::kMillisecond);

void BM_MapEarClipRing(benchmark::State& state)
{
    const int64_t n = state.range(0);
    NSmartPtr<GrafonMapContour> ring = GrafonMapContour::contourWithPointsCount(uint64_t(n) + 1);
    for (int64_t i = 0; i < n; ++i) {
        const double a = 2 * M_PI * double(i) / double(n);
        const double r = i % 2 == 0 ? 1.0 : 0.8;
        ring->addPoint(NPoint{r * std::cos(a), r * std::sin(a)});
    }
    ring->addPoint(ring->points().front());
    for (auto _ : state) {
        double area = 0;
        NSmartPtr<NGLModel> model = GrafonMapDrawer::triangulate(ring, area);
        benchmark::DoNotOptimize(model.get());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_MapEarClipRing)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

} // namespace mapdrawerbench
