// The transform against numpy's real DFT, for every spectrum size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <vector>

#include "AudioFourierTransform.h"
#include "TestSupport.h"

using namespace demo;

namespace audiotransformtests {

// Random real signals, one per size, go as text to a single Python run, and its answers are then
// read back in the same order and compared with the transform's bins. The two loops share only
// that order: the second pairs inputs[s] with kSizes[s] and the next two lines of output. Each
// size is 3 or 5 times a power of two, such as 96 = 3 * 32 and 160 = 5 * 32.
const int64_t kSizes[] = {96, 160, 192, 320, 384, 640, 768, 1280, 1536, 2560, 3072};

} // namespace audiotransformtests

TEST(AudioTransform, TransformIsTwiceNumpysRealDftPackedWithNyquistInTheFirstImaginary)
{
    using audiotransformtests::kSizes;
    // The fixed seed gives the same samples on every run, so a failure can be repeated.
    std::mt19937 random(84);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<std::vector<float>> inputs;
    std::ostringstream text;
    // Nine significant digits carry a float through text without loss, so both sides transform the
    // same samples.
    text.precision(9);
    for (int64_t size : kSizes) {
        std::vector<float> samples(static_cast<size_t>(size));
        for (float& sample : samples)
            sample = uniform(random);
        // The size leads the line, and the script drops it with v[1:].
        text << size;
        for (float sample : samples)
            text << ' ' << sample;
        text << '\n';
        inputs.push_back(samples);
    }
    // numpy's rfft in double precision, scaled by 2; one line of
    // N/2 + 1 real parts and one of imaginary parts per size.
    std::string output =
        testsupport::runPython("import sys, numpy\n"
                               "for line in sys.stdin:\n"
                               "    v = [float(t) for t in line.split()]\n"
                               "    x = numpy.array(v[1:], dtype=numpy.float32).astype(numpy.float64)\n"
                               "    X = numpy.fft.rfft(x) * 2\n"
                               "    print(' '.join(repr(float(c)) for c in X.real))\n"
                               "    print(' '.join(repr(float(c)) for c in X.imag))\n",
                               text.str());
    std::istringstream lines(output);
    for (size_t s = 0; s < inputs.size(); ++s) {
        const int64_t size = kSizes[s];
        const int64_t half = size / 2;
        std::vector<double> refRe(static_cast<size_t>(half + 1)), refIm(static_cast<size_t>(half + 1));
        for (double& value : refRe)
            lines >> value;
        for (double& value : refIm)
            lines >> value;
        // A short or non-numeric answer leaves the stream failed, and every later size would fail
        // with it, so the test stops here.
        ASSERT_TRUE(lines) << "numpy's answer for size " << size;

        AudioFourierTransform transform(size);
        std::memcpy(transform.input(), inputs[s].data(), size_t(size) * sizeof(float));
        std::vector<float> re(static_cast<size_t>(half)), im(static_cast<size_t>(half));
        transform.forward(re.data(), im.data());

        double largest = 0, error = 0;
        for (int64_t k = 0; k <= half; ++k)
            largest = std::max(largest, std::hypot(refRe[size_t(k)], refIm[size_t(k)]));
        // Bins 0 and N/2 of a real signal have no imaginary part, so both fit in slot 0: for size
        // 96, im[0] is held against refRe[48].
        error = std::max(std::abs(re[0] - refRe[0]), std::abs(im[0] - refRe[size_t(half)]));
        for (int64_t k = 1; k < half; ++k) {
            error = std::max(error, std::abs(re[size_t(k)] - refRe[size_t(k)]));
            error = std::max(error, std::abs(im[size_t(k)] - refIm[size_t(k)]));
        }
        // The bound scales with the largest bin because magnitudes grow with the size.
        EXPECT_LE(error, 1e-4 * largest) << "size " << size;
    }
}
