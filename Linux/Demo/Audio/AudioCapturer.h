// The microphone spectrum of the demo's streaming charts.
//
// The capturer reads the default audio input on its serial queue
// "AudioCapturer" and stores the samples into a ring of 8 buffers of
// spectrum-size samples. Each time a buffer fills, and once more at the end
// of every chunk of samples, it averages the 8 buffers sample by sample,
// transforms the average (AudioFourierTransform) and adds the magnitudes
// |X[k]| / N (bin 0 set to 0) to an accumulation. When the delivery permit
// is free it takes it, divides the accumulation by the number of spectra in
// it and queues a delivery on its second serial queue
// "AudioCapturer::FrameDropper"; otherwise the magnitudes wait for the
// next delivery, so dropped frames lose no data; when the input ends (or
// fails) with spectra waiting, the capture queue waits for the delivery
// under way and delivers them. A delivery hands the
// spectrum over to the main thread (AudioMainThreadHandoff), where the
// delegate receives it, lasts at least 1/30 s of the capturer's clock, and
// gives the permit back: at most one delivery at a time, about 30 a second.
//
// The capture callback allocates nothing: the ring, the arrays and the
// transform are made once per spectrum size.
//
// Life cycle: initDevice opens the input (the session), startCaptureSession
// gives the one delivery permit and starts reading, stopCaptureSession stops
// reading, waits for the callback under way and takes the permit back
// (waiting for a delivery under way), killDevice closes the input. Start,
// stop and the size setter are for the main thread; so are the delegate
// calls. A capture that ends by itself (the input ended or failed) keeps its
// permit until stopCaptureSession, and a later start never adds a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioClock.h"
#include "AudioFourierTransform.h"
#include "AudioInput.h"
#include "AudioPermit.h"
#include "AudioSerialQueue.h"
#include "NSmartPtr.h"

namespace demo {

class AudioMainThreadHandoff;

class AudioCapturerDelegate {
public:
    virtual ~AudioCapturerDelegate() = default;
    // A delivered spectrum: `count` (spectrum size / 2) magnitudes, bin 0
    // being 0; valid during the call. Called on the main thread.
    virtual void audioCapturerSpectrumData(const float* spectrum, int64_t count) = 0;
};

class AudioCapturer {
public:
    static constexpr int kBufferCount = 8;
    static constexpr int64_t kSampleRate = 44100;
    static constexpr double kMinimumDeliveryTime = 1.0 / 30;
    // Samples read from the input at a time.
    static constexpr size_t kReadChunk = 1024;

    // Captures from `input` (PulseAudio's default source when null), timing
    // the deliveries by `clock` (the system's when null; not owned).
    explicit AudioCapturer(std::unique_ptr<AudioInput> input = nullptr, AudioClock* clock = nullptr);
    ~AudioCapturer();
    AudioCapturer(const AudioCapturer&) = delete;
    AudioCapturer& operator=(const AudioCapturer&) = delete;

    // Stops a capture and closes the input, then opens it again. False,
    // after logging "AudioCapturer error: no microphone found" (no device
    // or sound server) or "AudioCapturer error: error while creating input
    // device, terminating" (the device refused), with no session.
    bool initDevice();
    // Stops a capture and closes the input.
    void killDevice();
    // With a session and no capture running: cursor and buffer to 0, the
    // delivery permit given (never more than one), reading started. A
    // spectrum size must have been set.
    void startCaptureSession();
    // After a start (also when the capture has ended by itself): stops
    // reading, waits for the callback under way, then waits without limit
    // for the delivery permit, so a delivery under way finishes first.
    void stopCaptureSession();
    bool isInited() const { return m_inited; }
    // Whether reading goes on (false once the input has ended by itself).
    bool isCapturing() const { return m_capturing; }

    int64_t spectrumSize() const { return m_spectrumSize; }
    // Clamps the size and makes the ring (zeroed), the arrays and the
    // transform for it. Waits first for the capture callback under way and
    // for a delivery under way, so neither ever sees the old arrays go.
    void setSpectrumSize(int64_t size);
    // The largest of 96, 160, 192, 320, 384, 640, 768, 1280, 1536, 2560 and
    // 3072 not above `size`; 96 below 160.
    static int64_t clampSpectrumSize(int64_t size);
    static int64_t sampleRate() { return kSampleRate; }

    // Not owned; the delegate clears itself before it goes.
    void setDelegate(AudioCapturerDelegate* delegate);
    AudioCapturerDelegate* delegate() const;

    // The sample callback: the capture queue runs it for each chunk read.
    // A NaN sample restarts the ring at buffer 0, cursor 0 and ends the
    // call at once.
    void captureSamples(const float* samples, size_t count);
    // Ring position and spectra waiting for a delivery; read them on the
    // capture queue (captureQueue().sync) or while nothing is captured.
    uint64_t bufferCursor() const { return m_bufferCursor; }
    uint64_t bufferID() const { return m_bufferID; }
    int64_t countOfSpectra() const { return m_countOfSpectra; }
    // Returns once the deliveries queued so far have run.
    void waitForDeliveries();
    AudioSerialQueue& captureQueue() { return *m_captureQueue; }

private:
    void processSpectrum();
    // With the permit taken: the accumulation, divided by its count, goes
    // to a new delivery.
    void queueDelivery();
    // At the input's end: delivers the spectra still waiting.
    void deliverRest();
    void deliver();
    void readChunk();
    void stopCapture();

    std::unique_ptr<AudioInput> m_input;
    AudioClock* m_clock;
    bool m_inited = false;
    // Set by start, cleared by stop: whether stop has a permit to take back.
    bool m_started = false;
    std::atomic<bool> m_capturing{false};

    std::vector<std::vector<float>> m_audioSpectrumBuffers;
    std::vector<float> m_dftR;
    std::vector<float> m_dftI;
    std::vector<float> m_spectrum;
    std::vector<float> m_spectrumToSend;
    // Spectra averaged into m_spectrumToSend.
    int64_t m_spectraToSend = 0;
    std::vector<float> m_readBuffer;
    std::unique_ptr<AudioFourierTransform> m_transform;
    uint64_t m_bufferCursor = 0;
    uint64_t m_bufferID = 0;
    int64_t m_countOfSpectra = 0;
    int64_t m_spectrumSize = 0;
    AudioPermit m_frameDroppingPermit;
    NSmartPtr<AudioMainThreadHandoff> m_handoff;
    // Last, so that they end (running what is queued) before the rest goes.
    std::unique_ptr<AudioSerialQueue> m_frameDroppingQueue;
    std::unique_ptr<AudioSerialQueue> m_captureQueue;
};

} // namespace demo
