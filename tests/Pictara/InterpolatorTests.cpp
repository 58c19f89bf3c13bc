/*
 * Pins down NInterpolator from both directions: interpolateFloat() turns a time fraction into a
 * value, and getElapsedFloat() turns a current value back into time spent. The tests also fix the
 * memory layout, where one four-byte parameter holds either a float or two 16-bit fractions. The
 * three-phase tests mostly share one constant curve, whose fractions of 65535 give the phase
 * borders.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "NInterpolator.h"

// The three-phase curve that fades in until 0.2 and holds until 0.8.
static const NInterpolator kThreePhase(NInterpolatorKindThreePhase, uint16_t(65535 / 5), uint16_t(4 * 65535 / 5));

// Checks the raw bytes as well as the accessors, so a change of field order or size fails here
// even if the accessors still agree with each other.
TEST(Interpolator, IsAnEightByteValueLinearByDefault)
{
    NInterpolator linear;
    EXPECT_EQ(sizeof(NInterpolator), 8u);
    EXPECT_EQ(linear.kind, uint32_t(NInterpolatorKindLinear));
    EXPECT_EQ(linear.floatParameter(), 1.0f);
    float one = 1.0f;
    EXPECT_EQ(std::memcmp(&linear.parameter, &one, 4), 0);

    // The first fraction sits at the lower address.
    uint16_t halves[2];
    std::memcpy(halves, &kThreePhase.parameter, 4);
    // 65535 / 5 is 13107 and 4 * 65535 / 5 is 52428, both without remainder, so the borders are
    // 0.2 and 0.8. The product 262140 is formed as an int before it is narrowed to 16 bits.
    EXPECT_EQ(halves[0], 13107);
    EXPECT_EQ(halves[1], 52428);
    EXPECT_EQ(kThreePhase.firstFraction(), 13107);
    EXPECT_EQ(kThreePhase.secondFraction(), 52428);
}

TEST(Interpolator, Curves)
{
    // Some expected values by hand. Bezier weighs from, p and to by (1-t)², 2t(1-t) and t²: for
    // 10, 0.5 and 20 at t = 0.5 that is 2.5 + 0.25 + 5 = 7.75, so p isn't scaled to the range. The
    // scaled cubic ease is 10 + 20 * 0.5555 = 21.11. In the three-phase rows, t = 0.1 is halfway
    // to 0.2 and t = 0.9 halfway from 0.8 to 1, hence 0.5 for both. An unknown kind gives 0, not
    // from or to.
    const struct {
        const char* name;
        NInterpolator interpolator;
        float from, to, t, expected;
    } cases[] = {
        {"linear", NInterpolator(), 10, 20, 0.25f, 12.5f},
        {"linear is not clamped", NInterpolator(), 10, 20, 1.5f, 25},
        {"power 2", NInterpolator(NInterpolatorKindPower, 2.0f), 0, 1, 0.5f, 0.25f},
        {"power 0.5", NInterpolator(NInterpolatorKindPower, 0.5f), 0, 4, 0.25f, 2},
        {"bezier p=0", NInterpolator(NInterpolatorKindBezier, 0.0f), 0, 1, 0.5f, 0.25f},
        {"bezier p=1", NInterpolator(NInterpolatorKindBezier, 1.0f), 0, 1, 0.5f, 0.75f},
        {"bezier p is absolute", NInterpolator(NInterpolatorKindBezier, 0.5f), 10, 20, 0.5f, 7.75f},
        {"cubic ease start", NInterpolator(NInterpolatorKindCubicEase, 0.0f), 0, 1, 0, 0},
        {"cubic ease middle", NInterpolator(NInterpolatorKindCubicEase, 0.0f), 0, 1, 0.5f, 0.5555f},
        {"cubic ease overshoot", NInterpolator(NInterpolatorKindCubicEase, 0.0f), 0, 1, 0.95f, 1.00535f},
        {"cubic ease end", NInterpolator(NInterpolatorKindCubicEase, 0.0f), 0, 1, 1, 1},
        {"cubic ease scaled", NInterpolator(NInterpolatorKindCubicEase, 0.0f), 10, 30, 0.5f, 21.11f},
        {"three phase start", kThreePhase, 1, 0, 0, 0},
        {"three phase fading in", kThreePhase, 1, 0, 0.1f, 0.5f},
        {"three phase hold starts at t1", kThreePhase, 1, 0, 0.2f, 1},
        {"three phase holding", kThreePhase, 1, 0, 0.5f, 1},
        {"three phase fading out", kThreePhase, 1, 0, 0.9f, 0.5f},
        {"three phase end", kThreePhase, 1, 0, 1, 0},
        {"without fading in, t = 0 already holds",
         NInterpolator(NInterpolatorKindThreePhase, uint16_t(0), uint16_t(52428)), 1, 0, 0, 1},
        {"unknown kind", NInterpolator(7, 1.0f), 3, 9, 0.5f, 0},
        {"unknown kind at the end", NInterpolator(7, 1.0f), 3, 9, 1, 0},
    };
    for (const auto& row : cases)
        EXPECT_NEAR(row.interpolator.interpolateFloat(row.from, row.to, row.t), row.expected, 1e-5f) << row.name;
}

TEST(Interpolator, ThreePhaseHoldingToTheEndArrivesAtTo)
{
    // With the hold ending at 1 the last phase has no length: at t = 1 the
    // value is the end value, not 0/0.
    NInterpolator holdToEnd(NInterpolatorKindThreePhase, uint16_t(13107), uint16_t(65535));
    EXPECT_EQ(holdToEnd.interpolateFloat(1, 0, 1.0f), 0.0f);
    // Just before the end the curve still holds the from value, so the change to the end value is
    // a jump.
    EXPECT_EQ(holdToEnd.interpolateFloat(1, 0, 0.99f), 1.0f);
    EXPECT_EQ(holdToEnd.interpolateFloat(0.25f, 0.75f, 1.0f), 0.75f);
}

// The arguments are from, current value, to and duration. Linear gives (current - from) / (to -
// from) * duration, so 2.5 on the way from 0 to 10 in 2 is 0.5.
TEST(Interpolator, ElapsedTime)
{
    NInterpolator linear;
    EXPECT_FLOAT_EQ(linear.getElapsedFloat(0, 2.5f, 10, 2), 0.5f);
    // With from equal to to the division would be by zero; the answer is 0 whatever the current
    // value.
    EXPECT_EQ(linear.getElapsedFloat(4, 7, 4, 2), 0.0f);
    // Every kind but ThreePhase is read as linear, whatever its shape.
    EXPECT_FLOAT_EQ(NInterpolator(NInterpolatorKindCubicEase, 0.0f).getElapsedFloat(0, 5, 10, 4), 2.0f);
    EXPECT_FLOAT_EQ(NInterpolator(99, 0.0f).getElapsedFloat(10, 15, 20, 1), 0.5f);

    // A current value equal to from counts as the start of the hold: 0.2 * 3 = 0.6. Half of from,
    // as in the last check, is halfway through fading in: 0.5 * 0.2 * 3 = 0.3.
    EXPECT_FLOAT_EQ(kThreePhase.getElapsedFloat(1, 1, 0, 3), 0.6f);
    EXPECT_EQ(kThreePhase.getElapsedFloat(1, 0.5f, 1, 3), 0.0f);
    // Anything else is placed on the fading-in phase.
    EXPECT_FLOAT_EQ(kThreePhase.getElapsedFloat(1, 0.5f, 0, 3), 0.3f);
}
