// Reading model files: a 100 x 100 grid of vertices (x, y, z, the normal
// and texture coordinates) and its 19,602 triangles, as ASCII PLY text and
// as the engine's own QMF, each loaded from memory. The PLY reader parses
// every number of about 0.9 MB of text; the QMF reader checks the header
// and the indices and copies the arrays.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

#include "NGLModelLoader.h"

namespace modelfilebench {

namespace {

constexpr int kSide = 100;

std::string gridPLY()
{
    std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(kSide * kSide)
        + "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
          "property float ny\nproperty float nz\nproperty float s\nproperty float t\n"
          "element face "
        + std::to_string(2 * (kSide - 1) * (kSide - 1)) + "\nproperty list uchar int vertex_indices\nend_header\n";
    char line[160];
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            std::snprintf(line, sizeof line, "%.6f %.6f %.6f 0 0 1 %.6f %.6f\n", x * 0.37, y * 0.41,
                          (x * y) % 17 * 0.013, x / double(kSide), y / double(kSide));
            text += line;
        }
    }
    for (int y = 0; y + 1 < kSide; ++y) {
        for (int x = 0; x + 1 < kSide; ++x) {
            const int a = y * kSide + x;
            std::snprintf(line, sizeof line, "3 %d %d %d\n3 %d %d %d\n", a, a + 1, a + kSide, a + 1, a + kSide + 1,
                          a + kSide);
            text += line;
        }
    }
    return text;
}

void BM_LoadPLYGrid(benchmark::State& state)
{
    const std::string text = gridPLY();
    NSmartPtr<NData> data = NData::dataWithBytes(text.data(), text.size());
    for (auto _ : state) {
        NSmartPtr<NGLModel> model = NGLModelLoader::loadPLY(data);
        benchmark::DoNotOptimize(model.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LoadPLYGrid)->Unit(benchmark::kMillisecond);

void BM_LoadQMFGrid(benchmark::State& state)
{
    const std::string text = gridPLY();
    NSmartPtr<NGLModel> grid = NGLModelLoader::loadPLY(NData::dataWithBytes(text.data(), text.size()));
    NSmartPtr<NMutableData> file = NGLModelSaver::saveQMF(grid);
    for (auto _ : state) {
        NSmartPtr<NGLModel> model = NGLModelLoader::loadQMF(file);
        benchmark::DoNotOptimize(model.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file->length()));
}
BENCHMARK(BM_LoadQMFGrid)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace modelfilebench
