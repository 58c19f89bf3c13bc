// Small numeric helpers that the drawing layer's sources share.
#pragma once

#include <cmath>
#include <initializer_list>

namespace vcg {

inline constexpr double kTwoPi = 2 * M_PI;

// Whether every value is a finite number (no NaN, no infinity).
inline bool finite(std::initializer_list<double> values)
{
    for (double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

} // namespace vcg
