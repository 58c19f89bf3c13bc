// The image a bitmap hands to the platform's drawing and image-file services
// (NBitmap::cgImage): a read-only block of 8-bit-per-channel, 32-bit pixels
// with its layout and a release function.
//
// Alpha convention: the colour channels are always premultiplied by alpha.
// That is what the drawing bitmap and the image decoder leave in a bitmap,
// so a bitmap passes through an image unchanged and translucent pixels
// survive an encode-decode round trip exactly. Pixels without alpha (the
// 16-bit formats) come out opaque, where both conventions agree.
//
// Layouts (byteOrder, alphaInfo):
// - 32-bit big-endian words, alpha last: memory bytes R, G, B, A.
// - 32-bit little-endian words, alpha first: memory bytes B, G, R, A, that
//   is the native word 0xAARRGGBB on a little-endian machine, the layout of
//   Cairo's ARGB32 image surfaces.
#pragma once

#include <cstdint>
#include <memory>

enum NPlatformImageByteOrder : int32_t {
    NPlatformImageByteOrder32Big = 0,
    NPlatformImageByteOrder32Little = 1,
};

enum NPlatformImageAlphaInfo : int32_t {
    NPlatformImageAlphaPremultipliedLast = 0,
    NPlatformImageAlphaPremultipliedFirst = 1,
};

struct NPlatformImage {
    int64_t width;
    int64_t height;
    int32_t bitsPerComponent;
    int32_t bitsPerPixel;
    int64_t bytesPerRow;
    NPlatformImageByteOrder byteOrder;
    NPlatformImageAlphaInfo alphaInfo;
    // Row 0 is the top row of the image.
    const void* pixels;
    // Called once when the image is released, with releaseInfo and pixels:
    // frees a private copy of the pixels or lets go of the bitmap that
    // owns them.
    void (*release)(void* releaseInfo, const void* pixels);
    void* releaseInfo;
};

// Calls the image's release function and frees the record; null is ignored.
void NPlatformImageRelease(NPlatformImage* image);

struct NPlatformImageReleaser {
    void operator()(NPlatformImage* image) const { NPlatformImageRelease(image); }
};

// The owning handle of a platform image; release() hands the image on, for
// instance to a drawing surface that calls NPlatformImageRelease later.
typedef std::unique_ptr<NPlatformImage, NPlatformImageReleaser> NPlatformImageRef;

// A new image record (from NMalloc) with the given layout.
NPlatformImageRef NPlatformImageCreate(int64_t width, int64_t height, int64_t bytesPerRow,
                                       NPlatformImageByteOrder byteOrder, NPlatformImageAlphaInfo alphaInfo,
                                       const void* pixels, void (*release)(void*, const void*), void* releaseInfo);
