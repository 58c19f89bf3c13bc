// The capture callback: one spectrum size of samples per call, so one
// processSpectrum (ring average, transform, magnitudes) each, for N = 768
// (the demo's 80 spectra) and 3072 (the largest size). With a session
// started, the spectra also take the delivery permit and queue their
// deliveries whenever it is free. The counter "allocations" counts the
// operator new and NMalloc calls the callback's thread made while
// measured: the target is 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "AudioCapturer.h"
#include "NMemoryManager.h"

namespace audiocapturebench {

namespace {

thread_local bool t_counting = false;
thread_local long t_allocations = 0;

void countNMalloc(size_t)
{
    if (t_counting)
        ++t_allocations;
}

// An input whose reads wait until the capture stops: the capture queue
// stays idle and the benchmark's thread runs the callback itself.
class IdleInput : public demo::AudioInput {
public:
    NResult open(int64_t) override { return NResultOK; }
    void close() override {}
    void startReading() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = true;
    }
    void stopReading() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reading = false;
        m_changed.notify_all();
    }
    NResult read(float*, size_t, size_t* count) override
    {
        *count = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_reading; });
        return NResultCancelled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reading = false;
};

void runCallback(benchmark::State& state, bool session)
{
    const int64_t size = state.range(0);
    demo::AudioCapturer capturer(std::make_unique<IdleInput>());
    capturer.setSpectrumSize(size);
    if (session) {
        capturer.initDevice();
        capturer.startCaptureSession();
    }
    std::vector<float> samples(static_cast<size_t>(size));
    for (int64_t n = 0; n < size; ++n)
        samples[size_t(n)] = float(0.3 * std::sin(0.05 * double(n)) + 0.1 * std::sin(0.7 * double(n)));
    capturer.captureSamples(samples.data(), samples.size());

    NSetMallocHook(countNMalloc);
    t_allocations = 0;
    t_counting = true;
    for (auto _ : state)
        capturer.captureSamples(samples.data(), samples.size());
    t_counting = false;
    NSetMallocHook(nullptr);
    state.counters["allocations"] = double(t_allocations);
    state.SetItemsProcessed(state.iterations());
    capturer.stopCaptureSession();
}

void BM_ProcessSpectrum(benchmark::State& state) { runCallback(state, false); }
void BM_ProcessSpectrumWithDeliveries(benchmark::State& state) { runCallback(state, true); }

} // namespace

BENCHMARK(BM_ProcessSpectrum)->Arg(768)->Arg(3072);
BENCHMARK(BM_ProcessSpectrumWithDeliveries)->Arg(768)->Arg(3072);

} // namespace audiocapturebench

// Every allocation of the program goes through here; the callback's
// thread counts its own while measured. GCC takes the free below for a
// mismatch with its own operator new when it inlines across the two.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size)
{
    if (audiocapturebench::t_counting)
        ++audiocapturebench::t_allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
