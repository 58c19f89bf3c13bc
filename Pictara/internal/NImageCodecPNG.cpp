// PNG over libpng (see NImageCodecs.h for the longjmp rules kept here).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <zlib.h>

#include "NImageCodecs.h"

namespace {

// The image data (the IDAT chunks) as this decoder reads it. libpng's own
// reading checks too little or reads too much: it does not look at the check
// values (the chunks' CRC, the stream's Adler-32) that come after the last
// row is out, so damage there passes as success, and it inflates whatever
// the stream holds after the last row, which a file of 1 MB can make 1 GiB
// of zeros. So the rows are inflated here, from the file's own chunks, each
// chunk's CRC checked before its first byte is used and the stream followed
// to its end, where zlib checks its Adler-32; a stream that goes on past the
// rows with more data is left there, as are the chunks after the one where
// the stream ends. libpng is handed the inflated rows instead of the file's
// image data: chunks of its own that hold them as stored (uncompressed)
// deflate blocks, which it copies without checking them again.
struct ImageData {
    size_t first;      // where the file's first IDAT chunk starts; 0 when there is none
    uint64_t filtered; // bytes of the filtered rows (a filter byte and the samples of each)
    uint64_t filteredLeft;
    size_t next; // the next chunk of the file to read the data of
    z_stream zlib;
    bool zlibOpen;
    bool ended;            // the file's stream has ended, its check value matching
    uint32_t adler;        // of the filtered rows, once all are out
    uint64_t served;       // bytes handed to libpng from `first` on
    uint64_t streamLength; // the stream handed to libpng: zlib header, stored blocks, Adler-32
};

struct ReadContext {
    const uint8_t* bytes;
    size_t length;
    size_t offset;
    char* message;
    png_bytep* rows; // from malloc; freed after the decode, also after an error
    ImageData data;
    char detail[kImageCodecMessageSize]; // an error's text while it is raised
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

// The bytes of the filtered rows a header describes: a filter byte and the
// packed samples of each row, pass by pass (the empty ones left out) for an
// interlaced image. 0 for a header libpng refuses or one too large to count.
uint64_t filteredSize(const uint8_t* header)
{
    const uint64_t width = png_get_uint_32(header), height = png_get_uint_32(header + 4);
    const uint32_t depth = header[8], colorType = header[9], interlace = header[12];
    static const uint32_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const uint32_t channels = colorType < 7 ? kChannels[colorType] : 0;
    if (!channels || width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX || depth == 0
        || depth > 16 || interlace > 1)
        return 0;
    // Adam7's passes as libpng counts them.
    const int passCount = interlace ? 7 : 1;
    uint64_t size = 0;
    for (int pass = 0; pass < passCount; ++pass) {
        const uint64_t columns = interlace ? PNG_PASS_COLS(width, pass) : width;
        const uint64_t rows = interlace ? PNG_PASS_ROWS(height, pass) : height;
        if (!columns || !rows)
            continue;
        const uint64_t rowBytes = 1 + (columns * channels * depth + 7) / 8; // below 2^38
        uint64_t passBytes = 0;
        if (__builtin_mul_overflow(rows, rowBytes, &passBytes) || __builtin_add_overflow(size, passBytes, &size))
            return 0;
    }
    return size;
}

// The stream handed to libpng: a zlib header, the rows in stored blocks of
// up to 65535 bytes (5 bytes of header each) and the Adler-32, in IDAT
// chunks of 1 GiB (the last one shorter).
constexpr uint64_t kStoredBlock = 65535;
constexpr uint64_t kStoredBlockSpan = kStoredBlock + 5;
constexpr uint64_t kServedChunk = uint64_t(1) << 30;
constexpr uint64_t kServedChunkSpan = kServedChunk + 12;

[[noreturn]] void failWith(png_structp png, ReadContext* context, const char* what, const char* detail)
{
    snprintf(context->detail, sizeof context->detail, "%s%s", what, detail);
    png_error(png, context->detail);
}

// Makes the next IDAT chunk of the file zlib's input, its CRC checked.
// `afterRows`: the rows are all out, and only the stream's end is missing.
void enterNextChunk(png_structp png, ReadContext* context, bool afterRows)
{
    ImageData& data = context->data;
    for (;;) {
        const size_t at = data.next;
        if (context->length - at < 8)
            png_error(png, "the data ends inside the image");
        const uint32_t chunkLength = png_get_uint_32(context->bytes + at);
        const uint8_t* type = context->bytes + at + 4;
        if (memcmp(type, "IDAT", 4) != 0)
            png_error(png, afterRows ? "the image data ends before its check value" : "Not enough image data");
        if (chunkLength > PNG_UINT_31_MAX || uint64_t(chunkLength) + 12 > context->length - at)
            png_error(png, "the data ends inside the image");
        const uLong crc = crc32(crc32(0, nullptr, 0), type, uInt(4 + chunkLength));
        if (crc != png_get_uint_32(type + 4 + chunkLength))
            png_error(png, "IDAT: CRC error");
        data.next = at + 12 + size_t(chunkLength);
        if (chunkLength == 0)
            continue;
        data.zlib.next_in = const_cast<Bytef*>(type + 4);
        data.zlib.avail_in = uInt(chunkLength);
        return;
    }
}

[[noreturn]] void zlibFailed(png_structp png, ReadContext* context, int result)
{
    const char* text = context->data.zlib.msg ? context->data.zlib.msg : zError(result);
    failWith(png, context, "IDAT: ", text);
}

// The rows are all out: the file's stream must end now, with the right
// Adler-32 (zlib compares it), unless it goes on with more data, which is
// left unread.
void finishStream(png_structp png, ReadContext* context)
{
    ImageData& data = context->data;
    data.adler = uint32_t(data.zlib.adler);
    uint8_t spare[1];
    while (!data.ended) {
        data.zlib.next_out = spare;
        data.zlib.avail_out = 1;
        if (data.zlib.avail_in == 0)
            enterNextChunk(png, context, true);
        const int result = inflate(&data.zlib, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            data.ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            zlibFailed(png, context, result);
        else if (data.zlib.avail_out == 0)
            return; // more than the image: the rest is not needed
    }
}

// `count` bytes of the filtered rows, inflated from the file.
void inflateRows(png_structp png, ReadContext* context, uint8_t* into, size_t count)
{
    ImageData& data = context->data;
    data.zlib.next_out = into;
    data.zlib.avail_out = uInt(count); // at most a stored block
    while (data.zlib.avail_out > 0) {
        if (data.ended)
            png_error(png, "Not enough image data");
        if (data.zlib.avail_in == 0)
            enterNextChunk(png, context, false);
        const int result = inflate(&data.zlib, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            data.ended = true;
        else if (result != Z_OK)
            zlibFailed(png, context, result);
    }
    data.filteredLeft -= count;
    if (data.filteredLeft == 0)
        finishStream(png, context);
}

// Bytes of the stream handed to libpng from `position` on.
void streamBytes(png_structp png, ReadContext* context, uint64_t position, uint8_t* into, size_t count)
{
    ImageData& data = context->data;
    while (count > 0) {
        size_t step = 1;
        if (position < 2) {
            *into = position == 0 ? 0x78 : 0x01; // deflate, 32K window; no dictionary
        } else if (position >= data.streamLength - 4) {
            *into = uint8_t(data.adler >> (8 * (3 - (position - (data.streamLength - 4)))));
        } else {
            const uint64_t block = (position - 2) / kStoredBlockSpan, within = (position - 2) % kStoredBlockSpan;
            const uint64_t blockLength = std::min(kStoredBlock, data.filtered - block * kStoredBlock);
            if (within < 5) {
                const uint8_t header[5] = {uint8_t(block * kStoredBlock + blockLength == data.filtered),
                                           uint8_t(blockLength), uint8_t(blockLength >> 8), uint8_t(~blockLength),
                                           uint8_t(~blockLength >> 8)};
                *into = header[within];
            } else {
                step = size_t(std::min(uint64_t(count), 5 + blockLength - within));
                inflateRows(png, context, into, step);
            }
        }
        into += step;
        position += step;
        count -= step;
    }
}

// The IDAT chunks handed to libpng in place of the file's, from the first
// one's start on: length and type, the stream's bytes, and a CRC libpng is
// told not to check.
void serveImageData(png_structp png, ReadContext* context, uint8_t* into, size_t count)
{
    ImageData& data = context->data;
    if (data.served == 0) {
        if (data.filtered == 0)
            png_error(png, "the image header is not understood");
        data.filteredLeft = data.filtered;
        data.streamLength = 2 + data.filtered + 5 * ((data.filtered + kStoredBlock - 1) / kStoredBlock) + 4;
        if (inflateInit2(&data.zlib, 0) != Z_OK) // the window the stream's header names
            png_error(png, "out of memory");
        data.zlibOpen = true;
        data.next = data.first;
    }
    while (count > 0) {
        const uint64_t chunk = data.served / kServedChunkSpan, within = data.served % kServedChunkSpan;
        const uint64_t start = chunk * kServedChunk;
        if (start >= data.streamLength)
            png_error(png, "read past the image data");
        const uint64_t chunkLength = std::min(kServedChunk, data.streamLength - start);
        size_t step;
        if (within < 8) {
            uint8_t header[8] = {0, 0, 0, 0, 'I', 'D', 'A', 'T'};
            for (int i = 0; i < 4; ++i)
                header[i] = uint8_t(chunkLength >> (24 - 8 * i));
            step = size_t(std::min(uint64_t(count), 8 - within));
            memcpy(into, header + within, step);
        } else if (within < 8 + chunkLength) {
            step = size_t(std::min(uint64_t(count), 8 + chunkLength - within));
            streamBytes(png, context, start + within - 8, into, step);
        } else if (within < 12 + chunkLength) {
            step = size_t(std::min(uint64_t(count), 12 + chunkLength - within));
            memset(into, 0, step);
        } else {
            png_error(png, "read past the image data");
        }
        into += step;
        count -= step;
        data.served += step;
    }
}

// The file's bytes up to its image data, then the image data served above.
void readBytes(png_structp png, png_bytep into, size_t count)
{
    auto* context = static_cast<ReadContext*>(png_get_io_ptr(png));
    const size_t first = context->data.first;
    size_t own = count;
    if (first != 0)
        own = context->offset >= first ? 0 : std::min(count, first - context->offset);
    if (own > context->length - context->offset)
        png_error(png, "the data ends inside the image");
    memcpy(into, context->bytes + context->offset, own);
    context->offset += own;
    if (own < count)
        serveImageData(png, context, into + own, count - own);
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
// any memory is taken. False, with the message, for such a chunk. Notes
// where the image data starts and how many bytes its rows take.
bool chunksBeforeImageDataFit(const uint8_t* bytes, size_t length, ImageData* data, char* message)
{
    size_t offset = 8;
    while (length >= offset + 8) {
        uint32_t chunkLength = png_get_uint_32(bytes + offset);
        const uint8_t* type = bytes + offset + 4;
        if (memcmp(type, "IDAT", 4) == 0) {
            data->first = offset;
            return true;
        }
        if (uint64_t(chunkLength) + 12 > length - offset) {
            snprintf(message, kImageCodecMessageSize, "a chunk of %u bytes runs past the end of the data", chunkLength);
            return false;
        }
        if (offset == 8 && chunkLength == 13 && memcmp(type, "IHDR", 4) == 0)
            data->filtered = filteredSize(type + 4);
        offset += size_t(chunkLength) + 12;
    }
    return true;
}

// The image's rows into the target; the frame that holds the jump buffer.
bool decode(png_structp png, png_infop info, ReadContext* context, NImageDecodeTarget* target)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, context, readBytes);
    png_read_info(png, info);
    // The image data libpng reads from here on is the one served above,
    // whose check values need no second look: the file's were checked.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_NO_CHANGE);
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // libpng asks for it a row at a time, so that the rows before damaged
    // data are decoded before the damage fails the decode.
    png_set_compression_buffer_size(png, png_get_rowbytes(png, info) + 1);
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
    png_read_image(png, context->rows);
    // What follows the image data (text, time) is not needed, and a damaged
    // chunk there does not spoil the pixels.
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
    ReadContext context{};
    context.bytes = bytes;
    context.length = length;
    context.message = message;
    if (!chunksBeforeImageDataFit(bytes, length, &context.data, message))
        return false;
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
    if (context.data.zlibOpen)
        inflateEnd(&context.data.zlib);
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
