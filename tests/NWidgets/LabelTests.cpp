// The label and the caption: redraw requests, measuring with exact text
// metrics (and its cache), the padded text rectangle, the settings
// dictionary, and text drawn with the real text layer, read back.
#include <functional>
#include <gtest/gtest.h>

#include "NBitmapCanvas.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWCaption.h"
#include "NWLabel.h"
#include "NWPixels.h"
#include "NWTestSupport.h"
#include "PinnedFonts.h"
#include "TestSupport.h"

using testsupport::str;

namespace labeltests {

// Comparing both dimensions as one text makes a failure show the whole size. %g drops trailing
// zeros, so 48.0 by 25.0 reads "48x25", while a fraction such as 22.5 would still show.
std::string sizeText(NSize s)
{
    char text[64];
    snprintf(text, sizeof text, "%gx%g", s.width, s.height);
    return text;
}

// Text metrics first: the render manager keeps the measuring bitmap it
// makes first.
class LabelTest : public ::testing::Test {
protected:
    // Made through the engine's manager, so the label has a render manager, unlike one from NNew.
    // The font of 16 is the base of the sizes expected below: five letters are 5 x 8 = 40 px, plus
    // half the font size, which gives 48.
    NSmartPtr<NWLabel> attachedLabel(const char* text)
    {
        NSmartPtr<NWLabel> label = engine.manager->createDefaultGLObject<NWLabel>();
        label->setFont(NFont::systemFontOfSize(16));
        label->setText(str(text).get());
        return label;
    }

    // Members are built in declaration order and destroyed in reverse, so the metrics are in place
    // before engine is built and outlast it. Swapping the two would let the engine start without
    // them.
    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine;
};

} // namespace labeltests

using namespace labeltests;

// The method is the same throughout: lower the flag by hand, make one change, read the flag.
// Without the lowering, a request left over from the setup would pass for the one under test.
TEST_F(LabelTest, TextChangesRequestRedraws)
{
    NSmartPtr<NWLabel> label = attachedLabel("same");
    label->setNeedsDisplayNonatomic(false);
    // The text comes from a second call to str, so equality has to be judged by the characters for
    // the flag to stay down.
    label->setText(str("same").get());
    EXPECT_FALSE(label->needsDisplayNonatomic()) << "an equal text";
    // Null counts as a change from "same", and it is kept as null, not turned into an empty text.
    label->setText(nullptr);
    EXPECT_TRUE(label->needsDisplayNonatomic());
    EXPECT_EQ(label->text(), nullptr);

    struct Case {
        const char* name;
        std::function<void(NWLabel*)> change;
    } cases[] = {
        {"text", [](NWLabel* l) { l->setText(str("other").get()); }},
        {"font", [](NWLabel* l) { l->setFont(NFont::systemFontOfSize(20).get()); }},
        {"colour", [](NWLabel* l) { l->setTextColor(NColor::whiteColor().get()); }},
        {"wrapping", [](NWLabel* l) { l->setTextWrapping(NLineBreakModeClip); }},
        {"alignment", [](NWLabel* l) { l->setTextAlignment(NTextAlignmentLeft); }},
        {"max width", [](NWLabel* l) { l->setMaxWidth(50); }},
    };
    // One label goes through the rows in order, so each row has to set a value that differs from
    // what the earlier rows and the setup left: "other" follows the null text, and font 20 follows
    // font 16. A row repeating the current value might request nothing.
    for (const Case& c : cases) {
        // The frame runs first and the flag is lowered after it, so whatever the frame does to the
        // flag cannot reach the expectation.
        engine.frame();
        label->setNeedsDisplayNonatomic(false);
        c.change(label.get());
        EXPECT_TRUE(label->needsDisplayNonatomic()) << c.name;
    }
    // The scaled font follows a font set while attached.
    label->setContentScale(2);
    // A font of 10 points at content scale 2 gives a scaled font of 20 pixels.
    label->setFont(NFont::systemFontOfSize(10).get());
    ASSERT_TRUE(label->scaledFont());
    EXPECT_EQ(label->scaledFont()->size(), 20.0f);

    // Detached: stored, nothing requested.
    NSmartPtr<NWLabel> detached = NNew<NWLabel>();
    detached->setText(str("x").get());
    detached->setFont(NFont::systemFontOfSize(12).get());
    EXPECT_FALSE(detached->needsDisplayNonatomic());
    // With no render manager the label keeps the font it was given but makes no scaled one.
    EXPECT_EQ(detached->scaledFont(), nullptr);
}

TEST_F(LabelTest, Measuring)
{
    // Font 16 at scale 1: 8 px a character, 20 px a line; the width adds
    // half the font size, the height 5 px.
    struct Case {
        const char* name;
        std::function<void(NWLabel*)> setUp;
        // Worked from "hello", 48x25. Font scale 2 gives 80 + 16 = 96 by 40 + 5 = 45, so the 5
        // does not grow with the font. Content scale 2 gives 96 by 40 + 10 = 50 px, halved to
        // 48x25 points, so there the 5 does grow. Radius 20 takes "W" from 16x25 to 42x51, 26 more
        // each way. The empty text with radius 30 gets twice the radius, whereas a null text is
        // 0x0.
        const char* contentSize;
    } cases[] = {
        {"one line", [](NWLabel*) {}, "48x25"},
        {"no text", [](NWLabel* l) { l->setText(nullptr); }, "0x0"},
        {"hidden", [](NWLabel* l) { l->setVisible(false); }, "0x0"},
        {"custom size",
         [](NWLabel* l) {
             // With both sides given, the custom size is the answer as it stands, and the text
             // plays no part in it.
             l->setCustomContentSize(NSize{100, 50});
         },
         "100x50"},
        {"custom size needs both",
         [](NWLabel* l) {
             // A zero height makes the custom size incomplete, so its width of 100 is dropped too
             // and the text is measured as usual.
             l->setCustomContentSize(NSize{100, 0});
         },
         "48x25"},
        {"padding",
         [](NWLabel* l) {
             // The margin is given as left, right, bottom, top: the width grows by 1 + 2 to 51,
             // the height by 3 + 4 to 32.
             l->setPadding(NGLMargin{1, 2, 3, 4});
         },
         "51x32"},
        {"scale 2 in points", [](NWLabel* l) { l->setContentScale(2); }, "48x25"},
        {"font scale 2", [](NWLabel* l) { l->setFontScale(2); }, "96x45"},
        {"radius 20, one letter", [](NWLabel* l) { l->setText(str("W").get()), l->setBorderRadius(20); }, "42x51"},
        {"radius sets a minimum", [](NWLabel* l) { l->setText(str("").get()), l->setBorderRadius(30); }, "60x60"},
        {"max width 0 wraps at 1024 px",
         [](NWLabel* l) {
             // At 8 px a letter, 1024 px hold 128 letters, so 200 letters take two lines: 1024 + 8
             // wide, 40 + 5 high. In the next row the whole text would need 112 px, so it breaks
             // after "aaaa bbbb": 72 + 8 = 80.
             l->setText(str(std::string(200, 'a')).get()), l->setTextWrapping(NLineBreakModeCharacterWrap);
         },
         "1032x45"},
        {"max width 100 points", [](NWLabel* l) { l->setText(str("aaaa bbbb cccc").get()), l->setMaxWidth(100); },
         "80x45"},
    };
    for (const Case& c : cases) {
        // A new label for each row, so that no row sees a radius, scale or visibility set by
        // another.
        NSmartPtr<NWLabel> label = attachedLabel("hello");
        c.setUp(label.get());
        EXPECT_EQ(sizeText(label->contentSize()), c.contentSize) << c.name;
    }

    // A detached label measures with a drawing bitmap of its own.
    NSmartPtr<NWLabel> detached = NNew<NWLabel>();
    detached->setText(str("hello").get());
    // No font is set here, and the answer equals the font scale 2 row above, so a new label's own
    // font measures like the font of 16.
    detached->setFontScaleNonatomic(2);
    EXPECT_EQ(sizeText(detached->contentSize()), "96x45");
    // Measuring without a manager does not attach the label to one.
    EXPECT_EQ(detached->renderManager(), nullptr);

    // The constrained size ignores the visibility and the maximal width.
    NSmartPtr<NWLabel> hidden = attachedLabel("aaaa bbbb cccc");
    hidden->setVisible(false);
    // Were this width of 10 used below, the first constrained answer could not be a single line of
    // 14 x 8 + 8 = 120.
    hidden->setMaxWidth(10);
    EXPECT_EQ(sizeText(hidden->contentSize()), "0x0");
    EXPECT_EQ(sizeText(hidden->contentSizeConstraintToSize(NSize{1000, 1000})), "120x25");
    EXPECT_EQ(sizeText(hidden->contentSizeConstraintToSize(NSize{80, 1000})), "80x45");
    // The two lines need 40 px and are cut to 30 before the 5 is added, so the result, 35, is
    // higher than the constraint itself.
    EXPECT_EQ(sizeText(hidden->contentSizeConstraintToSize(NSize{80, 30})), "80x35") << "clipped to the height";
}

// The metrics count their measurements, which shows whether an answer was computed or kept. The
// first half checks that count, the second checks that a kept answer is dropped when something it
// depends on changes.
TEST_F(LabelTest, ConstrainedSizeIsMeasuredOnceUntilAnInputChanges)
{
    NSmartPtr<NWLabel> label = attachedLabel("hello");
    // The count is taken after the setup and compared as a difference, so measurements made while
    // the label was prepared do not matter.
    int before = metrics.measurements();
    EXPECT_EQ(sizeText(label->contentSizeConstraintToSize(NSize{500, 500})), "48x25");
    EXPECT_EQ(sizeText(label->contentSizeConstraintToSize(NSize{500, 500})), "48x25");
    EXPECT_EQ(metrics.measurements(), before + 1);
    // The text fits either width and the answer would be the same, but the kept result belongs to
    // one constraint, so another one costs a new measurement.
    label->contentSizeConstraintToSize(NSize{400, 500});
    EXPECT_EQ(metrics.measurements(), before + 2) << "another size";

    // Each input of the measurement, changed after a result was kept: the
    // next answer is a fresh label's answer.
    struct Case {
        const char* name;
        std::function<void(NWLabel*)> change;
    } cases[] = {
        {"text", [](NWLabel* l) { l->setText(str("hello, world").get()); }},
        {"font", [](NWLabel* l) { l->setFont(NFont::systemFontOfSize(32).get()); }},
        {"wrapping", [](NWLabel* l) { l->setTextWrapping(NLineBreakModeCharacterWrap); }},
        {"padding",
         [](NWLabel* l) {
             l->setPadding(NGLMargin{10, 10, 10, 10});
         }},
        {"border thickness", [](NWLabel* l) { l->setBorderThickness(6); }},
        {"border radius", [](NWLabel* l) { l->setBorderRadius(9); }},
        {"content scale", [](NWLabel* l) { l->setContentScale(2); }},
        {"font scale", [](NWLabel* l) { l->setFontScale(3); }},
        {"text from a dictionary",
         [](NWLabel* l) {
             // Here the text arrives through the dictionary and not through a setText call in the
             // test, so this way in has to drop the kept size as well.
             NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
             dict->setObjectForKey(NNumber::numberTrue().get(), NSTR("visible"));
             dict->setObjectForKey(str("much longer text").get(), NSTR("text"));
             l->deserializeFromDict(dict.get());
         }},
    };
    // "hello world" is 88 px wide at font 16, more than 60, so it has to wrap and the wrapping
    // mode affects the result.
    const NSize constraint{60, 500};
    // Two words that wrap differently by words and by characters; corners
    // whose share of the size depends on the content scale.
    auto make = [this] {
        NSmartPtr<NWLabel> label = attachedLabel("hello world");
        label->setBorderRadius(3);
        return label;
    };
    // One label is measured before the change and the other is not, then both answer for the same
    // constraint. No sizes need to be written down, but a new row must really alter the size for
    // this text and width: if it did not, an outdated answer would pass too.
    for (const Case& c : cases) {
        NSmartPtr<NWLabel> cached = make();
        cached->contentSizeConstraintToSize(constraint);
        c.change(cached.get());
        NSmartPtr<NWLabel> fresh = make();
        c.change(fresh.get());
        EXPECT_EQ(sizeText(cached->contentSizeConstraintToSize(constraint)),
                  sizeText(fresh->contentSizeConstraintToSize(constraint)))
            << c.name;
    }
}

// Four different insets make it visible which of them goes where. The border of 3 moves the origin
// by 2 and takes 3 in all from each dimension: x is 3 + 2 = 5, the width 100 - 3 - 4 - 3 = 90, the
// height 50 - 5 - 6 - 3 = 36. The label's y is the top inset, 6 + 2 = 8.
TEST_F(LabelTest, TextStartsAtTheTopOfThePaddedRectangle)
{
    NSmartPtr<NWLabel> label = attachedLabel("hi");
    label->setPadding(NGLMargin{3, 4, 5, 6});
    label->setBorderThickness(3);
    label->setTextAlignment(NTextAlignmentRight);
    // The label's padded rectangle moves by the top inset, the panel's by
    // the bottom one.
    NRect padded = label->paddedRect(NRect{NPoint{0, 0}, NSize{100, 50}}, 1);
    EXPECT_EQ(padded.origin.x, 5);
    EXPECT_EQ(padded.origin.y, 8);
    EXPECT_EQ(padded.size.width, 90);
    EXPECT_EQ(padded.size.height, 36);
    // The qualified call runs NWPlaced's own version on the same label, whose y is the bottom
    // inset, 5 + 2 = 7.
    NRect panelPadded = label->NWPlaced::paddedRect(NRect{NPoint{0, 0}, NSize{100, 50}}, 1);
    EXPECT_EQ(panelPadded.origin.y, 7);

    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    bitmap->setSize(NIntSize{100, 50});
    label->drawRect(NRect{NPoint{0, 0}, NSize{100, 50}}, NBitmapCanvas::canvasWithBitmap(bitmap.get()).get());
    // The fixed metrics keep a record of the strings drawn, so position, alignment and font are
    // checked as values and no pixels are read here.
    std::vector<nwtest::DrawnString> drawn = metrics.drawnStrings();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "hi");
    EXPECT_EQ(drawn[0].rect.origin.x, 5);
    EXPECT_EQ(drawn[0].rect.origin.y, 8);
    EXPECT_EQ(drawn[0].rect.size.width, 90);
    EXPECT_EQ(drawn[0].rect.size.height, 1024) << "not clipped at the padded bottom";
    EXPECT_EQ(drawn[0].alignment, NTextAlignmentRight);
    // No wrapping was set on this label, so this is the mode a new one starts with.
    EXPECT_EQ(drawn[0].lineBreakMode, NLineBreakModeWordWrap);
    EXPECT_EQ(drawn[0].fontSize, 16);
}

// A round trip through a dictionary into a second label. The values are unusual ones, such as font
// size 13 and width 77, so that a default is unlikely to be mistaken for a value that was read
// back.
TEST_F(LabelTest, SettingsDictionary)
{
    NSmartPtr<NWLabel> label = attachedLabel("text");
    label->setFont(NFont::fontWithName(str("DejaVu Sans").get(), 13).get());
    label->setTextColor(NColor::colorWithRGBA(10, 20, 30, 40).get());
    label->setMaskText(str("mask").get());
    label->setTextWrapping(NLineBreakModeTruncateTail);
    label->setMaxWidth(77);
    label->setCustomContentSize(NSize{5, 6});
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    label->serializeToDict(dict.get());
    // The alignment of this label was not set, and no key is written for it.
    EXPECT_FALSE(dict->objectForKey(NSTR("textAlignment")));

    // The copy has no render manager, so reading the settings must work on a detached label.
    NSmartPtr<NWLabel> copy = NNew<NWLabel>();
    copy->deserializeFromDict(dict.get());
    EXPECT_EQ(testsupport::utf8(copy->text()), "text");
    EXPECT_EQ(testsupport::utf8(copy->maskText()), "mask");
    EXPECT_EQ(testsupport::utf8(copy->font()->name().get()), "DejaVu Sans");
    EXPECT_EQ(copy->font()->size(), 13);
    // Red is in the lowest byte and alpha in the highest: 40, 30, 20, 10 are 0x28, 0x1E, 0x14,
    // 0x0A.
    EXPECT_EQ(copy->textColor()->rgba(), 0x281E140Au);
    EXPECT_EQ(copy->textWrapping(), NLineBreakModeTruncateTail);
    EXPECT_EQ(copy->maxWidth(), 77);
    EXPECT_EQ(sizeText(copy->customContentSize()), "5x6");

    // "font.name" without "font.size" keeps the font.
    NFont* font = copy->font();
    NSmartPtr<NMutableDictionary> nameOnly = NMutableDictionary::mutableDictionary();
    nameOnly->setObjectForKey(str("DejaVu Sans").get(), NSTR("font.name"));
    copy->deserializeFromDict(nameOnly.get());
    // Pointers are compared, so the very same font object has to stay, not an equal one.
    EXPECT_EQ(copy->font(), font);

    // The caption's block alignment comes back.
    NSmartPtr<NWCaption> caption = NNew<NWCaption>();
    EXPECT_EQ(caption->blockAlignment(), 1);
    // The value differs from the starting 1, so finding 5 in the copy proves that it came from the
    // dictionary.
    caption->setBlockAlignment(5);
    NSmartPtr<NMutableDictionary> captionDict = NMutableDictionary::mutableDictionary();
    caption->serializeToDict(captionDict.get());
    NSmartPtr<NWCaption> captionCopy = NNew<NWCaption>();
    captionCopy->deserializeFromDict(captionDict.get());
    EXPECT_EQ(captionCopy->blockAlignment(), 5);
    // An empty dictionary leaves the current 5 in place: a key that is absent does not bring the
    // default back.
    captionCopy->deserializeFromDict(NMutableDictionary::mutableDictionary().get());
    EXPECT_EQ(captionCopy->blockAlignment(), 5);
}

// With the real text layer on the pinned font: ink below the top inset and
// none above it.
TEST(Label, DrawsTextWithTheTextLayer)
{
    // This test does not use the LabelTest fixture, so no fixed metrics stand between the label
    // and the text layer.
    nwtest::WidgetEngine engine;
    NSmartPtr<NWLabel> label = engine.manager->createDefaultGLObject<NWLabel>();
    label->setFont(NFont::fontWithName(str("DejaVu Sans").get(), 14).get());
    label->setText(str("Wg").get());
    label->setTextAlignment(NTextAlignmentLeft);
    label->setPadding(NGLMargin{10, 0, 0, 12});
    NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(80, 50);
    label->drawRect(NRect{NPoint{0, 0}, NSize{80, 50}}, NBitmapCanvas::canvasWithBitmap(bitmap.get()).get());
    // The region is x, y, width, height with rows counted from the top: the first 12 rows here,
    // the first 10 columns in the next check, matching the top and left padding.
    EXPECT_EQ(nwtest::inkedPixels(bitmap.get(), 0, 0, 80, 12), 0) << "above the padded top";
    EXPECT_EQ(nwtest::inkedPixels(bitmap.get(), 0, 0, 10, 50), 0) << "left of the padded left";
    // A low bound, not an exact count: it shows that letters were drawn inside the padding without
    // fixing their precise shape.
    EXPECT_GT(nwtest::inkedPixels(bitmap.get(), 10, 12, 40, 25), 20);
    // Opaque black text.
    bool opaqueBlack = false;
    // Pixels on the edge of a letter may be partly covered, so a single fully covered one is
    // enough. Both loops stop at the first hit.
    for (int y = 12; y < 37 && !opaqueBlack; ++y)
        for (int x = 10; x < 50 && !opaqueBlack; ++x)
            opaqueBlack = nwtest::describe(nwtest::pixelAt(bitmap.get(), x, y)) == "(0,0,0,255)";
    EXPECT_TRUE(opaqueBlack);
}
