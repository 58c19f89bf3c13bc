// The run loop's timers and the notification centre: how late a timer that
// fires every millisecond runs, over 5 s on a worker thread's loop (median
// and 99th percentile of the lateness, in microseconds), for a timer of the
// loop and for an NTimer made on that thread; and the cost of posting a
// notification that 100 observers hear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Linux/NRunLoopLinux.h"
#include "NInherits.h"
#include "NNotificationCenter.h"
#include "NSelector.h"
#include "NString.h"
#include "NTimer.h"

namespace runloopbench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kInterval = 0.001;
constexpr double kRunSeconds = 5.0;

} // namespace

N_DECLARE_CLASSNAME(LatenessProbe);
N_DEFINE_CLASSNAME(LatenessProbe);

// Each run is due one interval after the previous one ended: the lateness
// is how much later it began.
class LatenessProbe : public NInherits<LatenessProbe, NObject, LatenessProbe_className> {
public:
    void fired()
    {
        Clock::time_point now = Clock::now();
        double late = std::chrono::duration<double>(now - m_previousEnd).count() - kInterval;
        lateness.push_back(late);
        if (now >= m_end)
            done = true;
        m_previousEnd = Clock::now();
    }
    void firedTimer(NSmartPtr<NTimer> timer)
    {
        fired();
        if (done)
            timer->invalidate();
    }
    void start()
    {
        m_previousEnd = Clock::now();
        m_end = m_previousEnd + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kRunSeconds));
    }

    std::vector<double> lateness;
    bool done = false;

private:
    Clock::time_point m_previousEnd;
    Clock::time_point m_end;
};

namespace {

void reportLateness(benchmark::State& state, std::vector<double> lateness)
{
    std::sort(lateness.begin(), lateness.end());
    auto at = [&](double fraction) { return lateness[size_t(fraction * double(lateness.size() - 1))] * 1e6; };
    state.counters["fires"] = double(lateness.size());
    state.counters["late_median_us"] = at(0.5);
    state.counters["late_p99_us"] = at(0.99);
    state.counters["late_max_us"] = lateness.back() * 1e6;
}

// Runs `schedule` on a worker thread's own loop, then the loop until the probe is done.
template <class Schedule> std::vector<double> runOnWorker(Schedule schedule)
{
    std::vector<double> lateness;
    std::thread worker([&] {
        NSmartPtr<NRunLoopLinux> loop = NRunLoopLinux::runLoopForCurrentThread();
        NSmartPtr<LatenessProbe> probe = NNew<LatenessProbe>();
        probe->start();
        auto keep = schedule(loop.get(), probe.get());
        while (!probe->done)
            loop->runFor(0.1);
        lateness = probe->lateness;
    });
    worker.join();
    return lateness;
}

void BM_LoopTimerEveryMillisecond(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> lateness = runOnWorker([](NRunLoopLinux* loop, LatenessProbe* probe) {
            return std::make_shared<NRunLoopTimer>(
                loop->scheduleTimer(new NSelector0<LatenessProbe>(probe, &LatenessProbe::fired), kInterval, true));
        });
        reportLateness(state, lateness);
    }
}
BENCHMARK(BM_LoopTimerEveryMillisecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_NTimerEveryMillisecond(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> lateness = runOnWorker([](NRunLoopLinux*, LatenessProbe* probe) {
            return NTimer::timer(
                kInterval,
                new NSpecificSelectorMethod<LatenessProbe, NSmartPtr<NTimer>>(probe, &LatenessProbe::firedTimer), true,
                nullptr);
        });
        reportLateness(state, lateness);
    }
}
BENCHMARK(BM_NTimerEveryMillisecond)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

N_DECLARE_CLASSNAME(CountingObserver);
N_DEFINE_CLASSNAME(CountingObserver);

class CountingObserver : public NInherits<CountingObserver, NObject, CountingObserver_className> {
public:
    void heard(NSmartPtr<NNotification>) { ++count; }
    int64_t count = 0;
};

namespace {

// 100,000 posts, each heard by 100 observers (and skipped by 10 of another name).
void BM_PostToHundredObservers(benchmark::State& state)
{
    NSmartPtr<NNotificationCenter> center = NNew<NNotificationCenter>();
    std::vector<NSmartPtr<CountingObserver>> observers;
    for (int i = 0; i < 110; ++i) {
        observers.push_back(NNew<CountingObserver>());
        center->addObserver(new NSpecificSelectorMethod<CountingObserver, NSmartPtr<NNotification>>(
                                observers.back(), &CountingObserver::heard),
                            i < 100 ? NSTR("tick") : NSTR("other"), nullptr);
    }
    NSmartPtr<NNotification> notification = NNotification::notification(NSTR("tick"), nullptr, nullptr);
    for (auto _ : state)
        center->postNotification(notification);
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["deliveries"] = double(observers[0]->count) * 100;
}
BENCHMARK(BM_PostToHundredObservers)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace runloopbench
