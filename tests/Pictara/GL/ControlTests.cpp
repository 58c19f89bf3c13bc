// Presses on controls and buttons, delivered through the render manager's
// dispatch as the host delivers them: the callbacks each sequence fires and
// in which order, the on/off toggle, the pushed look, the pointer tracking
// a press holds and gives back.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "NGLBar.h"
#include "NGLButton.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "TestSupport.h"

using namespace gltest;

namespace controltests {

using Log = std::vector<std::string>;

// A 100 x 80 scene with a button at (10, 10, 20, 20).
class Controls : public ::testing::Test {
protected:
    // Events go from the manager through the scene to the button, and the callbacks write their
    // names to the log in the order they fire. A test sends a sequence and compares the whole log
    // with take(), so a missing, extra or misplaced callback fails it.
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 100, 80, false);
        scene = manager->createDefaultGLObject<NGLRenderTree>();
        scene->setFrame(NRect{{0, 0}, {100, 80}});
        manager->addRenderer(scene);
        button = manager->createDefaultGLObject<NGLButton>();
        button->setFrame(NRect{{10, 10}, {20, 20}});
        scene->addSubObject(button);
        // The empty prefix leaves the button's entries bare, which sets them apart from those of a
        // second control.
        listen(button, "");
        button->pushedCallback.connect(this, [this](NSmartPtr<NGLControl>) {
            log.push_back("pushed");
            // Reads the toggle while the callback runs, which shows whether the state changed
            // before or after it.
            onSeen.push_back(button->isOn());
        });
        button->doubleTapCallback.connect(this, [this](NSmartPtr<NGLControl>) { log.push_back("double"); });
        frame(manager);
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Connects the three press callbacks that both buttons and bars have. The prefix is captured
    // by value because the callbacks outlive this call.
    void listen(NGLControl* control, const std::string& prefix)
    {
        control->touchDownCallback.connect(this,
                                           [this, prefix](NSmartPtr<NGLControl>) { log.push_back(prefix + "down"); });
        control->touchUpInsideCallback.connect(this, [this, prefix](NSmartPtr<NGLControl>) {
            log.push_back(prefix + "inside");
            // The state noted is that of the fixture's button, whichever control was passed in.
            onSeen.push_back(button->isOn());
        });
        control->touchUpOutsideCallback.connect(
            this, [this, prefix](NSmartPtr<NGLControl>) { log.push_back(prefix + "outside"); });
    }
    // Hands the log over and leaves it empty, so that the next sequence in the same test is
    // compared on its own.
    Log take() { return std::exchange(log, {}); }
    // The frame after the dispatch lets the results of the event settle before a test reads the
    // pushed look or the tracking object.
    void send(NGLEvent* event)
    {
        manager->dispatchEvent(event);
        frame(manager);
    }
    void mouse(double x, double y, bool pressed, NGLMouseButton which = NGLMouseButtonLeft)
    {
        send(NGLMouseEvent::buttonEvent(NPoint{x, y}, which, pressed));
    }
    // The same touch object is moved through its phases, so a test has to pass one finger from
    // began to ended for the events to form one press.
    void touch(NGLTouch* finger, NGLEventPhase phase, double x, double y)
    {
        finger->setLocation(NPoint{x, y});
        finger->setPhase(phase);
        send(NGLMultiTouchEvent::multiTouchEvent(finger, 1));
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<NGLRenderTree> scene;
    NSmartPtr<NGLButton> button;
    Log log;
    // Filled by the inside callback and then by the pushed one. take() does not empty it, so a
    // test that compares it clears it first.
    std::vector<bool> onSeen;
};

} // namespace controltests

using namespace controltests;

TEST_F(Controls, AClickFiresDownThenInsideAndPushedOrOutsideAlone)
{
    // Each case presses at (15, 15), inside the button's 10 to 30 square. It then releases either
    // inside at (20, 20) or outside at (60, 60), once for a plain button and once for an on/off
    // one.
    struct Case {
        NPoint release;
        bool onOff;
        Log fired;
        bool on;
    };
    const Case cases[] = {
        {{20, 20}, false, {"down", "inside", "pushed"}, false},
        {{60, 60}, false, {"down", "outside"}, false},
        {{20, 20}, true, {"down", "inside", "pushed"}, true},
        {{60, 60}, true, {"down", "outside"}, false},
    };
    for (const Case& c : cases) {
        // The third case leaves the button on, so the state is set back before each case;
        // otherwise the fourth would start from on.
        button->setIsOn(false);
        button->setIsOnOff(c.onOff);
        frame(manager);
        onSeen.clear();
        mouse(15, 15, true);
        EXPECT_EQ(manager->pointerTrackingObject(), button.get());
        EXPECT_TRUE(button->isPushed());
        mouse(c.release.x, c.release.y, false);
        EXPECT_EQ(take(), c.fired) << "release at " << c.release.x << ", on/off " << c.onOff;
        EXPECT_EQ(button->isOn(), c.on);
        EXPECT_FALSE(button->isPushed());
        EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
        // Two entries are expected, one from the inside callback and one from pushed. Both being
        // true means the toggle happens before the first of them fires.
        if (c.on) {
            EXPECT_EQ(onSeen, (std::vector<bool>{true, true})) << "both callbacks see the new state";
        }
    }
}

TEST_F(Controls, OtherButtonsAndWheelsDoNothing)
{
    // These events all happen over the button at (15, 15), so only their kind keeps them from
    // being a press.
    mouse(15, 15, true, NGLMouseButtonRight);
    mouse(15, 15, false, NGLMouseButtonRight);
    send(NGLMouseEvent::wheelEvent(NPoint{15, 15}, 3));
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
}

TEST_F(Controls, ADisabledButtonIgnoresPresses)
{
    button->setEnabled(false);
    frame(manager);
    mouse(15, 15, true);
    mouse(15, 15, false);
    NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{15, 15}, NGLEventPhaseBegan);
    touch(finger, NGLEventPhaseBegan, 15, 15);
    touch(finger, NGLEventPhaseEnded, 15, 15);
    // The log is read once for both the mouse and the finger, so neither may have added anything.
    EXPECT_EQ(take(), Log{});
    EXPECT_FALSE(button->isPushed());
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
}

TEST_F(Controls, AButtonDisabledMidPressGivesThePointerBack)
{
    mouse(15, 15, true);
    ASSERT_EQ(manager->pointerTrackingObject(), button.get());
    // No mouse event follows this call before the checks: the outside callback and the release of
    // the pointer come from disabling alone.
    button->setEnabled(false);
    frame(manager);
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr) << "the scene answers the mouse again";
    EXPECT_EQ(take(), (Log{"down", "outside"})) << "the press is cancelled";
    EXPECT_FALSE(button->isPushed());
    // The real release arrives after the press was cancelled and must not fire the outside
    // callback a second time.
    mouse(15, 15, false);
    EXPECT_EQ(take(), Log{});
}

TEST_F(Controls, LeavingOrEnteringTheWindowMidPressCancelsIt)
{
    // Both rounds use the same button, so the second press also shows that a cancelled one leaves
    // it ready for the next.
    for (bool leaving : {true, false}) {
        mouse(15, 15, true);
        // The entering event lies at (15, 15), still over the button, and cancels the press all
        // the same: the kind of event decides, not its position.
        NSmartPtr<NGLMouseOverWindowEvent> event = leaving
            ? NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{50, 50})
            : NGLMouseOverWindowEvent::mouseEnteredWindow(NPoint{15, 15});
        if (leaving) {
            send(event);
        } else {
            // Entering reaches the scene as a cursor move; the button hears it directly.
            button->handleHiLevelEvent(event);
            frame(manager);
        }
        EXPECT_EQ(take(), (Log{"down", "outside"})) << "leaving " << leaving;
        EXPECT_FALSE(button->isPushed());
        EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
        mouse(15, 15, false);
        EXPECT_EQ(take(), Log{}) << "the press is over";
    }
}

TEST_F(Controls, ATapCountOfTwoFiresTheDoubleTapEvenWithoutAPress)
{
    // The two events differ only in the last argument, the tap count. A single tap logs nothing,
    // and the double tap comes without a down or an inside.
    send(NGLTapEvent::tapEvent(NPoint{15, 15}, 1, 1));
    EXPECT_EQ(take(), Log{});
    send(NGLTapEvent::tapEvent(NPoint{15, 15}, 1, 2));
    EXPECT_EQ(take(), Log{"double"});
}

TEST_F(Controls, ThePushedLookFollowsAFingerAndAHeldMouse)
{
    NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{15, 15}, NGLEventPhaseBegan);
    touch(finger, NGLEventPhaseBegan, 15, 15);
    EXPECT_TRUE(button->isPushed());
    // Off the button the pushed look goes, but the press lives on: the finger can return, and the
    // log below shows no callback for either move.
    touch(finger, NGLEventPhaseChanged, 60, 60);
    EXPECT_FALSE(button->isPushed());
    touch(finger, NGLEventPhaseChanged, 20, 20);
    EXPECT_TRUE(button->isPushed());
    // Only the place where the finger lifts decides between inside and outside, so the trip to
    // (60, 60) leaves no trace in the log.
    touch(finger, NGLEventPhaseEnded, 20, 20);
    EXPECT_FALSE(button->isPushed());
    EXPECT_EQ(take(), (Log{"down", "inside", "pushed"}));

    mouse(15, 15, true);
    send(NGLMouseEvent::cursorMovedEvent(NPoint{60, 60}));
    // For a held mouse the look follows the hover events, which are handed to the button directly
    // here.
    button->handleHiLevelEvent(NGLHoverEvent::hoverEvent(NPoint{60, 60}, NGLEventPhaseEnded));
    frame(manager);
    EXPECT_FALSE(button->isPushed());
    EXPECT_FALSE(button->isHoveredNonatomic());
    button->handleHiLevelEvent(NGLHoverEvent::hoverEvent(NPoint{15, 15}, NGLEventPhaseBegan));
    frame(manager);
    EXPECT_TRUE(button->isPushed());
    EXPECT_TRUE(button->isHoveredNonatomic());
    mouse(15, 15, false);
    // Leaving and coming back did not end the press, so the log equals that of a plain click.
    EXPECT_EQ(take(), (Log{"down", "inside", "pushed"}));
}

TEST_F(Controls, ABarFiresThePressCallbacksOfAnyControl)
{
    NSmartPtr<NGLBar> bar = manager->createDefaultGLObject<NGLBar>();
    // The bar covers x 40 to 90 and y 40 to 50, clear of the button, so only entries with its
    // prefix can appear.
    bar->setFrame(NRect{{40, 40}, {50, 10}});
    scene->addSubObject(bar);
    listen(bar, "bar ");
    frame(manager);
    mouse(45, 45, true);
    mouse(80, 45, false);
    // A finger stays with the bar that took it, wherever it lifts.
    NSmartPtr<NGLTouch> finger = NGLTouch::touch(NPoint{45, 45}, NGLEventPhaseBegan);
    touch(finger, NGLEventPhaseBegan, 45, 45);
    // y = 70 is 20 past the bar's edge, yet the ended event still reaches the bar and counts as
    // outside.
    touch(finger, NGLEventPhaseEnded, 45, 70);
    EXPECT_EQ(take(), (Log{"bar down", "bar inside", "bar down", "bar outside"}));
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr) << "a bar holds no pointer";
}

TEST_F(Controls, AControlShowsItsTooltipOnHoverEvenWhenDisabledAndAPressHidesIt)
{
    NGLNotifierRenderer* overlay = manager->notifierRenderer();
    ASSERT_NE(overlay, nullptr);
    // Hands the hover to the button itself, without the scene's own search for what lies under the
    // pointer.
    auto hover = [&](NGLEventPhase phase) {
        button->handleHiLevelEvent(NGLHoverEvent::hoverEvent(NPoint{15, 15}, phase));
        frame(manager);
    };
    hover(NGLEventPhaseBegan);
    EXPECT_FALSE(overlay->isTooltipControl(button)) << "no text, no tooltip";

    button->setTooltipText(NSTR("Play"));
    // The text is set and the button disabled before the next hover, so the tooltip is seen to
    // depend on the text and not on the enabled state.
    button->setEnabled(false);
    frame(manager);
    hover(NGLEventPhaseBegan);
    EXPECT_TRUE(overlay->isTooltipControl(button));
    EXPECT_FALSE(button->isHoveredNonatomic()) << "a disabled button takes no hover";
    hover(NGLEventPhaseEnded);
    EXPECT_FALSE(overlay->isTooltipControl(button));

    button->setEnabled(true);
    frame(manager);
    hover(NGLEventPhaseBegan);
    EXPECT_TRUE(overlay->isTooltipControl(button));
    // No hover end is sent before this, so the press alone takes the tooltip away.
    mouse(15, 15, true);
    EXPECT_FALSE(overlay->isTooltipControl(button)) << "a press hides it";
    mouse(15, 15, false);
}
