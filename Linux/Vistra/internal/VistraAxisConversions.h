// Inside the library: the margin maps of the axes, systems and tooltips,
// and the factory of value-axis wrappers.
#pragma once

#include <memory>

#include "NGLTypes.h"
#include "VistraTypes.h"

class GrafonValueAxis;

namespace vistra {

class Vistra;
class VistraValueAxis;

inline NGLMargin marginToCore(const VistraMargin& margin)
{
    return NGLMargin{margin.left, margin.right, margin.bottom, margin.top};
}

inline VistraMargin marginFromCore(const NGLMargin& margin)
{
    return VistraMargin{float(margin.left), float(margin.right), float(margin.bottom), float(margin.top)};
}

// A value-axis wrapper whose tick taps reach its delegate on the main
// thread; the connection holds the wrapper weakly.
std::shared_ptr<VistraValueAxis> makeValueAxis(const std::shared_ptr<Vistra>& chart, GrafonValueAxis* axis3D);

} // namespace vistra
