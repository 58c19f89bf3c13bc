// The tap, pan, pinch and long-press recognizers, fed touches through the
// render manager's dispatch onto a sprite that records what they deliver.
// Time comes from a fake clock moved by the test; the long press waits on
// an animation, so it advances only with the frames the test commits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEvent.h"
#include "NGLLongPressRecognizer.h"
#include "NGLPanRecognizer.h"
#include "NGLPinchRecognizer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "NGLSprite.h"
#include "NGLTapRecognizer.h"
#include "NMutableArray.h"
#include "TestSupport.h"

using namespace gltest;

namespace recognizertests {

N_DECLARE_CLASSNAME(Recorder);
N_DEFINE_CLASSNAME(Recorder);

// A sprite that takes every touch and keeps the high-level events it gets.
class Recorder : public NInherits<Recorder, NGLSprite, Recorder_className> {
public:
    void handleMultiTouchEvent(NGLMultiTouchEvent*) override {}
    // `got` holds smart pointers, so the events stay alive after the dispatch that delivered them
    // and can be examined at the end of a test.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override { got.push_back(event); }

    template <class T> std::vector<NSmartPtr<T>> all() const
    {
        std::vector<NSmartPtr<T>> found;
        // NQueryClass gives null for an event of another class, which is then skipped. The order
        // of arrival is kept, so index 0 is the first event of that type.
        for (const NSmartPtr<NGLHiLevelEvent>& event : got)
            if (T* typed = NQueryClass<T>(event.get()))
                found.push_back(typed);
        return found;
    }
    // "<class> <phase>" for each event, in order.
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> names;
        for (const NSmartPtr<NGLHiLevelEvent>& event : got)
            names.push_back(std::string(event->className()) + " " + std::to_string(event->phase()));
        return names;
    }

    std::vector<NSmartPtr<NGLHiLevelEvent>> got;
};

class Recognizers : public ::testing::Test {
protected:
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        clock = NNew<FakeClock>();
        // Must come before any touch or frame, since press lengths, pauses, velocities and waits
        // are all measured on this clock.
        manager->setClock(clock);
        // The viewport has the size of the render tree and the sprite that fresh makes, so the
        // touch positions used in the tests fall on the sprite.
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 400, 400, false);
        target = fresh();
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // A new recording sprite over the whole of a new, only render tree.
    NSmartPtr<Recorder> fresh()
    {
        // Takes the previous tree away, so that an earlier target and the recognizers attached to
        // it get no more touches. Tests that loop over cases call this for each row.
        manager->removeAllRenderers();
        NSmartPtr<NGLRenderTree> tree = manager->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {400, 400}});
        manager->addRenderer(tree);
        NSmartPtr<Recorder> made = manager->createDefaultGLObject<Recorder>();
        made->setFrame(NRect{{0, 0}, {400, 400}});
        tree->addSubObject(made);
        return made;
    }
    // The touches travel in one event, as fingers changing together. A finger is the same NGLTouch
    // object throughout a gesture; tests alter its place and phase and send it again. Results can
    // be checked as soon as the call returns.
    void send(std::initializer_list<NGLTouch*> touches)
    {
        NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
        for (NGLTouch* touch : touches)
            array->addObject(touch);
        manager->dispatchEvent(NGLMultiTouchEvent::multiTouchEvents(array));
    }
    // Only changes the touch object. Nothing reaches a recognizer until the touch is passed to
    // send.
    static void moveTo(NGLTouch* touch, double x, double y, NGLEventPhase phase = NGLEventPhaseChanged)
    {
        touch->setLocation(NPoint{x, y});
        touch->setPhase(phase);
    }
    // Keeps the last location, so the finger goes up where it was last moved to.
    static void lift(NGLTouch* touch) { touch->setPhase(NGLEventPhaseEnded); }
    // One tap of one finger: down, `held` seconds, up after moving `travel` points right.
    void tap(double x, double y, double held = 0.05, double travel = 0)
    {
        NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{x, y}, NGLEventPhaseBegan);
        send({finger});
        clock->advance(held);
        // Travel and lift share one event: no changed phase is sent in between, and the recognizer
        // learns of the movement only when the finger goes up.
        moveTo(finger, x + travel, y, NGLEventPhaseEnded);
        send({finger});
    }
    void frameAfter(double seconds)
    {
        // Time moves before the frame is committed, so animations in that frame already see the
        // new time.
        clock->advance(seconds);
        frame(manager);
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<FakeClock> clock;
    NSmartPtr<Recorder> target;
};

} // namespace recognizertests

using namespace recognizertests;

// ------------------------------------------------------------------- tap

TEST_F(Recognizers, ATapIsAShortPressThatBarelyMoves)
{
    // The rows sit on both sides of the two limits: 0.29 s is short enough and 0.31 s too long, 20
    // points of travel still pass and 21 do not.
    struct Case {
        double held;
        double travel;
        bool tapped;
    } cases[] = {{0.05, 0, true}, {0.29, 20, true}, {0.31, 0, false}, {0.1, 21, false}};
    for (const Case& c : cases) {
        target = fresh();
        // A new recognizer for each row starts without a tap count or state from the row before.
        NSmartPtr<NGLTapRecognizer> recognizer = NNew<NGLTapRecognizer>();
        target->addMultiTouchRecognizer(recognizer);
        tap(50, 60, c.held, c.travel);
        std::vector<NSmartPtr<NGLTapEvent>> taps = target->all<NGLTapEvent>();
        ASSERT_EQ(taps.size(), c.tapped ? 1u : 0u) << c.held << " s, " << c.travel << " pt";
        EXPECT_EQ(target->got.size(), taps.size()) << "a tap recognizer sends taps only";
        EXPECT_EQ(recognizer->state(), c.tapped ? NGLGestureStateRecognized : NGLGestureStateFailed);
        if (c.tapped) {
            EXPECT_EQ(taps[0]->tapCount(), 1);
            EXPECT_EQ(taps[0]->touchCount(), 1);
            // The event carries the place where the finger was lifted, not where it went down: 50
            // + 20 = 70 in the second row.
            EXPECT_EQ(taps[0]->location().x, 50 + c.travel);
            EXPECT_EQ(taps[0]->location().y, 60);
        }
        clock->advance(1);
    }
}

TEST_F(Recognizers, ARecognizerLeftAtItsDefaultsCompletesASequenceOnEveryTap)
{
    NSmartPtr<NGLTapRecognizer> recognizer = NNew<NGLTapRecognizer>();
    EXPECT_EQ(recognizer->requiredTapCount(), 1);
    target->addMultiTouchRecognizer(recognizer);
    // Counting mode 0: every tap is sent and ends the sequence at once.
    tap(10, 10);
    clock->advance(0.1);
    // Only 0.1 s and 10 points from the first tap, so it would count as the second of a sequence
    // if the first had not ended its own.
    tap(20, 10);
    EXPECT_EQ(recognizer->tapCount(), 0) << "the sequence restarted after each tap";
    // Counting mode 1: a single tap reaches the required count.
    recognizer->setCountingMode(1);
    // A full second is longer than the pause a sequence allows, so the tap in mode 1 starts from
    // nothing.
    clock->advance(1);
    tap(30, 10);
    std::vector<NSmartPtr<NGLTapEvent>> taps = target->all<NGLTapEvent>();
    ASSERT_EQ(taps.size(), 3u);
    for (const NSmartPtr<NGLTapEvent>& sent : taps)
        EXPECT_EQ(sent->tapCount(), 1);
}

TEST_F(Recognizers, TapsNearTheFirstMakeADoubleTapAndFartherOnesStartAgain)
{
    NSmartPtr<NGLTapRecognizer> recognizer = NNew<NGLTapRecognizer>();
    recognizer->setRequiredTapCount(2);
    // In this mode a tap below the required count is held back, and one event is sent once the
    // count is complete.
    recognizer->setCountingMode(1);
    target->addMultiTouchRecognizer(recognizer);

    tap(10, 10);
    EXPECT_TRUE(target->got.empty()) << "the first tap waits for the second";
    clock->advance(0.1);
    // The tap is 35 - 10 = 25 points from the first, which is near enough. The event then reports
    // the place of this last tap.
    tap(35, 10);
    std::vector<NSmartPtr<NGLTapEvent>> taps = target->all<NGLTapEvent>();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0]->tapCount(), 2);
    EXPECT_EQ(taps[0]->location().x, 35);

    clock->advance(1);
    tap(100, 100);
    clock->advance(0.1);
    tap(135, 100); // 35 points away: a new first tap
    EXPECT_EQ(target->all<NGLTapEvent>().size(), 1u);
    // The far tap is not thrown away: it becomes tap 1 of a new sequence, which the next one can
    // complete.
    EXPECT_EQ(recognizer->tapCount(), 1);
    clock->advance(0.1);
    // Distance is measured from the first tap of the current sequence. From the abandoned one at x
    // = 100 it would be 60 points, and no double tap would result.
    tap(160, 100); // 25 points from the new first tap
    ASSERT_EQ(target->all<NGLTapEvent>().size(), 2u);
    EXPECT_EQ(target->all<NGLTapEvent>()[1]->tapCount(), 2);

    clock->advance(1);
    tap(200, 200);
    clock->advance(0.35);
    tap(205, 200); // too late to be the second
    EXPECT_EQ(target->all<NGLTapEvent>().size(), 2u);
    EXPECT_EQ(recognizer->tapCount(), 1) << "a pause longer than 0.3 s starts a new sequence";
}

// ------------------------------------------------------------------- pan

TEST_F(Recognizers, APanStartsAfterFifteenPointsAndReportsUpwardsMovesAsPositive)
{
    NSmartPtr<NGLPanRecognizer> recognizer = NNew<NGLPanRecognizer>();
    target->addMultiTouchRecognizer(recognizer);
    NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{100, 100}, NGLEventPhaseBegan);
    send({finger});
    EXPECT_EQ(recognizer->state(), NGLGestureStateBegan);
    // Moves 10 points from the start, short of the 15 needed; the next move to y = 84 makes it 16.
    moveTo(finger, 100, 90);
    send({finger});
    EXPECT_EQ(recognizer->state(), NGLGestureStateBegan) << "10 points";
    EXPECT_TRUE(target->got.empty());

    moveTo(finger, 100, 84);
    send({finger});
    EXPECT_EQ(recognizer->state(), NGLGestureStateRecognized) << "16 points";
    // The clock steps are powers of two, so their sum, 1/128 + 1/32 = 5/128 s, is exact in binary
    // and the velocities can be compared closely.
    clock->advance(1.0 / 128); // before the next velocity sample is due
    moveTo(finger, 103, 80);
    send({finger});
    clock->advance(1.0 / 32);
    moveTo(finger, 104.7, 78);
    send({finger});
    lift(finger);
    send({finger});

    std::vector<NSmartPtr<NGLPanEvent>> pans = target->all<NGLPanEvent>();
    ASSERT_EQ(pans.size(), 4u);
    struct Expected {
        NGLEventPhase phase;
        NPoint location, translation, velocity;
    } expected[] = {
        {NGLEventPhaseBegan, {100, 84}, {0, 0}, {0, 0}},
        {NGLEventPhaseChanged, {103, 80}, {3, 4}, {0, 0}},
        // Sampled over 5/128 s: the translation from the first point, (4.7,
        // 22), less the last sampled (0, 16), each truncated: (4, 6).
        {NGLEventPhaseChanged, {104.7, 78}, {4.7, 6}, {4 * 128.0 / 5, 6 * 128.0 / 5}},
        {NGLEventPhaseEnded, {104.7, 78}, {4.7, 6}, {0, 0}},
    };
    for (size_t i = 0; i < pans.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(pans[i]->phase(), e.phase) << i;
        EXPECT_EQ(pans[i]->touchCount(), 1) << i;
        EXPECT_DOUBLE_EQ(pans[i]->location().x, e.location.x) << i;
        EXPECT_DOUBLE_EQ(pans[i]->location().y, e.location.y) << i;
        // 104.7 - 100 is not exactly 4.7 in binary, hence the tolerance. The velocities come from
        // truncated whole numbers, such as 4 * 128 / 5 = 102.4, and need none.
        EXPECT_NEAR(pans[i]->translation().x, e.translation.x, 1e-9) << i;
        EXPECT_NEAR(pans[i]->translation().y, e.translation.y, 1e-9) << i;
        EXPECT_DOUBLE_EQ(pans[i]->velocity().x, e.velocity.x) << i;
        EXPECT_DOUBLE_EQ(pans[i]->velocity().y, e.velocity.y) << i;
    }
    // Lifting the finger makes the recognizer ready for the next gesture.
    EXPECT_EQ(recognizer->state(), NGLGestureStatePossible);
}

TEST_F(Recognizers, FingersMovingApartTwistThePanAndFingersMovingTogetherPan)
{
    struct Case {
        double leftDx, rightDx, dy;
        // In the first row the fingers move in opposite directions. In the third they move by (3,
        // -20) and (0, -20), about 8.5 degrees apart, which still counts as moving together.
        bool twisted;
    } cases[] = {{-10, 10, 0, true}, {0, 0, -20, false}, {3, 0, -20, false}};
    for (const Case& c : cases) {
        target = fresh();
        NSmartPtr<NGLPanRecognizer> recognizer = NNew<NGLPanRecognizer>();
        target->addMultiTouchRecognizer(recognizer);
        NSmartPtr<NGLTouch> left = NGLTouch::touch(NPoint{100, 100}, NGLEventPhaseBegan);
        NSmartPtr<NGLTouch> right = NGLTouch::touch(NPoint{200, 100}, NGLEventPhaseBegan);
        send({left, right});
        moveTo(left, 100 + c.leftDx, 100 + c.dy);
        moveTo(right, 200 + c.rightDx, 100 + c.dy);
        // The decision falls in this single dispatch, so capturing its output alone is enough to
        // see whether the message was printed.
        std::string output = testsupport::captureDebugOutput([&] { send({left, right}); });
        EXPECT_EQ(output.find("PAN VECTOR TWISTED!!1") != std::string::npos, c.twisted) << output;
        EXPECT_EQ(recognizer->state(), c.twisted ? NGLGestureStateFailed : NGLGestureStateRecognized);
        std::vector<NSmartPtr<NGLPanEvent>> pans = target->all<NGLPanEvent>();
        // Two fingers moving together make one pan event, with both counted in its touchCount.
        ASSERT_EQ(pans.size(), c.twisted ? 0u : 1u);
        if (!c.twisted) {
            EXPECT_EQ(pans[0]->touchCount(), 2);
        }
        lift(left);
        lift(right);
        // Lifting both fingers brings back the possible state after a failure just as after a
        // recognized pan.
        send({left, right});
        EXPECT_EQ(recognizer->state(), NGLGestureStatePossible);
    }
}

// ----------------------------------------------------------------- pinch

TEST_F(Recognizers, FingersSpreadingAlongTheirLinePinchAndLiftingEndsAtTheLastMidpoint)
{
    NSmartPtr<NGLPinchRecognizer> recognizer = NNew<NGLPinchRecognizer>();
    target->addMultiTouchRecognizer(recognizer);
    NSmartPtr<NGLTouch> left = NGLTouch::touch(NPoint{100, 100}, NGLEventPhaseBegan);
    NSmartPtr<NGLTouch> right = NGLTouch::touch(NPoint{200, 100}, NGLEventPhaseBegan);
    send({left, right});
    EXPECT_EQ(recognizer->state(), NGLGestureStateBegan);
    // The span grows from 100 to 210 - 90 = 120, which is not enough. The next move makes it 215 -
    // 85 = 130, and that starts the pinch.
    moveTo(left, 90, 100);
    moveTo(right, 210, 100);
    send({left, right});
    EXPECT_EQ(recognizer->state(), NGLGestureStateBegan) << "spread by 20";
    moveTo(left, 85, 100);
    moveTo(right, 215, 100);
    send({left, right});
    EXPECT_EQ(recognizer->state(), NGLGestureStateRecognized) << "spread by 30";
    // The clock stands still up to here, so these 0.5 s are the whole time since the fingers went
    // down, which the velocity is divided by.
    clock->advance(0.5);
    moveTo(left, 80, 90);
    moveTo(right, 220, 90); // apart by 140, both 10 points up
    send({left, right});
    lift(left);
    lift(right);
    send({left, right});

    // Each step sends a zoom and then a pan, so a pinch also carries the movement of the point
    // between the fingers.
    EXPECT_EQ(target->kinds(),
              (std::vector<std::string>{"NGLZoomEvent 0", "NGLPanEvent 0", "NGLZoomEvent 1", "NGLPanEvent 1",
                                        "NGLZoomEvent 2", "NGLPanEvent 2"}));
    std::vector<NSmartPtr<NGLZoomEvent>> zooms = target->all<NGLZoomEvent>();
    std::vector<NSmartPtr<NGLPanEvent>> pans = target->all<NGLPanEvent>();
    ASSERT_EQ(zooms.size(), 3u);
    ASSERT_EQ(pans.size(), 3u);
    EXPECT_EQ(zooms[0]->scale(), 1);
    EXPECT_EQ(zooms[0]->touchCount(), 2);
    // The pan follows the midpoint as if it were a single finger, so it reports one touch where
    // the zoom reports two.
    EXPECT_EQ(pans[0]->touchCount(), 1);
    // Scale is relative to the span at recognition, 130, while velocity uses the span at
    // touch-down: (140 - 100) / 0.5 = 80.
    EXPECT_FLOAT_EQ(zooms[1]->scale(), 140.0f / 130.0f);
    EXPECT_FLOAT_EQ(zooms[1]->velocity(), 40.0f / 0.5f) << "span change since tracking began over the time";
    // The midpoint is x = (80 + 220) / 2 = 150 and y = 90. The event sent on lifting repeats these
    // values, because the fingers did not move again.
    for (size_t i : {1, 2}) {
        EXPECT_EQ(zooms[i]->location().x, 150) << i;
        EXPECT_EQ(zooms[i]->location().y, 90) << i;
        EXPECT_EQ(pans[i]->translation().x, 0) << i;
        EXPECT_EQ(pans[i]->translation().y, 10) << "y counted upwards, " << i;
    }
    EXPECT_FLOAT_EQ(zooms[2]->scale(), 140.0f / 130.0f) << "the last scale";
    EXPECT_EQ(recognizer->state(), NGLGestureStatePossible);
}

TEST_F(Recognizers, ASidewaysDriftFailsThePinchBeforeItsSpreadCounts)
{
    NSmartPtr<NGLPinchRecognizer> recognizer = NNew<NGLPinchRecognizer>();
    target->addMultiTouchRecognizer(recognizer);
    NSmartPtr<NGLTouch> left = NGLTouch::touch(NPoint{100, 100}, NGLEventPhaseBegan);
    NSmartPtr<NGLTouch> right = NGLTouch::touch(NPoint{200, 100}, NGLEventPhaseBegan);
    send({left, right});
    // The spread of 40 alone would start a pinch, since 30 is enough for one. That no event comes
    // shows that the distance from the start line is judged first.
    moveTo(left, 80, 121);
    moveTo(right, 220, 121); // 21 points off the start line, spread by 40
    std::string output = testsupport::captureDebugOutput([&] { send({left, right}); });
    EXPECT_NE(output.find("PINCH DEFLECTION is 21.0"), std::string::npos) << output;
    EXPECT_NE(output.find("PINCH DEFLECTION FAIL"), std::string::npos) << output;
    EXPECT_EQ(recognizer->state(), NGLGestureStateFailed);
    // Back on the start line and 180 apart, the fingers still get nothing: a failed pinch stays
    // failed until they are lifted.
    moveTo(left, 60, 100);
    moveTo(right, 240, 100);
    send({left, right});
    EXPECT_TRUE(target->got.empty());
    lift(left);
    lift(right);
    send({left, right});
    EXPECT_EQ(recognizer->state(), NGLGestureStatePossible);
}

// ------------------------------------------------------------ long press

TEST_F(Recognizers, ALongPressWaitsForSevenTenthsOfASecondOfCommittedFrames)
{
    NSmartPtr<NGLLongPressRecognizer> recognizer = NNew<NGLLongPressRecognizer>();
    target->addMultiTouchRecognizer(recognizer);
    NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{50, 60}, NGLEventPhaseBegan);
    send({finger});
    // Time passing on the clock alone must not count: the wait is an animation and has not started
    // before a frame is committed.
    clock->advance(1);
    EXPECT_TRUE(target->got.empty()) << "no frame, no wait";
    frameAfter(0); // the wait starts with the first commit
    frameAfter(0.6);
    EXPECT_TRUE(target->got.empty());
    // 0.6 + 0.11 = 0.71 s passes the limit of 0.7 s. The check comes one frame later, so it does
    // not depend on which of the two delivers the event.
    frameAfter(0.11);
    frameAfter(0.1);
    EXPECT_EQ(target->kinds(), (std::vector<std::string>{"NGLLongPressEvent 0"}));
    EXPECT_EQ(recognizer->state(), NGLGestureStateRecognized);

    moveTo(finger, 55, 60);
    send({finger});
    // The finger has not moved since the last send, yet another event with phase 1 follows: there
    // is one for each dispatch, not one for each movement.
    send({finger});
    lift(finger);
    send({finger});
    EXPECT_EQ(target->kinds(),
              (std::vector<std::string>{"NGLLongPressEvent 0", "NGLLongPressEvent 1", "NGLLongPressEvent 1",
                                        "NGLLongPressEvent 2"}));
    for (const NSmartPtr<NGLLongPressEvent>& press : target->all<NGLLongPressEvent>())
        EXPECT_EQ(press->touchCount(), 1);
    // The first event has the place of the press itself, and the later ones follow the finger.
    EXPECT_EQ(target->all<NGLLongPressEvent>()[0]->location().x, 50);
    EXPECT_EQ(target->all<NGLLongPressEvent>()[1]->location().x, 55);
    EXPECT_EQ(recognizer->state(), NGLGestureStatePossible);
}

TEST_F(Recognizers, MovingMoreThanTwentyPointsCancelsTheWait)
{
    struct Case {
        double travel;
        bool pressed;
    } cases[] = {{20, true}, {21, false}};
    for (const Case& c : cases) {
        target = fresh();
        NSmartPtr<NGLLongPressRecognizer> recognizer = NNew<NGLLongPressRecognizer>();
        target->addMultiTouchRecognizer(recognizer);
        NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{50, 60}, NGLEventPhaseBegan);
        send({finger});
        // The first frame starts the wait, so the finger moves while it is running. A move of
        // exactly 20 points leaves it running and 21 ends it.
        frameAfter(0.3);
        moveTo(finger, 50 + c.travel, 60);
        send({finger});
        EXPECT_EQ(recognizer->state(), c.pressed ? NGLGestureStateBegan : NGLGestureStateFailed) << c.travel;
        // Ten frames of 0.1 s make a full second, more than a wait of 0.7 s needs. A wait that had
        // not been cancelled would show up as an event.
        for (int i = 0; i < 10; ++i)
            frameAfter(0.1);
        // One event in spite of the frames left over: a press held without new touches is not
        // reported again.
        EXPECT_EQ(target->all<NGLLongPressEvent>().size(), c.pressed ? 1u : 0u) << c.travel;
        lift(finger);
        send({finger});
    }
}

TEST_F(Recognizers, ARecognizedLongPressSilencesAPinchOfLowerPriority)
{
    NSmartPtr<NGLPinchRecognizer> pinch = NNew<NGLPinchRecognizer>();
    NSmartPtr<NGLLongPressRecognizer> press = NNew<NGLLongPressRecognizer>();
    // The pinch is attached first, so the long press does not win by being earlier in the list.
    target->addMultiTouchRecognizer(pinch);
    target->addMultiTouchRecognizer(press);
    NSmartPtr<NGLTouch> left = NGLTouch::touch(NPoint{100, 100}, NGLEventPhaseBegan);
    NSmartPtr<NGLTouch> right = NGLTouch::touch(NPoint{200, 100}, NGLEventPhaseBegan);
    send({left, right});
    EXPECT_EQ(pinch->state(), NGLGestureStateBegan) << "both track the fingers meanwhile";
    // Starts the wait at the current time; the 0.75 s of the next frame then exceed the limit at
    // once.
    frameAfter(0);
    frameAfter(0.75);
    ASSERT_EQ(press->state(), NGLGestureStateRecognized);
    moveTo(left, 70, 100);
    // The span is 230 - 70 = 160 against 100 at the start, twice the spread that was enough to
    // start a pinch in the test above.
    moveTo(right, 230, 100); // spread by 60 points
    send({left, right});
    send({left, right});
    // Possible, not failed: the pinch has dropped the fingers it was tracking and sends no zoom
    // for either dispatch.
    EXPECT_EQ(pinch->state(), NGLGestureStatePossible);
    EXPECT_TRUE(target->all<NGLZoomEvent>().empty());
    EXPECT_EQ(target->kinds(),
              (std::vector<std::string>{"NGLLongPressEvent 0", "NGLLongPressEvent 1", "NGLLongPressEvent 1"}));
    EXPECT_EQ(target->all<NGLLongPressEvent>()[0]->touchCount(), 2);
    lift(left);
    lift(right);
    send({left, right});
    // The long press goes on to its normal end, so it kept the fingers for the whole gesture.
    EXPECT_EQ(target->kinds().back(), "NGLLongPressEvent 2");
}
