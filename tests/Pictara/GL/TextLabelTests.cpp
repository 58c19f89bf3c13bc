// Text labels: the scaled font, measuring, what marks a redraw, and the
// picture (background and text) read back from the label's bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "GLTestSupport.h"
#include "NGLRecordingStateManager.h"
#include "NGLTextLabel.h"
#include "TestSupport.h"

using namespace gltest;
using testsupport::str;

namespace textlabeltests {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Each call asks for a font anew. The redraw test relies on getting an object distinct from an
// earlier one of the same size.
NSmartPtr<NFont> dejaVu(float size) { return NFont::fontWithName(str("DejaVu Sans"), size); }

// The box of the pixels that are not `background`: left, top, right,
// bottom (exclusive); all 0 when there are none.
struct Ink {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
};

// The comparison is exact, so a faintly tinted edge pixel counts as ink too.
Ink inkOf(NBitmap* bitmap, uint32_t background)
{
    NIntSize size = bitmap->size();
    // Starts inside out, with left and top at the far ends, so the first ink pixel sets all four
    // sides. A right side still at 0 means no ink, since any ink pixel makes it at least 1.
    Ink ink{size.width, size.height, 0, 0};
    for (int64_t y = 0; y < size.height; ++y)
        for (int64_t x = 0; x < size.width; ++x)
            if (argbAt(bitmap, x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink.right == 0 ? Ink{} : ink;
}

// Labels are not put in a tree; draw() runs their prepare pass directly, and the picture is then
// read from the label's own bitmap.
class TextLabels : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        start(1.0f);
    }
    void TearDown() override { stop(); }
    // Separate from SetUp so that a test can change the content scale. Each further start() needs
    // a stop() first, or the previous manager is replaced without its cleanup.
    void start(float contentScale)
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        params.contentScale = contentScale;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
    }
    void stop()
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // A null text is never set at all, so such a label shows the untouched defaults.
    NSmartPtr<NGLTextLabel> label(const NRect& rect, const char* text = nullptr)
    {
        NSmartPtr<NGLTextLabel> made = manager->createDefaultGLObject<NGLTextLabel>();
        made->setFrame(rect);
        if (text)
            made->setText(str(text));
        frame(manager);
        return made;
    }
    // Commits what is pending and runs the label's prepare pass.
    void draw(NGLTextLabel* target)
    {
        frame(manager);
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {400, 400}}, NRect{{0, 0}, {400, 400}}, 0, false, false, 1, NPoint{0, 0});
        target->prepare(info);
    }

    NSmartPtr<NGLRenderManager> manager;
};

} // namespace textlabeltests

using textlabeltests::dejaVu;
using textlabeltests::inkOf;
using textlabeltests::kWhite;
using textlabeltests::TextLabels;

TEST_F(TextLabels, StartWithTheSystemFontInBlackCentredAndClipped)
{
    // Created without a text, so apart from the frame the values below are the label's defaults.
    NSmartPtr<NGLTextLabel> made = label(NRect{{0, 0}, {10, 10}});
    ASSERT_NE(made->font(), nullptr);
    EXPECT_EQ(made->font()->size(), 16.0f);
    // Compares pointers, not sizes: at scale 1 no second font object is made.
    EXPECT_EQ(made->scaledFont().get(), made->font().get()) << "scales of 1: the font itself";
    EXPECT_TRUE(made->textColor()->isEqual(NColor::colorWithRGBA(0, 0, 0, 255)));
    EXPECT_EQ(made->alignment(), NTextAlignmentCenter);
    EXPECT_EQ(made->lineBreakMode(), NLineBreakModeClip);
    EXPECT_EQ(made->text(), nullptr);
    EXPECT_EQ(made->backgroundBitmap(), nullptr);
    EXPECT_EQ(made->backgroundColor(), nullptr);
    EXPECT_TRUE(NRectEqualsNRect(made->textRect(), NRect{{0, 0}, {0, 0}}));
    EXPECT_FALSE(made->textAntialiasing());
    EXPECT_EQ(made->sizeOfText().width, 0) << "no text measures nothing";
}

TEST_F(TextLabels, AtContentScaleTwoTheFontIsDrawnAtTwiceItsSizeAndMeasuredInPoints)
{
    const char* text = "Scaled 123";
    NSize pointSizes[2];
    int64_t inkHeights[2];
    for (int round = 0; round < 2; ++round) {
        float scale = round == 0 ? 1.0f : 2.0f;
        // The first round uses the manager from SetUp at scale 1. Its label went out of scope with
        // that round, so the manager can be replaced here.
        if (round == 1) {
            stop();
            start(scale);
        }
        NSmartPtr<NGLTextLabel> made = label(NRect{{0, 0}, {120, 30}}, text);
        made->setFont(dejaVu(11));
        // White behind black text gives inkOf() a uniform background to measure against.
        made->setBackgroundColor(NColor::whiteColor());
        draw(made);
        ASSERT_NE(made->scaledFontNonatomic(), nullptr);
        // 11 at scale 1 and 22 at scale 2, while the font set on the label stays at 11.
        EXPECT_EQ(made->scaledFontNonatomic()->size(), 11.0f * scale);

        // The text's pixel size in the font really drawn, over the scale,
        // raised to whole points.
        NSize pixels = manager->sizeOfString(str(text), dejaVu(11 * scale));
        NSize size = made->sizeOfText();
        EXPECT_EQ(size.width, std::ceil(pixels.width / scale)) << "scale " << scale;
        EXPECT_EQ(size.height, std::ceil(pixels.height / scale)) << "scale " << scale;
        EXPECT_EQ(made->sizeOfTextNonatomic().width, size.width);
        pointSizes[round] = size;

        NBitmap* bitmap = made->bitmapNonatomic();
        // The bitmap is in pixels: 120 wide at scale 1 and 240 at scale 2.
        ASSERT_EQ(bitmap->size().width, int64_t(120 * scale));
        textlabeltests::Ink ink = inkOf(bitmap, kWhite);
        ASSERT_GT(ink.height(), 0) << "the text was drawn";
        inkHeights[round] = ink.height();
    }
    // Not compared exactly, because each width is rounded up to whole points on its own and glyphs
    // need not scale evenly between the two font sizes.
    EXPECT_NEAR(pointSizes[1].width, pointSizes[0].width, 2) << "the same text measures about the same in points";
    EXPECT_NEAR(double(inkHeights[1]), 2.0 * double(inkHeights[0]), 3) << "twice the pixels at twice the scale";
}

TEST_F(TextLabels, OnlyARealChangeRedraws)
{
    NSmartPtr<NGLTextLabel> made = label(NRect{{0, 0}, {40, 20}}, "same");
    NSmartPtr<NFont> font = dejaVu(12);
    NSmartPtr<NColor> colour = NColor::colorWithRGBA(10, 20, 30, 255);
    made->setFont(font);
    made->setTextColor(colour);
    made->setAlignment(NTextAlignmentRight);
    made->setTextRect(NRect{{1, 2}, {30, 10}});
    made->setTextAntialiasing(true);
    // Leaves the label drawn with known values, so that the cases below start from a cleared
    // redraw flag.
    draw(made);
    ASSERT_FALSE(made->needsDisplayNonatomic());

    // The cases run in order on one label and build on each other: "removing it again" expects no
    // redraw only because the case before it removed the text. Texts and rects are compared by
    // value, fonts and colours by object, so an equal but distinct font still redraws.
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool redraws;
    } cases[] = {
        {"an equal text", [&] { made->setText(str("same")); }, false},
        {"another text", [&] { made->setText(str("other")); }, true},
        {"the same font object", [&] { made->setFont(font); }, false},
        {"an equal but distinct font", [&] { made->setFont(dejaVu(12)); }, true},
        {"the same colour object", [&] { made->setTextColor(colour); }, false},
        {"an equal but distinct colour", [&] { made->setTextColor(NColor::colorWithRGBA(10, 20, 30, 255)); }, true},
        {"the same alignment", [&] { made->setAlignment(NTextAlignmentRight); }, false},
        {"another line-break mode", [&] { made->setLineBreakMode(NLineBreakModeWordWrap); }, true},
        {"an equal text rect",
         [&] {
             made->setTextRect(NRect{{1, 2}, {30, 10}});
         },
         false},
        {"the same antialiasing", [&] { made->setTextAntialiasing(true); }, false},
        {"removing a background that is not there", [&] { made->setBackgroundColor(nullptr); }, false},
        {"a background colour", [&] { made->setBackgroundColor(NColor::whiteColor()); }, true},
        {"removing the text", [&] { made->setText(nullptr); }, true},
        {"removing it again", [&] { made->setText(nullptr); }, false},
    };
    for (const Case& c : cases) {
        c.apply();
        // Only a commit here, since a prepare pass would draw and clear the flag before it is
        // checked.
        frame(manager);
        EXPECT_EQ(made->needsDisplayNonatomic(), c.redraws) << c.change;
        // Draws after each case, so a flag raised by one change is not mistaken for the effect of
        // the next.
        draw(made);
    }
}

TEST_F(TextLabels, ANewTextOrFontIsMeasuredAnew)
{
    NSmartPtr<NGLTextLabel> made = label(NRect{{0, 0}, {40, 20}}, "ab");
    made->setFont(dejaVu(12));
    frame(manager);
    // Both sides are measured before the change, so any stored measurement is in place and would
    // show up below if it were not renewed.
    NSize first = made->sizeOfText();
    NSize firstRenderSide = made->sizeOfTextNonatomic();
    ASSERT_GT(first.width, 0);
    EXPECT_EQ(firstRenderSide.width, first.width);

    made->setText(str("abababab"));
    // No frame has run since the text was set, so this getter must take the pending text into
    // account. The render side follows only after the commit.
    EXPECT_GT(made->sizeOfText().width, first.width) << "a posted text counts at once";
    frame(manager);
    EXPECT_GT(made->sizeOfTextNonatomic().width, firstRenderSide.width);
    NSize longer = made->sizeOfText();

    made->setFont(dejaVu(24));
    EXPECT_GT(made->sizeOfText().height, longer.height) << "a posted font counts at once";
    EXPECT_GT(made->sizeOfText().width, longer.width);
    frame(manager);
    EXPECT_GT(made->sizeOfTextNonatomic().height, longer.height);

    // From another thread, right after setting the font.
    NSize measured{0, 0};
    // The new font is set and measured on the same thread without a commit between, so the result
    // must already belong to size 48.
    std::thread other([&] {
        made->setFont(dejaVu(48));
        measured = made->sizeOfText();
    });
    // The join comes before the result is read, which makes the other thread's write to it visible
    // here.
    other.join();
    // The content scale is 1 in this test, so rounding up is the only step between the manager's
    // measurement and the label's.
    EXPECT_EQ(measured.height, std::ceil(manager->sizeOfString(str("abababab"), dejaVu(48)).height));

    made->setSizeToFit();
    frame(manager);
    EXPECT_EQ(made->frameNonatomic().size.width, measured.width);
    // The limit of 1000 x 1000 is larger than the text, so it must not alter the measured width.
    NSize constrained = made->sizeOfTextConstrainedToSize(NSize{1000, 1000});
    EXPECT_EQ(constrained.width, measured.width);
}

TEST_F(TextLabels, TheBackgroundIsTheBitmapElseTheColourElseTransparent)
{
    NSmartPtr<NGLTextLabel> made = label(NRect{{0, 0}, {8, 6}});
    // No text is set, so each pixel of the 8 x 6 label comes from the background.
    made->setBackgroundColor(NColor::colorWithRGBA(0, 0, 255, 255));
    draw(made);
    EXPECT_EQ(pixelsOtherThan(made->bitmapNonatomic(), 0xFF0000FF), 0) << "the colour fills the label";

    // A smaller bitmap covers its own pixels; the rest keeps the blue.
    NSmartPtr<NBitmap> green = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    green->setSize(NIntSize{3, 2});
    NBitmapCanvas::canvasWithBitmap(green)->clearWithColor(NColor::colorWithRGBA(0, 255, 0, 255));
    made->setBackgroundBitmap(green);
    draw(made);
    // The 3 x 2 bitmap sits at the top-left and covers columns 0 to 2 and rows 0 to 1. Pixel (2,
    // 1) is its last one, and (3, 1) and (0, 2) are the first ones beside and below it.
    EXPECT_EQ(argbAt(made->bitmapNonatomic(), 2, 1), 0xFF00FF00u);
    EXPECT_EQ(argbAt(made->bitmapNonatomic(), 3, 1), 0xFF0000FFu);
    EXPECT_EQ(argbAt(made->bitmapNonatomic(), 0, 2), 0xFF0000FFu);
    // 3 * 2 = 6 pixels differ from the blue, so the bitmap is neither stretched nor repeated.
    EXPECT_EQ(pixelsOtherThan(made->bitmapNonatomic(), 0xFF0000FF), 6);

    made->setBackgroundBitmap(nullptr);
    made->setBackgroundColor(nullptr);
    draw(made);
    // The earlier green and blue must be gone too, so a redraw without a background may not keep
    // old pixels.
    EXPECT_EQ(pixelsOtherThan(made->bitmapNonatomic(), 0), 0) << "neither: transparent";
}

TEST_F(TextLabels, ABackgroundBiggerThanTheLabelIsLoggedAndClipped)
{
    NSmartPtr<NGLTextLabel> made = label(NRect{{0, 0}, {5, 4}});
    NSmartPtr<NBitmap> big = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    // Wider than the label (9 against 5) but less high (3 against 4): exceeding one dimension is
    // enough for the message, and the bottom row stays uncovered.
    big->setSize(NIntSize{9, 3});
    NBitmapCanvas::canvasWithBitmap(big)->clearWithColor(NColor::colorWithRGBA(255, 0, 0, 255));
    made->setBackgroundBitmap(big);
    // The drawing itself runs inside the capture, because the message appears when the background
    // is drawn and not when it is set.
    std::string log = testsupport::captureDebugOutput([&] { draw(made); });
    EXPECT_NE(log.find("NGLTextLabel: background bigger than label"), std::string::npos) << log;
    EXPECT_FALSE(made->needsDisplayNonatomic()) << "drawn all the same";
    // Column 4 is the label's last and row 2 the background's last, so the clipped picture reaches
    // the right edge.
    EXPECT_EQ(argbAt(made->bitmapNonatomic(), 4, 2), 0xFFFF0000u);
    EXPECT_EQ(argbAt(made->bitmapNonatomic(), 4, 3), 0u) << "below the background";
}

TEST_F(TextLabels, TheTextStaysInsideItsRect)
{
    NSmartPtr<NGLTextLabel> whole = label(NRect{{0, 0}, {60, 30}}, "WWW");
    NSmartPtr<NGLTextLabel> inset = label(NRect{{0, 0}, {60, 30}}, "WWW");
    for (NGLTextLabel* made : {whole.get(), inset.get()}) {
        made->setFont(dejaVu(10));
        made->setBackgroundColor(NColor::whiteColor());
        // Left alignment ties the ink's left edge to the rect's left edge, which the checks below
        // measure.
        made->setAlignment(NTextAlignmentLeft);
    }
    // The rect runs from (30, 12) to the label's corner at (60, 30). Apart from it the two labels
    // are set up alike, so any difference in ink comes from the rect.
    inset->setTextRect(NRect{{30, 12}, {30, 18}});
    draw(whole);
    draw(inset);
    textlabeltests::Ink wholeInk = inkOf(whole->bitmapNonatomic(), kWhite);
    textlabeltests::Ink insetInk = inkOf(inset->bitmapNonatomic(), kWhite);
    ASSERT_GT(wholeInk.width(), 0);
    ASSERT_GT(insetInk.width(), 0);
    EXPECT_LT(wholeInk.left, 3) << "a zero rect is the whole label, from its top-left";
    EXPECT_LT(wholeInk.top, 6);
    EXPECT_GE(insetInk.left, 30) << "the rect's origin counts from the top-left, in pixels";
    EXPECT_GE(insetInk.top, 12);

    // An explicit zero rect is the same as none.
    inset->setTextRect(NRect{{0, 0}, {0, 0}});
    draw(inset);
    textlabeltests::Ink again = inkOf(inset->bitmapNonatomic(), kWhite);
    EXPECT_EQ(again.left, wholeInk.left);
    EXPECT_EQ(again.top, wholeInk.top);
}
