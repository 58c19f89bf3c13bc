// What the streaming charts read of a delivered spectrum.
//
// A chart shows K points (its spectrum count, up to 3072) while a spectrum
// of size N holds N / 2 magnitudes (48 to 1536): the charts set point k to
// value(k) = sqrt(s[k]) only for k below min(K, N / 2) and leave the
// points past the last bin as they are.
#pragma once

#include <cstdint>

namespace demo {

// How many points take a value from a spectrum of `spectrumCount`
// magnitudes: min(pointCount, spectrumCount), 0 when either is below 1.
int64_t spectrumValueCount(int64_t pointCount, int64_t spectrumCount);
// sqrt(spectrum[k]); asserts 0 <= k < count.
float spectrumValue(const float* spectrum, int64_t count, int64_t k);

} // namespace demo
