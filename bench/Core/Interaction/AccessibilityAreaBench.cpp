// The accessibility areas of the points' picking displayers, read from a
// 1024 x 768 picking image in which each displayer owns a 12 x 12 square
// of its picking colour (one per cell of a 40 x 25 grid, the rest
// background):
//  - BM_AccessibilityAreaPerDisplayer/n: each of n displayers scans the
//    whole image for its own colour;
//  - BM_AccessibilityAreasOnePass/n: all n displayers' areas from one pass
//    over the image.
// Target: 1,000 displayers within one 16 ms frame on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "GrafonMarkerDisplayer.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"

namespace accessibilityareabench {

namespace {

constexpr int32_t kAreaWidth = 1024;
constexpr int32_t kAreaHeight = 768;
constexpr int32_t kAreaColumns = 40;
constexpr int32_t kAreaSide = 12;

struct AccessibilityAreaImage {
    explicit AccessibilityAreaImage(int64_t count)
    {
        manager = NGLRenderManager::renderManager();
        cache = NGLColorPickingCache::colorPickingCache(NIntSize{kAreaWidth, kAreaHeight});
        std::memset(cache->bytes(), 0, size_t(kAreaWidth) * kAreaHeight * 4);
        const int32_t cellWidth = kAreaWidth / kAreaColumns;
        const int32_t cellHeight = kAreaHeight / 25;
        for (int64_t i = 0; i < count; ++i) {
            NSmartPtr<GrafonProbeDisplayer> d = manager->createDefaultGLObject<GrafonProbeDisplayer>();
            d->setPoint(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), 1)));
            float rgba[4];
            NGLRenderManager::decodeLookupColor(d->pickingIds()[0], rgba);
            const int32_t left = int32_t(i % kAreaColumns) * cellWidth;
            const int32_t top = int32_t(i / kAreaColumns) * cellHeight;
            for (int32_t y = top; y < top + kAreaSide; ++y)
                for (int32_t x = left; x < left + kAreaSide; ++x) {
                    uint8_t* pixel = cache->bytes() + 4 * (size_t(y) * kAreaWidth + size_t(x));
                    for (int c = 0; c < 3; ++c)
                        pixel[c] = uint8_t(rgba[c] * 255.0f + 0.5f);
                    pixel[3] = 255;
                }
            displayers.push_back(d);
            raw.push_back(d.get());
        }
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<NGLColorPickingCache> cache;
    std::vector<NSmartPtr<GrafonProbeDisplayer>> displayers;
    std::vector<GrafonSelectingDisplayer*> raw;
};

void BM_AccessibilityAreaPerDisplayer(benchmark::State& state)
{
    AccessibilityAreaImage image(state.range(0));
    for (auto _ : state)
        for (GrafonSelectingDisplayer* d : image.raw)
            d->buildAccessibilityArea(image.cache);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AccessibilityAreaPerDisplayer)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_AccessibilityAreasOnePass(benchmark::State& state)
{
    AccessibilityAreaImage image(state.range(0));
    for (auto _ : state)
        GrafonSelectingDisplayer::buildAccessibilityAreas(image.cache, image.raw);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AccessibilityAreasOnePass)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace accessibilityareabench
