// The pixel loops of the canvas (NBitmapCanvas): conversions between pixel
// layouts, fills, masks, the scaling filters, stretching and blending.
//
// The canvas does the bookkeeping (clipping, checks against the bitmaps,
// read-only copies, choosing a loop by format); the functions here only
// walk memory the canvas has already checked, reading and writing exactly
// the pixels their arguments name and no others. They are built with the
// vectorizer's full cost model (see CMakeLists.txt) and are internal to
// this library.
#pragma once

#include <cstdint>

#include "NBitmap.h"
#include "NColorTypes.h"

namespace NPixelKernels {

// ---------------------------------------------------------- conversions

// A row operation: (target row, source row, pixel count). For puts the
// target is the bitmap's row and the source the caller's, for gets the
// other way round.
typedef void (*RowOperation)(uint8_t* target, const uint8_t* source, int64_t count);
// One row operation for each bitmap format, indexed by the format's value;
// null where the transfer does not exist.
typedef RowOperation RowOperations[4];

// Puts from the caller's layout into each bitmap format (NBitmapCanvas.h
// gives the rules).
extern const RowOperations kPutRGBA32;
extern const RowOperations kPutBGRA32;
extern const RowOperations kPutRGB555;
extern const RowOperations kPutRGB565;
extern const RowOperations kPut32;
extern const RowOperations kPut24;
extern const RowOperations kPutRGB8;
// Gets from each bitmap format into the caller's layout.
extern const RowOperations kGetRGB32;
extern const RowOperations kGetBGR32;
extern const RowOperations kGetRGB555;
extern const RowOperations kGetRGB565;

// An RGBA32 word as a bitmap of the format stores it (16-bit values in the
// low half).
uint32_t storedValue(NBitmapFormat format, uint32_t rgba);
// A 3-3-2 value as a bitmap of the format stores it.
uint32_t storedValue(NBitmapFormat format, NColorRGB8 color);

// 4-bit pixels, high nibble first, through a table of the 16 stored
// values, into pixels of 4 or 2 bytes.
void putGrey4Row(uint8_t* target, int64_t bytesPerPixel, const uint8_t* nibbles, int64_t count, const uint32_t* greys);
// 1 bit a pixel, most significant first: set bits write `set`, clear bits
// `clear` when `opaque`, else nothing.
void putBitsRow(uint8_t* target, int64_t bytesPerPixel, const uint8_t* bits, int64_t count, uint32_t set,
                uint32_t clear, bool opaque);

// ---------------------------------------------------------------- blocks

// `height` rows of `width` pixels, row y starting y × bytesPerRow bytes
// after `first`.
struct Rows {
    uint8_t* first;
    int64_t bytesPerRow;
    int64_t bytesPerPixel;
    int64_t width;
    int64_t height;

    uint8_t* row(int64_t y) const { return first + y * bytesPerRow; }
};

// Every pixel of the block set to the value (16-bit pixels take its low
// half).
void fill(const Rows& rows, uint32_t value);

// The alpha byte of each 32-bit pixel set to 255 or 0 by the bits (most
// significant first).
void fillAlphaRow(uint8_t* target, const uint8_t* bits, int64_t count);

// The bit of pixel (j, i) of a block in the masks of the put-mask
// operations: with a stride, mask row i and bit j; without, bit i·w + j of
// one stream. Least significant bit first.
struct MaskBits {
    const unsigned char* mask;
    uint64_t stride;
    int64_t width;
};

// Set bits write the first value, clear bits the second.
void putMaskTwo(const Rows& rows, const MaskBits& bits, uint32_t set, uint32_t clear);
// Set bits take the next colour, as a bitmap of the format stores it
// (RGBA32 colours raw into both 32-bit formats); returns the number taken.
int putMaskColours(const Rows& rows, NBitmapFormat format, const MaskBits& bits, const NColorRGBA32* colors);
int putMaskColours(const Rows& rows, NBitmapFormat format, const MaskBits& bits, const NColorRGB8* colors);

// --------------------------------------------------------------- scaling

// Rows of pixels mixed with the 16-bit weight of the lower row, as the
// colour types' assignMix does.
void mixRows(NColorRGBA32* target, const NColorRGBA32* upper, const NColorRGBA32* lower, int64_t count,
             uint32_t weight);
void mixRows(NColorRGB555* target, const NColorRGB555* upper, const NColorRGB555* lower, int64_t count,
             uint32_t weight);
void mixRows(NColorRGB565* target, const NColorRGB565* upper, const NColorRGB565* lower, int64_t count,
             uint32_t weight);

// ------------------------------------------------------------ stretching

// One of the three parts of a stretched row: destination positions
// [start, end) take source positions from `source` on, repeating a period
// of `period` positions (0: no repetition).
struct StretchPart {
    int64_t start;
    int64_t end;
    int64_t source;
    int64_t period;
};

// One row of `width` pixels through the three parts from a source row of
// `sourceWidth` pixels; positions outside either row are skipped.
// Pixels of one size are copied whole.
void stretchRow(uint8_t* target, const uint8_t* source, int64_t bytesPerPixel, const StretchPart* parts, int64_t width,
                int64_t sourceWidth);
// 2-byte pixels into 4-byte ones: the two bytes copied and the last byte
// set to 255, the third kept.
void stretchRowWidening(uint8_t* target, const uint8_t* source, const StretchPart* parts, int64_t width,
                        int64_t sourceWidth);
// 4-byte pixels into 2-byte ones: the first two bytes.
void stretchRowNarrowing(uint8_t* target, const uint8_t* source, const StretchPart* parts, int64_t width,
                         int64_t sourceWidth);

// -------------------------------------------------------------- blending

// A row of 32-bit source pixels over the target row (the rules of
// NBitmapCanvas::drawBitmapAlphaOver).
void blendRow(uint8_t* target, const uint8_t* source, int64_t count, bool premultiplied);

} // namespace NPixelKernels
