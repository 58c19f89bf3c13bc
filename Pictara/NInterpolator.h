// The easing curve of animated property changes: an 8-byte value of a kind
// and one parameter word.
//
// The parameter word holds, by kind: Power, the exponent (float); Bezier,
// the control value on the scale of the animated values (float);
// ThreePhase, two 16-bit fractions of 65535, the end of the first phase at
// the lower address and the end of the hold after it. Linear and CubicEase
// ignore it.
#pragma once

#include <cstdint>

enum NInterpolatorKind : uint32_t {
    NInterpolatorKindLinear = 0,
    NInterpolatorKindPower = 1,
    NInterpolatorKindBezier = 2,
    NInterpolatorKindCubicEase = 3,
    NInterpolatorKindThreePhase = 4,
};

struct NInterpolator {
    uint32_t kind;
    uint32_t parameter;

    // Linear with the parameter 1.0, the curve used when a caller gives none.
    NInterpolator();
    // A kind with a float parameter.
    NInterpolator(uint32_t kind, float parameter);
    // A kind with two 16-bit fractions (ThreePhase): fading in ends at
    // k1 / 65535, holding ends at k2 / 65535.
    NInterpolator(uint32_t kind, uint16_t k1, uint16_t k2);

    float floatParameter() const;
    uint16_t firstFraction() const;
    uint16_t secondFraction() const;

    // The eased value at progress t (not clamped); 0 for an unknown kind.
    float interpolateFloat(float from, float to, float t) const;
    // The time into an animation from `from` to `to` lasting `duration` at
    // which the value `current` shows. Every kind but ThreePhase is
    // treated as linear.
    float getElapsedFloat(float from, float current, float to, float duration) const;
};

static_assert(sizeof(NInterpolator) == 8, "NInterpolator is an 8-byte value");
