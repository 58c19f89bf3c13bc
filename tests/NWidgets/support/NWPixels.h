// Drawing bitmaps for the widget tests and their pixels read back.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NColor.h"

namespace nwtest {

// One pixel, straight (not premultiplied) channels as stored.
struct Pixel {
    int r, g, b, a;
};

// A drawing bitmap of the build (BGRA, premultiplied) cleared to
// transparent black.
inline NSmartPtr<NBitmap> drawingBitmap(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    bitmap->setSize(NIntSize{width, height});
    NBitmapCanvas::canvasWithBitmap(bitmap.get())->clearWithColor(NColor::clearColor().get());
    return bitmap;
}

// The pixel's bytes in memory order B, G, R, A, given as R, G, B, A.
inline Pixel pixelAt(NBitmap* bitmap, int64_t x, int64_t y)
{
    bitmap->lock();
    uint8_t bytes[4];
    memcpy(bytes, static_cast<uint8_t*>(bitmap->row(y)) + 4 * x, 4);
    bitmap->unlock();
    return Pixel{bytes[2], bytes[1], bytes[0], bytes[3]};
}

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a)
        + ")";
}

// Pixels with any alpha in the rectangle.
inline int inkedPixels(NBitmap* bitmap, int64_t x, int64_t y, int64_t width, int64_t height)
{
    int count = 0;
    for (int64_t row = y; row < y + height; ++row)
        for (int64_t column = x; column < x + width; ++column)
            count += pixelAt(bitmap, column, row).a != 0;
    return count;
}

} // namespace nwtest
