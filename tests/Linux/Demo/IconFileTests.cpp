// The chart-type icons that the build draws, read back through libpng.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DemoTypes.h"
#include "PngReadBack.h"

namespace iconfiles {

using Image = testsupport::PngImage;
using testsupport::readPNG;

TEST(DemoIcons, EveryTypeIconReadsBackThroughLibpngInBothSizes)
{
    std::set<std::string> names;
    for (int64_t type = 0; type < demo::kTypeCount; ++type)
        names.insert(demo::demoType(type)->icon);
    EXPECT_EQ(names.size(), 23u);
    for (const std::string& name : names)
        for (unsigned scale : {1u, 2u}) {
            std::string path = std::string(DEMO_ICON_DIR) + "/" + name + (scale == 2 ? "@2x" : "") + ".png";
            Image image;
            ASSERT_TRUE(readPNG(path, image)) << path;
            EXPECT_EQ(image.width, 32 * scale) << path;
            EXPECT_EQ(image.height, 32 * scale) << path;
            // A pictogram on a transparent ground: some opaque pixels, and
            // clear ones in the corners' neighbourhood.
            size_t opaque = 0, clear = 0;
            for (size_t i = 3; i < image.rgba.size(); i += 4) {
                opaque += image.rgba[i] == 255;
                clear += image.rgba[i] == 0;
            }
            size_t pixels = size_t(image.width) * image.height;
            EXPECT_GT(opaque, pixels / 40) << path;
            EXPECT_GT(clear, pixels / 10) << path;
            EXPECT_EQ(image.rgba[3], 0) << path << ": the top-left pixel";
        }
}

} // namespace iconfiles
