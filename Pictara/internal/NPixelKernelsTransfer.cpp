// Conversions between pixel layouts, fills and masks (NPixelKernels.h).
#include "NPixelKernels.h"

#include <cstring>

namespace NPixelKernels {

namespace {

// The conversion is a template argument so that it inlines into the loop.
template <uint32_t (*Convert)(uint32_t)> void map32to32(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    for (int64_t i = 0; i < count; ++i)
        to[i] = Convert(from[i]);
}
// Convert yields a 16-bit word, so each pixel read as 4 bytes is written as 2, and the target row
// needs count * 2 bytes.
template <uint16_t (*Convert)(uint32_t)> void map32to16(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord16* to = reinterpret_cast<NPixelWord16*>(target);
    const NPixelWord32* from = reinterpret_cast<const NPixelWord32*>(source);
    for (int64_t i = 0; i < count; ++i)
        to[i] = Convert(from[i]);
}
// The target advances 4 bytes for every 2 read, so the two rows must not share memory: writing
// pixel 0 in place would already overwrite source pixel 1 before it is read.
template <uint32_t (*Convert)(uint16_t)> void map16to32(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    const NPixelWord16* from = reinterpret_cast<const NPixelWord16*>(source);
    for (int64_t i = 0; i < count; ++i)
        to[i] = Convert(from[i]);
}
// As memcpy requires, the rows must not overlap. The count must not be negative either: the loops
// above would do nothing, but here it would turn into a huge size.
void copy32(uint8_t* target, const uint8_t* source, int64_t count) { memcpy(target, source, size_t(count) * 4); }
void copy16(uint8_t* target, const uint8_t* source, int64_t count) { memcpy(target, source, size_t(count) * 2); }

void row24(uint8_t* target, const uint8_t* source, int64_t count)
{
    NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
    // The first source byte lands in the lowest bits and alpha is always 255: bytes 0x10, 0x20,
    // 0x30 become 0xFF302010. The source steps by 3 bytes and the target by 4.
    for (int64_t x = 0; x < count; ++x, source += 3)
        to[x] = uint32_t(source[0]) | uint32_t(source[1]) << 8 | uint32_t(source[2]) << 16 | 0xFF000000u;
}

bool is32Bit(NBitmapFormat format) { return format == NBitmapFormatRGBA32 || format == NBitmapFormatBGRA32; }

// Format is a compile-time constant, so the size test and the switch in storedValue can be settled
// outside the loop. Going through storedValue gives a row the same pixels as a mask put of the
// same 3-3-2 colours.
template <NBitmapFormat Format> void rowRGB8(uint8_t* target, const uint8_t* source, int64_t count)
{
    if (is32Bit(Format)) {
        NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target);
        for (int64_t x = 0; x < count; ++x)
            to[x] = storedValue(Format, NColorRGB8{source[x]});
    } else {
        NPixelWord16* to = reinterpret_cast<NPixelWord16*>(target);
        for (int64_t x = 0; x < count; ++x)
            to[x] = uint16_t(storedValue(Format, NColorRGB8{source[x]}));
    }
}

// Pixel words as template arguments (attributes of the word typedefs do not
// survive template arguments).
struct Pixel32 {
    typedef NPixelWord32 Word;
};
struct Pixel16 {
    typedef NPixelWord16 Word;
};

// The block's fields are copied first: pixel words may alias anything, and
// stores through them would otherwise reload the fields at every pixel.
template <class P> void fillRows(const Rows& block, uint32_t value)
{
    typedef typename P::Word Word;
    const Rows rows = block;
    for (int64_t y = 0; y < rows.height; ++y) {
        // Each row address is computed afresh from bytesPerRow, so bytes between the end of one
        // row and the start of the next stay untouched.
        Word* row = reinterpret_cast<Word*>(rows.row(y));
        for (int64_t x = 0; x < rows.width; ++x)
            row[x] = Word(value);
    }
}

// The first bit of mask row i.
void rowStart(const MaskBits& bits, int64_t i, const unsigned char*& bytes, int64_t& first)
{
    // With a stride each row starts on a byte of its own, and bits beyond the block's width are
    // ignored. Without one the rows follow each other with no padding, so a row can start inside a
    // byte: at width 10, row 1 starts at bit 10, which is bit 2 of byte 1. The position is left
    // undivided because bit() splits it into byte and shift.
    if (bits.stride) {
        bytes = bits.mask + uint64_t(i) * bits.stride;
        first = 0;
    } else {
        bytes = bits.mask;
        first = i * bits.width;
    }
}
// Least significant bit first: k = 10 reads byte 1 shifted right by 2. The rows of putBitsRow and
// fillAlphaRow use the opposite order, so this helper does not serve them.
bool bit(const unsigned char* bytes, int64_t k) { return (bytes[k >> 3] >> (k & 7)) & 1; }

template <class P> void putMaskTwoRows(const Rows& block, const MaskBits& bits, uint32_t set, uint32_t clear)
{
    typedef typename P::Word Word;
    const Rows rows = block;
    for (int64_t i = 0; i < rows.height; ++i) {
        const unsigned char* bytes;
        int64_t k;
        rowStart(bits, i, bytes, k);
        Word* row = reinterpret_cast<Word*>(rows.row(i));
        for (int64_t j = 0; j < rows.width; ++j, ++k)
            row[j] = Word(bit(bytes, k) ? set : clear);
    }
}

// Set bits take the next colour through `convert`; returns the number taken.
template <class P, class Color, class Convert>
int putMaskBuffer(const Rows& block, const MaskBits& bits, const Color* colors, Convert convert)
{
    typedef typename P::Word Word;
    const Rows rows = block;
    // The colours form one sequence over the whole block. This pointer is not reset at a new row,
    // and clear bits neither consume a colour nor touch their pixel. No length is passed, so the
    // caller must supply at least as many colours as there are set bits.
    const Color* next = colors;
    for (int64_t i = 0; i < rows.height; ++i) {
        const unsigned char* bytes;
        int64_t k;
        rowStart(bits, i, bytes, k);
        Word* row = reinterpret_cast<Word*>(rows.row(i));
        for (int64_t j = 0; j < rows.width; ++j, ++k)
            if (bit(bytes, k))
                row[j] = Word(convert(*next++));
    }
    return int(next - colors);
}

template <class Color, class Convert>
int putMaskColoursAs(const Rows& rows, NBitmapFormat format, const MaskBits& bits, const Color* colors, Convert convert)
{
    // Binds the format, so that putMaskBuffer needs only a converter from one colour to one stored
    // value.
    auto stored = [format, convert](Color color) { return convert(format, color); };
    // The pixel size follows from the format here, not from rows.bytesPerPixel as in fill and
    // putMaskTwo, so the two must agree.
    if (is32Bit(format))
        return putMaskBuffer<Pixel32>(rows, bits, colors, stored);
    return putMaskBuffer<Pixel16>(rows, bits, colors, stored);
}

} // namespace

// The entries of every table stand in the order RGBA32, RGB555, BGRA32, RGB565, which must match
// the numeric values of NBitmapFormat. Where source and bitmap share a layout, the entry is a
// plain copy.
const RowOperations kPutRGBA32 = {copy32, map32to16<NPixel::fromRGBAWord<NColorRGB555>>, map32to32<NPixel::swapRedBlue>,
                                  map32to16<NPixel::fromRGBAWord<NColorRGB565>>};
const RowOperations kPutBGRA32 = {map32to32<NPixel::swapRedBlue>, map32to16<NPixel::fromBGRAWord<NColorRGB555>>, copy32,
                                  map32to16<NPixel::fromBGRAWord<NColorRGB565>>};
const RowOperations kPutRGB555 = {map16to32<NPixel::toRGBAWord<NColorRGB555>>, copy16,
                                  map16to32<NPixel::toBGRAWord<NColorRGB555>>, copy16};
const RowOperations kPutRGB565 = {map16to32<NPixel::toRGBAWord<NColorRGB565>>, copy16,
                                  map16to32<NPixel::toBGRAWord<NColorRGB565>>, copy16};
// 16-bit bitmaps take the words as RGBA32.
const RowOperations kPut32 = {copy32, map32to16<NPixel::fromRGBAWord<NColorRGB555>>, copy32,
                              map32to16<NPixel::fromRGBAWord<NColorRGB565>>};
// The 16-bit formats have no 24-bit put, so a caller must test the entry for null before calling
// it. Both 32-bit formats take the bytes in the order given, without a red and blue swap.
const RowOperations kPut24 = {row24, nullptr, row24, nullptr};
const RowOperations kPutRGB8 = {rowRGB8<NBitmapFormatRGBA32>, rowRGB8<NBitmapFormatRGB555>,
                                rowRGB8<NBitmapFormatBGRA32>, rowRGB8<NBitmapFormatRGB565>};

// Pixels of both 32-bit formats come out in the bitmap's own byte order. This table and kGetBGR32
// differ only in how they expand 16-bit pixels.
const RowOperations kGetRGB32 = {copy32, map16to32<NPixel::toRGBAWord<NColorRGB555>>, copy32,
                                 map16to32<NPixel::toRGBAWord<NColorRGB565>>};
const RowOperations kGetBGR32 = {copy32, map16to32<NPixel::toBGRAWord<NColorRGB555>>, copy32,
                                 map16to32<NPixel::toBGRAWord<NColorRGB565>>};
const RowOperations kGetRGB555 = {map32to16<NPixel::fromRGBAWord<NColorRGB555>>, copy16,
                                  map32to16<NPixel::fromBGRAWord<NColorRGB555>>, copy16};
const RowOperations kGetRGB565 = {map32to16<NPixel::fromRGBAWord<NColorRGB565>>, copy16,
                                  map32to16<NPixel::fromBGRAWord<NColorRGB565>>, copy16};

uint32_t storedValue(NBitmapFormat format, uint32_t rgba)
{
    switch (format) {
    case NBitmapFormatRGBA32:
        return rgba;
    case NBitmapFormatBGRA32:
        return NPixel::swapRedBlue(rgba);
    case NBitmapFormatRGB555:
        return NPixel::fromRGBAWord<NColorRGB555>(rgba);
    case NBitmapFormatRGB565:
        return NPixel::fromRGBAWord<NColorRGB565>(rgba);
    }
    // Reached only by a value outside the four formats; the word then passes through unconverted,
    // while the 3-3-2 overload returns 0.
    return rgba;
}

uint32_t storedValue(NBitmapFormat format, NColorRGB8 color)
{
    switch (format) {
    case NBitmapFormatRGBA32:
        return NPixel::rgb8ToRGBAWord(color);
    case NBitmapFormatBGRA32:
        return NPixel::swapRedBlue(NPixel::rgb8ToRGBAWord(color));
    case NBitmapFormatRGB555:
        return NColorRGB555::fromRGB8(color);
    case NBitmapFormatRGB565:
        return NColorRGB565::fromRGB8(color);
    }
    return 0;
}

void putGrey4Row(uint8_t* target, int64_t bytesPerPixel, const uint8_t* nibbles, int64_t count, const uint32_t* greys)
{
    // Even pixels take the high nibble and odd ones the low: byte 0xA3 gives table entries 10 and
    // then 3. With an odd count the low nibble of the last byte is ignored.
    auto nibble = [nibbles](int64_t x) { return x & 1 ? nibbles[x >> 1] & 15u : uint32_t(nibbles[x >> 1] >> 4); };
    if (bytesPerPixel == 4) {
        NPixelWord32* words = reinterpret_cast<NPixelWord32*>(target);
        for (int64_t x = 0; x < count; ++x)
            words[x] = greys[nibble(x)];
    } else {
        NPixelWord16* words = reinterpret_cast<NPixelWord16*>(target);
        for (int64_t x = 0; x < count; ++x)
            words[x] = uint16_t(greys[nibble(x)]);
    }
}

void putBitsRow(uint8_t* target, int64_t bytesPerPixel, const uint8_t* bits, int64_t count, uint32_t set,
                uint32_t clear, bool opaque)
{
    // Rows need not be aligned to the pixel size: each pixel is stored
    // byte-wise (a deduced pointer type would drop the unaligned typedef).
    auto write = [&](auto pixel) {
        using Word = decltype(pixel);
        const Word setWord = Word(set), clearWord = Word(clear);
        for (int64_t x = 0; x < count; ++x) {
            // The shift counts down from 7 to put the most significant bit first: x = 10 tests
            // byte 1 shifted right by 5.
            if ((bits[x >> 3] >> (7 - (x & 7))) & 1)
                std::memcpy(target + x * int64_t(sizeof(Word)), &setWord, sizeof(Word));
            else if (opaque)
                std::memcpy(target + x * int64_t(sizeof(Word)), &clearWord, sizeof(Word));
        }
    };
    // The argument's value is unused; its type alone selects the pixel size inside the generic
    // lambda.
    if (bytesPerPixel == 4)
        write(uint32_t());
    else
        write(uint16_t());
}

void fill(const Rows& rows, uint32_t value)
{
    if (rows.bytesPerPixel == 4)
        fillRows<Pixel32>(rows, value);
    else
        fillRows<Pixel16>(rows, value);
}

void fillAlphaRow(uint8_t* target, const uint8_t* bits, int64_t count)
{
    // Only the fourth byte of each pixel is written. The colour bytes stay as they are, even where
    // alpha becomes 0.
    for (int64_t x = 0; x < count; ++x)
        target[4 * x + 3] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
}

void putMaskTwo(const Rows& rows, const MaskBits& bits, uint32_t set, uint32_t clear)
{
    if (rows.bytesPerPixel == 4)
        putMaskTwoRows<Pixel32>(rows, bits, set, clear);
    else
        putMaskTwoRows<Pixel16>(rows, bits, set, clear);
}

int putMaskColours(const Rows& rows, NBitmapFormat format, const MaskBits& bits, const NColorRGBA32* colors)
{
    return putMaskColoursAs(rows, format, bits, colors, [](NBitmapFormat to, NColorRGBA32 color) {
        // The test keeps storedValue from swapping red and blue for BGRA32, as raw words are
        // wanted there. The 3-3-2 overload below has no such exception and does swap.
        return is32Bit(to) ? color.word() : storedValue(to, color.word());
    });
}

int putMaskColours(const Rows& rows, NBitmapFormat format, const MaskBits& bits, const NColorRGB8* colors)
{
    return putMaskColoursAs(rows, format, bits, colors,
                            [](NBitmapFormat to, NColorRGB8 color) { return storedValue(to, color); });
}

} // namespace NPixelKernels
