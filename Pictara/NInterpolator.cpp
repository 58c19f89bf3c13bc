/*
 * Evaluates an easing curve between two values and, in getElapsedFloat, works back from a shown
 * value to a time. The constructors store the parameter as raw bits in one 32-bit word, and the
 * accessors read it back as a float or as two halves, so the constructor used has to suit the
 * kind.
 */
#include "NInterpolator.h"

#include <cmath>
#include <cstring>

NInterpolator::NInterpolator() : NInterpolator(NInterpolatorKindLinear, 1.0f) {}

NInterpolator::NInterpolator(uint32_t kind, float parameter) : kind(kind), parameter(0)
{
    // Copies the bits, not the value: 1.0f is stored as 0x3F800000, where an assignment would
    // store the integer 1.
    std::memcpy(&this->parameter, &parameter, sizeof(float));
}

NInterpolator::NInterpolator(uint32_t kind, uint16_t k1, uint16_t k2) : kind(kind), parameter(0)
{
    const uint16_t halves[2] = {k1, k2};
    std::memcpy(&parameter, halves, sizeof(halves));
}

float NInterpolator::floatParameter() const
{
    float value;
    std::memcpy(&value, &parameter, sizeof(float));
    return value;
}

uint16_t NInterpolator::firstFraction() const
{
    uint16_t halves[2];
    std::memcpy(halves, &parameter, sizeof(halves));
    return halves[0];
}

uint16_t NInterpolator::secondFraction() const
{
    uint16_t halves[2];
    std::memcpy(halves, &parameter, sizeof(halves));
    return halves[1];
}

float NInterpolator::interpolateFloat(float from, float to, float t) const
{
    switch (kind) {
    case NInterpolatorKindLinear:
        return (to - from) * t + from;
    case NInterpolatorKindPower: {
        float eased = static_cast<float>(std::pow(static_cast<double>(t), static_cast<double>(floatParameter())));
        return (to - from) * eased + from;
    }
    case NInterpolatorKindBezier: {
        float u = 1.0f - t;
        // The control value is absolute, not a fraction: from 0 to 10 with control 10, t = 0.5
        // gives 0 + 5 + 2.5 = 7.5.
        return u * u * from + 2.0f * t * u * floatParameter() + t * t * to;
    }
    case NInterpolatorKindCubicEase: {
        // A one-dimensional cubic Bezier through 0, 0.058, 1.09 and 1: slow
        // start, a slight overshoot near the end.
        float u = 1.0f - t;
        float b = t * t * t + (3.0f * t * u * u * 0.058f + 3.0f * t * t * u * 1.09f);
        return (1.0f - b) * from + b * to;
    }
    // The value goes from `to` to `from` by t1, holds `from` until t2, then returns to `to`. With
    // t1 = 0 the first test fails for t >= 0, so t / t1 is not evaluated.
    case NInterpolatorKindThreePhase: {
        float t1 = static_cast<float>(firstFraction()) / 65535.0f;
        float t2 = static_cast<float>(secondFraction()) / 65535.0f;
        if (t < t1)
            return to + (from - to) * (t / t1);
        if (t < t2)
            return from;
        float rest = 1.0f - t2;
        // A hold that lasts to the very end has no last phase; at t = 1 the
        // curve has arrived at `to`.
        if (rest == 0.0f)
            return to;
        return from + (to - from) * ((t - t2) / rest);
    }
    default:
        return 0.0f;
    }
}

static inline bool isNear(float a, float b) { return std::fabs(static_cast<double>(a - b)) < 0.00001; }

float NInterpolator::getElapsedFloat(float from, float current, float to, float duration) const
{
    if (kind == NInterpolatorKindThreePhase) {
        float t1 = static_cast<float>(firstFraction()) / 65535.0f;
        if (isNear(current, from))
            return duration * t1;
        if (isNear(from, to))
            return 0.0f;
        // Solves the first phase for time: with t1 = 0.2, duration 10, from 1, to 0 and current
        // 0.5 the answer is 10 * 0.2 * 0.5 = 1.
        return duration * t1 * (current - to) / (from - to);
    }
    if (isNear(to, from))
        return 0.0f;
    return duration * (current - from) / (to - from);
}
