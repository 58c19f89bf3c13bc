/*
 * Pairs chart points with spectrum bins: the count bounds the loop, and the value is the square
 * root of one bin.
 */
#include "AudioBinValues.h"

#include <cmath>

#include "NDebug.h"

namespace demo {

int64_t spectrumValueCount(int64_t pointCount, int64_t spectrumCount)
{
    if (pointCount < 1 || spectrumCount < 1)
        return 0;
    // 3072 points over 1536 magnitudes give 1536.
    return pointCount < spectrumCount ? pointCount : spectrumCount;
}

float spectrumValue(const float* spectrum, int64_t count, int64_t k)
{
    NAssert(k >= 0 && k < count, "spectrumValue: bin %lld outside a spectrum of %lld values", (long long)k,
            (long long)count);
    return std::sqrt(spectrum[k]);
}

} // namespace demo
