// The scale legend: the bands it lists and their texts (in a German locale
// too), the delegate's texts, marker sizes, the stops of the continuous
// bar, a scale without values, scales of one band, and the markers drawn
// into the entries bitmap, read back.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NBitmapCanvas.h"
#include "NGLValueBoxes.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWPixels.h"
#include "NWScaleLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace scalelegendtests {

// The class name is a template argument of the base class below, so it has to be defined before
// the class.
N_DECLARE_CLASSNAME(MiddleOnlyTexts);
N_DEFINE_CLASSNAME(MiddleOnlyTexts);

// Answers for bands closed at both ends only.
class MiddleOnlyTexts
    : public NInheritsImplements1<MiddleOnlyTexts, NObject, NWScaleLegendDelegate, MiddleOnlyTexts_className> {
public:
    NSmartPtr<NString> scaleLegendEntryForValues(NWScaleLegend*, NNumber* lower, NNumber* upper) override
    {
        // Counts every question, also those answered with null, so a test can tell how often the
        // legend asked.
        ++calls;
        return lower && upper ? str("middle") : nullptr;
    }
    int calls = 0;
};

// The legend's texts in entry order. A legend without a strings array gives an empty list, the
// same as an empty array, so a test that cares about the difference must look at strings() itself.
// Every entry has to be a string.
std::vector<std::string> texts(NWScaleLegend* legend)
{
    std::vector<std::string> out;
    for (uint64_t i = 0; legend->strings() && i < legend->strings()->count(); ++i)
        out.push_back(NQueryClass<NString>(legend->strings()->objectAtIndexNR(i))->UTF8String());
    return out;
}

NSmartPtr<NWBrush> solid(float r, float g, float b)
{
    return NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBAFloat(r, g, b, 1));
}

// The legend over a scale; with exact text metrics, made before the
// engine, or with the build's own drawing bitmap, which paints paths.
template <bool FixedMetrics> class ScaleLegendBase : public ::testing::Test {
protected:
    // The legend gets its render manager through these settings, so they must have it before a
    // test makes one.
    void SetUp() override { settings->renderManager = engine.manager; }
    // Red, green and blue over the values 10 and 20.
    NSmartPtr<NWScaleLegend> legend(std::initializer_list<NSmartPtr<NWBrush>> brushes,
                                    std::initializer_list<double> values)
    {
        // Makes the legend and gives it the scale, but does not build the entries. Tests set their
        // options first and then call updateData(), which fills the texts, fills and images. For
        // closed bands between the values, pass one value fewer than brushes.
        NSmartPtr<NWScaleLegend> made = engine.manager->createDefaultGLObject<NWScaleLegend>();
        made->setChartSettingsDelegate(settings.get());
        made->setPadding(NGLMargin{0, 0, 0, 0});
        made->setFont(NFont::systemFontOfSize(20));
        NSmartPtr<NMutableArray> brushArray = NMutableArray::mutableArray();
        for (const auto& brush : brushes)
            brushArray->addObject(brush.get());
        NSmartPtr<NMutableArray> valueArray = NMutableArray::mutableArray();
        for (double value : values)
            valueArray->addObject(NNumber::numberWithDouble(value).get());
        made->setBrushScale(NWBrushScale::brushScale(brushArray.get(), valueArray.get()));
        return made;
    }
    // Three bands: red below 10, green from 10 to 20, blue above 20.
    NSmartPtr<NWScaleLegend> rgb() { return legend({solid(1, 0, 0), solid(0, 1, 0), solid(0, 0, 1)}, {10, 20}); }

    // Members are built in this order and destroyed in reverse, so the metrics outlive the engine
    // as well. Without fixed metrics the pointer stays null and nothing is replaced.
    std::unique_ptr<nwtest::FixedTextMetrics> metrics =
        FixedMetrics ? std::make_unique<nwtest::FixedTextMetrics>() : nullptr;
    nwtest::WidgetEngine engine;
    NSmartPtr<nwtest::RecordingChartSettings> settings = NNew<nwtest::RecordingChartSettings>();
};

using ScaleLegends = ScaleLegendBase<true>;
using ScaleLegendPixels = ScaleLegendBase<false>;

} // namespace scalelegendtests

using namespace scalelegendtests;

TEST_F(ScaleLegends, BandsAreListedInOrderWithLocaleFreeNumbers)
{
    struct Case {
        bool descending;
        bool german;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, false, {"> 20.00", "10.00 - 20.00", "< 10.00"}},
        {false, false, {"< 10.00", "10.00 - 20.00", "> 20.00"}},
        {true, true, {"> 20.00", "10.00 - 20.00", "< 10.00"}},
    };
    for (const Case& c : cases) {
        // Holds the comma locale for the building of the legend only; it is ended before the texts
        // are compared.
        std::optional<testsupport::ScopedCommaLocale> comma;
        if (c.german) {
            comma.emplace();
            ASSERT_TRUE(comma->active());
            char probe[16];
            // Shows that printf really writes a comma here. Otherwise "10.00" in the legend would
            // prove nothing about its independence from the locale.
            snprintf(probe, sizeof probe, "%.2f", 10.0);
            EXPECT_STREQ(probe, "10,00") << "the locale is in force";
        }
        NSmartPtr<NWScaleLegend> scale = rgb();
        scale->isDescending = c.descending;
        scale->updateData();
        comma.reset();
        EXPECT_EQ(texts(scale), c.expected) << c.german;
        ASSERT_EQ(scale->entryFills()->count(), 3u);
        auto* first = NQueryClass<NWSolidColorBrush>(scale->entryFills()->objectAtIndexNR(0));
        ASSERT_NE(first, nullptr);
        float rgba[4];
        first->color()->floatComponentsRGBA(rgba);
        // Component 2 is blue. Descending starts with the band above 20, which is blue; ascending
        // starts with the red one, where it is 0.
        EXPECT_EQ(rgba[2], c.descending ? 1.0f : 0.0f) << "the first entry is the highest band when descending";
    }
}

TEST_F(ScaleLegends, ADelegateAnsweringNullFallsBackForThatBandOnly)
{
    NSmartPtr<NWScaleLegend> scale = rgb();
    NSmartPtr<MiddleOnlyTexts> delegate = NNew<MiddleOnlyTexts>();
    scale->scaleDelegate = delegate.get();
    scale->updateData();
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"> 20.00", "middle", "< 10.00"}));
    // One question for each of the three bands, including the two whose null answer led to the
    // legend's own text.
    EXPECT_EQ(delegate->calls, 3);
    // Images only: the texts are not asked for again.
    scale->updateImages();
    EXPECT_EQ(delegate->calls, 3);
}

TEST_F(ScaleLegends, MarkersAreThirtyByFifteenPointsTimesContentAndFontScale)
{
    NSmartPtr<NWScaleLegend> scale = rgb();
    scale->setContentScale(2);
    scale->setFontScale(1.5f);
    // The frame comes between setting the scales and updateData(), so that the markers are
    // computed from settled values: 30 * 2 * 1.5 = 90 wide and 15 * 2 * 1.5 = 45 high.
    engine.frame();
    scale->updateData();
    ASSERT_EQ(scale->images()->count(), 3u);
    auto* marker = NQueryClass<NGLNIntSizeValue>(scale->images()->objectAtIndexNR(1));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->value().width, 90);
    EXPECT_EQ(marker->value().height, 45);
}

// A marker size beyond every integer (an application's setting) stops at
// the largest size instead of making an integer of it.
TEST_F(ScaleLegends, AMarkerSizeBeyondEveryIntegerStopsAtTheLimit)
{
    NSmartPtr<NWScaleLegend> scale = rgb();
    // Both are finite but far above the largest 64-bit integer, about 9.2e18. Converting such a
    // double directly is undefined in C++, so the limit has to be applied before the conversion.
    scale->markerSize = NSize{1e30, 3e38};
    engine.frame();
    scale->updateData();
    ASSERT_EQ(scale->images()->count(), 3u);
    auto* marker = NQueryClass<NGLNIntSizeValue>(scale->images()->objectAtIndexNR(1));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->value().width, INT64_MAX);
    EXPECT_EQ(marker->value().height, INT64_MAX);
}

TEST_F(ScaleLegends, AScaleWithoutValuesHidesTheLegend)
{
    // Two brushes with no value to separate them, so there is no band to list.
    NSmartPtr<NWScaleLegend> scale = legend({solid(1, 0, 0), solid(0, 1, 0)}, {});
    scale->updateData();
    engine.frame();
    EXPECT_FALSE(scale->visibleInternal());
    // Asked directly, because texts() would give an empty list for an empty array too.
    EXPECT_EQ(scale->strings(), nullptr);
}

TEST_F(ScaleLegends, ContinuousStopsKeepTheirPlaceInTheFullBandCount)
{
    NSmartPtr<NWScaleLegend> scale = rgb();
    scale->isContinuous = true;
    scale->showLowerBoundary = false;
    scale->updateData();
    EXPECT_EQ(texts(scale), (std::vector<std::string>{"> 20.00", "10.00 - 20.00"}));
    ASSERT_EQ(scale->entryFills()->count(), 2u);
    // Stops lie at index / (bands - 1) over all three bands: 0, 0.5 and 1. Hiding the lowest band
    // drops the stop at 1 and leaves the others in place; spreading the remaining two would give 0
    // and 1.
    const double offsets[] = {0, 0.5};
    for (int i = 0; i < 2; ++i) {
        auto* stop = NQueryClass<NWGradientStop>(scale->entryFills()->objectAtIndexNR(i));
        ASSERT_NE(stop, nullptr);
        EXPECT_DOUBLE_EQ(stop->offset(), offsets[i]);
    }
}

TEST_F(ScaleLegends, AScaleOfOneBandShowsItWithoutTextAndAsASolidBar)
{
    // One brush: a band open at both ends.
    NSmartPtr<NWScaleLegend> single = legend({solid(1, 0, 0)}, {10});
    single->updateData();
    // With no lower and no upper value there is nothing to write, but the entry stays, with an
    // empty text.
    EXPECT_EQ(texts(single), (std::vector<std::string>{""}));

    single->isContinuous = true;
    single->updateData();
    // Dividing by the band count less one would be 0 / 0 for a single band. Two stops, at 0 and 1,
    // span the bar instead, and the check for a finite offset names that case.
    ASSERT_EQ(single->entryFills()->count(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto* stop = NQueryClass<NWGradientStop>(single->entryFills()->objectAtIndexNR(i));
        ASSERT_NE(stop, nullptr);
        EXPECT_TRUE(std::isfinite(stop->offset()));
        EXPECT_DOUBLE_EQ(stop->offset(), i);
    }
}

TEST_F(ScaleLegendPixels, MarkersArePaintedInTheirBandColourAtTheirPositions)
{
    NSmartPtr<NWScaleLegend> scale = rgb();
    scale->setDefaultTextColor(nullptr); // no text: only the markers ink
    scale->setColumnCount(3);
    scale->updateData();
    // The layout comes first: it settles the size of the entries bitmap and the marker positions
    // that the drawing and the checks below use.
    scale->sizeOfLegendInRect(NRect{{0, 0}, {600, 300}}, 1, 1);
    NIntSize size = scale->entriesPixelSize();
    NSmartPtr<NBitmap> entries = nwtest::drawingBitmap(size.width, size.height);
    scale->drawLegendInRect(NRect{{0, 0}, {double(size.width), double(size.height)}},
                            NBitmapCanvas::canvasWithBitmap(entries.get()).get(), 1);
    // In the default, descending order: blue, green, red.
    const nwtest::Pixel expected[] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        NIntPoint at = scale->imagePositions()[i];
        // The middle of a marker of 30 x 15 pixels at scale 1, well away from its edges.
        nwtest::Pixel p = nwtest::pixelAt(entries.get(), at.x + 15, at.y + 7);
        EXPECT_TRUE(p.r == expected[i].r && p.g == expected[i].g && p.b == expected[i].b && p.a == 255)
            << i << " " << nwtest::describe(p);
    }
    // Exactly three full markers, 1350 pixels: no text, no overlap, and no soft edge spilling into
    // neighbouring pixels.
    EXPECT_EQ(nwtest::inkedPixels(entries.get(), 0, 0, size.width, size.height), 3 * 30 * 15);
}
