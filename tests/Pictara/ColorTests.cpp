/*
 * Checks NColor and the pixel structs: packing into 32 bits, parsing and writing hex strings,
 * conversion to and from floats and HSV, and weighted mixing. Expected values are written out by
 * hand, computed by a formula in the test, or taken from Python's colorsys. Colours are mostly
 * compared through hasChannels, which unpacks the packed value and prints both sides on a
 * mismatch. Conversions from float to byte truncate, and many of the expected numbers depend on
 * that.
 */
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "NColor.h"
#include "NString.h"
#include "TestSupport.h"

using testsupport::utf8;

namespace {

// Ints rather than bytes, because a stream would print uint8_t values as characters.
struct Channels {
    int r, g, b, a;
};

// Red sits in the lowest byte and alpha in the highest: 0x04030201 gives r 1, g 2, b 3, a 4. The
// shift by 24 needs no mask, as the value is unsigned and 32 bits wide.
Channels channelsOf(NColor* color)
{
    uint32_t v = color->rgba();
    return Channels{int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)};
}

::testing::AssertionResult hasChannels(NColor* color, Channels expected)
{
    // colorWithHexString can return null, and this turns that into a failed check instead of a
    // crash in channelsOf.
    if (!color)
        return ::testing::AssertionFailure() << "null colour";
    Channels c = channelsOf(color);
    if (c.r == expected.r && c.g == expected.g && c.b == expected.b && c.a == expected.a)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ") is not ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a
                                         << ")";
}

NSmartPtr<NColor> hex(const char* text) { return NColor::colorWithHexString(NString::stringWithUTF8String(text)); }

} // namespace

// Pins the layout of the packed value, which the other tests in this file rely on through
// channelsOf.
TEST(Color, PackingAndFactories)
{
    NSmartPtr<NColor> color = NColor::colorWithRGBA(1, 2, 3, 4);
    EXPECT_EQ(color->rgba(), 0x04030201u);
    // The packed value's memory is an NColorRGBA32.
    NColorRGBA32 bytes = color->rgba32();
    EXPECT_EQ(bytes, (NColorRGBA32{1, 2, 3, 4}));
    // 9 is red and lands in the low byte, 6 is alpha and lands in the high one.
    EXPECT_EQ(NColor::colorWithRGBA32(NColorRGBA32{9, 8, 7, 6})->rgba(), 0x06070809u);
    EXPECT_EQ(NColor::colorWithRGBAInt(0x80402010u)->rgba(), 0x80402010u);
    EXPECT_EQ(NColor::blackColor()->rgba(), 0xFF000000u);
    EXPECT_EQ(NColor::whiteColor()->rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(NColor::clearColor()->rgba(), 0u);
    // The constructor from four channels and the one from a packed value must agree on the byte
    // order.
    EXPECT_EQ(NColor(5, 6, 7, 8).rgba(), NColor(0x08070605u).rgba());
}

TEST(Color, FloatsBecomeBytesTruncatedAndClamped)
{
    // 0.5 × 255 = 127.5 becomes 127: the fraction is dropped, not rounded.
    EXPECT_TRUE(hasChannels(NColor::colorWithRGBAFloat(1, 0.5f, 0, 1), {255, 127, 0, 255}));
    // Out-of-range values clamp instead of wrapping around (1.5 would wrap
    // to 126 and -0.1 to 231).
    EXPECT_TRUE(hasChannels(NColor::colorWithRGBAFloat(1.5f, -0.1f, 2.0f, -5.0f), {255, 0, 255, 0}));
    // NaN becomes 0. The others are 254.745, 1.02 and 63.75 before truncation.
    EXPECT_TRUE(hasChannels(NColor::colorWithRGBAFloat(NAN, 0.999f, 0.004f, 0.25f), {0, 254, 1, 63}));
}

// Parsing never rejects a non-null string: it keeps what it has read up to the first character
// that isn't a hex digit and uses defaults for the rest.
TEST(Color, HexStrings)
{
    struct Case {
        const char* text;
        Channels expected;
    };
    // Digits fill red, green, blue and alpha two at a time, starting from opaque black, and the
    // leading # is optional. A lone last digit is the high half of its byte: "12345" ends in 0x50,
    // and "#FFF" is 255, 240, 0 and not the CSS shorthand for white. "#12G456" stops at the G,
    // "##12" at its second #, and digits after the eighth are ignored.
    const Case cases[] = {
        {"", {0, 0, 0, 255}},
        {"#", {0, 0, 0, 255}},
        {"#FF8000", {255, 128, 0, 255}},
        {"#00000000", {0, 0, 0, 0}},
        {"#ffffff80", {255, 255, 255, 128}},
        {"12345", {0x12, 0x34, 0x50, 255}},
        {"#12G456", {0x12, 0, 0, 255}},
        {"#FFF", {255, 240, 0, 255}},
        {"#1234567", {0x12, 0x34, 0x56, 0x70}},
        {"#123456789A", {0x12, 0x34, 0x56, 0x78}},
        {"#abcDEF", {0xAB, 0xCD, 0xEF, 255}},
        {"##12", {0, 0, 0, 255}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(hasChannels(hex(c.text), c.expected)) << '"' << c.text << '"';
    // A null string gives no colour, unlike the empty string, which gives opaque black.
    EXPECT_EQ(NColor::colorWithHexString(nullptr).get(), nullptr);

    NSmartPtr<NColor> parsed = hex("#ABCDEF");
    NSmartPtr<NString> text = parsed->hexValue();
    // The text is lower case and includes alpha even when opaque, so parsing it again gives an
    // equal colour.
    EXPECT_EQ(utf8(text), "#abcdefff");
    EXPECT_TRUE(parsed->isEqual(NColor::colorWithHexString(text)));
    // Small channels are padded to two digits: 10 is written 0a and 3 is written 03.
    EXPECT_EQ(utf8(NColor::colorWithRGBA(0, 10, 200, 3)->hexValue()), "#000ac803");
}

TEST(Color, DescriptionEqualityHashAndCopy)
{
    NSmartPtr<NColor> color = NColor::colorWithRGBA(10, 20, 30, 40);
    EXPECT_EQ(utf8(color->description()), "<NColor: 10 20 30 a:40>");
    NSmartPtr<NColor> same = NColor::colorWithRGBAInt(color->rgba());
    EXPECT_TRUE(color->isEqual(same));
    EXPECT_EQ(color->hash(), same->hash());
    // The hash is the packed value itself, so equal colours hash equal.
    EXPECT_EQ(color->hash(), uint64_t(color->rgba()));
    EXPECT_FALSE(color->isEqual(NColor::colorWithRGBA(10, 20, 30, 41)));
    // The string spells this very colour in hex (10 is 0a, 40 is 28), yet an object of another
    // class is never equal.
    EXPECT_FALSE(color->isEqual(NString::stringWithUTF8String("#0a141e28")));
    EXPECT_FALSE(color->isEqual(nullptr));

    NSmartPtr<NColor> copied = color->tCopy<NColor>();
    ASSERT_TRUE(copied);
    // The copy must be a separate object with the same value, since colours can be changed in
    // place by assignFloatComponentsHSVA.
    EXPECT_NE(copied.get(), color.get());
    EXPECT_TRUE(copied->isEqual(color));
    EXPECT_EQ(std::string(copied->className()), "NColor");
}

TEST(Color, FloatComponents)
{
    float c[4];
    NColor::colorWithRGBA(255, 51, 0, 102)->floatComponentsRGBA(c);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[1], 0.2f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 0.4f);
    NColor::colorWithRGBA(255, 51, 0, 102)->floatComponentsRGBAPremul(c);
    // Premultiplied channels are channel × alpha / 255², and 255² is 65025. Green gives 51 × 102 /
    // 65025 = 0.08, while alpha stays at 102 / 255 = 0.4.
    EXPECT_FLOAT_EQ(c[0], 255.0f * 102 / 65025);
    EXPECT_FLOAT_EQ(c[1], 51.0f * 102 / 65025);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    EXPECT_FLOAT_EQ(c[3], 0.4f);
}

// Hue, saturation and value agree with Python's colorsys for a spread of
// colours, including ties between channels, greys and black.
TEST(Color, HSVAgreesWithPython)
{
    const Channels colours[] = {{255, 0, 0, 255},    {0, 0, 255, 9},     {0, 255, 0, 255},  {128, 128, 128, 255},
                                {0, 0, 0, 0},        {10, 200, 30, 255}, {200, 10, 30, 1},  {30, 10, 200, 255},
                                {255, 255, 0, 255},  {0, 255, 255, 255}, {255, 0, 255, 77}, {1, 2, 3, 4},
                                {250, 100, 101, 255}};
    std::ostringstream input, ours;
    // Fixed notation with four decimals matches Python's %.4f, which lets the two outputs be
    // compared as plain text.
    ours.precision(4);
    ours << std::fixed;
    for (const Channels& k : colours) {
        input << k.r << ' ' << k.g << ' ' << k.b << '\n';
        float hsva[4];
        NColor::colorWithRGBA(uint8_t(k.r), uint8_t(k.g), uint8_t(k.b), uint8_t(k.a))->floatComponentsHSVA(hsva);
        // Alpha is checked here because colorsys knows nothing of it.
        EXPECT_FLOAT_EQ(hsva[3], float(k.a) / 255.0f);
        ours << hsva[0] << ' ' << hsva[1] << ' ' << hsva[2] << '\n';
    }
    // One Python process handles the whole list, one line per colour. colorsys returns hue from 0
    // to 1, so it is scaled to the degrees that NColor uses.
    std::string python = testsupport::runPython("import colorsys, sys\n"
                                                "for line in sys.stdin:\n"
                                                "    r, g, b = (int(v) / 255.0 for v in line.split())\n"
                                                "    h, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
                                                "    print('%.4f %.4f %.4f' % (h * 360.0, s, v))\n",
                                                input.str());
    EXPECT_EQ(ours.str(), python);
}

TEST(Color, AssignFromHSV)
{
    struct Case {
        float hsva[4];
        Channels expected;
    };
    // Hue is in degrees, the rest from 0 to 1. For hue 300 with s 0.5 and v 1 the chroma is 0.5
    // and m is 0.5, so green is 0.5 × 255, truncated to 127. For hue −30 with s 0.5, x is −0.25,
    // and red becomes 0.5 − 0.25 = 0.25, which gives 63.
    const Case cases[] = {
        {{0, 1, 1, 1}, {255, 0, 0, 255}},
        {{120, 1, 1, 0.5f}, {0, 255, 0, 127}},
        {{240, 1, 1, 1}, {0, 0, 255, 255}},
        {{300, 0.5f, 1, 1}, {255, 127, 255, 255}},
        // 360 and above: grey at m = v − s·v.
        {{360, 0.5f, 0.8f, 1}, {102, 102, 102, 255}},
        {{720, 1, 1, 1}, {0, 0, 0, 255}},
        // A negative hue takes the (x, chroma, 0) sector; x is negative
        // there, and the channel clamps to 0.
        {{-30, 1, 1, 1}, {0, 255, 0, 255}},
        {{-30, 0.5f, 1, 1}, {63, 255, 127, 255}},
    };
    for (const Case& c : cases) {
        // Starts from zero in every channel, so alpha has to be written as well for the check to
        // pass.
        NSmartPtr<NColor> color = NColor::clearColor();
        color->assignFloatComponentsHSVA(c.hsva);
        EXPECT_TRUE(hasChannels(color, c.expected)) << "hue " << c.hsva[0] << " s " << c.hsva[1];
    }

    // A round trip may come back one step lower because both ways truncate.
    NSmartPtr<NColor> color = NColor::colorWithRGBA(10, 200, 30, 255);
    float hsva[4];
    color->floatComponentsHSVA(hsva);
    color->assignFloatComponentsHSVA(hsva);
    // Red 10 comes back a hair below 10 after the float arithmetic and is cut to 9; the other
    // channels survive.
    EXPECT_TRUE(hasChannels(color, {9, 200, 30, 255}));
}

// The weight runs from 0 to 65536 inclusive, one more than 16 bits can hold, so that both ends
// return an input exactly.
TEST(Color, PixelMixing)
{
    NColorRGBA32 mixed;
    mixed.assignMix(NColorRGBA32{0, 0, 0, 0}, NColorRGBA32{255, 255, 255, 255}, 32768);
    EXPECT_EQ(mixed, (NColorRGBA32{127, 127, 127, 127}));
    const NColorRGBA32 a{10, 20, 30, 40}, b{250, 5, 128, 255};
    mixed.assignMix(a, b, 0);
    EXPECT_EQ(mixed, a);
    mixed.assignMix(a, b, 65536);
    EXPECT_EQ(mixed, b);
    // Every channel is (a·(65536 − w) + b·w) >> 16.
    for (uint32_t w : {1u, 4097u, 30000u, 65535u}) {
        mixed.assignMix(a, b, w);
        // With w = 30000, red is (10 × 35536 + 250 × 30000) >> 16 = 119. The largest sum, 255 ×
        // 65536, still fits in 32 bits.
        auto channel = [w](uint32_t first, uint32_t second) {
            return uint8_t((first * (65536 - w) + second * w) >> 16);
        };
        const NColorRGBA32 expected{channel(10, 250), channel(20, 5), channel(30, 128), channel(40, 255)};
        EXPECT_EQ(mixed, expected) << w;
    }

    // RGB565 widens by replication before mixing: 31 is 255, 63 is 255.
    NColorRGB565 m565;
    m565.assignMix(NColorRGB565{0x0000}, NColorRGB565{0xFFFF}, 32768);
    // Mixing takes place at 8 bits: 127.5 is cut to 127, then narrowed to 15 for red and blue and
    // to 31 for green.
    EXPECT_EQ(m565.value, (127 >> 3) << 11 | (127 >> 2) << 5 | (127 >> 3));
    m565.assignMix(NColorRGB565{0xF800}, NColorRGB565{0x001F}, 65536);
    EXPECT_EQ(m565.value, 0x001F);
    // RGB555 widens without replication: 31 is 248; bit 15 stays clear.
    NColorRGB555 m555;
    m555.assignMix(NColorRGB555{0x0000}, NColorRGB555{0x7FFF}, 32768);
    // Half of 248 is 124, which narrows to 15.
    EXPECT_EQ(m555.value, (124 >> 3) << 10 | (124 >> 3) << 5 | (124 >> 3));
    // Mixing a colour with itself must return it at any weight, so widening and narrowing may not
    // lose a step.
    m555.assignMix(NColorRGB555{0x7FFF}, NColorRGB555{0x7FFF}, 1000);
    EXPECT_EQ(m555.value, 0x7FFF);
}
