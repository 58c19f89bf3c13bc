// The streaming charts read a delivered spectrum only up to its last bin.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioBinValues.h"
#include "AudioCapturer.h"
#include "TestSupport.h"

using namespace demo;

TEST(AudioBinValues, PointsTakeValuesOnlyUpToTheSpectrumsLastBin)
{
    struct Case {
        int64_t points;
        int64_t spectrumCount;
        int64_t valued;
    } cases[] = {
        {80, AudioCapturer::clampSpectrumSize(44100 * 80 / 4000) / 2, 80},
        // More points than bins: a small size, and the largest point count.
        {80, 48, 48},
        {3072, AudioCapturer::clampSpectrumSize(44100 * 3072 / 4000) / 2, 1536},
        {3072, 384, 384},
        {1, 48, 1},
        {0, 48, 0},
        {80, 0, 0},
    };
    for (const Case& c : cases) {
        // A spectrum of exactly its size on the heap, so that a read past it
        // is a fault the address sanitizer reports.
        std::vector<float> spectrum(static_cast<size_t>(c.spectrumCount));
        for (size_t k = 0; k < spectrum.size(); ++k)
            spectrum[k] = float(k * k);
        const int64_t valued = spectrumValueCount(c.points, c.spectrumCount);
        EXPECT_EQ(valued, c.valued) << c.points << " points, " << c.spectrumCount << " bins";
        for (int64_t k = 0; k < valued; ++k)
            EXPECT_FLOAT_EQ(spectrumValue(spectrum.data(), c.spectrumCount, k), float(k));
    }
}

TEST(AudioBinValuesDeathTest, ReadingPastTheLastBinAsserts)
{
    testsupport::routeDebugOutputToStderr();
    std::vector<float> spectrum(384, 0.01f);
    EXPECT_DEATH(spectrumValue(spectrum.data(), 384, 384), "spectrumValue: bin 384 outside a spectrum of 384 values");
    EXPECT_DEATH(spectrumValue(spectrum.data(), 384, -1), "spectrumValue: bin -1 outside");
}
