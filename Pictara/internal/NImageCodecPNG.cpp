// PNG over libpng (see NImageCodecs.h for the longjmp rules kept here).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "NImageCodecs.h"

namespace {

struct ReadContext {
    const uint8_t* bytes;
    size_t length;
    size_t offset;
    char* message;
    png_bytep* rows; // from malloc; freed after the decode, also after an error
    png_infop info;
    // Set when the rows are being read, and when the last one is decoded.
    bool readingRows;
    bool lastRowDecoded;
};

struct WriteContext {
    NImageEncoded out;
    size_t capacity;
    char* message;
    uint8_t* row; // one straight RGBA row, from malloc
};

void copyMessage(char* message, const char* text)
{
    snprintf(message, kImageCodecMessageSize, "%s", text ? text : "unknown error");
}

void readError(png_structp png, png_const_charp text)
{
    copyMessage(static_cast<ReadContext*>(png_get_error_ptr(png))->message, text);
    png_longjmp(png, 1);
}

void writeError(png_structp png, png_const_charp text)
{
    copyMessage(static_cast<WriteContext*>(png_get_error_ptr(png))->message, text);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Whether libpng is past the last row: the row number has reached the
// height, or for interlaced images the pass number the seventh pass.
bool pastTheLastRow(png_structp png, png_infop info)
{
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return png_get_current_pass_number(png) >= 7;
    return png_get_current_row_number(png) >= png_get_image_height(png, info);
}

// After the last row libpng would go on inflating the compressed data to
// its end, which a file of 1 MB can make 1 GiB of zeros long. Nothing after
// the last row is needed: asked for bytes then, the reader ends the decode
// (as a success, see decode()).
void readBytes(png_structp png, png_bytep into, size_t count)
{
    auto* context = static_cast<ReadContext*>(png_get_io_ptr(png));
    if (context->readingRows && pastTheLastRow(png, context->info)) {
        context->lastRowDecoded = true;
        png_error(png, "the last row is decoded");
    }
    if (count > context->length - context->offset)
        png_error(png, "the data ends inside the image");
    memcpy(into, context->bytes + context->offset, count);
    context->offset += count;
}

void writeBytes(png_structp png, png_bytep bytes, size_t count)
{
    auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
    NImageEncoded& out = context->out;
    if (count > context->capacity - out.length) {
        size_t capacity = context->capacity ? context->capacity : 65536;
        while (count > capacity - out.length)
            capacity *= 2;
        auto* grown = static_cast<uint8_t*>(realloc(out.bytes, capacity));
        if (!grown)
            png_error(png, "out of memory");
        out.bytes = grown;
        context->capacity = capacity;
    }
    memcpy(out.bytes + out.length, bytes, count);
    out.length += count;
}

void flushNothing(png_structp) {}

// The chunks before the image data are handled while the header is read,
// and libpng takes (and clears) a buffer of a chunk's declared length
// before it reads the chunk: a length field in a tiny file could make it
// ask for 2 GiB. Such a chunk runs past the end of the data, so the decode
// would fail once the data ran out anyway; it fails here instead, before
// any memory is taken. False, with the message, for such a chunk.
bool chunksBeforeImageDataFit(const uint8_t* bytes, size_t length, char* message)
{
    size_t offset = 8;
    while (length >= offset + 8) {
        uint32_t chunkLength = uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16
            | uint32_t(bytes[offset + 2]) << 8 | uint32_t(bytes[offset + 3]);
        const uint8_t* type = bytes + offset + 4;
        if (memcmp(type, "IDAT", 4) == 0)
            return true;
        if (uint64_t(chunkLength) + 12 > length - offset) {
            snprintf(message, kImageCodecMessageSize, "a chunk of %u bytes runs past the end of the data", chunkLength);
            return false;
        }
        offset += size_t(chunkLength) + 12;
    }
    return true;
}

// The image's rows into the target; the frame that holds the jump buffer.
bool decode(png_structp png, png_infop info, ReadContext* context, NImageDecodeTarget* target)
{
    if (setjmp(png_jmpbuf(png))) {
        if (!context->lastRowDecoded)
            return false;
        context->message[0] = 0;
        return true;
    }
    context->info = info;
    png_set_read_fn(png, context, readBytes);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int64_t pixels = 0;
    if (__builtin_mul_overflow(int64_t(width), int64_t(height), &pixels) || pixels > target->maxPixels) {
        snprintf(context->message, kImageCodecMessageSize, "%ux%u pixels are more than the limit of %lld", width,
                 height, static_cast<long long>(target->maxPixels));
        return false;
    }
    int colorType = png_get_color_type(png, info);
    // Everything becomes 8-bit RGBA: palettes and low bit depths expand,
    // transparency chunks become alpha, 16-bit channels scale (rounding),
    // grey spreads to three channels and opaque images get alpha 255.
    png_set_expand(png);
    png_set_scale_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (target->bgra)
        png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row length after conversion");

    int64_t bytesPerRow = 0;
    uint8_t* first = target->prepare(target->info, int64_t(width), int64_t(height), &bytesPerRow);
    if (!first)
        png_error(png, "no memory for the pixels");
    context->rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!context->rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        context->rows[y] = first + int64_t(y) * bytesPerRow;
    context->readingRows = true;
    png_read_image(png, context->rows);
    // What follows the last row (the rest of the compressed data, text,
    // time) is not needed, and a damaged tail does not spoil the pixels
    // already read.
    return true;
}

bool encode(png_structp png, png_infop info, WriteContext* context, const NImageEncodeSource* source)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, context, writeBytes, flushNothing);
    if (source->width <= 0 || source->height <= 0 || source->width > PNG_UINT_31_MAX
        || source->height > PNG_UINT_31_MAX)
        png_error(png, "the image has no pixels or is too large for PNG");
    png_set_IHDR(png, info, png_uint_32(source->width), png_uint_32(source->height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    context->row = static_cast<uint8_t*>(malloc(size_t(source->width) * 4));
    if (!context->row)
        png_error(png, "out of memory");
    const int red = source->bgra ? 2 : 0, blue = source->bgra ? 0 : 2;
    for (int64_t y = 0; y < source->height; ++y) {
        const uint8_t* from = source->pixels + y * source->bytesPerRow;
        uint8_t* to = context->row;
        for (int64_t x = 0; x < source->width; ++x, from += 4, to += 4) {
            uint32_t a = from[3];
            if (a == 255) {
                to[0] = from[red], to[1] = from[1], to[2] = from[blue];
            } else {
                to[0] = NImageUnpremultiply(from[red], a);
                to[1] = NImageUnpremultiply(from[1], a);
                to[2] = NImageUnpremultiply(from[blue], a);
            }
            to[3] = uint8_t(a);
        }
        png_write_row(png, context->row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

bool NImageDecodePNG(const uint8_t* bytes, size_t length, NImageDecodeTarget* target,
                     char message[kImageCodecMessageSize])
{
    message[0] = 0;
    if (!chunksBeforeImageDataFit(bytes, length, message))
        return false;
    ReadContext context{bytes, length, 0, message, nullptr, nullptr, false, false};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, readError, ignoreWarning);
    if (!png) {
        copyMessage(message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    bool decoded = info && decode(png, info, &context, target);
    if (!info)
        copyMessage(message, "out of memory");
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    free(context.rows);
    return decoded;
}

bool NImageEncodePNG(const NImageEncodeSource* source, NImageEncoded* out, char message[kImageCodecMessageSize])
{
    message[0] = 0;
    WriteContext context{{nullptr, 0}, 0, message, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, writeError, ignoreWarning);
    if (!png) {
        copyMessage(message, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    bool encoded = info && encode(png, info, &context, source);
    if (!info)
        copyMessage(message, "out of memory");
    png_destroy_write_struct(&png, info ? &info : nullptr);
    free(context.row);
    if (!encoded) {
        free(context.out.bytes);
        return false;
    }
    *out = context.out;
    return true;
}
