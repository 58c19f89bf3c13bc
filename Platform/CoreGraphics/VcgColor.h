// Colour spaces and colours of the drawing layer. The one colour space is
// device RGB; a colour in it has red, green, blue and alpha components in
// 0..1, alpha straight (not premultiplied). Objects are shared through
// std::shared_ptr and immutable once made.
#pragma once

#include <cstddef>
#include <memory>

namespace vcg {

class ColorSpace;
class Color;
typedef std::shared_ptr<const ColorSpace> ColorSpaceRef;
typedef std::shared_ptr<const Color> ColorRef;

class ColorSpace {
public:
    static ColorSpaceRef createDeviceRGB();
    // Colour components without alpha.
    size_t numberOfComponents() const { return 3; }
};

class Color {
public:
    // Red, green, blue and alpha, each clamped to 0..1 (a NaN counts as 0).
    // Null without a colour space or components.
    static ColorRef create(const ColorSpaceRef& space, const double* components);
    static ColorRef createRGB(double red, double green, double blue, double alpha);

    const ColorSpaceRef& colorSpace() const { return m_space; }
    // Four values: red, green, blue, alpha.
    const double* components() const { return m_components; }
    double alpha() const { return m_components[3]; }

    Color(ColorSpaceRef space, const double* components);

private:
    ColorSpaceRef m_space;
    double m_components[4];
};

} // namespace vcg
