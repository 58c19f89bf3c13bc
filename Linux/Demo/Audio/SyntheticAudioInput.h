// An input that makes its samples: a mix of sines (silence without any),
// or a recording played once or over and over, with optional bursts of NaN
// samples. Tests and machines without a sound server capture from it.
//
// With a pacing clock, reads keep to the sample rate (a chunk is handed out
// when its last sample is due); without one, they answer at once.
#pragma once

#include <atomic>
#include <vector>

#include "AudioClock.h"
#include "AudioInput.h"

namespace demo {

class SyntheticAudioInput : public AudioInput {
public:
    struct Tone {
        double frequency; // Hz
        double amplitude;
    };
    struct Signal {
        std::vector<Tone> tones;
        // When not empty, played instead of the tones.
        std::vector<float> recording;
        // Whether the recording starts again at its end; when not, the
        // input ends (NResultEOF) after its last sample.
        bool loop = true;
        // Every `nanBurstPeriod` samples, the first `nanBurstLength` are NaN.
        int64_t nanBurstPeriod = 0;
        int64_t nanBurstLength = 0;
        // False: open answers NResultNotFound, as without a microphone.
        bool present = true;
    };

    explicit SyntheticAudioInput(Signal signal, AudioClock* pacingClock = nullptr, size_t chunkSamples = 1024);

    NResult open(int64_t sampleRate) override;
    void close() override {}
    void startReading() override;
    void stopReading() override;
    NResult read(float* samples, size_t capacity, size_t* count) override;

private:
    float sampleAt(int64_t position) const;

    Signal m_signal;
    AudioClock* m_clock;
    size_t m_chunkSamples;
    double m_sampleRate = 44100;
    int64_t m_position = 0;
    double m_pacingStart = 0;
    int64_t m_pacingPosition = 0;
    std::atomic<bool> m_reading{false};
};

} // namespace demo
