/*
 * Keeps a bitmap's pixels either in a heap block of its own or in memory borrowed from the caller,
 * and m_ownsPixels decides whether that memory is freed. Both resizing methods end in
 * replacePixels, which swaps the block and its measurements together and leaves the bitmap owning
 * the result. The format must be set before a resize, because bytesPerPixel derives the row length
 * from it.
 */
#include "NBitmapGeneric.h"

#include <cstring>

#include "NDebug.h"
#include "NMemoryManager.h"

N_DEFINE_CLASSNAME(NBitmapGeneric);

namespace {

// Rows for a height: padded to a multiple of 8, plus 8 spare rows.
int64_t paddedRows(int64_t height) { return (height + 7) / 8 * 8 + 8; }

} // namespace

NBitmapGeneric::NBitmapGeneric()
    : m_width(0), m_height(0), m_allocatedSize(-1), m_pixels(nullptr), m_bytesPerRow(0), m_ownsPixels(true)
{
}

NBitmapGeneric::NBitmapGeneric(NBitmapFormat format, NIntSize size, int64_t bytesPerRow, bool flipped,
                               const void* bytes, bool copy)
    : m_width(size.width), m_height(size.height), m_allocatedSize(0), m_pixels(nullptr), m_bytesPerRow(bytesPerRow),
      m_ownsPixels(copy)
{
    setFormat(format);
    setFlipped(flipped);
    if (copy) {
        m_allocatedSize = bytesPerRow * paddedRows(size.height);
        m_pixels = static_cast<uint8_t*>(NMalloc(size_t(m_allocatedSize)));
        // Reads height × bytesPerRow bytes, so the last source row must be full length too. The
        // padding rows stay uninitialised.
        if (size.height > 0)
            memcpy(m_pixels, bytes, size_t(size.height * bytesPerRow));
    } else {
        m_allocatedSize = size.height * bytesPerRow;
        // row() and pixels() hand this memory out as writable, so it must outlive the bitmap.
        m_pixels = static_cast<uint8_t*>(const_cast<void*>(bytes));
    }
}

NBitmapGeneric::~NBitmapGeneric()
{
    if (m_ownsPixels)
        NFree(m_pixels);
}

int64_t NBitmapGeneric::bytesPerPixel()
{
    NBitmapFormat pixelFormat = format();
    return pixelFormat == NBitmapFormatRGB555 || pixelFormat == NBitmapFormatRGB565 ? 2 : 4;
}

// Carries no pixels over; pointers taken earlier from row() or pixels() must be fetched again.
void NBitmapGeneric::replacePixels(int64_t width, int64_t height, int64_t bytesPerRow, int64_t allocatedSize)
{
    NAssert(width >= 0 && height >= 0, "Pictara: negative bitmap size %lldx%lld", (long long)width, (long long)height);
    if (m_ownsPixels)
        NFree(m_pixels);
    m_pixels = static_cast<uint8_t*>(NMalloc(size_t(allocatedSize)));
    m_ownsPixels = true;
    m_width = width;
    m_height = height;
    m_bytesPerRow = bytesPerRow;
    m_allocatedSize = allocatedSize;
}

void NBitmapGeneric::setSize(NIntSize size)
{
    if (size.width == m_width && size.height == m_height)
        return;
    // A 10 × 10 RGB565 bitmap gets rows of 16 pixels, 32 bytes, and 24 rows: 768 bytes.
    int64_t rowLength = (size.width + 7) / 8 * 8 * bytesPerPixel();
    replacePixels(size.width, size.height, rowLength, rowLength * paddedRows(size.height));
}

void NBitmapGeneric::setSizeAndBytesPerRow(NIntSize size, int64_t bytesPerRow)
{
    if (size.width == m_width && size.height == m_height && bytesPerRow == m_bytesPerRow)
        return;
    int64_t packed = size.width * bytesPerPixel();
    int64_t rowLength = bytesPerRow > packed ? bytesPerRow : packed;
    replacePixels(size.width, size.height, rowLength, rowLength * size.height);
}

NSmartPtr<NObject> NBitmapGeneric::copy()
{
    NSmartPtr<NBitmapGeneric> copied = NNew<NBitmapGeneric>(format(), size(), m_bytesPerRow, flipped(), m_pixels, true);
    return copied;
}
