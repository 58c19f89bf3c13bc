// Image files from outside: PNG and JPEG bytes decoded into a bitmap of
// one of the three formats the decoder writes (chosen by the length, since
// the first bytes must stay the file's signature). A small decoded image is
// encoded as PNG and decoded again, which must give the same pixels.
//
// The pixel limit is lowered to 2^22 pixels so that inputs spend their time
// in the parsers rather than in filling large bitmaps.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NBitmap.h"
#include "NData.h"
#include "NDebug.h"
#include "NImageDecoderQuartz.h"
#include "NImageEncoder.h"
#include "NLogger.h"
#include "NMutableData.h"

namespace {

const NBitmapFormat formats[] = {NBitmapFormatBGRA32, NBitmapFormatRGBA32, NBitmapFormatRGB555};

NResult decode(NData* data, NBitmap* bitmap)
{
    NSmartPtr<NImageDecoderQuartz> decoder = NNew<NImageDecoderQuartz>();
    decoder->setPixelLimit(int64_t(1) << 22);
    return decoder->decodeImageInternal(data, bitmap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every refused input logs a line: keep them off the fuzzer's output.
    static const bool s_quiet = [] {
        NSmartPtr<NLogger> logger = NLogger::defaultLogger();
        logger->setLogDebug(nullptr);
        logger->setLogMemoryEnabled(0);
        return true;
    }();
    (void)s_quiet;
    NSmartPtr<NData> bytes = NData::dataWithBytesNoCopy(const_cast<uint8_t*>(data), size, false);
    NBitmapFormat format = formats[size % 3];
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    if (decode(bytes.get(), bitmap.get()) != NResultOK || format == NBitmapFormatRGB555)
        return 0;
    NIntSize extent = bitmap->size();
    if (extent.width * extent.height > 65536)
        return 0;
    NSmartPtr<NMutableData> encoded = NMutableData::mutableData();
    NAssert(NImageEncoder::encodeImage(bitmap.get(), encoded.get(), NImageEncoderFormatPNG) == NResultOK,
            "fuzz: a decoded image does not encode");
    NSmartPtr<NBitmap> again = NBitmap::bitmapWithFormat(format);
    NAssert(decode(encoded.get(), again.get()) == NResultOK, "fuzz: an encoded image does not decode");
    NAssert(again->size().width == extent.width && again->size().height == extent.height,
            "fuzz: the size changes through encoding");
    for (int64_t y = 0; y < extent.height; ++y)
        NAssert(memcmp(bitmap->row(y), again->row(y), size_t(extent.width * 4)) == 0,
                "fuzz: pixels change through encoding and decoding");
    return 0;
}
