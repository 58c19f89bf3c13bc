#include "VistraTypesConverter.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "NArray.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NDate.h"
#include "NDebug.h"
#include "NFont.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"
#include "VistraInterpolator.h"

namespace vistra {

namespace {

constexpr const char* kSystemFamily = "sans-serif";

// The number of bytes at `bytes` that begin a well-formed UTF-8 sequence,
// all of it when it is complete (then equal to *length, the length its
// lead announces); 0 when the lead cannot start one. Second bytes are held
// to the ranges that rule out overlong forms, surrogates and values above
// U+10FFFF.
size_t wellFormedPrefix(const unsigned char* bytes, size_t count, size_t* length)
{
    const unsigned char lead = bytes[0];
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        *length = 1;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        *length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        *length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        *length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        *length = 1;
        return 0;
    }
    size_t good = 1;
    for (; good < *length && good < count; ++good) {
        const unsigned char byte = bytes[good];
        if (byte < (good == 1 ? low : 0x80) || byte > (good == 1 ? high : 0xBF))
            break;
    }
    return good;
}

// The text with each maximal piece of a broken UTF-8 sequence replaced by
// U+FFFD, as the foundation's stream decoder reads it; said once.
std::string validUTF8(const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t count = text.size();
    std::string out;
    bool replaced = false;
    for (size_t i = 0; i < count;) {
        size_t length = 1;
        const size_t good = wellFormedPrefix(bytes + i, count - i, &length);
        if (good == length) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        out.append("\xEF\xBF\xBD");
        replaced = true;
        i += good ? good : 1;
    }
    static std::atomic<bool> logged{false};
    if (replaced && !logged.exchange(true))
        NLogImpl("Vistra: text that is not valid UTF-8 was given; its broken bytes read as U+FFFD");
    return out;
}

bool isValidUTF8(const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        size_t length = 1;
        if (wellFormedPrefix(bytes + i, text.size() - i, &length) != length)
            return false;
        i += length;
    }
    return true;
}
constexpr const char* kBadFontWarning = "Vistrane warning: bad font specified, falling back to system font.";

// Whether fontconfig knows a family of that name (its match is of the same
// family, not a substitute).
bool familyExists(const std::string& family)
{
    if (family.empty() || family.find('\0') != std::string::npos)
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match) {
        FcChar8* matched = nullptr;
        for (int i = 0; !found && FcPatternGetString(match, FC_FAMILY, i, &matched) == FcResultMatch; ++i)
            found = strcasecmp(reinterpret_cast<const char*>(matched), family.c_str()) == 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

NSmartPtr<NFont> systemFont(float size, bool bold)
{
    return bold ? NFont::systemBoldFontOfSize(size) : NFont::systemFontOfSize(size);
}

} // namespace

// ---------------------------------------------------------------- colours

NSmartPtr<NColor> VistraTypesConverter::convertColor(const std::optional<Color>& color)
{
    if (!color)
        return nullptr;
    Color::RGBA rgba = color->rgba();
    return NColor::colorWithRGBAFloat(rgba.red, rgba.green, rgba.blue, rgba.alpha);
}

std::optional<Color> VistraTypesConverter::convertColor(NColor* color)
{
    if (!color)
        return std::nullopt;
    uint32_t packed = color->rgba();
    return Color::rgb(float(packed & 0xff) / 255.0f, float((packed >> 8) & 0xff) / 255.0f,
                      float((packed >> 16) & 0xff) / 255.0f, float((packed >> 24) & 0xff) / 255.0f);
}

// ---------------------------------------------------------------- fonts

NSmartPtr<NFont> VistraTypesConverter::convertFont(const std::optional<Font>& font)
{
    if (!font) {
        NLogImpl("%s", kBadFontWarning);
        return systemFont(12, false);
    }
    if (strcasecmp(font->family.c_str(), kSystemFamily) == 0)
        return systemFont(font->size, font->bold);
    if (familyExists(font->family)) {
        NSmartPtr<NFont> made = NFont::fontWithName(NString::stringWithUTF8String(font->family.c_str()), font->size,
                                                    font->bold ? NFontStyleBold : NFontStyleRegular, false);
        if (made)
            return made;
    }
    NLogImpl("%s", kBadFontWarning);
    return systemFont(font->size, font->bold);
}

std::optional<Font> VistraTypesConverter::convertFont(NFont* font)
{
    if (!font)
        return std::nullopt;
    Font converted;
    NSmartPtr<NString> name = font->name();
    NSmartPtr<NString> system = font->systemFontName();
    NSmartPtr<NString> systemBold = font->systemBoldFontName();
    bool isSystem = !name || (system && name->isEqual(system)) || (systemBold && name->isEqual(systemBold));
    converted.family = isSystem ? kSystemFamily : name->UTF8String();
    converted.size = font->size();
    converted.bold = (font->style() & NFontStyleBold) != 0;
    return converted;
}

// ---------------------------------------------------------------- strings, numbers, dates

NSmartPtr<NString> VistraTypesConverter::convertString(const std::optional<std::string>& text)
{
    if (!text)
        return nullptr;
    if (!isValidUTF8(*text))
        return NString::stringWithUTF8String(validUTF8(*text).c_str());
    return NString::stringWithUTF8String(text->c_str());
}

std::optional<std::string> VistraTypesConverter::convertString(NString* text)
{
    if (!text)
        return std::nullopt;
    const char* utf8 = text->UTF8String();
    return std::string(utf8 ? utf8 : "");
}

NSmartPtr<NNumber> VistraTypesConverter::convertNumber(const std::optional<double>& number)
{
    return number ? NNumber::numberWithDouble(*number) : nullptr;
}

std::optional<double> VistraTypesConverter::convertNumber(NNumber* number)
{
    if (!number)
        return std::nullopt;
    return number->doubleValue();
}

NSmartPtr<NArray> VistraTypesConverter::convertStrings(const std::optional<std::vector<std::string>>& strings)
{
    if (!strings)
        return nullptr;
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const std::string& text : *strings)
        array->addObject(NString::stringWithUTF8String(text.c_str()));
    return array;
}

std::optional<std::vector<std::string>> VistraTypesConverter::convertStrings(NArray* strings)
{
    if (!strings)
        return std::nullopt;
    std::vector<std::string> converted;
    for (uint64_t i = 0; i < strings->count(); ++i) {
        NString* text = NQueryClass<NString>(strings->objectAtIndexNR(i));
        converted.push_back(text && text->UTF8String() ? text->UTF8String() : "");
    }
    return converted;
}

NSmartPtr<NDate> VistraTypesConverter::convertDate(const std::optional<Date>& date)
{
    return date ? NDate::dateWithTimeIntervalSince1970(date->secondsSince1970) : nullptr;
}

std::optional<Date> VistraTypesConverter::convertDate(NDate* date)
{
    if (!date)
        return std::nullopt;
    return Date{date->diffTimeIntervalSince1970()};
}

// ---------------------------------------------------------------- images

NSmartPtr<NBitmap> VistraTypesConverter::convertImage(const std::optional<Image>& image)
{
    if (!image || image->width <= 0 || image->height <= 0
        || image->pixels.size() < size_t(image->width) * size_t(image->height) * 4)
        return nullptr;
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->lock();
    bitmap->setSize(NIntSize{image->width, image->height});
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t* from = &image->pixels[size_t(y) * size_t(image->width) * 4];
        uint8_t* to = static_cast<uint8_t*>(bitmap->row(y));
        for (int32_t x = 0; x < image->width; ++x, from += 4, to += 4) {
            uint8_t a = from[3];
            if (image->premultiplied || a == 255) {
                std::memcpy(to, from, 4);
            } else {
                for (int c = 0; c < 3; ++c)
                    to[c] = uint8_t((unsigned(from[c]) * a + 127) / 255);
                to[3] = a;
            }
        }
    }
    bitmap->unlock();
    return bitmap;
}

std::optional<Image> VistraTypesConverter::convertImage(NBitmap* bitmap)
{
    if (!bitmap)
        return std::nullopt;
    bitmap->lock();
    NIntSize size = bitmap->size();
    Image image;
    image.width = int32_t(size.width);
    image.height = int32_t(size.height);
    image.premultiplied = true;
    image.pixels.resize(size_t(std::max<int64_t>(size.width, 0)) * size_t(std::max<int64_t>(size.height, 0)) * 4);
    NBitmapFormat format = bitmap->format();
    for (int32_t y = 0; y < image.height; ++y) {
        // Row 0 of the image is its top row.
        int64_t row = bitmap->flipped() ? image.height - 1 - y : y;
        const uint8_t* from = static_cast<const uint8_t*>(bitmap->row(row));
        uint8_t* to = &image.pixels[size_t(y) * size_t(image.width) * 4];
        for (int32_t x = 0; x < image.width; ++x, to += 4) {
            switch (format) {
            case NBitmapFormatRGBA32:
                std::memcpy(to, from + x * 4, 4);
                break;
            case NBitmapFormatBGRA32:
                to[0] = from[x * 4 + 2];
                to[1] = from[x * 4 + 1];
                to[2] = from[x * 4 + 0];
                to[3] = from[x * 4 + 3];
                break;
            case NBitmapFormatRGB565:
            case NBitmapFormatRGB555:
            default: {
                uint16_t v;
                std::memcpy(&v, from + x * 2, 2);
                bool five = format == NBitmapFormatRGB555;
                unsigned r = five ? (v >> 10) & 0x1f : (v >> 11) & 0x1f;
                unsigned g = five ? (v >> 5) & 0x1f : (v >> 5) & 0x3f;
                unsigned b = v & 0x1f;
                to[0] = uint8_t(r * 255 / 31);
                to[1] = uint8_t(g * 255 / (five ? 31 : 63));
                to[2] = uint8_t(b * 255 / 31);
                to[3] = 255;
                break;
            }
            }
        }
    }
    bitmap->unlock();
    return image;
}

// ---------------------------------------------------------------- interpolators, value codes

NInterpolator VistraTypesConverter::convertInterpolator(const VistraInterpolator* interpolator)
{
    if (interpolator && typeid(*interpolator) == typeid(VistraBezierInterpolator))
        return NInterpolator(NInterpolatorKindBezier,
                             static_cast<const VistraBezierInterpolator*>(interpolator)->controlPoint);
    return NInterpolator(NInterpolatorKindLinear, 1.0f);
}

uint32_t VistraTypesConverter::convertChartValue(uint32_t value)
{
    switch (value) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 4096:
        return 3;
    case 8192:
        return 4;
    case 1024:
        return 5;
    case 2048:
        return 6;
    default:
        return 0;
    }
}

} // namespace vistra
