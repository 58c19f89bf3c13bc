// Event dispatch through the render manager: which sprite of which render
// tree receives an event, hover and gesture bookkeeping, pointer tracking,
// touch binding and the order in which an object's recognizers are asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEvent.h"
#include "NGLGestureRecognizer.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "NGLSprite.h"
#include "NMutableArray.h"
#include "TestSupport.h"

using namespace gltest;

namespace dispatchtests {

// Both macros have to precede the class, because Receiver_className is a template argument of its
// base.
N_DECLARE_CLASSNAME(Receiver);
N_DEFINE_CLASSNAME(Receiver);

// A sprite that writes every event it gets into a shared log as
// "<name> <event class> <phase or type>" and consumes it unless told to
// pass it on.
class Receiver : public NInherits<Receiver, NGLSprite, Receiver_className> {
public:
    void handleMouseEvent(NGLMouseEvent* event) override { note(event, std::to_string(event->type())); }
    void handleTabletEvent(NGLTabletEvent* event) override { note(event, event->isHoverEvent() ? "hover" : "click"); }
    void handleHiLevelEvent(NGLHiLevelEvent* event) override { note(event, std::to_string(event->phase())); }
    // Logs the touches meant for this object over the touches in the whole event, so "1/2" means
    // one finger of two is its own.
    void handleMultiTouchEvent(NGLMultiTouchEvent* event) override
    {
        note(event, std::to_string(event->count()) + "/" + std::to_string(event->touchCount()));
    }
    // A loss carries no event, so it is logged by name alone and cannot be passed on.
    void handlePointerTargetLoss() override { log->push_back(name + " loss"); }

    std::string name;
    // Must be set before the first event arrives, since the handlers write through it without a
    // check; the fixture's receiver() does so before adding the sprite to its parent.
    std::vector<std::string>* log = nullptr;
    bool consumes = true;

private:
    // Logs before declining, so a sprite that passes an event on still appears in the log and the
    // order of asking can be read from it. An event counts as handled unless setNotHandled is
    // called.
    void note(NGLEvent* event, const std::string& detail)
    {
        log->push_back(name + " " + event->className() + " " + detail);
        if (!consumes)
            event->setNotHandled(true);
    }
};

N_DECLARE_CLASSNAME(Scripted);
N_DEFINE_CLASSNAME(Scripted);

// A recognizer of a fixed priority that answers a fixed state and counts
// how it was called.
class Scripted : public NInherits<Scripted, NGLMultiTouchRecognizer, Scripted_className> {
public:
    Scripted(int32_t priority, NGLGestureState answer) : m_fixedPriority(priority), m_answer(answer) {}
    int32_t priority() const override { return m_fixedPriority; }
    // Ignores the touches. The answer is also stored in m_state, so the recognizer's recorded
    // state agrees with what it returned.
    NGLGestureState tryRecognizeMultitouch(NGLMultiTouchEvent*) override
    {
        ++tries;
        return m_state = m_answer;
    }
    // Counts the reset and still lets the base class carry it out.
    void dropState() override
    {
        ++drops;
        NGLMultiTouchRecognizer::dropState();
    }

    int tries = 0;
    int drops = 0;

private:
    int32_t m_fixedPriority;
    NGLGestureState m_answer;
};

// Gives each test a fresh manager on a recording context with a fake clock. The viewport is 100 by
// 80, the same size as the frame of the trees made by tree(), so event positions and sprite frames
// can be compared directly.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 100, 80, false);
    }
    void TearDown() override
    {
        manager->cleanup();
        // The dispatcher is shared beyond this fixture, so work queued by the test or by cleanup
        // is run here and does not leak into the next test.
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Each call adds another full-size tree on top of those added before.
    NSmartPtr<NGLRenderTree> tree()
    {
        NSmartPtr<NGLRenderTree> made = manager->createDefaultGLObject<NGLRenderTree>();
        made->setFrame(NRect{{0, 0}, {100, 80}});
        manager->addRenderer(made);
        return made;
    }
    // Siblings added later lie in front of earlier ones. The returned pointer may be dropped, as
    // the parent keeps the sprite.
    NSmartPtr<Receiver> receiver(NGLSceneObject* parent, const char* name, NRect rect)
    {
        NSmartPtr<Receiver> made = manager->createDefaultGLObject<Receiver>();
        made->name = name;
        made->log = &log;
        made->setFrame(rect);
        parent->addSubObject(made);
        return made;
    }
    // Everything logged since the last call.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    void send(NGLEvent* event) { manager->dispatchEvent(event); }
    void move(double x, double y) { send(NGLMouseEvent::cursorMovedEvent(NPoint{x, y})); }
    // The false makes this the release of the button, logged as type 1; no press is sent before
    // it.
    void click(double x, double y) { send(NGLMouseEvent::buttonEvent(NPoint{x, y}, NGLMouseButtonLeft, false)); }
    void pan(double x, double y, NGLEventPhase phase)
    {
        send(NGLPanEvent::panEvent(NPoint{x, y}, phase, 1, NPoint{0, 0}, NPoint{0, 0}));
    }

    NSmartPtr<NGLRenderManager> manager;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

} // namespace dispatchtests

using namespace dispatchtests;

// A covers 10 to 50 and B covers 20 to 60 on both axes, so (30, 30) lies in both, in separate
// trees.
TEST_F(Dispatch, TheLaterAddedOfTwoOverlappingTreesGetsTheEventFirst)
{
    NSmartPtr<Receiver> a = receiver(tree(), "A", NRect{{10, 10}, {40, 40}});
    NSmartPtr<Receiver> b = receiver(tree(), "B", NRect{{20, 20}, {40, 40}});
    click(30, 30);
    // A pan that is already ending is hit-tested but leaves no gesture target behind, so the
    // second round starts without a binding.
    pan(30, 30, NGLEventPhaseEnded);
    EXPECT_EQ(take(), (Log{"B NGLMouseEvent 1", "B NGLPanEvent 2"}));

    // Once B declines, the search goes on into the tree below, for mouse and gesture events alike.
    b->consumes = false;
    click(30, 30);
    pan(30, 30, NGLEventPhaseEnded);
    EXPECT_EQ(take(), (Log{"B NGLMouseEvent 1", "A NGLMouseEvent 1", "B NGLPanEvent 2", "A NGLPanEvent 2"}));
}

TEST_F(Dispatch, TheFrontMostSubObjectIsAskedBeforeItsParentAndStopsTheSearch)
{
    NSmartPtr<NGLRenderTree> scene = tree();
    NSmartPtr<Receiver> outer = receiver(scene, "O", NRect{{0, 0}, {100, 80}});
    receiver(outer, "back", NRect{{10, 10}, {50, 50}});
    NSmartPtr<Receiver> front = receiver(outer, "front", NRect{{20, 20}, {50, 50}});
    click(30, 30);
    EXPECT_EQ(take(), (Log{"front NGLMouseEvent 1"}));
    // When the front sibling declines, the one behind it is asked next. It consumes the event, so
    // the parent O is not reached although it contains the point too.
    front->consumes = false;
    click(30, 30);
    EXPECT_EQ(take(), (Log{"front NGLMouseEvent 1", "back NGLMouseEvent 1"}));
    click(5, 5);
    EXPECT_EQ(take(), (Log{"O NGLMouseEvent 1"}));
}

// Changing only the middle sprite must also take its child out of the search, and the event then
// falls to the outer sprite, which contains the point as well.
TEST_F(Dispatch, HiddenOrNonInteractiveObjectsHideTheirWholeSubtree)
{
    struct Case {
        const char* what;
        void (*apply)(Receiver*);
        Log expected;
    } cases[] = {
        {"untouched", [](Receiver*) {}, {"inner NGLMouseEvent 1", "inner NGLPanEvent 2"}},
        {"hidden", [](Receiver* r) { r->setVisible(false); }, {"outer NGLMouseEvent 1", "outer NGLPanEvent 2"}},
        {"non-interactive",
         [](Receiver* r) { r->setUserInteractionsEnabled(false); },
         {"outer NGLMouseEvent 1", "outer NGLPanEvent 2"}},
    };
    for (const Case& c : cases) {
        // Drops the trees of the previous case, so that each case is dispatched to its own tree
        // alone.
        manager->removeAllRenderers();
        NSmartPtr<Receiver> outer = receiver(tree(), "outer", NRect{{0, 0}, {100, 80}});
        NSmartPtr<Receiver> middle = receiver(outer, "middle", NRect{{10, 10}, {50, 50}});
        // Frames are not relative to the parent: the point (25, 25) used below lies inside 20 to
        // 30, but would miss a child shifted by the middle sprite's origin of 10.
        receiver(middle, "inner", NRect{{20, 20}, {10, 10}});
        c.apply(middle);
        click(25, 25);
        pan(25, 25, NGLEventPhaseEnded);
        EXPECT_EQ(take(), c.expected) << c.what;
    }
}

TEST_F(Dispatch, TheHoverFollowsTheObjectThatConsumedTheCursorMove)
{
    NSmartPtr<NGLRenderTree> scene = tree();
    NSmartPtr<Receiver> a = receiver(scene, "A", NRect{{0, 0}, {40, 80}});
    NSmartPtr<Receiver> b = receiver(scene, "B", NRect{{50, 0}, {40, 80}});
    Log changes;
    // The callback holds references to local variables, so it is disconnected before the test
    // returns and TearDown cleans up the manager.
    manager->hoverChangedCallback.connect(this, [&](NSmartPtr<NGLSceneObject> from, NSmartPtr<NGLSceneObject> to) {
        auto name = [](NGLSceneObject* o) { return o ? static_cast<Receiver*>(o)->name : std::string("-"); };
        changes.push_back(name(from) + ">" + name(to));
    });

    // Hover phases are logged as 0 for entering, 1 for moving within and 2 for leaving. The mouse
    // event comes first, because its consumer decides who is hovered.
    move(10, 10);
    EXPECT_EQ(take(), (Log{"A NGLMouseEvent 0", "A NGLHoverEvent 0"}));
    move(60, 10);
    // The new target is told it is entered before the old one is told it is left.
    EXPECT_EQ(take(), (Log{"B NGLMouseEvent 0", "B NGLHoverEvent 0", "A NGLHoverEvent 2"}));
    move(70, 10);
    EXPECT_EQ(take(), (Log{"B NGLMouseEvent 0", "B NGLHoverEvent 1"}));
    EXPECT_EQ(manager->hoverTarget(), b.get());
    // The point x = 45 lies in the gap between A, which ends at 40, and B, which starts at 50. No
    // mouse event is logged, yet the hover still ends.
    click(45, 10); // nobody consumes it, whatever its kind
    EXPECT_EQ(take(), (Log{"B NGLHoverEvent 2"}));
    EXPECT_EQ(manager->hoverTarget(), nullptr);
    EXPECT_EQ(changes, (Log{"->A", "A>B", "B>-"}));

    send(NGLMouseOverWindowEvent::mouseEnteredWindow(NPoint{10, 10}));
    EXPECT_EQ(take(), (Log{"A NGLMouseEvent 0", "A NGLHoverEvent 0"})) << "entering is a cursor move";
    // The position is still inside A, but leaving the window ends the hover regardless of where
    // the cursor was.
    send(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{10, 10}));
    EXPECT_EQ(take(), (Log{"A NGLHoverEvent 2"}));
    EXPECT_EQ(manager->hoverTarget(), nullptr);
    manager->hoverChangedCallback.disconnect(this);
}

TEST_F(Dispatch, TheTrackingObjectGetsEveryPointerEventWhereverItIs)
{
    NSmartPtr<NGLRenderTree> scene = tree();
    NSmartPtr<Receiver> a = receiver(scene, "A", NRect{{0, 0}, {40, 80}});
    receiver(scene, "B", NRect{{50, 0}, {40, 80}});
    int ended = 0;
    manager->pointerTrackingEndedCallback.connect(this, [&] { ++ended; });
    manager->trackPointerForObject(a);

    click(60, 10);
    EXPECT_EQ(take(), (Log{"A NGLMouseEvent 1"})) << "a release far away still reaches it";
    // The move reaches A without a hover event, as the cursor is outside A's frame; tracking
    // redirects events but does not fake a hover.
    move(60, 10);
    EXPECT_EQ(take(), (Log{"A NGLMouseEvent 0"}));
    move(10, 10);
    // While tracking, the hover change is sent before the mouse event, the reverse of the order
    // without tracking.
    EXPECT_EQ(take(), (Log{"A NGLHoverEvent 0", "A NGLMouseEvent 0"}));
    move(60, 10);
    EXPECT_EQ(take(), (Log{"A NGLHoverEvent 2", "A NGLMouseEvent 0"}));
    // Just the location is filled in; a pen point left at its defaults counts as hovering.
    NTabletPointEvent pen;
    pen.location = NPoint{70, 10};
    send(NGLTabletPointEvent::tabletPointEvent(pen));
    EXPECT_EQ(take(), (Log{"A NGLTabletPointEvent hover"}));
    send(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{60, 10}));
    // The tracking object gets the window exit as an event of its own class, whereas without
    // tracking an exit shows up as nothing but the end of the hover.
    EXPECT_EQ(take(), (Log{"A NGLMouseOverWindowEvent 2"}));

    EXPECT_EQ(ended, 0);
    // Tracking null ends the tracking. The object hears of its loss, the callback runs once, and
    // the next click is hit-tested again and reaches B.
    manager->trackPointerForObject(nullptr);
    EXPECT_EQ(take(), (Log{"A loss"}));
    EXPECT_EQ(ended, 1);
    click(60, 10);
    EXPECT_EQ(take(), (Log{"B NGLMouseEvent 1"}));
    manager->pointerTrackingEndedCallback.disconnect(this);
}

TEST_F(Dispatch, AGestureStaysWithTheObjectThatTookItsFirstPhase)
{
    NSmartPtr<NGLRenderTree> scene = tree();
    NSmartPtr<Receiver> a = receiver(scene, "A", NRect{{0, 0}, {40, 80}});
    NSmartPtr<Receiver> b = receiver(scene, "B", NRect{{50, 0}, {40, 80}});
    pan(10, 10, NGLEventPhaseBegan);
    // Targets are kept per event class name, which lets a pan stay bound to A while a zoom goes to
    // B.
    EXPECT_EQ(manager->gestureTarget("NGLPanEvent"), a.get());
    // The position is now over B, so without the binding B would get this phase.
    pan(60, 10, NGLEventPhaseChanged);
    // Another kind of gesture meanwhile is hit-tested on its own.
    send(NGLZoomEvent::zoomEvent(NPoint{60, 10}, NGLEventPhaseEnded, 2, 1, 0));
    // The ending phase still goes to A and then clears the binding.
    pan(60, 10, NGLEventPhaseEnded);
    EXPECT_EQ(take(), (Log{"A NGLPanEvent 0", "A NGLPanEvent 1", "B NGLZoomEvent 2", "A NGLPanEvent 2"}));
    EXPECT_EQ(manager->gestureTarget("NGLPanEvent"), nullptr);
    pan(60, 10, NGLEventPhaseBegan);
    EXPECT_EQ(take(), (Log{"B NGLPanEvent 0"})) << "the next pan is hit-tested again";
}

TEST_F(Dispatch, APickingTapGoesToThePickingPassNeverToAHitTestedObject)
{
    // A covers the whole view, so an empty log proves that no hit test took place.
    receiver(tree(), "A", NRect{{0, 0}, {100, 80}});
    int unhandled = 0;
    manager->unhandledColorPickingCallback.connect(this, [&](NSmartPtr<NGLHiLevelEvent>) { ++unhandled; });
    NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{10, 10}, 1, 1);
    tap->setUseColorPicking(true);
    send(tap);
    frame(manager);
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(unhandled, 1) << "no tree picks by colour";

    // The same tap without colour picking is hit-tested and reaches A, so the flag alone made the
    // difference.
    send(NGLTapEvent::tapEvent(NPoint{10, 10}, 1, 1));
    EXPECT_EQ(take(), (Log{"A NGLTapEvent 2"}));
    manager->unhandledColorPickingCallback.disconnect(this);
}

TEST_F(Dispatch, KeyboardEventsAreIgnoredAndTheFirstIsLogged)
{
    NSmartPtr<Receiver> a = receiver(tree(), "A", NRect{{0, 0}, {100, 80}});
    // Even the object tracking the pointer, which gets pointer events wherever they happen, must
    // not receive keys.
    manager->trackPointerForObject(a);
    std::string output = testsupport::captureDebugOutput([&] {
        for (int i = 0; i < 3; ++i)
            send(NNew<NGLKeyboardEvent>());
        // The direct call reports the missing support to its caller. It is the fourth key event,
        // and the message must still appear once.
        EXPECT_EQ(manager->dispatchKeyboardEvent(NNew<NGLKeyboardEvent>()), NResultNotImplemented);
    });
    size_t first = output.find("ZR: Keyboard not supported yet");
    EXPECT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find("ZR: Keyboard not supported yet", first + 1), std::string::npos) << output;
    EXPECT_EQ(take(), Log{}) << "no object sees a key";
}

TEST_F(Dispatch, TouchesStayBoundToTheObjectThatTookThemUntilTheyEnd)
{
    NSmartPtr<NGLRenderTree> scene = tree();
    NSmartPtr<Receiver> a = receiver(scene, "A", NRect{{0, 0}, {40, 80}});
    NSmartPtr<Receiver> b = receiver(scene, "B", NRect{{50, 0}, {40, 80}});
    NSmartPtr<NGLTouch> first = NGLTouch::touch(NPoint{10, 10}, NGLEventPhaseBegan);
    NSmartPtr<NGLTouch> second = NGLTouch::touch(NPoint{60, 10}, NGLEventPhaseBegan);
    NSmartPtr<NMutableArray> both = NMutableArray::mutableArray();
    both->addObject(first);
    both->addObject(second);
    send(NGLMultiTouchEvent::multiTouchEvents(both));
    // One event with two touches is delivered to two objects, each with its own single touch.
    EXPECT_EQ(take(), (Log{"A NGLMultiTouchEvent 1/2", "B NGLMultiTouchEvent 1/2"}));
    EXPECT_EQ(first->object(), a.get());
    EXPECT_EQ(second->object(), b.get());

    // The finger moves over B, but its binding to A was made when the touch began and is not
    // decided anew.
    first->setLocation(NPoint{65, 10});
    first->setPhase(NGLEventPhaseChanged);
    send(NGLMultiTouchEvent::multiTouchEvent(first, 1));
    EXPECT_EQ(take(), (Log{"A NGLMultiTouchEvent 1/1"})) << "bound, wherever it moved";
    first->setPhase(NGLEventPhaseEnded);
    send(NGLMultiTouchEvent::multiTouchEvent(first, 1));
    EXPECT_EQ(take(), (Log{"A NGLMultiTouchEvent 1/1"}));
    EXPECT_EQ(first->object(), nullptr) << "unbound once its end was dispatched";
    // The second touch was not part of the last events, so its binding is untouched by the end of
    // the first.
    EXPECT_EQ(second->object(), b.get());
}

TEST_F(Dispatch, AnObjectThatTakesWholeEventsCapturesTheGestureUntilEveryTouchEnds)
{
    NSmartPtr<NGLRenderTree> scene = tree();
    NSmartPtr<Receiver> a = receiver(scene, "A", NRect{{0, 0}, {40, 80}});
    // With this set, A gets the event with both touches, even the one at x = 60 outside its frame.
    // That outside touch is listed first, so the search must not give up on A after looking at it
    // alone.
    a->setTakesWholeMultiTouchEvents(true);
    NSmartPtr<NGLTouch> outside = NGLTouch::touch(NPoint{60, 10}, NGLEventPhaseBegan);
    NSmartPtr<NGLTouch> inside = NGLTouch::touch(NPoint{10, 10}, NGLEventPhaseBegan);
    NSmartPtr<NMutableArray> both = NMutableArray::mutableArray();
    both->addObject(outside);
    both->addObject(inside);
    NSmartPtr<NGLMultiTouchEvent> event = NGLMultiTouchEvent::multiTouchEvents(both);
    send(event);
    EXPECT_EQ(take(), (Log{"A NGLMultiTouchEvent 2/2"})) << "another finger on it makes it look in";
    EXPECT_EQ(manager->multiTouchCaptureObject(), a.get());
    // The finger on A lifts, but the outside one is still down, so the capture holds and the next
    // event still reaches A whole. It ends when the second finger lifts too.
    inside->setPhase(NGLEventPhaseEnded);
    send(event);
    outside->setPhase(NGLEventPhaseEnded);
    send(event);
    EXPECT_EQ(take(), (Log{"A NGLMultiTouchEvent 2/2", "A NGLMultiTouchEvent 2/2"}));
    EXPECT_EQ(manager->multiTouchCaptureObject(), nullptr);
}

// Recognizers are asked from the highest priority down. Once one answers recognized, those of its
// own priority are still asked, while lower ones are reset without being tried. An answer of began
// does not stop the search, as the last case shows: 3 begins, both of priority 2 are asked, and 1
// is reset.
TEST_F(Dispatch, ARecognizedGestureResetsTheRecognizersOfLowerPriorityOnly)
{
    constexpr NGLGestureState R = NGLGestureStateRecognized, B = NGLGestureStateBegan;
    struct Case {
        std::vector<std::pair<int32_t, NGLGestureState>> recognizers; // in the order added
        // In the order added, like the recognizers; false also means that the recognizer is
        // expected to be reset.
        std::vector<bool> tried;
    } cases[] = {
        {{{3, R}, {2, B}, {2, B}, {1, B}}, {true, false, false, false}},
        {{{3, R}, {3, B}, {1, B}}, {true, true, false}},
        // Asked in descending priority, whatever the order they were added in.
        {{{1, B}, {3, R}, {2, B}}, {false, true, false}},
        {{{3, B}, {2, R}, {2, B}, {1, B}}, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        manager->removeAllRenderers();
        NSmartPtr<Receiver> a = receiver(tree(), "A", NRect{{0, 0}, {100, 80}});
        std::vector<NSmartPtr<Scripted>> made;
        for (auto [priority, answer] : c.recognizers) {
            made.push_back(NNew<Scripted>(priority, answer));
            a->addMultiTouchRecognizer(made.back());
        }
        send(NGLMultiTouchEvent::multiTouchEvent(NGLTouch::touch(NPoint{10, 10}, NGLEventPhaseBegan), 1));
        // The object gets the touch event itself once in each case, whatever its recognizers
        // answer.
        EXPECT_EQ(take(), (Log{"A NGLMultiTouchEvent 1/1"}));
        for (size_t i = 0; i < made.size(); ++i) {
            // Each recognizer is either tried once or reset once, so one that was asked must not
            // be reset as well.
            EXPECT_EQ(made[i]->tries, c.tried[i] ? 1 : 0) << "recognizer " << i << " of case " << &c - cases;
            EXPECT_EQ(made[i]->drops, c.tried[i] ? 0 : 1) << "recognizer " << i << " of case " << &c - cases;
        }
    }
}
