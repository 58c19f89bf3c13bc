/*
 * Writes a bitmap's platform image as a PNG or JPEG file into a data object. encodeImage fetches
 * the image and passes it to encodeCGImage, which describes the pixels to the codec chosen by the
 * stored format. The file is appended once it is complete.
 */
#include "NImageEncoderQuartz.h"

#include <cmath>
#include <cstdlib>

#include "NBitmap.h"
#include "NClassFactoryTable.h"
#include "NImageCodecs.h"
#include "NModuleLog.h"
#include "NMutableData.h"

N_DEFINE_CLASSNAME(MImageEncoderQuartz);

namespace {

NObject* createEncoder() { return new NImageEncoderQuartz(); }

const NClassFactoryRegistration s_NImageEncoderQuartzRegistration(NImageEncoderQuartz_className, createEncoder);

// libjpeg's quality (1-100) for a quality of 0 to 1.
int jpegQuality(float quality)
{
    // NaN is tested first because fmax and fmin ignore it: it would end up as 0, the lowest
    // quality.
    float clamped = std::isnan(quality) ? 0.7f : std::fmin(std::fmax(quality, 0.0f), 1.0f);
    // Rounded, not cut: 0.7f is slightly below 0.7 and would otherwise give 69. A quality of 0.004
    // rounds to 0 and is raised to 1.
    int scaled = int(std::lround(double(clamped) * 100.0));
    return scaled < 1 ? 1 : scaled;
}

} // namespace

NResult NImageEncoderQuartz::setFormat(NImageEncoderFormat format)
{
    // A refused format leaves the previous one in force.
    if (!doesSupportFormat(format))
        return NResultFail;
    m_format = format;
    return NResultOK;
}

NResult NImageEncoderQuartz::encodeImage(NBitmap* bitmap, NMutableData* data)
{
    if (!bitmap || !data)
        return NResultFail;
    // This reference holds the image while encodeCGImage works on the bare pointer.
    NPlatformImageRef image = bitmap->cgImage();
    if (!image) {
        NModuleLog("NImageEncoder", this, NLogLevelWarning, "the bitmap has no image");
        return NResultFail;
    }
    return encodeCGImage(image.get(), data);
}

NResult NImageEncoderQuartz::encodeCGImage(NPlatformImage* image, NMutableData* data)
{
    if (!image || !data || !doesSupportFormat(m_format))
        return NResultFail;
    NImageEncodeSource source{image->width, image->height, image->bytesPerRow,
                              image->byteOrder == NPlatformImageByteOrder32Little,
                              static_cast<const uint8_t*>(image->pixels)};
    if (source.width > 0 && source.height > 0 && !source.pixels)
        return NResultFail;
    NImageEncoded encoded{nullptr, 0};
    char message[kImageCodecMessageSize];
    bool written = m_format == NImageEncoderFormatPNG
        ? NImageEncodePNG(&source, &encoded, message)
        : NImageEncodeJPEG(&source, jpegQuality(m_encodingQuality), &encoded, message);
    if (!written) {
        NModuleLog("NImageEncoder", this, NLogLevelWarning, "%s encoding of a %lldx%lld image failed: %s",
                   m_format == NImageEncoderFormatPNG ? "PNG" : "JPEG", static_cast<long long>(image->width),
                   static_cast<long long>(image->height), message);
        return NResultFail;
    }
    // Added after whatever the data already holds. The codec's buffer comes from malloc and
    // belongs to this method once encoding succeeds.
    data->appendBytes(encoded.bytes, encoded.length);
    free(encoded.bytes);
    return NResultOK;
}
