// JPEG over libjpeg-turbo (see NImageCodecs.h for the longjmp rules kept
// here).
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h: the codes of its messages.
#include <jerror.h>

#include "NImageCodecs.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char* message;
    // Set while the header (everything before the first scan's data) is
    // read.
    bool inHeader;
};

void failWithMessage(j_common_ptr codec)
{
    auto* errors = reinterpret_cast<ErrorManager*>(codec->err);
    char text[JMSG_LENGTH_MAX];
    codec->err->format_message(codec, text);
    snprintf(errors->message, kImageCodecMessageSize, "%s", text);
    longjmp(errors->jump, 1);
}

// Ends the decode or encode with our own message.
[[noreturn]] void fail(ErrorManager* errors, const char* text)
{
    snprintf(errors->message, kImageCodecMessageSize, "%s", text);
    longjmp(errors->jump, 1);
}

// Warnings about the header alone, after which every pixel is the file's
// own: an unknown JFIF revision, an unknown Adobe colour transform (read as
// YCbCr, as the other programs do), a damaged ICC profile, and stray bytes
// between two segments of the header.
bool warnsOfTheHeaderAlone(int code, bool inHeader)
{
    return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC
        || (code == JWRN_EXTRANEOUS_DATA && inHeader);
}

// Every other warning is damage the library would work around by making up
// pixels (data cut short, corrupt entropy-coded data, a stray or missing
// marker, bytes the entropy decoder did not use, scan parameters that do
// not fit the frame): it ends the decode like an error, with the warning's
// text. Trace messages (levels 0 and up) are dropped.
void failOnWarning(j_common_ptr codec, int level)
{
    auto* errors = reinterpret_cast<ErrorManager*>(codec->err);
    if (level < 0 && !warnsOfTheHeaderAlone(codec->err->msg_code, errors->inHeader))
        failWithMessage(codec);
}

void printNothing(j_common_ptr) {}

void installErrors(ErrorManager* errors, char* message)
{
    jpeg_std_error(&errors->base);
    errors->base.error_exit = failWithMessage;
    errors->base.emit_message = failOnWarning;
    errors->base.output_message = printNothing;
    errors->message = message;
}

struct DecodeContext {
    jpeg_decompress_struct codec;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    uint8_t* cmykRow; // from malloc, for CMYK files
};

// The most scans a file may have. Each scan of a progressive file is a pass
// over the whole image however few bytes it holds (a run of empty blocks
// costs a byte or two), so their number bounds the work. Encoders write 6
// to 10 scans, and rarely more than a few dozen.
constexpr int kMaxScans = 256;

// Called by the library before each step of its reading.
void limitScans(j_common_ptr codec)
{
    if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > kMaxScans) {
        auto* errors = reinterpret_cast<ErrorManager*>(codec->err);
        snprintf(errors->message, kImageCodecMessageSize, "the file has more than %d scans", kMaxScans);
        longjmp(errors->jump, 1);
    }
}

// What the library takes besides whole-image buffers: tables and buffers
// of a few rows, some megabytes at the widest.
constexpr int64_t kLibraryWorkingBytes = int64_t(64) << 20;

// The bytes of the buffer in which the library gathers a whole image's
// coefficients when its scans are not one interleaved pass: each
// component's blocks, rounded up to its sampling factors, 128 bytes each.
int64_t coefficientBytes(const jpeg_decompress_struct* codec)
{
    int64_t total = 0;
    for (int i = 0; i < codec->num_components; ++i) {
        const jpeg_component_info& component = codec->comp_info[i];
        int64_t h = component.h_samp_factor, v = component.v_samp_factor;
        int64_t columns = (int64_t(component.width_in_blocks) + h - 1) / h * h;
        int64_t rows = (int64_t(component.height_in_blocks) + v - 1) / v * v;
        total += columns * rows * int64_t(sizeof(JBLOCK));
    }
    return total;
}

struct EncodeContext {
    jpeg_compress_struct codec;
    ErrorManager errors;
    // The library's memory destination grows this buffer with malloc.
    unsigned char* bytes;
    unsigned long length;
};

// One CMYK row into 4-byte pixels. Adobe's files store the inks inverted
// (255 is no ink), which is what nearly every CMYK JPEG is.
void cmykToRgba(const uint8_t* from, uint8_t* to, int64_t width, bool inverted, bool bgra)
{
    for (int64_t x = 0; x < width; ++x, from += 4, to += 4) {
        uint32_t c = from[0], m = from[1], y = from[2], k = from[3];
        if (!inverted)
            c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        uint8_t r = uint8_t((c * k + 127) / 255), g = uint8_t((m * k + 127) / 255), b = uint8_t((y * k + 127) / 255);
        to[0] = bgra ? b : r;
        to[1] = g;
        to[2] = bgra ? r : b;
        to[3] = 255;
    }
}

bool decode(DecodeContext* context, const uint8_t* bytes, size_t length, NImageDecodeTarget* target)
{
    jpeg_decompress_struct* codec = &context->codec;
    if (setjmp(context->errors.jump))
        return false;
    jpeg_create_decompress(codec);
    jpeg_mem_src(codec, bytes, static_cast<unsigned long>(length));
    context->progress.progress_monitor = limitScans;
    codec->progress = &context->progress;
    context->errors.inHeader = true;
    jpeg_read_header(codec, TRUE);
    context->errors.inHeader = false;
    int64_t width = codec->image_width, height = codec->image_height;
    int64_t pixels = 0;
    // Checked before the library sizes its buffers, which for progressive
    // files hold the whole image.
    if (__builtin_mul_overflow(width, height, &pixels) || pixels > target->maxPixels) {
        snprintf(context->errors.message, kImageCodecMessageSize, "%lldx%lld pixels are more than the limit of %lld",
                 static_cast<long long>(width), static_cast<long long>(height),
                 static_cast<long long>(target->maxPixels));
        return false;
    }
    // A file of several scans is gathered whole before the first row comes
    // out; that buffer counts against the limit with the pixels (4 bytes
    // each), so that neither takes more than the limit allows together. The
    // library's own cap is the backstop for any other whole-image buffer.
    int64_t budget = 0;
    if (__builtin_mul_overflow(target->maxPixels, int64_t(4), &budget))
        budget = INT64_MAX;
    int64_t gathered = jpeg_has_multiple_scans(codec) ? coefficientBytes(codec) : 0;
    if (gathered > budget - pixels * 4) {
        snprintf(context->errors.message, kImageCodecMessageSize,
                 "%lldx%lld pixels and the %lld bytes their scans are gathered in are more than the limit of %lld "
                 "pixels",
                 static_cast<long long>(width), static_cast<long long>(height), static_cast<long long>(gathered),
                 static_cast<long long>(target->maxPixels));
        return false;
    }
    int64_t libraryBytes = budget - pixels * 4;
    if (__builtin_add_overflow(libraryBytes, kLibraryWorkingBytes, &libraryBytes) || libraryBytes > LONG_MAX)
        libraryBytes = LONG_MAX;
    codec->mem->max_memory_to_use = long(libraryBytes);
    bool cmyk = codec->jpeg_color_space == JCS_CMYK || codec->jpeg_color_space == JCS_YCCK;
    if (cmyk)
        codec->out_color_space = JCS_CMYK;
    else
        codec->out_color_space = target->bgra ? JCS_EXT_BGRA : JCS_EXT_RGBA;
    jpeg_start_decompress(codec);
    if (int64_t(codec->output_width) != width || int64_t(codec->output_height) != height)
        fail(&context->errors, "unexpected output size");

    int64_t bytesPerRow = 0;
    uint8_t* first = target->prepare(target->info, width, height, &bytesPerRow);
    if (!first)
        fail(&context->errors, "no memory for the pixels");
    if (cmyk) {
        context->cmykRow = static_cast<uint8_t*>(malloc(size_t(width) * 4));
        if (!context->cmykRow)
            fail(&context->errors, "out of memory");
    }
    while (codec->output_scanline < codec->output_height) {
        uint8_t* row = first + int64_t(codec->output_scanline) * bytesPerRow;
        JSAMPROW into = cmyk ? context->cmykRow : row;
        if (jpeg_read_scanlines(codec, &into, 1) != 1)
            fail(&context->errors, "the data ends inside the image");
        if (cmyk)
            cmykToRgba(context->cmykRow, row, width, codec->saw_Adobe_marker, target->bgra);
    }
    // The rest of the file is not read: damage after the data of the last
    // row does not spoil the image.
    return true;
}

bool encode(EncodeContext* context, const NImageEncodeSource* source, int quality)
{
    jpeg_compress_struct* codec = &context->codec;
    if (setjmp(context->errors.jump))
        return false;
    jpeg_create_compress(codec);
    jpeg_mem_dest(codec, &context->bytes, &context->length);
    if (source->width <= 0 || source->height <= 0 || source->width > JPEG_MAX_DIMENSION
        || source->height > JPEG_MAX_DIMENSION)
        fail(&context->errors, "the image has no pixels or is too large for JPEG");
    codec->image_width = JDIMENSION(source->width);
    codec->image_height = JDIMENSION(source->height);
    // The fourth byte (alpha) is skipped: the premultiplied colours are the
    // image over black.
    codec->input_components = 4;
    codec->in_color_space = source->bgra ? JCS_EXT_BGRX : JCS_EXT_RGBX;
    jpeg_set_defaults(codec);
    jpeg_set_quality(codec, quality, TRUE);
    jpeg_start_compress(codec, TRUE);
    while (codec->next_scanline < codec->image_height) {
        auto row = const_cast<JSAMPROW>(source->pixels + int64_t(codec->next_scanline) * source->bytesPerRow);
        jpeg_write_scanlines(codec, &row, 1);
    }
    jpeg_finish_compress(codec);
    return true;
}

} // namespace

bool NImageDecodeJPEG(const uint8_t* bytes, size_t length, NImageDecodeTarget* target,
                      char message[kImageCodecMessageSize])
{
    message[0] = 0;
    auto* context = static_cast<DecodeContext*>(calloc(1, sizeof(DecodeContext)));
    if (!context) {
        snprintf(message, kImageCodecMessageSize, "out of memory");
        return false;
    }
    installErrors(&context->errors, message);
    context->codec.err = &context->errors.base;
    bool decoded = decode(context, bytes, length, target);
    jpeg_destroy_decompress(&context->codec);
    free(context->cmykRow);
    free(context);
    return decoded;
}

bool NImageEncodeJPEG(const NImageEncodeSource* source, int quality, NImageEncoded* out,
                      char message[kImageCodecMessageSize])
{
    message[0] = 0;
    auto* context = static_cast<EncodeContext*>(calloc(1, sizeof(EncodeContext)));
    if (!context) {
        snprintf(message, kImageCodecMessageSize, "out of memory");
        return false;
    }
    installErrors(&context->errors, message);
    context->codec.err = &context->errors.base;
    bool encoded = encode(context, source, quality);
    jpeg_destroy_compress(&context->codec);
    if (encoded) {
        *out = NImageEncoded{context->bytes, size_t(context->length)};
    } else {
        free(context->bytes);
    }
    free(context);
    return encoded;
}
