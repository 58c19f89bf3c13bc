// The demo's colour schemes as data: what sets the schemes of a pair apart,
// what a scheme number outside 0-3 changes, the slider images, and the
// rainbow with its interpolation checked against numpy's float32.
#include <gtest/gtest.h>

#include <sstream>

#include "DemoColorSchemes.h"
#include "TestSupport.h"

using namespace demo;

namespace democolorschemestests {

// Schemes 0 and 2 form one pair, 1 and 3 the other. A change to a palette, text colour or font in
// one scheme has to be made in its partner too, or the whole-scheme comparison here fails.
TEST(DemoColorSchemes, SchemesOfAPairDifferOnlyInTheirBackground)
{
    struct Case {
        int64_t scheme, partner;
        Background background;
    } cases[] = {
        {2, 0, {BackgroundKind::Solid, rgb255(255, 255, 255), rgb255(255, 255, 255), nullptr, 0}},
        {3, 1, {BackgroundKind::Texture, rgb255(0, 0, 0), rgb255(0, 0, 0), "background", 4}},
    };
    for (const Case& c : cases) {
        const ColorScheme* scheme = colorScheme(c.scheme);
        const ColorScheme* partner = colorScheme(c.partner);
        // colorScheme returns null for a number outside 0 to 3, and both pointers are dereferenced
        // right after this.
        ASSERT_TRUE(scheme && partner);
        EXPECT_EQ(scheme->background.kind, c.background.kind) << c.scheme;
        EXPECT_EQ(scheme->background.from, c.background.from) << c.scheme;
        // The string comparison also accepts two null pointers, which is what the solid background
        // of scheme 2 needs, as it has no texture name.
        EXPECT_STREQ(scheme->background.textureName, c.background.textureName) << c.scheme;
        EXPECT_EQ(scheme->background.texturePosition, c.background.texturePosition) << c.scheme;
        EXPECT_NE(scheme->background, partner->background) << c.scheme;
        // The scheme is reached through a pointer to const, so the background is swapped in a
        // copy. Once that is done, equality covers the remaining fields together.
        ColorScheme same = *scheme;
        same.background = partner->background;
        EXPECT_EQ(same, *partner) << c.scheme;
    }
    // The two pairs themselves differ everywhere a palette or style shows.
    const ColorScheme* light = colorScheme(0);
    const ColorScheme* dark = colorScheme(1);
    EXPECT_EQ(light->palette, lightPalette());
    EXPECT_EQ(dark->palette, darkPalette());
    EXPECT_EQ(light->background.kind, BackgroundKind::Gradient);
    EXPECT_EQ(light->background.to, rgb255(219, 219, 224));
    EXPECT_EQ(dark->background.from, grey255(100));
    // The comparison goes slot by slot, so one brush or gradient shared by the light and dark
    // palettes at the same index is enough to fail.
    for (int i = 0; i < kPaletteSize; ++i) {
        EXPECT_NE(light->palette.brushes[i], dark->palette.brushes[i]) << i;
        EXPECT_NE(light->palette.gradients[i], dark->palette.gradients[i]) << i;
        EXPECT_NE(light->palette.contrastGradients[i], dark->palette.contrastGradients[i]) << i;
    }
    EXPECT_NE(light->text, dark->text);
    EXPECT_FALSE(light->boldFont);
    EXPECT_TRUE(dark->boldFont);
    EXPECT_EQ(colorScheme(-1), nullptr);
    EXPECT_EQ(colorScheme(4), nullptr);
}

TEST(DemoColorSchemes, SchemeOutsideZeroToThreeReplacesOnlyTheSankeyColours)
{
    SchemeColors colors;
    // A valid number first, so that there is a known scheme for the later out-of-range numbers to
    // leave in place.
    colors.apply(1);
    ASSERT_EQ(colors.scheme, colorScheme(1));
    ASSERT_EQ(colors.sankey.size(), size_t(kSankeyNodeCount));
    // Three placeholder colours make the rebuild visible: if apply left the list alone for number
    // 4, its size would still be 3 and not the node count.
    colors.sankey.assign(3, rgb255(1, 2, 3));
    for (int64_t number : {4, 17, -1}) {
        colors.apply(number);
        // This compares pointers: the object must still refer to scheme 1 itself, neither null nor
        // another scheme.
        EXPECT_EQ(colors.scheme, colorScheme(1)) << number;
        ASSERT_EQ(colors.sankey.size(), size_t(kSankeyNodeCount)) << number;
        EXPECT_EQ(colors.sankey[0], rgb255(255, 149, 202));
        EXPECT_EQ(colors.sankey[14], rgb255(255, 100, 78));
    }
    // A valid number after the out-of-range ones still switches the scheme as usual.
    colors.apply(2);
    EXPECT_EQ(colors.scheme, colorScheme(2));
}

TEST(DemoColorSchemes, SliderImagesFollowTheSchemeAndTakeTheDoubleSetFromScaleTwo)
{
    // Scale 1.9 still takes the plain files and 2.0 already takes the @2x ones, so the threshold
    // is inclusive and nothing is rounded. Scheme 3 shares the slider and handler with scheme 1
    // but has its own play and pause images. Numbers outside 0 to 3 give an empty list. The order
    // of the names counts, since whole vectors are compared.
    struct Case {
        int64_t scheme;
        double scale;
        std::vector<std::string> names;
    } cases[] = {
        {0,
         1.0,
         {"slider-light.png", "handler-light.png", "play-light.png", "play-pushed-light.png", "pause-light.png",
          "pause-pushed-light.png"}},
        {2,
         1.9,
         {"slider-light.png", "handler-light.png", "play-light.png", "play-pushed-light.png", "pause-light.png",
          "pause-pushed-light.png"}},
        {1,
         2.0,
         {"slider-light@2x.png", "handler-dark@2x.png", "play-dark@2x.png", "play-pushed-dark@2x.png",
          "pause-dark@2x.png", "pause-pushed-dark@2x.png"}},
        {3,
         3.0,
         {"slider-light@2x.png", "handler-dark@2x.png", "play-image@2x.png", "play-pushed-image@2x.png",
          "pause-image@2x.png", "pause-pushed-image@2x.png"}},
        {4, 2.0, {}},
        {-1, 1.0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sliderImageNames(c.scheme, c.scale), c.names) << c.scheme << " at " << c.scale;
}

TEST(DemoColorSchemes, RainbowInterpolationHitsItsColoursAndEnds)
{
    std::vector<Color> rainbow = rainbowColors(lightPalette());
    ASSERT_EQ(rainbow.size(), 7u);
    EXPECT_EQ(rainbow[0], (Color{1, 0, 0, 1}));
    // The rainbow is pure red followed by six palette brushes in this order, so rainbow[1] is
    // brush 7 and rainbow[6] is brush 8.
    const int brushOrder[] = {7, 1, 4, 0, 3, 8};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(rainbow[size_t(k + 1)], lightPalette().brushes[brushOrder[k]]) << k;
    EXPECT_EQ(rainbow[1], rgb255(235, 177, 24));

    // Seven colours span six equal segments, so the position is ratio * 6: 0.5 lands exactly on
    // colour 3, and 0.25 gives 1.5, halfway between colours 1 and 2.
    EXPECT_EQ(interpolatedColor(rainbow, 0.5f), rainbow[3]);
    EXPECT_EQ(interpolatedColor(rainbow, 0.25f), colorLerp(rainbow[1], rainbow[2], 0.5f));
    // Ratios at or beyond either end return the end colour unchanged, without extrapolating.
    for (float ratio : {-1.0f, 0.0f})
        EXPECT_EQ(interpolatedColor(rainbow, ratio), rainbow.front()) << ratio;
    for (float ratio : {1.0f, 2.0f})
        EXPECT_EQ(interpolatedColor(rainbow, ratio), rainbow.back()) << ratio;
    std::vector<Color> single = {rgb255(10, 20, 30)};
    // A single colour has no segment to blend in, so it is returned as it is.
    EXPECT_EQ(interpolatedColor(single, 0.5f), single[0]);
}

// numpy computes the blend as the platform does: red, green, blue in double
// rounded to float32, alpha in float32, x = 6 r in float32.
TEST(DemoColorSchemes, RainbowInterpolationMatchesNumpyFloat32)
{
    std::vector<Color> rainbow = rainbowColors(darkPalette());
    // A differing alpha gives the alpha blend something to do on both sides of colour 2, which the
    // ratios 0.2, 0.3 and 0.37 reach at positions 1.2, 1.8 and 2.22.
    rainbow[2].alpha = 0.25;
    std::ostringstream input;
    // 17 significant digits carry a double through text without loss, which the exact comparison
    // at the end depends on.
    input.precision(17);
    for (const Color& c : rainbow)
        input << c.red << ' ' << c.green << ' ' << c.blue << ' ' << c.alpha << '\n';
    // Each ratio stays below 1 because the script reads colour k + 1: 0.999 gives position 5.994
    // and k = 5, the last segment. 0.33333334 times 6 rounds to exactly 2 in float32, so it falls
    // on colour 2 with a zero fraction.
    const float ratios[] = {0.01f, 0.1f, 0.2f, 0.3f, 0.33333334f, 0.37f, 0.6f, 0.75f, 0.9f, 0.999f};
    std::string output = testsupport::runPython(
        "import sys, numpy as np\n"
        "c = [[float(v) for v in line.split()] for line in sys.stdin if line.strip()]\n"
        "f32 = np.float32\n"
        "for r in "
            +
            [&] {
                std::ostringstream list;
                // Nine digits are enough to restore the same float32 when the script converts the
                // ratio back.
                list.precision(9);
                list << "[";
                for (float r : ratios)
                    list << r << ",";
                return list.str() + "]";
            }()
            + ":\n"
              "    x = f32(len(c) - 1) * f32(r)\n"
              "    k = int(x); f = f32(x - f32(k))\n"
              "    a, b = c[k], c[k + 1]\n"
              "    rgb = [float(f32(a[i] + (b[i] - a[i]) * float(f))) for i in range(3)]\n"
              "    al = float(f32(a[3]) + (f32(b[3]) - f32(a[3])) * f)\n"
              "    print(' '.join(repr(v) for v in rgb + [al]))\n",
        input.str());
    std::istringstream lines(output);
    // The script prints one line per ratio in the order of this array, so the reads must follow
    // the same order.
    for (float r : ratios) {
        Color expected;
        lines >> expected.red >> expected.green >> expected.blue >> expected.alpha;
        // Output that is short or not numeric ends the test here and shows what Python printed,
        // before a half-filled colour is compared.
        ASSERT_TRUE(lines) << output;
        EXPECT_EQ(interpolatedColor(rainbow, r), expected) << r;
    }
}

} // namespace democolorschemestests
