// Conversion between the public value types and the engine's. In each
// direction an absent value becomes null and null an absent value.
//
// Colours: the public colour's model is converted to RGBA first (a grey
// gives equal red, green and blue). Images: the engine's bitmaps hold RGBA
// premultiplied by alpha; an image with straight alpha is premultiplied on
// the way in, and images made from bitmaps say they are premultiplied, so
// no alpha is lost either way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NGeometry.h"
#include "NInterpolator.h"
#include "NSmartPtr.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class NArray;
class NBitmap;
class NColor;
class NDate;
class NFont;
class NNumber;
class NString;

namespace vistra {

class VistraInterpolator;

class VISTRA_EXPORT VistraTypesConverter {
public:
    static NSmartPtr<NColor> convertColor(const std::optional<Color>& color);
    // Each packed channel divided by 255, in the RGB model.
    static std::optional<Color> convertColor(NColor* color);

    // An absent font, or a family fontconfig does not have, gives the
    // system font (of size 12, or of the font's size) after the line
    // "Vistrane warning: bad font specified, falling back to system font."
    // in the debug log. "sans-serif" is the system font.
    static NSmartPtr<NFont> convertFont(const std::optional<Font>& font);
    static std::optional<Font> convertFont(NFont* font);

    static NSmartPtr<NString> convertString(const std::optional<std::string>& text);
    static std::optional<std::string> convertString(NString* text);

    // An RGBA32 bitmap of the image's pixel size, premultiplied.
    static NSmartPtr<NBitmap> convertImage(const std::optional<Image>& image);
    // The bitmap's pixels as a premultiplied image of scale 1 (any of the
    // four formats).
    static std::optional<Image> convertImage(NBitmap* bitmap);

    // Exactly VistraBezierInterpolator: kind 2 with its control point;
    // anything else (subclasses too) linear.
    static NInterpolator convertInterpolator(const VistraInterpolator* interpolator);
    // A core point-value flag to the public value-dimension code.
    static uint32_t convertChartValue(uint32_t value);

    static NSmartPtr<NNumber> convertNumber(const std::optional<double>& number);
    static std::optional<double> convertNumber(NNumber* number);
    static NSmartPtr<NArray> convertStrings(const std::optional<std::vector<std::string>>& strings);
    static std::optional<std::vector<std::string>> convertStrings(NArray* strings);
    static NSmartPtr<NDate> convertDate(const std::optional<Date>& date);
    static std::optional<Date> convertDate(NDate* date);

    static NPoint convertPoint(Point2D point) { return NPoint{point.x, point.y}; }
    static Point2D convertPoint(const NPoint& point) { return Point2D{point.x, point.y}; }
    static NSize convertSize(Size2D size) { return NSize{size.width, size.height}; }
    static Size2D convertSize(const NSize& size) { return Size2D{size.width, size.height}; }
    static NRect convertRect(const Rect2D& rect) { return NRect{convertPoint(rect.origin), convertSize(rect.size)}; }
    static Rect2D convertRect(const NRect& rect) { return Rect2D{convertPoint(rect.origin), convertSize(rect.size)}; }
};

} // namespace vistra
