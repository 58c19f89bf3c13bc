// The input events: what each factory fills in, the touches' travel, and
// the class identity the dispatch tells kinds apart by, checked against
// the compiler's own type names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <string>
#include <typeinfo>

#include "GLTestSupport.h"
#include "NGLEvent.h"
#include "NGLSprite.h"
#include "NMutableArray.h"

using namespace gltest;

namespace eventtests {

// The C++ name of the object's dynamic type, as the ABI spells it.
std::string dynamicTypeName(NObject* object)
{
    // The ABI call returns a malloc'd buffer, so it goes back through free and not delete. On a
    // failure status the text becomes "?" and the name is never read, and free accepts the null
    // pointer left then. The typeid operand is the dereferenced object, so a polymorphic object
    // gives its dynamic type; a null object would throw instead.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
    std::string text = status == 0 ? name : "?";
    std::free(name);
    return text;
}

// Keeps the order of the list, so a touch's place in the braces is the index that
// firstTouchForObject answers with.
NSmartPtr<NGLMultiTouchEvent> touches(std::initializer_list<NSmartPtr<NGLTouch>> list)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const NSmartPtr<NGLTouch>& touch : list)
        array->addObject(touch);
    return NGLMultiTouchEvent::multiTouchEvents(array);
}

} // namespace eventtests

using namespace eventtests;

// Compares two independent sources of the name: the engine's className() and the demangled typeid.
// An event class that inherits its base's name instead of declaring its own fails on the first
// comparison.
TEST(Events, EveryKindNamesItselfAsItsClassAndStartsNotPassedOn)
{
    // Default records are enough here, as only the kind of the event made from them is looked at.
    NTabletPointEvent point;
    NTabletProximityEvent proximity;
    // Holding everything as NGLEvent drops the static type, so the checks below see just what the
    // object says of itself. A new event kind is covered once it has an entry here. The
    // multi-touch event is made without an array, so its identity must not depend on having
    // touches.
    NSmartPtr<NGLEvent> events[] = {
        NGLMouseEvent::cursorMovedEvent(NPoint{1, 2}),
        NGLPanEvent::panEvent(NPoint{1, 2}, 0, 1, NPoint{0, 0}, NPoint{0, 0}),
        NGLZoomEvent::zoomEvent(NPoint{1, 2}, 0, 2, 1, 0),
        NGLDirectionalZoomEvent::directionalZoomEvent(NPoint{1, 2}, 0, 2, 1, 0, 0.5f),
        NGLRotationEvent::rotationEvent(NPoint{1, 2}, 0, 2, 0.1f, 0),
        NGLTapEvent::tapEvent(NPoint{1, 2}, 1, 1),
        NGLLongPressEvent::longPressEvent(NPoint{1, 2}, 0, 1),
        NGLHoverEvent::hoverEvent(NPoint{1, 2}, 0),
        NGLMouseOverWindowEvent::mouseEnteredWindow(NPoint{1, 2}),
        NGLTVControlButtonEvent::tvControlButtonEvent(7),
        NGLTabletPointEvent::tabletPointEvent(point),
        NGLTabletProximityEvent::tabletProximityEvent(proximity),
        NGLMultiTouchEvent::multiTouchEvents(nullptr),
        NNew<NGLKeyboardEvent>(),
        NNew<NGLHiLevelEvent>(),
    };
    for (NGLEvent* event : events) {
        std::string name = event->className();
        EXPECT_EQ(name, dynamicTypeName(event));
        // The answer is an untyped address, so it is compared as void*. Asking for the object's
        // own name must give back the object itself.
        EXPECT_EQ(event->queryClass(event->className()), static_cast<void*>(event)) << name;
        EXPECT_FALSE(event->notHandled()) << name;
    }
    // A high-level event made without a factory reports the ended phase from the start.
    EXPECT_EQ(NNew<NGLHiLevelEvent>()->phase(), NGLEventPhaseEnded);
}

TEST(Events, AnEventAnswersForItsBasesAndNoOtherBranch)
{
    // Directional zoom is used because it has a long chain of bases. Every base name must answer
    // with the address of the whole object, since the caller casts that untyped address to the
    // base it asked for.
    NSmartPtr<NGLDirectionalZoomEvent> zoom =
        NGLDirectionalZoomEvent::directionalZoomEvent(NPoint{1, 2}, 1, 2, 1.5f, 0.25f, 0.5f);
    for (const char* base : {NGLZoomEvent_className, NGLTouchHiLevelEvent_className, NGLHiLevelEvent_className,
                             NGLLocatedEvent_className, NGLEvent_className})
        EXPECT_EQ(zoom->queryClass(base), static_cast<void*>(zoom.get())) << base;

    // Pan and zoom are both touch gestures but siblings, so a query that stopped at a shared base
    // would wrongly accept the zoom name.
    NSmartPtr<NGLPanEvent> pan = NGLPanEvent::panEvent(NPoint{1, 2}, 0, 1, NPoint{0, 0}, NPoint{0, 0});
    for (const char* other : {NGLMouseEvent_className, NGLZoomEvent_className, NGLTabletEvent_className,
                              NGLMultiTouchEvent_className, NGLKeyboardEvent_className})
        EXPECT_EQ(pan->queryClass(other), nullptr) << other;
    // The typed query must agree with the one by name and give null for a class off the branch.
    EXPECT_EQ(NQueryClass<NGLMouseEvent>(pan.get()), nullptr);
}

TEST(Events, FactoriesFillTheirFieldsInArgumentOrder)
{
    // Button numbers map to names: 3 is the right button, 1 the left. Both wheels report through
    // the same wheelDelta, so only the type tells vertical from horizontal. Cursor and wheel
    // events carry no button and are not pressed.
    struct MouseCase {
        NSmartPtr<NGLMouseEvent> event;
        NGLMouseEventType type;
        NGLMouseButton button;
        bool pressed;
        float wheel;
    } mice[] = {
        {NGLMouseEvent::cursorMovedEvent(NPoint{3, 4}), NGLMouseEventTypeCursorMoved, NGLMouseButtonNone, false, 0},
        {NGLMouseEvent::buttonEvent(NPoint{3, 4}, 3, true), NGLMouseEventTypeButton, NGLMouseButtonRight, true, 0},
        {NGLMouseEvent::buttonEvent(NPoint{3, 4}, 1, false), NGLMouseEventTypeButton, NGLMouseButtonLeft, false, 0},
        {NGLMouseEvent::wheelEvent(NPoint{3, 4}, -2.5f), NGLMouseEventTypeWheel, NGLMouseButtonNone, false, -2.5f},
        {NGLMouseEvent::horizontalWheelEvent(NPoint{3, 4}, 1.5f), NGLMouseEventTypeHorizontalWheel, NGLMouseButtonNone,
         false, 1.5f},
    };
    for (const MouseCase& c : mice) {
        EXPECT_EQ(c.event->type(), c.type);
        EXPECT_EQ(c.event->button(), c.button) << c.type;
        EXPECT_EQ(c.event->pressed(), c.pressed) << c.type;
        EXPECT_EQ(c.event->wheelDelta(), c.wheel) << c.type;
        EXPECT_EQ(c.event->location().x, 3);
        EXPECT_EQ(c.event->location().y, 4);
    }

    // Translation and velocity have the same type, so the compiler would accept them swapped; the
    // distinct values 4 to 7 make such a swap fail.
    NSmartPtr<NGLPanEvent> pan = NGLPanEvent::panEvent(NPoint{1, 2}, 1, 3, NPoint{4, 5}, NPoint{6, 7});
    EXPECT_EQ(pan->phase(), 1);
    EXPECT_EQ(pan->touchCount(), 3);
    EXPECT_EQ(pan->translation().x, 4);
    EXPECT_EQ(pan->translation().y, 5);
    EXPECT_EQ(pan->velocity().x, 6);
    EXPECT_EQ(pan->velocity().y, 7);

    // 1.5, 0.25 and 0.5 are exact in binary floating point, so plain equality is enough.
    NSmartPtr<NGLDirectionalZoomEvent> zoom =
        NGLDirectionalZoomEvent::directionalZoomEvent(NPoint{1, 2}, 0, 2, 1.5f, 0.25f, 0.5f);
    EXPECT_EQ(zoom->scale(), 1.5f);
    EXPECT_EQ(zoom->velocity(), 0.25f);
    EXPECT_EQ(zoom->direction(), 0.5f);

    // A tap takes no phase and is born ended. Its two counts are touches first, then taps: 2
    // fingers, 3 taps.
    NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{1, 2}, 2, 3);
    EXPECT_EQ(tap->phase(), NGLEventPhaseEnded);
    EXPECT_EQ(tap->touchCount(), 2);
    EXPECT_EQ(tap->tapCount(), 3);

    NSmartPtr<NGLLongPressEvent> press = NGLLongPressEvent::longPressEvent(NPoint{1, 2}, 1, 2, 0.5f, 0.75f);
    EXPECT_EQ(press->phase(), 1);
    EXPECT_EQ(press->extraValue1(), 0.5f);
    EXPECT_EQ(press->extraValue2(), 0.75f);

    // Entering and leaving are one class, told apart by phase: began for entering, ended for
    // leaving.
    EXPECT_EQ(NGLMouseOverWindowEvent::mouseEnteredWindow(NPoint{0, 0})->phase(), NGLEventPhaseBegan);
    EXPECT_EQ(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{0, 0})->phase(), NGLEventPhaseEnded);

    // A remote control button has no place on the screen, and says so through hasNoLocation; the
    // tap shows the opposite answer.
    NSmartPtr<NGLTVControlButtonEvent> button = NGLTVControlButtonEvent::tvControlButtonEvent(7);
    EXPECT_TRUE(button->hasNoLocation());
    EXPECT_EQ(button->button(), 7);
    EXPECT_EQ(button->phase(), NGLEventPhaseEnded);
    EXPECT_FALSE(tap->hasNoLocation());
}

// The distance is the sum of the steps, not the straight line from the start. From (0, 0) to (3,
// 4) is 5, on to (3, 0) is 4, so 9 in all, while the straight line would give 3. The delta covers
// the last step alone: (0, -4).
TEST(Events, ATouchAddsUpThePathItTravelled)
{
    NSmartPtr<NGLTouch> touch = NGLTouch::touch(NPoint{0, 0}, NGLEventPhaseBegan);
    EXPECT_EQ(touch->distance(), 0);
    touch->setLocation(NPoint{3, 4});
    touch->setLocation(NPoint{3, 0});
    EXPECT_EQ(touch->delta().x, 0);
    EXPECT_EQ(touch->delta().y, -4);
    EXPECT_FLOAT_EQ(touch->distance(), 9);
    EXPECT_EQ(touch->startLocation().x, 0);
    EXPECT_EQ(touch->startLocation().y, 0);
    EXPECT_EQ(touch->object(), nullptr);
}

// Phase 2 counts as ended; a touch in phase 0 or 1 keeps the event alive. An event with no touches
// is dead. The mixed cases put the live touch last in {2, 1} and first in {1, 2, 2}, so looking at
// one end of the array is not enough.
TEST(Events, AMultiTouchEventIsDeadOnlyWhenEveryTouchEnded)
{
    struct Case {
        std::vector<NGLEventPhase> phases;
        bool dead;
    } cases[] = {
        {{}, true}, {{2}, true}, {{2, 2, 2}, true}, {{0}, false}, {{2, 1}, false}, {{1, 2, 2}, false},
    };
    for (const Case& c : cases) {
        NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
        for (NGLEventPhase phase : c.phases)
            array->addObject(NGLTouch::touch(NPoint{0, 0}, phase));
        NSmartPtr<NGLMultiTouchEvent> event = NGLMultiTouchEvent::multiTouchEvents(array);
        EXPECT_EQ(event->isDead(), c.dead) << c.phases.size();
        // An event built from an array takes its touch count from the array's size.
        EXPECT_EQ(event->touchCount(), int64_t(c.phases.size()));
    }
    // Here the gesture's count is passed separately: one touch is stored while three fingers are
    // reported, so count() and touchCount() differ.
    NSmartPtr<NGLMultiTouchEvent> single = NGLMultiTouchEvent::multiTouchEvent(NGLTouch::touch(NPoint{0, 0}, 0), 3);
    EXPECT_EQ(single->count(), 1u);
    EXPECT_EQ(single->touchCount(), 3) << "the gesture's count, not the array's";
}

// Uses the probe fixture because the sprite has to be created by a render manager.
TEST_F(ProbeTest, TheFirstTouchForAnObjectIsTheLowestIndexThatHitsIt)
{
    NSmartPtr<NGLSprite> sprite = manager->createDefaultGLObject<NGLSprite>();
    // The sprite covers 10 to 30 on both axes, so (0, 0) and (50, 50) miss it on either side.
    sprite->setFrame(NRect{{10, 10}, {20, 20}});
    NSmartPtr<NGLMultiTouchEvent> none =
        touches({NGLTouch::touch(NPoint{0, 0}, 0), NGLTouch::touch(NPoint{50, 50}, 0)});
    EXPECT_EQ(none->firstTouchForObject(sprite), -1);
    // Touches 1 and 2 both hit. The answer 1 shows that the index counts the missing touch 0 too,
    // and that the search stops at the first hit.
    NSmartPtr<NGLMultiTouchEvent> some = touches(
        {NGLTouch::touch(NPoint{0, 0}, 0), NGLTouch::touch(NPoint{15, 15}, 0), NGLTouch::touch(NPoint{20, 20}, 0)});
    EXPECT_EQ(some->firstTouchForObject(sprite), 1);
}

TEST(Events, APenPointClicksExactlyWhileItsFirstButtonBitIsSet)
{
    // 2 and 0xFE have other bits set but not the lowest, and must hover; 3 and 0xFF have the
    // lowest among others, and must click. A test for "not zero" or "equals 1" would fail on
    // these.
    for (uint8_t state : {0, 1, 2, 3, 0xFE, 0xFF}) {
        NTabletPointEvent record;
        record.timestamp = 12.5;
        record.location = NPoint{7, 8};
        record.buttonState = state;
        NSmartPtr<NGLTabletPointEvent> pen = NGLTabletPointEvent::tabletPointEvent(record);
        EXPECT_EQ(pen->isClickEvent(), (state & 1) != 0) << int(state);
        EXPECT_EQ(pen->isHoverEvent(), (state & 1) == 0) << int(state);
        EXPECT_EQ(pen->timestamp(), 12.5);
        EXPECT_EQ(pen->location().x, 7);
    }
    // Proximity hovers and never clicks here, with no button state set.
    NTabletProximityEvent near;
    near.location = NPoint{1, 1};
    NSmartPtr<NGLTabletProximityEvent> proximity = NGLTabletProximityEvent::tabletProximityEvent(near);
    EXPECT_TRUE(proximity->isHoverEvent());
    EXPECT_FALSE(proximity->isClickEvent());
    // Moving the event must write through to the record it wraps, so that both give the same
    // location.
    proximity->setLocation(NPoint{4, 5});
    EXPECT_EQ(proximity->record().location.y, 5);
}
