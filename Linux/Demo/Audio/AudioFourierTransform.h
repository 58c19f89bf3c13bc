// The forward real transform of the capturer: single precision over
// FFTW3, its plan made once, when the transform is made for its size.
//
// The result is packed as the capturer reads it, N/2 values in each of two
// arrays for a size N: re[0] holds the DC term, im[0] the Nyquist term, and
// re[k] + i im[k] term k for 0 < k < N/2. Every term is twice the
// mathematical DFT (the sum of x[n] e^(-2 pi i k n / N)), the scale of the
// platform transform the demo was first written for: so a sine of
// amplitude A that falls on bin k gives |re[k] + i im[k]| / N = A, which
// the streaming charts' 0-0.3 axis and their v / 0.2 colour ramp assume.
//
// Planning is serialised over the whole program (FFTW's planner is not
// thread-safe); a transform is then used by one thread at a time.
#pragma once

#include <cstdint>

namespace demo {

class AudioFourierTransform {
public:
    // `size` even, at least 2.
    explicit AudioFourierTransform(int64_t size);
    ~AudioFourierTransform();
    AudioFourierTransform(const AudioFourierTransform&) = delete;
    AudioFourierTransform& operator=(const AudioFourierTransform&) = delete;

    int64_t size() const { return m_size; }
    // The `size` samples to transform; the caller fills them before forward.
    float* input() { return m_input; }
    // Transforms input() into `re` and `im` (size / 2 floats each, packed as
    // above). Allocates nothing.
    void forward(float* re, float* im);

private:
    int64_t m_size;
    float* m_input;
    void* m_output; // fftwf_complex[size / 2 + 1]
    void* m_plan;   // fftwf_plan
};

} // namespace demo
