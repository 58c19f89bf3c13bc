// The default recording source of the sound server through PulseAudio's
// simple API (PipeWire's pulse server answers it too): float32
// little-endian mono, blocking reads of one fragment. Without a server or a
// source, open answers NResultNotFound.
#pragma once

#include <atomic>

#include "AudioInput.h"

struct pa_simple;

namespace demo {

class PulseAudioInput : public AudioInput {
public:
    PulseAudioInput() = default;
    ~PulseAudioInput() override;

    NResult open(int64_t sampleRate) override;
    void close() override;
    void startReading() override;
    void stopReading() override;
    NResult read(float* samples, size_t capacity, size_t* count) override;

private:
    pa_simple* m_stream = nullptr;
    std::atomic<bool> m_reading{false};
};

} // namespace demo
