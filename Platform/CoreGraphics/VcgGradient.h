// A colour gradient: colours at locations 0..1 along an axis, in device
// RGB, interpolated in straight (not premultiplied) components.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "VcgColor.h"

namespace vcg {

class Gradient;
typedef std::shared_ptr<const Gradient> GradientRef;

class Gradient {
public:
    struct Stop {
        double location;
        double components[4];
    };

    // `count` colours of four components each (red, green, blue, alpha) at
    // `count` locations, clamped to 0..1. Null without a colour space,
    // components or locations, or for a count of 0.
    static GradientRef create(const ColorSpaceRef& space, const double* components, const double* locations,
                              size_t count);

    // In the order given.
    const std::vector<Stop>& stops() const { return m_stops; }

    explicit Gradient(std::vector<Stop> stops) : m_stops(std::move(stops)) {}

private:
    std::vector<Stop> m_stops;
};

} // namespace vcg
