// Bitmap contexts whose pixels the tests read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "VcgContext.h"

namespace cgtest {

constexpr uint32_t kBGRA32 = vcg::BitmapAlphaPremultipliedFirst | vcg::BitmapByteOrder32Little;

inline vcg::ContextRef makeContext(size_t width, size_t height)
{
    return vcg::Context::createBitmap(nullptr, width, height, 8, 0, vcg::ColorSpace::createDeviceRGB(), kBGRA32);
}

// The pixel in column x of image row y (row 0 at the top), as the native
// word 0xAARRGGBB.
inline uint32_t pixel(vcg::Context& context, size_t x, size_t y)
{
    context.flush();
    uint32_t value;
    memcpy(&value, static_cast<uint8_t*>(context.data()) + y * context.bytesPerRow() + 4 * x, 4);
    return value;
}

inline uint8_t alpha(vcg::Context& context, size_t x, size_t y) { return uint8_t(pixel(context, x, y) >> 24); }

// The number of pixels with some alpha in the image rectangle (row 0 at the
// top), or in the whole image.
inline int inked(vcg::Context& context, size_t x, size_t y, size_t width, size_t height)
{
    int count = 0;
    for (size_t row = y; row < y + height; ++row)
        for (size_t column = x; column < x + width; ++column)
            count += alpha(context, column, row) != 0;
    return count;
}

inline int inked(vcg::Context& context) { return inked(context, 0, 0, context.width(), context.height()); }

// The first and last image rows (or columns) with ink, or -1, -1.
inline std::pair<int, int> inkedRows(vcg::Context& context)
{
    std::pair<int, int> rows{-1, -1};
    for (size_t y = 0; y < context.height(); ++y)
        if (inked(context, 0, y, context.width(), 1)) {
            if (rows.first < 0)
                rows.first = int(y);
            rows.second = int(y);
        }
    return rows;
}

inline std::pair<int, int> inkedColumns(vcg::Context& context)
{
    std::pair<int, int> columns{-1, -1};
    for (size_t x = 0; x < context.width(); ++x)
        if (inked(context, x, 0, 1, context.height())) {
            if (columns.first < 0)
                columns.first = int(x);
            columns.second = int(x);
        }
    return columns;
}

// Image rows (top to bottom) as text: '#' opaque, '+' partly covered,
// '.' empty; for failure messages.
inline std::string picture(vcg::Context& context)
{
    std::string text;
    for (size_t y = 0; y < context.height(); ++y) {
        for (size_t x = 0; x < context.width(); ++x) {
            uint8_t a = alpha(context, x, y);
            text += a == 0 ? '.' : a == 255 ? '#' : '+';
        }
        text += '\n';
    }
    return text;
}

} // namespace cgtest
