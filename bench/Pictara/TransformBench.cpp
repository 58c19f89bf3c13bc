// Moving and projecting a million points by a 4x4 matrix, side by side with
// GLM (default configuration) in the same run.
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "NTransform.h"

namespace transformbench {

namespace {

// runOverPoints sizes its target and bounds its loop by this count, not by the length of its
// source, so a source must hold at least this many points.
constexpr size_t kPoints = 1000000;

const NSize kViewport{1920, 1080};

NTransform viewProjection()
{
    return NTransform::makePerspective(0.9f, 16.0f / 9.0f, 0.5f, 100.0f)
        * NTransform::makeRotationXYZ(0.3f, -0.6f, 0.1f) * NTransform::makeTranslation(0.2f, -0.4f, -12.0f);
}

// Filled once, on the first call, and shared by the benchmarks after that. The fixed seed gives
// the same points in each run of a build, and w is 1 so that the matrix's translation takes
// effect.
const std::vector<NVector>& points()
{
    static const std::vector<NVector> values = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-5, 5);
        std::vector<NVector> result(kPoints);
        for (NVector& v : result)
            v = NVector(spread(random), spread(random), spread(random), 1);
        return result;
    }();
    return values;
}

// Copied from points(), so both libraries work on the same coordinates. The benchmarks pass the
// result as an argument to runOverPoints, which keeps the cost of the first call out of the timed
// loop.
const std::vector<glm::vec4>& glmPoints()
{
    static const std::vector<glm::vec4> values = [] {
        std::vector<glm::vec4> result;
        result.reserve(kPoints);
        for (const NVector& v : points())
            result.emplace_back(v.x, v.y, v.z, v.w);
        return result;
    }();
    return values;
}

// Runs `step` over every point of `source` into a second array.
template <class Out, class In, class Step>
void runOverPoints(benchmark::State& state, const std::vector<In>& source, Step step)
{
    // Allocated ahead of the timed loop, which then measures only the step, the reads and the
    // writes.
    std::vector<Out> target(kPoints);
    for (auto _ : state) {
        for (size_t i = 0; i < kPoints; ++i)
            target[i] = step(source[i]);
        // A barrier for the compiler: writes to memory that other code could reach must be done by
        // here, so one pass cannot be merged into the next.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPoints));
}

void BM_TransformPoints(benchmark::State& state)
{
    const NTransform m = viewProjection();
    // transform() changes its argument in place. The point is therefore taken by value, and the
    // source stays the same for the next pass.
    runOverPoints<NVector>(state, points(), [&m](NVector v) {
        m.transform(v);
        return v;
    });
}
BENCHMARK(BM_TransformPoints)->Unit(benchmark::kMillisecond);

void BM_TransformPoints_Glm(benchmark::State& state)
{
    // make_mat4 takes sixteen floats in the order they lie and reads them as columns. Both sides
    // use the same matrix only while NTransform keeps its elements in that order.
    const glm::mat4 m = glm::make_mat4(viewProjection().m);
    runOverPoints<glm::vec4>(state, glmPoints(), [&m](const glm::vec4& v) { return m * v; });
}
BENCHMARK(BM_TransformPoints_Glm)->Unit(benchmark::kMillisecond);

void BM_ProjectPoints(benchmark::State& state)
{
    const NTransform m = viewProjection();
    runOverPoints<NVector>(state, points(), [&m](NVector v) {
        m.project(v, kViewport);
        return v;
    });
}
BENCHMARK(BM_ProjectPoints)->Unit(benchmark::kMillisecond);

// The same arithmetic written with GLM's vector types.
void BM_ProjectPoints_GlmInline(benchmark::State& state)
{
    const glm::mat4 m = glm::make_mat4(viewProjection().m);
    // Half the viewport, 960 by 540, and half the depth range. Adding 1 to a normalized coordinate
    // and multiplying by this maps -1..1 to 0..1920, 0..1080 and 0..1; an x of 0.5 becomes 1.5 *
    // 960 = 1440.
    const glm::vec3 half(float(kViewport.width) / 2, float(kViewport.height) / 2, 0.5f);
    runOverPoints<glm::vec4>(state, glmPoints(), [&m, &half](const glm::vec4& v) {
        glm::vec4 clip = m * v;
        // The perspective division applies to x, y and z only; the fourth component carries the
        // undivided w along.
        return glm::vec4((glm::vec3(clip) / clip.w + 1.0f) * half, clip.w);
    });
}
BENCHMARK(BM_ProjectPoints_GlmInline)->Unit(benchmark::kMillisecond);

// GLM's own routine, with an identity model matrix.
void BM_ProjectPoints_GlmProject(benchmark::State& state)
{
    const glm::mat4 m = glm::make_mat4(viewProjection().m);
    const glm::mat4 model(1.0f);
    const glm::vec4 viewport(0, 0, float(kViewport.width), float(kViewport.height));
    // glm::project applies the model matrix and the projection one after the other, so this does
    // one more matrix-vector product per point than the inline form. It also returns three
    // components, without w.
    runOverPoints<glm::vec3>(state, glmPoints(),
                             [&](const glm::vec4& v) { return glm::project(glm::vec3(v), model, m, viewport); });
}
BENCHMARK(BM_ProjectPoints_GlmProject)->Unit(benchmark::kMillisecond);

// Matrix products, which the scene graph does once per object and frame.
void BM_MatrixProduct(benchmark::State& state)
{
    NTransform a = viewProjection(), b = NTransform::makeRotationXYZ(0.1f, 0.2f, 0.3f);
    for (auto _ : state) {
        // Marking the operands as possibly changed stops the compiler from computing the product
        // once ahead of the loop. Marking the result as used stops it from dropping the product
        // altogether.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        NTransform c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MatrixProduct);

void BM_MatrixProduct_Glm(benchmark::State& state)
{
    glm::mat4 a = glm::make_mat4(viewProjection().m),
              b = glm::make_mat4(NTransform::makeRotationXYZ(0.1f, 0.2f, 0.3f).m);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        glm::mat4 c = a * b;
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_MatrixProduct_Glm);

void BM_Inverse(benchmark::State& state)
{
    NTransform a = viewProjection();
    for (auto _ : state) {
        // The input is hidden from the optimizer in each pass for the same reason as in the matrix
        // products.
        benchmark::DoNotOptimize(a);
        NTransform c = a.inverse();
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Inverse);

void BM_Inverse_Glm(benchmark::State& state)
{
    glm::mat4 a = glm::make_mat4(viewProjection().m);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        glm::mat4 c = glm::inverse(a);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_Inverse_Glm);

} // namespace

} // namespace transformbench
