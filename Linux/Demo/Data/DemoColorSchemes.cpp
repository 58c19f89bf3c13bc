/*
 * Holds the colour tables of the demo and the functions that look them up or blend them. Two
 * palettes are copied into four complete schemes when the program starts, and after that the
 * tables are only read. Callers get pointers or references into them, or fresh vectors of names
 * and colours. The one changing object is SchemeColors, which belongs to its caller and remembers
 * the last valid scheme. For blended colours, rainbowColors builds the list first and
 * interpolatedColor then picks from it through colorLerp.
 */
#include "DemoColorSchemes.h"

#include <algorithm>

#include "NDebug.h"

namespace demo {

namespace {

// The three lists run in parallel: entry n of the brushes, gradients and contrast gradients are
// variants of one hue, so a series can use the same index in each. kSchemes copies this palette,
// so it has to stay defined above that table.
const Palette kLight = {
    {rgb255(97, 206, 231), rgb255(203, 220, 56), rgb255(229, 74, 131), rgb255(114, 127, 242), rgb255(69, 215, 90),
     rgb255(233, 114, 74), rgb255(192, 102, 242), rgb255(235, 177, 24), rgb255(153, 113, 242)},
    {{rgb255(93, 186, 234), rgb255(101, 226, 227)},
     {rgb255(208, 201, 19), rgb255(198, 239, 92)},
     {rgb255(224, 35, 120), rgb255(233, 113, 140)},
     {rgb255(120, 83, 242), rgb255(107, 171, 242)},
     {rgb255(65, 204, 38), rgb255(73, 226, 141)},
     {rgb255(229, 93, 46), rgb255(238, 135, 102)},
     {rgb255(189, 62, 242), rgb255(194, 142, 242)},
     {rgb255(233, 149, 29), rgb255(237, 204, 20)},
     {rgb255(154, 83, 242), rgb255(152, 142, 242)}},
    {{rgb255(36, 136, 201), rgb255(122, 254, 254)},
     {rgb255(163, 154, 0), rgb255(226, 255, 111)},
     {rgb255(195, 2, 58), rgb255(255, 136, 166)},
     {rgb255(57, 29, 199), rgb255(129, 199, 255)},
     {rgb255(18, 161, 3), rgb255(89, 255, 168)},
     {rgb255(199, 35, 7), rgb255(255, 161, 124)},
     {rgb255(137, 16, 197), rgb255(222, 168, 255)},
     {rgb255(198, 86, 0), rgb255(255, 233, 0)},
     {rgb255(90, 28, 196), rgb255(179, 168, 255)}},
};

const Palette kDark = {
    {rgb255(82, 174, 194), rgb255(171, 186, 47), rgb255(193, 62, 110), rgb255(96, 107, 204), rgb255(58, 182, 76),
     rgb255(197, 96, 62), rgb255(162, 86, 204), rgb255(198, 150, 20), rgb255(129, 95, 204)},
    {{rgb255(83, 167, 210), rgb255(90, 203, 203)},
     {rgb255(186, 180, 17), rgb255(178, 214, 83)},
     {rgb255(201, 31, 107), rgb255(208, 101, 126)},
     {rgb255(107, 74, 217), rgb255(96, 153, 217)},
     {rgb255(58, 183, 34), rgb255(66, 203, 127)},
     {rgb255(205, 83, 41), rgb255(214, 121, 92)},
     {rgb255(169, 55, 217), rgb255(174, 128, 217)},
     {rgb255(209, 134, 26), rgb255(213, 183, 18)},
     {rgb255(138, 74, 217), rgb255(136, 128, 217)}},
    {{rgb255(46, 115, 150), rgb255(123, 227, 227)},
     {rgb255(130, 125, 0), rgb255(205, 236, 116)},
     {rgb255(141, 3, 65), rgb255(230, 134, 159)},
     {rgb255(65, 38, 153), rgb255(128, 184, 239)},
     {rgb255(25, 128, 6), rgb255(96, 227, 160)},
     {rgb255(144, 46, 11), rgb255(235, 156, 127)},
     {rgb255(115, 23, 154), rgb255(203, 168, 239)},
     {rgb255(149, 87, 0), rgb255(235, 210, 0)},
     {rgb255(91, 38, 156), rgb255(169, 161, 239)}},
};

constexpr Color kWhite = rgb255(255, 255, 255);
constexpr Color kBlack = rgb255(0, 0, 0);

// Sets everything schemes 0 and 2 share, with the background as the only input, so a change here
// reaches both.
ColorScheme lightScheme(const Background& background)
{
    ColorScheme scheme;
    scheme.palette = kLight;
    scheme.background = background;
    scheme.treeBorders[0] = rgb255(0, 112, 0);
    scheme.treeBorders[1] = rgb255(181, 23, 0);
    scheme.mapBorder = rgb255(181, 114, 0);
    scheme.axis = grey255(130);
    scheme.secondary = grey255(180);
    scheme.text = kBlack;
    scheme.fontSize = 16;
    scheme.boldFont = false;
    scheme.xyPlane = grey255(238);
    scheme.timeAxisTitles = rgb255(145, 143, 141);
    scheme.timeAxisTicks = grey255(111);
    return scheme;
}

ColorScheme darkScheme(const Background& background)
{
    ColorScheme scheme;
    scheme.palette = kDark;
    scheme.background = background;
    scheme.treeBorders[0] = rgb255(0, 206, 0);
    scheme.treeBorders[1] = rgb255(247, 140, 123);
    scheme.mapBorder = rgb255(239, 200, 133);
    scheme.axis = grey255(150);
    scheme.secondary = grey255(110);
    scheme.text = kWhite;
    scheme.fontSize = 16;
    scheme.boldFont = true;
    scheme.xyPlane = grey255(70);
    scheme.timeAxisTitles = kWhite;
    scheme.timeAxisTicks = grey255(221);
    return scheme;
}

// The position in this table is the scheme number, and kSliderImages below has to keep the same
// order.
const ColorScheme kSchemes[kColorSchemeCount] = {
    lightScheme({BackgroundKind::Gradient, kWhite, rgb255(219, 219, 224), nullptr, 0}),
    darkScheme({BackgroundKind::Gradient, grey255(100), grey255(44), nullptr, 0}),
    lightScheme({BackgroundKind::Solid, kWhite, kWhite, nullptr, 0}),
    darkScheme({BackgroundKind::Texture, kBlack, kBlack, "background", 4}),
};

// The time-axis images: one row per scheme, without extension.
const char* const kSliderImages[kColorSchemeCount][6] = {
    {"slider-light", "handler-light", "play-light", "play-pushed-light", "pause-light", "pause-pushed-light"},
    {"slider-light", "handler-dark", "play-dark", "play-pushed-dark", "pause-dark", "pause-pushed-dark"},
    {"slider-light", "handler-light", "play-light", "play-pushed-light", "pause-light", "pause-pushed-light"},
    {"slider-light", "handler-dark", "play-image", "play-pushed-image", "pause-image", "pause-pushed-image"},
};

} // namespace

// One colour per node, in the order of sankeyNameKeys. Nodes 7 to 10, the four targets of node 5,
// share one colour, as do node 11 and its targets 13 and 14.
const Color kSankeyColors[kSankeyNodeCount] = {
    rgb255(255, 149, 202), rgb255(255, 66, 161), rgb255(212, 24, 118), rgb255(151, 14, 83),  rgb255(97, 216, 54),
    rgb255(242, 114, 0),   rgb255(29, 177, 0),   rgb255(254, 174, 0),  rgb255(254, 174, 0),  rgb255(254, 174, 0),
    rgb255(254, 174, 0),   rgb255(255, 100, 78), rgb255(29, 177, 0),   rgb255(255, 100, 78), rgb255(255, 100, 78),
};

const ColorScheme* colorScheme(int64_t scheme)
{
    if (scheme < 0 || scheme >= kColorSchemeCount)
        return nullptr;
    // The pointer leads into a static table, so it stays valid while the program runs and the
    // caller must not free it.
    return &kSchemes[scheme];
}

const Palette& lightPalette() { return kLight; }

const Palette& darkPalette() { return kDark; }

void SchemeColors::apply(int64_t schemeNumber)
{
    sankey.assign(kSankeyColors, kSankeyColors + kSankeyNodeCount);
    // A null result keeps the previous scheme. Until a valid number has been applied, `scheme` is
    // still null, and readers have to allow for that.
    if (const ColorScheme* next = colorScheme(schemeNumber))
        scheme = next;
}

std::vector<std::string> sliderImageNames(int64_t scheme, double scaleFactor)
{
    std::vector<std::string> names;
    if (scheme < 0 || scheme >= kColorSchemeCount)
        return names;
    // Only two image sizes are chosen between: a factor of 1.5 still takes the plain ".png", and
    // 3.0 takes "@2x.png".
    const char* suffix = scaleFactor >= 2.0 ? "@2x.png" : ".png";
    for (const char* name : kSliderImages[scheme])
        names.push_back(std::string(name) + suffix);
    return names;
}

std::vector<Color> rainbowColors(const Palette& palette)
{
    const Color* b = palette.brushes;
    // The order runs from red through yellow, green and blue to violet, so neighbouring entries
    // blend smoothly. The last entry, brush 8, is also the single colour streamingStates gives to
    // its 3D states.
    return {Color{1, 0, 0, 1}, b[7], b[1], b[4], b[0], b[3], b[8]};
}

Color colorLerp(const Color& a, const Color& b, float t)
{
    // Each channel passes through a float in memory: GCC 12's vectorizer
    // drops a double-to-float-to-double round trip done in registers, and
    // with it the rounding to single precision.
    volatile float red = float(a.red + (b.red - a.red) * double(t));
    volatile float green = float(a.green + (b.green - a.green) * double(t));
    volatile float blue = float(a.blue + (b.blue - a.blue) * double(t));
    // The fraction is not clamped in this function; interpolatedColor passes one from 0 up to but
    // not including 1.
    float alpha = float(a.alpha) + (float(b.alpha) - float(a.alpha)) * t;
    return Color{double(red), double(green), double(blue), double(alpha)};
}

Color interpolatedColor(const std::vector<Color>& rainbow, float ratio)
{
    // front() and back() are undefined on an empty vector, so this has to come before the range
    // checks.
    NAssert(!rainbow.empty(), "interpolatedColor: the rainbow has no colour");
    if (ratio <= 0)
        return rainbow.front();
    if (ratio >= 1)
        return rainbow.back();
    // With seven colours and a ratio of 0.25, x is 1.5, so k is 1, f is 0.5, and the result lies
    // halfway between colours 1 and 2.
    float x = float(rainbow.size() - 1) * ratio;
    auto k = size_t(x);
    float f = x - float(k);
    // The limit matters for a rainbow of one colour: x and k are 0, and without it the second
    // index would be 1, past the end.
    return colorLerp(rainbow[k], rainbow[std::min(k + 1, rainbow.size() - 1)], f);
}

} // namespace demo
