// Deliveries: one at a time, at least 1/30 s each, spectra made meanwhile
// averaged into the next, handed to the delegate on the main thread; the
// permit across start and stop, and the size changed under a capture.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "AudioTestSupport.h"
#include "SyntheticAudioInput.h"

using namespace demo;
using namespace audiotest;

namespace audiodeliverytests {

constexpr int64_t N = 96;

// A capturer on a scripted input and a fake clock, set up and capturing.
struct Capture {
    ScriptedAudioInput::Shared input;
    FakeAudioClock clock;
    RecordingDelegate delegate;
    AudioCapturer capturer{std::make_unique<ScriptedAudioInput>(&input), &clock};

    Capture()
    {
        capturer.setDelegate(&delegate);
        capturer.setSpectrumSize(N);
        EXPECT_TRUE(capturer.initDevice());
        capturer.startCaptureSession();
    }
    // Feeds one buffer's worth and waits until its callback has run.
    void feed(const std::vector<float>& samples)
    {
        pushChunk(input, samples);
        waitUntilIdle(input);
    }
};

void expectNear(const std::vector<float>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 2e-5) << what << ", bin " << k;
}

} // namespace audiodeliverytests

using audiodeliverytests::Capture;
using audiodeliverytests::expectNear;
using audiodeliverytests::N;

TEST(AudioDelivery, EachDeliverySleepsWhatItsHandOverLeftOfAThirtiethOfASecond)
{
    struct Case {
        double handOver; // seconds the delivery's own work took
        std::vector<double> sleeps;
    } cases[] = {
        {0, {1.0 / 30}},
        {0.010, {1.0 / 30 - 0.010}},
        {0.034, {}},
        {0.050, {}},
    };
    for (const Case& c : cases) {
        Capture capture;
        capture.clock.setStepPerReading(c.handOver);
        capture.feed(binTone(N, 3, 0.5));
        capture.capturer.stopCaptureSession();
        std::vector<double> sleeps = capture.clock.sleeps();
        ASSERT_EQ(sleeps.size(), c.sleeps.size()) << "hand-over " << c.handOver;
        for (size_t i = 0; i < sleeps.size(); ++i)
            EXPECT_NEAR(sleeps[i], c.sleeps[i], 1e-9) << "hand-over " << c.handOver;
    }
}

TEST(AudioDelivery, SpectraMadeDuringADeliveryArriveAveragedWithTheNextOne)
{
    Capture capture;
    RingModel ring(N);
    capture.clock.hold();
    // The first spectrum takes the permit; its delivery hands it over and
    // stays in its sleep.
    std::vector<float> first = binTone(N, 3, 0.8);
    capture.feed(first);
    ring.fill(first);
    const std::vector<double> alone = ring.magnitudes();
    capture.clock.waitForSleepers(1);
    runMainThreadQueue();

    // Three spectra while the delivery holds the permit: they only accumulate.
    std::vector<std::vector<double>> accumulated;
    for (int64_t bin : {7, 11, 15}) {
        std::vector<float> samples = binTone(N, bin, 0.8);
        capture.feed(samples);
        ring.fill(samples);
        accumulated.push_back(ring.magnitudes());
    }
    EXPECT_EQ(capture.capturer.countOfSpectra(), 3);
    EXPECT_EQ(capture.clock.sleeps().size(), 1u);

    // The delivery ends after its thirtieth of a second; the next spectrum
    // finds the permit and takes the three along.
    capture.clock.release();
    capture.capturer.waitForDeliveries();
    std::vector<float> last = binTone(N, 19, 0.8);
    capture.feed(last);
    ring.fill(last);
    accumulated.push_back(ring.magnitudes());
    capture.capturer.stopCaptureSession();
    runMainThreadQueue();

    std::vector<double> mean(size_t(N / 2), 0.0);
    for (const std::vector<double>& spectrum : accumulated)
        for (size_t k = 0; k < mean.size(); ++k)
            mean[k] += spectrum[k] / double(accumulated.size());
    ASSERT_EQ(capture.delegate.spectra.size(), 2u);
    expectNear(capture.delegate.spectra[0], alone, "first delivery");
    expectNear(capture.delegate.spectra[1], mean, "second delivery");
    EXPECT_EQ(capture.clock.sleeps(), (std::vector<double>{1.0 / 30, 1.0 / 30}));
}

TEST(AudioDelivery, ABusyMainThreadReceivesTheMeanOfEverySpectrumHoweverTheyWereGrouped)
{
    // One delivery of a single spectrum, then one of four taken along
    // together: the main thread, running only at the end, gets the mean of
    // the five spectra, not the mean of the two deliveries.
    Capture capture;
    RingModel ring(N);
    std::vector<std::vector<double>> spectra;
    auto feed = [&](int64_t bin) {
        std::vector<float> samples = binTone(N, bin, 0.8);
        capture.feed(samples);
        ring.fill(samples);
        spectra.push_back(ring.magnitudes());
    };
    capture.clock.hold();
    feed(3);
    capture.clock.waitForSleepers(1);
    for (int64_t bin : {7, 11, 15})
        feed(bin);
    capture.clock.release();
    capture.capturer.waitForDeliveries();
    feed(19);
    capture.capturer.stopCaptureSession();
    runMainThreadQueue();

    std::vector<double> mean(size_t(N / 2), 0.0);
    for (const std::vector<double>& spectrum : spectra)
        for (size_t k = 0; k < mean.size(); ++k)
            mean[k] += spectrum[k] / double(spectra.size());
    ASSERT_EQ(capture.delegate.spectra.size(), 1u);
    expectNear(capture.delegate.spectra[0], mean, "mean of the five spectra");
}

TEST(AudioDelivery, SpectraWaitingWhenTheInputEndsAreDeliveredAfterTheDeliveryUnderWay)
{
    Capture capture;
    RingModel ring(N);
    capture.clock.hold();
    std::vector<float> first = binTone(N, 3, 0.8);
    capture.feed(first);
    ring.fill(first);
    const std::vector<double> alone = ring.magnitudes();
    capture.clock.waitForSleepers(1);
    runMainThreadQueue();
    // A spectrum made during the delivery, and then the input ends: no
    // later spectrum will take it along.
    std::vector<float> last = binTone(N, 7, 0.8);
    capture.feed(last);
    ring.fill(last);
    EXPECT_EQ(capture.capturer.countOfSpectra(), 1);
    endInput(capture.input);
    capture.clock.release();
    while (capture.capturer.isCapturing())
        capture.capturer.captureQueue().sync([] {});
    capture.capturer.waitForDeliveries();
    runMainThreadQueue();

    ASSERT_EQ(capture.delegate.spectra.size(), 2u);
    expectNear(capture.delegate.spectra[0], alone, "first delivery");
    expectNear(capture.delegate.spectra[1], ring.magnitudes(), "delivery at the end");
    EXPECT_EQ(capture.capturer.countOfSpectra(), 0);
    EXPECT_EQ(capture.clock.sleeps(), (std::vector<double>{1.0 / 30, 1.0 / 30}));
    capture.capturer.stopCaptureSession();
}

TEST(AudioDelivery, DelegateReceivesSpectraOnTheMainThreadOnlyWhenItsQueueRuns)
{
    Capture capture;
    capture.feed(binTone(N, 5, 0.5));
    capture.capturer.waitForDeliveries();
    // Delivered, but waiting for the main thread.
    EXPECT_TRUE(capture.delegate.spectra.empty());
    runMainThreadQueue();
    ASSERT_EQ(capture.delegate.spectra.size(), 1u);
    EXPECT_EQ(capture.delegate.onMainThread, std::vector<bool>{true});
    EXPECT_EQ(capture.delegate.spectra[0].size(), size_t(N / 2));
    EXPECT_FLOAT_EQ(capture.delegate.spectra[0][0], 0.0f);
    EXPECT_NEAR(capture.delegate.spectra[0][5], 0.5 / 8, 1e-6);

    // Deliveries that reach a busy main thread arrive as their mean, once.
    capture.clock.hold();
    capture.feed(binTone(N, 9, 0.5));
    capture.clock.waitForSleepers(1);
    capture.clock.release();
    capture.capturer.waitForDeliveries();
    capture.feed(binTone(N, 13, 0.5));
    capture.capturer.stopCaptureSession();
    runMainThreadQueue();
    ASSERT_EQ(capture.delegate.spectra.size(), 2u);
    EXPECT_NEAR(capture.delegate.spectra[1][9], 0.5 / 8, 1e-6);
    EXPECT_NEAR(capture.delegate.spectra[1][13], 0.5 / 16, 1e-6);

    // A delegate cleared meanwhile receives nothing more.
    capture.capturer.startCaptureSession();
    capture.feed(binTone(N, 17, 0.5));
    capture.capturer.waitForDeliveries();
    capture.capturer.setDelegate(nullptr);
    runMainThreadQueue();
    EXPECT_EQ(capture.delegate.spectra.size(), 2u);
}

TEST(AudioDelivery, StoppingDuringADeliveryReturnsOnlyAfterIt)
{
    Capture capture;
    capture.clock.hold();
    capture.feed(binTone(N, 3, 0.5));
    capture.clock.waitForSleepers(1);
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        capture.capturer.stopCaptureSession();
        capture.clock.note("stopped");
        stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(stopped);
    capture.clock.release();
    stopper.join();
    EXPECT_EQ(capture.clock.events(), (std::vector<std::string>{"sleep ended", "stopped"}));
}

TEST(AudioDelivery, StartStopStartAfterACaptureEndedByItselfGivesOnePermit)
{
    Capture capture;
    capture.feed(binTone(N, 3, 0.5));
    endInput(capture.input);
    while (capture.capturer.isCapturing())
        capture.capturer.captureQueue().sync([] {});
    capture.capturer.waitForDeliveries();

    // Stop takes the permit back although the capture had ended; the next
    // start gives one again.
    capture.capturer.stopCaptureSession();
    {
        std::lock_guard<std::mutex> lock(capture.input.mutex);
        capture.input.ended = false;
    }
    capture.capturer.startCaptureSession();
    capture.capturer.startCaptureSession();

    capture.clock.hold();
    capture.feed(binTone(N, 5, 0.5));
    capture.clock.waitForSleepers(1);
    // The delivery holds the only permit: this spectrum waits.
    capture.feed(binTone(N, 7, 0.5));
    EXPECT_EQ(capture.capturer.countOfSpectra(), 1);
    capture.clock.release();
    capture.capturer.stopCaptureSession();
    EXPECT_EQ(capture.clock.sleeps().size(), 2u);
}

TEST(AudioDelivery, SettingTheSizeWaitsForTheCallbackUnderWay)
{
    Capture capture;
    // The capture queue waits in a read; a chunk arriving now goes through
    // the callback with the ring of the old size.
    waitUntilIdle(capture.input);
    std::atomic<bool> resized{false};
    std::thread resizer([&] {
        capture.capturer.setSpectrumSize(768);
        resized = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(resized);
    pushChunk(capture.input, binTone(N, 3, 0.5));
    resizer.join();
    EXPECT_EQ(capture.capturer.spectrumSize(), 768);

    // The spectra from now on have the new size.
    capture.feed(binTone(768, 40, 0.5));
    capture.capturer.stopCaptureSession();
    runMainThreadQueue();
    ASSERT_FALSE(capture.delegate.spectra.empty());
    for (const std::vector<float>& spectrum : capture.delegate.spectra)
        EXPECT_EQ(spectrum.size(), 384u);
    EXPECT_NEAR(capture.delegate.spectra.back()[40], 0.5 / 8, 1e-5);
}

TEST(AudioDelivery, WithoutAMicrophoneTheCapturerLogsItAndHasNoSession)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AudioInput>()> input;
    } cases[] = {
        {"synthetic source without a device",
         [] {
             SyntheticAudioInput::Signal signal;
             signal.present = false;
             return std::unique_ptr<AudioInput>(new SyntheticAudioInput(signal));
         }},
        // PulseAudio's client library without a server to reach.
        {"PulseAudio without a server", [] { return std::unique_ptr<AudioInput>(); }},
    };
    testsupport::TemporaryDirectory directory;
    const char* previous = getenv("PULSE_SERVER");
    std::string saved = previous ? previous : "";
    setenv("PULSE_SERVER", ("unix:" + directory.file("no-server")).c_str(), 1);
    for (const Case& c : cases) {
        size_t before = logLines().size();
        AudioCapturer capturer(c.input());
        capturer.setSpectrumSize(768);
        EXPECT_FALSE(capturer.initDevice()) << c.name;
        EXPECT_FALSE(capturer.isInited()) << c.name;
        // Start and stop do nothing without a session.
        capturer.startCaptureSession();
        EXPECT_FALSE(capturer.isCapturing()) << c.name;
        capturer.stopCaptureSession();
        std::vector<std::string> lines = logLines();
        int found = 0;
        for (size_t i = before; i < lines.size(); ++i)
            found += lines[i].find("AudioCapturer error: no microphone found") != std::string::npos;
        EXPECT_EQ(found, 1) << c.name;
    }
    if (previous)
        setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}

TEST(AudioDelivery, HandOverPostedBeforeTheCapturerWentRunsAndDeliversNothing)
{
    RecordingDelegate delegate;
    {
        Capture capture;
        capture.capturer.setDelegate(&delegate);
        capture.feed(binTone(N, 5, 0.5));
        capture.capturer.waitForDeliveries();
    }
    // The run posted to the main thread keeps the hand-over alive, with no delegate.
    runMainThreadQueue();
    EXPECT_TRUE(delegate.spectra.empty());
}
