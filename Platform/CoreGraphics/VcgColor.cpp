/*
 * Builds shared, immutable colours: the factories refuse null input or bundle plain numbers, and
 * the constructor stores the clamped components.
 */
#include "VcgColor.h"

#include <cmath>

namespace vcg {

ColorSpaceRef ColorSpace::createDeviceRGB() { return std::make_shared<const ColorSpace>(); }

Color::Color(ColorSpaceRef space, const double* components) : m_space(std::move(space))
{
    for (int i = 0; i < 4; ++i) {
        double value = components[i];
        // The NaN test comes first because NaN fails both comparisons and would otherwise be
        // stored unchanged.
        m_components[i] = std::isnan(value) ? 0 : value < 0 ? 0 : value > 1 ? 1 : value;
    }
}

ColorRef Color::create(const ColorSpaceRef& space, const double* components)
{
    if (!space || !components)
        return nullptr;
    return std::make_shared<const Color>(space, components);
}

ColorRef Color::createRGB(double red, double green, double blue, double alpha)
{
    const double components[4] = {red, green, blue, alpha};
    return create(ColorSpace::createDeviceRGB(), components);
}

} // namespace vcg
