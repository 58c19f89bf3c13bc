// Line dashes: the dash row read back pixel by pixel, from the bitmap and
// from the texture the back end received; patterns refused at the public
// edge; the phase and pattern length a dashed border carries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "GrafonLineDash.h"
#include "NArray.h"
#include "NBitmap.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace linedashtests {

NSmartPtr<NArray> numbers(std::initializer_list<double> values)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (double value : values)
        array->addObject(NNumber::numberWithDouble(value));
    return array;
}

NSmartPtr<GrafonLineDash> dashOf(std::initializer_list<double> pattern)
{
    NSmartPtr<GrafonLineDash> dash = GrafonLineDash::lineDash();
    EXPECT_EQ(dash->setPattern(numbers(pattern)), NResultOK);
    return dash;
}

// The row as "#" (opaque white) and "." (transparent); "?" for anything else.
std::string rowOf(NBitmap* bitmap)
{
    std::string row;
    bitmap->lock();
    const uint8_t* pixels = static_cast<const uint8_t*>(bitmap->row(0));
    for (int64_t x = 0; x < bitmap->size().width; ++x) {
        const uint8_t* p = pixels + 4 * x;
        const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
        const bool clear = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0;
        row += white ? '#' : clear ? '.' : '?';
    }
    bitmap->unlock();
    return row;
}

TEST(LineDash, RowsHaveOnePixelPerUnitWhiteOnDashesAndClearOnGaps)
{
    struct Case {
        std::initializer_list<double> pattern;
        float length;
        const char* row;
    };
    const Case cases[] = {
        {{4, 2}, 6, "####.."},
        {{3, 1, 1, 1}, 6, "###.#."},
        {{5}, 5, "#####"},
        {{2.5, 1.25}, 3.75f, "##."},
        // Fractional ends fall short of the width: the last pixel keeps
        // the last segment (it used to step past the pattern).
        {{2.5, 2.5}, 5, "##..."},
        {{1.5, 1.5, 1.5}, 4.5f, "#.##"},
        // Below one pixel in all: still a pixel, so a texture can be made;
        // it belongs to the segment the truncated ends reach at pixel 0.
        {{0.5}, 0.5f, "#"},
        {{0.25, 0.5}, 0.75f, "."},
    };
    for (const Case& c : cases) {
        NSmartPtr<GrafonLineDash> dash = dashOf(c.pattern);
        SCOPED_TRACE(c.row);
        EXPECT_FLOAT_EQ(dash->patternLength(), c.length);
        NSmartPtr<NBitmap> bitmap = dash->generateDash(nullptr);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->format(), NBitmapFormatBGRA32);
        EXPECT_EQ(bitmap->size().height, 1);
        EXPECT_EQ(rowOf(bitmap), c.row);
    }
}

TEST(LineDash, AnEmptyPatternGivesNoRowAndTheNullObject)
{
    NSmartPtr<GrafonLineDash> dash = GrafonLineDash::lineDash();
    EXPECT_EQ(dash->generateDash(nullptr), nullptr);
    EXPECT_NE(NQueryClass<NNull>(GrafonLineDashTex::lineDashTex(dash, nullptr)), nullptr);
    EXPECT_NE(NQueryClass<NNull>(GrafonLineDashTex::lineDashTex(nullptr, nullptr)), nullptr);
    NSmartPtr<GrafonLineDash> emptied = dashOf({4, 2});
    EXPECT_EQ(emptied->setPattern(nullptr), NResultOK);
    EXPECT_EQ(emptied->pattern().count(), 0u);
}

TEST(LineDash, LengthsThatAreNotFiniteAndPositiveAreRefusedWithALogLine)
{
    const std::vector<std::vector<double>> refused = {{4, 0}, {4, -2}, {NAN, 1}, {INFINITY}, {-0.5}};
    for (const std::vector<double>& pattern : refused) {
        NSmartPtr<GrafonLineDash> dash = dashOf({3, 1});
        NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
        for (double value : pattern)
            array->addObject(NNumber::numberWithDouble(value));
        NResult result = NResultOK;
        std::string log = testsupport::captureDebugOutput([&] { result = dash->setPattern(array); });
        EXPECT_EQ(result, NResultInvalidArguments);
        EXPECT_NE(log.find("GrafonLineDash: dash pattern refused"), std::string::npos) << log;
        EXPECT_EQ(rowOf(dash->generateDash(nullptr)), "###.") << "the pattern stays as it was";
    }
    NSmartPtr<GrafonLineDash> dash = dashOf({3, 1});
    EXPECT_EQ(dash->setPattern(NArray::arrayWithObject(testsupport::str("3"))), NResultInvalidArguments);
}

TEST(LineDash, ABorderDashCarriesThePhaseAndLengthOfItsTimeAndATextureOfTheRow)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonLineDash> dash = dashOf({3, 1, 1, 1});
    dash->phase = 2;
    NSmartPtr<GrafonLineDashTex> tex = NQueryClass<GrafonLineDashTex>(GrafonLineDashTex::lineDashTex(dash, nullptr));
    ASSERT_NE(tex, nullptr);
    dash->phase = 5;
    dash->setPattern(numbers({1}));
    EXPECT_EQ(tex->phase(), 2.0f);
    EXPECT_EQ(tex->patternLength(), 6.0f);
    EXPECT_EQ(tex->texture(), nullptr);

    tex->link(h.manager->stateManager());
    NGLRecordingTexture* texture = NQueryClass<NGLRecordingTexture>(tex->texture());
    ASSERT_NE(texture, nullptr);
    const gltest::Pixels& pixels = texture->pixels();
    ASSERT_EQ(pixels.width, 6);
    ASSERT_EQ(pixels.height, 1);
    const uint32_t white = 0xFFFFFFFFu;
    const std::vector<uint32_t> expected = {white, white, white, 0, white, 0};
    for (int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(pixels.at(x, 0), expected[x]) << "pixel " << x;
    EXPECT_EQ(h.recording->count(texture->name() + ".setFilteringMode(0)"), 1) << "nearest filtering";

    // A row below one pixel in all still makes a texture.
    NSmartPtr<GrafonLineDashTex> thin =
        NQueryClass<GrafonLineDashTex>(GrafonLineDashTex::lineDashTex(dashOf({0.5}), nullptr));
    thin->link(h.manager->stateManager());
    EXPECT_NE(thin->texture(), nullptr);
}

} // namespace linedashtests
