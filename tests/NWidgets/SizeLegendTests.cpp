// The size legend with exact text metrics: its measured size with the
// texts wider than the pointer, and its bitmaps drawn in place, read back.
#include <gtest/gtest.h>

#include "NBitmapCanvas.h"
#include "NWPixels.h"
#include "NWSizeLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace sizelegendtests {

NSmartPtr<NBitmap> filled(int64_t width, int64_t height, float r, float g, float b)
{
    // Clearing with alpha 1 makes every pixel opaque, so a pixel read back is either exactly this
    // colour or untouched.
    NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(width, height);
    NBitmapCanvas::canvasWithBitmap(bitmap.get())->clearWithColor(NColor::colorWithRGBAFloat(r, g, b, 1).get());
    return bitmap;
}

// Font 16 at scale 1: 8 pixels a character, 20 pixels a line.
class SizeLegends : public ::testing::Test {
protected:
    NSmartPtr<NWSizeLegend> legend()
    {
        NSmartPtr<NWSizeLegend> made = engine.manager->createDefaultGLObject<NWSizeLegend>();
        // Red for the size bitmap and green for the pointers let a single pixel tell which of them
        // was drawn there.
        made->setSizeBitmap(filled(100, 10, 1, 0, 0));
        made->setPointerBitmap(filled(10, 8, 0, 1, 0));
        made->setFont(NFont::systemFontOfSize(16));
        made->setTextColor(NColor::blackColor());
        made->setMinStr(str("0"));
        made->setMaxStr(str("1000"));
        return made;
    }

    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine;
};

} // namespace sizelegendtests

using namespace sizelegendtests;

TEST_F(SizeLegends, TheTextsWiderThanThePointerWidenTheLegend)
{
    NSmartPtr<NWSizeLegend> sized = legend();
    NSize size = sized->contentSize();
    // "0": 8 + 8 over the pointer's 10 shifts by 3; "1000": 32 + 8 adds 15.
    EXPECT_FLOAT_EQ(sized->textShift(), 3);
    // The shift of 3 is (16 - 10) / 2 on the left, and the 15 is (40 - 10) / 2 on the right. With
    // the last 5 the width is 123.
    EXPECT_DOUBLE_EQ(size.width, 100 + 3 + 15 + 5);
    EXPECT_DOUBLE_EQ(size.height, 10 + 8 + 20 + 5);
    sized->setVisible(false);
    // Hiding takes effect with the frame, so the size is asked for again only after it.
    engine.frame();
    NSize hidden = sized->contentSize();
    EXPECT_EQ(hidden.width, 0);
    EXPECT_EQ(hidden.height, 0);
}

TEST_F(SizeLegends, TheSizeBitmapIsCentredWithAPointerUnderEachEnd)
{
    NSmartPtr<NWSizeLegend> sized = legend();
    sized->contentSize();
    // At 124 wide the bitmap of 100 is centred at (124 - 100) / 2 = 12 and covers columns 12 to
    // 111. The pointers lie below it in rows 10 to 17, in columns 12 to 21 and 102 to 111.
    NSmartPtr<NBitmap> picture = nwtest::drawingBitmap(124, 43);
    sized->drawRect(NRect{{0, 0}, {124, 43}}, NBitmapCanvas::canvasWithBitmap(picture.get()).get());
    struct Probe {
        int64_t x, y;
        nwtest::Pixel expected;
    };
    // Each row of probes takes the first and last pixel of one bitmap and then a pixel just
    // outside it, which must still be fully transparent.
    const Probe probes[] = {
        {12, 0, {255, 0, 0, 255}},   {111, 9, {255, 0, 0, 255}},  {11, 5, {0, 0, 0, 0}},
        {12, 10, {0, 255, 0, 255}},  {21, 17, {0, 255, 0, 255}},  {22, 12, {0, 0, 0, 0}},
        {102, 10, {0, 255, 0, 255}}, {111, 17, {0, 255, 0, 255}}, {101, 12, {0, 0, 0, 0}},
    };
    for (const Probe& probe : probes) {
        nwtest::Pixel p = nwtest::pixelAt(picture.get(), probe.x, probe.y);
        EXPECT_TRUE(p.r == probe.expected.r && p.g == probe.expected.g && p.b == probe.expected.b
                    && p.a == probe.expected.a)
            << probe.x << "," << probe.y << " " << nwtest::describe(p);
    }
    std::vector<nwtest::DrawnString> drawn = metrics.drawnStrings();
    // The count is asserted because the lines after it index into the list, which also fixes the
    // order: the minimum first, then the maximum.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "0");
    EXPECT_EQ(drawn[1].text, "1000");
}
