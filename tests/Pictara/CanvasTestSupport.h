// Bitmaps with known contents and raw pixel access for the canvas tests.
#pragma once

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "MBitmapReadOnly.h"
#include "NBitmapCanvas.h"
#include "NBitmapGeneric.h"
#include "TestSupport.h"

namespace canvastest {

inline NIntRect rect(int64_t x, int64_t y, int64_t w, int64_t h) { return NIntRect{NIntPoint{x, y}, NIntSize{w, h}}; }

// Gives each allocated byte the same known value, so a later check can tell written pixels from
// untouched ones. The size has to be set before the memory is filled, because the fill length
// comes from allocatedSize().
inline NSmartPtr<NBitmap> makeBitmap(NBitmapFormat format, int64_t width, int64_t height, uint8_t fill = 0xEE)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    bitmap->setSize(NIntSize{width, height});
    memset(bitmap->pixels(), fill, size_t(bitmap->allocatedSize()));
    return bitmap;
}

// Copies the four bytes out instead of casting the pointer, so neither alignment nor aliasing
// rules are broken. The coordinates are not checked here; the caller keeps them inside the bitmap.
inline uint32_t pixel32(NBitmap* bitmap, int64_t x, int64_t y)
{
    uint32_t value;
    memcpy(&value, static_cast<uint8_t*>(bitmap->row(y)) + 4 * x, 4);
    return value;
}

inline uint16_t pixel16(NBitmap* bitmap, int64_t x, int64_t y)
{
    uint16_t value;
    memcpy(&value, static_cast<uint8_t*>(bitmap->row(y)) + 2 * x, 2);
    return value;
}

inline void setPixel32(NBitmap* bitmap, int64_t x, int64_t y, uint32_t value)
{
    memcpy(static_cast<uint8_t*>(bitmap->row(y)) + 4 * x, &value, 4);
}

inline void setPixel16(NBitmap* bitmap, int64_t x, int64_t y, uint16_t value)
{
    memcpy(static_cast<uint8_t*>(bitmap->row(y)) + 2 * x, &value, 2);
}

// The pixel's value whatever its width.
inline uint32_t pixelAt(NBitmap* bitmap, int64_t x, int64_t y)
{
    return bitmap->bytesPerPixel() == 4 ? pixel32(bitmap, x, y) : pixel16(bitmap, x, y);
}

// In a 16-bit bitmap the upper half of the value is dropped, so 0xAB001002 would be stored as
// 0x1002.
inline void setPixelAt(NBitmap* bitmap, int64_t x, int64_t y, uint32_t value)
{
    if (bitmap->bytesPerPixel() == 4)
        setPixel32(bitmap, x, y, value);
    else
        setPixel16(bitmap, x, y, uint16_t(value));
}

// RGBA32 bytes as a little-endian word.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// Every pixel outside the rectangle still holds `fill` in each byte.
inline ::testing::AssertionResult untouchedOutside(NBitmap* bitmap, NIntRect rect, uint8_t fill = 0xEE)
{
    // The fill byte repeated over the pixel: 0xEE becomes 0xEEEEEEEE or 0xEEEE. The caller must
    // pass the byte the bitmap was filled with; an empty rectangle makes the check cover the whole
    // bitmap.
    uint32_t expected = bitmap->bytesPerPixel() == 4 ? fill * 0x01010101u : fill * 0x0101u;
    NIntSize size = bitmap->size();
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            if (!NIntRectContainsPoint(rect, NIntPoint{x, y}) && pixelAt(bitmap, x, y) != expected)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") changed";
    return ::testing::AssertionSuccess();
}

N_DECLARE_CLASSNAME(CountingBitmap);
N_DECLARE_CLASSNAME(ReadOnlyBitmap);

// A generic bitmap that counts its locks.
class CountingBitmap : public NInherits<CountingBitmap, NBitmapGeneric, CountingBitmap_className> {
public:
    // Neither override calls the base class. The lock count only grows, while the depth returns to
    // 0 once each lock has its unlock.
    void lock() override { ++locks, ++depth; }
    void unlock() override { --depth; }
    int locks = 0;
    int depth = 0;
};

// A generic bitmap whose memory must not be written in place; it keeps the
// last image handed back.
class ReadOnlyBitmap
    : public NInheritsImplements1<ReadOnlyBitmap, NBitmapGeneric, MBitmapReadOnly, ReadOnlyBitmap_className> {
public:
    // Copies height * bytesPerRow bytes, row padding included, so the record outlives the caller's
    // buffer. The bitmap's own memory is left alone, which lets a test tell a handed-back image
    // from a write in place.
    void writePixels(const void* pixels, int64_t width, int64_t height, int64_t bytesPerRow) override
    {
        ++writes;
        written.assign(static_cast<const uint8_t*>(pixels), static_cast<const uint8_t*>(pixels) + height * bytesPerRow);
        writtenSize = NIntSize{width, height};
        writtenRow = bytesPerRow;
    }
    // Needs an earlier writePixels call with 4-byte pixels, since before that the vector is empty.
    uint32_t writtenPixel32(int64_t x, int64_t y) const
    {
        uint32_t value;
        memcpy(&value, written.data() + y * writtenRow + 4 * x, 4);
        return value;
    }
    int writes = 0;
    std::vector<uint8_t> written;
    NIntSize writtenSize{0, 0};
    int64_t writtenRow = 0;
};

inline NSmartPtr<ReadOnlyBitmap> makeReadOnly(NBitmapFormat format, int64_t width, int64_t height)
{
    NSmartPtr<ReadOnlyBitmap> bitmap = NNew<ReadOnlyBitmap>();
    bitmap->setFormat(format);
    bitmap->setSize(NIntSize{width, height});
    memset(bitmap->pixels(), 0xEE, size_t(bitmap->allocatedSize()));
    return bitmap;
}

class CanvasDeathTest : public ::testing::Test {
protected:
    // EXPECT_DEATH matches its pattern against the child's stderr, so the messages have to go
    // there.
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

} // namespace canvastest
