// Decoding and encoding PNG and JPEG files, checked against fixtures that
// Python built with zlib and struct, against libjpeg-turbo's djpeg, and
// against libpng's pngfix.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "ImageTestSupport.h"
#include "NBitmap.h"
#include "NBitmapGeneric.h"
#include "NClassFactory.h"
#include "NColorTypes.h"
#include "NData.h"
#include "NImageDecoder.h"
#include "NImageDecoderQuartz.h"
#include "NImageEncoder.h"
#include "NImageEncoderQuartz.h"
#include "NMutableData.h"
#include "TestSupport.h"

using imagetest::bitmapWithRGBA;
using imagetest::dataOf;
using imagetest::Fixture;
using imagetest::fixtures;
using imagetest::rgbaPixels;

namespace {

std::string bytesOf(NData* data) { return std::string(static_cast<const char*>(data->bytes()), data->length()); }

NSmartPtr<NBitmap> decoded(const Fixture& fixture, NBitmapFormat format, NResult* result)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    *result = NImageDecoder::decodeImage(dataOf(fixture.file).get(), bitmap.get());
    return bitmap;
}

// The pixels of an RGB555 bitmap widened back to bytes (v << 3), alpha 255.
std::vector<unsigned char> rgb555Pixels(NBitmap* bitmap)
{
    std::vector<unsigned char> out;
    NIntSize size = bitmap->size();
    for (int64_t y = 0; y < size.height; ++y) {
        const auto* row = static_cast<const NColorRGB555*>(bitmap->row(y));
        for (int64_t x = 0; x < size.width; ++x) {
            uint32_t r, g, b;
            NColorRGB555::unpack(row[x].value, r, g, b);
            out.insert(out.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 255});
            EXPECT_EQ(row[x].value & 0x8000, 0);
        }
    }
    return out;
}

// Where a file written by our encoder goes for the command-line checkers.
std::string written(const testsupport::TemporaryDirectory& directory, const std::string& name, NData* data)
{
    std::string path = directory.file(name);
    testsupport::writeFile(path, bytesOf(data));
    return path;
}

// A 64 x 48 picture with smooth colours and alpha from 0 to 255, as
// premultiplied R, G, B, A bytes.
std::vector<unsigned char> translucentPicture(int64_t width, int64_t height)
{
    std::vector<unsigned char> rgba;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            unsigned a = unsigned((x * 255) / (width - 1));
            unsigned r = unsigned(x * 4 % 256), g = unsigned(y * 5 % 256), b = unsigned((x + y) * 3 % 256);
            rgba.insert(
                rgba.end(),
                {uint8_t((r * a + 127) / 255), uint8_t((g * a + 127) / 255), uint8_t((b * a + 127) / 255), uint8_t(a)});
        }
    return rgba;
}

} // namespace

TEST(ImageDecoder, RecognisesPNGAndEveryJPEGStartByTheirFirstBytes)
{
    struct Case {
        std::vector<unsigned char> bytes;
        NImageDecoderImageType type;
    };
    const Case cases[] = {
        {{0x89, 0x50, 0x4E, 0x47}, NImageDecoderImageTypePNG},
        {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}, NImageDecoderImageTypePNG},
        {{0xFF, 0xD8, 0xFF, 0xE0}, NImageDecoderImageTypeJPEG},
        // Exif (APP1), Adobe (APP14) and no application segment at all.
        {{0xFF, 0xD8, 0xFF, 0xE1}, NImageDecoderImageTypeJPEG},
        {{0xFF, 0xD8, 0xFF, 0xEE}, NImageDecoderImageTypeJPEG},
        {{0xFF, 0xD8, 0xFF, 0xDB}, NImageDecoderImageTypeJPEG},
        {{0xFF, 0xD8, 0xFF}, NImageDecoderImageTypeUnknown},
        {{0x89, 0x50, 0x4E}, NImageDecoderImageTypeUnknown},
        {{0x89, 0x50, 0x4E, 0x48}, NImageDecoderImageTypeUnknown},
        {{0xFF, 0xD8, 0xFE, 0xE0}, NImageDecoderImageTypeUnknown},
        {{'G', 'I', 'F', '8', '9', 'a'}, NImageDecoderImageTypeUnknown},
        {{}, NImageDecoderImageTypeUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NImageDecoderQuartz::imageType(dataOf(c.bytes).get()), c.type)
            << testsupport::toHex(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(NImageDecoderQuartz::imageType(nullptr), NImageDecoderImageTypeUnknown);
}

TEST(ImageDecoder, PNGFixturesDecodeToPythonsPremultipliedPixelsInBothByteOrders)
{
    const char* names[] = {"rgba8",  "grey8",       "grey2",      "greykey",  "palette8", "palette4",       "rgb16",
                           "rgbkey", "greyalpha16", "interlaced", "withtext", "board",    "boardbytechunks"};
    for (const char* name : names) {
        const Fixture& fixture = fixtures("png").at(name);
        for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32}) {
            NResult result = NResultFail;
            NSmartPtr<NBitmap> bitmap = decoded(fixture, format, &result);
            ASSERT_EQ(result, NResultOK) << name;
            EXPECT_EQ(bitmap->size().width, fixture.width) << name;
            EXPECT_EQ(bitmap->size().height, fixture.height) << name;
            EXPECT_EQ(bitmap->format(), format);
            std::vector<unsigned char> pixels = rgbaPixels(bitmap.get());
            EXPECT_EQ(testsupport::toHex(pixels.data(), pixels.size()),
                      testsupport::toHex(fixture.pixels.data(), fixture.pixels.size()))
                << name << " into " << NBitmapFormatName(format);
        }
    }
}

TEST(ImageDecoder, ThreeByTwoPNGLandsTopRowFirstInBGRAMemory)
{
    NResult result = NResultFail;
    NSmartPtr<NBitmap> bitmap = decoded(fixtures("png").at("rgba8"), NBitmapFormatBGRA32, &result);
    ASSERT_EQ(result, NResultOK);
    ASSERT_EQ(bitmap->size().width, 3);
    ASSERT_EQ(bitmap->size().height, 2);
    const auto* top = static_cast<const unsigned char*>(bitmap->row(0));
    const auto* bottom = static_cast<const unsigned char*>(bitmap->row(1));
    // Opaque red, then green at alpha 128 (premultiplied to 128), then
    // fully transparent blue (all zero).
    const unsigned char expectedTop[12] = {0, 0, 255, 255, 0, 128, 0, 128, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(top, expectedTop, 12), 0) << testsupport::toHex(top, 12);
    // (200, 100, 50) at alpha 64: B 13, G 25, R 50.
    const unsigned char expectedBottom[4] = {13, 25, 50, 64};
    EXPECT_EQ(memcmp(bottom, expectedBottom, 4), 0) << testsupport::toHex(bottom, 4);
}

TEST(ImageDecoder, RGB555BitmapsGetTheColoursOverBlack)
{
    for (const char* name : {"rgba8", "interlaced", "palette8"}) {
        const Fixture& fixture = fixtures("png").at(name);
        NResult result = NResultFail;
        NSmartPtr<NBitmap> bitmap = decoded(fixture, NBitmapFormatRGB555, &result);
        ASSERT_EQ(result, NResultOK) << name;
        std::vector<unsigned char> expected = fixture.pixels;
        for (size_t i = 0; i < expected.size(); i += 4)
            expected[i] &= 0xF8, expected[i + 1] &= 0xF8, expected[i + 2] &= 0xF8, expected[i + 3] = 255;
        EXPECT_EQ(rgb555Pixels(bitmap.get()), expected) << name;
    }
}

TEST(ImageDecoder, JPEGFixturesDecodeToDjpegsPixels)
{
    // JFIF, Exif and bare starts, progressive, greyscale and unsubsampled:
    // the same library with the same settings gives the very same pixels.
    for (const char* name : {"jfif", "exif", "bare", "progressive", "grey", "nosubsampling"}) {
        const Fixture& fixture = fixtures("jpeg").at(name);
        for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32}) {
            NResult result = NResultFail;
            NSmartPtr<NBitmap> bitmap = decoded(fixture, format, &result);
            ASSERT_EQ(result, NResultOK) << name;
            EXPECT_EQ(bitmap->size().width, fixture.width) << name;
            EXPECT_EQ(bitmap->size().height, fixture.height) << name;
            EXPECT_EQ(rgbaPixels(bitmap.get()), fixture.pixels) << name << " into " << NBitmapFormatName(format);
        }
    }
}

TEST(ImageDecoder, RefusesWhatItCannotDecodeWithoutTouchingTheBitmap)
{
    const Fixture& png = fixtures("png").at("rgba8");
    const Fixture& jpeg = fixtures("jpeg").at("jfif");
    std::vector<unsigned char> truncatedHeader(png.file.begin(), png.file.begin() + 20);
    std::vector<unsigned char> garbage = {0x89, 0x50, 0x4E, 0x47, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<unsigned char> jpegHead(jpeg.file.begin(), jpeg.file.begin() + 30);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"PNG header cut short", truncatedHeader},
        {"PNG signature and garbage", garbage},
        {"JPEG cut before the frame", jpegHead},
        {"PNG over the pixel limit", fixtures("png").at("huge").file},
        {"JPEG over the pixel limit", fixtures("jpeg").at("huge").file},
        {"unknown start", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
        bitmap->setSize(NIntSize{2, 2});
        void* pixels = bitmap->pixels();
        EXPECT_EQ(NImageDecoder::decodeImage(dataOf(c.bytes).get(), bitmap.get()), NResultFail) << c.what;
        EXPECT_EQ(bitmap->size().width, 2) << c.what;
        EXPECT_EQ(bitmap->size().height, 2) << c.what;
        EXPECT_EQ(bitmap->pixels(), pixels) << c.what;
    }

    // RGB565 is refused, and a null bitmap or null data give failure.
    NSmartPtr<NBitmap> rgb565 = NBitmap::bitmapWithFormat(NBitmapFormatRGB565);
    EXPECT_EQ(NImageDecoder::decodeImage(dataOf(png.file).get(), rgb565.get()), NResultFail);
    EXPECT_EQ(rgb565->size().width, 0);
    EXPECT_EQ(NImageDecoder::decodeImage(dataOf(png.file).get(), nullptr), NResultFail);
    EXPECT_EQ(NImageDecoder::decodeImage(nullptr, rgb565.get()), NResultFail);
}

TEST(ImageDecoder, BitmapThatKeepsItsSizeIsNeitherWrittenNorReadPastItsMemory)
{
    // A bitmap may refuse a size (it wraps the caller's memory here): the
    // decode fails, and nothing beyond its own 2 x 1 pixels is touched.
    class FixedBitmap : public NBitmapGeneric {
    public:
        using NBitmapGeneric::NBitmapGeneric;
        void setSize(NIntSize) override {}
    };
    std::vector<unsigned char> memory(512, 0xAB);
    NSmartPtr<NBitmap> bitmap =
        NNew<FixedBitmap>(NBitmapFormatRGBA32, NIntSize{2, 1}, int64_t(8), false, memory.data(), false);
    for (const char* name : {"interlaced", "rgba8"}) {
        EXPECT_EQ(NImageDecoder::decodeImage(dataOf(fixtures("png").at(name).file).get(), bitmap.get()), NResultFail)
            << name;
        EXPECT_EQ(memory, std::vector<unsigned char>(512, 0xAB)) << name;
    }
}

TEST(ImageDecoder, PixelLimitCountsWidthTimesHeight)
{
    // The 9 x 9 interlaced fixture has 81 pixels.
    const Fixture& fixture = fixtures("png").at("interlaced");
    for (int64_t limit : {int64_t(80), int64_t(81)}) {
        NSmartPtr<NImageDecoderQuartz> decoder = NNew<NImageDecoderQuartz>();
        decoder->setPixelLimit(limit);
        NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
        EXPECT_EQ(decoder->decodeImageInternal(dataOf(fixture.file).get(), bitmap.get()),
                  limit >= 81 ? NResultOK : NResultFail)
            << limit;
    }
    EXPECT_EQ(NNew<NImageDecoderQuartz>()->pixelLimit(), int64_t(1) << 28);
}

TEST(ImageDecoder, DamagedPNGDataFailsAndLeavesZerosBeyondWhatWasRead)
{
    // The interlaced image data cut short: the first pass (every eighth
    // pixel of every eighth row) is read, the last one (the odd rows) is
    // not, and those rows read as transparent black, not as old memory.
    const Fixture& fixture = fixtures("png").at("interlaced");
    std::vector<unsigned char> cut(fixture.file.begin(), fixture.file.end() - 40);
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{9, 9});
    memset(bitmap->pixels(), 0xAB, size_t(bitmap->allocatedSize()));
    EXPECT_EQ(NImageDecoder::decodeImage(dataOf(cut).get(), bitmap.get()), NResultFail);
    ASSERT_EQ(bitmap->size().width, 9);
    std::vector<unsigned char> pixels = rgbaPixels(bitmap.get());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 4, fixture.pixels.begin()));
    const size_t row7 = 7 * 9 * 4;
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin() + row7, pixels.begin() + row7 + 36),
              std::vector<unsigned char>(36, 0));
}

TEST(ImageDecoder, PNGReadingStopsOnceTheLastRowIsDecoded)
{
    // 16 MiB of compressed zeros follow the last row's data (a file of 1 MB
    // would hold 1 GiB), over 8 KB chunks, the last of which has a wrong
    // check value. A decoder that inflated all of it would reach that chunk
    // and fail; this one stops after the last row, and the image is whole.
    // The last row of the interlaced one comes in its seventh pass. Nor is
    // a damaged chunk after the one where the stream ends read.
    for (const char* name : {"zerotail", "zerotailbadcrc", "interlacedzerotailbadcrc", "garbageafterthedata"}) {
        const Fixture& fixture = fixtures("png").at(name);
        NResult result = NResultFail;
        NSmartPtr<NBitmap> bitmap;
        std::string log =
            testsupport::captureDebugOutput([&] { bitmap = decoded(fixture, NBitmapFormatRGBA32, &result); });
        ASSERT_EQ(result, NResultOK) << name << ": " << log;
        EXPECT_EQ(rgbaPixels(bitmap.get()), fixture.pixels) << name;
    }
}

TEST(ImageDecoder, PNGImageDataThatPngfixRefusesFailsNamingTheDamage)
{
    // pngfix refuses each of these (the fixture maker checks its exit
    // status). The damage sits where the last rows and the end of the
    // compressed stream are, which the rows alone would not show: a chunk's
    // check value (CRC), or the stream's own (Adler-32), or its end.
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"idatbadcrc", "IDAT: CRC error"},
        {"idatflippedbyte", "IDAT: CRC error"},
        {"idatchangedsample", "IDAT: incorrect data check"},
        {"badadler", "IDAT: incorrect data check"},
        {"splitbadadler", "IDAT: incorrect data check"},
        {"splitlastbadcrc", "IDAT: CRC error"},
        {"nocheckvalue", "the image data ends before its check value"},
    };
    for (const auto& c : cases) {
        const Fixture& fixture = fixtures("png").at(c.name);
        for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatRGB555}) {
            NResult result = NResultOK;
            std::string log = testsupport::captureDebugOutput([&] { (void)decoded(fixture, format, &result); });
            EXPECT_EQ(result, NResultFail) << c.name;
            EXPECT_NE(log.find("PNG decoding failed: "), std::string::npos) << c.name << ": " << log;
            EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << ": " << log;
        }
    }
}

TEST(ImageDecoder, JPEGsThatLibjpegWarnsAboutFailAsDamagedPNGsDo)
{
    // djpeg decodes each of these with a warning (the fixture maker checks
    // its exit status): libjpeg would fill the missing or corrupt part in
    // and report success. The decode fails, naming the warning.
    const struct {
        const char* name;
        const char* warning;
    } cases[] = {
        {"cut", "Premature end of JPEG file"},
        {"progressivecut", "Premature end of JPEG file"},
        {"badcode", "bad Huffman code"},
        {"straymarker", "premature end of data segment"},
        {"scangap", "extraneous bytes before marker 0xc4"},
        {"badrestart", "found marker 0xd3 instead of RST0"},
    };
    for (const auto& c : cases) {
        for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32, NBitmapFormatRGB555}) {
            NResult result = NResultOK;
            std::string log =
                testsupport::captureDebugOutput([&] { decoded(fixtures("jpeg").at(c.name), format, &result); });
            EXPECT_EQ(result, NResultFail) << c.name << " into " << NBitmapFormatName(format);
            EXPECT_NE(log.find("JPEG decoding failed"), std::string::npos) << c.name << ": " << log;
            EXPECT_NE(log.find(c.warning), std::string::npos) << c.name << ": " << log;
        }
    }
}

TEST(ImageDecoder, JPEGsWhoseOnlyWarningsAreAboutTheirHeaderDecodeToDjpegsPixels)
{
    // An unknown JFIF revision, an unknown Adobe colour transform and stray
    // bytes between two header segments: djpeg warns and shows the intact
    // picture (the fixture maker checks both), and so does the decoder.
    for (const char* name : {"jfifrevision", "adobetransform", "headergap"}) {
        const Fixture& fixture = fixtures("jpeg").at(name);
        for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32}) {
            NResult result = NResultFail;
            NSmartPtr<NBitmap> bitmap;
            std::string log = testsupport::captureDebugOutput([&] { bitmap = decoded(fixture, format, &result); });
            ASSERT_EQ(result, NResultOK) << name << ": " << log;
            EXPECT_EQ(rgbaPixels(bitmap.get()), fixture.pixels) << name << " into " << NBitmapFormatName(format);
        }
    }
}

TEST(ImageDecoder, JPEGOfMoreThan256ScansIsRefusedBeforeItsPassesAreMade)
{
    // Progressive greyscale files that send one coefficient again and again:
    // valid, and each scan is a pass over the whole image for 11 bytes.
    NResult result = NResultFail;
    NSmartPtr<NBitmap> bitmap = decoded(fixtures("jpeg").at("scans256"), NBitmapFormatRGBA32, &result);
    ASSERT_EQ(result, NResultOK);
    EXPECT_EQ(rgbaPixels(bitmap.get()), fixtures("jpeg").at("scans256").pixels);

    std::string log = testsupport::captureDebugOutput(
        [&] { decoded(fixtures("jpeg").at("scans257"), NBitmapFormatRGBA32, &result); });
    EXPECT_EQ(result, NResultFail);
    EXPECT_NE(log.find("more than 256 scans"), std::string::npos) << log;
}

TEST(ImageDecoder, JPEGGatheredScanByScanCountsItsCoefficientsAgainstThePixelLimit)
{
    // The 24 x 16 progressive fixture (2 x 2 chroma subsampling) is gathered
    // in 8 luma and 2 + 2 chroma blocks of 128 bytes: 1536 bytes, as much as
    // its 384 pixels take. Together they need a limit of 768 pixels. The
    // baseline file of the same size is never gathered: 384 pixels do.
    struct Case {
        const char* name;
        int64_t limit;
        NResult result;
    };
    const Case cases[] = {
        {"progressive", 767, NResultFail},
        {"progressive", 768, NResultOK},
        {"jfif", 384, NResultOK},
        {"jfif", 383, NResultFail},
    };
    for (const Case& c : cases) {
        NSmartPtr<NImageDecoderQuartz> decoder = NNew<NImageDecoderQuartz>();
        decoder->setPixelLimit(c.limit);
        NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
        NResult result = NResultOK;
        std::string log = testsupport::captureDebugOutput([&] {
            result = decoder->decodeImageInternal(dataOf(fixtures("jpeg").at(c.name).file).get(), bitmap.get());
        });
        EXPECT_EQ(result, c.result) << c.name << " at " << c.limit << ": " << log;
        if (c.result == NResultOK) {
            EXPECT_EQ(rgbaPixels(bitmap.get()), fixtures("jpeg").at(c.name).pixels) << c.name;
        } else {
            EXPECT_NE(log.find("more than the limit"), std::string::npos) << log;
        }
    }
}

TEST(ImageDecoder, ChunkLengthsInATinyFileDoNotMakeItTakeGigabytes)
{
    // A 1 x 1 PNG whose text chunk claims 0x6D00000D bytes (1.8 GB) in a
    // file of 106 bytes. The decode fails for want of data; the memory the
    // process has touched at its peak must not grow by anything like that.
    const Fixture& fixture = fixtures("png").at("withtext");
    std::vector<unsigned char> file = fixture.file;
    const unsigned char text[4] = {'t', 'E', 'X', 't'};
    auto found = std::search(file.begin(), file.end(), text, text + 4);
    ASSERT_NE(found, file.end());
    const unsigned char length[4] = {0x6D, 0x00, 0x00, 0x0D};
    std::copy(length, length + 4, found - 4);

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    EXPECT_EQ(NImageDecoder::decodeImage(dataOf(file).get(), bitmap.get()), NResultFail);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256 * 1024) << "peak resident kilobytes grew by that much";
}

TEST(ImageEncoder, FormatsAndEncoderChoice)
{
    NSmartPtr<NImageEncoder> png = NImageEncoder::encoderForFormat(NImageEncoderFormatPNG);
    NSmartPtr<NImageEncoder> jpeg = NImageEncoder::encoderForFormat(NImageEncoderFormatJPEG);
    ASSERT_TRUE(png);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(NQueryClass<NImageEncoderQuartz>(png.get())->format(), NImageEncoderFormatPNG);
    EXPECT_EQ(NQueryClass<NImageEncoderQuartz>(jpeg.get())->format(), NImageEncoderFormatJPEG);
    EXPECT_FALSE(NImageEncoder::encoderForFormat(NImageEncoderFormat(2)));
    EXPECT_NE(jpeg->queryClass(MImageEncoderQuality_className), nullptr);
    EXPECT_NE(jpeg->queryClass(MImageEncoderQuartz_className), nullptr);
    EXPECT_FLOAT_EQ(NQueryClass<NImageEncoderQuartz>(jpeg.get())->encodingQuality(), 0.7f);

    // An unsupported format changes nothing.
    EXPECT_EQ(jpeg->setFormat(NImageEncoderFormat(2)), NResultFail);
    EXPECT_EQ(NQueryClass<NImageEncoderQuartz>(jpeg.get())->format(), NImageEncoderFormatJPEG);

    NSmartPtr<NBitmap> bitmap = bitmapWithRGBA(NBitmapFormatRGBA32, 2, 2, std::vector<unsigned char>(16, 255));
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    EXPECT_EQ(NImageEncoder::encodeImage(bitmap.get(), data.get(), NImageEncoderFormat(2)), NResultFail);
    EXPECT_EQ(data->length(), 0u);
    ASSERT_EQ(NImageEncoder::encodeImage(bitmap.get(), data.get(), NImageEncoderFormatJPEG), NResultOK);
    EXPECT_EQ(testsupport::toHex(data->bytes(), 3), "ffd8ff");
}

TEST(ImageEncoder, FailedEncodingReportsFailureAndAppendsNothing)
{
    struct Case {
        const char* what;
        int64_t width, height;
        NImageEncoderFormat format;
    };
    // No pixels at all, and wider than JPEG's 65500 limit.
    const Case cases[] = {
        {"empty PNG", 0, 0, NImageEncoderFormatPNG},
        {"empty JPEG", 0, 0, NImageEncoderFormatJPEG},
        {"no rows PNG", 5, 0, NImageEncoderFormatPNG},
        {"70000 wide JPEG", 70000, 1, NImageEncoderFormatJPEG},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
        bitmap->setSize(NIntSize{c.width, c.height});
        NSmartPtr<NMutableData> data = NMutableData::mutableDataWithBytes("kept", 4);
        EXPECT_EQ(NImageEncoder::encodeImage(bitmap.get(), data.get(), c.format), NResultFail) << c.what;
        EXPECT_EQ(bytesOf(data.get()), "kept") << c.what;
    }
    // The wide image is fine for PNG, and what is written is appended.
    NSmartPtr<NBitmap> wide = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    wide->setSize(NIntSize{70000, 1});
    memset(wide->pixels(), 0, size_t(wide->bytesPerRow()));
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithBytes("kept", 4);
    EXPECT_EQ(NImageEncoder::encodeImage(wide.get(), data.get(), NImageEncoderFormatPNG), NResultOK);
    EXPECT_EQ(bytesOf(data.get()).substr(0, 8), "kept\x89PNG");
}

TEST(ImageEncoder, WrittenPNGsPassPngfixAndReadBackStraightInPython)
{
    testsupport::TemporaryDirectory directory;
    const int64_t width = 64, height = 48;
    std::vector<unsigned char> premultiplied = translucentPicture(width, height);
    for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32, NBitmapFormatRGB565}) {
        NSmartPtr<NBitmap> bitmap = bitmapWithRGBA(format, width, height, premultiplied);
        NSmartPtr<NMutableData> data = NMutableData::mutableData();
        ASSERT_EQ(NImageEncoder::encodeImage(bitmap.get(), data.get(), NImageEncoderFormatPNG), NResultOK);
        std::string path = written(directory, "out.png", data.get());
        std::string report;
        EXPECT_EQ(imagetest::runCommand("pngfix '" + path + "' 2>&1", &report), 0)
            << NBitmapFormatName(format) << ": " << report;

        // Python reads the file: its straight colours, premultiplied again,
        // are the bitmap's pixels (16-bit bitmaps: opaque, widened).
        imagetest::StraightImage image = imagetest::readPNGWithPython(bytesOf(data.get()));
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        std::vector<unsigned char> again;
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            double a = image.pixels[i + 3];
            for (int c = 0; c < 3; ++c)
                again.push_back(uint8_t(std::lround(image.pixels[i + c] * a / 255.0)));
            again.push_back(uint8_t(a));
        }
        std::vector<unsigned char> expected =
            format == NBitmapFormatRGB565 ? std::vector<unsigned char>() : premultiplied;
        if (format == NBitmapFormatRGB565) {
            NPlatformImageRef cg = bitmap->cgImage();
            for (int64_t y = 0; y < height; ++y) {
                const auto* row = static_cast<const unsigned char*>(cg->pixels) + y * cg->bytesPerRow;
                expected.insert(expected.end(), row, row + width * 4);
            }
        }
        EXPECT_EQ(again, expected) << NBitmapFormatName(format);
    }
}

TEST(ImageEncoder, TranslucentPNGSurvivesDecodeEncodeDecodeExactly)
{
    // Decoding premultiplies; encoding must divide by alpha again, or every
    // translucent colour comes back darker.
    for (const char* name : {"rgba8", "interlaced", "palette8", "greyalpha16"}) {
        const Fixture& fixture = fixtures("png").at(name);
        for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32}) {
            NResult result = NResultFail;
            NSmartPtr<NBitmap> first = decoded(fixture, format, &result);
            ASSERT_EQ(result, NResultOK);
            NSmartPtr<NMutableData> data = NMutableData::mutableData();
            ASSERT_EQ(NImageEncoder::encodeImage(first.get(), data.get(), NImageEncoderFormatPNG), NResultOK);
            NSmartPtr<NBitmap> second = NBitmap::bitmapWithFormat(format);
            ASSERT_EQ(NImageDecoder::decodeImage(data.get(), second.get()), NResultOK);
            EXPECT_EQ(rgbaPixels(second.get()), fixture.pixels) << name << " " << NBitmapFormatName(format);
        }
    }
}

TEST(ImageEncoder, JPEGAtDefaultQualityCarriesTheQuality70TableAndDjpegReadsIt)
{
    testsupport::TemporaryDirectory directory;
    const int64_t width = 64, height = 48;
    std::vector<unsigned char> opaque = translucentPicture(width, height);
    for (size_t i = 3; i < opaque.size(); i += 4)
        opaque[i] = 255;
    NSmartPtr<NBitmap> bitmap = bitmapWithRGBA(NBitmapFormatBGRA32, width, height, opaque);
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    ASSERT_EQ(NImageEncoder::encodeImage(bitmap.get(), data.get(), NImageEncoderFormatJPEG), NResultOK);
    std::string path = written(directory, "out.jpg", data.get());

    // The first quantisation table is the standard luminance table scaled
    // to quality 70 (scale 60 %), as the JPEG standard's annex gives it;
    // Python finds it in the file.
    std::string script = R"(
import sys
data = bytes.fromhex(sys.stdin.read())
base = [16,11,10,16,24,40,51,61,12,12,14,19,26,58,60,55,14,13,16,24,40,57,69,56,14,17,22,29,51,87,80,62,
        18,22,37,56,68,109,103,77,24,35,55,64,81,104,113,92,49,64,78,87,103,121,120,101,72,92,95,98,112,100,103,99]
zigzag = [0,1,8,16,9,2,3,10,17,24,32,25,18,11,4,5,12,19,26,33,40,48,41,34,27,20,13,6,7,14,21,28,
          35,42,49,56,57,50,43,36,29,22,15,23,30,37,44,51,58,59,52,45,38,31,39,46,53,60,61,54,47,55,62,63]
expected = bytes(min(255, max(1, (base[z] * 60 + 50) // 100)) for z in zigzag)
at = data.index(b'\xff\xdb')
print('same' if data[at + 5:at + 69] == expected and data[at + 4] == 0 else 'different')
)";
    EXPECT_EQ(testsupport::runPython(script, testsupport::toHex(data->bytes(), data->length())), "same\n");

    // djpeg decodes the file to the same pixels as our decoder, and both are
    // close to the source.
    std::string ppm;
    ASSERT_EQ(imagetest::runCommand("djpeg -pnm '" + path + "'", &ppm), 0);
    std::string header = "P6\n64 48\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    NSmartPtr<NBitmap> back = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    ASSERT_EQ(NImageDecoder::decodeImage(data.get(), back.get()), NResultOK);
    std::vector<unsigned char> ours = rgbaPixels(back.get());
    double error = 0;
    for (int64_t i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(ours[size_t(i * 4 + c)], uint8_t(ppm[header.size() + size_t(i * 3 + c)])) << i;
            error += std::abs(int(ours[size_t(i * 4 + c)]) - int(opaque[size_t(i * 4 + c)]));
        }
    EXPECT_LT(error / double(width * height * 3), 4.0);
}

TEST(ImageEncoder, JPEGWritesTheColoursOverBlackAndFollowsTheQuality)
{
    // Half-transparent white is mid grey over black.
    NSmartPtr<NBitmap> bitmap =
        bitmapWithRGBA(NBitmapFormatRGBA32, 16, 16, std::vector<unsigned char>(16 * 16 * 4, 128));
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    ASSERT_EQ(NImageEncoder::encodeImage(bitmap.get(), data.get(), NImageEncoderFormatJPEG), NResultOK);
    NSmartPtr<NBitmap> back = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    ASSERT_EQ(NImageDecoder::decodeImage(data.get(), back.get()), NResultOK);
    std::vector<unsigned char> pixels = rgbaPixels(back.get());
    for (size_t i = 0; i < pixels.size(); i += 4)
        EXPECT_NEAR(pixels[i], 128, 1) << i;

    // A lower quality gives a smaller file of a detailed picture.
    NSmartPtr<NBitmap> detailed = bitmapWithRGBA(NBitmapFormatRGBA32, 64, 48, translucentPicture(64, 48));
    NSmartPtr<NImageEncoder> encoder = NImageEncoder::encoderForFormat(NImageEncoderFormatJPEG);
    std::vector<uint64_t> sizes;
    for (float quality : {0.2f, 0.7f, 1.0f}) {
        NQueryClass<MImageEncoderQuality>(encoder.get())->setEncodingQuality(quality);
        NSmartPtr<NMutableData> out = NMutableData::mutableData();
        ASSERT_EQ(encoder->encodeImage(detailed.get(), out.get()), NResultOK);
        sizes.push_back(out->length());
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
}
