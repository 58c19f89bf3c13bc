/*
 * Recognises PNG or JPEG data by its first bytes, has the matching codec decode it and leaves
 * premultiplied pixels in the caller's bitmap. The codec calls prepare back once it knows the
 * image size, and prepare sizes and locks the bitmap and says where the rows go. Destination
 * carries the outcome of that call to decodeImageInternal, which converts what was written, frees
 * the staging buffer and unlocks, whether or not the decode succeeded.
 */
#include "NImageDecoderQuartz.h"

#include <cstdlib>
#include <cstring>

#include "NBitmap.h"
#include "NClassFactoryTable.h"
#include "NColorTypes.h"
#include "NData.h"
#include "NImageCodecs.h"
#include "NModuleLog.h"

namespace {

NObject* createDecoder() { return new NImageDecoderQuartz(); }

const NClassFactoryRegistration s_NImageDecoderQuartzRegistration(NImageDecoderQuartz_className, createDecoder);

// Lives on the stack of decodeImageInternal and passes through the codec as an untyped pointer.
// Its fields tell the caller what prepare got done and so what has to be converted, freed and
// unlocked.
struct Destination {
    NBitmap* bitmap;
    // For RGB555 bitmaps: whole image of 4-byte pixels from malloc, packed
    // into the bitmap afterwards.
    uint8_t* staging;
    int64_t width;
    int64_t height;
    bool locked;
    // Set once the decoder has the pixel memory: the rows then hold what
    // it wrote and zeros.
    bool ready;
};

// Sizes and locks the bitmap and clears its rows (so that rows a damaged
// file never reaches read as transparent black); for RGB555 the decoder
// writes into a staging buffer instead.
uint8_t* prepare(void* info, int64_t width, int64_t height, int64_t* bytesPerRow)
{
    auto* destination = static_cast<Destination*>(info);
    NBitmap* bitmap = destination->bitmap;
    bitmap->setSize(NIntSize{width, height});
    bitmap->lock();
    // Recorded before the checks below, so that the caller also unlocks when prepare gives up.
    destination->locked = true;
    int64_t rowLength = bitmap->bytesPerRow();
    NIntSize size = bitmap->size();
    // setSize returns nothing, so reading the size back shows whether it took effect. The null
    // result makes the decode fail.
    if (size.width != width || size.height != height || !bitmap->pixels())
        return nullptr;
    memset(bitmap->pixels(), 0, size_t(height * rowLength));
    uint8_t* first = static_cast<uint8_t*>(bitmap->pixels());
    *bytesPerRow = rowLength;
    // Staging rows have no padding: an image 100 pixels wide takes 400 bytes a row there, whatever
    // the bitmap's own row length.
    if (bitmap->format() == NBitmapFormatRGB555) {
        // The pixel count is within the limit, so this cannot overflow.
        destination->staging = static_cast<uint8_t*>(calloc(size_t(width * height), 4));
        first = destination->staging;
        *bytesPerRow = width * 4;
    }
    destination->width = width;
    destination->height = height;
    // False when calloc failed. Staging is null then, and without this flag the caller would take
    // the 2-byte RGB555 rows for 4-byte pixels.
    destination->ready = first != nullptr;
    return first;
}

// Works in place, so it must run just once per decode: a second pass would darken translucent
// pixels again. Alpha is the fourth byte in both RGBA and BGRA, so the order of the colours does
// not matter. A channel of 200 with alpha 128 becomes about 100.
void premultiplyRows(NBitmap* bitmap, int64_t width, int64_t height)
{
    for (int64_t y = 0; y < height; ++y) {
        auto* pixel = static_cast<uint8_t*>(bitmap->row(y));
        for (int64_t x = 0; x < width; ++x, pixel += 4) {
            uint32_t a = pixel[3];
            if (a == 255)
                continue;
            pixel[0] = NImagePremultiply(pixel[0], a);
            pixel[1] = NImagePremultiply(pixel[1], a);
            pixel[2] = NImagePremultiply(pixel[2], a);
        }
    }
}

// Expects red first, which holds because BGRA order is requested for BGRA32 bitmaps alone. Alpha
// is dropped after the multiplication, so a fully transparent pixel becomes black.
void packRGB555(NBitmap* bitmap, const uint8_t* staging, int64_t width, int64_t height)
{
    for (int64_t y = 0; y < height; ++y) {
        auto* to = static_cast<NColorRGB555*>(bitmap->row(y));
        const uint8_t* from = staging + y * width * 4;
        for (int64_t x = 0; x < width; ++x, from += 4) {
            uint32_t a = from[3];
            to[x].value = NColorRGB555::pack(NImagePremultiply(from[0], a), NImagePremultiply(from[1], a),
                                             NImagePremultiply(from[2], a));
        }
    }
}

} // namespace

NImageDecoderImageType NImageDecoderQuartz::imageType(NData* data)
{
    if (!data || data->length() < 4)
        return NImageDecoderImageTypeUnknown;
    const auto* bytes = static_cast<const uint8_t*>(data->bytes());
    static const uint8_t kPNG[4] = {0x89, 0x50, 0x4E, 0x47};
    static const uint8_t kJPEG[3] = {0xFF, 0xD8, 0xFF};
    if (memcmp(bytes, kPNG, 4) == 0)
        return NImageDecoderImageTypePNG;
    if (memcmp(bytes, kJPEG, 3) == 0)
        return NImageDecoderImageTypeJPEG;
    return NImageDecoderImageTypeUnknown;
}

NResult NImageDecoderQuartz::decodeImageInternal(NData* data, NBitmap* bitmap)
{
    if (!data || !bitmap)
        return NResultFail;
    NBitmapFormat format = bitmap->format();
    // Tested before the codec runs, so a refused bitmap keeps its size and pixels.
    if (format != NBitmapFormatRGBA32 && format != NBitmapFormatBGRA32 && format != NBitmapFormatRGB555) {
        NModuleLog("NImageDecoder", this, NLogLevelWarning, "cannot decode into a bitmap of format %d", int(format));
        return NResultFail;
    }
    NImageDecoderImageType type = imageType(data);
    if (type == NImageDecoderImageTypeUnknown) {
        NModuleLog("NImageDecoder", this, NLogLevelWarning, "not a PNG or JPEG file (%llu bytes)",
                   static_cast<unsigned long long>(data->length()));
        return NResultFail;
    }

    // Starts with nothing done: if the codec fails before it calls prepare, the conversion and the
    // unlock below are skipped.
    Destination destination{bitmap, nullptr, 0, 0, false, false};
    NImageDecodeTarget target{prepare, &destination, format == NBitmapFormatBGRA32, m_pixelLimit};
    char message[kImageCodecMessageSize];
    const auto* bytes = static_cast<const uint8_t*>(data->bytes());
    size_t length = size_t(data->length());
    bool decoded = type == NImageDecoderImageTypePNG ? NImageDecodePNG(bytes, length, &target, message)
                                                     : NImageDecodeJPEG(bytes, length, &target, message);
    // Rows a failed decode did not reach are zero, which converts to zero.
    if (destination.ready) {
        if (destination.staging)
            packRGB555(bitmap, destination.staging, destination.width, destination.height);
        else
            premultiplyRows(bitmap, destination.width, destination.height);
    }
    // Freed after packing has read it; for 32-bit formats it is null and free does nothing. The
    // unlock comes last because the conversion still works on the bitmap's rows.
    free(destination.staging);
    if (destination.locked)
        bitmap->unlock();
    // Failure is reported after the cleanup, so this return leaves neither a lock nor a buffer
    // behind.
    if (!decoded) {
        NModuleLog("NImageDecoder", this, NLogLevelWarning, "%s decoding failed: %s",
                   type == NImageDecoderImageTypePNG ? "PNG" : "JPEG", message);
        return NResultFail;
    }
    return NResultOK;
}
