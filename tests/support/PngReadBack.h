// A PNG file read back through libpng's simplified interface, for tests
// that check images against a reader no one here wrote. Header only: the
// test programs that include it link libpng themselves.
#pragma once

#include <png.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// Straight RGBA8, top row first, rows tightly packed.
struct PngImage {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(unsigned x, unsigned y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Reads the file at `path`; false when libpng cannot read it.
inline bool readPNG(const std::string& path, PngImage& image)
{
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&reader, path.c_str()))
        return false;
    reader.format = PNG_FORMAT_RGBA;
    image.width = reader.width;
    image.height = reader.height;
    image.rgba.resize(PNG_IMAGE_SIZE(reader));
    bool read = png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr);
    png_image_free(&reader);
    return read;
}

} // namespace testsupport
