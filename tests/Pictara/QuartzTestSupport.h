// Drawing bitmaps of this build made through the class factory, their
// pixels read back, and fonts of the pinned set.
#pragma once

#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "NBitmapQuartz.h"
#include "NColor.h"
#include "NFont.h"
#include "PinnedFonts.h"
#include "TestSupport.h"

namespace quartztest {

inline NSmartPtr<NBitmapQuartz> makeQuartz(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    NSmartPtr<NBitmapQuartz> quartz(NQueryClass<NBitmapQuartz>(bitmap.get()));
    if (quartz && width > 0)
        quartz->setSize(NIntSize{width, height});
    return quartz;
}

// The pixel as the native word 0xAARRGGBB (memory B, G, R, A).
inline uint32_t pixel(NBitmap* bitmap, int64_t x, int64_t y)
{
    bitmap->lock();
    uint32_t value;
    memcpy(&value, static_cast<uint8_t*>(bitmap->row(y)) + 4 * x, 4);
    bitmap->unlock();
    return value;
}

inline uint8_t alpha(NBitmap* bitmap, int64_t x, int64_t y) { return uint8_t(pixel(bitmap, x, y) >> 24); }

// Pixels with some alpha in the rectangle, or in the whole bitmap.
inline int inked(NBitmap* bitmap, int64_t x, int64_t y, int64_t width, int64_t height)
{
    int count = 0;
    for (int64_t row = y; row < y + height; ++row)
        for (int64_t column = x; column < x + width; ++column)
            count += alpha(bitmap, column, row) != 0;
    return count;
}

inline int inked(NBitmap* bitmap) { return inked(bitmap, 0, 0, bitmap->size().width, bitmap->size().height); }

// The first and last rows (or columns) with ink, or -1, -1.
inline std::pair<int, int> inkedRows(NBitmap* bitmap)
{
    std::pair<int, int> rows{-1, -1};
    for (int64_t y = 0; y < bitmap->size().height; ++y)
        if (inked(bitmap, 0, y, bitmap->size().width, 1)) {
            if (rows.first < 0)
                rows.first = int(y);
            rows.second = int(y);
        }
    return rows;
}

inline std::pair<int, int> inkedColumns(NBitmap* bitmap)
{
    std::pair<int, int> columns{-1, -1};
    for (int64_t x = 0; x < bitmap->size().width; ++x)
        if (inked(bitmap, x, 0, 1, bitmap->size().height)) {
            if (columns.first < 0)
                columns.first = int(x);
            columns.second = int(x);
        }
    return columns;
}

// '#' opaque, '+' partly covered, '.' empty; for failure messages.
inline std::string picture(NBitmap* bitmap)
{
    std::string text;
    for (int64_t y = 0; y < bitmap->size().height; ++y) {
        for (int64_t x = 0; x < bitmap->size().width; ++x) {
            uint8_t a = alpha(bitmap, x, y);
            text += a == 0 ? '.' : a == 255 ? '#' : '+';
        }
        text += '\n';
    }
    return text;
}

inline NRect quartzRect(double x, double y, double width, double height)
{
    return NRect{NPoint{x, y}, NSize{width, height}};
}

inline NSmartPtr<NColor> color(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255)
{
    return NColor::colorWithRGBA(r, g, b, a);
}

// DejaVu Sans of the pinned set.
inline NSmartPtr<NFont> font(float size) { return NFont::fontWithName(NSTR("DejaVuSans"), size); }

class QuartzDeathTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

} // namespace quartztest
