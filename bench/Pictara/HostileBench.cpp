// Single drawing calls with hostile numbers on a 64 × 48 drawing bitmap,
// as a chart fed extreme data makes them: a circle of radius 1e30, an arc
// sweeping 1e9 radians, a circle under a transform scaled by 1e30, and a
// rectangle of 1e30. Each should cost about what an ordinary call does
// (the last benchmark, a circle of radius 10, for comparison).
#include <benchmark/benchmark.h>

#include "MBitmapDrawing.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NTransform.h"

namespace hostilebench {

namespace {

template <class Draw> void run(benchmark::State& state, Draw draw)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    bitmap->setSize(NIntSize{64, 48});
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(bitmap.get());
    drawing->setFillColor(NColor::colorWithRGBA(255, 0, 0, 255));
    drawing->setStrokeColor(NColor::colorWithRGBA(0, 0, 255, 255));
    for (auto _ : state) {
        draw(drawing);
        benchmark::ClobberMemory();
    }
}

void BM_HostileHugeCircle(benchmark::State& state)
{
    run(state, [](MBitmapDrawing* drawing) { drawing->fillCircle(10, 10, 1e30f); });
}

void BM_HostileLongSweep(benchmark::State& state)
{
    run(state, [](MBitmapDrawing* drawing) { drawing->drawArc(30, 20, 1000, 0, 1e9f, false); });
}

void BM_HostileScaledTransform(benchmark::State& state)
{
    run(state, [](MBitmapDrawing* drawing) {
        NTransform scaled;
        scaled.m[0] = 1e30f;
        scaled.m[5] = 1e30f;
        drawing->setTransform(scaled);
        drawing->fillCircle(5, 5, 5);
        drawing->setTransform(NTransform());
    });
}

void BM_HostileHugeRect(benchmark::State& state)
{
    run(state, [](MBitmapDrawing* drawing) { drawing->fillRect(NRect{NPoint{-1e30, -1e30}, NSize{2e30, 2e30}}); });
}

void BM_OrdinaryCircle(benchmark::State& state)
{
    run(state, [](MBitmapDrawing* drawing) { drawing->fillCircle(30, 20, 10); });
}

} // namespace

BENCHMARK(BM_HostileHugeCircle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostileLongSweep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostileScaledTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostileHugeRect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrdinaryCircle)->Unit(benchmark::kMicrosecond);

} // namespace hostilebench
