/*
 * Turns travelling touches into pan events with a translation and a velocity. Until recognition,
 * calcCurrentTranslation compares the touches with m_startPoints and combines their moves, and
 * tryRecognizeMultitouch waits for the result to grow long enough. After that the first acceptable
 * touch alone supplies location, translation and velocity, while the others only count towards the
 * allowed number.
 */
#include "NGLPanRecognizer.h"

#include <cmath>

#include "NGLEvent.h"
#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NGLPanRecognizer);

namespace {

// Travel that makes a pan.
constexpr double kPanThreshold = 15;
// The cosine above which two moves count as one direction.
constexpr double kParallelCosine = 0.6426;
// The shortest time between two velocity samples.
constexpr double kSampleInterval = 1.0 / 60.0;

} // namespace

double NGLPanRecognizer::lengthOfVector(const NPoint& vector) { return std::hypot(vector.x, vector.y); }

bool NGLPanRecognizer::vectorsParallel(const NPoint& first, const NPoint& second)
{
    double a = lengthOfVector(first), b = lengthOfVector(second);
    // A resting finger has no direction, so it must not fail the pan; the test also keeps the
    // division below from dividing by zero.
    if (a == 0 || b == 0)
        return true;
    // Moves (10, 0) and (10, 10) give 100 / (10 * 14.14) = 0.71 and pass; (10, 0) and (0, 10) give
    // 0 and do not.
    return (first.x * second.x + first.y * second.y) / (a * b) > kParallelCosine;
}

bool NGLPanRecognizer::calcCurrentTranslation(NArray* touches, NPoint& location, NPoint& translation)
{
    translation = NPoint{0, 0};
    NPoint reference{0, 0};
    uint64_t accepted = 0;
    for (uint64_t i = 0; touches && i < touches->count(); ++i) {
        NGLTouch* touch = NQueryClass<NGLTouch>(touches->objectAtIndexNR(i));
        if (!touchAcceptable(touch))
            continue;
        const NPoint& current = touch->location();
        // Start points are matched by a touch's place among the acceptable ones, not by its
        // identity, so the touches must keep their order from event to event. A new touch is
        // counted but adds no move yet.
        if (m_startPoints.size() <= accepted) {
            m_startPoints.push_back(current);
        } else {
            const NPoint& start = m_startPoints[accepted];
            NPoint move{current.x - start.x, start.y - current.y};
            if (accepted == 0) {
                location = current;
                translation = move;
                reference = move;
            } else if (vectorsParallel(reference, move)) {
                // Moves (12, 3) and (10, 9) combine to (12, 9), which is 15 long and so does not
                // yet exceed the threshold.
                if (std::fabs(move.x) > std::fabs(translation.x))
                    translation.x = move.x;
                if (std::fabs(move.y) > std::fabs(translation.y))
                    translation.y = move.y;
            } else {
                NModuleLog("NGLPanRecognizer", this, NLogLevelDetail, "PAN VECTOR TWISTED!!1");
                return false;
            }
        }
        ++accepted;
    }
    if (touchCountAllowed(int64_t(accepted)))
        return true;
    translation = NPoint{0, 0};
    return false;
}

void NGLPanRecognizer::sendPan(const NPoint& location, NGLEventPhase phase, const NPoint& translation,
                               const NPoint& velocity)
{
    // The touch count sent is the number of start points recorded, not the number of touches now
    // down.
    NSmartPtr<NGLPanEvent> pan =
        NGLPanEvent::panEvent(location, phase, int64_t(m_startPoints.size()), translation, velocity);
    deliver(pan);
}

NGLGestureState NGLPanRecognizer::tryRecognizeMultitouch(NGLMultiTouchEvent* event)
{
    NPoint location{0, 0};
    switch (m_state) {
    case NGLGestureStatePossible:
        if (event->isDead())
            break;
        // With no start points left, the call below only records them and yields no travel, so the
        // touch count alone decides between Began and Failed.
        m_startPoints.clear();
        m_state = calcCurrentTranslation(event->touches(), location, m_currentTranslation) ? NGLGestureStateBegan
                                                                                           : NGLGestureStateFailed;
        break;
    case NGLGestureStateBegan:
        if (event->isDead()) {
            m_state = NGLGestureStatePossible;
        } else if (!calcCurrentTranslation(event->touches(), location, m_currentTranslation)) {
            m_state = NGLGestureStateFailed;
        } else if (lengthOfVector(m_currentTranslation) > kPanThreshold) {
            m_state = NGLGestureStateRecognized;
            m_sampleTime = now();
            // Reported translations start here, not at the first contact: a touch that began at x
            // 100 and is recognized at 116 reports 4 when it reaches 120.
            m_startLocation = location;
            m_velocity = NPoint{0, 0};
            m_reportedTranslation = NPoint{0, 0};
            sendPan(m_startLocation, NGLEventPhaseBegan, NPoint{0, 0}, NPoint{0, 0});
        }
        break;
    case NGLGestureStateRecognized: {
        if (event->isDead()) {
            m_state = NGLGestureStatePossible;
            // The final event may hold no touch, hence the fallback location.
            NGLTouch* first = event->count() > 0 ? event->touchAtIndex(0) : nullptr;
            sendPan(first ? first->location() : m_startLocation, NGLEventPhaseEnded, m_reportedTranslation,
                    NPoint{0, 0});
            break;
        }
        int64_t acceptable = 0;
        for (uint64_t i = 0; i < event->count(); ++i) {
            NGLTouch* touch = event->touchAtIndex(i);
            if (!touchAcceptable(touch))
                continue;
            if (acceptable++ == 0)
                location = touch->location();
        }
        if (!touchCountAllowed(acceptable)) {
            // Possible rather than Failed, so touches still down can start a new pan with the next
            // event.
            m_state = NGLGestureStatePossible;
            sendPan(m_startPoints.empty() ? m_startLocation : m_startPoints.front(), NGLEventPhaseEnded,
                    m_reportedTranslation, NPoint{0, 0});
            break;
        }
        // Never empty here: only a touch with a start point can produce the travel that led to
        // recognition.
        const NPoint& origin = m_startPoints.front();
        double time = now();
        double elapsed = time - m_sampleTime;
        // Between samples neither the time nor m_currentTranslation moves on, so short steps add
        // up for the next sample. Truncation drops fractions of a point: 7.9 points in 0.02 s give
        // 7 / 0.02 = 350.
        if (elapsed > kSampleInterval) {
            NPoint translation{location.x - origin.x, origin.y - location.y};
            m_velocity = NPoint{std::trunc(translation.x - m_currentTranslation.x) / elapsed,
                                std::trunc(translation.y - m_currentTranslation.y) / elapsed};
            m_sampleTime = time;
            m_currentTranslation = translation;
        }
        m_reportedTranslation = NPoint{location.x - m_startLocation.x, m_startLocation.y - location.y};
        sendPan(location, NGLEventPhaseChanged, m_reportedTranslation, m_velocity);
        break;
    }
    case NGLGestureStateFailed:
        // A failed pan waits for all touches to end, so the same touches cannot revive it.
        if (event->isDead())
            m_state = NGLGestureStatePossible;
        break;
    default:
        break;
    }
    return m_state;
}
