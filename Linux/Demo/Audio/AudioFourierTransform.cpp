/*
 * Wraps one FFTW plan with the two buffers it is bound to: the caller writes the input buffer,
 * then forward executes the plan and repacks the result. One mutex guards planning in every
 * instance.
 */
#include "AudioFourierTransform.h"

#include <fftw3.h>
#include <mutex>

#include "NDebug.h"

namespace demo {

namespace {
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

AudioFourierTransform::AudioFourierTransform(int64_t size) : m_size(size)
{
    NAssert(size >= 2 && size % 2 == 0, "AudioFourierTransform: size %lld is not even", (long long)size);
    std::lock_guard<std::mutex> lock(plannerMutex());
    m_input = fftwf_alloc_real(size_t(size));
    fftwf_complex* output = fftwf_alloc_complex(size_t(size / 2 + 1));
    m_output = output;
    m_plan = fftwf_plan_dft_r2c_1d(int(size), m_input, output, FFTW_ESTIMATE);
    NAssert(m_plan != nullptr, "AudioFourierTransform: no plan for size %lld", (long long)size);
    // The allocated memory is uninitialised; zeros make a forward before the first fill well
    // defined.
    for (int64_t i = 0; i < size; ++i)
        m_input[i] = 0;
}

AudioFourierTransform::~AudioFourierTransform()
{
    // Destroying a plan needs the planner lock as well; only executing does not.
    std::lock_guard<std::mutex> lock(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    fftwf_free(m_output);
    fftwf_free(m_input);
}

void AudioFourierTransform::forward(float* re, float* im)
{
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    const fftwf_complex* output = static_cast<const fftwf_complex*>(m_output);
    const int64_t half = m_size / 2;
    re[0] = 2 * output[0][0];
    // For real input the terms 0 and N/2 have no imaginary part, so both fit in index 0.
    im[0] = 2 * output[half][0];
    for (int64_t k = 1; k < half; ++k) {
        re[k] = 2 * output[k][0];
        im[k] = 2 * output[k][1];
    }
}

} // namespace demo
