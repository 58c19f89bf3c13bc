// The public tooltip and callout: table values refused before they are
// narrowed for the core, and the tooltip's image made anew at every read.
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "VistraCallout.h"
#include "VistraTooltip.h"
#include "internal/VistraLabelAccess.h"

using namespace vistra;

// Values outside a table are refused with a log line and the previous value
// stays, also those whose low 32 bits would fall inside the table.
TEST(Tooltip, OutOfTableValuesAreRefusedBeforeNarrowing)
{
    // The setter and getter are member function pointers held in std::function, so the callout is
    // passed as the first argument and one loop can drive three different properties.
    struct Case {
        const char* what;
        uint64_t kept;
        uint64_t refused;
        std::function<bool(VistraCallout&, uint64_t)> set;
        std::function<uint64_t(const VistraCallout&)> get;
        const char* log;
    };
    // Each kept value differs from what the refused one would become if cut to 32 bits:
    // 0x100000003 would turn into 3 while 4 is kept, and 0x100000002 into 2 while 7 is kept. A
    // setter that narrowed first would therefore show up in the getter.
    const Case cases[] = {
        {"arrow orientation", 1, 5, &VistraCallout::setDefaultArrowOrientation, &VistraCallout::defaultArrowOrientation,
         "Vistra: arrow orientation"},
        {"arrow orientation", 4, 0x100000003ull, &VistraCallout::setDefaultArrowOrientation,
         &VistraCallout::defaultArrowOrientation, "Vistra: arrow orientation"},
        {"arrow orientation", 2, UINT64_MAX, &VistraCallout::setDefaultArrowOrientation,
         &VistraCallout::defaultArrowOrientation, "Vistra: arrow orientation"},
        {"line type", 1, 2, &VistraCallout::setLineType, &VistraCallout::lineType, "Vistra: callout line type"},
        {"line type", 1, 0x100000000ull, &VistraCallout::setLineType, &VistraCallout::lineType,
         "Vistra: callout line type"},
        {"connection", 7, 9, &VistraCallout::setLineToLabelConnectionPos, &VistraCallout::lineToLabelConnectionPos,
         "Vistra: callout connection position"},
        {"connection", 7, 0x100000002ull, &VistraCallout::setLineToLabelConnectionPos,
         &VistraCallout::lineToLabelConnectionPos, "Vistra: callout connection position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.refused);
        // A new callout for each row keeps a value set by one row from reaching the next.
        auto callout = VistraCallout::create();
        ASSERT_TRUE(c.set(*callout, c.kept));
        // Starts as true so that the check for false also proves the lambda ran and stored the
        // setter's answer.
        bool taken = true;
        std::string log = testsupport::captureDebugOutput([&] { taken = c.set(*callout, c.refused); });
        EXPECT_FALSE(taken);
        EXPECT_EQ(c.get(*callout), c.kept);
        EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
    auto tooltip = VistraTooltip::create();
    // The low 32 bits are 0 here, and nothing was set before, so the value that must survive is
    // the initial 3, both in the wrapper and in the core object.
    EXPECT_FALSE(tooltip->setDefaultArrowOrientation(0x100000000ull));
    EXPECT_EQ(tooltip->defaultArrowOrientation(), 3u);
    EXPECT_EQ(LabelAccess::tooltip3D(tooltip.get())->defaultArrowOrientation(), NWTooltipArrowOrientationBottom);
}

TEST(Tooltip, ImageIsMadeFromTheCoreBitmapAtEveryRead)
{
    auto tooltip = VistraTooltip::create();
    EXPECT_FALSE(tooltip->image());
    Image image;
    image.width = 3;
    image.height = 2;
    // 3 by 2 pixels at four bytes each gives 24 bytes; with all of them 255, neither channel order
    // nor multiplying by alpha can change the comparison below.
    image.pixels.assign(3 * 2 * 4, 255);
    tooltip->setImage(image);
    std::optional<Image> first = tooltip->image();
    std::optional<Image> second = tooltip->image();
    // Stops the test before the dereferences below if either read came back empty.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->width, 3);
    EXPECT_EQ(second->height, 2);
    EXPECT_EQ(first->pixels, image.pixels) << "opaque white either way";
    // Clearing must reach both sides: the wrapper returns an empty optional and the core holds a
    // null image.
    tooltip->setImage(std::nullopt);
    EXPECT_FALSE(tooltip->image());
    EXPECT_EQ(LabelAccess::tooltip3D(tooltip.get())->image(), nullptr);
}
