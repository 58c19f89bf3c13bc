/*
 * Times string operations through Google Benchmark: cached UTF-8 conversion, search, comparison,
 * number parsing, path handling, percent escapes and case mapping. Each case builds its strings
 * before the timed loop, so mainly the operation itself is measured, and DoNotOptimize keeps the
 * compiler from dropping unused results. The larger texts come from one seeded generator, which
 * makes runs repeatable. Only the first case counts allocations, through a process-wide hook and
 * counter that it sets up and takes down around its loop.
 */
#include <atomic>
#include <benchmark/benchmark.h>
#include <random>
#include <string>

#include "NArray.h"
#include "NMemoryManager.h"
#include "NString.h"

namespace stringbench {

static std::atomic<long> s_allocations{0};
static void countAllocation(size_t) { s_allocations.fetch_add(1, std::memory_order_relaxed); }

// UTF8String on an unchanged string reuses its cached conversion: no allocation.
static void BM_UTF8StringUnchanged(benchmark::State& state)
{
    NSmartPtr<NString> text = NString::stringWithUTF8String("Axis label 12.50 \xE2\x82\xAC");
    // Fills the cache before counting starts, so the first conversion's own allocation stays out
    // of the result.
    text->UTF8String();
    s_allocations = 0;
    NSetMallocHook(countAllocation);
    for (auto _ : state)
        benchmark::DoNotOptimize(text->UTF8String());
    NSetMallocHook(nullptr);
    state.counters["allocations"] = double(s_allocations.load());
}
BENCHMARK(BM_UTF8StringUnchanged);

static NSmartPtr<NString> makeText(size_t units, unsigned seed)
{
    // A fixed seed yields the same text on each run; the letters are limited to a through h.
    std::mt19937 random(seed);
    std::string text;
    text.reserve(units);
    for (size_t i = 0; i < units; ++i)
        text.push_back(char('a' + random() % 8));
    return NString::stringWithUTF8String(text.c_str());
}

static void BM_SearchMissing1MB(benchmark::State& state)
{
    NSmartPtr<NString> haystack = makeText(1 << 20, 1);
    // The text never holds a z, so no match can end the search early.
    NSmartPtr<NString> needle = NString::stringWithUTF8String("abcdefghz");
    for (auto _ : state)
        benchmark::DoNotOptimize(haystack->rangeOfString(needle, state.range(0)));
    // Counts two bytes per unit: 2,097,152 bytes for each pass over the haystack.
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20) * 2);
}
BENCHMARK(BM_SearchMissing1MB)->Arg(0)->Arg(NCaseInsensitiveSearch)->Arg(NBackwardsSearch);

static void BM_CompareEqual1MB(benchmark::State& state)
{
    NSmartPtr<NString> a = makeText(1 << 20, 2);
    // Equal contents leave no early difference at which the comparison could stop.
    NSmartPtr<NString> b = a->mCopy<NMutableString>();
    for (auto _ : state)
        benchmark::DoNotOptimize(a->compare(b, state.range(0)));
    state.SetBytesProcessed(int64_t(state.iterations()) * (1 << 20) * 2);
}
BENCHMARK(BM_CompareEqual1MB)->Arg(0)->Arg(NCaseInsensitiveSearch)->Arg(NNumericSearch);

// Number parsing, paths, escapes and case mapping on short texts of the
// kind a chart's labels and file names hold.
static void BM_DoubleValue(benchmark::State& state)
{
    NSmartPtr<NString> text = NString::stringWithUTF8String("  -1234.5678e-3");
    for (auto _ : state)
        benchmark::DoNotOptimize(text->doubleValue());
}
BENCHMARK(BM_DoubleValue);

static void BM_Int64Value(benchmark::State& state)
{
    // One above the smallest int64_t, with a space on either side to skip.
    NSmartPtr<NString> text = NString::stringWithUTF8String(" -9223372036854775807 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(text->int64Value());
}
BENCHMARK(BM_Int64Value);

static void BM_PathOperations(benchmark::State& state)
{
    NSmartPtr<NString> path = NString::stringWithUTF8String("/usr//share/fonts/truetype/dejavu/DejaVuSans.ttf/");
    for (auto _ : state) {
        benchmark::DoNotOptimize(path->pathComponents());
        benchmark::DoNotOptimize(path->stringByDeletingPathExtension());
        benchmark::DoNotOptimize(path->lastPathComponent());
    }
}
BENCHMARK(BM_PathOperations);

static void BM_PercentEscapesRoundTrip(benchmark::State& state)
{
    NSmartPtr<NString> text = NString::stringWithUTF8String("Umsatz 2024/Q3: 12,5 % \xE2\x82\xAC & mehr");
    for (auto _ : state) {
        NSmartPtr<NString> escaped = text->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding);
        // Decodes the string just escaped, so each iteration times both directions.
        benchmark::DoNotOptimize(escaped->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding));
    }
}
BENCHMARK(BM_PercentEscapesRoundTrip);

static void BM_UppercaseAndCompare1KB(benchmark::State& state)
{
    NSmartPtr<NString> text = makeText(1024, 3);
    // The same length and seed as above give equal text, so the comparison below has to reach the
    // end.
    NSmartPtr<NString> other = makeText(1024, 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text->uppercaseString());
        benchmark::DoNotOptimize(text->compare(other, NCaseInsensitiveSearch));
    }
}
BENCHMARK(BM_UppercaseAndCompare1KB);

} // namespace stringbench
