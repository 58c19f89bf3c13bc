/*
 * Draws and measures text on Quartz bitmaps and checks where the ink falls, mostly through
 * inkedRows and inkedColumns rather than exact glyph shapes. Text drawn at a point has that point
 * on its baseline, while text in a rectangle starts at the rectangle's top and one pixel to the
 * right of its left edge. Measuring non-empty text gives an unsized bitmap a context of 128 × 128,
 * but drawing requires one that is already sized. Later tests cover U+0000 inside strings, extreme
 * font sizes and scales, and fonts of a foreign class, which end the program.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "NAttributedString.h"
#include "NFontCoreText.h"
#include "NMutableAttributedString.h"
#include "QuartzTestSupport.h"

using namespace quartztest;

TEST(QuartzText, TextAtAPointSitsOnItsBaseline)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(80, 50);
    NSmartPtr<NFont> big = font(20);
    bitmap->drawStringAtPoint(NSTR("Hg"), big, 10, 30);
    // Row 30 is the first below the baseline: H above it, g's tail in it.
    auto rows = inkedRows(bitmap);
    EXPECT_LT(rows.first, 30) << picture(bitmap);
    EXPECT_GE(rows.second, 30);
    // The top of the ink is compared with the font's cap height, with 1.5 pixels of slack for
    // rounding and for partly covered edge rows.
    EXPECT_NEAR(30 - rows.first, big->capHeight(), 1.5);
    EXPECT_EQ(inked(bitmap, 0, 0, 80, 30) > 0, true);
    EXPECT_GT(inked(bitmap, 0, 30, 80, 20), 0);
    auto columns = inkedColumns(bitmap);
    EXPECT_GE(columns.first, 10);
    EXPECT_LE(columns.first, 13);

    // Without a text colour the text is opaque black.
    bool black = false;
    // Row 25 crosses the upright stems of the H. One fully covered pixel is enough, since the
    // edges of a glyph are only partly covered and never show the pure colour.
    for (int x = 10; x < 30 && !black; ++x)
        black = pixel(bitmap, x, 25) == 0xFF000000u;
    EXPECT_TRUE(black);
}

TEST(QuartzText, TextColourAndTransform)
{
    NSmartPtr<NBitmapQuartz> plain = makeQuartz(80, 40);
    plain->setTextColor(color(255, 0, 0));
    plain->drawStringAtPoint(NSTR("HH"), font(20), 10, 30);
    bool red = false;
    for (int x = 10; x < 40 && !red; ++x)
        red = pixel(plain, x, 20) == 0xFFFF0000u;
    EXPECT_TRUE(red) << picture(plain);

    // A translation moves the text with it; the text matrix is put back.
    NSmartPtr<NBitmapQuartz> moved = makeQuartz(80, 40);
    NTransform shift;
    // A shift by whole pixels leaves the coverage of the glyph edges unchanged, so the positions
    // can be compared exactly, without slack.
    shift.m[12] = 20;
    moved->setTransform(shift);
    moved->drawStringAtPoint(NSTR("HH"), font(20), 10, 30);
    EXPECT_EQ(inkedColumns(moved).first, inkedColumns(plain).first + 20) << picture(moved);
    EXPECT_EQ(inkedRows(moved), inkedRows(plain));
    moved->setTransform(NTransform());
    // Drawing again at x = 0 must put the ink 10 columns left of the text drawn at 10. A leftover
    // of the shift, or of the previous text position, would show up here.
    moved->drawStringAtPoint(NSTR("HH"), font(20), 0, 30);
    EXPECT_EQ(inkedColumns(moved).first, inkedColumns(plain).first - 10);
}

TEST(QuartzText, MeasuringNeedsNoDrawingButSizesTheBitmap)
{
    // The bitmap starts without a context, so its size tells whether a measuring call had to make
    // one.
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(0, 0);
    NSize empty = bitmap->sizeOfStringConstrainedToSize(NSTR(""), font(12), NLineBreakModeClip, NSize{100, 100});
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(bitmap->size().width, 0) << "no context for an empty text";

    NSize size = bitmap->sizeOfStringConstrainedToSize(NSTR("12,345"), font(12), NLineBreakModeClip, NSize{1000, 1000});
    EXPECT_EQ(bitmap->size().width, 128);
    EXPECT_EQ(bitmap->size().height, 128);
    // Whole pixels, rounded up from the text's own width and line height.
    NTArray<double> widths;
    bitmap->glyphWidthsForString(NSTR("12,345"), font(12), widths);
    ASSERT_EQ(widths.count(), 6u);
    double sum = 0;
    for (uint64_t i = 0; i < widths.count(); ++i)
        sum += widths[i];
    // The glyph widths are added up unrounded and rounded up once. Rounding each of the six
    // separately could give a larger sum.
    EXPECT_EQ(size.width, std::ceil(sum));
    NSmartPtr<NFont> twelve = font(12);
    NFontCoreText* coreText = NQueryClass<NFontCoreText>(twelve.get());
    // Descent is a positive distance here, so it is added. Taking 1e-3 off first keeps tiny
    // excesses from costing a whole pixel: 14.0004 becomes 13.9994 and rounds up to 14, not 15.
    EXPECT_EQ(size.height, std::ceil(coreText->ascent() + coreText->descent() - 1e-3));

    // A narrower limit cuts the width; a limit lower than a line leaves
    // no line that fits.
    NSize cut = bitmap->sizeOfStringConstrainedToSize(NSTR("12,345"), font(12), NLineBreakModeClip, NSize{10, 100});
    EXPECT_EQ(cut.width, 10);
    EXPECT_EQ(cut.height, size.height);
    // A limit of 5 is lower than one line of this font, so the result is empty in both directions
    // rather than a line cut to height 5.
    NSize low = bitmap->sizeOfStringConstrainedToSize(NSTR("12,345"), font(12), NLineBreakModeClip, NSize{100, 5});
    EXPECT_EQ(low.width, 0);
    EXPECT_EQ(low.height, 0);

    NSmartPtr<NBitmapQuartz> bounded = makeQuartz(0, 0);
    // The bounds are relative to the baseline with y pointing up: x runs from about 0 to the
    // x-height, and a letter that hangs below has a negative origin.
    NRect ink = bounded->boundsOfString(NSTR("x"), font(20));
    EXPECT_EQ(bounded->size().width, 128);
    EXPECT_NEAR(ink.origin.y, 0, 0.6) << "x stands on the baseline";
    EXPECT_NEAR(ink.origin.y + ink.size.height, font(20)->xHeight(), 0.6);
    EXPECT_LT(bounded->boundsOfString(NSTR("g"), font(20)).origin.y, -2) << "g hangs below it";
    // Starting from -1 shows that the call really writes all three values, because a and c are
    // expected to be 0. The middle value is the width of the ink bounds of the glyph.
    float a = -1, b = -1, c = -1;
    bounded->glyphABC('W', font(20), a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 0);
    EXPECT_FLOAT_EQ(b, float(bounded->boundsOfString(NSTR("W"), font(20)).size.width));
    EXPECT_GT(b, 10);
}

// The letters f and i may merge into a single glyph when ligatures are on; two widths prove that
// they stayed apart.
TEST(QuartzText, GlyphWidthsCountGlyphsWithLigaturesOff)
{
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(0, 0);
    // The array is made with 5 on purpose: the call must replace what it is given, not append to
    // it. The empty string below must likewise bring the count from 2 down to 0.
    NTArray<double> widths(5);
    bitmap->glyphWidthsForString(NSTR("fi"), font(12), widths);
    ASSERT_EQ(widths.count(), 2u);
    EXPECT_GT(widths[0], 0);
    EXPECT_GT(widths[1], 0);
    bitmap->glyphWidthsForString(NSTR(""), font(12), widths);
    EXPECT_EQ(widths.count(), 0u);
    EXPECT_EQ(bitmap->size().width, 0) << "no context needed";
}

TEST(QuartzText, TruncationFitsTheWidth)
{
    NString* caption = NSTR("A caption far too long for its little box");
    // The value 6, cast to the mode type, is expected to keep the text on one line within the
    // width, like the three named modes.
    for (_NLineBreakMode mode :
         {NLineBreakModeTruncateHead, NLineBreakModeTruncateTail, NLineBreakModeTruncateMiddle, _NLineBreakMode(6)}) {
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(120, 40);
        bitmap->drawStringInRect(caption, font(12), NTextAlignmentLeft, mode, quartzRect(10, 5, 80, 16));
        auto columns = inkedColumns(bitmap);
        EXPECT_GE(columns.first, 11) << "one pixel right of the rectangle";
        // The rectangle spans 10 to 90 and the text is shifted by one pixel, which gives 91 as the
        // limit. The check after it makes sure that the text is not cut far too early.
        EXPECT_LE(columns.second, 91) << picture(bitmap);
        EXPECT_GT(columns.second, 70);
        // The height limit of 100 has room for several lines, so a single line comes from the mode
        // and not from a lack of space.
        NSize size = bitmap->sizeOfStringConstrainedToSize(caption, font(12), mode, NSize{80, 100});
        EXPECT_LE(size.width, 80);
        EXPECT_LT(size.height, 20) << "one line";
    }
}

TEST(QuartzText, TextInARectangleAlignsAndWraps)
{
    // The ranges 11 to 40, 45 to 76 and 81 to 112 do not overlap, so text with the wrong alignment
    // cannot pass. The alignment value 9 is expected to behave like left.
    struct Case {
        _NTextAlignment alignment;
        int left, right; // where the ink of "abc" must lie
    } cases[] = {{NTextAlignmentLeft, 11, 40},
                 {NTextAlignmentRight, 81, 112},
                 {NTextAlignmentCenter, 45, 76},
                 {_NTextAlignment(9), 11, 40}};
    for (const Case& c : cases) {
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(120, 40);
        bitmap->drawStringInRect(NSTR("abc"), font(12), c.alignment, NLineBreakModeWordWrap,
                                 quartzRect(10, 5, 100, 16));
        auto columns = inkedColumns(bitmap);
        EXPECT_GE(columns.first, c.left) << int(c.alignment) << "\n" << picture(bitmap);
        EXPECT_LE(columns.second, c.right) << int(c.alignment);
        // The first line's top is the rectangle's top.
        EXPECT_NEAR(inkedRows(bitmap).first, 5 + (font(12)->capHeight() > 0 ? 3 : 0), 2);
    }

    // Wrapping fills lines into the rectangle, widened downwards by the
    // font size; lines beyond are not drawn.
    NSmartPtr<NBitmapQuartz> wrapped = makeQuartz(100, 100);
    NSmartPtr<NFont> twelve = font(12);
    NString* words = NSTR("one two three four five six seven eight nine ten");
    wrapped->drawStringInRect(words, twelve, NTextAlignmentLeft, NLineBreakModeWordWrap, quartzRect(0, 0, 60, 20));
    auto rows = inkedRows(wrapped);
    NFontCoreText* coreText = NQueryClass<NFontCoreText>(twelve.get());
    double lineHeight = coreText->ascent() + coreText->descent();
    // Ink below the height of one line can only come from a second line.
    EXPECT_GT(rows.second, lineHeight) << "more than one line\n" << picture(wrapped);
    // The limit is the rectangle's height of 20 plus the font size of 12.
    EXPECT_LE(rows.second, 32) << "within the height and the font size";
    EXPECT_LE(inkedColumns(wrapped).second, 61);

    // Clipping keeps one line and cuts it at the rectangle's edge.
    NSmartPtr<NBitmapQuartz> clipped = makeQuartz(100, 40);
    clipped->drawStringInRect(words, twelve, NTextAlignmentLeft, NLineBreakModeClip, quartzRect(0, 0, 60, 20));
    // The rectangle's 60 columns are shifted by one pixel and so run from 1 to 60. Ink in exactly
    // column 60 shows that the line goes right up to the edge and is cut there.
    EXPECT_EQ(inkedColumns(clipped).second, 60) << picture(clipped);
    EXPECT_LT(inkedRows(clipped).second, 16);
}

TEST(QuartzText, AttributedTextTakesFontsAndColoursFromTheRuns)
{
    NSmartPtr<NMutableAttributedString> text = NNew<NMutableAttributedString>(NSTR("HH"), (NDictionary*)nullptr);
    // The ranges are start and length: both letters get the font, only the first gets the red
    // foreground, and only the second gets the blue background. The second H therefore appears in
    // black on blue.
    text->addAttribute(NSTR("NSFont"), font(20), NMakeRange(0, 2));
    text->addAttribute(NSTR("CTForegroundColor"), color(255, 0, 0), NMakeRange(0, 1));
    text->addAttribute(NSTR("CTBackgroundColor"), color(0, 0, 255), NMakeRange(1, 1));
    NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(80, 40);
    bitmap->drawAttributedStringAtPoint(text, 10, 30);
    bool red = false, blue = false, black = false;
    for (int x = 10; x < 60; ++x) {
        // Row 22 is 8 pixels above the baseline, so it crosses the stems of both letters as well
        // as the background between them.
        uint32_t value = pixel(bitmap, x, 22);
        red = red || value == 0xFFFF0000u;
        blue = blue || value == 0xFF0000FFu;
        black = black || value == 0xFF000000u;
    }
    EXPECT_TRUE(red) << picture(bitmap);
    EXPECT_TRUE(blue);
    EXPECT_TRUE(black) << "a run without a foreground colour is black";
}

TEST(QuartzText, TheZeroCharacterIsLaidOutLikeAnyOther)
{
    // U+0000 neither ends the text nor vanishes: it takes the place and the
    // look of the replacement character U+FFFD.
    const NUniChar withZero[3] = {'A', 0, 'B'};
    const NUniChar replaced[3] = {'A', 0xFFFD, 'B'};
    // The length is passed explicitly, since a zero could not be told from the end of the text
    // otherwise.
    NSmartPtr<NString> zero = NString::stringWithCharacters(withZero, 3);
    NSmartPtr<NString> replacement = NString::stringWithCharacters(replaced, 3);
    NSmartPtr<NBitmapQuartz> measure = makeQuartz(0, 0);
    NTArray<double> widths, expected;
    measure->glyphWidthsForString(zero, font(12), widths);
    measure->glyphWidthsForString(replacement, font(12), expected);
    ASSERT_EQ(widths.count(), 3u);
    for (uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(widths[i], expected[i]) << i;
    EXPECT_GT(widths[1], 0);
    NSize limit{1000, 1000};
    EXPECT_EQ(measure->sizeOfStringConstrainedToSize(zero, font(12), NLineBreakModeClip, limit).width,
              measure->sizeOfStringConstrainedToSize(replacement, font(12), NLineBreakModeClip, limit).width);
    // The ink must reach well past the A. If the layout stopped at the zero, both bounds would be
    // equal.
    EXPECT_GT(measure->boundsOfString(zero, font(12)).size.width,
              measure->boundsOfString(NSTR("A"), font(12)).size.width + 10);

    // Drawn at a point, in a rectangle and as attributed text: the same
    // pixels as with the replacement character.
    auto draw = [](NString* text, int how) {
        // The value of how picks the way to draw: 0 at a point, 1 in a rectangle, anything else as
        // attributed text. The attributed text carries no attributes, so it also runs through the
        // default font.
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(80, 40);
        if (how == 0)
            bitmap->drawStringAtPoint(text, font(20), 5, 30);
        else if (how == 1)
            bitmap->drawStringInRect(text, font(20), NTextAlignmentLeft, NLineBreakModeWordWrap,
                                     quartzRect(5, 5, 70, 30));
        else
            bitmap->drawAttributedStringAtPoint(NNew<NMutableAttributedString>(text, (NDictionary*)nullptr), 5, 30);
        return bitmap;
    };
    for (int how = 0; how < 3; ++how) {
        NSmartPtr<NBitmapQuartz> drawn = draw(zero, how), reference = draw(replacement, how);
        // Ink beyond column 22 keeps the comparison below from passing on two bitmaps that are
        // both blank.
        EXPECT_GT(inkedColumns(drawn).second, 22) << how << "\n" << picture(drawn);
        bool same = true;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
                same = same && pixel(drawn, x, y) == pixel(reference, x, y);
        EXPECT_TRUE(same) << how << "\n" << picture(drawn) << picture(reference);
    }

    // A font name holding U+0000 names no font: not the face its first
    // part names, but the substitute of an unknown family.
    const NUniChar name[] = {'D', 'e', 'j', 'a', 'V', 'u', 'S', 'a', 'n', 's', '-', 'B', 'o', 'l', 'd', 0, 'x'};
    // The 17 characters include the zero and the x after it. The expected face is found by asking
    // for a family that does not exist, so the test does not depend on which face is the
    // substitute.
    NSmartPtr<NFont> cut = NFont::fontWithName(NString::stringWithCharacters(name, 17), 12);
    ASSERT_TRUE(cut);
    EXPECT_EQ(
        NQueryClass<NFontCoreText>(cut.get())->ctFont()->postScriptName(),
        NQueryClass<NFontCoreText>(NFont::fontWithName(NSTR("No Such Family"), 12).get())->ctFont()->postScriptName());
    // The font keeps the requested name in full, even though its face is a substitute.
    EXPECT_EQ(cut->name()->length(), 17u) << "named as asked";
}

TEST(QuartzText, OddFontSizesAndTransformsLeaveLaterBitmapsPainting)
{
    // Whatever text an earlier bitmap drew, in whatever font or under
    // whatever transform, the next one paints: its text and its shapes.
    auto paintsAfterwards = [](const std::string& what) {
        // A fresh bitmap is used because the question is whether odd text has damaged something
        // shared between bitmaps. Text comes before the fill, which would cover it.
        NSmartPtr<NBitmapQuartz> fresh = makeQuartz(64, 48);
        fresh->drawStringAtPoint(NSTR("Hello"), font(12), 10, 30);
        EXPECT_GT(inked(fresh), 20) << what;
        fresh->setFillColor(color(255, 0, 0));
        fresh->fillRect(quartzRect(0, 0, 64, 48));
        EXPECT_EQ(pixel(fresh, 3, 3), 0xFFFF0000u) << what;
    };
    // Sends the odd font through drawing at a point, wrapping, measuring, bounds and attributed
    // runs. The results are ignored; what matters is that the calls return and that painting still
    // works afterwards. In the attributed text a run of normal size follows the odd one, so its
    // position depends on the odd glyphs.
    auto drawEverything = [](NBitmapQuartz* bitmap, NFont* odd) {
        bitmap->drawStringAtPoint(NSTR("Hello"), odd, 10, 30);
        bitmap->drawStringInRect(NSTR("Hello world"), odd, NTextAlignmentLeft, NLineBreakModeWordWrap,
                                 quartzRect(0, 0, 60, 40));
        bitmap->sizeOfStringConstrainedToSize(NSTR("Hello world"), odd, NLineBreakModeWordWrap, NSize{60, 40});
        bitmap->boundsOfString(NSTR("Hello"), odd);
        NSmartPtr<NMutableAttributedString> text = NNew<NMutableAttributedString>(NSTR("HHH"), (NDictionary*)nullptr);
        text->addAttribute(NSTR("NSFont"), odd, NMakeRange(0, 2));
        text->addAttribute(NSTR("NSFont"), font(12), NMakeRange(2, 1));
        text->addAttribute(NSTR("CTBackgroundColor"), color(0, 0, 255), NMakeRange(1, 1));
        bitmap->drawAttributedStringAtPoint(text, 10, 30);
    };
    // The list goes from infinities, which must give no font, through huge sizes down to 1e-40,
    // which is below the smallest normal float but still greater than zero.
    for (float size : {INFINITY, -INFINITY, 1e30f, 1e9f, 1e6f, 1e5f, 65536.0f, 40000.0f, 1e-5f, 1e-30f, 1e-40f}) {
        NSmartPtr<NFont> odd = font(size);
        // std::to_string prints six decimals, so in a failure message 1e-5 reads 0.000010, and
        // both 1e-30 and 1e-40 read 0.000000.
        std::string what = "size " + std::to_string(size);
        if (!std::isfinite(size)) {
            EXPECT_FALSE(odd) << what << ": not a size";
            continue;
        }
        // This stops the test instead of going on, because the lines below use the font through
        // its pointer.
        ASSERT_TRUE(odd) << what;
        NFontCoreText* coreText = NQueryClass<NFontCoreText>(odd.get());
        EXPECT_TRUE(std::isfinite(coreText->ascent())) << what;
        EXPECT_GT(coreText->ctFont()->size(), 0) << what;
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(64, 48);
        drawEverything(bitmap, odd);
        bitmap->setFillColor(color(0, 255, 0));
        // The fill covers the whole bitmap, so whatever the odd text has left at pixel (3, 3) is
        // painted over, provided that the context still works.
        bitmap->fillRect(quartzRect(0, 0, 64, 48));
        EXPECT_EQ(pixel(bitmap, 3, 3), 0xFF00FF00u) << what << ": the bitmap itself still paints";
        paintsAfterwards(what);
    }
    for (float scale : {1e30f, 1e6f, 1e-6f, 1e-30f}) {
        NSmartPtr<NBitmapQuartz> bitmap = makeQuartz(64, 48);
        NTransform scaled;
        scaled.m[0] = scale;
        scaled.m[5] = scale;
        bitmap->setTransform(scaled);
        // Here the font is ordinary and the scale is extreme. Only a fresh bitmap is checked
        // afterwards, as this one keeps its transform.
        drawEverything(bitmap, font(12));
        paintsAfterwards("scale " + std::to_string(scale));
    }
}

namespace {

// The class name has to exist before the class, which passes it to NInherits as a template
// argument.
N_DECLARE_CLASSNAME(ForeignFont);
N_DEFINE_CLASSNAME(ForeignFont);

// A font that is not of this build's kind.
class ForeignFont : public NInherits<ForeignFont, NFont, ForeignFont_className> {
public:
    // Reports success without setting anything up, so NNew can make the font and the failure comes
    // from the text call that receives it.
    NResult create(NString*, float, NFontStyle, bool) override { return NResultOK; }
    NSmartPtr<NString> systemFontName() override { return NSTR("x"); }
    NSmartPtr<NString> systemBoldFontName() override { return NSTR("x"); }
};

} // namespace

TEST_F(QuartzDeathTest, TextNeedsAFontOfThisBuild)
{
    EXPECT_DEATH(makeQuartz(10, 10)->drawStringAtPoint(NSTR("a"), NNew<ForeignFont>(), 0, 0), "Bad font");
    // A null font gets the same message as a foreign one when drawing at a point, whereas drawing
    // in a rectangle tells the two apart.
    EXPECT_DEATH(makeQuartz(10, 10)->drawStringAtPoint(NSTR("a"), nullptr, 0, 0), "Bad font");
    EXPECT_DEATH(makeQuartz(10, 10)->drawStringInRect(NSTR("a"), nullptr, NTextAlignmentLeft, NLineBreakModeClip,
                                                      quartzRect(0, 0, 5, 5)),
                 "NULL font");
    EXPECT_DEATH(makeQuartz(10, 10)->drawStringInRect(NSTR("a"), NNew<ForeignFont>(), NTextAlignmentLeft,
                                                      NLineBreakModeClip, quartzRect(0, 0, 5, 5)),
                 "Bad font");
    // The bitmap is unsized, yet the message is about the font: measuring does not fail for want
    // of a context.
    EXPECT_DEATH(makeQuartz(0, 0)->boundsOfString(NSTR("a"), NNew<ForeignFont>()), "Bad font");
    // With a proper font the missing context is the cause. Unlike measuring, drawing does not make
    // one by itself.
    EXPECT_DEATH(makeQuartz(0, 0)->drawStringAtPoint(NSTR("a"), font(12), 0, 0),
                 "NBitmapQuartz: drawing on invalid context");
}
