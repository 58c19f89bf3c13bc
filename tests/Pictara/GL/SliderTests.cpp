// Sliders on the recording back end, with input delivered through the
// render manager's dispatch: the pointer's position on the track, drags
// of the handler and presses beside it, snapping to ticks, and the ticks
// a ticked slider draws (read back from the pixels Cairo drew).
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "NGLDiscreteSlider.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "TestSupport.h"

using namespace gltest;

namespace slidertests {

using Log = std::vector<std::string>;

// A 300 x 100 scene. Sliders get a 40 x 10 track, a 20 x 20 handler and
// the frame (10, 20, 200, 20): the pointer at x stands for position
// (x - 20) / 180.
class Sliders : public ::testing::Test {
protected:
    // The order matters: effect and scene are set up on a manager whose clock and viewport are
    // already in place, and the closing frame commits them, so a test body starts with nothing
    // pending.
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        clock = NNew<FakeClock>();
        manager->setClock(clock);
        // The viewport has the size of the scene, so the pointer positions the tests send are
        // plain scene coordinates.
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 300, 100, false);
        // Both shader bodies are empty because these tests look at positions, log entries and the
        // ticks' bitmap, not at shaded pixels.
        manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                  NSTR("void main() {}"), NSTR("void main() {}"))),
                                              3);
        scene = manager->createDefaultGLObject<NGLRenderTree>();
        scene->setFrame(NRect{{0, 0}, {300, 100}});
        manager->addRenderer(scene);
        frame(manager);
    }
    void TearDown() override
    {
        // The dispatcher is drained after cleanup, so main-thread work still queued by one test
        // cannot run during the next.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    static NSmartPtr<NBitmap> bitmap(int64_t width, int64_t height)
    {
        NSmartPtr<NBitmap> made = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
        made->setSize(NIntSize{width, height});
        return made;
    }
    // Builds a slider of the requested type, attached to the scene and logging to the fixture. The
    // bitmaps are committed before the frame is set, so 200 x 20 is the last size the slider is
    // given. Handler width 20 in a frame of width 200 leaves 180 points of travel, the divisor
    // used throughout these tests.
    template <class T> NSmartPtr<T> make()
    {
        NSmartPtr<T> slider = manager->createDefaultGLObject<T>();
        slider->setBitmap(bitmap(40, 10));
        slider->handler()->setNormalBitmap(bitmap(20, 20), false);
        frame(manager);
        slider->setFrame(NRect{{10, 20}, {200, 20}});
        scene->addSubObject(slider);
        // Positions are logged as whole percent. Adding 0.5 before the cast rounds to nearest, so
        // a product just below 70 still logs as 70 and not as 69.
        slider->positionChangingCallback.connect(this, [this](NSmartPtr<NGLSlider> s) {
            log.push_back("changing " + std::to_string(int(s->position() * 100 + 0.5f)));
        });
        slider->positionChangedCallback.connect(this, [this](NSmartPtr<NGLSlider> s) {
            log.push_back("changed " + std::to_string(int(s->position() * 100 + 0.5f)));
        });
        refresh();
        return slider;
    }
    // A commit and a prepare pass, which places the handler.
    void refresh()
    {
        frame(manager);
        scene->prepareScene(0);
    }
    // Refreshing after each event means that expectations on dragging, tracking and the handler's
    // place see the committed result of that event.
    void send(NGLEvent* event)
    {
        manager->dispatchEvent(event);
        refresh();
    }
    // Height 30 is the middle of the slider's frame, which spans y 20 to 40, so whether the event
    // hits depends on x alone.
    void mouse(double x, bool pressed) { send(NGLMouseEvent::buttonEvent(NPoint{x, 30}, NGLMouseButtonLeft, pressed)); }
    void moveTo(double x) { send(NGLMouseEvent::cursorMovedEvent(NPoint{x, 30})); }
    // The inverse of the pointer formula: the x at which the handler's centre stands for a
    // position. Position 0.7 gives 20 + 126 = 146.
    static double xFor(float position) { return 20 + 180 * double(position); }
    // Empties the log as it reads it, so each expectation covers only what was logged since the
    // previous call.
    Log take() { return std::exchange(log, {}); }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FakeClock> clock;
    NSmartPtr<NGLRenderTree> scene;
    Log log;
};

} // namespace slidertests

using namespace slidertests;

TEST_F(Sliders, APointerStandsForItsPlaceOnTheTrackLessHalfAHandlerAtEachEnd)
{
    NSmartPtr<NGLSlider> slider = make<NGLSlider>();
    struct Case {
        double x;
        bool rightToLeft;
        float position;
    };
    // With the travel of 180 points, x = 65 gives (65 - 20) / 180 = 0.25. Right-to-left mirrors
    // the result, so x = 20 turns from 0 into 1.
    const Case cases[] = {{20, false, 0}, {200, false, 1}, {110, false, 0.5f},
                          {20, true, 1},  {200, true, 0},  {65, false, 0.25f}};
    for (const Case& c : cases) {
        slider->setUsingRightToLeft(c.rightToLeft);
        // The direction is committed before the question is asked, because the slider is reused
        // from case to case.
        refresh();
        EXPECT_FLOAT_EQ(slider->positionForPointer(c.x), c.position) << c.x << " right-to-left " << c.rightToLeft;
    }
    slider->setUsingRightToLeft(true);
    slider->setPosition(1);
    refresh();
    EXPECT_EQ(slider->handler()->frameNonatomic().origin.x, 0) << "position 1 right-to-left: the handler at the left";
}

TEST_F(Sliders, APressOnTheTrackJumpsTheHandlerThereAndDragsItToTheRelease)
{
    NSmartPtr<NGLSlider> slider = make<NGLSlider>();
    // The handler starts at x 10 to 30, so 110 is on the bare track. The jump to (110 - 20) / 180
    // = 0.5 is logged as a finished change, and the same press already starts the drag.
    mouse(110, true);
    EXPECT_EQ(take(), Log{"changed 50"});
    EXPECT_TRUE(slider->isDragging());
    EXPECT_EQ(manager->pointerTrackingObject(), slider.get());
    EXPECT_TRUE(slider->handler()->isPushed());
    // The handler's frame is relative to the slider: 180 * 0.5 = 90.
    EXPECT_EQ(slider->handler()->frameNonatomic().origin.x, 90) << "placed at the new position";
    moveTo(xFor(0.7f));
    EXPECT_EQ(take(), Log{"changing 70"});
    mouse(xFor(0.7f), false);
    EXPECT_EQ(take(), Log{"changed 70"}) << "the drag ends where the cursor is";
    EXPECT_FALSE(slider->isDragging());
    EXPECT_FALSE(slider->handler()->isPushed());
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr);

    // A press on the handler itself drags without a jump.
    mouse(xFor(0.7f) + 6, true);
    EXPECT_EQ(take(), Log{});
    EXPECT_TRUE(slider->isDragging());
    // The release at x = 56 gives exactly 0.2. The 6 points between the press and the handler's
    // centre are not carried along; with them the result would be (56 - 6 - 20) / 180, about 0.17.
    mouse(xFor(0.2f), false);
    EXPECT_EQ(take(), Log{"changed 20"});
}

TEST_F(Sliders, ATouchWithinTwelvePointsBesideTheHandlerDragsIt)
{
    NSmartPtr<NGLSlider> slider = make<NGLSlider>();
    // The handler spans x 10 .. 30 on screen at position 0.
    struct Case {
        double x;
        bool drags;
    };
    // Twelve points to either side of 10 to 30 reach from -2 to 42, both ends included. The value
    // -2 also shows that the margin extends past the slider's own left edge at 10.
    const Case cases[] = {{-2, true}, {-3, false}, {42, true}, {43, false}, {20, true}};
    for (const Case& c : cases) {
        NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{c.x, 90}, NGLEventPhaseBegan);
        // The event goes straight to the slider, not through the manager's dispatch. That lets the
        // finger be at y = 90, well below the frame, so only its x decides.
        slider->handleMultiTouchEvent(NGLMultiTouchEvent::multiTouchEvent(finger, 1));
        EXPECT_EQ(slider->isDragging(), c.drags) << c.x;
        finger->setLocation(NPoint{xFor(0.5f), 90});
        finger->setPhase(NGLEventPhaseChanged);
        slider->handleMultiTouchEvent(NGLMultiTouchEvent::multiTouchEvent(finger, 1));
        finger->setPhase(NGLEventPhaseEnded);
        slider->handleMultiTouchEvent(NGLMultiTouchEvent::multiTouchEvent(finger, 1));
        // A touch outside the margin leaves the log empty for the whole gesture. It does not make
        // the handler jump, as a mouse press on the track does.
        EXPECT_EQ(take(), c.drags ? (Log{"changing 50", "changed 50"}) : Log{}) << c.x;
        // Puts the handler back at x 10 to 30 for the next case. Setting the position from code
        // logs nothing; an entry made here would appear in the next case's log and fail it.
        slider->setPosition(0);
        refresh();
    }
}

TEST_F(Sliders, ASliderDisabledMidDragGivesThePointerBack)
{
    NSmartPtr<NGLSlider> slider = make<NGLSlider>();
    mouse(xFor(0.5f), true);
    ASSERT_EQ(manager->pointerTrackingObject(), slider.get());
    // Discards the "changed 50" of the press, which is not the subject here.
    take();
    slider->setEnabled(false);
    // The disabled state is committed here, and the checks below describe the slider after that
    // commit.
    refresh();
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr) << "the scene answers the mouse again";
    EXPECT_FALSE(slider->isDragging());
    EXPECT_FALSE(slider->handler()->isPushed());
    // The rest of the gesture still arrives, as it would from a real mouse. It must leave the
    // position at the 0.5 of the press.
    moveTo(xFor(0.9f));
    mouse(xFor(0.9f), false);
    EXPECT_FLOAT_EQ(slider->position(), 0.5f);
}

TEST_F(Sliders, ThePositionIsSetOnTheRenderSideOncePerFrameOfAnAnimation)
{
    NSmartPtr<NGLSlider> slider = make<NGLSlider>();
    int sets = 0;
    slider->positionSetCallback.connect(this, [&sets](NSmartPtr<NGLSlider>) { ++sets; });
    // The clamped value can be read back at once, while the set callback is counted only after the
    // following frame.
    slider->setPosition(2);
    EXPECT_EQ(slider->position(), 1) << "clamped";
    frame(manager);
    EXPECT_EQ(sets, 1);
    slider->setValueAnimated(0, 0.4f, 0);
    // Six steps of 0.1 add up to 0.6, past the 0.4 given to the animation, so the loop also covers
    // frames after its end.
    for (int i = 0; i < 6; ++i) {
        clock->advance(0.1);
        frame(manager);
    }
    // The count includes the one set before the animation, so at least four of the six frames must
    // have set the position.
    EXPECT_GE(sets, 5);
    EXPECT_EQ(slider->positionNonatomic(), 0);
    // The callback holds a reference to the local counter, which is gone by the time TearDown
    // runs. The slider is still in the scene then, so the connection has to end here.
    slider->positionSetCallback.disconnect(this);
}

TEST_F(Sliders, ADiscreteSliderRoundsHalvesAwayFromZeroAndSnapsAReleaseBetweenTicksUp)
{
    NSmartPtr<NGLDiscreteSlider> slider = make<NGLDiscreteSlider>();
    slider->setTickCount(5);
    refresh();
    struct Case {
        float position;
        int32_t index;
    };
    // Five ticks make four intervals, and the index is the position times 4, rounded: 0.375 gives
    // 1.5 and so 2, 0.125 gives 0.5 and so 1, while 0.124 gives 0.496 and stays at 0.
    const Case cases[] = {{0.375f, 2}, {0.125f, 1}, {0.124f, 0}, {0.875f, 4}, {1, 4}};
    for (const Case& c : cases) {
        slider->setPosition(c.position);
        EXPECT_EQ(slider->index(), c.index) << c.position;
    }
    // An index outside the ticks is clamped to the nearest end: -1 gives position 0 and 9 gives
    // position 1.
    for (int32_t index : {-1, 0, 3, 9}) {
        slider->setIndex(index);
        EXPECT_FLOAT_EQ(slider->position(), std::clamp(index, 0, 4) / 4.0f) << index;
    }

    slider->setTickCount(3);
    slider->setPosition(0);
    refresh();
    // This press lands on the handler and logs nothing, which is why the next check finds only the
    // move.
    mouse(xFor(0), true);
    moveTo(xFor(0.3f));
    EXPECT_EQ(take(), Log{"changing 30"}) << "the handler follows the pointer freely";
    EXPECT_FALSE(slider->shouldSnapToTicks());
    // Three ticks are 0.5 apart, so 0.25 is half an interval and rounds up to index 1. The change
    // is logged after snapping, as 50 and not as 25.
    mouse(xFor(0.25f), false);
    EXPECT_EQ(take(), Log{"changed 50"}) << "exactly between two ticks: the upper one";
    EXPECT_TRUE(slider->shouldSnapToTicks());
    refresh();
    EXPECT_EQ(slider->handler()->frameNonatomic().origin.x, 90);
}

TEST_F(Sliders, ADiscreteSliderWithFewerThanTwoTicksStaysWhereItIs)
{
    NSmartPtr<NGLDiscreteSlider> slider = make<NGLDiscreteSlider>();
    slider->setPosition(0.5f);
    // A position is index / (count - 1), which has no value for a single tick. The calls below
    // must therefore leave the 0.5 set beforehand alone, and the index reads 0.
    slider->setTickCount(1);
    refresh();
    slider->goToEnd();
    slider->goToBeginning();
    slider->setIndex(0);
    EXPECT_FLOAT_EQ(slider->position(), 0.5f);
    EXPECT_EQ(slider->index(), 0);
    mouse(xFor(0.5f), true);
    moveTo(xFor(0.8f));
    mouse(xFor(0.8f), false);
    EXPECT_FLOAT_EQ(slider->position(), 0.5f) << "drags are ignored";
    EXPECT_EQ(slider->handler()->frameNonatomic().origin.x, 90) << "placed as a plain slider";
}

TEST_F(Sliders, ATickedSliderDrawsItsTicksWhereTheHandlersCentreStopsEvenForOneTick)
{
    NSmartPtr<NGLTickedSlider> slider = make<NGLTickedSlider>();
    slider->setTickColor(NColor::colorWithRGBAFloat(1, 0, 0, 1));
    // The layer is the slider's width, 10 high; ticks sit where the
    // handler's centre is at each fill fraction: 10 + 180 i / (n - 1),
    // centred on a pixel for the odd width 1.
    struct Case {
        int32_t count;
        std::vector<int64_t> columns;
    };
    const Case cases[] = {{2, {10, 190}}, {3, {10, 100, 190}}, {1, {10}}};
    for (const Case& c : cases) {
        slider->setTickCount(c.count);
        // The prepare pass in here must come before the bitmap is read, as each case changes the
        // tick count of the same slider.
        refresh();
        NGLSliderTicks* ticks = slider->ticksLayer();
        ASSERT_NE(ticks->bitmapNonatomic(), nullptr);
        NBitmap* image = ticks->bitmapNonatomic();
        ASSERT_EQ(image->size().width, 200);
        ASSERT_EQ(image->size().height, 10);
        std::vector<int64_t> drawn;
        image->lock();
        // Row 5 is halfway down the 10-pixel layer, so it crosses every tick. Byte 3 of a pixel is
        // its alpha, and the threshold of 128 leaves out faint edge pixels.
        const auto* row = static_cast<const uint8_t*>(image->row(5));
        for (int64_t x = 0; x < 200; ++x)
            if (row[4 * x + 3] > 128)
                drawn.push_back(x);
        image->unlock();
        EXPECT_EQ(drawn, c.columns) << c.count << " ticks";
    }
    // 20 - 10 - 0 = 10. With the offset of 4 below it becomes 20 - 10 - 4 = 6.
    EXPECT_EQ(slider->ticksLayer()->frameNonatomic().origin.y, 10) << "frame height - length - offset";
    slider->setTickOffset(4);
    frame(manager);
    EXPECT_EQ(slider->ticksLayer()->frameNonatomic().origin.y, 6) << "an offset moves the ticks at once";
}
