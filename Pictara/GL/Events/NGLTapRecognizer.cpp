/*
 * Turns a run of multi-touch events into tap events. The first event of a press stamps the start
 * time and empties the finger set; each event then adds its touches, and a dead event closes the
 * press. failometer then judges the press from the collected fingers and both times,
 * startTapUpdate adjusts the count and sendTap delivers. m_state carries over between calls: while
 * it is Began, the next event continues the same press.
 */
#include "NGLTapRecognizer.h"

#include <cmath>

#include "NGLEvent.h"

N_DEFINE_CLASSNAME(NGLTapRecognizer);

namespace {

// Longest press, and farthest travel of a finger, that still make a tap.
constexpr double kTapDuration = 0.3;
constexpr float kTapTravel = 20;
// How near a tap must lie to the sequence's first to count as its next.
constexpr double kMultiTapDistance = 30;
// No tap location yet.
constexpr NPoint kNoLocation{-14, -14};

bool isNoLocation(const NPoint& point) { return point.x == kNoLocation.x && point.y == kNoLocation.y; }

} // namespace

NGLTapRecognizer::NGLTapRecognizer() : m_fingers(NMutableArray::mutableArray()), m_lastTapLocation(kNoLocation) {}

void NGLTapRecognizer::restartSequence()
{
    m_tapCounter = 0;
    m_lastTapLocation = kNoLocation;
}

NGLGestureState NGLTapRecognizer::tryRecognizeMultitouch(NGLMultiTouchEvent* event)
{
    double time = now();
    if (m_state != NGLGestureStateBegan) {
        m_startTime = time;
        // In counting mode 1 the count survives recognition, so it is cleared here; with two taps
        // required, a quick third would otherwise count as 3 and never match.
        if (time - m_endTime > kTapDuration || m_state == NGLGestureStateFailed
            || (m_state == NGLGestureStateRecognized && m_countingMode == 1))
            restartSequence();
        m_fingers->removeAllObjects();
        m_state = NGLGestureStateBegan;
    }
    updateFingers(event->touches());
    if (event->isDead()) {
        // Must be set before failometer, which takes the press's length from it.
        m_endTime = time;
        if (failometer()) {
            m_state = NGLGestureStateFailed;
        } else {
            startTapUpdate();
            if (m_countingMode == 1) {
                if (m_tapCounter == m_requiredTapCount) {
                    m_state = NGLGestureStateRecognized;
                    sendTap();
                } else {
                    // Leaving Began makes the next event open a new press, while the count and
                    // first location stay for it.
                    m_state = NGLGestureStatePossible;
                }
            } else {
                sendTap();
                m_state = NGLGestureStateRecognized;
                if (m_tapCounter == m_requiredTapCount)
                    restartSequence();
            }
        }
    }
    return m_state;
}

void NGLTapRecognizer::updateFingers(NArray* touches)
{
    for (uint64_t i = 0; touches && i < touches->count(); ++i) {
        // Only NGLTouch objects get in, which the static casts in getTapLocation and failometer
        // rely on. Lifted fingers stay until the next press.
        NGLTouch* touch = NQueryClass<NGLTouch>(touches->objectAtIndexNR(i));
        if (touch && !m_fingers->containsObject(touch))
            m_fingers->addObject(touch);
    }
}

NPoint NGLTapRecognizer::getTapLocation() const
{
    float x = 0, y = 0;
    uint64_t count = m_fingers->count();
    for (uint64_t i = 0; i < count; ++i) {
        const NPoint& location = static_cast<NGLTouch*>(m_fingers->objectAtIndexNR(i))->location();
        x += float(location.x);
        y += float(location.y);
    }
    if (count == 0)
        return NPoint{0, 0};
    return NPoint{x / float(count), y / float(count)};
}

void NGLTapRecognizer::startTapUpdate()
{
    NPoint location = getTapLocation();
    // The location is not moved by later taps: at x = 0, 25 and 50 the counts are 1, 2 and 1,
    // since 50 exceeds 30 from the first.
    if (!isNoLocation(m_lastTapLocation)
        && std::hypot(location.x - m_lastTapLocation.x, location.y - m_lastTapLocation.y) <= kMultiTapDistance) {
        ++m_tapCounter;
    } else {
        m_tapCounter = 1;
        m_lastTapLocation = location;
    }
}

bool NGLTapRecognizer::failometer() const
{
    if (m_endTime - m_startTime > kTapDuration || !touchCountAllowed(int64_t(m_fingers->count())))
        return true;
    for (uint64_t i = 0; i < m_fingers->count(); ++i)
        if (static_cast<NGLTouch*>(m_fingers->objectAtIndexNR(i))->distance() > kTapTravel)
            return true;
    return false;
}

void NGLTapRecognizer::sendTap()
{
    int64_t taps = m_countingMode == 1 ? m_requiredTapCount : 1;
    NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(getTapLocation(), int64_t(m_fingers->count()), taps);
    deliver(tap);
}
