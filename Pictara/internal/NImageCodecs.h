// The image-file plumbing under the platform codecs (Quartz/NImageDecoderQuartz,
// Quartz/NImageEncoderQuartz): PNG through libpng and JPEG through
// libjpeg-turbo, on plain buffers of 8-bit, 4-byte pixels. A PNG's image
// data is inflated and checked (every chunk's CRC, the stream's Adler-32)
// here with zlib, and handed to libpng uncompressed.
//
// Both libraries report errors by longjmp out of their callbacks, so the
// functions here are written in C style: the frame that calls setjmp and
// every callback that can raise an error hold no object with a destructor,
// and whatever must be freed after an error lives in a context record that
// outlives the jump. Nothing is printed: an error leaves its text in the
// caller's message buffer. libpng's warnings are dropped; libjpeg's (data
// cut short or corrupt, which it would fill in with made-up pixels) fail
// the decode like errors, except those about the header alone (an unknown
// JFIF revision or Adobe transform, stray bytes between header segments).
#pragma once

#include <cstddef>
#include <cstdint>

// Room for one error message, terminated.
constexpr size_t kImageCodecMessageSize = 200;

// Where a decoder puts its pixels. Alpha is straight (as in the file); the
// caller premultiplies afterwards if it wants to.
struct NImageDecodeTarget {
    // Called once, when the header is read and the size is accepted: the
    // address of row 0, rows `*bytesPerRow` apart, each with room for width
    // pixels; null refuses the image (the decode then fails). Must not
    // raise an error of either library.
    uint8_t* (*prepare)(void* info, int64_t width, int64_t height, int64_t* bytesPerRow);
    void* info;
    // Byte order of the pixels written: B, G, R, A when set, else R, G, B, A.
    bool bgra;
    // The largest width × height accepted; larger images fail before any
    // pixel memory is asked for. A JPEG gathered scan by scan (progressive)
    // also counts its coefficient buffer, in pixels of 4 bytes.
    int64_t maxPixels;
};

// Decode a whole file held in memory. True on success; on failure the
// message says why, and the target may hold a partly written image.
bool NImageDecodePNG(const uint8_t* bytes, size_t length, NImageDecodeTarget* target,
                     char message[kImageCodecMessageSize]);
bool NImageDecodeJPEG(const uint8_t* bytes, size_t length, NImageDecodeTarget* target,
                      char message[kImageCodecMessageSize]);

// What an encoder reads: rows of 4-byte pixels with premultiplied alpha.
struct NImageEncodeSource {
    int64_t width;
    int64_t height;
    int64_t bytesPerRow;
    // Memory order B, G, R, A when set, else R, G, B, A.
    bool bgra;
    // Row 0 is the top row.
    const uint8_t* pixels;
};

// A file in a buffer from malloc, which the caller frees.
struct NImageEncoded {
    uint8_t* bytes;
    size_t length;
};

// An RGBA PNG (8 bits a channel, straight alpha: the colours are divided by
// alpha again, rounding to nearest, so that decoding and premultiplying
// gives the source pixels back exactly).
bool NImageEncodePNG(const NImageEncodeSource* source, NImageEncoded* out, char message[kImageCodecMessageSize]);
// A baseline JPEG of the colours at the given quality (0-100, libjpeg's
// scale of the standard tables) with 2 × 2 chroma subsampling. JPEG has no
// alpha: the premultiplied colours are written, that is the image over
// black.
bool NImageEncodeJPEG(const NImageEncodeSource* source, int quality, NImageEncoded* out,
                      char message[kImageCodecMessageSize]);

// Pixel helpers shared with the codec classes. c·a/255 and c·255/a, both
// rounded to nearest; unpremultiplying clamps at 255 and gives 0 for a = 0.
inline uint8_t NImagePremultiply(uint32_t c, uint32_t a) { return uint8_t((c * a + 127) / 255); }
inline uint8_t NImageUnpremultiply(uint32_t c, uint32_t a)
{
    if (a == 0)
        return 0;
    uint32_t v = (c * 255 + a / 2) / a;
    return uint8_t(v > 255 ? 255 : v);
}
