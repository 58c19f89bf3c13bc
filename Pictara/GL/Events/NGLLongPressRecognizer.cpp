/*
 * Turns fingers held in place into long-press events, driven from two sides: touch events step the
 * state machine in tryRecognizeMultitouch, while an animated property ends the wait in
 * setValueForProp. Each touch event first brings m_fingers up to date, then starts, checks or
 * cancels the wait. m_startFingers is the set the wait began with, and the two failometers judge
 * the press by it. Events leave through sendLongPress.
 */
#include "NGLLongPressRecognizer.h"

#include "NGLEvent.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLLongPressRecognizer);

namespace {

constexpr float kPressDuration = 0.7f;
constexpr float kPressTravel = 20;

NGLTouch* touchAt(NArray* array, uint64_t index) { return static_cast<NGLTouch*>(array->objectAtIndexNR(index)); }

} // namespace

NGLLongPressRecognizer::NGLLongPressRecognizer()
    : m_fingers(NMutableArray::mutableArray()), m_startFingers(NMutableArray::mutableArray())
{
}

bool NGLLongPressRecognizer::keepsEveryChangeOfProp(int key) const
{
    return key == NGLLongPressRecognizerTimerPropKey || NGLTouchCountedRecognizer::keepsEveryChangeOfProp(key);
}

bool NGLLongPressRecognizer::setValueForProp(NObject* value, int key)
{
    if (key != NGLLongPressRecognizerTimerPropKey)
        return false;
    // A value that is not a number counts as 0, so it can never recognize the press. While the
    // wait runs, 0.5 is only stored; 1.0 also changes the state and sends the event.
    NNumber* number = NQueryClass<NNumber>(value);
    m_timerValue = number ? number->floatValue() : 0.0f;
    if (m_timerValue >= 1.0f) {
        m_state = NGLGestureStateRecognized;
        sendLongPress(NGLEventPhaseBegan);
    }
    return true;
}

NSmartPtr<NObject> NGLLongPressRecognizer::getValueForProp(int key) const
{
    if (key == NGLLongPressRecognizerTimerPropKey)
        return NNumber::numberWithFloat(m_timerValue);
    return NGLTouchCountedRecognizer::getValueForProp(key);
}

void NGLLongPressRecognizer::startTimer()
{
    if (!m_renderManager)
        return;
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(0), NNumber::numberWithFloat(1),
                                      NGLLongPressRecognizerTimerPropKey, kPressDuration, 0, false, false);
}

void NGLLongPressRecognizer::cancelTimer()
{
    if (m_renderManager)
        cancelAnimatingProp(NGLLongPressRecognizerTimerPropKey);
}

void NGLLongPressRecognizer::sendLongPress(NGLEventPhase phase)
{
    // The location has to come first: getGestureLocation also refreshes m_fingerCount, which the
    // next line reads.
    NPoint location = getGestureLocation();
    NSmartPtr<NGLLongPressEvent> press = NGLLongPressEvent::longPressEvent(location, phase, m_fingerCount);
    deliver(press);
}

void NGLLongPressRecognizer::updateFingers(NArray* touches)
{
    for (uint64_t i = 0; touches && i < touches->count(); ++i) {
        NGLTouch* touch = NQueryClass<NGLTouch>(touches->objectAtIndexNR(i));
        if (touch && !m_fingers->containsObject(touch))
            m_fingers->addObject(touch);
    }
    // Runs backwards so that a removal does not shift the indices still to be visited.
    for (uint64_t i = m_fingers->count(); i > 0; --i)
        if (touchAt(m_fingers, i - 1)->phase() == NGLEventPhaseEnded)
            m_fingers->removeObjectAtIndex(i - 1);
}

NPoint NGLLongPressRecognizer::getGestureLocation()
{
    uint64_t count = m_fingers->count();
    // After the last finger lifts, the previous location and m_fingerCount stay, so the ended
    // event still carries them.
    if (count == 0)
        return m_location;
    float x = 0, y = 0;
    for (uint64_t i = 0; i < count; ++i) {
        x += float(touchAt(m_fingers, i)->location().x);
        y += float(touchAt(m_fingers, i)->location().y);
    }
    // Fingers at (10, 20) and (30, 40) give (20, 30) and a count of 2.
    m_location = NPoint{x / float(count), y / float(count)};
    m_fingerCount = int64_t(count);
    return m_location;
}

bool NGLLongPressRecognizer::longPressSimpleFailometer() const
{
    for (uint64_t i = 0; i < m_startFingers->count(); ++i) {
        NGLTouch* finger = touchAt(m_startFingers, i);
        if (finger->phase() == NGLEventPhaseEnded || !m_fingers->containsObject(finger))
            return true;
    }
    return false;
}

bool NGLLongPressRecognizer::longPressStrongFailometer() const
{
    if (m_fingers->count() == 0)
        return false;
    if (longPressSimpleFailometer())
        return true;
    for (uint64_t i = 0; i < m_startFingers->count(); ++i)
        if (touchAt(m_startFingers, i)->distance() > kPressTravel)
            return true;
    return false;
}

void NGLLongPressRecognizer::reset()
{
    m_timerRunning = false;
    m_fingers->removeAllObjects();
    m_startFingers->removeAllObjects();
}

NGLGestureState NGLLongPressRecognizer::tryRecognizeMultitouch(NGLMultiTouchEvent* event)
{
    // A failure is not final here: the next event opens a new attempt with the fingers it brings.
    // The old animation is cancelled so that it cannot complete the new wait early.
    if (m_state == NGLGestureStatePossible || m_state == NGLGestureStateFailed) {
        m_state = NGLGestureStateBegan;
        m_timerRunning = false;
        m_fingers->removeAllObjects();
        cancelTimer();
    }
    updateFingers(event->touches());
    int64_t fingers = int64_t(m_fingers->count());
    // Tested before the states, so it applies both during the wait and after recognition.
    if (fingers > m_maximumTouchCount) {
        m_state = NGLGestureStateFailed;
        cancelTimer();
        sendLongPress(NGLEventPhaseEnded);
    } else if (m_state == NGLGestureStateBegan) {
        // Travel is checked only while the wait runs; before that, m_startFingers may still hold
        // the fingers of an earlier attempt.
        if (!touchCountAllowed(fingers) || (m_timerRunning && longPressStrongFailometer())) {
            cancelTimer();
            m_state = NGLGestureStateFailed;
        } else if (!m_timerRunning) {
            startTimer();
            m_timerRunning = true;
            // A separate array, because updateFingers goes on changing m_fingers and the
            // failometers need the original set to compare with.
            m_startFingers = NMutableArray::mutableArrayWithArray(m_fingers);
        }
    } else if (m_state == NGLGestureStateRecognized) {
        m_timerRunning = false;
        // Travel no longer matters once the press is recognized, so the fingers may be dragged; an
        // extra finger within the maximum does not end it either.
        if (longPressSimpleFailometer()) {
            m_state = NGLGestureStateFailed;
            sendLongPress(NGLEventPhaseEnded);
        } else {
            sendLongPress(NGLEventPhaseChanged);
        }
    }
    // Every touch has ended: ready for the next press, whatever happened.
    if (event->isDead()) {
        reset();
        m_state = NGLGestureStatePossible;
    }
    return m_state;
}
