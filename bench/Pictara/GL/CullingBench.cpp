// Frustum culling of 10,000 objects: a render tree with culling on holds a
// 100 x 100 grid of boxes of which about a quarter lie inside its
// orthographic frustum. One prepare pass transforms every box, tests it
// against the six planes and marks it displayed or not; the bare test of
// the boxes against the planes is measured apart.
// Target: the prepare pass of 10,000 objects under 2 ms on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"

namespace cullingbench {

namespace {

constexpr int kSide = 100;

struct Grid {
    Grid()
    {
        manager = NGLRenderManager::renderManager();
        tree = manager->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {1000, 1000}});
        NSmartPtr<NMutableArray> objects = NMutableArray::mutableArray();
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                NSmartPtr<NGLSceneObject> object = manager->createDefaultGLObject<NGLSceneObject>();
                NGLBoundingBox box;
                box.make(0, 0, 0, 8, 8, 0);
                object->setBoundingBox(box);
                object->setTransform(NTransform::makeTranslation(float(column * 20), float(row * 20), 0));
                objects->addObject(object);
            }
        }
        tree->addSubObjectsFromArray(objects);
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        tree->setFrustumCulling(true);
    }
    ~Grid() { manager->cleanup(); }

    int64_t displayedCount()
    {
        int64_t count = 0;
        NArray* children = tree->subObjectsNonatomic();
        for (uint64_t i = 0; i < children->count(); ++i)
            count += NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i))->displayed();
        return count;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<NGLRenderTree> tree;
};

void BM_PrepareWithFrustumCulling10k(benchmark::State& state)
{
    Grid grid;
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.tree->prepareScene(0));
    state.counters["displayed"] = double(grid.displayedCount());
    state.counters["objects"] = double(kSide * kSide);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PrepareWithFrustumCulling10k)->Unit(benchmark::kMicrosecond);

void BM_BoxInFrustum10k(benchmark::State& state)
{
    Grid grid;
    grid.tree->prepareScene(0);
    std::vector<NGLBoundingBox> boxes;
    NArray* children = grid.tree->subObjectsNonatomic();
    for (uint64_t i = 0; i < children->count(); ++i)
        boxes.push_back(NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i))->transformedBoundingBoxNonatomic());
    int64_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (const NGLBoundingBox& box : boxes)
            inside += grid.tree->bBoxInFrustumNonatomic(box);
        benchmark::DoNotOptimize(inside);
    }
    state.counters["inside"] = double(inside);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(boxes.size()));
}
BENCHMARK(BM_BoxInFrustum10k)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace cullingbench
