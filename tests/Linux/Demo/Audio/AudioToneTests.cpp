// A tone made by sox through the whole capture: the spectrum peaks in the
// tone's bin.
#include <gtest/gtest.h>

#include <cstring>

#include "AudioTestSupport.h"
#include "SyntheticAudioInput.h"

using namespace demo;
using namespace audiotest;

namespace audiotonetests {

// Each entry has to be a size the capturer's clamping leaves alone, because the test expects size
// / 2 bins: 1000 would become 768 and give 384 bins, not 500.
const int64_t kSizes[] = {96, 160, 192, 320, 384, 640, 768, 1280, 1536, 2560, 3072};

} // namespace audiotonetests

TEST(AudioTone, ToneMadeBySoxPeaksInItsBinAtEverySize)
{
    using audiotonetests::kSizes;
    testsupport::TemporaryDirectory directory;
    const std::string wav = directory.file("tone.wav"), raw = directory.file("tone.f32");
    int status = -1;
    testsupport::runCommand("sox -n -r 44100 -c 1 '" + wav + "' synth 1 sine 1000", "", &status);
    ASSERT_EQ(status, 0) << "sox synth";
    // Headerless 32-bit little-endian floats, so that on a little-endian host the bytes can be
    // copied straight into a float vector.
    testsupport::runCommand("sox '" + wav + "' -t raw -e floating-point -b 32 -L '" + raw + "'", "", &status);
    ASSERT_EQ(status, 0) << "sox to raw floats";
    std::string bytes = testsupport::readFile(raw);
    std::vector<float> tone(bytes.size() / sizeof(float));
    std::memcpy(tone.data(), bytes.data(), tone.size() * sizeof(float));
    ASSERT_EQ(tone.size(), 44100u);

    for (int64_t size : kSizes) {
        SyntheticAudioInput::Signal signal;
        signal.recording = tone;
        // Without looping the recording runs out, which ends the capture; the wait on isCapturing
        // below depends on it.
        signal.loop = false;
        // Never held here, so a delivery's sleep only moves the fake time and returns at once.
        FakeAudioClock clock;
        RecordingDelegate delegate;
        {
            AudioCapturer capturer(std::make_unique<SyntheticAudioInput>(signal), &clock);
            capturer.setDelegate(&delegate);
            capturer.setSpectrumSize(size);
            ASSERT_TRUE(capturer.initDevice());
            capturer.startCaptureSession();
            // The recording plays to its end, where the capture stops by itself.
            while (capturer.isCapturing())
                capturer.captureQueue().sync([] {});
            // The last delivery must have posted its spectrum before the main queue runs, or the
            // delegate could miss it.
            capturer.waitForDeliveries();
            runMainThreadQueue();
            capturer.stopCaptureSession();
        }
        ASSERT_FALSE(delegate.spectra.empty()) << "size " << size;
        const std::vector<float>& last = delegate.spectra.back();
        ASSERT_EQ(int64_t(last.size()), size / 2);
        // Bins are 44100 / size Hz apart: size 96 gives 2.18, so bin 2, and 3072 gives 69.66, so
        // bin 70.
        const int64_t expected = std::lround(1000.0 * double(size) / 44100.0);
        EXPECT_EQ(std::max_element(last.begin(), last.end()) - last.begin(), expected) << "size " << size;
    }
}
