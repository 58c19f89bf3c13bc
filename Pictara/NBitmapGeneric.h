// The bitmap in ordinary memory. A block it allocates itself pads each row
// to a multiple of 8 pixels and the height to a multiple of 8 rows plus 8
// spare rows; it can also wrap memory that the caller owns.
#pragma once

#include "NBitmap.h"

N_DECLARE_CLASSNAME(NBitmapGeneric);

class NBitmapGeneric : public NInherits<NBitmapGeneric, NBitmap, NBitmapGeneric_className> {
public:
    // Empty: size 0 × 0, no pixels, allocated size −1.
    NBitmapGeneric();
    // Over existing pixels (see NBitmap::bitmapWithBytes).
    NBitmapGeneric(NBitmapFormat format, NIntSize size, int64_t bytesPerRow, bool flipped, const void* bytes,
                   bool copy);
    ~NBitmapGeneric() override;

    // A new, uninitialised block unless the size is the current one.
    void setSize(NIntSize size) override;
    // A new, uninitialised block of exactly height rows of the larger of
    // the given length and width × bytesPerPixel(), unless all three are
    // the current ones.
    void setSizeAndBytesPerRow(NIntSize size, int64_t bytesPerRow) override;
    int64_t bytesPerPixel() override;
    int64_t bytesPerRow() override { return m_bytesPerRow; }
    void* row(int64_t index) override { return m_pixels + index * m_bytesPerRow; }
    void* pixels() override { return m_pixels; }
    NIntSize size() override { return NIntSize{m_width, m_height}; }
    int64_t allocatedSize() override { return m_allocatedSize; }

    // A generic bitmap with the same format, size, row length, flip and
    // its own copy of the pixels.
    NSmartPtr<NObject> copy() override;

private:
    void replacePixels(int64_t width, int64_t height, int64_t bytesPerRow, int64_t allocatedSize);

    int64_t m_width;
    int64_t m_height;
    int64_t m_allocatedSize;
    uint8_t* m_pixels;
    int64_t m_bytesPerRow;
    bool m_ownsPixels;
};
