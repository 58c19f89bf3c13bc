// Brushes: colour arithmetic (checked against Python's colorsys), what
// they paint into a drawing bitmap read back pixel by pixel, copies, and
// their settings dictionaries (checked through Python's plistlib).
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "NBitmapCanvas.h"
#include "NData.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NPropertyList.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWPixels.h"
#include "NWPlistListing.h"
#include "NWTestSupport.h"
#include "NWTextureBrush.h"
#include "PinnedFonts.h"
#include "TestSupport.h"

using nwtest::describe;
using nwtest::Pixel;
using nwtest::pixelAt;
using testsupport::str;

namespace brushtests {

NSmartPtr<NColor> rgba(int r, int g, int b, int a) { return NColor::colorWithRGBA(r, g, b, a); }

// A null colour becomes the text "null", so a missing colour fails a comparison with a readable
// message. Otherwise the text is red, green, blue, then alpha: 200, 100, 50, 255 gives
// "#c86432ff".
std::string hexOf(NColor* color) { return color ? testsupport::utf8(color->hexValue()) : "null"; }

// The hue is the first of the four components and is in degrees, not a 0 to 1 fraction; the checks
// below compare it with 90 and 270.
float hueOf(NColor* color)
{
    float hsva[4];
    color->floatComponentsHSVA(hsva);
    return hsva[0];
}

// The brush must already have a stop list, because gradientStops() is null on a linear gradient
// brush that was given no stops. The result is a plain pointer that holds no reference, so keep
// the brush alive while using it.
NWGradientStop* stopAt(NWGradientBrush* brush, uint64_t index)
{
    return NQueryClass<NWGradientStop>(brush->gradientStops()->objectAtIndexNR(index));
}

// The colours obtainStops hands to the canvas, as hex.
std::vector<std::string> obtainedColors(NWGradientBrush* brush)
{
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    NTArray<float> offsets;
    // obtainStops fills two parallel arrays, with entry i of one belonging to entry i of the
    // other. Since the counts are compared here, each test that goes through this helper also
    // checks that the arrays stay in step.
    brush->obtainStops(colors.get(), offsets);
    EXPECT_EQ(colors->count(), offsets.count());
    std::vector<std::string> result;
    for (uint64_t i = 0; i < colors->count(); ++i)
        result.push_back(hexOf(NQueryClass<NColor>(colors->objectAtIndexNR(i))));
    return result;
}

// Starts from an empty dictionary, so a key that a test finds absent is one the brush did not
// write.
NSmartPtr<NMutableDictionary> dictOf(NWBrush* brush)
{
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    brush->serializeToDict(dict.get());
    return dict;
}

} // namespace brushtests

using namespace brushtests;

// Each row changes a fresh brush and compares the resulting colour as hex. The rest covers what a
// hex string can't show: the opacity read back, the hue, and brushes with no colour.
TEST(Brush, SolidColourArithmetic)
{
    // Components are cut to whole bytes after clamping. Opacity 0.5 gives 127.5, kept as 127 or
    // 7f. Scaling 200, 100, 50 by 2, 1, 0 gives 400, 100, 0, which becomes ff, 64, 00. A factor of
    // -1 ends at 0 and 30 times 100 ends at ff, while alpha 40 stays 28. A NaN opacity ends as
    // alpha 0.
    struct Case {
        const char* name;
        NSmartPtr<NColor> color;
        std::function<void(NWBrush*)> change;
        const char* expected;
    } cases[] = {
        {"opacity 0.5", rgba(255, 0, 0, 255), [](NWBrush* b) { b->setOpacity(0.5); }, "#ff00007f"},
        {"opacity 1.5 clamps", rgba(255, 0, 0, 255), [](NWBrush* b) { b->setOpacity(1.5); }, "#ff0000ff"},
        {"opacity -0.5 clamps", rgba(255, 0, 0, 255), [](NWBrush* b) { b->setOpacity(-0.5); }, "#ff000000"},
        {"opacity NaN", rgba(255, 0, 0, 255), [](NWBrush* b) { b->setOpacity(std::nan("")); }, "#ff000000"},
        {"scale 2 1 0", rgba(200, 100, 50, 255), [](NWBrush* b) { b->scaleColor(2, 1, 0); }, "#ff6400ff"},
        {"scale keeps alpha", rgba(10, 20, 30, 40), [](NWBrush* b) { b->scaleColor(-1, 0.5, 100); }, "#000aff28"},
        {"HSV value 0", rgba(200, 100, 50, 99), [](NWBrush* b) { b->scaleColorHSV(1, 1, 0); }, "#00000063"},
        {"HSV saturation 0", rgba(255, 0, 0, 255), [](NWBrush* b) { b->scaleColorHSV(1, 0, 1); }, "#ffffffff"},
    };
    for (const Case& c : cases) {
        NSmartPtr<NWSolidColorBrush> brush = NWSolidColorBrush::solidColorBrush(c.color.get());
        c.change(brush.get());
        EXPECT_EQ(hexOf(brush->color()), c.expected) << c.name;
    }

    NSmartPtr<NWSolidColorBrush> red = NWSolidColorBrush::solidColorBrush(rgba(255, 0, 0, 255).get());
    red->setOpacity(0.5);
    // A brush with a colour answers from that colour's 8-bit alpha, so 0.5 reads back as 127/255,
    // about 0.498.
    EXPECT_DOUBLE_EQ(red->opacity(), 127.0 / 255.0);

    // Hue 90 (yellow-green) scaled by -1 comes out at 270.
    NSmartPtr<NColor> hue90 = NColor::colorWithRGBA(128, 255, 0, 255);
    // Checks the starting point first, since bytes can't hold hue 90 exactly: 128, 255, 0 is about
    // 89.88. Scaled by -1 and wrapped into 0 to 360 that is about 270.12, still inside the 0.5
    // tolerance.
    ASSERT_NEAR(hueOf(hue90.get()), 90, 0.5);
    NSmartPtr<NWSolidColorBrush> brush = NWSolidColorBrush::solidColorBrush(hue90.get());
    brush->scaleColorHSV(-1, 1, 1);
    EXPECT_NEAR(hueOf(brush->color()), 270, 0.5) << hexOf(brush->color());

    // Without a colour nothing is scaled and the opacity field answers.
    NSmartPtr<NWSolidColorBrush> none = NWSolidColorBrush::solidColorBrush(nullptr);
    none->scaleColor(2, 2, 2);
    none->scaleColorHSV(2, 2, 2);
    none->setOpacity(0.25);
    EXPECT_EQ(none->color(), nullptr);
    EXPECT_DOUBLE_EQ(none->opacity(), 0.25);
    // Calling the factory with no argument differs from passing null: it gives opaque white
    // instead of no colour.
    EXPECT_EQ(hexOf(NWSolidColorBrush::solidColorBrush()->color()), "#ffffffff");
}

// The stops' own alphas are 0, 255 and 10, yet obtainStops gives all three the alpha of the brush
// opacity. A result that multiplied the two alphas would fail on the first and last stop.
TEST(Brush, GradientPaintsEveryStopAtTheBrushOpacity)
{
    NSmartPtr<NWLinearGradientBrush> brush =
        nwtest::gradient({{rgba(255, 0, 0, 0), 0}, {rgba(0, 0, 255, 255), 0.5}, {rgba(0, 255, 0, 10), 1}});
    EXPECT_EQ(obtainedColors(brush.get()), (std::vector<std::string>{"#ff0000ff", "#0000ffff", "#00ff00ff"}));
    brush->setOpacity(0.5);
    EXPECT_EQ(obtainedColors(brush.get()), (std::vector<std::string>{"#ff00007f", "#0000ff7f", "#00ff007f"}));
    brush->setOpacity(1.5);
    EXPECT_EQ(obtainedColors(brush.get()), (std::vector<std::string>{"#ff0000ff", "#0000ffff", "#00ff00ff"}))
        << "an opacity above 1 clamps to opaque";
    brush->setOpacity(-1);
    // An opacity of -1 clamps to 0, which leaves the red, green and blue of each stop intact and
    // only the alpha at 00.
    EXPECT_EQ(obtainedColors(brush.get()), (std::vector<std::string>{"#ff000000", "#0000ff00", "#00ff0000"}));

    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    NTArray<float> offsets;
    // Calls obtainStops directly because obtainedColors drops the offsets. The exact comparison
    // works since 0.5 has an exact float form.
    brush->obtainStops(colors.get(), offsets);
    ASSERT_EQ(offsets.count(), 3u);
    EXPECT_EQ(offsets[1], 0.5f);

    // Scaling reaches every stop with a colour.
    brush->scaleColor(0.5, 1, 1);
    // Red 255 times 0.5 is 127.5, cut to 7f. The alpha 00 is the stop's own and is not scaled.
    EXPECT_EQ(hexOf(stopAt(brush.get(), 0)->color()), "#7f000000");
    brush->scaleColorHSV(1, 1, 0);
    // Value 0 turns the blue stop black. Its alpha is still ff although the brush opacity was last
    // set to -1, so the opacity is applied when stops are obtained and is not written into the
    // stops.
    EXPECT_EQ(hexOf(stopAt(brush.get(), 1)->color()), "#000000ff");

    // No stops: nothing obtained, nothing scaled.
    NSmartPtr<NWLinearGradientBrush> empty = NWLinearGradientBrush::linearGradientBrush();
    // This brush has no stop list at all, so scaling has to cope with the list being absent.
    empty->scaleColor(2, 2, 2);
    EXPECT_TRUE(obtainedColors(empty.get()).empty());
}

// Two brushes and a gradient are built from one colour object. Changing a brush has to give it a
// colour of its own; altering the object in place would also recolour everything else that holds
// it.
TEST(Brush, ChangingABrushLeavesTheColourItWasGivenAlone)
{
    struct Case {
        const char* name;
        std::function<void(NWBrush*)> change;
    } cases[] = {
        {"setOpacity", [](NWBrush* b) { b->setOpacity(0.25); }},
        {"scaleColor", [](NWBrush* b) { b->scaleColor(0.5, 0.5, 0.5); }},
        {"scaleColorHSV", [](NWBrush* b) { b->scaleColorHSV(2, 0.5, 0.5); }},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a change that leaked into the colour would be reported under
        // its own name and not spoil the next case.
        NSmartPtr<NColor> shared = rgba(200, 100, 50, 255);
        NSmartPtr<NWSolidColorBrush> solid = NWSolidColorBrush::solidColorBrush(shared.get());
        NSmartPtr<NWSolidColorBrush> other = NWSolidColorBrush::solidColorBrush(shared.get());
        c.change(solid.get());
        EXPECT_EQ(hexOf(shared.get()), "#c86432ff") << c.name;
        EXPECT_EQ(hexOf(other->color()), "#c86432ff") << c.name;
        // Shows that the change took effect. Without this, a setter that did nothing would pass
        // the two checks above.
        EXPECT_NE(hexOf(solid->color()), "#c86432ff") << c.name;

        // The same object serves both stops, so scaling in place would also hit it twice.
        NSmartPtr<NWLinearGradientBrush> linear = nwtest::gradient({{shared, 0}, {shared, 1}});
        c.change(linear.get());
        EXPECT_EQ(hexOf(shared.get()), "#c86432ff") << c.name << " (gradient)";
    }
}

// What a copy carries depends on the kind of brush. The solid copy drops the shading model and the
// gradient copy goes back to opacity 1, while the texture copy keeps both its opacity and its
// shading model.
TEST(Brush, CopiesAreIndependent)
{
    NSmartPtr<NColor> red = rgba(255, 0, 0, 255);
    NSmartPtr<NWSolidColorBrush> solid = NWSolidColorBrush::solidColorBrush(red.get());
    // Set to a value other than 0 so that the 0 expected from the copy below shows that the model
    // was not carried over.
    solid->setShadingModel(1);
    NSmartPtr<NWSolidColorBrush> solidCopy = solid->tCopy<NWSolidColorBrush>();
    ASSERT_TRUE(solidCopy);
    // Compares pointers, since equal hex text alone could not tell a new colour from a shared one.
    EXPECT_NE(solidCopy->color(), red.get());
    EXPECT_EQ(hexOf(solidCopy->color()), "#ff0000ff");
    EXPECT_EQ(solidCopy->shadingModel(), 0);

    NSmartPtr<NWLinearGradientBrush> linear = nwtest::gradient({{red, 0}, {rgba(0, 0, 255, 255), 1}});
    // These fractions have exact binary forms, so the copy's points can be compared with plain
    // equality.
    linear->setStartPoint(NPoint{0.25, 0.5});
    linear->setEndPoint(NPoint{1, 0.75});
    linear->setOpacity(0.5);
    NSmartPtr<NWLinearGradientBrush> linearCopy = linear->tCopy<NWLinearGradientBrush>();
    ASSERT_TRUE(linearCopy);
    ASSERT_EQ(linearCopy->gradientStops()->count(), 2u);
    EXPECT_NE(linearCopy->gradientStops(), linear->gradientStops());
    // The stops themselves must be new objects. A new array holding the same stops would pass the
    // check above but still tie the two brushes together.
    EXPECT_NE(stopAt(linearCopy.get(), 0), stopAt(linear.get(), 0));
    EXPECT_EQ(stopAt(linearCopy.get(), 1)->offset(), 1.0);
    EXPECT_EQ(linearCopy->startPoint().x, 0.25);
    EXPECT_EQ(linearCopy->endPoint().y, 0.75);
    EXPECT_EQ(linearCopy->opacity(), 1.0);
    // Blackening the copy shows that the separation reaches down to the colours: the source's
    // first stop stays red. The copy's alpha stays ff because scaling leaves alpha alone.
    linearCopy->scaleColor(0, 0, 0);
    EXPECT_EQ(hexOf(stopAt(linear.get(), 0)->color()), "#ff0000ff");
    EXPECT_EQ(hexOf(stopAt(linearCopy.get(), 0)->color()), "#000000ff");

    // The texture brush copies its bitmap (shared), background and placement.
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    NSmartPtr<NWTextureBrush> texture =
        NWTextureBrush::textureBrush(bitmap.get(), rgba(1, 2, 3, 4).get(), NWTexturePositionFit);
    texture->setOpacity(0.5);
    texture->setShadingModel(1);
    NSmartPtr<NWTextureBrush> textureCopy = texture->tCopy<NWTextureBrush>();
    ASSERT_TRUE(textureCopy);
    EXPECT_NE(textureCopy.get(), texture.get());
    EXPECT_EQ(textureCopy->bitmap(), bitmap.get());
    EXPECT_EQ(hexOf(textureCopy->backgroundColor()), "#01020304");
    EXPECT_EQ(textureCopy->position(), NWTexturePositionFit);
    EXPECT_EQ(textureCopy->opacity(), 0.5);
    EXPECT_EQ(textureCopy->shadingModel(), 1);
}

// Runs 300 random colours and factors through scaleColorHSV, sends the same inputs to Python in
// one batch and compares the answers line by line, so the order of lines is what pairs them up.
TEST(Brush, HsvScalingAgreesWithPythonColorsys)
{
    // The fixed seed makes each run use the same engine output, so a failing line number can be
    // reproduced.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    // Negative factors make the hue wrap below 0, and factors beyond 1 in either direction can
    // carry it past 360. The range up to 1.5 for saturation and value also reaches the clamp at 1.
    std::uniform_real_distribution<float> hueFactor(-2.0f, 2.0f);
    std::uniform_real_distribution<float> factor(0.0f, 1.5f);
    std::ostringstream input;
    std::vector<std::array<int, 4>> ours;
    for (int i = 0; i < 300; ++i) {
        int r = byte(random), g = byte(random), b = byte(random), a = byte(random);
        float h = hueFactor(random), s = factor(random), v = factor(random);
        NSmartPtr<NWSolidColorBrush> brush = NWSolidColorBrush::solidColorBrush(rgba(r, g, b, a).get());
        brush->scaleColorHSV(h, s, v);
        uint32_t value = brush->color()->rgba();
        // The packed value holds red in the lowest byte and alpha in the highest, so the shifts
        // unpack it as r, g, b, a, the order in which Python prints its answer.
        ours.push_back({int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF), int(value >> 24)});
        char line[160];
        // Nine significant digits are enough to bring a float back exactly, so Python works with
        // the same factors as the brush.
        snprintf(line, sizeof line, "%d %d %d %d %.9g %.9g %.9g\n", r, g, b, a, h, s, v);
        input << line;
    }
    // math.fmod keeps the sign of its first operand, which is why 360 is added to a negative hue.
    // int() cuts the fraction off, matching the brush, which turns 127.5 into 127.
    std::string output = testsupport::runPython(R"(
import colorsys, math, sys
for line in sys.stdin:
    r, g, b, a, h, s, v = line.split()
    hue, sat, val = colorsys.rgb_to_hsv(int(r) / 255, int(g) / 255, int(b) / 255)
    hue = math.fmod(hue * 360 * float(h), 360)
    if hue < 0: hue += 360
    sat = min(max(sat * float(s), 0), 1)
    val = min(max(val * float(v), 0), 1)
    out = colorsys.hsv_to_rgb(hue / 360, sat, val)
    print(*(int(c * 255) for c in out), a)
)",
                                                input.str());
    std::istringstream lines(output);
    for (size_t i = 0; i < ours.size(); ++i) {
        int r, g, b, a;
        // Stops at the first line that can't be read, for example when the script printed too
        // little, as the numbers would be unset from there on.
        ASSERT_TRUE(lines >> r >> g >> b >> a) << "line " << i;
        // One step of difference is allowed because a tiny rounding difference just around a whole
        // number changes the truncated byte. Alpha is passed through without arithmetic and has to
        // match exactly.
        EXPECT_NEAR(ours[i][0], r, 1) << "line " << i;
        EXPECT_NEAR(ours[i][1], g, 1) << "line " << i;
        EXPECT_NEAR(ours[i][2], b, 1) << "line " << i;
        EXPECT_EQ(ours[i][3], a) << "line " << i;
    }
}

TEST(Brush, PaintsIntoADrawingBitmap)
{
    // A solid rounded rectangle of radius 10: the corners stay clear.
    NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(60, 40);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
    NWSolidColorBrush::solidColorBrush(rgba(0, 128, 255, 255).get())
        ->fillRoundedRect(NRect{NPoint{0, 0}, NSize{60, 40}}, 10, canvas.get());
    // The centre of a corner pixel is 9.5 away from the arc's centre in both directions, about
    // 13.4 in all. That is well beyond the radius of 10, so not even smoothing at the edge should
    // touch it.
    for (auto [x, y] : {std::pair{0, 0}, {59, 0}, {0, 39}, {59, 39}})
        EXPECT_EQ(pixelAt(bitmap.get(), x, y).a, 0) << x << "," << y;
    Pixel centre = pixelAt(bitmap.get(), 30, 20);
    EXPECT_EQ(describe(centre), "(0,128,255,255)");

    // A linear gradient from red to blue across 100 pixels.
    NSmartPtr<NBitmap> strip = nwtest::drawingBitmap(100, 4);
    NSmartPtr<NBitmapCanvas> stripCanvas = NBitmapCanvas::canvasWithBitmap(strip.get());
    NSmartPtr<NWLinearGradientBrush> linear =
        NWLinearGradientBrush::linearGradientBrush(rgba(255, 0, 0, 255).get(), rgba(0, 0, 255, 255).get());
    // A new linear gradient brush ends at x 0, y 1 and so runs along the height. Moving the end to
    // x 1, y 0 makes it run along the 100 pixels of width; the points are fractions of the filled
    // rectangle.
    linear->setEndPoint(NPoint{1, 0});
    linear->fillRoundedRect(NRect{NPoint{0, 0}, NSize{100, 4}}, 0, stripCanvas.get());
    // Pixel 50 has its centre at 50.5 of 100, so red should be near 126 and blue near 129; the
    // tolerance of 3 around 127 takes in both. The end pixels are half a pixel inside the
    // rectangle, hence the limits of 250 and 5 instead of 255 and 0.
    Pixel left = pixelAt(strip.get(), 0, 2), middle = pixelAt(strip.get(), 50, 2), right = pixelAt(strip.get(), 99, 2);
    EXPECT_GE(left.r, 250) << describe(left);
    EXPECT_LE(left.b, 5) << describe(left);
    EXPECT_GE(right.b, 250) << describe(right);
    EXPECT_LE(right.r, 5) << describe(right);
    EXPECT_NEAR(middle.r, 127, 3) << describe(middle);
    EXPECT_EQ(middle.g, 0) << describe(middle);
    EXPECT_NEAR(middle.b, 127, 3) << describe(middle);
    EXPECT_EQ(middle.a, 255) << describe(middle);

    // At opacity 0.5 the stops paint at alpha 127 whatever their own alpha.
    NSmartPtr<NBitmap> faded = nwtest::drawingBitmap(20, 4);
    NSmartPtr<NBitmapCanvas> fadedCanvas = NBitmapCanvas::canvasWithBitmap(faded.get());
    // The stops differ only in alpha, 0 and 255. If those alphas counted, the three samples below
    // would rise from left to right instead of staying level.
    NSmartPtr<NWLinearGradientBrush> halfway = nwtest::gradient({{rgba(0, 255, 0, 0), 0}, {rgba(0, 255, 0, 255), 1}});
    halfway->setOpacity(0.5);
    halfway->fillRoundedRect(NRect{NPoint{0, 0}, NSize{20, 4}}, 0, fadedCanvas.get());
    for (int x : {0, 10, 19})
        EXPECT_NEAR(pixelAt(faded.get(), x, 2).a, 127, 1) << x;

    // A texture brush paints nothing through either operation.
    NSmartPtr<NBitmap> untouched = nwtest::drawingBitmap(20, 20);
    NSmartPtr<NBitmapCanvas> untouchedCanvas = NBitmapCanvas::canvasWithBitmap(untouched.get());
    NSmartPtr<NBitmap> texture = nwtest::drawingBitmap(4, 4);
    // Filled with opaque white so that if the texture were painted anywhere it would leave ink to
    // count.
    NBitmapCanvas::canvasWithBitmap(texture.get())->clearWithColor(rgba(255, 255, 255, 255).get());
    NSmartPtr<NWTextureBrush> textureBrush = NWTextureBrush::textureBrush(texture.get());
    // fillCanvas takes no rectangle, so the canvas is given a path first; otherwise there would be
    // nothing to fill and the check would prove little.
    untouchedCanvas->pathAddRect(NRect{NPoint{0, 0}, NSize{20, 20}});
    textureBrush->fillCanvas(untouchedCanvas.get());
    textureBrush->fillRoundedRect(NRect{NPoint{0, 0}, NSize{20, 20}}, 2, untouchedCanvas.get());
    EXPECT_EQ(nwtest::inkedPixels(untouched.get(), 0, 0, 20, 20), 0);
}

// Writes brushes to dictionaries and reads them back, with most attention to missing keys: a
// missing point leaves the point alone, while a missing texture position resets it.
TEST(Brush, SettingsDictionaries)
{
    NSmartPtr<NMutableDictionary> solid = dictOf(NWSolidColorBrush::solidColorBrush(rgba(255, 0, 0, 255).get()).get());
    EXPECT_EQ(testsupport::utf8(solid->objectForKey<NString>(NSTR("type")).get()), "solidColorBrush");
    ASSERT_TRUE(solid->objectForKey<NNumber>(NSTR("color")));
    // This number reads the same from either end, so it doesn't show the byte order. The blue stop
    // and the texture background in the plistlib test below do.
    EXPECT_EQ(solid->objectForKey<NNumber>(NSTR("color"))->uint64Value(), 0xFF0000FFu);
    EXPECT_EQ(solid->objectForKey<NNumber>(NSTR("opacity"))->doubleValue(), 1.0);
    EXPECT_FALSE(dictOf(NWSolidColorBrush::solidColorBrush(nullptr).get())->objectForKey(NSTR("color")));

    // Reading a colour makes a new one.
    NSmartPtr<NWSolidColorBrush> read = NWSolidColorBrush::solidColorBrush(nullptr);
    read->deserializeFromDict(solid.get());
    EXPECT_EQ(hexOf(read->color()), "#ff0000ff");

    // No stops: no "gradientStops"; a point needs both its keys.
    NSmartPtr<NWLinearGradientBrush> linear = NWLinearGradientBrush::linearGradientBrush();
    NSmartPtr<NMutableDictionary> linearDict = dictOf(linear.get());
    EXPECT_EQ(testsupport::utf8(linearDict->objectForKey<NString>(NSTR("type")).get()), "linearGradientBrush");
    EXPECT_FALSE(linearDict->objectForKey(NSTR("gradientStops")));
    NSmartPtr<NMutableDictionary> partial = NMutableDictionary::mutableDictionary();
    // Only the x of the start point is given, so 0.7 must be ignored and the start stays at 0. The
    // end point has both keys and is taken.
    partial->setObjectForKey(NNumber::numberWithDouble(0.7).get(), NSTR("startPoint.x"));
    partial->setObjectForKey(NNumber::numberWithDouble(0.1).get(), NSTR("endPoint.x"));
    partial->setObjectForKey(NNumber::numberWithDouble(0.3).get(), NSTR("endPoint.y"));
    linear->deserializeFromDict(partial.get());
    EXPECT_EQ(linear->startPoint().x, 0.0);
    // Reading narrows the coordinate to a float, so 0.1 comes back as the nearest float widened
    // again, which is not equal to the double 0.1.
    EXPECT_EQ(linear->endPoint().x, double(0.1f));
    EXPECT_EQ(linear->endPoint().y, double(0.3f));
    EXPECT_FALSE(linear->gradientStops());

    // Stops round-trip in order; an empty stop list replaces the stops.
    NSmartPtr<NWLinearGradientBrush> stops = nwtest::gradient({{rgba(1, 2, 3, 4), 0.25}, {nullptr, 0.75}});
    NSmartPtr<NWLinearGradientBrush> back = NWLinearGradientBrush::linearGradientBrush();
    back->deserializeFromDict(dictOf(stops.get()).get());
    ASSERT_TRUE(back->gradientStops());
    ASSERT_EQ(back->gradientStops()->count(), 2u);
    EXPECT_EQ(hexOf(stopAt(back.get(), 0)->color()), "#01020304");
    EXPECT_EQ(stopAt(back.get(), 0)->offset(), 0.25);
    EXPECT_EQ(stopAt(back.get(), 1)->color(), nullptr);
    EXPECT_EQ(stopAt(back.get(), 1)->offset(), 0.75);
    NSmartPtr<NMutableDictionary> noStops = NMutableDictionary::mutableDictionary();
    noStops->setObjectForKey(NMutableArray::mutableArray().get(), NSTR("gradientStops"));
    back->deserializeFromDict(noStops.get());
    // The list has to be present but empty, unlike the brush above, which read a dictionary
    // without the key and kept its null list.
    ASSERT_TRUE(back->gradientStops());
    EXPECT_EQ(back->gradientStops()->count(), 0u);

    // A texture brush read without "position" is at position 0.
    NSmartPtr<NWTextureBrush> texture = NWTextureBrush::textureBrush();
    NSmartPtr<NMutableDictionary> textureDict = dictOf(texture.get());
    // A new texture brush is written with position 2, so the 0 found after reading an empty
    // dictionary comes from the read and not from the default.
    EXPECT_EQ(textureDict->objectForKey<NNumber>(NSTR("position"))->intValue(), 2);
    EXPECT_FALSE(textureDict->objectForKey(NSTR("backgroundColor")));
    texture->deserializeFromDict(NMutableDictionary::mutableDictionary().get());
    EXPECT_EQ(texture->position(), NWTexturePositionNatural);
}

TEST(Brush, DictionariesReadByPythonPlistlib)
{
    NSmartPtr<NWSolidColorBrush> solid = NWSolidColorBrush::solidColorBrush(rgba(255, 0, 0, 255).get());
    // The stop without a colour should add only an offset line to the listing.
    NSmartPtr<NWLinearGradientBrush> linear = nwtest::gradient({{rgba(0, 0, 255, 128), 0}, {nullptr, 0.5}});
    linear->setStartPoint(NPoint{0.1, 0.2});
    NSmartPtr<NWTextureBrush> texture =
        NWTextureBrush::textureBrush(nullptr, rgba(16, 32, 48, 64).get(), NWTexturePositionFill);
    NSmartPtr<NMutableDictionary> root = NMutableDictionary::mutableDictionary();
    // The three keys become the first part of each path in the listing, keeping the brushes apart.
    root->setObjectForKey(dictOf(solid.get()).get(), NSTR("solid"));
    root->setObjectForKey(dictOf(linear.get()).get(), NSTR("linear"));
    root->setObjectForKey(dictOf(texture.get()).get(), NSTR("texture"));
    NSmartPtr<NMutableData> data = NPropertyList::dataWithPropertyList(root.get(), true);
    ASSERT_TRUE(data);

    std::string output = nwtest::plistListing(data.get());
    // Comparing the whole listing means that an extra key fails as well as a missing one. Colours
    // have alpha in the top byte and red in the lowest: blue with alpha 128 is 0x80ff0000, and 16,
    // 32, 48, 64 is 0x40302010. The null bitmap leaves no entry.
    EXPECT_EQ(output,
              "linear/endPoint.x/float 0.0\n"
              "linear/endPoint.y/float 1.0\n"
              "linear/gradientStops/0/color/int 0x80ff0000\n"
              "linear/gradientStops/0/offset/float 0.0\n"
              "linear/gradientStops/1/offset/float 0.5\n"
              "linear/opacity/float 1.0\n"
              "linear/startPoint.x/float 0.1\n"
              "linear/startPoint.y/float 0.2\n"
              "linear/type/str 'linearGradientBrush'\n"
              "solid/color/int 0xff0000ff\n"
              "solid/opacity/float 1.0\n"
              "solid/type/str 'solidColorBrush'\n"
              "texture/backgroundColor/int 0x40302010\n"
              "texture/opacity/float 1.0\n"
              "texture/position/int 0x4\n"
              "texture/type/str 'textureBrush'\n");
}
