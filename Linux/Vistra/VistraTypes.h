// The value types of the public interface: colours, fonts, images, dates,
// geometry, margins and vectors. They are plain values; conversion to and
// from the engine's types lives in the library (internal/VistraTypesConverter.h).
//
// Absent values are std::optional (an absent colour clears the core value,
// an absent array differs from an empty one).
//
// Texts are UTF-8 std::string. A text the chart shows or measures (a
// caption, an axis name, a label, a tick text) ends at its first NUL
// (U+0000): what follows is neither drawn nor measured, while a mirror
// (text()) answers the whole string as it was set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VistraExport.h"

namespace vistra {

// A colour as the application gives it, in one of three colour models.
// The engine takes RGBA, so every colour is converted explicitly through
// rgba(): a grey gives equal red, green and blue; a hue-saturation-
// brightness colour the RGB of that model. Components lie in 0..1.
struct VISTRA_EXPORT Color {
    enum class Model : uint8_t {
        RGB,
        Gray,
        HSB
    };

    Model model = Model::RGB;
    // RGB: red, green, blue; Gray: white in c[0]; HSB: hue, saturation,
    // brightness.
    float c[3] = {0, 0, 0};
    float alpha = 1;

    static Color rgb(float red, float green, float blue, float alpha = 1);
    static Color gray(float white, float alpha = 1);
    static Color hsb(float hue, float saturation, float brightness, float alpha = 1);

    // The straight (not premultiplied) red, green, blue and alpha of the
    // colour, whatever its model.
    struct RGBA {
        float red = 0, green = 0, blue = 0, alpha = 1;
    };
    RGBA rgba() const;

    bool operator==(const Color& other) const;
};

// A font: a family name, a size in points and a weight. "sans-serif" is the
// system font (through fontconfig).
struct VISTRA_EXPORT Font {
    std::string family = "sans-serif";
    float size = 12;
    bool bold = false;

    bool operator==(const Font& other) const = default;
};

// An image: RGBA8 pixels row by row, top row first, 4 x width bytes a row.
// `premultiplied` tells whether red, green and blue are premultiplied by
// alpha. The point size is the size the image takes on screen (pixels
// divided by the scale).
struct VISTRA_EXPORT Image {
    int32_t width = 0;
    int32_t height = 0;
    bool premultiplied = false;
    float scale = 1;
    std::vector<uint8_t> pixels;

    // Width and height divided by the scale.
    float pointWidth() const { return scale > 0 ? float(width) / scale : 0; }
    float pointHeight() const { return scale > 0 ? float(height) / scale : 0; }

    // A PNG or JPEG file read by the engine's decoders (premultiplied
    // pixels); nothing when the file is missing or not an image.
    static std::optional<Image> fromFile(const std::string& path, float scale = 1);
    // The same from the file's bytes.
    static std::optional<Image> fromData(const std::vector<uint8_t>& bytes, float scale = 1);

    // The pixel (x, y) with straight alpha, whatever `premultiplied` says.
    struct Pixel {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };
    Pixel straightPixel(int32_t x, int32_t y) const;
};

// A date: seconds since 1970 (UTC).
struct VISTRA_EXPORT Date {
    double secondsSince1970 = 0;

    bool operator==(const Date& other) const = default;
};

struct VISTRA_EXPORT Point2D {
    double x = 0;
    double y = 0;
    bool operator==(const Point2D& other) const = default;
};

struct VISTRA_EXPORT Size2D {
    double width = 0;
    double height = 0;
    bool operator==(const Size2D& other) const = default;
};

struct VISTRA_EXPORT Rect2D {
    Point2D origin;
    Size2D size;
    bool operator==(const Rect2D& other) const = default;
};

// Four floats in the order left, right, bottom, top.
struct VISTRA_EXPORT VistraMargin {
    float left = 0;
    float right = 0;
    float bottom = 0;
    float top = 0;
    bool operator==(const VistraMargin& other) const = default;
};

struct VISTRA_EXPORT VistraVector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const VistraVector3& other) const = default;
};

// Insets of an image's caps: top, left, bottom, right.
struct VISTRA_EXPORT EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets& other) const = default;
};

// The arguments packed in the order given.
inline VistraMargin VistraMarginMake(float left, float right, float bottom, float top)
{
    return VistraMargin{left, right, bottom, top};
}
inline VistraVector3 VistraVector3Make(float x, float y, float z) { return VistraVector3{x, y, z}; }

} // namespace vistra
