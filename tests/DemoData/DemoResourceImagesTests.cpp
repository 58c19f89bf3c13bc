// The bundle images the build draws, read back through libpng: sizes, the
// double-size twins, transparency where the ground shows, the track's
// stretchable middle, the ticks' fit in the handle, darker pushed buttons
// and the opaque background texture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PngReadBack.h"

namespace demoresourceimagestests {

using Image = testsupport::PngImage;

bool readImage(const std::string& name, Image& image)
{
    return testsupport::readPNG(std::string(DEMO_RESOURCE_DIR) + "/" + name, image);
}

// The mean of (r + g + b) / 3 over the opaque pixels.
double opaqueBrightness(const Image& image)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] == 255) {
            sum += (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]) / 3.0;
            ++count;
        }
    }
    return count ? sum / double(count) : -1;
}

struct Expected {
    std::string name;
    unsigned width, height;
};

std::vector<Expected> timeAxisImages()
{
    std::vector<Expected> images;
    for (std::string set : {"light", "dark"}) {
        images.push_back({"slider-" + set, 24, 6});
        images.push_back({"handler-" + set, 32, 32});
    }
    for (std::string set : {"light", "dark", "image"})
        for (std::string name : {"play-", "play-pushed-", "pause-", "pause-pushed-"})
            images.push_back({name + set, 32, 32});
    return images;
}

TEST(DemoResourceImages, EveryTimeAxisImageHasItsSizeAndATwinOfExactlyTwiceIt)
{
    std::vector<Expected> images = timeAxisImages();
    EXPECT_EQ(images.size(), 16u);
    for (const Expected& expected : images) {
        Image single, twin;
        ASSERT_TRUE(readImage(expected.name + ".png", single)) << expected.name;
        ASSERT_TRUE(readImage(expected.name + "@2x.png", twin)) << expected.name;
        EXPECT_EQ(single.width, expected.width) << expected.name;
        EXPECT_EQ(single.height, expected.height) << expected.name;
        EXPECT_EQ(twin.width, 2 * single.width) << expected.name;
        EXPECT_EQ(twin.height, 2 * single.height) << expected.name;
        for (const Image* image : {&single, &twin}) {
            // Drawn on a transparent ground: clear corners, an opaque middle.
            EXPECT_LE(image->at(0, 0)[3], 16) << expected.name;
            EXPECT_LE(image->at(image->width - 1, image->height - 1)[3], 16) << expected.name;
            unsigned opaque = 0;
            for (unsigned x = 0; x < image->width; ++x)
                opaque += image->at(x, image->height / 2)[3] == 255;
            EXPECT_GE(opaque, image->width / 4) << expected.name << ": the middle row";
        }
        // Twins look alike: the same share of their pixels covered, the
        // same brightness.
        auto cover = [](const Image& image) {
            size_t covered = 0;
            for (size_t i = 3; i < image.rgba.size(); i += 4)
                covered += image.rgba[i];
            return double(covered) / 255 / double(image.width * image.height);
        };
        EXPECT_NEAR(cover(single), cover(twin), 0.03) << expected.name;
        EXPECT_NEAR(opaqueBrightness(single), opaqueBrightness(twin), 8) << expected.name;
    }
}

TEST(DemoResourceImages, TrackStretchesEvenlyAndTheTicksFitTheHandle)
{
    for (std::string set : {"light", "dark"}) {
        for (std::string suffix : {".png", "@2x.png"}) {
            Image track, handle;
            ASSERT_TRUE(readImage("slider-" + set + suffix, track));
            ASSERT_TRUE(readImage("handler-" + set + suffix, handle));
            // The slider stretches the columns between 0.42 and 0.58 of the
            // width: they must all be alike, or the track shows streaks.
            unsigned first = unsigned(std::floor(0.42 * track.width)), last = unsigned(std::ceil(0.58 * track.width));
            for (unsigned y = 0; y < track.height; ++y)
                for (unsigned x = first; x <= last; ++x)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(track.at(x, y)[c], track.at(first, y)[c]) << set << suffix << " " << x << "," << y;
            // Its rounded ends lie outside that band.
            EXPECT_LT(track.at(0, 0)[3], 255);
            // The widget's ticks are five track heights long and sit in the
            // handle's height, centred by a whole number of points.
            unsigned scale = suffix == ".png" ? 1 : 2;
            int spare = int(handle.height) - 5 * int(track.height);
            EXPECT_GE(spare, 0) << set << suffix;
            EXPECT_EQ(spare % (2 * int(scale)), 0) << set << suffix;
        }
    }
}

TEST(DemoResourceImages, PushedButtonsAreDarkerThanTheirNormalForms)
{
    for (std::string set : {"light", "dark", "image"})
        for (std::string button : {"play", "pause"})
            for (std::string suffix : {".png", "@2x.png"}) {
                Image normal, pushed;
                ASSERT_TRUE(readImage(button + "-" + set + suffix, normal));
                ASSERT_TRUE(readImage(button + "-pushed-" + set + suffix, pushed));
                EXPECT_LT(opaqueBrightness(pushed) + 20, opaqueBrightness(normal)) << button << "-" << set << suffix;
                // Same glyph: the same pixels are covered.
                size_t differentCover = 0;
                for (size_t i = 3; i < normal.rgba.size(); i += 4)
                    differentCover += normal.rgba[i] != pushed.rgba[i];
                EXPECT_EQ(differentCover, 0u) << button << "-" << set << suffix;
            }
    // A play triangle points right: more cover on its left half's edge than its right one.
    Image play;
    ASSERT_TRUE(readImage("play-light.png", play));
    unsigned left = 0, right = 0;
    for (unsigned y = 0; y < play.height; ++y) {
        left += play.at(12, y)[3] == 255;
        right += play.at(22, y)[3] == 255;
    }
    EXPECT_GT(left, right + 6);
}

TEST(DemoResourceImages, BackgroundIsAnOpaqueSoftGradientWithAFaintGrid)
{
    Image background;
    ASSERT_TRUE(readImage("background.png", background));
    ASSERT_EQ(background.width, 1024u);
    ASSERT_EQ(background.height, 1024u);
    for (size_t i = 3; i < background.rgba.size(); i += 4)
        ASSERT_EQ(background.rgba[i], 255) << "pixel " << i / 4;
    // Lighter at the top, darker at the bottom, changing smoothly.
    auto brightness = [&](unsigned x, unsigned y) {
        const unsigned char* p = background.at(x, y);
        return (p[0] + p[1] + p[2]) / 3.0;
    };
    EXPECT_GT(brightness(40, 8), brightness(40, 1015) + 20);
    // Rows a coarse grid step apart are both on the same kind of grid line
    // or both off the grid.
    for (unsigned y = 64; y < 1024; ++y)
        ASSERT_LE(std::abs(brightness(40, y) - brightness(40, y - 64)), 4) << y;
    // The grid line at x = 64 is faintly lighter than its neighbours.
    double line = brightness(64, 500), beside = brightness(60, 500);
    EXPECT_GT(line, beside);
    EXPECT_LT(line, beside + 24);
}

} // namespace demoresourceimagestests
