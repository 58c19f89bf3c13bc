// The demo's four colour schemes as plain data, from which the chart
// controller makes its brushes and styles the chart: schemes 0 and 2 use
// the light palette, 1 and 3 the dark one, and within each pair they differ
// only in the chart's background (0 a white-to-grey gradient, 2 solid
// white, 1 a grey gradient, 3 the texture image "background").
//
// Colours are given as 8-bit components over 255 (alpha 1) unless said
// otherwise, divided in single precision; components are doubles, as the
// platform's colours hold them, so every component here is a float value
// and a blend at a fraction of 0 gives the colour back exactly.
//
// Also here: the fifteen sankey node colours (the same for every scheme),
// the time-axis slider images of each scheme, and the rainbow of seven
// colours with the interpolation along it that colours the heat map and
// the streaming spectra (safe to call from any thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const Color&) const = default;
};

// The colour of 8-bit components over 255.
constexpr Color rgb255(int red, int green, int blue)
{
    return Color{double(float(red) / 255.0f), double(float(green) / 255.0f), double(float(blue) / 255.0f), 1.0};
}
constexpr Color grey255(int white) { return rgb255(white, white, white); }

// A linear gradient from its first colour to its second.
struct Gradient {
    Color from;
    Color to;
    bool operator==(const Gradient&) const = default;
};

constexpr int64_t kPaletteSize = 9;

// The series palettes: the chart controller's `brushes`, `gradientBrushes`
// and `contrastGradientBrushes`, indexed modulo nine.
struct Palette {
    Color brushes[kPaletteSize];
    Gradient gradients[kPaletteSize];
    Gradient contrastGradients[kPaletteSize];
    bool operator==(const Palette&) const = default;
};

enum class BackgroundKind : int {
    Gradient = 0,
    Solid = 1,
    // A texture brush of a named image over a colour, with a position of
    // the texture brush (4: fill).
    Texture = 2,
};

struct Background {
    BackgroundKind kind = BackgroundKind::Solid;
    // Gradient: from -> to; solid: from; texture: from is the colour under it.
    Color from;
    Color to;
    const char* textureName = nullptr;
    int64_t texturePosition = 0;
    bool operator==(const Background&) const = default;
};

struct ColorScheme {
    Palette palette;
    Background background;
    // Border colours of the tree nodes, and of the map's shapes.
    Color treeBorders[2];
    Color mapBorder;
    // Axis colour A, secondary colour S (grids and ticks of the secondary
    // axes), text colour T, and the font F: the system font of this size,
    // bold or not.
    Color axis;
    Color secondary;
    Color text;
    double fontSize = 16;
    bool boldFont = false;
    Color xyPlane;
    // The time axis: its tooltip's text colour and tick titles, its ticks.
    Color timeAxisTitles;
    Color timeAxisTicks;
    bool operator==(const ColorScheme&) const = default;
};

constexpr int64_t kColorSchemeCount = 4;

// Scheme 0 to 3; null for any other number (which changes no colour but
// the sankey ones, see SchemeColors).
const ColorScheme* colorScheme(int64_t scheme);

const Palette& lightPalette();
const Palette& darkPalette();

constexpr int64_t kSankeyNodeCount = 15;
extern const Color kSankeyColors[kSankeyNodeCount];

// What a scheme sets of the chart controller's colour state: applying a
// scheme first sets the sankey colours, then, for schemes 0 to 3 only,
// everything else; a scheme number outside 0-3 leaves the rest as the
// previous scheme left it.
struct SchemeColors {
    std::vector<Color> sankey;
    const ColorScheme* scheme = nullptr;
    void apply(int64_t schemeNumber);
};

// The time-axis images of a scheme, as file names: below a scale factor of
// 2.0 "<name>.png", from 2.0 on "<name>@2x.png". Schemes 0 and 2 take the
// light set, 1 the dark one, 3 the dark handle with the "-image" buttons;
// the track is "slider-light" for all. In the order slider, handler, play,
// play pushed, pause, pause pushed; empty for a scheme outside 0-3.
std::vector<std::string> sliderImageNames(int64_t scheme, double scaleFactor);

// The rainbow of the palette's brush colours: the platform's red (1, 0, 0),
// then brushes 7, 1, 4, 0, 3 and 8.
std::vector<Color> rainbowColors(const Palette& palette);

// The blend of two colours at t: red, green and blue as a + (b - a) t in
// double precision rounded to single, alpha in single precision.
Color colorLerp(const Color& a, const Color& b, float t);

// A colour along the rainbow: the first at a ratio up to 0, the last from 1
// on; in between x = (count - 1) ratio in single precision and the blend of
// colours trunc(x) and trunc(x) + 1 at the fraction of x. Asserts that the
// rainbow is not empty.
Color interpolatedColor(const std::vector<Color>& rainbow, float ratio);

} // namespace demo
