/*
 * Records through a blocking PulseAudio stream. open creates the stream, startReading lets read
 * deliver from it, and close frees it; the atomic flag m_reading lets another thread stop the
 * reader between two reads.
 */
#include "PulseAudioInput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "NModuleLog.h"

namespace demo {

namespace {
// One fragment: about 23 ms at 44,100 Hz, so a read never blocks for long.
constexpr uint32_t kFragmentSamples = 1024;
} // namespace

PulseAudioInput::~PulseAudioInput() { close(); }

NResult PulseAudioInput::open(int64_t sampleRate)
{
    // Frees an earlier stream first, so opening twice leaks none.
    close();
    pa_sample_spec format;
    format.format = PA_SAMPLE_FLOAT32LE;
    format.rate = uint32_t(sampleRate);
    format.channels = 1;
    pa_buffer_attr attributes;
    // The value -1 leaves a field to the server's default. Only the fragment size is set: 1024
    // samples of 4 bytes are 4096 bytes.
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = kFragmentSamples * sizeof(float);
    int error = 0;
    m_stream = pa_simple_new(nullptr, "Vistrane demo", PA_STREAM_RECORD, nullptr, "Microphone spectrum", &format,
                             nullptr, &attributes, &error);
    if (m_stream)
        return NResultOK;
    NModuleLog("PulseAudioInput", this, NLogLevelDetail, "no recording stream: %s", pa_strerror(error));
    // Errors that mean no reachable server or source become NResultNotFound, the rest a plain
    // failure.
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_NOENTITY:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_TIMEOUT:
    case PA_ERR_ACCESS:
        return NResultNotFound;
    default:
        return NResultFail;
    }
}

void PulseAudioInput::close()
{
    if (m_stream) {
        pa_simple_free(m_stream);
        m_stream = nullptr;
    }
}

void PulseAudioInput::startReading()
{
    // Drops what was recorded while nobody read, so that the first read does not deliver old
    // sound.
    if (m_stream) {
        int error = 0;
        pa_simple_flush(m_stream, &error);
    }
    m_reading = true;
}

void PulseAudioInput::stopReading() { m_reading = false; }

NResult PulseAudioInput::read(float* samples, size_t capacity, size_t* count)
{
    *count = 0;
    // Checked only before the blocking call: a stop during a read takes effect at the next one.
    if (!m_reading)
        return NResultCancelled;
    if (!m_stream)
        return NResultEOF;
    // pa_simple_read returns once all the bytes asked for are there, so the request is capped at
    // one fragment.
    size_t wanted = capacity < kFragmentSamples ? capacity : kFragmentSamples;
    int error = 0;
    if (pa_simple_read(m_stream, samples, wanted * sizeof(float), &error) < 0) {
        NModuleLog("PulseAudioInput", this, NLogLevelError, "reading failed: %s", pa_strerror(error));
        return NResultFail;
    }
    *count = wanted;
    return NResultOK;
}

} // namespace demo
