// Test doubles of the capturer's tests: a clock the test moves and can
// hold in a delivery's sleep, an input the test feeds chunk by chunk, a
// delegate that keeps what reaches it, and a plain-DFT model of the ring.
#pragma once

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioCapturer.h"
#include "NArray.h"
#include "NLogger.h"
#include "NMainThreadDispatcher.h"
#include "NThread.h"
#include "TestSupport.h"

namespace audiotest {

// Time moves only by sleeps, and by `stepPerReading` at every reading. A
// held clock keeps every sleeper waiting until it is released.
class FakeAudioClock : public demo::AudioClock {
public:
    double now() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        double time = m_time;
        m_time += m_stepPerReading;
        return time;
    }
    void sleep(double seconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_sleeps.push_back(seconds);
        ++m_sleeping;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
        --m_sleeping;
        m_time += seconds;
        m_events.push_back("sleep ended");
    }
    void setStepPerReading(double step)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stepPerReading = step;
    }
    void hold()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    void waitForSleepers(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_sleeping == count; });
    }
    void note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
    }
    std::vector<double> sleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    double m_time = 1000;
    double m_stepPerReading = 0;
    bool m_held = false;
    int m_sleeping = 0;
    std::vector<double> m_sleeps;
    std::vector<std::string> m_events;
};

// Hands out the chunks the test pushes, one per read (split at the read's
// capacity), then the end when the test says so. waitUntilIdle returns
// once a read waits with nothing left: every chunk pushed before has been
// through the capture callback, since the capture queue reads again only
// after the callback of the last chunk.
class ScriptedAudioInput : public demo::AudioInput {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::vector<float>> chunks;
        bool ended = false;
        bool reading = false;
        bool waiting = false;
        bool present = true;
    };

    explicit ScriptedAudioInput(Shared* shared) : m_shared(shared) {}

    NResult open(int64_t) override { return m_shared->present ? NResultOK : NResultNotFound; }
    void close() override {}
    void startReading() override
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->reading = true;
    }
    void stopReading() override
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->reading = false;
        m_shared->changed.notify_all();
    }
    NResult read(float* samples, size_t capacity, size_t* count) override
    {
        *count = 0;
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        m_shared->waiting = true;
        m_shared->changed.notify_all();
        m_shared->changed.wait(lock,
                               [this] { return !m_shared->reading || !m_shared->chunks.empty() || m_shared->ended; });
        m_shared->waiting = false;
        if (!m_shared->reading)
            return NResultCancelled;
        if (m_shared->chunks.empty())
            return NResultEOF;
        std::vector<float>& chunk = m_shared->chunks.front();
        size_t n = std::min(capacity, chunk.size());
        std::copy(chunk.begin(), chunk.begin() + long(n), samples);
        chunk.erase(chunk.begin(), chunk.begin() + long(n));
        if (chunk.empty())
            m_shared->chunks.pop_front();
        *count = n;
        return NResultOK;
    }

private:
    Shared* m_shared;
};

inline void pushChunk(ScriptedAudioInput::Shared& shared, std::vector<float> chunk)
{
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.chunks.push_back(std::move(chunk));
    shared.changed.notify_all();
}

inline void endInput(ScriptedAudioInput::Shared& shared)
{
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.ended = true;
    shared.changed.notify_all();
}

inline void waitUntilIdle(ScriptedAudioInput::Shared& shared)
{
    std::unique_lock<std::mutex> lock(shared.mutex);
    shared.changed.wait(lock, [&] { return shared.waiting && shared.chunks.empty(); });
}

// Keeps every spectrum delivered, and whether it came on the main thread.
class RecordingDelegate : public demo::AudioCapturerDelegate {
public:
    void audioCapturerSpectrumData(const float* spectrum, int64_t count) override
    {
        spectra.emplace_back(spectrum, spectrum + count);
        onMainThread.push_back(NThread::isMainThread());
    }
    std::vector<std::vector<float>> spectra;
    std::vector<bool> onMainThread;
};

// Runs what the capturer has handed to the main thread.
inline void runMainThreadQueue() { NMainThreadDispatcher::shared().runUntilIdle(); }

// A sine of that amplitude with exactly `bin` periods in `size` samples.
inline std::vector<float> binTone(int64_t size, int64_t bin, double amplitude)
{
    std::vector<float> samples(static_cast<size_t>(size));
    for (int64_t n = 0; n < size; ++n)
        samples[size_t(n)] = float(amplitude * std::sin(2 * M_PI * double(bin * n) / double(size)));
    return samples;
}

// The ring as the capturer keeps it, with magnitudes from a plain DFT in
// double precision: 2 |X[k]| / N of the mean of the 8 buffers, bin 0 at 0.
class RingModel {
public:
    explicit RingModel(int64_t size) : m_size(size), m_buffers(8, std::vector<double>(size_t(size), 0.0)) {}
    // A whole buffer's worth: fills the current buffer and moves on.
    void fill(const std::vector<float>& samples)
    {
        for (int64_t n = 0; n < m_size; ++n)
            m_buffers[m_next][size_t(n)] = samples[size_t(n)];
        m_next = (m_next + 1) % 8;
    }
    std::vector<double> magnitudes() const
    {
        std::vector<double> mean(size_t(m_size), 0.0);
        for (const std::vector<double>& buffer : m_buffers)
            for (int64_t n = 0; n < m_size; ++n)
                mean[size_t(n)] += buffer[size_t(n)] / 8;
        std::vector<double> result(size_t(m_size / 2), 0.0);
        for (int64_t k = 1; k < m_size / 2; ++k) {
            double re = 0, im = 0;
            for (int64_t n = 0; n < m_size; ++n) {
                double angle = -2 * M_PI * double((k * n) % m_size) / double(m_size);
                re += mean[size_t(n)] * std::cos(angle);
                im += mean[size_t(n)] * std::sin(angle);
            }
            result[size_t(k)] = 2 * std::hypot(re, im) / double(m_size);
        }
        return result;
    }

private:
    int64_t m_size;
    std::vector<std::vector<double>> m_buffers;
    size_t m_next = 0;
};

// The lines of the default logger's memory output.
inline std::vector<std::string> logLines()
{
    std::vector<std::string> texts;
    NSmartPtr<NArray> lines = NLogger::defaultLogger()->lines();
    for (uint64_t i = 0; lines && i < lines->count(); ++i)
        texts.push_back(testsupport::utf8(static_cast<NString*>(lines->objectAtIndexNR(i))));
    return texts;
}

} // namespace audiotest
