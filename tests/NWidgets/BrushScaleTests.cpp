// Brush scales: bands of brushes between boundary values, and the
// premultiplied colours blended between neighbouring solid brushes.
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "NArray.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "NWTextureBrush.h"
#include "TestSupport.h"

namespace brushscaletests {

// Takes components from 0 to 255, opaque unless `a` is given. The caller has to keep the returned
// pointer, because the case tables below hold raw pointers to these brushes and compare by
// address.
NSmartPtr<NWSolidColorBrush> solid(int r, int g, int b, int a = 255)
{
    return NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(r, g, b, a).get());
}

// Keeps the order of the items, which matters on both sides of a scale: a brush belongs to the
// band with the same index, and a boundary's index picks the band below it.
NSmartPtr<NArray> objects(std::initializer_list<NSmartPtr<NObject>> items)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const NSmartPtr<NObject>& item : items)
        array->addObject(item.get());
    return array;
}

// Boxed as a plain NObject so that numbers and strings can stand in one list of boundaries.
NSmartPtr<NObject> number(double value) { return NNumber::numberWithDouble(value); }

// NaN compares false with every boundary, so no band claims it and it ends up past the last one.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace brushscaletests

using namespace brushscaletests;

TEST(BrushScale, BandsOfBrushes)
{
    NSmartPtr<NWSolidColorBrush> red = solid(255, 0, 0), green = solid(0, 255, 0), blue = solid(0, 0, 255);
    NSmartPtr<NArray> values = objects({number(10), number(20)});
    // Two boundaries make three bands: up to 10, above 10 up to 20, and above 20. A boundary value
    // itself belongs to the band below it.
    NSmartPtr<NWBrushScale> three = NWBrushScale::brushScale(objects({red, green, blue}).get(), values.get());
    // One brush short: values above 20 fall in band 2, which has no brush, and the answer is null,
    // not the last brush.
    NSmartPtr<NWBrushScale> two = NWBrushScale::brushScale(objects({red, green}).get(), values.get());
    NSmartPtr<NWBrushScale> noValues = NWBrushScale::brushScale(objects({green, red}).get(), nullptr);
    NSmartPtr<NWBrushScale> noBrushes = NWBrushScale::brushScale(nullptr, values.get());
    // The string sits at index 1, so 20 keeps index 2. For 15, boundary 10 is passed, the string
    // is skipped and 20 stops the search at index 2, which is blue and not green.
    NSmartPtr<NWBrushScale> skipping = NWBrushScale::brushScale(
        objects({red, green, blue}).get(), objects({number(10), testsupport::str("x"), number(20)}).get());
    NSmartPtr<NWTextureBrush> texture = NWTextureBrush::textureBrush();
    // Band 1 holds a brush without a single colour and band 2 an object that is no brush at all,
    // which separates the brush lookup from the colour lookup.
    NSmartPtr<NWBrushScale> mixed =
        NWBrushScale::brushScale(objects({red, texture, testsupport::str("not a brush")}).get(), values.get());

    struct Case {
        const char* name;
        NWBrushScale* scale;
        double value;
        NWBrush* expected;
    } cases[] = {
        {"5 in the first band", three.get(), 5, red.get()},
        {"10 on the first boundary", three.get(), 10, red.get()},
        {"15", three.get(), 15, green.get()},
        {"20 on the second boundary", three.get(), 20, green.get()},
        {"25 above every boundary", three.get(), 25, blue.get()},
        {"NaN in the last band", three.get(), kNaN, blue.get()},
        {"-inf", three.get(), -INFINITY, red.get()},
        {"25 with two brushes", two.get(), 25, nullptr},
        {"NaN with two brushes", two.get(), kNaN, nullptr},
        {"no values: brush 0", noValues.get(), 1e9, green.get()},
        {"no brushes", noBrushes.get(), 5, nullptr},
        // The band keeps the boundary's position in the list.
        {"a boundary that is not a number is skipped", skipping.get(), 15, blue.get()},
        {"a texture brush is a brush", mixed.get(), 15, texture.get()},
        {"not a brush", mixed.get(), 25, nullptr},
    };
    for (const Case& c : cases) {
        // Compares addresses: the scale must hand back the very brush it was given, not an equal
        // one.
        EXPECT_EQ(c.scale->brushForValue(c.value).get(), c.expected) << c.name;
        EXPECT_EQ(c.scale->brushForValue(NNumber::numberWithDouble(c.value).get()).get(), c.expected) << c.name;
    }
    EXPECT_EQ(three->brushForValue(nullptr).get(), nullptr);

    // The band's own colour object, for solid brushes only.
    EXPECT_EQ(three->colorForValueNoTransition(15).get(), green->color());
    EXPECT_EQ(two->colorForValueNoTransition(25).get(), nullptr);
    // The band for 15 does have a brush here, but a texture brush has no colour to give, so the
    // answer is null as it is for a missing brush.
    EXPECT_EQ(mixed->colorForValueNoTransition(15).get(), nullptr);
    // brushForValue answers whether or not the scale is a gradient.
    three->setIsGradient(false);
    EXPECT_EQ(three->brushForValue(15).get(), green.get());
}

TEST(BrushScale, GradientColours)
{
    NSmartPtr<NWSolidColorBrush> red = solid(255, 0, 0), blue = solid(0, 0, 255), halfRed = solid(255, 0, 0, 128);
    NSmartPtr<NArray> values = objects({number(0), number(10)});
    NSmartPtr<NWBrushScale> redBlue = NWBrushScale::brushScale(objects({red, blue}).get(), values.get());
    // The third brush colours everything above 10 evenly; without it nothing is written there.
    NSmartPtr<NWBrushScale> withThird = NWBrushScale::brushScale(objects({red, blue, red}).get(), values.get());
    NSmartPtr<NWBrushScale> noValues = NWBrushScale::brushScale(objects({blue, red}).get(), nullptr);
    NSmartPtr<NWBrushScale> half = NWBrushScale::brushScale(objects({halfRed}).get(), nullptr);
    // Blending at 5 needs a solid colour on both sides, and the upper neighbour is a texture.
    NSmartPtr<NWBrushScale> texture =
        NWBrushScale::brushScale(objects({red, NWTextureBrush::textureBrush()}).get(), values.get());
    // Same brushes and boundaries as `redBlue`, which blends without any setter call, so only the
    // switch can explain the different result.
    NSmartPtr<NWBrushScale> flat = NWBrushScale::brushScale(objects({red, blue}).get(), values.get());
    flat->setIsGradient(false);

    // -1 lies outside the 0 to 1 range of a colour component, so a component still at -1 was never
    // written.
    const float untouched[4] = {-1, -1, -1, -1};
    // Expected components are premultiplied red, green, blue, alpha. For 2.5 between 0 and 10 the
    // blue share is 0.25, giving 0.75 red and 0.25 blue.
    struct Case {
        const char* name;
        NWBrushScale* scale;
        double value;
        float expected[4];
    } cases[] = {
        {"5 halfway", redBlue.get(), 5, {0.5f, 0, 0.5f, 1}},
        {"2.5", redBlue.get(), 2.5, {0.75f, 0, 0.25f, 1}},
        {"-3 below the first boundary", redBlue.get(), -3, {1, 0, 0, 1}},
        {"0 on it", redBlue.get(), 0, {1, 0, 0, 1}},
        {"10 on the last", redBlue.get(), 10, {0, 0, 1, 1}},
        {"12 without a third brush", redBlue.get(), 12, {-1, -1, -1, -1}},
        {"12 with a third brush", withThird.get(), 12, {1, 0, 0, 1}},
        {"NaN with a third brush", withThird.get(), kNaN, {1, 0, 0, 1}},
        {"no values", noValues.get(), 123, {0, 0, 1, 1}},
        {"half-transparent red is premultiplied", half.get(), 0, {128.0f / 255, 0, 0, 128.0f / 255}},
        {"a texture neighbour writes nothing", texture.get(), 5, {-1, -1, -1, -1}},
        {"not a gradient", flat.get(), 5, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        float output[4];
        std::copy(untouched, untouched + 4, output);
        c.scale->colorForValue(c.value, output);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(output[i], c.expected[i], 1e-6) << c.name << " component " << i;
        // Reset again, or the result of the first overload would pass for that of the boxed one.
        std::copy(untouched, untouched + 4, output);
        c.scale->colorForValue(NNumber::numberWithDouble(c.value).get(), output);
        EXPECT_NEAR(output[0], c.expected[0], 1e-6) << c.name << " (number)";
    }
    float output[4] = {-1, -1, -1, -1};
    redBlue->colorForValue(nullptr, output);
    EXPECT_EQ(output[0], -1);

    // The colour made from those floats; transparent black where none.
    EXPECT_EQ(testsupport::utf8(redBlue->colorForValueArray(5)->hexValue()), "#7f007fff");
    // 12 lies above the last boundary and there is no third brush, yet this form still returns a
    // colour object, unlike the brush lookup with its null.
    EXPECT_EQ(testsupport::utf8(redBlue->colorForValueArray(12)->hexValue()), "#00000000");
}
