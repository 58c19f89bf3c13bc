// Thumbnails: placement by aspect mode read back pixel by pixel from the
// thumbnail bitmap and from the encoded file.
#include <gtest/gtest.h>
#include <vector>

#include "ImageTestSupport.h"
#include "NBitmap.h"
#include "NImageDecoder.h"
#include "NImageEncoder.h"
#include "NMutableData.h"
#include "NThumbnailer.h"

using imagetest::bitmapWithRGBA;
using imagetest::rgbaPixels;

namespace {

// The four colours differ pairwise and are fully opaque, so a pixel taken from the wrong band, or
// a bar where the image should be, cannot compare equal by chance.
const NColorRGBA32 kRed{255, 0, 0, 255};
const NColorRGBA32 kGreen{0, 255, 0, 255};
const NColorRGBA32 kBlue{0, 0, 255, 255};
const NColorRGBA32 kFill{10, 20, 30, 255};

// A width × height source whose columns are green left of `left`, blue
// from `right` on, red between.
NSmartPtr<NBitmap> bands(NBitmapFormat format, int64_t width, int64_t height, int64_t left, int64_t right)
{
    // Pixels are appended row by row, four bytes each, so the vector ends up with width × height ×
    // 4 bytes. With `left` 0 and `right` equal to the width, neither outer band has a column and
    // the whole source is red; the tests that only care about placement or size use it that way.
    std::vector<unsigned char> rgba;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            NColorRGBA32 c = x < left ? kGreen : x >= right ? kBlue : kRed;
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return bitmapWithRGBA(format, width, height, rgba);
}

// Rows are packed without padding: at width 100 the pixel (2, 1) starts at byte (1 · 100 + 2) · 4
// = 408. The width must be that of the bitmap the bytes came from, and x and y must lie inside it,
// since the index is used as it is.
NColorRGBA32 at(const std::vector<unsigned char>& pixels, int64_t width, int64_t x, int64_t y)
{
    size_t i = size_t((y * width + x) * 4);
    return NColorRGBA32{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Every pixel of the rectangle has the colour.
::testing::AssertionResult filled(const std::vector<unsigned char>& pixels, int64_t width, NIntRect rect,
                                  NColorRGBA32 color)
{
    // The far edges are exclusive, so {{0, 75}, {100, 25}} covers rows 75 to 99. The scan stops at
    // the first pixel that differs and reports its position; an empty rectangle passes.
    for (int64_t y = rect.origin.y; y < rect.origin.y + rect.size.height; ++y)
        for (int64_t x = rect.origin.x; x < rect.origin.x + rect.size.width; ++x)
            if (!(at(pixels, width, x, y) == color))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// PNG is lossless, which is what allows a test to compare the decoded file with the thumbnail's
// pixels exactly.
NSmartPtr<NThumbnailer> pngThumbnailer(int64_t width, int64_t height)
{
    return NThumbnailer::thumbnailer(NIntSize{width, height},
                                     NImageEncoder::encoderForFormat(NImageEncoderFormatPNG).get());
}

} // namespace

TEST(Thumbnailer, FillSizeKeepsTheSourceAspectInsideTheBox)
{
    struct Case {
        NIntSize source, box, fitted;
    };
    // The smaller of the two box-to-source ratios sets the scale. For 300 × 300 in 100 × 50 the
    // height decides, 50/300, giving 50 × 50. For 7 × 3 in 10 × 10 the width decides, and the
    // height 3 · 10/7 ≈ 4.29 becomes the whole number 4.
    const Case cases[] = {
        {{400, 200}, {100, 100}, {100, 50}},
        {{200, 400}, {100, 100}, {50, 100}},
        {{300, 300}, {100, 50}, {50, 50}},
        {{7, 3}, {10, 10}, {10, 4}},
        {{3, 7}, {10, 10}, {4, 10}},
        {{100, 50}, {100, 50}, {100, 50}},
        // Nothing to fit, or no room: no size rather than a division by zero.
        {{0, 200}, {100, 100}, {0, 0}},
        {{400, 0}, {100, 100}, {0, 0}},
        {{400, 200}, {0, 100}, {0, 0}},
        {{400, 200}, {100, 0}, {0, 0}},
        {{-4, 2}, {100, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        NIntSize fitted = NThumbnailer::fillSize(c.source, c.box);
        EXPECT_EQ(fitted.width, c.fitted.width)
            << c.source.width << "x" << c.source.height << " in " << c.box.width << "x" << c.box.height;
        EXPECT_EQ(fitted.height, c.fitted.height)
            << c.source.width << "x" << c.source.height << " in " << c.box.width << "x" << c.box.height;
    }
}

TEST(Thumbnailer, FitWithBarsCentresTheImageBetweenFilledBars)
{
    // Both channel orders are checked against the same RGBA colours, so a mix-up of the red and
    // blue bytes would turn the red image blue and fail.
    for (NBitmapFormat format : {NBitmapFormatRGBA32, NBitmapFormatBGRA32}) {
        NSmartPtr<NBitmap> source = bands(format, 400, 200, 0, 400);
        NSmartPtr<NThumbnailer> thumbnailer = pngThumbnailer(100, 100);
        NSmartPtr<NMutableData> data = thumbnailer->thumbnail(source.get(), NThumbnailerAspectModeFitWithBars, kFill);
        // The assertion ends the test here on a null result, before the bitmap and the data are
        // dereferenced below.
        ASSERT_TRUE(data);
        NBitmap* bitmap = thumbnailer->thumbnailBitmap();
        ASSERT_EQ(bitmap->size().width, 100);
        ASSERT_EQ(bitmap->size().height, 100);
        std::vector<unsigned char> pixels = rgbaPixels(bitmap);
        // 400 × 200 shrinks by 4 to 100 × 50, which leaves 50 rows: 25 above the image and 25
        // below. The three rectangles together cover the whole thumbnail.
        EXPECT_TRUE(filled(pixels, 100, {{0, 0}, {100, 25}}, kFill));
        EXPECT_TRUE(filled(pixels, 100, {{0, 25}, {100, 50}}, kRed));
        EXPECT_TRUE(filled(pixels, 100, {{0, 75}, {100, 25}}, kFill));

        // The file holds the same pixels.
        NSmartPtr<NBitmap> decoded = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
        ASSERT_EQ(NImageDecoder::decodeImage(data.get(), decoded.get()), NResultOK);
        EXPECT_EQ(rgbaPixels(decoded.get()), pixels);
    }

    // A tall source gets bars left and right.
    NSmartPtr<NBitmap> tall = bands(NBitmapFormatRGBA32, 100, 400, 0, 100);
    NSmartPtr<NThumbnailer> thumbnailer = pngThumbnailer(100, 100);
    ASSERT_TRUE(thumbnailer->thumbnail(tall.get(), NThumbnailerAspectModeFitWithBars, kFill));
    std::vector<unsigned char> pixels = rgbaPixels(thumbnailer->thumbnailBitmap());
    // 100 × 400 shrinks to 25 × 100, which leaves 75 columns. An odd remainder cannot be split
    // evenly: the left bar gets 37 and the right one 38, so the image starts at column 37 and ends
    // before column 62.
    EXPECT_TRUE(filled(pixels, 100, {{0, 0}, {37, 100}}, kFill));
    EXPECT_TRUE(filled(pixels, 100, {{37, 0}, {25, 100}}, kRed));
    EXPECT_TRUE(filled(pixels, 100, {{62, 0}, {38, 100}}, kFill));
}

TEST(Thumbnailer, CropTakesTheCentreWithTheThumbnailsAspect)
{
    // Only columns 100 to 299 are red: the crop of a 400 × 200 source into
    // 100 × 100 is exactly (100, 0, 200, 200).
    NSmartPtr<NBitmap> source = bands(NBitmapFormatBGRA32, 400, 200, 100, 300);
    NSmartPtr<NThumbnailer> thumbnailer = pngThumbnailer(100, 100);
    ASSERT_TRUE(thumbnailer->thumbnail(source.get(), NThumbnailerAspectModeCrop, kFill));
    ASSERT_EQ(thumbnailer->thumbnailBitmap()->size().width, 100);
    ASSERT_EQ(thumbnailer->thumbnailBitmap()->size().height, 100);
    // Every pixel has to be pure red, edges included, so scaling that blends in a green or blue
    // column from just outside the crop fails too, as does any trace of the fill colour.
    EXPECT_TRUE(filled(rgbaPixels(thumbnailer->thumbnailBitmap()), 100, {{0, 0}, {100, 100}}, kRed));

    // A tall source is cropped to its middle rows.
    std::vector<unsigned char> rgba;
    // The bands helper only varies by column, so the row bands are built here. The crop of 200 ×
    // 400 is (0, 100, 200, 200), exactly the red rows 100 to 299.
    for (int64_t y = 0; y < 400; ++y)
        for (int64_t x = 0; x < 200; ++x) {
            NColorRGBA32 c = y < 100 ? kGreen : y >= 300 ? kBlue : kRed;
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    NSmartPtr<NBitmap> tall = bitmapWithRGBA(NBitmapFormatRGBA32, 200, 400, rgba);
    // The same thumbnailer now gets an RGBA32 source after a BGRA32 one, so nothing of the first,
    // green and blue bands included, may show in the second result.
    ASSERT_TRUE(thumbnailer->thumbnail(tall.get(), NThumbnailerAspectModeCrop, kFill));
    EXPECT_TRUE(filled(rgbaPixels(thumbnailer->thumbnailBitmap()), 100, {{0, 0}, {100, 100}}, kRed));
}

TEST(Thumbnailer, FitAndStretchSizes)
{
    struct Case {
        NThumbnailerAspectMode mode;
        NIntSize source, thumbnail;
    };
    // Fit makes the bitmap itself smaller instead of adding bars, while Stretch and Crop return
    // the full box. The Crop row also enlarges: the central 30 × 30 of a 30 × 90 source becomes
    // 100 × 100.
    const Case cases[] = {
        {NThumbnailerAspectModeFit, {400, 200}, {100, 50}},
        {NThumbnailerAspectModeFit, {200, 400}, {50, 100}},
        {NThumbnailerAspectModeStretch, {400, 200}, {100, 100}},
        {NThumbnailerAspectModeCrop, {30, 90}, {100, 100}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> source = bands(NBitmapFormatRGBA32, c.source.width, c.source.height, 0, c.source.width);
        NSmartPtr<NThumbnailer> thumbnailer = pngThumbnailer(100, 100);
        NSmartPtr<NMutableData> data = thumbnailer->thumbnail(source.get(), c.mode, kFill);
        ASSERT_TRUE(data) << c.mode;
        NIntSize size = thumbnailer->thumbnailBitmap()->size();
        EXPECT_EQ(size.width, c.thumbnail.width) << c.mode;
        EXPECT_EQ(size.height, c.thumbnail.height) << c.mode;
        // The bitmap's own width is passed as the row length, because a Fit result can be narrower
        // than the box: 50 pixels for the tall source.
        EXPECT_TRUE(filled(rgbaPixels(thumbnailer->thumbnailBitmap()), size.width, {{0, 0}, size}, kRed)) << c.mode;
    }
}

TEST(Thumbnailer, NoAreaOrNoEncoderGivesNoThumbnail)
{
    NSmartPtr<NBitmap> source = bands(NBitmapFormatRGBA32, 40, 20, 0, 40);
    NSmartPtr<NThumbnailer> thumbnailer = pngThumbnailer(10, 10);
    // Each mode has to turn down each kind of missing input with a null result: a source rectangle
    // without width or height, a box without width or height, and a null encoder.
    for (NThumbnailerAspectMode mode : {NThumbnailerAspectModeCrop, NThumbnailerAspectModeFitWithBars,
                                        NThumbnailerAspectModeStretch, NThumbnailerAspectModeFit}) {
        EXPECT_FALSE(thumbnailer->thumbnail(source.get(), NIntRect{{0, 0}, {0, 20}}, mode, kFill)) << mode;
        EXPECT_FALSE(thumbnailer->thumbnail(source.get(), NIntRect{{0, 0}, {40, 0}}, mode, kFill)) << mode;
        EXPECT_FALSE(pngThumbnailer(0, 10)->thumbnail(source.get(), mode, kFill)) << mode;
        EXPECT_FALSE(pngThumbnailer(10, 0)->thumbnail(source.get(), mode, kFill)) << mode;
        EXPECT_FALSE(NThumbnailer::thumbnailer(NIntSize{10, 10}, nullptr)->thumbnail(source.get(), mode, kFill))
            << mode;
    }
    NSmartPtr<NBitmap> empty = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    // Here the bitmap object exists but has no pixels, unlike the cases above, where a real source
    // meets an empty rectangle or box.
    empty->setSize(NIntSize{0, 0});
    EXPECT_FALSE(thumbnailer->thumbnail(empty.get(), NThumbnailerAspectModeFit, kFill));
}

TEST(Thumbnailer, KeepsItsBitmapWhileTheFormatStaysAndEncodesJPEG)
{
    NSmartPtr<NThumbnailer> thumbnailer =
        NThumbnailer::thumbnailer(NIntSize{32, 32}, NImageEncoder::encoderForFormat(NImageEncoderFormatJPEG).get());
    NSmartPtr<NBitmap> first = bands(NBitmapFormatBGRA32, 64, 64, 0, 64);
    NSmartPtr<NMutableData> data = thumbnailer->thumbnail(first.get(), NThumbnailerAspectModeStretch, kFill);
    ASSERT_TRUE(data);
    // JPEG is lossy, so only successful decoding is checked, not the colours. The temporary target
    // bitmap lives until the end of this full expression, long enough for the call.
    EXPECT_EQ(NImageDecoder::decodeImage(data.get(), NBitmap::bitmapWithFormat(NBitmapFormatRGBA32).get()), NResultOK);
    // The raw pointer is kept only for its address and is not dereferenced later, so comparing it
    // stays valid whatever the next calls do with the bitmap.
    NBitmap* kept = thumbnailer->thumbnailBitmap();
    // The source size changes from 64 to 48 but the box and the format do not, so the thumbnail
    // must land in the same bitmap object.
    ASSERT_TRUE(
        thumbnailer->thumbnail(bands(NBitmapFormatBGRA32, 48, 48, 0, 48).get(), NThumbnailerAspectModeStretch, kFill));
    EXPECT_EQ(thumbnailer->thumbnailBitmap(), kept);
    // A source in another format must change the thumbnail's format. Only the format is compared,
    // since the address says nothing reliable about a replaced object.
    ASSERT_TRUE(
        thumbnailer->thumbnail(bands(NBitmapFormatRGB565, 48, 48, 0, 48).get(), NThumbnailerAspectModeStretch, kFill));
    EXPECT_EQ(thumbnailer->thumbnailBitmap()->format(), NBitmapFormatRGB565);
}
