/*
 * Checks how a canvas hands drawing and text to the bitmap it is set on. The logging tests put a
 * LoggingDrawingBitmap under the canvas and compare the entries in its log, so both the arguments
 * and the order of calls count, and the log is cleared between steps. FixedFont supplies chosen
 * metrics and runs() builds attributed strings, which lets the expected positions be worked out by
 * hand. The canvas splits such a string into runs, and the width of one run moves the start of the
 * next. A generic bitmap covers the case of no drawing interface, and a Quartz bitmap covers real
 * pixels.
 */
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "NBitmapCanvas.h"
#include "NMutableArray.h"
#include "NMutableAttributedString.h"
#include "QuartzTestSupport.h"

using drawingtest::LoggingDrawingBitmap;
using quartztest::color;
using quartztest::quartzRect;

namespace {

// The name has to be declared before the class, because FixedFont passes it to NInherits as a
// template argument.
N_DECLARE_CLASSNAME(FixedFont);
N_DEFINE_CLASSNAME(FixedFont);

// A font with metrics chosen by the test.
class FixedFont : public NInherits<FixedFont, NFont, FixedFont_className> {
public:
    // Writes the inherited fields directly, so a test font is complete without a call to create().
    // `measured` decides where the canvas takes run widths from: with true it multiplies widthOfW
    // by the number of characters, with false it asks the bitmap for glyph widths and ignores
    // widthOfW and lineHeight.
    FixedFont(bool measured, double widthOfW, double lineHeight, float descent, float capHeight)
        : m_descent(descent), m_capHeight(capHeight)
    {
        m_name = NSTR("Fixed");
        m_size = 10;
        m_measureGlyphMetrics = measured;
        m_widthOfW = widthOfW;
        m_lineHeight = lineHeight;
    }
    // Reports success but changes nothing; the metrics stay those given to the constructor.
    NResult create(NString*, float, NFontStyle, bool) override { return NResultOK; }
    NSmartPtr<NString> systemFontName() override { return NSTR("Fixed"); }
    NSmartPtr<NString> systemBoldFontName() override { return NSTR("Fixed"); }
    float descent() override { return m_descent; }
    float capHeight() override { return m_capHeight; }

private:
    float m_descent;
    float m_capHeight;
};

// One stretch of text with its attributes; a null pointer means that the attribute is absent. The
// pointers are borrowed, so what they point to must live through the call. Temporaries written
// inside a drawing call do, since they last until the end of the full expression.
struct Run {
    const char* text;
    NFont* font;
    NColor* foreground;
    NColor* background;
};

// Joins the list into one attributed string, in list order. Each run gets a dictionary of its own,
// so an attribute of one run can't leak into the next.
NSmartPtr<NAttributedString> runs(std::initializer_list<Run> list)
{
    NSmartPtr<NMutableAttributedString> text = NNew<NMutableAttributedString>(NSTR(""), nullptr);
    for (const Run& run : list) {
        NSmartPtr<NMutableDictionary> attributes = NMutableDictionary::mutableDictionary();
        // A missing font must leave the key out, because the canvas treats a run without a font as
        // a case of its own.
        if (run.font)
            attributes->setObjectForKey(run.font, NSTR("NSFont"));
        if (run.foreground)
            attributes->setObjectForKey(run.foreground, NSTR("CTForegroundColor"));
        if (run.background)
            attributes->setObjectForKey(run.background, NSTR("CTBackgroundColor"));
        text->appendAttributedString(NNew<NAttributedString>(NString::stringWithUTF8String(run.text), attributes));
    }
    return text;
}

} // namespace

// Calls the canvas methods one at a time and expects each to arrive at the bitmap as exactly one
// entry with its arguments unchanged. A new forwarding method needs a new row here, and a matching
// override in LoggingDrawingBitmap.
TEST(CanvasVectorText, EveryOperationReachesTheDrawingInterface)
{
    NSmartPtr<LoggingDrawingBitmap> bitmap = NNew<LoggingDrawingBitmap>();
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    // The canvas must hold the very interface that a class query on the bitmap finds. The cast
    // makes the query start from the NBitmap base, not from the concrete test class.
    ASSERT_EQ(canvas->drawing(), NQueryClass<MBitmapDrawing>(static_cast<NBitmap*>(bitmap.get())));
    NSmartPtr<NFont> font = NNew<FixedFont>(false, 0, 0, 2, 7);
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    // Two elements, because the log shows the count of the offsets and not their values.
    NTArray<float> offsets(2);
    NTArray<double> widths;
    float a = 0, b = 0, c = 0;
    const float dash[] = {2, 3};
    NTransform shift;
    // Elements 12 and 13 are the two that the logging bitmap prints, hence "setTransform 4 5".
    shift.m[12] = 4;
    shift.m[13] = 5;

    struct Case {
        std::function<void()> call;
        const char* logged;
    } cases[] = {
        {[&] { canvas->setFillColor(color(1, 2, 3)); }, "setFillColor #010203ff"},
        {[&] { canvas->setStrokeColor(color(4, 5, 6)); }, "setStrokeColor #040506ff"},
        {[&] { canvas->setTextColor(color(7, 8, 9, 10)); }, "setTextColor #0708090a"},
        {[&] { canvas->setTextAntialiasing(true); }, "setTextAntialiasing 1"},
        {[&] { canvas->setLineWidth(1.5f); }, "setLineWidth 1.5"},
        {[&] { canvas->setLineDash(dash, 2); }, "setLineDash 2 3"},
        {[&] { canvas->setTransform(shift); }, "setTransform 4 5"},
        {[&] { canvas->drawCircle(1, 2, 3); }, "drawCircle 1 2 3"},
        {[&] { canvas->fillCircle(1, 2, 3); }, "fillCircle 1 2 3"},
        {[&] { canvas->strokeCircle(1, 2, 3); }, "strokeCircle 1 2 3"},
        {[&] { canvas->drawLine(1, 2, 3, 4); }, "drawLine 1 2 3 4"},
        {[&] { canvas->drawArc(1, 2, 3, 0.5f, 1.5f, true); }, "drawArc 1 2 3 0.5 1.5 1"},
        {[&] { canvas->drawRect(quartzRect(1, 2, 3, 4)); }, "drawRect 1 2 3 4"},
        {[&] { canvas->fillRect(quartzRect(1, 2, 3, 4)); }, "fillRect 1 2 3 4"},
        {[&] { canvas->strokeRect(quartzRect(1, 2, 3, 4)); }, "strokeRect 1 2 3 4"},
        {[&] { canvas->fillRoundedRect(quartzRect(1, 2, 3, 4), 5); }, "fillRoundedRect 1 2 3 4 5"},
        {[&] { canvas->strokeRoundedRect(quartzRect(1, 2, 3, 4), 5); }, "strokeRoundedRect 1 2 3 4 5"},
        {[&] { canvas->pathMoveToPoint(1, 2); }, "pathMoveToPoint 1 2"},
        {[&] { canvas->pathAddLineToPoint(3, 4); }, "pathAddLineToPoint 3 4"},
        {[&] { canvas->pathAddCircle(1, 2, 3); }, "pathAddCircle 1 2 3"},
        {[&] { canvas->pathAddRect(quartzRect(1, 2, 3, 4)); }, "pathAddRect 1 2 3 4"},
        {[&] { canvas->pathAddRoundedRect(quartzRect(1, 2, 3, 4), 5); }, "pathAddRoundedRect 1 2 3 4 5"},
        {[&] { canvas->pathAddArc(1, 2, 3, 0.5f, 1.5f, false); }, "pathAddArc 1 2 3 0.5 1.5 0"},
        {[&] { canvas->pathClose(); }, "pathClose"},
        {[&] { canvas->fillPath(); }, "fillPath"},
        {[&] {
             // The entry holds both points and then the number of offsets, 2. The colours are not
             // logged, so an empty array will do.
             canvas->fillPathWithGradient(NPoint{0, 1}, NPoint{1, 0}, colors, offsets);
         },
         "fillPathWithGradient 0 1 1 0 2"},
        {[&] { canvas->strokePath(); }, "strokePath"},
        {[&] { canvas->resetPath(); }, "resetPath"},
        {[&] {
             // After the rectangle come the numeric values of the alignment (2) and of the line
             // break mode (4).
             canvas->drawStringInRect(NSTR("t"), font, NTextAlignmentCenter, NLineBreakModeTruncateTail,
                                      quartzRect(1, 2, 3, 4));
         },
         "drawStringInRect t 1 2 3 4 2 4"},
        {[&] { canvas->drawStringAtPoint(NSTR("u"), font, 1, 2); }, "drawStringAtPoint u 1 2"},
        {[&] {
             // 11 is the fixed width that the logging bitmap returns, so this also shows that
             // results travel back through the canvas. The unconstrained sizeOfString in the next
             // row takes the same route, with line break mode 0 and a limit of 1000000 each way,
             // which the log prints as 1e+06.
             EXPECT_EQ(
                 canvas->sizeOfStringConstrainedToSize(NSTR("v"), font, NLineBreakModeWordWrap, NSize{30, 40}).width,
                 11);
         },
         "sizeOfStringConstrainedToSize v 2 30 40"},
        {[&] { EXPECT_EQ(canvas->sizeOfString(NSTR("w"), font).height, 12); },
         "sizeOfStringConstrainedToSize w 0 1e+06 1e+06"},
        {[&] { EXPECT_EQ(canvas->boundsOfString(NSTR("x"), font).size.height, 4); }, "boundsOfString x"},
        {[&] { canvas->glyphWidthsForString(NSTR("yz"), font, widths); }, "glyphWidthsForString yz"},
        {[&] { canvas->glyphABC('A', font, a, b, c); }, "glyphABC 65"},
    };
    // This `c` hides the float `c` above, but the glyphABC lambda captured the float before the
    // loop and still writes to that.
    for (const Case& c : cases) {
        bitmap->log.clear();
        c.call();
        // Fatal, because the next line indexes the log; it also catches a call that is forwarded
        // twice.
        ASSERT_EQ(bitmap->log.size(), 1u) << c.logged;
        EXPECT_EQ(bitmap->log[0], c.logged);
    }
    // The reference arguments were filled by the bitmap: one width for each of the two characters
    // of "yz", and the fixed b of glyphABC.
    EXPECT_EQ(widths.count(), 2u);
    EXPECT_EQ(b, 2);
}

// A bitmap without a drawing interface makes the canvas calls do nothing: pixels keep their bytes,
// sizes come back as zero and output arrays are left alone.
TEST(CanvasVectorText, OverAGenericBitmapNothingIsDrawnOrMeasured)
{
    NSmartPtr<NBitmap> generic = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    generic->setSize(NIntSize{8, 8});
    // A non-zero pattern shows a stray clear as well as a stray draw.
    memset(generic->pixels(), 0x5A, size_t(generic->allocatedSize()));
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(generic);
    EXPECT_EQ(canvas->drawing(), nullptr);
    NSmartPtr<NFont> font = quartztest::font(12);
    canvas->setFillColor(color(255, 0, 0));
    canvas->fillRect(quartzRect(0, 0, 8, 8));
    canvas->drawStringAtPoint(NSTR("Hg"), font, 1, 7);
    canvas->drawAttributedStringAtPoint(runs({{"ab", font, color(0, 0, 0), color(0, 0, 255)}}), 0, 7);
    for (int64_t i = 0; i < generic->allocatedSize(); ++i)
        ASSERT_EQ(static_cast<uint8_t*>(generic->pixels())[i], 0x5A) << i;
    NSize size = canvas->sizeOfString(NSTR("Hg"), font);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    NRect bounds = canvas->boundsOfString(NSTR("Hg"), font);
    EXPECT_EQ(bounds.size.width, 0);
    EXPECT_EQ(bounds.origin.x, 0);
    // Three elements for a text of two characters, so a resize to the text's length would be
    // noticed, as would a reset to empty.
    NTArray<double> widths(3);
    canvas->glyphWidthsForString(NSTR("Hg"), font, widths);
    EXPECT_EQ(widths.count(), 3u) << "untouched";

    // The interface follows the bitmap.
    NSmartPtr<LoggingDrawingBitmap> logging = NNew<LoggingDrawingBitmap>();
    // setBitmap looks up the interface again, so a canvas can gain drawing and lose it later. With
    // a null bitmap it must not keep the previous bitmap's interface.
    canvas->setBitmap(logging);
    EXPECT_TRUE(canvas->drawing());
    canvas->setBitmap(nullptr);
    EXPECT_EQ(canvas->drawing(), nullptr);
    EXPECT_EQ(NBitmapCanvas::canvas()->drawing(), nullptr);
}

// Covers fonts with measured metrics. No glyphWidthsForString entry may appear in these logs,
// since the widths come from the font itself.
TEST(CanvasVectorText, AttributedRunsAdvanceByTheirWidths)
{
    NSmartPtr<LoggingDrawingBitmap> bitmap = NNew<LoggingDrawingBitmap>();
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    NSmartPtr<NFont> measured = NNew<FixedFont>(true, 7, 13, 2, 7.5f);
    NSmartPtr<NColor> black = color(0, 0, 0);

    // "ab" at 7 a character puts the next run 14 further. (Runs of equal
    // attributes would merge: the second is blue.)
    NSmartPtr<NColor> blue = color(0, 0, 255);
    canvas->drawAttributedStringAtPoint(runs({{"ab", measured, black, nullptr}, {"c", measured, blue, nullptr}}), 10,
                                        20);
    std::vector<std::string> expected = {"setTextColor #000000ff", "drawStringAtPoint ab 10 20",
                                         "setTextColor #0000ffff", "drawStringAtPoint c 24 20"};
    EXPECT_EQ(bitmap->log, expected);

    // A run without a font neither draws nor advances.
    bitmap->log.clear();
    // "lost" would take 4 × 7 = 28 if it counted; "y" starts at 0 + 7 = 7, right behind "x". The
    // text colour of the lost run isn't set either.
    canvas->drawAttributedStringAtPoint(
        runs({{"x", measured, black, nullptr}, {"lost", nullptr, black, nullptr}, {"y", measured, blue, nullptr}}), 0,
        5);
    expected = {"setTextColor #000000ff", "drawStringAtPoint x 0 5", "setTextColor #0000ffff",
                "drawStringAtPoint y 7 5"};
    EXPECT_EQ(bitmap->log, expected);

    // A background without a foreground: only the box, from the cap height
    // above the baseline, line height tall; the run still advances.
    bitmap->log.clear();
    canvas->drawAttributedStringAtPoint(
        runs({{"box", measured, nullptr, color(0, 0, 255)}, {"z", measured, black, nullptr}}), 2.5f, 30);
    // The box starts at x = round(2.5) = 3 and y = round(30 − ⌈7.5⌉) = 22, and is 3 × 7 = 21 wide.
    // The pen itself is not rounded, so "z" starts at 2.5 + 21 = 23.5.
    expected = {"setFillColor #0000ffff", "fillRect 3 22 21 13", "setTextColor #000000ff",
                "drawStringAtPoint z 23.5 30"};
    EXPECT_EQ(bitmap->log, expected);
}

// Covers fonts without measured metrics: the canvas asks the bitmap for the glyph widths of each
// run and adds them up.
TEST(CanvasVectorText, UnmeasuredFontsRunByTheirGlyphWidths)
{
    NSmartPtr<LoggingDrawingBitmap> bitmap = NNew<LoggingDrawingBitmap>();
    // Set before drawing, since the bitmap reads it when asked for widths. The fraction tells the
    // exact advance from the rounded box.
    bitmap->glyphWidth = 4.25;
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    // If the canvas read either 99 although the font is unmeasured, the box or the next run would
    // be far off.
    NSmartPtr<NFont> font = NNew<FixedFont>(false, 99, 99, 2.4f, 8.2f);
    canvas->drawAttributedStringAtPoint(
        runs({{"abc", font, color(255, 0, 0), color(0, 255, 0)}, {"d", font, color(0, 0, 0), nullptr}}), 1, 20);
    // Width 3 × 4.25 = 12.75; height round(2 × 2.4 + 8.2) = 13; the box's
    // top round(20 − ⌈8.2⌉) = 11.
    std::vector<std::string> expected = {"glyphWidthsForString abc",   "setFillColor #00ff00ff",
                                         "fillRect 1 11 13 13",        "setTextColor #ff0000ff",
                                         "drawStringAtPoint abc 1 20", "glyphWidthsForString d",
                                         "setTextColor #000000ff",     "drawStringAtPoint d 13.75 20"};
    // The order matters: the width is needed before the box can be filled, and the box has to come
    // before the text or it would cover the glyphs. "d" starts at 1 + 12.75 = 13.75, although the
    // box is 13 wide.
    EXPECT_EQ(bitmap->log, expected);
}

// Runs the same path down to real pixels, which are read here as 0xAARRGGBB: the box is opaque
// blue and the text opaque red.
TEST(CanvasVectorText, DrawsIntoAQuartzBitmap)
{
    NSmartPtr<NBitmapQuartz> bitmap = quartztest::makeQuartz(80, 40);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    NSmartPtr<NFont> font = quartztest::font(16);
    canvas->drawAttributedStringAtPoint(runs({{"AB", font, color(255, 0, 0), color(0, 0, 255)}}), 10, 25);
    // The box starts at the baseline minus the cap height.
    int top = int(std::round(25 - std::ceil(font->capHeight())));
    // The first column of the top row is already blue and the row above is still transparent,
    // which fixes the upper edge to the pixel.
    EXPECT_EQ(quartztest::pixel(bitmap, 10, top), 0xFF0000FFu) << quartztest::picture(bitmap);
    EXPECT_EQ(quartztest::alpha(bitmap, 10, top - 1), 0);
    bool red = false;
    // Row 20 crosses the letters 5 above the baseline. Glyph edges may blend with the blue, so one
    // pixel of pure red is enough.
    for (int x = 10; x < 40 && !red; ++x)
        red = quartztest::pixel(bitmap, x, 20) == 0xFFFF0000u;
    EXPECT_TRUE(red);
    NSize size = canvas->sizeOfString(NSTR("AB"), font);
    EXPECT_GT(size.width, 15);
    // The width is a whole number: a size is rounded up, so that the text fits in it.
    EXPECT_EQ(size.width, std::ceil(size.width));
}
