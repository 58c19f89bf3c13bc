/*
 * Builds the input events and the touch records they carry. Gesture factories make a default
 * object and fill it through init, which runs its base's init first and then stores the fields of
 * its own level. Mouse events and touches take their values in the constructor instead. The init
 * methods are not virtual, so calling one through a base pointer fills in just the base's share.
 * After creation a touch keeps changing: setLocation moves it and adds up its path.
 */
#include "NGLEvent.h"

#include <cmath>

#include "NDate.h"
#include "NGLSceneObject.h"
#include "NMutableArray.h"

// Each class in the header hands its class-name symbol to NInherits, so a new event class needs a
// declaration there and a definition here.
N_DEFINE_CLASSNAME(NGLEvent);
N_DEFINE_CLASSNAME(NGLMultiTouchEvent);
N_DEFINE_CLASSNAME(NGLLocatedEvent);
N_DEFINE_CLASSNAME(NGLMouseEvent);
N_DEFINE_CLASSNAME(NGLTabletEvent);
N_DEFINE_CLASSNAME(NGLTabletPointEvent);
N_DEFINE_CLASSNAME(NGLTabletProximityEvent);
N_DEFINE_CLASSNAME(NGLHiLevelEvent);
N_DEFINE_CLASSNAME(NGLTouchHiLevelEvent);
N_DEFINE_CLASSNAME(NGLPanEvent);
N_DEFINE_CLASSNAME(NGLZoomEvent);
N_DEFINE_CLASSNAME(NGLDirectionalZoomEvent);
N_DEFINE_CLASSNAME(NGLRotationEvent);
N_DEFINE_CLASSNAME(NGLTapEvent);
N_DEFINE_CLASSNAME(NGLLongPressEvent);
N_DEFINE_CLASSNAME(NGLHoverEvent);
N_DEFINE_CLASSNAME(NGLMouseOverWindowEvent);
N_DEFINE_CLASSNAME(NGLTVControlButtonEvent);
N_DEFINE_CLASSNAME(NGLKeyboardEvent);
N_DEFINE_CLASSNAME(NGLTouch);

// ------------------------------------------------------------------ touches

NGLTouch::NGLTouch(const NPoint& location, NGLEventPhase phase, float extraValue1, float extraValue2)
    : m_location(location), m_startLocation(location), m_timestamp(NDate::timeIntervalSinceReferenceDate()),
      m_phase(phase), m_extraValue1(extraValue1), m_extraValue2(extraValue2)
{
}

// The header only forward-declares NGLSceneObject; here the class is complete when the retained
// m_object is released.
NGLTouch::~NGLTouch() = default;

NSmartPtr<NGLTouch> NGLTouch::touch(const NPoint& location, NGLEventPhase phase)
{
    return NNew<NGLTouch>(location, phase);
}

NSmartPtr<NGLTouch> NGLTouch::touch(const NPoint& location, NGLEventPhase phase, float extraValue1, float extraValue2)
{
    return NNew<NGLTouch>(location, phase, extraValue1, extraValue2);
}

void NGLTouch::setLocation(const NPoint& location)
{
    // The delta has to be taken before m_location is overwritten, or it would come out as zero.
    // The phase is left alone, so whoever moves the touch sets that separately.
    m_delta = NPoint{location.x - m_location.x, location.y - m_location.y};
    // Adds path length, not the distance from the start: going from (0, 0) to (3, 4) gives 5, and
    // then to (3, 0) gives 5 + 4 = 9, although the touch is 3 from its start. Moving to the same
    // point adds 0.
    m_distance += float(std::hypot(m_delta.x, m_delta.y));
    m_location = location;
}

// The touch keeps the object alive until another object or null replaces it here, or until the
// touch itself goes.
void NGLTouch::setObject(NGLSceneObject* object) { m_object = object; }

// Starting from an empty array lets count, touchAtIndex and the loops below use m_touches without
// a null test.
NGLMultiTouchEvent::NGLMultiTouchEvent() : m_touches(NMutableArray::mutableArray()) {}

// The touch count is stored as given and may differ from count(): one touch split off a
// three-finger gesture has count() 1 and touchCount() 3.
NSmartPtr<NGLMultiTouchEvent> NGLMultiTouchEvent::multiTouchEvent(NGLTouch* touch, int64_t touchCount)
{
    NParameterAssert(touch != nullptr);
    NSmartPtr<NGLMultiTouchEvent> event = NNew<NGLMultiTouchEvent>();
    event->m_touches = NArray::arrayWithObject(touch);
    event->m_touchCount = touchCount;
    return event;
}

NSmartPtr<NGLMultiTouchEvent> NGLMultiTouchEvent::multiTouchEvents(NArray* touches)
{
    NSmartPtr<NGLMultiTouchEvent> event = NNew<NGLMultiTouchEvent>();
    // Null leaves the constructor's empty array in place, so the count below becomes 0.
    if (touches)
        event->m_touches = touches;
    // This number is taken once. If the caller later changes the same array, count() follows it
    // but touchCount() does not.
    event->m_touchCount = int64_t(event->m_touches->count());
    return event;
}

// Callers must be ready for null, as when an element is not an NGLTouch; both loops below test for
// it.
NGLTouch* NGLMultiTouchEvent::touchAtIndex(uint64_t index) const
{
    return NQueryClass<NGLTouch>(m_touches->objectAtIndexNR(index));
}

// Tests by position through hitWithTouch, in array order, and ignores which object a touch is
// bound to and whether it has ended. If touches 1 and 2 both hit, the answer is 1.
int64_t NGLMultiTouchEvent::firstTouchForObject(NGLSceneObject* object) const
{
    if (!object)
        return -1;
    for (uint64_t i = 0; i < m_touches->count(); ++i)
        if (NGLTouch* touch = touchAtIndex(i); touch && object->hitWithTouch(touch))
            return int64_t(i);
    return -1;
}

// One touch that has begun or changed is enough to answer false: the phases ended, changed give
// false, and ended, ended give true. Null entries are skipped.
bool NGLMultiTouchEvent::isDead() const
{
    for (uint64_t i = 0; i < m_touches->count(); ++i)
        if (NGLTouch* touch = touchAtIndex(i); touch && touch->phase() != NGLEventPhaseEnded)
            return false;
    return true;
}

// -------------------------------------------------------------------- mouse

NGLMouseEvent::NGLMouseEvent(const NPoint& location, NGLMouseEventType type, NGLMouseButton button, bool pressed,
                             float wheelDelta)
    : m_type(type), m_wheelDelta(wheelDelta), m_button(button), m_pressed(pressed)
{
    // The location is private to NGLLocatedEvent, so it goes through the setter rather than the
    // initializer list.
    setLocation(location);
}

NSmartPtr<NGLMouseEvent> NGLMouseEvent::cursorMovedEvent(const NPoint& location)
{
    return NNew<NGLMouseEvent>(location, NGLMouseEventTypeCursorMoved, NGLMouseButtonNone, false, 0.0f);
}

// Press and release share this type; a handler must read pressed() to tell them apart.
NSmartPtr<NGLMouseEvent> NGLMouseEvent::buttonEvent(const NPoint& location, NGLMouseButton button, bool pressed)
{
    return NNew<NGLMouseEvent>(location, NGLMouseEventTypeButton, button, pressed, 0.0f);
}

NSmartPtr<NGLMouseEvent> NGLMouseEvent::wheelEvent(const NPoint& location, float delta)
{
    return NNew<NGLMouseEvent>(location, NGLMouseEventTypeWheel, NGLMouseButtonNone, false, delta);
}

NSmartPtr<NGLMouseEvent> NGLMouseEvent::horizontalWheelEvent(const NPoint& location, float delta)
{
    return NNew<NGLMouseEvent>(location, NGLMouseEventTypeHorizontalWheel, NGLMouseButtonNone, false, delta);
}

// ------------------------------------------------------------------- tablet

NSmartPtr<NGLTabletPointEvent> NGLTabletPointEvent::tabletPointEvent(const NTabletPointEvent& record)
{
    NSmartPtr<NGLTabletPointEvent> event = NNew<NGLTabletPointEvent>();
    event->init(record);
    return event;
}

void NGLTabletPointEvent::init(const NTabletPointEvent& record)
{
    m_record = record;
    // The base class has its own timestamp, which timestamp() reads, so the record's value is
    // copied there too. A later setTimestamp changes the base's copy and leaves the record as it
    // was.
    setTimestamp(record.timestamp);
}

NSmartPtr<NGLTabletProximityEvent> NGLTabletProximityEvent::tabletProximityEvent(const NTabletProximityEvent& record)
{
    NSmartPtr<NGLTabletProximityEvent> event = NNew<NGLTabletProximityEvent>();
    event->init(record);
    return event;
}

void NGLTabletProximityEvent::init(const NTabletProximityEvent& record)
{
    m_record = record;
    // Same double storage as for the pen point: the time is kept in the record and in the base.
    setTimestamp(record.timestamp);
}

// --------------------------------------------------------------- high level

void NGLHiLevelEvent::init(const NPoint& location, NGLEventPhase phase)
{
    setLocation(location);
    m_phase = phase;
}

void NGLTouchHiLevelEvent::init(const NPoint& location, NGLEventPhase phase, int64_t touchCount)
{
    // The qualified name is needed because this class's init hides the one with two parameters.
    NGLHiLevelEvent::init(location, phase);
    m_touchCount = touchCount;
}

NSmartPtr<NGLPanEvent> NGLPanEvent::panEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                             const NPoint& translation, const NPoint& velocity)
{
    NSmartPtr<NGLPanEvent> event = NNew<NGLPanEvent>();
    event->init(location, phase, touchCount, translation, velocity);
    return event;
}

// Stores translation and velocity as the caller computed them; nothing is derived here from
// earlier pan events.
void NGLPanEvent::init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, const NPoint& translation,
                       const NPoint& velocity)
{
    NGLTouchHiLevelEvent::init(location, phase, touchCount);
    m_translation = translation;
    m_velocity = velocity;
}

NSmartPtr<NGLZoomEvent> NGLZoomEvent::zoomEvent(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                                float scale, float velocity)
{
    NSmartPtr<NGLZoomEvent> event = NNew<NGLZoomEvent>();
    event->init(location, phase, touchCount, scale, velocity);
    return event;
}

void NGLZoomEvent::init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, float scale, float velocity)
{
    NGLTouchHiLevelEvent::init(location, phase, touchCount);
    m_scale = scale;
    m_velocity = velocity;
}

NSmartPtr<NGLDirectionalZoomEvent> NGLDirectionalZoomEvent::directionalZoomEvent(const NPoint& location,
                                                                                 NGLEventPhase phase,
                                                                                 int64_t touchCount, float scale,
                                                                                 float velocity, float direction)
{
    NSmartPtr<NGLDirectionalZoomEvent> event = NNew<NGLDirectionalZoomEvent>();
    event->init(location, phase, touchCount, scale, velocity, direction);
    return event;
}

void NGLDirectionalZoomEvent::init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, float scale,
                                   float velocity, float direction)
{
    // Goes through the zoom's init, which in turn fills in the touch count, phase and location, so
    // that the direction is all that remains to store.
    NGLZoomEvent::init(location, phase, touchCount, scale, velocity);
    m_direction = direction;
}

NSmartPtr<NGLRotationEvent> NGLRotationEvent::rotationEvent(const NPoint& location, NGLEventPhase phase,
                                                            int64_t touchCount, float rotation, float velocity)
{
    NSmartPtr<NGLRotationEvent> event = NNew<NGLRotationEvent>();
    event->init(location, phase, touchCount, rotation, velocity);
    return event;
}

void NGLRotationEvent::init(const NPoint& location, NGLEventPhase phase, int64_t touchCount, float rotation,
                            float velocity)
{
    NGLTouchHiLevelEvent::init(location, phase, touchCount);
    m_rotation = rotation;
    m_velocity = velocity;
}

NSmartPtr<NGLTapEvent> NGLTapEvent::tapEvent(const NPoint& location, int64_t touchCount, int64_t tapCount)
{
    NSmartPtr<NGLTapEvent> event = NNew<NGLTapEvent>();
    event->init(location, touchCount, tapCount);
    return event;
}

void NGLTapEvent::init(const NPoint& location, int64_t touchCount, int64_t tapCount)
{
    // There is no phase parameter because a tap is reported once, when it is complete. A double
    // tap with two fingers has touch count 2 and tap count 2.
    NGLTouchHiLevelEvent::init(location, NGLEventPhaseEnded, touchCount);
    m_tapCount = tapCount;
}

NSmartPtr<NGLLongPressEvent> NGLLongPressEvent::longPressEvent(const NPoint& location, NGLEventPhase phase,
                                                               int64_t touchCount)
{
    NSmartPtr<NGLLongPressEvent> event = NNew<NGLLongPressEvent>();
    event->init(location, phase, touchCount);
    return event;
}

NSmartPtr<NGLLongPressEvent> NGLLongPressEvent::longPressEvent(const NPoint& location, NGLEventPhase phase,
                                                               int64_t touchCount, float extraValue1, float extraValue2)
{
    // Reuses the shorter factory, then sets the two values, which live in NGLLocatedEvent and stay
    // 0 for events made without them.
    NSmartPtr<NGLLongPressEvent> event = longPressEvent(location, phase, touchCount);
    event->setExtraValues(extraValue1, extraValue2);
    return event;
}

NSmartPtr<NGLHoverEvent> NGLHoverEvent::hoverEvent(const NPoint& location, NGLEventPhase phase)
{
    NSmartPtr<NGLHoverEvent> event = NNew<NGLHoverEvent>();
    // This class declares no init of its own, so the one from NGLHiLevelEvent runs, and a hover
    // has no touch count.
    event->init(location, phase);
    return event;
}

NSmartPtr<NGLMouseOverWindowEvent> NGLMouseOverWindowEvent::mouseEnteredWindow(const NPoint& location)
{
    NSmartPtr<NGLMouseOverWindowEvent> event = NNew<NGLMouseOverWindowEvent>();
    event->init(location, NGLEventPhaseBegan);
    return event;
}

NSmartPtr<NGLMouseOverWindowEvent> NGLMouseOverWindowEvent::mouseExitedWindow(const NPoint& location)
{
    NSmartPtr<NGLMouseOverWindowEvent> event = NNew<NGLMouseOverWindowEvent>();
    event->init(location, NGLEventPhaseEnded);
    return event;
}

NSmartPtr<NGLTVControlButtonEvent> NGLTVControlButtonEvent::tvControlButtonEvent(NGLTVControlButton button)
{
    NSmartPtr<NGLTVControlButtonEvent> event = NNew<NGLTVControlButtonEvent>();
    event->init(button);
    return event;
}

void NGLTVControlButtonEvent::init(NGLTVControlButton button)
{
    // The point is a filler: an ordinary event at (0, 0) has the same coordinates, so
    // hasNoLocation() must be checked before the location is used.
    NGLHiLevelEvent::init(NPoint{0, 0}, NGLEventPhaseEnded);
    setHasNoLocation(true);
    m_button = button;
}
