/*
 * Creates bitmaps, describes them and turns their pixels into platform images. The factories hand
 * out either the class factory's platform bitmap or an NBitmapGeneric, both behind the NBitmap
 * interface. The image conversion reaches the pixels through the virtual methods of that
 * interface, between lock() and unlock(), and then either lends the memory to the image or gives
 * it a copy. Each way has its own release callback, so whoever owns the pixels decides which
 * callback goes with them.
 */
#include "NBitmap.h"

#include <cstring>

#include "NBitmapGeneric.h"
#include "NBitmapPlatform.h"
#include "NClassFactory.h"
#include "NColorTypes.h"
#include "NLogger.h"
#include "NMemoryManager.h"
#include "NString.h"
#include "NTime.h"

N_DEFINE_CLASSNAME(NBitmap);

const char* NBitmapFormatName(NBitmapFormat format)
{
    switch (format) {
    case NBitmapFormatRGBA32:
        return "RGBA32";
    case NBitmapFormatRGB555:
        return "RGB555";
    case NBitmapFormatBGRA32:
        return "BGRA32";
    case NBitmapFormatRGB565:
        return "RGB565";
    }
    // Reached by a value outside the enum, such as a cast integer, since each named format returns
    // above.
    return nullptr;
}

NSmartPtr<NBitmap> NBitmap::platformBitmapWithFormat(NBitmapFormat format, void* context)
{
    NSmartPtr<NBitmapPlatform> platform = NClassFactory::instance<NBitmapPlatform>();
    if (!platform)
        return bitmapWithFormat(format);
    platform->setContext(context);
    platform->setFormat(format);
    return platform;
}

NSmartPtr<NBitmap> NBitmap::bitmapWithFormat(NBitmapFormat format)
{
    NSmartPtr<NBitmap> bitmap = NNew<NBitmapGeneric>();
    bitmap->setFormat(format);
    return bitmap;
}

NSmartPtr<NBitmap> NBitmap::bitmapWithBytes(NBitmapFormat format, NIntSize size, int64_t bytesPerRow, bool flipped,
                                            const void* bytes, bool copy)
{
    return NNew<NBitmapGeneric>(format, size, bytesPerRow, flipped, bytes, copy);
}

// The base version drops the row length and only sets the size; a bitmap that can honour the
// request overrides this.
void NBitmap::setSizeAndBytesPerRow(NIntSize size, int64_t) { setSize(size); }

NSmartPtr<NString> NBitmap::description()
{
    NIntSize extent = size();
    return NString::stringWithFormat("<NBitmap %s %dx%d %d>", NBitmapFormatName(format()), int(extent.width),
                                     int(extent.height), int(bytesPerRow()));
}

namespace {

// Balances the retain() that cgImage() makes when it lends the bitmap's own memory; the bitmap
// travels as the callback's context.
void releaseLender(void* bitmap, const void*) { static_cast<NBitmap*>(bitmap)->release(); }

// Pairs with the NMalloc calls in cgImage(); the ignored first argument is the null context passed
// there.
void freeCopy(void*, const void* pixels) { NFree(const_cast<void*>(pixels)); }

// The 16-bit rows widened to opaque RGBA32 rows of width × 4 bytes.
template <class T16> void widenRows(NBitmap* bitmap, NIntSize size, uint8_t* target)
{
    uint8_t* source = static_cast<uint8_t*>(bitmap->pixels());
    int64_t sourceRow = bitmap->bytesPerRow();
    for (int64_t y = 0; y < size.height; ++y) {
        // Source rows are found by byte offset because a row may be longer than width × 2 bytes,
        // while the target rows are packed without padding.
        const NPixelWord16* from = reinterpret_cast<const NPixelWord16*>(source + y * sourceRow);
        NPixelWord32* to = reinterpret_cast<NPixelWord32*>(target + y * size.width * 4);
        for (int64_t x = 0; x < size.width; ++x)
            to[x] = NPixel::toRGBAWord<T16>(from[x]);
    }
}

} // namespace

NPlatformImageRef NBitmap::cgImage()
{
    NBitmapFormat pixelFormat = format();
    NIntSize extent = size();
    int64_t rowLength = bytesPerRow();
    switch (pixelFormat) {
    case NBitmapFormatRGBA32:
    case NBitmapFormatBGRA32: {
        // RGBA32 has its bytes in the order R, G, B, A, which as a big-endian word puts alpha
        // last. BGRA32 has B, G, R, A, which as a little-endian word reads A, R, G, B and so puts
        // alpha first. Order and alpha position must change together.
        NPlatformImageByteOrder order =
            pixelFormat == NBitmapFormatRGBA32 ? NPlatformImageByteOrder32Big : NPlatformImageByteOrder32Little;
        NPlatformImageAlphaInfo alpha = pixelFormat == NBitmapFormatRGBA32 ? NPlatformImageAlphaPremultipliedLast
                                                                           : NPlatformImageAlphaPremultipliedFirst;
        lock();
        const uint8_t* source = static_cast<const uint8_t*>(pixels());
        if (!flipped()) {
            unlock();
            // The image reads this bitmap's memory and keeps the bitmap alive.
            retain();
            return NPlatformImageCreate(extent.width, extent.height, rowLength, order, alpha, source, releaseLender,
                                        this);
        }
        // Row 0 in memory is the bottom row here, so the copy takes the rows in reverse: with a
        // height of 3, copied row 0 comes from source row 2. Padding is copied too, which lets the
        // image keep the same row length.
        uint8_t* copy = static_cast<uint8_t*>(NMalloc(size_t(extent.height * rowLength)));
        for (int64_t y = 0; y < extent.height; ++y)
            memcpy(copy + y * rowLength, source + (extent.height - 1 - y) * rowLength, size_t(rowLength));
        unlock();
        return NPlatformImageCreate(extent.width, extent.height, rowLength, order, alpha, copy, freeCopy, nullptr);
    }
    case NBitmapFormatRGB555:
    case NBitmapFormatRGB565: {
        uint64_t start = NTime::monotonicTime();
        // Four bytes per pixel and no padding, matching the row length given to the image below:
        // 100x50 pixels take 20000 bytes.
        uint8_t* copy = static_cast<uint8_t*>(NMalloc(size_t(extent.width * 4 * extent.height)));
        lock();
        if (pixelFormat == NBitmapFormatRGB565)
            widenRows<NColorRGB565>(this, extent, copy);
        else
            widenRows<NColorRGB555>(this, extent, copy);
        unlock();
        NModuleLog("NBitmap", this, NLogLevelDetail, "conversion time %d",
                   int((NTime::monotonicTime() - start) / 1000));
        return NPlatformImageCreate(extent.width, extent.height, extent.width * 4, NPlatformImageByteOrder32Big,
                                    NPlatformImageAlphaPremultipliedLast, copy, freeCopy, nullptr);
    }
    }
    NModuleLog("NBitmap", this, NLogLevelDetail, "unsupported format %d", int(pixelFormat));
    return nullptr;
}
