// The public labels over the widgets' label, the chart's caption and
// auto-scroll label and the tooltip bubble: the enumeration maps, the
// defaults of fresh objects, mirrors against the core values, and the
// chart's caption wrapper reflecting the caption the core made.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "VistraAutoScrollLabel.h"
#include "VistraCallout.h"
#include "VistraCaption.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraLabelAccess.h"

using namespace vistra;

namespace labeltests {

// One public label class under test. The name marks failures in the trace, and each call of make
// returns a fresh object, so no state passes from one test to the next.
struct LabelKind {
    const char* name;
    std::function<std::shared_ptr<VistraLabel>()> make;
};

// The looped tests below run over this table through the base class. A kind added here must
// therefore meet the same defaults and property checks as the others, with the initial opacity as
// the one exception they allow for. Labels are made when make is called, not when the table is
// built.
const LabelKind kLabelKinds[] = {
    {"label", [] { return VistraLabel::create(); }},
    {"auto-scroll label", [] { return VistraAutoScrollLabel::create(); }},
    {"tooltip", [] { return VistraTooltip::create(); }},
    {"callout", [] { return VistraCallout::create(); }},
};

// The core's line-break mode and alignment, whichever core object it is.
int32_t coreWrapping(const VistraLabel& label)
{
    // A label without a core label is taken to have a core tooltip, which is used without a null
    // check. A new kind must have one or the other.
    if (NWLabel* core = LabelAccess::label3D(&label))
        return core->textWrapping();
    return LabelAccess::tooltip3D(&label)->textWrapping();
}

int32_t coreAlignment(const VistraLabel& label)
{
    // The same choice as in coreWrapping: the core label if there is one, otherwise the tooltip.
    if (NWLabel* core = LabelAccess::label3D(&label))
        return core->textAlignment();
    return LabelAccess::tooltip3D(&label)->textAlignment();
}

} // namespace labeltests

using namespace labeltests;

// Public wrapping 0 words ... 5 middle against the core's 0 clip ...
// 5 middle; above 5 is clipping. Alignment outside 0 to 3 is centre.
TEST(Label, WrappingAndAlignmentMapsToTheCoreNumbering)
{
    struct Wrapping {
        uint64_t set;
        int32_t core;
        uint64_t read;
    };
    // The value read back is the one in effect, not the one passed in: setting 6 stores clipping
    // in the core and reads back as 2.
    const Wrapping wrappings[] = {{0, NLineBreakModeWordWrap, 0},     {1, NLineBreakModeCharacterWrap, 1},
                                  {2, NLineBreakModeClip, 2},         {3, NLineBreakModeTruncateHead, 3},
                                  {4, NLineBreakModeTruncateTail, 4}, {5, NLineBreakModeTruncateMiddle, 5},
                                  {6, NLineBreakModeClip, 2},         {0x100000002ull, NLineBreakModeClip, 2},
                                  {UINT64_MAX, NLineBreakModeClip, 2}};
    // The large values show that the range is checked on all 64 bits. Cut to 32 bits, 0x100000001
    // would become 1 and INT64_MIN would become 0, both valid alignments, instead of reading as 2.
    const std::pair<int64_t, int64_t> alignments[] = {{0, 0}, {1, 1},  {2, 2},         {3, 3},
                                                      {4, 2}, {-1, 2}, {INT64_MIN, 2}, {0x100000001ll, 2}};
    for (const LabelKind& kind : kLabelKinds) {
        SCOPED_TRACE(kind.name);
        std::shared_ptr<VistraLabel> label = kind.make();
        // One label goes through all the cases, so each setting has to replace the last. Setting 6
        // right after 5 must change the mode from middle truncation to clipping, which a setter
        // that ignored unknown values would not do.
        for (const Wrapping& w : wrappings) {
            label->setTextWrapping(w.set);
            EXPECT_EQ(coreWrapping(*label), w.core) << w.set;
            EXPECT_EQ(label->textWrapping(), w.read) << w.set;
        }
        for (auto [set, read] : alignments) {
            label->setTextAlignment(set);
            EXPECT_EQ(label->textAlignment(), read) << set;
            // Alignment has the same numbers on both sides, so one expected value serves the
            // public and the core check.
            EXPECT_EQ(coreAlignment(*label), read) << set;
        }
    }
    // Core values of other numberings read back as the nearest public ones.
    const std::pair<int64_t, uint64_t> coreReads[] = {{6, 1}, {7, 0}, {8, 2}, {-1, 2}};
    // These values go straight to the mapping function, because the public setter cannot put them
    // into a core label: it stores only the modes in the table above.
    for (auto [core, read] : coreReads)
        EXPECT_EQ(publicLineBreakMode(core), read) << core;
    EXPECT_EQ(publicTextAlignment(9), 2);
}

TEST(Label, FreshObjectsReportTheirDefaults)
{
    for (const LabelKind& kind : kLabelKinds) {
        SCOPED_TRACE(kind.name);
        std::shared_ptr<VistraLabel> label = kind.make();
        // The font is optional and is dereferenced on the next line, so the test must stop here if
        // it is missing. The text colour is guarded in the same way.
        ASSERT_TRUE(label->font());
        EXPECT_FLOAT_EQ(label->font()->size, 16);
        ASSERT_TRUE(label->textColor());
        EXPECT_EQ(label->textColor()->rgba().red, 0);
        EXPECT_EQ(label->textColor()->rgba().green, 0);
        EXPECT_EQ(label->textColor()->rgba().blue, 0);
        EXPECT_EQ(label->textColor()->rgba().alpha, 1);
        EXPECT_EQ(label->textWrapping(), 0u);
        EXPECT_EQ(label->textAlignment(), 2);
        EXPECT_FLOAT_EQ(label->maxWidth(), 0);
        // The auto-scroll label starts transparent: it fades in when it shows.
        const bool fades = std::dynamic_pointer_cast<VistraAutoScrollLabel>(label) != nullptr;
        EXPECT_FLOAT_EQ(label->opacity(), fades ? 0 : 1);
        // A label that was never given a text reports none, which is different from an empty
        // string.
        EXPECT_FALSE(label->text());
        EXPECT_EQ(label->background(), nullptr);
        EXPECT_FALSE(label->borderColor());
        EXPECT_EQ(label->margin(), VistraMarginMake(0, 0, 0, 0));
    }
    // From here on come properties the base class does not offer, so each object is made as its
    // own type instead of through the table.
    auto scrollLabel = VistraAutoScrollLabel::create();
    EXPECT_FLOAT_EQ(scrollLabel->fadeTime(), 0.25f);
    EXPECT_FLOAT_EQ(scrollLabel->visibleTime(), 1.0f);
    EXPECT_FALSE(scrollLabel->onText());
    EXPECT_FALSE(scrollLabel->offText());

    auto callout = VistraCallout::create();
    EXPECT_FALSE(callout->lineColor());
    EXPECT_FLOAT_EQ(callout->lineThickness(), 1.0f);
    EXPECT_FLOAT_EQ(callout->distance(), 0);
    EXPECT_EQ(callout->lineType(), 0u);
    EXPECT_EQ(callout->lineToLabelConnectionPos(), 0u);
    EXPECT_EQ(callout->preventOverlapping(), 0u);
    EXPECT_EQ(callout->defaultArrowOrientation(), 0u);
    EXPECT_FALSE(callout->locateByOrigin());

    auto tooltip = VistraTooltip::create();
    // The tooltip starts with another arrow orientation than the callout above, 3 against 0, so
    // the two defaults must be kept apart.
    EXPECT_EQ(tooltip->defaultArrowOrientation(), 3u);
    EXPECT_EQ(tooltip->verticalAlignment(), 0u);
    EXPECT_TRUE(tooltip->alwaysInPlotArea());
}

// Object-valued properties are mirrors handed on converted; the brush is
// the brush's own core brush, so changing it afterwards changes the label.
// Margin and padding reach the core at once.
TEST(Label, PropertiesReachTheCoreObject)
{
    for (const LabelKind& kind : kLabelKinds) {
        SCOPED_TRACE(kind.name);
        std::shared_ptr<VistraLabel> label = kind.make();
        auto brush = VistraSolidColorBrush::create(Color::rgb(1, 0, 0));
        label->setBackground(brush);
        label->setBorderColor(Color::gray(0.5f));
        // The text has letters outside ASCII, each taking two bytes in UTF-8, so a conversion that
        // went byte by byte on the way to the core or back would change it.
        label->setText(std::string("Grüße"));
        label->setTextColor(Color::rgb(0, 0, 1));
        label->setMargin(VistraMarginMake(1, 2, 3, 4));
        label->setPadding(VistraMarginMake(5, 6, 7, 8));
        label->setBorderRadius(3);
        label->setMaxWidth(120);
        EXPECT_EQ(label->background(), brush);
        EXPECT_EQ(label->text(), std::string("Grüße"));
        EXPECT_EQ(label->margin(), VistraMarginMake(1, 2, 3, 4));
        EXPECT_EQ(label->padding(), VistraMarginMake(5, 6, 7, 8));
        EXPECT_FLOAT_EQ(label->borderRadius(), 3);
        EXPECT_FLOAT_EQ(label->maxWidth(), 120);
        // Both branches below must set all four values, since the pointers start uninitialised.
        // The pointers are borrowed from the label's core object and are used before the brush is
        // cleared further down, which may release what they point to.
        NWBrush* coreBrush;
        NColor* coreBorder;
        NGLMargin coreMargin;
        std::string coreText;
        if (NWLabel* core = LabelAccess::label3D(label.get())) {
            coreBrush = core->background(), coreBorder = core->borderColor(), coreMargin = core->margin();
            coreText = testsupport::utf8(core->text());
        } else {
            GrafonTooltip* tooltip = LabelAccess::tooltip3D(label.get());
            coreBrush = tooltip->background().get(), coreBorder = tooltip->borderColor().get();
            coreMargin = tooltip->margin(), coreText = testsupport::utf8(tooltip->text().get());
        }
        // Identity, not equal colour: a copy of the core brush would not follow later changes to
        // the public one.
        EXPECT_EQ(coreBrush, BrushAccess::brush3D(brush.get()));
        ASSERT_NE(coreBorder, nullptr);
        // Only the two lowest bytes of the packed colour are compared with each other, so it does
        // not matter whether 0.5 is rounded to 127 or 128.
        EXPECT_EQ(coreBorder->rgba() & 0xff, (coreBorder->rgba() >> 8) & 0xff) << "a grey stays grey";
        EXPECT_EQ(coreText, "Grüße");
        // The four margin arguments all differ, so swapped sides would be noticed: the first, 1,
        // must arrive as left and the last, 4, as top.
        EXPECT_DOUBLE_EQ(coreMargin.left, 1);
        EXPECT_DOUBLE_EQ(coreMargin.top, 4);
        // Null and nullopt are valid arguments that clear the property, and the getters must then
        // report nothing rather than the former value.
        label->setBackground(nullptr);
        label->setText(std::nullopt);
        EXPECT_EQ(label->background(), nullptr);
        EXPECT_FALSE(label->text());
    }
}

// The chart's caption wraps the core chart's caption: its mirrors start as
// that caption's values, and the block alignment is the core field.
TEST(Label, ChartCaptionReflectsTheCoreCaption)
{
    vistratest::RecordingChart core;
    NWCaption* caption3D = core.grafon->caption();
    ASSERT_NE(caption3D, nullptr);
    // Text and background are set on the core caption before the public chart exists, so the
    // wrapper can only have them by reading the core's values.
    caption3D->setText(testsupport::str("Quarterly"));
    caption3D->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 255, 0, 255)));
    std::shared_ptr<Vistra> chart = ChartAccess::createWithGrafon(core.grafon);
    std::shared_ptr<VistraCaption> caption = chart->caption();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->chart(), chart);
    EXPECT_EQ(caption->text(), std::string("Quarterly"));
    // The getter returns the base brush type. The cast succeeds only if the core's solid brush was
    // wrapped as the matching public class.
    auto background = std::dynamic_pointer_cast<VistraSolidColorBrush>(caption->background());
    ASSERT_NE(background, nullptr);
    // The public brush stands over the caption's existing core brush and does not replace it with
    // a new one.
    EXPECT_EQ(BrushAccess::brush3D(background.get()), caption3D->background());
    // The core's bytes 0, 255, 0, 255 become the fractions 0, 1, 0 with full alpha.
    EXPECT_EQ(background->color(), Color::rgb(0, 1, 0));
    EXPECT_EQ(caption->blockAlignment(), 1u);
    caption->setBlockAlignment(4);
    // Block alignment passes through without a mapping: the public 4 is the core's 4.
    EXPECT_EQ(caption3D->blockAlignment(), 4);
    EXPECT_EQ(CaptionAccess::caption3D(*caption), caption3D);
}
