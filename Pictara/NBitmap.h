// The raster image of the graphics library: a rectangle of pixels in one of
// four packed formats, stored row by row. Row r starts r × bytesPerRow()
// bytes after pixels(); pixels within a row are packed without gaps, and a
// row may be longer than width × bytesPerPixel().
//
// Every direct access to the pixel memory (pixels(), row() and anything that
// writes through them) is bracketed by lock() and unlock() on the same
// thread; locks nest. A bitmap belongs to one thread at a time.
//
// Two kinds exist: NBitmapGeneric keeps its pixels in ordinary memory (or
// wraps the caller's), and NBitmapPlatform is the platform's bitmap that can
// also draw shapes and text, created through the class factory.
#pragma once

#include "NGeometry.h"
#include "NInherits.h"
#include "NPlatformImage.h"

class NString;

enum NBitmapFormat : int32_t {
    NBitmapFormatRGBA32 = 0, // NColorRGBA32, 4 bytes
    NBitmapFormatRGB555 = 1, // NColorRGB555, 2 bytes
    NBitmapFormatBGRA32 = 2, // NColorBGRA32, 4 bytes; premultiplied where the drawing bitmap draws
    NBitmapFormatRGB565 = 3, // NColorRGB565, 2 bytes
};

// "RGBA32", "RGB555", "BGRA32", "RGB565", or null for another value.
const char* NBitmapFormatName(NBitmapFormat format);

N_DECLARE_CLASSNAME(NBitmap);

class NBitmap : public NInherits<NBitmap, NObject, NBitmap_className> {
public:
    // The platform's bitmap (the class registered under "NBitmapPlatform")
    // given the context and the format, or a generic bitmap of the format
    // when no platform bitmap can be made. It has no size yet.
    static NSmartPtr<NBitmap> platformBitmapWithFormat(NBitmapFormat format, void* context);
    // A new, empty generic bitmap.
    static NSmartPtr<NBitmap> bitmapWithFormat(NBitmapFormat format);
    // A generic bitmap over existing pixels, rows `bytesPerRow` apart. With
    // `copy` it owns a copy (with the usual padding rows); without, it
    // points at the bytes, which the caller keeps alive and frees.
    static NSmartPtr<NBitmap> bitmapWithBytes(NBitmapFormat format, NIntSize size, int64_t bytesPerRow, bool flipped,
                                              const void* bytes, bool copy);

    virtual void setFormat(NBitmapFormat format) { m_format = format; }
    virtual void lock() {}
    virtual void unlock() {}
    virtual void setSize(NIntSize size) = 0;
    // Sets the size; the row length is a request that a bitmap may ignore.
    virtual void setSizeAndBytesPerRow(NIntSize size, int64_t bytesPerRow);
    virtual int64_t bytesPerPixel() = 0;
    virtual int64_t bytesPerRow() = 0;
    virtual void* row(int64_t index) = 0;
    virtual void* pixels() = 0;
    virtual NIntSize size() = 0;
    virtual NBitmapFormat format() { return m_format; }
    // Bytes of pixel memory.
    virtual int64_t allocatedSize() = 0;
    // The platform's image object; none on this platform.
    virtual void* nsImage() { return nullptr; }
    // The pixels as an image for the platform's drawing and image-file
    // services (see NPlatformImage.h for the layouts and the alpha
    // convention); null for an unknown format. RGBA32 and BGRA32 bitmaps
    // that are not flipped lend their own memory and stay alive (not
    // resized) while the image lives; flipped ones and the 16-bit formats
    // are copied.
    virtual NPlatformImageRef cgImage();

    // True when row 0 in memory is the bottom row of the image; only the
    // image conversion reads it.
    bool flipped() const { return m_flipped; }
    void setFlipped(bool flipped) { m_flipped = flipped; }

    // "<NBitmap RGBA32 100x50 416>": format, width, height, row length.
    NSmartPtr<NString> description() override;

protected:
    NBitmap() : m_format(NBitmapFormatRGBA32), m_flipped(false) {}

private:
    NBitmapFormat m_format;
    bool m_flipped;
};
