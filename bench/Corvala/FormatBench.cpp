// Axis-label formatting: the format engine into a mutable string against
// the C library's snprintf into a character buffer.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "NString.h"

namespace formatbench {

namespace {

// Label values as an axis produces them: steps of a tick interval.
double labelValue(int64_t i) { return -1250.0 + double(i % 1000) * 2.5; }

void BM_EngineFixedPoint(benchmark::State& state)
{
    NSmartPtr<NMutableString> label = NMutableString::mutableString();
    int64_t i = 0;
    for (auto _ : state) {
        label->deleteAllCharacters();
        label->appendFormat("%.2f", labelValue(i++));
        benchmark::DoNotOptimize(label->UTF16String());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SnprintfFixedPoint(benchmark::State& state)
{
    char label[64];
    int64_t i = 0;
    for (auto _ : state) {
        snprintf(label, sizeof(label), "%.2f", labelValue(i++));
        benchmark::DoNotOptimize(label);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineInteger(benchmark::State& state)
{
    NSmartPtr<NMutableString> label = NMutableString::mutableString();
    int i = 0;
    for (auto _ : state) {
        label->deleteAllCharacters();
        label->appendFormat("%d", 1990 + (i++ % 50));
        benchmark::DoNotOptimize(label->UTF16String());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SnprintfInteger(benchmark::State& state)
{
    char label[64];
    int i = 0;
    for (auto _ : state) {
        snprintf(label, sizeof(label), "%d", 1990 + (i++ % 50));
        benchmark::DoNotOptimize(label);
    }
    state.SetItemsProcessed(state.iterations());
}

// A whole label with text around the number, as tooltips and axes use.
void BM_EngineLabel(benchmark::State& state)
{
    NSmartPtr<NMutableString> label = NMutableString::mutableString();
    int64_t i = 0;
    for (auto _ : state) {
        label->deleteAllCharacters();
        label->appendFormat("Year %d: %.2f units", int(1990 + i % 50), labelValue(i));
        ++i;
        benchmark::DoNotOptimize(label->UTF16String());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SnprintfLabel(benchmark::State& state)
{
    char label[64];
    int64_t i = 0;
    for (auto _ : state) {
        snprintf(label, sizeof(label), "Year %d: %.2f units", int(1990 + i % 50), labelValue(i));
        ++i;
        benchmark::DoNotOptimize(label);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_EngineFixedPoint);
BENCHMARK(BM_SnprintfFixedPoint);
BENCHMARK(BM_EngineInteger);
BENCHMARK(BM_SnprintfInteger);
BENCHMARK(BM_EngineLabel);
BENCHMARK(BM_SnprintfLabel);

} // namespace formatbench
