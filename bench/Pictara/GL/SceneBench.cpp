// A 3D chart of 100 x 100 columns: 10,000 poly objects sharing one column
// model under one tree. Each frame after a rotation the tree sorts its
// columns back to front and every column computes its world transform and
// its transformed bounding box, as the render tree's prepare pass does.
// Target: under 2 ms per frame on one core.
#include <benchmark/benchmark.h>
#include <cmath>

#include "Linux/NMainThreadDispatcher.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLPolyObject.h"
#include "NGLRenderManager.h"

namespace scenebench {

namespace {

constexpr int kSide = 100;

// A unit column: the eight corners of a box, twelve triangles.
NSmartPtr<NGLModel> columnModel()
{
    NGLModelSettings settings;
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    float vertices[24];
    for (int corner = 0; corner < 8; ++corner) {
        vertices[corner * 3] = float(corner & 1);
        vertices[corner * 3 + 1] = float((corner >> 1) & 1) * 3.0f;
        vertices[corner * 3 + 2] = float((corner >> 2) & 1);
    }
    const uint32_t indices[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 24, indices, 36, true);
}

struct Chart {
    Chart()
    {
        manager = NGLRenderManager::renderManager();
        root = manager->createDefaultGLObject<NGLSceneObject>();
        NSmartPtr<NGLModel> model = columnModel();
        NSmartPtr<NMutableArray> columns = NMutableArray::mutableArray();
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                NSmartPtr<NGLPolyObject> object = manager->createDefaultGLObject<NGLPolyObject>();
                object->setModel(model);
                object->setTransform(NTransform::makeTranslation(float(column * 2 - kSide), 0, float(row * 2 - kSide)));
                columns->addObject(object);
            }
        }
        root->addSubObjectsFromArray(columns);
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        info =
            NGLPrepareInfo::prepareInfo(NTransform(), NTransform::makePerspective(0.8f, 1.33f, 1, 1000), NTransform(),
                                        NRect{}, NRect{{0, 0}, {1024, 768}}, 0, false, false, 1, NPoint{});
    }
    ~Chart() { manager->cleanup(); }

    // The camera after `frame` steps of rotation about the vertical axis.
    NTransform view(int64_t frame) const
    {
        return NTransform::makeTranslation(0, -20, -260) * NTransform::makeRotationX(0.5f)
            * NTransform::makeRotationY(float(frame) * 0.01f);
    }
    void sort(const NTransform& view) { root->sortSubObjects(view); }
    void update(const NTransform& view)
    {
        info->parentTransform = view;
        NArray* columns = root->subObjectsNonatomic();
        for (uint64_t i = 0; i < columns->count(); ++i) {
            auto* column = static_cast<NGLSceneObject*>(columns->objectAtIndexNR(i));
            column->prepare(info);
            benchmark::DoNotOptimize(column->transformedBoundingBoxNonatomic());
        }
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<NGLSceneObject> root;
    NSmartPtr<NGLPrepareInfo> info;
};

void BM_ColumnGridFrameAfterRotation(benchmark::State& state)
{
    Chart chart;
    int64_t frame = 0;
    for (auto _ : state) {
        NTransform view = chart.view(++frame);
        chart.sort(view);
        chart.update(view);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ColumnGridFrameAfterRotation)->Unit(benchmark::kMillisecond);

void BM_ColumnGridDepthSort(benchmark::State& state)
{
    Chart chart;
    int64_t frame = 0;
    for (auto _ : state)
        chart.sort(chart.view(++frame));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ColumnGridDepthSort)->Unit(benchmark::kMillisecond);

// A half turn between frames: the order reverses, the sort's worst case.
void BM_ColumnGridDepthSortHalfTurn(benchmark::State& state)
{
    Chart chart;
    int64_t frame = 0;
    for (auto _ : state)
        chart.sort(chart.view(++frame * 314));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ColumnGridDepthSortHalfTurn)->Unit(benchmark::kMillisecond);

void BM_ColumnGridTransformAndBoxUpdate(benchmark::State& state)
{
    Chart chart;
    int64_t frame = 0;
    for (auto _ : state)
        chart.update(chart.view(++frame));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ColumnGridTransformAndBoxUpdate)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace scenebench
