// Conversion between the public value types and the engine's: colours
// against Python's colorsys, fonts through fontconfig on the pinned font
// set, images against libpng's reading of the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "NBitmap.h"
#include "NColor.h"
#include "NFont.h"
#include "NString.h"
#include "PinnedFonts.h"
#include "PngReadBack.h"
#include "TestSupport.h"
#include "Vistra.h"
#include "VistraAccess.h"
#include "VistraInterpolator.h"
#include "VistraTestSupport.h"
#include "VistraTypesConverter.h"

using vistra::Color;
using vistra::VistraTypesConverter;

namespace conversiontests {

// Colour channels as separate numbers from 0 to 255, so that a test can compare each one with a
// tolerance, which a packed word does not allow.
struct Channels {
    unsigned r, g, b, a;
};

// Red sits in the lowest byte and alpha in the highest: 0x80FF0000 unpacks to r 0, g 0, b 255, a
// 128. Alpha needs no mask, because shifting a 32-bit value right by 24 leaves just eight bits.
Channels channels(NColor* color)
{
    uint32_t packed = color->rgba();
    return Channels{packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff, packed >> 24};
}

// Adds nothing to its base. The interpolator test uses it to pin down that conversion goes by the
// exact type: an instance of this class is expected to come out as linear, not as Bezier.
class BezierSubclass : public vistra::VistraBezierInterpolator {};

} // namespace conversiontests

// The cases travel to Python as lines of text and the answers come back in the same order, so both
// loops have to walk the same array without skipping an entry.
TEST(Conversion, ColoursOfEveryModelBecomeTheRgbaThatPythonsColorsysGives)
{
    struct Case {
        const char* model;
        // A gray case uses c0 alone; c1 and c2 stay zero and the script ignores them.
        float c0, c1, c2, alpha;
    };
    const Case cases[] = {
        {"rgb", 0.2f, 0.4f, 0.6f, 1.0f}, {"gray", 0.25f, 0, 0, 0.5f},      {"gray", 1.0f, 0, 0, 1.0f},
        {"hsb", 0.0f, 1.0f, 1.0f, 1.0f}, {"hsb", 2.0f / 3, 1.0f, 1.0f, 1}, {"hsb", 0.1f, 0.5f, 0.8f, 0.25f},
        {"hsb", 0.55f, 0.3f, 0.9f, 1},   {"hsb", 0.95f, 0.7f, 0.4f, 1},
    };
    std::ostringstream input;
    // The stream writes six significant digits, so 2/3 arrives as 0.666667. That error is far
    // smaller than one step of 1/255.
    for (const Case& c : cases)
        input << c.model << ' ' << c.c0 << ' ' << c.c1 << ' ' << c.c2 << ' ' << c.alpha << '\n';
    // Each answer is four integers from 0 to 255. The first case gives "51 102 153 255"; gray 0.25
    // with alpha 0.5 gives "64 64 64 128", since Python rounds the tie 127.5 to the even
    // neighbour.
    std::string expected = testsupport::runPython(R"(
import colorsys, sys
for line in sys.stdin:
    model, a, b, c, alpha = line.split()
    a, b, c, alpha = float(a), float(b), float(c), float(alpha)
    if model == 'rgb': rgb = (a, b, c)
    elif model == 'gray': rgb = (a, a, a)
    else: rgb = colorsys.hsv_to_rgb(a, b, c)
    print(' '.join(str(round(v * 255)) for v in (*rgb, alpha)))
)",
                                                  input.str());
    std::istringstream lines(expected);
    for (const Case& c : cases) {
        Color color = std::string(c.model) == "rgb" ? Color::rgb(c.c0, c.c1, c.c2, c.alpha)
            : std::string(c.model) == "gray"        ? Color::gray(c.c0, c.alpha)
                                                    : Color::hsb(c.c0, c.c1, c.c2, c.alpha);
        NSmartPtr<NColor> engine = VistraTypesConverter::convertColor(color);
        ASSERT_TRUE(engine);
        conversiontests::Channels got = conversiontests::channels(engine);
        int r, g, b, a;
        lines >> r >> g >> b >> a;
        std::string what = std::string(c.model) + " " + std::to_string(c.c0) + " " + std::to_string(c.c1);
        // A difference of one is allowed, so the engine may round or truncate: 63.75 may become 63
        // or 64.
        EXPECT_NEAR(int(got.r), r, 1) << what;
        EXPECT_NEAR(int(got.g), g, 1) << what;
        EXPECT_NEAR(int(got.b), b, 1) << what;
        EXPECT_NEAR(int(got.a), a, 1) << what;
    }
    // convertColor is overloaded for both directions, so the type of the empty argument is spelled
    // out to select this one. No colour gives a null engine colour.
    EXPECT_FALSE(VistraTypesConverter::convertColor(std::optional<Color>()));
}

TEST(Conversion, EngineColoursComeBackAsRgbChannelsOver255)
{
    // 128 / 255 is about 0.50196, inside the 0.0005 allowed around 0.502. An alpha rounded to 0.5
    // would miss by 0.002 and fail.
    std::optional<Color> color = VistraTypesConverter::convertColor(NColor::colorWithRGBA(0, 0, 255, 128));
    ASSERT_TRUE(color);
    Color::RGBA rgba = color->rgba();
    EXPECT_FLOAT_EQ(rgba.red, 0);
    EXPECT_FLOAT_EQ(rgba.green, 0);
    EXPECT_FLOAT_EQ(rgba.blue, 1);
    EXPECT_NEAR(rgba.alpha, 0.502, 0.0005);
    EXPECT_FALSE(VistraTypesConverter::convertColor(static_cast<NColor*>(nullptr)));
}

TEST(Conversion, UnknownOrAbsentFontsFallBackToTheSystemFontWithOneWarning)
{
    const std::string warning = "Vistrane warning: bad font specified, falling back to system font.";
    struct Case {
        std::optional<vistra::Font> font;
        float size;
        int warnings;
        bool system;
    };
    // With no font at all the size becomes 12, while an unknown family keeps the size that was
    // asked for. "sans-serif" names the system font itself, so it resolves there without a
    // warning. The last case needs DejaVu Sans among the pinned fonts.
    const Case cases[] = {
        {std::nullopt, 12, 1, true},
        {vistra::Font{"No Such Family Xyz", 17, false}, 17, 1, true},
        {vistra::Font{"sans-serif", 9, false}, 9, 0, true},
        {vistra::Font{"DejaVu Sans", 14, true}, 14, 0, false},
    };
    for (const Case& c : cases) {
        NSmartPtr<NFont> font;
        // Only the conversion runs inside the capture, so the log holds no output from the other
        // calls of the loop.
        std::string log = testsupport::captureDebugOutput([&] { font = VistraTypesConverter::convertFont(c.font); });
        std::string what = c.font ? c.font->family : "<none>";
        ASSERT_TRUE(font) << what;
        EXPECT_FLOAT_EQ(font->size(), c.size) << what;
        EXPECT_EQ(testsupport::occurrences(log, warning), size_t(c.warnings)) << what << ": " << log;
        NSmartPtr<NFont> system = NFont::systemFontOfSize(c.size);
        // Comparing the equality with c.system checks both directions: a fallback must carry the
        // system font's name, and DejaVu Sans must not.
        EXPECT_EQ(testsupport::utf8(font->name()) == testsupport::utf8(system->name()), c.system) << what;
        // Back to the public type: the system font reads as "sans-serif".
        std::optional<vistra::Font> back = VistraTypesConverter::convertFont(font);
        ASSERT_TRUE(back);
        // c.font is read only when c.system is false, so the case without a font never
        // dereferences its empty optional.
        EXPECT_EQ(back->family, c.system ? "sans-serif" : c.font->family);
        EXPECT_FLOAT_EQ(back->size, c.size);
    }
}

TEST(Conversion, HalfTransparentPngPixelsKeepTheirAlphaThroughACoreBitmapAndBack)
{
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("half.png");
    // A 3 x 2 image written by Python's zlib: opaque, half and nearly
    // transparent pixels in several colours.
    testsupport::runPython(R"(
import struct, sys, zlib
rows = [[(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 64)],
        [(200, 100, 50, 200), (10, 20, 30, 0), (255, 255, 255, 128)]]
raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rows)
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 3, 2, 8, 6, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.stdin.readline().strip(), 'wb').write(png)
)",
                           path + "\n");
    testsupport::PngImage reference;
    ASSERT_TRUE(testsupport::readPNG(path, reference));
    const int width = int(reference.width), height = int(reference.height);

    // The second argument is the scale: three pixels at scale 2 are 1.5 points wide, while width
    // and height stay in pixels.
    std::optional<vistra::Image> image = vistra::Image::fromFile(path, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, width);
    EXPECT_EQ(image->height, height);
    EXPECT_FLOAT_EQ(image->pointWidth(), 1.5f);
    NSmartPtr<NBitmap> bitmap = VistraTypesConverter::convertImage(image);
    ASSERT_TRUE(bitmap);
    std::optional<vistra::Image> back = VistraTypesConverter::convertImage(bitmap);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, width);
    ASSERT_EQ(back->height, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* expected = reference.at(unsigned(x), unsigned(y));
            vistra::Image::Pixel got = back->straightPixel(x, y);
            EXPECT_EQ(got.a, expected[3]) << x << "," << y;
            // With alpha 0 the premultiplied colour is 0 whatever it was before, so the 10, 20, 30
            // of the transparent pixel cannot be recovered. Only its alpha is compared.
            if (expected[3] == 0)
                continue;
            // Premultiplied storage rounds a colour of alpha a to 255 / a steps.
            int tolerance = 1 + 255 / expected[3];
            // With integer division, alpha 64 allows a difference of 1 + 3 = 4, and alphas 128,
            // 200 and 255 allow 2.
            EXPECT_NEAR(got.r, expected[0], tolerance) << x << "," << y;
            EXPECT_NEAR(got.g, expected[1], tolerance) << x << "," << y;
            EXPECT_NEAR(got.b, expected[2], tolerance) << x << "," << y;
        }
    }
}

TEST(Conversion, StraightImagesArePremultipliedOnTheWayIntoTheCore)
{
    vistra::Image image;
    image.width = 1;
    image.height = 1;
    // One straight pixel in the order red, green, blue, alpha. Each colour is scaled by 128 / 255:
    // 200 becomes 100.4, 100 becomes 50.2 and 50 becomes 25.1, stored as 100, 50 and 25. Alpha
    // itself is not scaled.
    image.pixels = {200, 100, 50, 128};
    NSmartPtr<NBitmap> bitmap = VistraTypesConverter::convertImage(image);
    ASSERT_TRUE(bitmap);
    bitmap->lock();
    const uint8_t* p = static_cast<const uint8_t*>(bitmap->row(0));
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[3], 128);
    bitmap->unlock();
    // Marked as premultiplied, the same bytes must pass unchanged. Red stays 200 although it
    // exceeds the alpha of 128, so the values are neither scaled a second time nor clamped to
    // alpha.
    image.premultiplied = true;
    bitmap = VistraTypesConverter::convertImage(image);
    bitmap->lock();
    EXPECT_EQ(static_cast<const uint8_t*>(bitmap->row(0))[0], 200);
    bitmap->unlock();
    EXPECT_FALSE(VistraTypesConverter::convertImage(std::optional<vistra::Image>()));
    EXPECT_FALSE(VistraTypesConverter::convertImage(static_cast<NBitmap*>(nullptr)));
}

TEST(Conversion, MarginsInterpolatorsAndValueCodes)
{
    // The arguments run left, right, bottom, top. Four different values make any swapped pair show
    // up.
    vistra::VistraMargin margin = vistra::VistraMarginMake(1, 2, 3, 4);
    EXPECT_EQ(margin.left, 1);
    EXPECT_EQ(margin.right, 2);
    EXPECT_EQ(margin.bottom, 3);
    EXPECT_EQ(margin.top, 4);
    // Through the core chart's four doubles and back.
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    chart->setMargin(margin);
    EXPECT_EQ(ground.grafon->chartSettingsMargin().bottom, 3.0);
    EXPECT_EQ(chart->margin(), margin);

    auto bezier = vistra::VistraBezierInterpolator::create(0.25f);
    NInterpolator converted = VistraTypesConverter::convertInterpolator(bezier.get());
    EXPECT_EQ(converted.kind, uint32_t(NInterpolatorKindBezier));
    EXPECT_FLOAT_EQ(converted.floatParameter(), 0.25f);
    conversiontests::BezierSubclass subclass;
    auto linearOne = vistra::VistraLinearInterpolator::create();
    // A subclass of the Bezier type, a real linear interpolator and no interpolator at all share
    // one expected result: linear with parameter 1. The casts give the list a single element type.
    for (const vistra::VistraInterpolator* other : {static_cast<const vistra::VistraInterpolator*>(&subclass),
                                                    static_cast<const vistra::VistraInterpolator*>(linearOne.get()),
                                                    static_cast<const vistra::VistraInterpolator*>(nullptr)}) {
        NInterpolator linear = VistraTypesConverter::convertInterpolator(other);
        EXPECT_EQ(linear.kind, uint32_t(NInterpolatorKindLinear));
        EXPECT_FLOAT_EQ(linear.floatParameter(), 1.0f);
    }

    // The flag is matched as a whole value, not bit by bit: 3 contains the bit of 2, yet gives 0
    // and not 1. Values without a code of their own, such as 0 and 1, give 0 as well.
    const std::pair<uint32_t, uint32_t> codes[] = {{2, 1},    {4, 2}, {4096, 3}, {8192, 4}, {1024, 5},
                                                   {2048, 6}, {1, 0}, {0, 0},    {3, 0}};
    for (auto [flag, code] : codes)
        EXPECT_EQ(VistraTypesConverter::convertChartValue(flag), code) << flag;
}
