// The capturer's sizes and its ring of 8 buffers: where each callback
// leaves the cursor and the buffer, and how many spectra it processes.
#include <gtest/gtest.h>

#include <limits>

#include "AudioTestSupport.h"

using namespace demo;
using namespace audiotest;

TEST(AudioRing, SpectrumSizesClampToTheLargestTableEntryNotAbove)
{
    struct Case {
        int64_t requested;
        int64_t clamped;
    } cases[] = {
        {100, 96},
        {160, 160},
        {1000, 768},
        {5000, 3072},
        {3072, 3072},
        {3071, 2560},
        {95, 96},
        {0, 96},
        {-20, 96},
        {159, 96},
        {161, 160},
        {1536, 1536},
        {2559, 1536},
        // The chart controller's request: sample rate x 80 spectra / 4000.
        {AudioCapturer::sampleRate() * 80 / 4000, 768},
    };
    EXPECT_EQ(AudioCapturer::sampleRate() * 80 / 4000, 882);
    for (const Case& c : cases)
        EXPECT_EQ(AudioCapturer::clampSpectrumSize(c.requested), c.clamped) << "requested " << c.requested;

    ScriptedAudioInput::Shared shared;
    AudioCapturer capturer(std::make_unique<ScriptedAudioInput>(&shared));
    capturer.setSpectrumSize(1000);
    EXPECT_EQ(capturer.spectrumSize(), 768);
}

TEST(AudioRing, CallbacksMoveTheCursorThroughTheRingAndProcessAtEachFullBufferAndEachEnd)
{
    constexpr int64_t N = 96;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::vector<float>> callbacks;
        uint64_t cursor;
        uint64_t buffer;
        int64_t spectra;
    } cases[] = {
        // Exactly one size: buffer 0 full, processed once at the end, the
        // cursor at 0 of buffer 1.
        {"one size", {std::vector<float>(N, 0.25f)}, 0, 1, 1},
        // One more sample: processed when the full buffer meets it, and at the end.
        {"one size and one", {std::vector<float>(N + 1, 0.25f)}, 1, 1, 2},
        {"half a size", {std::vector<float>(N / 2, 0.25f)}, N / 2, 0, 1},
        {"two halves", {std::vector<float>(N / 2, 0.25f), std::vector<float>(N / 2, 0.5f)}, 0, 1, 2},
        // After buffer 7 comes buffer 0.
        {"nine sizes", std::vector<std::vector<float>>(9, std::vector<float>(N, 0.25f)), 0, 1, 9},
        // A NaN restarts the ring and ends the callback with nothing processed.
        {"a NaN first", {{nan, 0.5f, 0.5f}}, 0, 0, 0},
        {"a NaN after three buffers",
         {std::vector<float>(N, 0.25f),
          std::vector<float>(N, 0.25f),
          std::vector<float>(N, 0.25f),
          {0.5f, 0.5f, nan, 0.5f}},
         0,
         0,
         3},
    };
    for (const Case& c : cases) {
        ScriptedAudioInput::Shared shared;
        AudioCapturer capturer(std::make_unique<ScriptedAudioInput>(&shared));
        capturer.setSpectrumSize(N);
        // Without a capture session no permit is out: the spectra only accumulate.
        for (const std::vector<float>& samples : c.callbacks)
            capturer.captureSamples(samples.data(), samples.size());
        EXPECT_EQ(capturer.bufferCursor(), c.cursor) << c.name;
        EXPECT_EQ(capturer.bufferID(), c.buffer) << c.name;
        EXPECT_EQ(capturer.countOfSpectra(), c.spectra) << c.name;
    }
}
