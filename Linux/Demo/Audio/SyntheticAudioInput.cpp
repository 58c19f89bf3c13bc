/*
 * Computes samples from a running position, which read advances by each chunk it hands out. The
 * position survives stopReading and a new open, so the signal goes on where it left off.
 * startReading must come before read, which otherwise answers NResultCancelled.
 */
#include "SyntheticAudioInput.h"

#include <cmath>
#include <limits>

namespace demo {

namespace {
constexpr double kTwoPi = 6.283185307179586;
// A paced read sleeps in steps this long, so that stopReading takes effect soon.
constexpr double kPacingStep = 0.01;
} // namespace

SyntheticAudioInput::SyntheticAudioInput(Signal signal, AudioClock* pacingClock, size_t chunkSamples)
    : m_signal(std::move(signal)), m_clock(pacingClock), m_chunkSamples(chunkSamples)
{
}

NResult SyntheticAudioInput::open(int64_t sampleRate)
{
    if (!m_signal.present)
        return NResultNotFound;
    m_sampleRate = double(sampleRate);
    return NResultOK;
}

void SyntheticAudioInput::startReading()
{
    m_reading = true;
    if (m_clock) {
        // Pacing counts from this moment and position, so time spent stopped is not caught up with
        // a burst of chunks.
        m_pacingStart = m_clock->now();
        m_pacingPosition = m_position;
    }
}

void SyntheticAudioInput::stopReading() { m_reading = false; }

float SyntheticAudioInput::sampleAt(int64_t position) const
{
    // With a period of 1000 and a length of 10, positions 0 to 9 and 1000 to 1009 are NaN.
    if (m_signal.nanBurstPeriod > 0 && position % m_signal.nanBurstPeriod < m_signal.nanBurstLength)
        return std::numeric_limits<float>::quiet_NaN();
    if (!m_signal.recording.empty()) {
        int64_t length = int64_t(m_signal.recording.size());
        // Without looping the position is used as it is; read has cut the chunk to the samples
        // left.
        return m_signal.recording[size_t(m_signal.loop ? position % length : position)];
    }
    double value = 0;
    double seconds = double(position) / m_sampleRate;
    for (const Tone& tone : m_signal.tones)
        value += tone.amplitude * std::sin(kTwoPi * tone.frequency * seconds);
    return float(value);
}

NResult SyntheticAudioInput::read(float* samples, size_t capacity, size_t* count)
{
    *count = 0;
    if (!m_reading)
        return NResultCancelled;
    size_t wanted = capacity < m_chunkSamples ? capacity : m_chunkSamples;
    if (!m_signal.recording.empty() && !m_signal.loop) {
        int64_t left = int64_t(m_signal.recording.size()) - m_position;
        if (left <= 0)
            return NResultEOF;
        if (int64_t(wanted) > left)
            wanted = size_t(left);
    }
    if (m_clock) {
        // At 44,100 Hz the first 1024 samples are due 0.0232 s after the start: two sleeps of 0.01
        // s and one of 0.0032 s. Counting from the start keeps oversleeping from adding up.
        double due = m_pacingStart + double(m_position + int64_t(wanted) - m_pacingPosition) / m_sampleRate;
        for (double wait = due - m_clock->now(); wait > 0; wait = due - m_clock->now()) {
            if (!m_reading)
                return NResultCancelled;
            m_clock->sleep(wait < kPacingStep ? wait : kPacingStep);
        }
    }
    for (size_t i = 0; i < wanted; ++i)
        samples[i] = sampleAt(m_position + int64_t(i));
    m_position += int64_t(wanted);
    *count = wanted;
    return NResultOK;
}

} // namespace demo
