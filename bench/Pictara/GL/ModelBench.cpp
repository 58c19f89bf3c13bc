// Vertex data of a 3D column chart built from the vertex repository's
// shared models, the way a chart drawer does it: the unit box (the piped
// model) scaled to each column's size and moved to its place in a 100 x
// 100 grid, all columns in one vertex array and one index array, made into
// one model with its bounding box. Also the cost of generating spheres and
// of finding a generated model again by its key.
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

#include "NGLSphereModel.h"
#include "NGLVertexRepo.h"
#include "NNumber.h"

namespace modelbench {

namespace {

constexpr uint32_t kGridSide = 100;

// One column's height, varying over the grid like a data surface.
float columnHeight(uint32_t row, uint32_t column) { return 1.0f + std::sin(row * 0.1f) * std::cos(column * 0.07f); }

NSmartPtr<NGLModel> columnGrid(const NGLModel* box)
{
    const uint32_t stride = box->vertexComponents(); // position 3, normal 3
    const uint32_t boxVertices = box->vertexCount();
    const uint32_t boxIndices = box->indexCount();
    const uint32_t columns = kGridSide * kGridSide;
    const uint32_t floatCount = columns * boxVertices * stride;
    const uint32_t indexCount = columns * boxIndices;
    std::unique_ptr<float[]> vertices(new float[floatCount]);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[indexCount]);
    const float width = 0.8f;
    float* out = vertices.get();
    uint32_t* outIndex = indices.get();
    for (uint32_t row = 0; row < kGridSide; ++row) {
        for (uint32_t column = 0; column < kGridSide; ++column) {
            const float scale[3] = {width, columnHeight(row, column), width};
            const float offset[3] = {float(column), 0, float(row)};
            const uint32_t first = (row * kGridSide + column) * boxVertices;
            const float* in = box->vertices();
            for (uint32_t v = 0; v < boxVertices; ++v, in += stride, out += stride) {
                for (int axis = 0; axis < 3; ++axis) {
                    out[axis] = in[axis] * scale[axis] + offset[axis];
                    out[3 + axis] = in[3 + axis];
                }
            }
            for (uint32_t i = 0; i < boxIndices; ++i)
                *outIndex++ = box->indices()[i] + first;
        }
    }
    return NGLModel::modelSettingVerticesAndIndices(NGLModelSettings(box->settings()), std::move(vertices), floatCount,
                                                    std::move(indices), indexCount, true);
}

void BM_ColumnGridVertexData(benchmark::State& state)
{
    NSmartPtr<NGLVertexRepo> repo = NNew<NGLVertexRepo>();
    NSmartPtr<NGLModel> box = repo->modelForKey(NGLVertexRepo::kPipedModelKey);
    for (auto _ : state) {
        NSmartPtr<NGLModel> grid = columnGrid(box);
        benchmark::DoNotOptimize(grid->boundingBox());
    }
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
    state.counters["vertices"] = double(kGridSide * kGridSide * box->vertexCount());
}
BENCHMARK(BM_ColumnGridVertexData)->Unit(benchmark::kMillisecond);

void BM_SphereGeneration(benchmark::State& state)
{
    const int32_t tessellation = int32_t(state.range(0));
    for (auto _ : state) {
        NSmartPtr<NGLSphereModel> sphere = NGLSphereModel::sphere(tessellation);
        benchmark::DoNotOptimize(sphere->vertices());
    }
    state.counters["vertices"] = double(NGLSphereModel::sphere(tessellation)->vertexCount());
}
BENCHMARK(BM_SphereGeneration)->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_GeneratedModelLookup(benchmark::State& state)
{
    NSmartPtr<NGLVertexRepo> repo = NNew<NGLVertexRepo>();
    for (int32_t n = 3; n < 67; ++n)
        repo->modelForKey(NGLModelKey::modelKey(NGLSphereModel::kModelKey, NNumber::numberWithInt(n)));
    NSmartPtr<NGLModelKey> key = NGLModelKey::modelKey(NGLSphereModel::kModelKey, NNumber::numberWithInt(40));
    for (auto _ : state)
        benchmark::DoNotOptimize(repo->modelForKey(key));
}
BENCHMARK(BM_GeneratedModelLookup);

} // namespace

} // namespace modelbench
