// Data smoothers and point analyzers at the sizes a series meets: output
// points per second for the spline and TBezier over 1,000 points at
// resolution 32, a 50 x 50 grid of Coons patches at resolution 32,
// Lagrange over 20, 50 and 100 points (its limit), the spline over 100
// points with 8 to 64 time indices (each later index adds its states to
// the points made for the first), and input values per
// second for the trend and peak detectors over a million values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "GrafonDataSmoother.h"
#include "GrafonPoint.h"
#include "GrafonPointAnalyzer.h"
#include "NMutableArray.h"

namespace datasmootherbench {

namespace {

// Times smoothers and point analyzers over synthetic sine data that is built once, before the
// timed loop. The three line benchmarks share smoothLine and differ only in the smoother passed
// in, while the time-index and grid benchmarks build inputs of their own shape. The smoothing runs
// add up what each call really returned, and the two detectors, whose work is measured by input,
// multiply the input size by the iteration count. Either total goes into a counter that the
// benchmark library divides by elapsed time.
NSmartPtr<NMutableArray> wavePoints(int64_t n)
{
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    for (int64_t i = 0; i < n; ++i)
        points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(double(i), std::sin(i * 0.37))));
    return points;
}

// Expects two arguments from the registration: range(0) is the number of input points, range(1)
// the resolution. One smoother serves all iterations, so its creation is not timed.
template <class Smoother> void smoothLine(benchmark::State& state, NSmartPtr<Smoother> smoother)
{
    NSmartPtr<NMutableArray> points = wavePoints(state.range(0));
    smoother->setResolution(int(state.range(1)));
    int64_t produced = 0;
    for (auto _ : state) {
        // The output's reference is dropped at the end of each pass, so releasing the result is
        // timed along with making it.
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(points, false, 0);
        produced += int64_t(output->count());
        benchmark::DoNotOptimize(output.get());
    }
    // The total already covers all iterations, so the counter needs only kIsRate and no
    // per-iteration flag.
    state.counters["points/s"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate);
}

void BM_SplineLine(benchmark::State& state) { smoothLine(state, GrafonDataSmootherSpline::dataSmootherSpline()); }
void BM_TBezierLine(benchmark::State& state) { smoothLine(state, GrafonDataSmootherTBezier::dataSmootherTBezier()); }
void BM_LagrangeLine(benchmark::State& state) { smoothLine(state, GrafonDataSmootherLagrange::dataSmootherLagrange()); }

// Points with one state per time index, the value moving with the index.
void BM_SplineTimestamps(benchmark::State& state)
{
    const int64_t n = state.range(0), timestamps = state.range(1);
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    // All states of a point share x = i; only the value moves, by a phase of 0.1 per index, so
    // index 7 is the wave shifted by 0.7.
    for (int64_t i = 0; i < n; ++i) {
        NSmartPtr<NMutableArray> states = NMutableArray::mutableArray();
        for (int64_t t = 0; t < timestamps; ++t)
            states->addObject(GrafonPointState::pointState(double(i), std::sin(i * 0.37 + t * 0.1)));
        points->addObject(GrafonPoint::pointWithStates(states));
    }
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    smoother->setResolution(32);
    int64_t produced = 0;
    for (auto _ : state) {
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForPoints(points, false, uint64_t(timestamps));
        // One output point stands for a state at each time index: 10 points at 8 indices count as
        // 80.
        produced += int64_t(output->count()) * timestamps;
    }
    state.counters["states/s"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate);
}

void BM_SplineGrid(benchmark::State& state)
{
    const int64_t side = state.range(0);
    NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
    // Row by row, with c running fastest: at side 50, r = 1 and c = 2 give point 52 with x = 2 and
    // z = 1.
    for (int64_t r = 0; r < side; ++r)
        for (int64_t c = 0; c < side; ++c)
            points->addObject(GrafonPoint::pointWithState(
                GrafonPointState::pointState(double(c), std::sin(r * 0.3) * std::cos(c * 0.2), double(r))));
    NSmartPtr<GrafonDataSmootherSpline> smoother = GrafonDataSmootherSpline::dataSmootherSpline();
    smoother->setResolution(32);
    int64_t produced = 0;
    for (auto _ : state) {
        // The last two arguments come in the opposite order to extendedPointsForPoints, where the
        // bool is first.
        NSmartPtr<NMutableArray> output = smoother->extendedPointsForGrid(points, 0, false);
        produced += int64_t(output->count());
    }
    state.counters["points/s"] = benchmark::Counter(double(produced), benchmark::Counter::kIsRate);
}

void BM_TrendDetector(benchmark::State& state)
{
    NSmartPtr<NMutableArray> points = wavePoints(state.range(0));
    NSmartPtr<GrafonOLSTrendDetector> detector = GrafonOLSTrendDetector::olsTrendDetector();
    // The returned pointer is a temporary that lives until the end of the statement, so get()
    // stays valid for the call and the release is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(detector->analyzePoints(points, 0).get());
    state.counters["values/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PeakDetector(benchmark::State& state)
{
    NSmartPtr<NMutableArray> points = wavePoints(state.range(0));
    NSmartPtr<GrafonPeakDetector> detector = GrafonPeakDetector::peakDetector();
    for (auto _ : state)
        benchmark::DoNotOptimize(detector->analyzePoints(points, 0).get());
    state.counters["values/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_SplineLine)->Args({1000, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TBezierLine)->Args({1000, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplineTimestamps)->Args({100, 8})->Args({100, 64})->Unit(benchmark::kMillisecond);
// The argument is the side of the grid, so 50 means 2,500 input points.
BENCHMARK(BM_SplineGrid)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LagrangeLine)->Args({20, 32})->Args({50, 32})->Args({100, 32})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendDetector)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakDetector)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace datasmootherbench
