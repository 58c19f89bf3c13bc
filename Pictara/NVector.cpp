/*
 * Holds the vector operations that need square roots, an arc cosine, an interpolator or the debug
 * log.
 */
#include "NVector.h"

#include <cmath>

#include "NDebug.h"

float NVector::length() const { return std::sqrt(x * x + y * y + z * z); }

void NVector::normalize()
{
    float l = length();
    x /= l;
    y /= l;
    z /= l;
}

float NVector::angleToVector(const NVector& other) const
{
    float d = dot(other);
    // Both squared lengths are widened to double before the roots. (3, 4, 0) against (1, 0, 0)
    // gives 3 / (5 · 1) = 0.6, about 0.927 radians; a zero vector gives 0 / 0, hence NaN.
    double lengths =
        std::sqrt(static_cast<double>(pseudoLength())) * std::sqrt(static_cast<double>(other.pseudoLength()));
    return static_cast<float>(std::acos(static_cast<double>(d) / lengths));
}

NVector NVector::transit(const NVector& other, float t, const NInterpolator& interpolator) const
{
    return NVector(interpolator.interpolateFloat(x, other.x, t), interpolator.interpolateFloat(y, other.y, t),
                   interpolator.interpolateFloat(z, other.z, t), 1.0f);
}

void NVector::print() const { NLogImpl("{ %f, %f, %f, %f }", x, y, z, w); }

void NVector::pprint(const char* prefix) const { NLogImpl("%s{ %f, %f, %f, %f }", prefix, x, y, z, w); }
