/*
 * Turns input samples into averaged magnitude spectra and passes them on at a limited rate.
 * Control runs over two serial queues: the capture queue reads a chunk, fills the ring and
 * accumulates spectra, and the frame-dropping queue offers them to the hand-off. The single permit
 * links the two: whoever holds it may write the outgoing spectrum, and the delivery returns it
 * when done. A spectrum size has to be set and the device opened before a capture starts.
 */
#include "AudioCapturer.h"

#include <algorithm>
#include <cmath>

#include "AudioMainThreadHandoff.h"
#include "NDebug.h"
#include "NModuleLog.h"
#include "PulseAudioInput.h"

namespace demo {

namespace {
// Ascending, because clampSpectrumSize keeps the last entry that fits.
constexpr int64_t kSpectrumSizes[] = {96, 160, 192, 320, 384, 640, 768, 1280, 1536, 2560, 3072};
} // namespace

AudioCapturer::AudioCapturer(std::unique_ptr<AudioInput> input, AudioClock* clock)
    : m_input(input ? std::move(input) : std::make_unique<PulseAudioInput>()),
      m_clock(clock ? clock : &AudioClock::system()), m_readBuffer(kReadChunk),
      m_handoff(NNew<AudioMainThreadHandoff>()),
      m_frameDroppingQueue(std::make_unique<AudioSerialQueue>("AudioCapturer::FrameDropper")),
      m_captureQueue(std::make_unique<AudioSerialQueue>("AudioCapturer"))
{
}

// The order matters: once the capture has stopped nothing new is queued, and detaching the
// delegate keeps a run still posted to the main thread from calling it.
AudioCapturer::~AudioCapturer()
{
    killDevice();
    m_handoff->setDelegate(nullptr);
    waitForDeliveries();
}

bool AudioCapturer::initDevice()
{
    killDevice();
    NResult result = m_input->open(kSampleRate);
    if (result == NResultNotFound) {
        NModuleLog("AudioCapturer", this, NLogLevelError, "AudioCapturer error: no microphone found");
        return false;
    }
    if (result != NResultOK) {
        NModuleLog("AudioCapturer", this, NLogLevelError,
                   "AudioCapturer error: error while creating input device, terminating");
        return false;
    }
    m_inited = true;
    return true;
}

void AudioCapturer::killDevice()
{
    // Stopping comes before closing, so no read is running on the input when it closes.
    stopCaptureSession();
    if (m_inited) {
        m_input->close();
        m_inited = false;
    }
}

void AudioCapturer::startCaptureSession()
{
    if (!m_inited || m_capturing)
        return;
    NAssert(m_spectrumSize > 0, "AudioCapturer: capture started before a spectrum size was set");
    // A capture that ended by itself may still be finishing its last chunk.
    m_captureQueue->sync([this] {
        m_bufferCursor = 0;
        m_bufferID = 0;
    });
    // At most one permit, however often a capture starts.
    m_frameDroppingPermit.release();
    m_started = true;
    // Flag and input are both set before the first chunk is queued; readChunk would otherwise
    // return at once and the chain of reads would never begin.
    m_capturing = true;
    m_input->startReading();
    m_captureQueue->async([this] { readChunk(); });
}

void AudioCapturer::stopCaptureSession()
{
    if (!m_started)
        return;
    // The capture queue has to be idle before the permit is taken: deliverRest may itself be
    // waiting for it there, and would wait forever if this thread took it first.
    stopCapture();
    m_frameDroppingPermit.acquire();
    m_started = false;
}

void AudioCapturer::stopCapture()
{
    // Cleared first, so a chunk that queues its successor leaves only a call that returns
    // immediately.
    m_capturing = false;
    m_input->stopReading();
    // The chunk under way ends; the reads after it answer at once.
    m_captureQueue->sync([] {});
}

// Queues itself again after each chunk instead of looping, which lets blocks passed to sync by
// other methods run between two chunks.
void AudioCapturer::readChunk()
{
    if (!m_capturing)
        return;
    size_t count = 0;
    NResult result = m_input->read(m_readBuffer.data(), m_readBuffer.size(), &count);
    if (result == NResultCancelled)
        return;
    if (result != NResultOK) {
        if (result != NResultEOF)
            NModuleLog("AudioCapturer", this, NLogLevelError, "AudioCapturer error: reading the input failed (%s)",
                       NResult_string(result));
        deliverRest();
        m_capturing = false;
        return;
    }
    captureSamples(m_readBuffer.data(), count);
    m_captureQueue->async([this] { readChunk(); });
}

void AudioCapturer::setSpectrumSize(int64_t size)
{
    size = clampSpectrumSize(size);
    // On the capture queue, between two callbacks; no delivery is queued
    // from there meanwhile, so once the delivery queue has run what it
    // holds, nothing reads the old arrays.
    m_captureQueue->sync([this, size] {
        m_frameDroppingQueue->sync([] {});
        const size_t half = size_t(size / 2);
        m_audioSpectrumBuffers.assign(kBufferCount, std::vector<float>(size_t(size), 0.0f));
        m_dftR.assign(half, 0.0f);
        m_dftI.assign(half, 0.0f);
        m_spectrum.assign(half, 0.0f);
        m_spectrumToSend.assign(half, 0.0f);
        m_transform = std::make_unique<AudioFourierTransform>(size);
        // The hand-off must expect the new length too, since it ignores offers of any other.
        m_handoff->resize(int64_t(half));
        m_bufferCursor = 0;
        m_bufferID = 0;
        m_countOfSpectra = 0;
        m_spectrumSize = size;
    });
}

int64_t AudioCapturer::clampSpectrumSize(int64_t size)
{
    // 1000 gives 768, 50 gives 96 and 5000 gives 3072.
    int64_t clamped = kSpectrumSizes[0];
    for (int64_t candidate : kSpectrumSizes)
        if (candidate <= size)
            clamped = candidate;
    return clamped;
}

void AudioCapturer::setDelegate(AudioCapturerDelegate* delegate) { m_handoff->setDelegate(delegate); }

AudioCapturerDelegate* AudioCapturer::delegate() const { return m_handoff->delegate(); }

// A full buffer is processed only when the next sample arrives, or by the call after the loop, so
// it is never counted twice. With size 96 and a first chunk of 1024 samples, the loop processes 10
// full buffers, the closing call adds an eleventh spectrum, and the cursor stays at 64 for the
// next chunk.
void AudioCapturer::captureSamples(const float* samples, size_t count)
{
    const uint64_t size = uint64_t(m_spectrumSize);
    for (size_t i = 0; i < count; ++i) {
        const float sample = samples[i];
        if (std::isnan(sample)) {
            m_bufferCursor = 0;
            m_bufferID = 0;
            return;
        }
        if (m_bufferCursor == size) {
            processSpectrum();
            m_bufferID = (m_bufferID + 1) % kBufferCount;
            m_audioSpectrumBuffers[m_bufferID][0] = sample;
            m_bufferCursor = 1;
        } else {
            m_audioSpectrumBuffers[m_bufferID][m_bufferCursor++] = sample;
        }
    }
    processSpectrum();
    if (m_bufferCursor == size) {
        m_bufferCursor = 0;
        m_bufferID = (m_bufferID + 1) % kBufferCount;
    }
}

// Averages the whole ring whatever the cursor, so a partly refilled buffer contributes its new
// samples followed by older ones, and buffers not yet filled since a resize contribute zeros.
void AudioCapturer::processSpectrum()
{
    const int64_t size = m_spectrumSize;
    const int64_t half = size / 2;
    float* average = m_transform->input();
    for (int64_t i = 0; i < size; ++i) {
        float sum = 0;
        for (int b = 0; b < kBufferCount; ++b)
            sum += m_audioSpectrumBuffers[size_t(b)][size_t(i)];
        average[i] = sum / float(kBufferCount);
    }
    m_transform->forward(m_dftR.data(), m_dftI.data());
    const float scale = 1.0f / float(size);
    // Index 0 packs two unrelated terms, DC and Nyquist, whose joint magnitude would mean nothing;
    // the loop therefore starts at 1.
    m_spectrum[0] = 0;
    for (int64_t i = 1; i < half; ++i)
        m_spectrum[size_t(i)] += std::hypot(m_dftR[size_t(i)] * scale, m_dftI[size_t(i)] * scale);
    ++m_countOfSpectra;

    // Tries without blocking, so a slow delivery does not hold up the reading of samples.
    if (!m_frameDroppingPermit.tryAcquire())
        return; // a delivery is under way: this spectrum waits for the next
    queueDelivery();
}

void AudioCapturer::queueDelivery()
{
    const float count = float(m_countOfSpectra);
    // Holding the permit makes this write exclusive. Three spectra with 0.3, 0.6 and 0.9 in a bin
    // send 0.6, with a weight of 3.
    for (size_t i = 0; i < m_spectrum.size(); ++i) {
        m_spectrumToSend[i] = m_spectrum[i] / count;
        m_spectrum[i] = 0;
    }
    m_spectraToSend = m_countOfSpectra;
    m_countOfSpectra = 0;
    m_frameDroppingQueue->async([this] { deliver(); });
}

void AudioCapturer::deliverRest()
{
    if (m_countOfSpectra == 0)
        return;
    // A delivery under way gives the permit back after its thirtieth of a
    // second; no later spectrum would take these along.
    m_frameDroppingPermit.acquire();
    queueDelivery();
}

void AudioCapturer::deliver()
{
    const double start = m_clock->now();
    m_handoff->offer(m_spectrumToSend.data(), int64_t(m_spectrumToSend.size()), m_spectraToSend);
    const double elapsed = m_clock->now() - start;
    // An offer that took 0.003 s sleeps about 0.030 s more.
    if (elapsed < kMinimumDeliveryTime)
        m_clock->sleep(kMinimumDeliveryTime - elapsed);
    // Released last: from here on the capture queue may overwrite m_spectrumToSend.
    m_frameDroppingPermit.release();
}

void AudioCapturer::waitForDeliveries()
{
    // The queue is serial, so an empty block returns only after everything queued before it.
    m_frameDroppingQueue->sync([] {});
}

} // namespace demo
