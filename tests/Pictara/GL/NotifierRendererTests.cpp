// The overlay on the recording back end and a fake clock: the frame-rate
// and debug labels, control tooltips (delay, fades, the continued
// sequence, placement, hiding on a frame change) and the notifier panel.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GLTestSupport.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "TestSupport.h"

using namespace gltest;
using testsupport::str;
using testsupport::utf8;

namespace notifiertests {

N_DECLARE_CLASSNAME(TipControl);
N_DEFINE_CLASSNAME(TipControl);

// A sprite with a tooltip text, standing for a control.
class TipControl : public NInheritsImplements1<TipControl, NGLSprite, MGLTooltipSource, TipControl_className> {
public:
    // Returns the current value of the field, so a test can change what the control says by
    // assigning to text; the last part of the pale yellow panel test relies on this.
    NSmartPtr<NString> tooltipTextNonatomic() const override { return text; }
    NSmartPtr<NString> text = str("Tip");
};

// The literals 400 and 300 in the expected positions below are this width and height. The y axis
// points up: a rectangle's origin is its lower left corner and its top edge is origin.y plus
// height.
constexpr NRect kOverlayFrame{{0, 0}, {400, 300}};

// Fixture shared by the tests below. A test makes a request on the overlay, calls step to move the
// fake time and commit, and then reads the Nonatomic getters. A request generally needs a step(0)
// before its effect can be read.
class Overlay : public ::testing::Test {
protected:
    // The fake clock goes in before the overlay is fetched and before the first commit, so the
    // timing in the tests is driven by step alone. The closing step(0) commits the overlay's
    // frame, which the tests take as their starting point.
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        clock = NNew<FakeClock>();
        manager->setClock(clock);
        overlay = manager->notifierRenderer();
        overlay->setFrame(kOverlayFrame);
        step(0);
    }
    // The fixture lets go of its controls first, then the manager is cleaned up, and the main
    // thread's queue is drained last so that work left there does not run into the next test.
    void TearDown() override
    {
        controls.clear();
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Moves the clock on, runs the main thread's tick and a commit.
    void step(double seconds)
    {
        // The clock moves before the frame runs, so the commit already sees the new time. With 0
        // seconds this is a plain commit that passes no time.
        clock->advance(seconds);
        frame(manager);
    }
    // Steps of a quarter second.
    void steps(int count)
    {
        // A quarter is exact in binary floating point, so the steps add up without rounding:
        // steps(4) is exactly 1 s. The checks right at the edge of a delay depend on that.
        for (int i = 0; i < count; ++i)
            step(0.25);
    }
    // Returns a plain pointer; the entry in controls keeps the object alive until TearDown. The
    // step(0) commits the control's frame before a tooltip is placed against it.
    TipControl* control(const NRect& rect)
    {
        NSmartPtr<TipControl> made = manager->createDefaultGLObject<TipControl>();
        made->setFrame(rect);
        step(0);
        controls.push_back(made);
        return made;
    }
    // The tooltip's alpha on the render side; -1 without a tooltip.
    float tipAlpha() { return overlay->tooltipNonatomic() ? overlay->tooltipNonatomic()->alphaNonatomic() : -1; }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FakeClock> clock;
    // Not owned here: it is fetched from the manager, so it must not be used once the manager has
    // been cleaned up.
    NGLNotifierRenderer* overlay = nullptr;
    std::vector<NSmartPtr<TipControl>> controls;
};

bool sameRect(const NRect& a, const NRect& b) { return NRectEqualsNRect(a, b); }

std::string describe(const NRect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " + std::to_string(r.size.width)
        + ", " + std::to_string(r.size.height) + ")";
}

} // namespace notifiertests

using notifiertests::describe;
using notifiertests::kOverlayFrame;
using notifiertests::Overlay;
using notifiertests::sameRect;

// Checks that the label's number does not follow the C locale. The probe first proves that
// printf-style formatting really gives a comma here; without that proof the expected points would
// show nothing.
TEST_F(Overlay, TheFrameRateShowsOneDecimalWithAPointWhateverTheLocale)
{
    testsupport::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active());
    char probe[16];
    snprintf(probe, sizeof probe, "%.1f", 59.94);
    EXPECT_STREQ(probe, "59,9") << "the locale is in force";

    NSmartPtr<NGLTextLabel> label = overlay->fpsLabel();
    step(0);
    // One decimal, rounded rather than cut off: 59.94 gives 59.9, 0.04 goes down to 0.0, and
    // 119.96 carries over into 120.0.
    struct Case {
        float rate;
        const char* text;
    } cases[] = {{59.94f, "FPS: 59.9"}, {60.0f, "FPS: 60.0"}, {0.04f, "FPS: 0.0"}, {119.96f, "FPS: 120.0"}};
    for (const Case& c : cases) {
        // No step follows before the text is read, so the call has to change the label's text
        // directly and not at a later commit.
        overlay->setFPSForFPSLabel(c.rate);
        EXPECT_EQ(utf8(label->textNonatomic()), c.text);
    }
}

TEST_F(Overlay, CornerLabelsSitTenPointsInAndFivePointsBelowTheTop)
{
    NSmartPtr<NGLTextLabel> fps = overlay->fpsLabel();
    step(0);
    EXPECT_FALSE(fps->visibleNonatomic()) << "made hidden";
    overlay->setFPSForFPSLabel(59.94f);
    overlay->setTextForDebugLabel(str("Debug text"));
    NSmartPtr<NGLTextLabel> debug = overlay->debugLabel();
    step(0);
    EXPECT_TRUE(debug->visibleNonatomic());

    // The second frame differs in both width and height, but only the height enters the expected
    // position: the labels keep x at 10 and follow the top edge.
    for (NRect frame : {kOverlayFrame, NRect{{0, 0}, {300, 201}}}) {
        if (!sameRect(frame, kOverlayFrame)) {
            overlay->setFrame(frame);
            step(0);
        }
        for (NGLTextLabel* label : {fps.get(), debug.get()}) {
            NSize s = label->sizeOfText();
            ASSERT_GT(s.width, 0);
            // Origin and size are truncated separately. With text 14 high in an overlay of 300, y
            // is 271 and the height 24, so the top is at 295. With text 14.5 high, 270.5 becomes
            // 270 and 24.5 becomes 24, so the top is at 294, one point lower.
            NRect expected{{10, std::trunc(frame.size.height - s.height - 15)},
                           {std::trunc(s.width + 10), std::trunc(s.height + 10)}};
            EXPECT_TRUE(sameRect(label->frameNonatomic(), expected))
                << utf8(label->textNonatomic()) << ": " << describe(label->frameNonatomic()) << " in "
                << describe(frame);
            EXPECT_EQ(label->frameNonatomic().origin.y + label->frameNonatomic().size.height,
                      std::trunc(frame.size.height - s.height - 15) + std::trunc(s.height + 10))
                << "the top edge 5 points below the overlay's";
            NRect textRect = label->textRectNonatomic();
            EXPECT_EQ(textRect.origin.x, 0);
            // The 5 is half of the 10 points added to the text's height, and the font's descent
            // comes on top: a descent of 3.4 gives 8.
            EXPECT_EQ(textRect.origin.y, std::trunc(label->fontNonatomic()->descent() + 5));
            EXPECT_EQ(textRect.size.width, expected.size.width);
        }
    }
}

// Follows one tooltip through its whole life: a hover broken off during the delay, then the delay,
// the time at full alpha and the fade-out. Each stage is checked shortly before and after its
// limit.
TEST_F(Overlay, ATooltipWaitsASecondStaysTenAndFadesOverOne)
{
    notifiertests::TipControl* button = control(NRect{{100, 100}, {80, 40}});

    // Less than a second of hovering shows nothing.
    overlay->showTooltipForControl(button);
    // Commits the request without passing time, so that the steps after it measure the delay.
    step(0);
    steps(2);
    EXPECT_TRUE(overlay->isTooltipControl(button)) << "waiting";
    overlay->hideTooltipForControl(button);
    // Two seconds, twice the delay: a request that had survived the hide would have shown by now.
    steps(8);
    // Accepts both outcomes of never having shown: -1 when no tooltip object exists and 0 when one
    // exists but is transparent.
    EXPECT_LE(tipAlpha(), 0.0f) << "never shown";
    EXPECT_FALSE(overlay->isTooltipControl(button));

    // Hovering on: shown after the second, at once at full alpha.
    overlay->showTooltipForControl(button);
    step(0);
    steps(4);
    EXPECT_LE(tipAlpha(), 0.0f) << "1 s: the delay has only just run out";
    step(0.25);
    EXPECT_EQ(tipAlpha(), 1.0f);
    EXPECT_EQ(utf8(overlay->tooltipNonatomic()->textNonatomic()), "Tip");
    EXPECT_EQ(overlay->tooltipControlNonatomic(), button);
    // The times from here on count from the commit that showed the tooltip. At 9.75 s it is still
    // opaque; the fade starts at 10 s, so 10.5 s gives alpha 0.5 and 11 s gives 0.
    step(9.75);
    EXPECT_EQ(tipAlpha(), 1.0f) << "shown for 10 s";
    step(0.75);
    EXPECT_NEAR(tipAlpha(), 0.5f, 0.01f) << "half-way through the fade-out";
    step(0.5);
    EXPECT_EQ(tipAlpha(), 0.0f);
    EXPECT_FALSE(overlay->tooltipNonatomic()->isAnimatingPropNonatomic(NGLSpriteAlphaPropKey));
}

// Walks through the continued sequence with three controls: a show soon after a hide skips the
// delay, a show after the window has closed waits again, and a show while another tooltip is
// visible takes over at once.
TEST_F(Overlay, TheNextControlWithinHalfASecondShowsAtOnce)
{
    notifiertests::TipControl* first = control(NRect{{100, 100}, {80, 40}});
    notifiertests::TipControl* second = control(NRect{{180, 100}, {80, 40}});
    notifiertests::TipControl* third = control(NRect{{260, 100}, {80, 40}});
    overlay->showTooltipForControl(first);
    step(0);
    steps(5);
    ASSERT_EQ(tipAlpha(), 1.0f);

    overlay->hideTooltipForControl(first);
    // Two commits without any time passing: the first takes up the hide, the second ends the fade.
    // The clock stands still, so none of the half-second window is used up.
    step(0);
    step(0);
    EXPECT_EQ(tipAlpha(), 0.0f) << "the fade restarted by the hide ends at the next commit";
    EXPECT_TRUE(overlay->shouldContinueTooltipSeq());
    step(0.25);
    overlay->showTooltipForControl(second);
    step(0);
    EXPECT_EQ(tipAlpha(), 1.0f) << "within 0.5 s: no delay";
    EXPECT_EQ(overlay->tooltipControlNonatomic(), second);

    // The window restarts with this hide; it is counted from the next
    // commit and closes with the commit after it has run out.
    overlay->hideTooltipForControl(second);
    step(0);
    // The window is half a second long, yet three quarter-second steps leave it open and only the
    // fourth closes it, because the counting starts late and the closing is noticed late.
    steps(3);
    EXPECT_TRUE(overlay->shouldContinueTooltipSeq());
    step(0.25);
    EXPECT_FALSE(overlay->shouldContinueTooltipSeq()) << "the window has closed";
    overlay->showTooltipForControl(third);
    step(0);
    // Half a second after the request the tooltip is still transparent, which an open sequence
    // would not allow. The three steps that follow bring the total to 1.25 s, past the delay.
    steps(2);
    EXPECT_EQ(tipAlpha(), 0.0f) << "after the window: the delay again";
    steps(3);
    EXPECT_EQ(tipAlpha(), 1.0f);

    // Straight from one control to another while one is visible.
    overlay->showTooltipForControl(first);
    step(0);
    EXPECT_EQ(overlay->tooltipControlNonatomic(), first);
    EXPECT_EQ(tipAlpha(), 1.0f);

    // Hiding for a control that does not own the tooltip does nothing.
    overlay->hideTooltipForControl(second);
    // The third control's tooltip was taken over by the first, so the second owns nothing here. A
    // late hide from a control that has been left must not remove its successor's tooltip.
    step(0);
    EXPECT_EQ(tipAlpha(), 1.0f);
    // A hide without continuation closes the sequence.
    overlay->hideTooltip(false);
    step(0);
    step(0);
    EXPECT_EQ(tipAlpha(), 0.0f);
    EXPECT_FALSE(overlay->shouldContinueTooltipSeq());
}

TEST_F(Overlay, AFrameChangeHidesTheTooltip)
{
    notifiertests::TipControl* button = control(NRect{{100, 100}, {80, 40}});
    overlay->showTooltipForControl(button);
    step(0);
    steps(5);
    ASSERT_EQ(tipAlpha(), 1.0f);
    // Setting an equal frame must not count as a change, otherwise a layout pass that moves
    // nothing would take the tooltip away.
    overlay->setFrame(kOverlayFrame);
    step(0.25);
    EXPECT_EQ(tipAlpha(), 1.0f) << "the same frame changes nothing";
    // One point of extra width is enough. A normal one-second fade would still be at 0.75 after
    // the quarter second, so the alpha of 0 shows that the tooltip goes at once.
    overlay->setFrame(NRect{{0, 0}, {401, 300}});
    step(0.25);
    EXPECT_EQ(tipAlpha(), 0.0f);
    EXPECT_EQ(overlay->tooltipControlNonatomic(), nullptr);
    step(1);
    EXPECT_EQ(tipAlpha(), 0.0f) << "the fade was dropped, not restarted";
}

// The base position is x at the pointer and y at the pointer less 20 less the tooltip's height h.
// Then x is kept from falling left of the control, y is kept between 2h below the control's bottom
// and h above its top, and the result is moved inside the overlay's right and top edges. Each case
// isolates one of these rules.
TEST_F(Overlay, ATooltipStandsTwentyPointsBelowThePointerInsideTheRightAndTopEdges)
{
    struct Case {
        const char* name;
        NRect control;
        NPoint pointer;
        // The expected origin, given the tooltip's size.
        std::function<NPoint(double w, double h)> origin;
    } cases[] = {
        {"below the pointer",
         {{100, 100}, {80, 40}},
         {120, 150},
         [](double, double h) {
             // 150 - 20 - h; both limits around the control are further away, so nothing is
             // adjusted.
             return NPoint{120, 130 - h};
         }},
        {"x clamped to the control",
         {{100, 100}, {80, 40}},
         {50, 150},
         [](double, double h) {
             // The pointer's x of 50 lies left of the control, so the control's left edge at 100
             // is used instead; y is worked out as in the first case.
             return NPoint{100, 130 - h};
         }},
        {"y at most 2h below the control",
         {{100, 100}, {80, 40}},
         {120, 20},
         [](double, double h) {
             // The pointer alone would give 20 - 20 - h, that is -h. For a tooltip lower than 100
             // points this is beneath the limit of 100 - 2h, so the limit is used.
             return NPoint{120, 100 - 2 * h};
         }},
        {"y at most h above the control",
         {{100, 100}, {80, 40}},
         {120, 250},
         [](double, double h) {
             // The pointer alone would give 230 - h. The control's top is at 140, so the limit is
             // 140 + h, which is the smaller value as long as h is under 45.
             return NPoint{120, 140 + h};
         }},
        {"moved inside the right edge",
         {{350, 100}, {50, 40}},
         {395, 150},
         [](double w, double h) {
             // Starting at 395 the tooltip would run past the width of 400, so it is moved left
             // until its right edge lies on the overlay's.
             return NPoint{400 - w, 130 - h};
         }},
        {"moved inside the top edge",
         {{100, 250}, {80, 50}},
         {120, 320},
         [](double, double h) {
             return NPoint{120, 300 - h};
         }},
        {"left of the overlay it stays",
         {{-50, 100}, {60, 40}},
         {-40, 150},
         [](double, double h) {
             // There is no matching correction on the left: the pointer's x of -40 lies within the
             // control's -50 to 10 and is kept, although it is outside the overlay.
             return NPoint{-40, 130 - h};
         }},
    };
    for (const Case& c : cases) {
        notifiertests::TipControl* button = control(c.control);
        // The pointer is set before the show because the position is derived from it.
        overlay->setCursorPosition(c.pointer);
        overlay->showTooltipForControl(button);
        step(0);
        steps(5);
        NGLTextLabel* tip = overlay->tooltipNonatomic();
        ASSERT_NE(tip, nullptr);
        ASSERT_EQ(overlay->tooltipControlNonatomic(), button) << c.name;
        NRect frame = tip->frameNonatomic();
        // The text is wrapped at a width of 200, with a height so large that it sets no practical
        // limit; the frame adds 5 to each dimension and cuts off the fraction.
        NSize text = tip->sizeOfTextConstrainedToSizeNonatomic(NSize{200, 9999});
        EXPECT_EQ(frame.size.width, std::trunc(text.width + 5)) << c.name;
        EXPECT_EQ(frame.size.height, std::trunc(text.height + 5)) << c.name;
        NPoint expected = c.origin(frame.size.width, frame.size.height);
        EXPECT_EQ(frame.origin.x, std::trunc(expected.x)) << c.name;
        EXPECT_EQ(frame.origin.y, std::trunc(expected.y)) << c.name;
        // Closes the sequence, so that the next case starts from a hidden tooltip and goes through
        // the full delay like the first.
        overlay->hideTooltip(false);
        step(0);
    }
}

TEST_F(Overlay, TheTooltipIsTheControlsTextOnAPaleYellowPanel)
{
    notifiertests::TipControl* button = control(NRect{{100, 100}, {80, 40}});
    button->text = str("A longer tooltip text");
    overlay->setCursorPosition(NPoint{120, 150});
    overlay->showTooltipForControl(button);
    step(0);
    steps(5);
    NGLTextLabel* tip = overlay->tooltipNonatomic();
    ASSERT_NE(tip, nullptr);
    NSmartPtr<NGLPrepareInfo> info =
        NGLPrepareInfo::prepareInfo(NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
                                    kOverlayFrame, kOverlayFrame, 0, false, false, 1, NPoint{0, 0});
    // Draws the label into its bitmap directly, with identity transforms and the overlay's frame,
    // so that its pixels can be read without going through a rendered frame.
    tip->prepare(info);
    NBitmap* bitmap = tip->bitmapNonatomic();
    ASSERT_NE(bitmap, nullptr);
    // The value is in ARGB order: alpha, red and green are FF and blue is C7, which is 199. The
    // corner pixel lies clear of the text and so shows the plain background.
    EXPECT_EQ(argbAt(bitmap, 0, 0), 0xFFFFFFC7u) << "RGBA (255, 255, 199, 255)";
    int64_t inked = pixelsOtherThan(bitmap, 0xFFFFFFC7u);
    EXPECT_GT(inked, 20) << "the text is drawn over it";

    // A new text for the tooltip's control takes effect at once.
    button->text = str("Tip");
    // Must be read before the update, since the same label object is changed in place. The step(0)
    // after it passes no time, so the new text and the narrower frame cannot have waited for a
    // delay.
    float width = tip->frameNonatomic().size.width;
    overlay->updateTooltipForControl(button);
    step(0);
    EXPECT_LT(tip->frameNonatomic().size.width, width);
    EXPECT_EQ(utf8(tip->textNonatomic()), "Tip");
}

// The last argument of showNotifier is the length of the fade-in in seconds. While that fade runs
// a further call is dropped, and once it is over a call replaces the text in the same label.
TEST_F(Overlay, ASecondNotifierDuringTheFadeInIsIgnored)
{
    overlay->showNotifier(nullptr, nullptr, str("first"), NGLNotifierPositionCenter, 1.0f);
    NSmartPtr<NGLTextLabel> label = overlay->notifierLabel();
    ASSERT_NE(label, nullptr);
    step(0);
    // Half of the one-second fade-in, so alpha must be about 0.5. A second call that restarted the
    // fade would bring it back towards 0.
    steps(2);
    overlay->showNotifier(nullptr, nullptr, str("second"), NGLNotifierPositionCenter, 1.0f);
    step(0);
    EXPECT_EQ(utf8(label->textNonatomic()), "first");
    EXPECT_NEAR(label->alphaNonatomic(), 0.5f, 0.01f) << "fading in";
    steps(3);
    EXPECT_EQ(label->alphaNonatomic(), 1.0f);
    overlay->showNotifier(nullptr, nullptr, str("third"), NGLNotifierPositionCenter, 1.0f);
    step(0);
    EXPECT_EQ(utf8(label->textNonatomic()), "third") << "the fade-in is over";

    // Without a fade-in every call shows anew.
    steps(5);
    overlay->showNotifier(nullptr, nullptr, str("fourth"), NGLNotifierPositionCenter, 0);
    // Follows the fourth call with no commit between them, so with a fade-in of 0 the last call
    // wins.
    overlay->showNotifier(nullptr, nullptr, str("fifth"), NGLNotifierPositionCenter, 0);
    step(0);
    EXPECT_EQ(utf8(label->textNonatomic()), "fifth");
    EXPECT_EQ(label->alphaNonatomic(), 1.0f);

    overlay->hideNotifier(0.5f);
    step(0);
    steps(2);
    EXPECT_EQ(label->alphaNonatomic(), 0.0f);
}

TEST_F(Overlay, TheNotifierPanelIsPlacedByPositionWithinTheMargins)
{
    // Four different values, so that a mixed-up side shows in the result. The expected origins
    // below use 3 for the left, 5 for the right, 7 for the bottom and 11 for the top.
    overlay->setNotifierMargin(NGLMargin{3, 5, 7, 11});
    step(0);
    struct Case {
        NGLNotifierPosition position;
        std::function<NPoint(double w, double h)> origin;
    } cases[] = {
        {NGLNotifierPositionCenter,
         [](double w, double h) {
             // The margins play no part in the centred position. For a width of 75 this gives
             // 162.5, which the check below truncates to 162.
             return NPoint{(400 - w) / 2, (300 - h) / 2};
         }},
        {NGLNotifierPositionBottomRight,
         [](double w, double) {
             return NPoint{400 - w - 5, 7};
         }},
        {NGLNotifierPositionTopRight,
         [](double w, double h) {
             return NPoint{400 - w - 5, 300 - h - 11};
         }},
        {NGLNotifierPositionTopLeft,
         [](double, double h) {
             return NPoint{3, 300 - h - 11};
         }},
    };
    for (const Case& c : cases) {
        overlay->showNotifier(nullptr, nullptr, str("Saved"), c.position, 0);
        step(0);
        NSmartPtr<NGLTextLabel> label = overlay->notifierLabel();
        NRect frame = label->frameNonatomic();
        NSize text = label->sizeOfText();
        EXPECT_EQ(frame.size.width, std::trunc(text.width + 20)) << "the text and twice the offset of 10";
        EXPECT_EQ(frame.size.height, std::trunc(text.height + 20));
        NPoint expected = c.origin(frame.size.width, frame.size.height);
        EXPECT_EQ(frame.origin.x, std::trunc(expected.x)) << "position " << c.position;
        EXPECT_EQ(frame.origin.y, std::trunc(expected.y)) << "position " << c.position;

        // A new overlay frame moves the panel by the same rule.
        overlay->setFrame(NRect{{0, 0}, {500, 400}});
        step(0);
        step(0);
        NRect moved = label->frameNonatomic();
        // The overlay grew by 100 points in width: a panel tied to the left stays, a centred one
        // moves by half of that and one tied to the right by all of it.
        EXPECT_EQ(moved.origin.x - frame.origin.x,
                  c.position == NGLNotifierPositionTopLeft      ? 0
                      : c.position == NGLNotifierPositionCenter ? 50
                                                                : 100)
            << "position " << c.position;
        // The expected origins are written for 400 by 300, so the frame has to be restored before
        // the next case.
        overlay->setFrame(notifiertests::kOverlayFrame);
        step(0);
        step(0);
    }
    NRect before = overlay->notifierLabel()->frameNonatomic();
    // The text is the same as before, so the panel's size cannot change and a difference in the
    // rectangle could only come from placement.
    overlay->showNotifier(nullptr, nullptr, str("Saved"), NGLNotifierPositionNone, 0);
    step(0);
    EXPECT_TRUE(sameRect(overlay->notifierLabel()->frameNonatomic(), before)) << "position 3 places nothing";
}

TEST_F(Overlay, TheNotifierBackgroundKeepsItsEdgesAndStretchesItsMiddle)
{
    // 40 x 60 pixels: a red border of 2 pixels around blue.
    NSmartPtr<NBitmap> background = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    background->setSize(NIntSize{40, 60});
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(background);
    background->lock();
    // The colour's fields are in the order blue, green, red, alpha, so this is opaque red over the
    // whole bitmap. The blue fill after it starts at 2, 2 and is 4 pixels smaller each way, which
    // leaves the border.
    canvas->fillColorBGRA32(NColorBGRA32{0, 0, 255, 255}, NIntRect{{0, 0}, {40, 60}});
    canvas->fillColorBGRA32(NColorBGRA32{255, 0, 0, 255}, NIntRect{{2, 2}, {36, 56}});
    background->unlock();

    overlay->showNotifier(background, nullptr, str("Saved changes"), NGLNotifierPositionCenter, 0);
    step(0);
    NSmartPtr<NGLTextLabel> label = overlay->notifierLabel();
    NSmartPtr<NBitmap> panel = label->backgroundBitmap();
    ASSERT_NE(panel, nullptr);
    NRect frame = label->frameNonatomic();
    ASSERT_GT(frame.size.width, 40) << "wider than the background: sized to the text";
    EXPECT_EQ(frame.size.height, 60) << "the background is taller than the text";
    EXPECT_EQ(panel->size().width, int64_t(frame.size.width));
    EXPECT_EQ(panel->size().height, 60);
    int64_t right = panel->size().width - 1;
    // Two opposite corners, the inner border column on either side at half height, and the middle
    // of a horizontal edge.
    for (auto [x, y] : {std::pair<int64_t, int64_t>{0, 0}, {1, 30}, {right, 59}, {right - 1, 30}, {right / 2, 0}})
        EXPECT_EQ(argbAt(panel, x, y), 0xFFFF0000u) << "edge pixel " << x << ", " << y;
    EXPECT_EQ(argbAt(panel, right / 2, 30), 0xFF0000FFu) << "the middle is stretched";
}

// Four threads fetch the labels and keep changing the notifier while the main thread commits and
// renders. What counts is that the threads all get the same label objects and that the overlay
// ends up with no duplicates.
TEST_F(Overlay, LabelsMadeOnAnyThreadWhileFramesRunAreMadeOnce)
{
    std::atomic<bool> running{true};
    // Each thread writes only its own slot, and the slots are read after the join, so the vectors
    // need no lock.
    std::vector<NGLTextLabel*> fpsLabels(4, nullptr), debugLabels(4, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The index t is captured by value because the loop goes on changing it; the rest is
            // captured by reference and outlives the threads, which are joined before the test
            // ends.
            fpsLabels[t] = overlay->fpsLabel();
            debugLabels[t] = overlay->debugLabel();
            int round = 0;
            // The body runs at least once even if running is already false when the thread gets
            // here, so the notifier label counted at the end is sure to have been asked for.
            do {
                overlay->showNotifier(nullptr, nullptr, str("thread"), NGLNotifierPosition(round % 5), 0);
                overlay->setNotifierFont(NFont::systemFontOfSize(10 + float(round % 3)));
                overlay->setCursorPosition(NPoint{double(round), double(t)});
                // The labels as the frames change them.
                overlay->fpsLabel()->text();
                overlay->fpsLabel()->frame();
                overlay->debugLabel()->textRect();
                ++round;
            } while (running.load());
        });
    for (int i = 0; i < 40; ++i) {
        // The width alternates between 400 and 401, since setting an equal frame would change
        // nothing and give the threads no layout to collide with.
        overlay->setFrame(NRect{{0, 0}, {400.0 + i % 2, 300}});
        manager->setShowFPS(i % 2 == 0);
        step(0.05);
        manager->renderFrame();
    }
    // Has to come before the joins: the threads loop until they see it, and a join would otherwise
    // wait for ever.
    running.store(false);
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < 4; ++t) {
        EXPECT_EQ(fpsLabels[t], fpsLabels[0]) << "one frame-rate label";
        EXPECT_EQ(debugLabels[t], debugLabels[0]) << "one debug label";
    }
    step(0);
    NArray* parts = overlay->subObjectsNonatomic();
    // No tooltip is requested in this test, so the three labels are all the overlay should hold.
    EXPECT_EQ(parts->count(), 3u) << "frame-rate, debug and notifier labels, once each";
}
