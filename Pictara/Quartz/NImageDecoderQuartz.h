// The platform decoder of this build: PNG (libpng) and JPEG (libjpeg-turbo)
// files into bitmaps of the formats RGBA32, BGRA32 and RGB555. Created by
// the class factory for "NImageDecoder".
//
// Every PNG colour type, bit depth and interlacing decodes; 16-bit channels
// scale to 8 bits rounding to nearest, grey spreads to three channels,
// palettes and transparency chunks give alpha, and no gamma or colour
// profile is applied. JPEG decodes greyscale, YCbCr, RGB and CMYK files
// (baseline and progressive) with libjpeg's accurate integer transform.
// Alpha is premultiplied into the colours; RGB555 bitmaps get the colours
// over black, 5 bits a channel (the high bits), bit 15 clear.
//
// Images of more than pixelLimit() pixels are refused before any pixel
// memory is taken: a small file cannot make the decoder ask for gigabytes.
// A JPEG of several scans (progressive) is gathered whole before its first
// row comes out, in 128 bytes a block of 8 x 8 samples of each component;
// that buffer counts against the limit with the pixels (4 bytes each), so
// at the default limit the decode takes at most 1 GiB for both. Such a
// file may have at most 256 scans, each of which is a pass over the image.
// Nothing after the last row's data is read (of a PNG not even the rest of
// its compressed data), so damage there does not fail the decode.
#pragma once

#include "NImageDecoder.h"

class NData;

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NImageDecoderQuartz);

enum NImageDecoderImageType : int32_t {
    NImageDecoderImageTypeUnknown = 0,
    NImageDecoderImageTypePNG = 1,
    NImageDecoderImageTypeJPEG = 2,
};

// The default pixel limit: 2^28 pixels (1 GiB of 32-bit pixels).
constexpr int64_t kImageDecoderDefaultPixelLimit = int64_t(1) << 28;

class NImageDecoderQuartz : public NInherits<NImageDecoderQuartz, NImageDecoder, NImageDecoderQuartz_className> {
public:
    // PNG for the signature's first four bytes 89 50 4E 47; JPEG for FF D8
    // FF (start of image and the first marker, whichever it is: JFIF, Exif,
    // Adobe or none); unknown for anything else and for fewer than 4 bytes
    // or null.
    static NImageDecoderImageType imageType(NData* data);

    bool isPlatformDecoder() override { return true; }
    // NResultFail (logged) for null data or bitmap, an RGB565 bitmap, bytes
    // of no known type, an image over the pixel limit and a file the
    // library cannot decode or finds damaged: a JPEG that libjpeg warns
    // about (cut short, corrupt data, a stray marker) fails like a damaged
    // PNG; warnings about its header alone (an unknown JFIF revision or
    // Adobe colour transform, stray bytes between header segments) do not.
    // A failure after the header leaves the bitmap resized with the rows
    // read so far and zeros after them.
    NResult decodeImageInternal(NData* data, NBitmap* bitmap) override;

    int64_t pixelLimit() const { return m_pixelLimit; }
    // Lowers (or raises) the limit of width × height for this decoder.
    void setPixelLimit(int64_t limit) { m_pixelLimit = limit; }

private:
    int64_t m_pixelLimit = kImageDecoderDefaultPixelLimit;
};
