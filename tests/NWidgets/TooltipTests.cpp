// The tooltip bubble: measuring with exact text metrics, the pin side
// turned away from the plot's edges, the outline read back pixel by pixel,
// the settings dictionary (checked through Python's plistlib) and the
// lifetime of the anchor posted through the transactions.
#include <functional>
#include <gtest/gtest.h>

#include "NBitmapCanvas.h"
#include "NData.h"
#include "NMutableData.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NPropertyList.h"
#include "NWBrush.h"
#include "NWPixels.h"
#include "NWPlistListing.h"
#include "NWTestSupport.h"
#include "NWTooltip.h"
#include "TestSupport.h"

using testsupport::str;

namespace tooltiptests {

NSmartPtr<NColor> tipColor(int r, int g, int b, int a) { return NColor::colorWithRGBA(r, g, b, a); }

// The colour from tipColor lives only until the end of this statement, so the brush has to take
// what it needs from it during the call.
NSmartPtr<NWBrush> tipBrush(int r, int g, int b)
{
    return NWSolidColorBrush::solidColorBrush(tipColor(r, g, b, 255).get());
}

// %g drops trailing zeros, so a whole-number size prints as "40x20" and a fractional one would
// show its fraction. The tests can then compare both dimensions as one string, and a failure
// prints the size in readable form.
std::string tipSize(NSize s)
{
    char text[64];
    snprintf(text, sizeof text, "%gx%g", s.width, s.height);
    return text;
}

class TooltipTest : public ::testing::Test {
protected:
    // Creates the tooltip through the engine's manager and runs one frame, so the text is already
    // committed when the test starts. Whatever a test sets afterwards is pending until its next
    // engine.frame(), which lets it look at the state before and after a commit separately.
    NSmartPtr<NWTooltip> attached(const char* text)
    {
        NSmartPtr<NWTooltip> tooltip = engine.manager->createDefaultGLObject<NWTooltip>();
        tooltip->setText(str(text).get());
        engine.frame();
        return tooltip;
    }

    // Declared before the engine, so it is constructed first and destroyed last: the fixed metrics
    // are there for the engine's whole life.
    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine;
};

// The class name has to exist before the class, because it is a template argument of the base
// class below.
N_DECLARE_CLASSNAME(TooltipAnchorProbe);
N_DEFINE_CLASSNAME(TooltipAnchorProbe);

// Tells when it goes.
class TooltipAnchorProbe : public NInherits<TooltipAnchorProbe, NObject, TooltipAnchorProbe_className> {
public:
    // The flag is written from the destructor, so it must outlive every reference to the probe,
    // including those held by a tooltip or by a pending change.
    explicit TooltipAnchorProbe(bool* gone) : m_gone(gone) {}
    ~TooltipAnchorProbe() override { *m_gone = true; }

private:
    bool* m_gone;
};

} // namespace tooltiptests

using namespace tooltiptests;

// Font 16 at scale 1: each character 8 px wide, a line 20 px high, and the
// text part is 8 px (half the font size) wider than the text.
TEST_F(TooltipTest, Measuring)
{
    // Its 10 x 6 size shows in the image cases: beside the 40 x 20 text it gives 50 x 20, above it
    // 40 x 26.
    NSmartPtr<NBitmap> image = nwtest::drawingBitmap(10, 6);
    struct Case {
        const char* name;
        const char* text;
        std::function<void(NWTooltip*)> setUp;
        const char* expected;
    } cases[] = {
        // No background and no border: no pin although the side is 3.
        {"plain text", "abcd", [](NWTooltip*) {}, "40x20"},
        {"border colour without thickness", "abcd",
         [](NWTooltip* t) { t->setBorderColor(tipColor(0, 0, 0, 255).get()); }, "40x20"},
        // A background: a = 4, 48 x 24 plus the pin's 10 px below.
        {"background, pin below", "abcd",
         [](NWTooltip* t) {
             // The text part is 4 x 8 + 8 = 40 wide and 20 high. The expected 44 x 34 is that plus
             // 4 each way, plus 10 in height for the pin.
             t->setBackground(tipBrush(255, 0, 0).get());
             t->setBorderRadius(4);
         },
         "44x34"},
        // A short text: the pin's width plus both corners, 20 + 2 x 4.
        {"short text keeps the pin's width", "a",
         [](NWTooltip* t) {
             // One character gives a text part of only 8 + 8 = 16, so the minimum of 28 decides
             // the width, while the height stays 34 as in the case before.
             t->setBackground(tipBrush(255, 0, 0).get());
             t->setBorderRadius(4);
         },
         "28x34"},
        {"pin at the side", "abcd",
         [](NWTooltip* t) {
             // With no corner radius the body is the bare 40 x 20. A pin on the left adds its 10
             // to the width instead of the height.
             t->setBackground(tipBrush(255, 0, 0).get());
             t->setArrowOrientation(NWTooltipArrowOrientationLeft);
         },
         "50x20"},
        {"default side 0: no pin", "abcd",
         [](NWTooltip* t) {
             // Only the default side is set to none here, and that alone removes the pin's 10 px
             // although a background is present.
             t->setBackground(tipBrush(255, 0, 0).get());
             t->setDefaultArrowOrientation(NWTooltipArrowOrientationNone);
         },
         "40x20"},
        {"padding", "abcd",
         [](NWTooltip* t) {
             // The margin's fields run left, right, bottom, top: the width is 40 + 1 + 2 = 43 and
             // the height 20 + 3 + 4 = 27.
             t->setPadding(NGLMargin{1, 2, 3, 4});
         },
         "43x27"},
        {"image beside", "abcd", [&](NWTooltip* t) { t->setImage(image.get()); }, "50x20"},
        {"image above", "abcd",
         [&](NWTooltip* t) {
             t->setImage(image.get());
             t->setImageAlignment(NWTooltipImageAlignmentTop);
         },
         "40x26"},
        {"image alignment 5 adds nothing", "abcd",
         [&](NWTooltip* t) {
             // A value outside the named alignments is cast in on purpose: the image is then left
             // out of the measurement and the size is that of the text alone.
             t->setImage(image.get());
             t->setImageAlignment(NWTooltipImageAlignment(5));
         },
         "40x20"},
        // 200 characters wrapped by characters: 128 (1024 px) on a line.
        {"max width 0 wraps at 1024 px", nullptr, [](NWTooltip* t) { t->setTextWrapping(NLineBreakModeCharacterWrap); },
         "1032x40"},
        {"max width 20 points at scale 2", "abcd",
         [](NWTooltip* t) {
             // The result is in points. At scale 2 the limit is 40 px and a character is 16 px
             // wide, so two fit on a line. Two lines of 40 px make 32 x 80, the half font size
             // adds 16 to the width, and 48 x 80 px is 24 x 40 points.
             t->setContentScale(2);
             t->setMaxWidth(20);
         },
         "24x40"},
        {"no text, no image", "", [](NWTooltip* t) { t->setText(nullptr); }, "0x0"},
    };
    std::string longText(200, 'x');
    for (const Case& c : cases) {
        // Each case gets a tooltip of its own, so no setting leaks into the next one. A null text
        // in the table stands for the 200-character string.
        NSmartPtr<NWTooltip> tooltip = attached(c.text ? c.text : longText.c_str());
        c.setUp(tooltip.get());
        // Read before any frame has run: this getter must already take account of the changes
        // setUp has just posted.
        EXPECT_EQ(tipSize(tooltip->contentSize()), c.expected) << c.name << " (thread-safe)";
        engine.frame();
        // The render side is asked only after the frame, since the changes reach it with the
        // commit. Both sides must arrive at the same size.
        EXPECT_EQ(tipSize(tooltip->contentSizeNonatomic()), c.expected) << c.name << " (render side)";
    }
}

TEST_F(TooltipTest, PinOnlyWithAnOutline)
{
    NSmartPtr<NWTooltip> tooltip = attached("abcd");
    EXPECT_EQ(tipSize(tooltip->pinSize()), "0x0");
    // Colour and thickness are both needed: Measuring shows that a colour alone makes no outline,
    // and so no pin.
    tooltip->setBorderColor(tipColor(0, 0, 0, 255).get());
    tooltip->setBorderThickness(1);
    EXPECT_EQ(tipSize(tooltip->pinSize()), "20x10");
    engine.frame();
    EXPECT_EQ(tipSize(tooltip->pinSizeNonatomic()), "20x10");
    // setValueForProp works on the render side directly, so the null value shows as 0x0 with no
    // frame in between.
    tooltip->setValueForProp(nullptr, NWTooltipPinSizePropKey);
    EXPECT_EQ(tipSize(tooltip->pinSizeNonatomic()), "0x0");
}

TEST_F(TooltipTest, RenderSideMarksTheLayerOnlyForChanges)
{
    NSmartPtr<NWTooltip> tooltip = attached("same");
    // The mark is cleared first, because the frame run by attached() or an earlier change could
    // have left it set and the next check would prove nothing.
    tooltip->setNeedsDisplayNonatomic(false);
    tooltip->setValueForProp(str("same").get(), NWTooltipTextPropKey);
    EXPECT_FALSE(tooltip->needsDisplayNonatomic()) << "the same text again";
    tooltip->setValueForProp(str("other").get(), NWTooltipTextPropKey);
    EXPECT_TRUE(tooltip->needsDisplayNonatomic());

    tooltip->setNeedsDisplayNonatomic(false);
    // Both values differ from the defaults, Bottom and Center, checked further down. These are
    // real changes that leave the layer unmarked, not repeats of the same value.
    tooltip->setValueForProp(NNumber::numberWithInt(NWTooltipArrowOrientationLeft).get(),
                             NWTooltipDefaultArrowOrientationPropKey);
    tooltip->setValueForProp(NNumber::numberWithInt(NTextAlignmentLeft).get(), NWTooltipTextAlignmentPropKey);
    EXPECT_FALSE(tooltip->needsDisplayNonatomic()) << "neither is drawn until something else marks the layer";

    // Null values reset.
    tooltip->setValueForProp(nullptr, NWTooltipTextAlignmentPropKey);
    tooltip->setValueForProp(nullptr, NWTooltipDefaultArrowOrientationPropKey);
    tooltip->setValueForProp(nullptr, NWTooltipFontPropKey);
    EXPECT_EQ(tooltip->textAlignment(), NTextAlignmentCenter);
    EXPECT_EQ(tooltip->defaultArrowOrientation(), NWTooltipArrowOrientationBottom);
    EXPECT_EQ(tooltip->font(), nullptr);
}

TEST_F(TooltipTest, PinTurnsAwayFromThePlotEdges)
{
    NSmartPtr<nwtest::RecordingChartSettings> chart = NNew<nwtest::RecordingChartSettings>();
    NSmartPtr<NWTooltip> tooltip = attached("abcd");
    // The delegate is posted like any other change. The frame after it is needed before the render
    // side can ask the chart for its margins.
    tooltip->setChartSettingsDelegate(chart.get());
    engine.frame();
    ASSERT_EQ(tooltip->delegateChartSettings(), static_cast<MWChartSettingsDelegate*>(chart.get()));

    const NRect plot{{0, 0}, {200, 200}};
    // More than 5 px away from every edge of the plot, so each default side from 1 to 4 is kept
    // here.
    const NRect inside{{50, 50}, {40, 20}};
    // The right edge lies at 170 + 40 = 210, beyond the plot's 200, and the expected side is 2 for
    // every default except 0.
    const NRect highX{{170, 50}, {40, 20}};
    const NRect lowX{{2, 50}, {40, 20}};
    const NRect lowY{{50, 2}, {40, 20}};
    // The bubble ends at 180 + 20 = 200, exactly on the plot's edge. It counts as too high only
    // because of the 5 px gap.
    const NRect highY{{50, 180}, {40, 20}};
    // The two corner rectangles pin down which edge wins. With default 2, low y beats low x and
    // gives 3; with default 1, high x beats low y and gives 2.
    const NRect lowXlowY{{2, 2}, {40, 20}};
    const NRect highXlowY{{170, 2}, {40, 20}};
    // 150 + 40 + 5 fits 200 only without the chart's margins.
    const NRect nearHighX{{150, 50}, {40, 20}};
    // The sides are plain integers here: 1 is left, 2 right, 3 bottom, and 0 means no pin, which
    // is never turned. In the last three rows, margins of 3 left and right bring 195 to 201 and
    // turn the pin, while a top margin of 6 has no effect on the horizontal fit.
    struct Case {
        int defaultSide;
        NRect bubble;
        NGLMargin margin;
        int expected;
    } cases[] = {
        {0, highX, {}, 0},
        {1, inside, {}, 1},
        {1, highX, {}, 2},
        {1, lowY, {}, 3},
        {1, highY, {}, 4},
        {1, highXlowY, {}, 2},
        {1, lowX, {}, 1},
        {2, inside, {}, 2},
        {2, lowY, {}, 3},
        {2, lowX, {}, 1},
        {2, highY, {}, 4},
        {2, lowXlowY, {}, 3},
        {2, highX, {}, 2},
        {3, inside, {}, 3},
        {3, highX, {}, 2},
        {3, lowX, {}, 1},
        {3, highY, {}, 4},
        {3, lowY, {}, 3},
        {4, inside, {}, 4},
        {4, highX, {}, 2},
        {4, lowX, {}, 1},
        {4, lowY, {}, 3},
        {4, highY, {}, 4},
        {3, nearHighX, {}, 3},
        {3, nearHighX, {3, 3, 0, 0}, 2},
        {1, nearHighX, {0, 0, 0, 6}, 1},
    };
    for (const Case& c : cases) {
        // Changed directly on the delegate with no frame, so the correction has to ask the chart
        // anew on each call.
        chart->margin = c.margin;
        // The default and the current side are both set, because the current one still holds the
        // previous case's result. Starting from the default also makes "changed" equal to
        // "expected differs from default".
        tooltip->setValueForProp(NNumber::numberWithInt(c.defaultSide).get(), NWTooltipDefaultArrowOrientationPropKey);
        tooltip->setValueForProp(NNumber::numberWithInt(c.defaultSide).get(), NWTooltipArrowOrientationPropKey);
        bool changed = tooltip->correctArrowOrientationNonatomic(c.bubble, plot);
        std::string name = "default " + std::to_string(c.defaultSide) + " at (" + std::to_string(int(c.bubble.origin.x))
            + "," + std::to_string(int(c.bubble.origin.y)) + ")";
        EXPECT_EQ(int(tooltip->arrowOrientationNonatomic()), c.expected) << name;
        EXPECT_EQ(changed, c.expected != c.defaultSide) << name;
        // The correction must settle at once: a second call with the same rectangles finds nothing
        // to change, so a caller acting on the result does not loop.
        EXPECT_FALSE(tooltip->correctArrowOrientationNonatomic(c.bubble, plot)) << name << ", asked again";
    }

    // A default above 4 leaves the side as it is.
    tooltip->setValueForProp(NNumber::numberWithInt(7).get(), NWTooltipDefaultArrowOrientationPropKey);
    tooltip->setValueForProp(NNumber::numberWithInt(2).get(), NWTooltipArrowOrientationPropKey);
    EXPECT_FALSE(tooltip->correctArrowOrientationNonatomic(highX, plot));
    EXPECT_EQ(tooltip->arrowOrientationNonatomic(), NWTooltipArrowOrientationRight);
}

TEST_F(TooltipTest, EmptyDictionaryResets)
{
    NSmartPtr<NWTooltip> tooltip = attached("text");
    // Everything is moved off its default and committed first; otherwise a reset that did nothing
    // would pass as well.
    tooltip->setVisible(true);
    tooltip->setBackground(tipBrush(1, 2, 3).get());
    tooltip->setBorderColor(tipColor(4, 5, 6, 255).get());
    tooltip->setBorderRadius(3);
    tooltip->setTextColor(tipColor(7, 8, 9, 255).get());
    tooltip->setOpacity(0.25f);
    tooltip->setMaxWidth(30);
    tooltip->setPadding(NGLMargin{1, 1, 1, 1});
    engine.frame();

    // A missing key means the default, not "keep the current value". The default is not zero
    // throughout: opacity goes back to 1.
    tooltip->deserializeFromDict(NMutableDictionary::mutableDictionary().get());
    engine.frame();
    EXPECT_FALSE(tooltip->visible());
    EXPECT_EQ(tooltip->background(), nullptr);
    EXPECT_EQ(tooltip->borderColor(), nullptr);
    EXPECT_EQ(tooltip->font(), nullptr);
    EXPECT_EQ(tooltip->textColor(), nullptr);
    EXPECT_EQ(tooltip->text(), nullptr);
    EXPECT_EQ(tooltip->opacity(), 1.0f);
    EXPECT_EQ(tooltip->borderRadius(), 0.0f);
    EXPECT_EQ(tooltip->maxWidth(), 0.0f);
    EXPECT_EQ(tooltip->padding().left, 0.0f);
    // With the text and the padding both gone, nothing is left to measure.
    EXPECT_EQ(tipSize(tooltip->contentSize()), "0x0");
}

TEST_F(TooltipTest, DictionaryReadByPythonPlistlib)
{
    NSmartPtr<NWTooltip> tooltip = attached("Hi \"there\"");
    tooltip->setVisible(true);
    tooltip->setBackground(tipBrush(255, 0, 0).get());
    tooltip->setBorderColor(tipColor(0, 0, 255, 128).get());
    tooltip->setBorderRadius(4);
    tooltip->setBorderThickness(1.5f);
    // Four different numbers for each of margin and padding, so that two swapped sides, or the two
    // properties mixed up, would show in the listing.
    tooltip->setMargin(NGLMargin{1, 2, 3, 4});
    tooltip->setPadding(NGLMargin{5, 6, 7, 8});
    tooltip->setOpacity(0.5f);
    tooltip->setTextWrapping(NLineBreakModeClip);
    tooltip->setMaxWidth(120);
    tooltip->setFont(NFont::fontWithName(str("DejaVu Sans").get(), 12).get());
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    tooltip->serializeToDict(dict.get());
    NSmartPtr<NMutableData> data = NPropertyList::dataWithPropertyList(dict.get(), true);
    ASSERT_TRUE(data);

    // Colours are packed with alpha in the top byte, then blue, green and red. The border (0, 0,
    // 255, 128) therefore reads 0x80ff0000 and the red brush 0xff0000ff. The text colour was never
    // set and is still written, as opaque black.
    std::string output = nwtest::plistListing(data.get());
    EXPECT_EQ(output,
              "background/color/int 0xff0000ff\n"
              "background/opacity/float 1.0\n"
              "background/type/str 'solidColorBrush'\n"
              "borderColor/int 0x80ff0000\n"
              "borderRadius/float 4.0\n"
              "borderThickness/float 1.5\n"
              "font.name/str 'DejaVu Sans'\n"
              "font.size/float 12.0\n"
              "margin.bottom/float 3.0\n"
              "margin.left/float 1.0\n"
              "margin.right/float 2.0\n"
              "margin.top/float 4.0\n"
              "maxWidth/float 120.0\n"
              "opacity/float 0.5\n"
              "padding.bottom/float 7.0\n"
              "padding.left/float 5.0\n"
              "padding.right/float 6.0\n"
              "padding.top/float 8.0\n"
              "text/str 'Hi \"there\"'\n"
              "textColor/int 0xff000000\n"
              "textWrapping/int 0x0\n"
              "visible/bool True\n");

    // And back: everything written is read again.
    NSmartPtr<NWTooltip> copy = attached("");
    // The copy starts with an empty text and default settings, so whatever it writes out
    // afterwards must have come from the dictionary.
    copy->deserializeFromDict(dict.get());
    engine.frame();
    NSmartPtr<NMutableDictionary> again = NMutableDictionary::mutableDictionary();
    copy->serializeToDict(again.get());
    EXPECT_TRUE(again->isEqual(dict.get()));
}

TEST_F(TooltipTest, AnchorPostedBeforeItsOwnerLetsGoStaysValid)
{
    // Declared before the tooltip and the probe, so it is still there whenever the probe's
    // destructor writes to it.
    bool gone = false;
    NSmartPtr<NWTooltip> tooltip = attached("abcd");
    {
        // The inner block drops the test's own reference before any frame runs. From the closing
        // brace on, only the posted change can keep the probe alive.
        NSmartPtr<TooltipAnchorProbe> anchor = NNew<TooltipAnchorProbe>(&gone);
        tooltip->setAnchor(anchor.get());
    }
    EXPECT_FALSE(gone) << "the pending change holds the anchor";
    engine.frame();
    EXPECT_FALSE(gone) << "the bubble holds the anchor it describes";
    ASSERT_TRUE(tooltip->anchor());
    EXPECT_TRUE(NQueryClass<TooltipAnchorProbe>(tooltip->anchor().get()));
    tooltip->setAnchor(nullptr);
    // Setting null is itself a pending change. The check waits for this frame, which lets the
    // tooltip give up the anchor.
    engine.frame();
    EXPECT_TRUE(gone);

    // The delegate, too, survives until the commit that applies it.
    NSmartPtr<nwtest::RecordingChartSettings> chart = NNew<nwtest::RecordingChartSettings>();
    tooltip->setChartSettingsDelegate(chart.get());
    // One reference is the test's own smart pointer, so a count above 1 means someone else holds
    // the chart as well.
    int before = chart->retainCount();
    EXPECT_GT(before, 1) << "the pending change holds the delegate";
    engine.frame();
    EXPECT_EQ(tooltip->delegateChartSettings(), static_cast<MWChartSettingsDelegate*>(chart.get()));
}

// Pixels need the real drawing back end: no text-metrics stand-in here.
namespace tooltiptests {

// Calls the drawing method directly, with no engine or frame. The canvas has its own block so that
// it is gone before the bitmap is unlocked. Callers expect pixels the tooltip did not touch to
// read back with alpha 0.
NSmartPtr<NBitmap> drawBubble(NWTooltip* tooltip, int width, int height)
{
    NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(width, height);
    bitmap->lock();
    {
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
        tooltip->drawRectNonatomic(NRect{{0, 0}, {double(width), double(height)}}, canvas.get());
    }
    bitmap->unlock();
    return bitmap;
}

} // namespace tooltiptests

TEST(TooltipPixels, BodyAndPinAreFilled)
{
    // Created without the engine's manager, and no frame is run: the background must be in effect
    // by the time of the redraw below.
    NSmartPtr<NWTooltip> tooltip = NNew<NWTooltip>();
    tooltip->setBackground(tipBrush(255, 0, 0).get());
    // Body 60 x 30, the pin's triangle (20, 30), (30, 40), (40, 30) below
    // it, drawn at once into the layer's own bitmap.
    tooltip->setFrameNonatomic(NRect{{0, 0}, {60, 40}});
    tooltip->redrawNonatomic();
    EXPECT_FALSE(tooltip->needsDisplayNonatomic());
    NSmartPtr<NBitmap> bitmap(tooltip->bitmapNonatomic());
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->size().width, 60);
    // The pin narrows by 1 px on each side per row: at y = 33 it spans about 23 to 37, so x = 18
    // and 42 are clear, and at y = 37 about 27 to 33, so x = 30 is red. The point (2, 2) is filled
    // because the corners are square without a radius.
    struct Probe {
        int x, y;
        bool red;
    } probes[] = {{30, 15, true}, {2, 2, true},    {57, 27, true},  {30, 33, true}, {30, 37, true},
                  {5, 35, false}, {55, 35, false}, {18, 33, false}, {42, 33, false}};
    for (const Probe& p : probes) {
        nwtest::Pixel pixel = nwtest::pixelAt(bitmap.get(), p.x, p.y);
        std::string where = std::to_string(p.x) + "," + std::to_string(p.y) + " " + nwtest::describe(pixel);
        if (p.red) {
            EXPECT_EQ(pixel.r, 255) << where;
            EXPECT_EQ(pixel.g, 0) << where;
            EXPECT_EQ(pixel.a, 255) << where;
        } else {
            EXPECT_EQ(pixel.a, 0) << where;
        }
    }
}

TEST(TooltipPixels, BorderInsetFollowsThickness)
{
    // Odd thicknesses with rounded corners are inset by the whole
    // thickness, even ones by half of it: the stroke then lies from
    // t/2 to 3t/2 or from 0 to t from the edge.
    struct Case {
        // Thickness 3 with radius 4 is stroked from 1.5 to 4.5, so row 0 is clear, row 3 fully
        // inked and row 5 clear. Without the radius it runs from 0 to 3, so row 1 is inked and row
        // 3 clear. A clearRowAbove of -1 means the stroke starts at the edge and there is no row
        // to check.
        float thickness, radius;
        int clearRowAbove, inkedRow, clearRowBelow;
    } cases[] = {{3, 4, 0, 3, 5}, {2, 4, -1, 1, 2}, {3, 0, -1, 1, 3}};
    for (const Case& c : cases) {
        NSmartPtr<NWTooltip> tooltip = NNew<NWTooltip>();
        // Both the default and the current side are set to none, so the outline is the plain 40 x
        // 40 body with no room kept for a pin.
        tooltip->setDefaultArrowOrientation(NWTooltipArrowOrientationNone);
        tooltip->setArrowOrientation(NWTooltipArrowOrientationNone);
        tooltip->setBorderColor(tipColor(0, 0, 255, 255).get());
        tooltip->setBorderThickness(c.thickness);
        tooltip->setBorderRadius(c.radius);
        NSmartPtr<NBitmap> bitmap = drawBubble(tooltip.get(), 40, 40);
        std::string name = "thickness " + std::to_string(c.thickness) + " radius " + std::to_string(c.radius);
        if (c.clearRowAbove >= 0) {
            EXPECT_EQ(nwtest::pixelAt(bitmap.get(), 20, c.clearRowAbove).a, 0) << name;
        }
        // Column 20 is the middle of the top edge, well away from the rounded corners, so the row
        // number is the distance from the edge.
        nwtest::Pixel inked = nwtest::pixelAt(bitmap.get(), 20, c.inkedRow);
        EXPECT_EQ(inked.a, 255) << name << " " << nwtest::describe(inked);
        EXPECT_EQ(inked.b, 255) << name;
        EXPECT_EQ(nwtest::pixelAt(bitmap.get(), 20, c.clearRowBelow).a, 0) << name;
        // The same inset on the left.
        EXPECT_EQ(nwtest::pixelAt(bitmap.get(), c.inkedRow, 20).a, 255) << name;
    }
}

// A border thicker than any integer holds draws like any other even one
// (the odd or even inset is judged on the number itself, never on an
// integer made of it): the bubble is stroked over, and nothing is lost.
TEST(TooltipPixels, BorderThicknessBeyondEveryIntegerIsJudgedEven)
{
    // Both values lie far beyond the range of an int, where C++ leaves the conversion from float
    // undefined. A float this large is always an even whole number. 3e38 is also close to the
    // largest float, about 3.4e38, so even one and a half times it no longer fits in that type.
    for (float thickness : {1e30f, 3e38f}) {
        NSmartPtr<NWTooltip> tooltip = NNew<NWTooltip>();
        tooltip->setDefaultArrowOrientation(NWTooltipArrowOrientationNone);
        tooltip->setArrowOrientation(NWTooltipArrowOrientationNone);
        tooltip->setBorderColor(tipColor(0, 0, 255, 255).get());
        tooltip->setBorderThickness(thickness);
        tooltip->setBorderRadius(4);
        NSmartPtr<NBitmap> bitmap = drawBubble(tooltip.get(), 40, 40);
        // What counts here is that drawing comes to an end and the bitmap keeps its size; no pixel
        // is read.
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->size().width, 40) << thickness;
    }
}
