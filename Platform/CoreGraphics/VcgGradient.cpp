/*
 * Builds gradients by copying the caller's parallel location and component arrays into stops, so
 * neither array has to outlive the call.
 */
#include "VcgGradient.h"

#include <cmath>

namespace vcg {

namespace {

// NaN is tested first because it fails both comparisons and would pass through unchanged.
double unit(double value) { return std::isnan(value) ? 0 : value < 0 ? 0 : value > 1 ? 1 : value; }

} // namespace

GradientRef Gradient::create(const ColorSpaceRef& space, const double* components, const double* locations,
                             size_t count)
{
    if (!space || !components || !locations || count == 0)
        return nullptr;
    std::vector<Stop> stops(count);
    for (size_t i = 0; i < count; ++i) {
        stops[i].location = unit(locations[i]);
        for (int c = 0; c < 4; ++c)
            stops[i].components[c] = unit(components[4 * i + c]);
    }
    return std::make_shared<const Gradient>(std::move(stops));
}

} // namespace vcg
