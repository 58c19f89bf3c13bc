/*
 * Builds colours in three models and resolves them to RGBA, and decodes image bytes into pixels
 * that can be read back one at a time. A colour keeps the components it was given; conversion
 * happens only when rgba() is called. Images from a file go through the same decoding as images
 * from memory, and a failed read or decode gives no image.
 */
#include <algorithm>
#include <cmath>

#include "NBitmap.h"
#include "NData.h"
#include "NImageDecoder.h"
#include "NString.h"
#include "VistraTypes.h"
#include "VistraTypesConverter.h"

namespace vistra {

Color Color::rgb(float red, float green, float blue, float alpha)
{
    Color color;
    color.model = Model::RGB;
    color.c[0] = red;
    color.c[1] = green;
    color.c[2] = blue;
    color.alpha = alpha;
    return color;
}

Color Color::gray(float white, float alpha)
{
    Color color;
    color.model = Model::Gray;
    color.c[0] = white;
    color.alpha = alpha;
    return color;
}

Color Color::hsb(float hue, float saturation, float brightness, float alpha)
{
    Color color;
    color.model = Model::HSB;
    color.c[0] = hue;
    color.c[1] = saturation;
    color.c[2] = brightness;
    color.alpha = alpha;
    return color;
}

Color::RGBA Color::rgba() const
{
    switch (model) {
    case Model::Gray:
        return RGBA{c[0], c[0], c[0], alpha};
    case Model::HSB: {
        // The hue's sextant and the position inside it.
        float h = c[0] - std::floor(c[0]);
        float s = std::clamp(c[1], 0.0f, 1.0f);
        float v = c[2];
        float scaled = h * 6;
        // A tiny negative hue can round to h = 1 and make scaled 6; the remainder brings it back
        // to sextant 0.
        int sextant = int(scaled) % 6;
        float f = scaled - std::floor(scaled);
        float p = v * (1 - s);
        float q = v * (1 - s * f);
        float t = v * (1 - s * (1 - f));
        // Hue 0.5 at full saturation and brightness gives scaled 3, f 0, p 0 and q 1, so case 3
        // answers (0, 1, 1), cyan.
        switch (sextant) {
        case 0:
            return RGBA{v, t, p, alpha};
        case 1:
            return RGBA{q, v, p, alpha};
        case 2:
            return RGBA{p, v, t, alpha};
        case 3:
            return RGBA{p, q, v, alpha};
        case 4:
            return RGBA{t, p, v, alpha};
        default:
            return RGBA{v, p, q, alpha};
        }
    }
    case Model::RGB:
    default:
        return RGBA{c[0], c[1], c[2], alpha};
    }
}

// Compares the stored components, not the resulting colour: gray 0.5 differs from RGB (0.5, 0.5,
// 0.5).
bool Color::operator==(const Color& other) const
{
    return model == other.model && c[0] == other.c[0] && c[1] == other.c[1] && c[2] == other.c[2]
        && alpha == other.alpha;
}

std::optional<Image> Image::fromData(const std::vector<uint8_t>& bytes, float scale)
{
    if (bytes.empty())
        return std::nullopt;
    NSmartPtr<NData> data = NData::dataWithBytes(bytes.data(), bytes.size());
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->lock();
    NResult result = NImageDecoder::decodeImage(data, bitmap);
    // Comes before the result check, so that a failed decode does not leave the bitmap locked.
    bitmap->unlock();
    if (result != NResultOK)
        return std::nullopt;
    std::optional<Image> image = VistraTypesConverter::convertImage(bitmap);
    if (image)
        image->scale = scale;
    return image;
}

std::optional<Image> Image::fromFile(const std::string& path, float scale)
{
    NSmartPtr<NData> data = NData::dataWithContentsOfFile(NString::stringWithUTF8String(path.c_str()));
    if (!data || data->length() == 0)
        return std::nullopt;
    const uint8_t* bytes = static_cast<const uint8_t*>(data->bytes());
    return fromData(std::vector<uint8_t>(bytes, bytes + data->length()), scale);
}

Image::Pixel Image::straightPixel(int32_t x, int32_t y) const
{
    // The needed size is worked out in size_t, so large dimensions do not overflow a 32-bit
    // product; a buffer too short for them answers the default pixel.
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.size() < size_t(width) * size_t(height) * 4)
        return Pixel{};
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    Pixel pixel{p[0], p[1], p[2], p[3]};
    if (premultiplied && pixel.a != 0 && pixel.a != 255) {
        // Rounds to nearest and caps at 255: 64 at alpha 128 gives 127.5, so 128; 200 at alpha 100
        // gives 510, so 255.
        auto unmultiply = [&](uint8_t c) {
            return uint8_t(std::min(255, int(std::lround(double(c) * 255.0 / double(pixel.a)))));
        };
        pixel.r = unmultiply(pixel.r);
        pixel.g = unmultiply(pixel.g);
        pixel.b = unmultiply(pixel.b);
    }
    return pixel;
}

} // namespace vistra
