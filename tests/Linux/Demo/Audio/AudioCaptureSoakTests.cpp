// The capture in real time: a paced synthetic source with NaN bursts, the
// system clock, and the main thread changing sizes and restarting the
// capture while spectra arrive. Under ThreadSanitizer this is the race
// check of the whole capture road.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "AudioTestSupport.h"
#include "SyntheticAudioInput.h"

using namespace demo;
using namespace audiotest;

TEST(AudioCaptureSoak, PacedCaptureDeliversOnTheMainThreadWhileSizesChangeAndCapturesRestart)
{
    SyntheticAudioInput::Signal signal;
    signal.tones = {{1000, 0.2}};
    signal.nanBurstPeriod = 22050;
    signal.nanBurstLength = 3;
    RecordingDelegate delegate;
    AudioCapturer capturer(std::make_unique<SyntheticAudioInput>(signal, &AudioClock::system()));
    capturer.setDelegate(&delegate);
    capturer.setSpectrumSize(768);
    ASSERT_TRUE(capturer.initDevice());
    capturer.startCaptureSession();

    const int64_t sizes[] = {96, 3072, 320, 1536, 768};
    for (int step = 0; step < 10; ++step) {
        NMainThreadDispatcher::shared().runFor(0.2);
        const int64_t size = sizes[step % 5];
        if (step % 2 == 0) {
            // As the chart controller does: stop, resize, start.
            capturer.stopCaptureSession();
            capturer.setSpectrumSize(size);
            capturer.startCaptureSession();
        } else {
            capturer.setSpectrumSize(size);
        }
    }
    // The last size reaches the delegate.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline
           && (delegate.spectra.empty() || delegate.spectra.back().size() != 384))
        NMainThreadDispatcher::shared().runFor(0.05);
    capturer.stopCaptureSession();
    runMainThreadQueue();

    ASSERT_FALSE(delegate.spectra.empty());
    EXPECT_EQ(delegate.spectra.back().size(), 384u);
    const std::set<size_t> halves = {48, 1536, 160, 768, 384};
    for (size_t i = 0; i < delegate.spectra.size(); ++i) {
        EXPECT_TRUE(halves.count(delegate.spectra[i].size())) << "delivery " << i;
        EXPECT_TRUE(delegate.onMainThread[i]) << "delivery " << i;
    }
    // The 1 kHz tone peaks in its bin at the last size.
    const std::vector<float>& last = delegate.spectra.back();
    EXPECT_EQ(std::max_element(last.begin(), last.end()) - last.begin(), std::lround(1000.0 * 768 / 44100));
}
