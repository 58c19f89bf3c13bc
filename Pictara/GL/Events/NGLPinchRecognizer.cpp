/*
 * Follows one pair of fingers and turns their changing distance into zoom events, each sent with a
 * matching pan event. calculateSpan keeps or refills the pair on each event it is given and
 * remembers the last midpoint for the closing events. The first full pair fixes the start distance
 * and start line, against which the pinch is recognized or failed. Scale and pan are then measured
 * from the moment of recognition, through m_strikeSpan and m_panOrigin.
 */
#include "NGLPinchRecognizer.h"

#include <cmath>

#include "NGLEvent.h"
#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NGLPinchRecognizer);

namespace {

// How far the span must change, and how far the midpoint may drift.
constexpr double kPinchThreshold = 20;
constexpr double kDeflectionLimit = 20;
const char* const kModule = "NGLPinchRecognizer";

} // namespace

NGLPinchRecognizer::NGLPinchRecognizer() = default;
NGLPinchRecognizer::~NGLPinchRecognizer() = default;

void NGLPinchRecognizer::releaseTouches()
{
    m_firstTouch = nullptr;
    m_secondTouch = nullptr;
}

// Needs both tracked touches, as do getLen and updateLine, since none of them checks for null;
// they run only once calculateSpan has a full pair.
NPoint NGLPinchRecognizer::getMiddle() const
{
    const NPoint& a = m_firstTouch->location();
    const NPoint& b = m_secondTouch->location();
    return NPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
}

double NGLPinchRecognizer::getLen() const
{
    const NPoint& a = m_firstTouch->location();
    const NPoint& b = m_secondTouch->location();
    return std::hypot(b.x - a.x, b.y - a.y);
}

void NGLPinchRecognizer::updateLine()
{
    const NPoint& first = m_firstTouch->location();
    const NPoint& second = m_secondTouch->location();
    // Fingers at (0, 0) and (100, 0) give a = 0, b = 100, c = 0 and norm 100. A midpoint of (50,
    // 25) then lies 2500 / 100 = 25 points off the line, beyond the limit.
    m_lineA = first.y - second.y;
    m_lineB = second.x - first.x;
    m_lineC = first.x * second.y - first.y * second.x;
    m_lineNorm = std::sqrt(m_lineA * m_lineA + m_lineB * m_lineB);
}

bool NGLPinchRecognizer::calculateSpan(NArray* touches, NPoint& middle, double& span)
{
    // A finger that is no longer acceptable frees its slot, and another touch of the same event
    // may take it.
    if (m_firstTouch && !touchAcceptable(m_firstTouch))
        m_firstTouch = nullptr;
    if (m_secondTouch && !touchAcceptable(m_secondTouch))
        m_secondTouch = nullptr;
    for (uint64_t i = 0; touches && i < touches->count(); ++i) {
        NGLTouch* touch = NQueryClass<NGLTouch>(touches->objectAtIndexNR(i));
        if (touchAcceptable(touch)) {
            // The comparisons with the other slot keep one touch from becoming both fingers.
            if (!m_firstTouch && touch != m_secondTouch.get())
                m_firstTouch = touch;
            else if (!m_secondTouch && touch != m_firstTouch.get())
                m_secondTouch = touch;
        }
        // Tested inside the loop, so even a kept pair yields a span only when the list holds at
        // least one touch.
        if (m_firstTouch && m_secondTouch) {
            middle = getMiddle();
            span = getLen();
            m_lastMiddle = middle;
            m_lastSpan = span;
            return true;
        }
    }
    middle = NPoint{0, 0};
    span = 0;
    return false;
}

void NGLPinchRecognizer::deliverPair(const NPoint& middle, NGLEventPhase phase, double velocity)
{
    // Reads m_scale and m_panOrigin, so callers must set both before the call.
    NSmartPtr<NGLZoomEvent> zoom = NGLZoomEvent::zoomEvent(middle, phase, 2, float(m_scale), float(velocity));
    deliver(zoom);
    NPoint translation{middle.x - m_panOrigin.x, m_panOrigin.y - middle.y};
    NSmartPtr<NGLPanEvent> pan = NGLPanEvent::panEvent(middle, phase, 1, translation, NPoint{0, 0});
    deliver(pan);
}

NGLGestureState NGLPinchRecognizer::tryRecognizeMultitouch(NGLMultiTouchEvent* event)
{
    NPoint middle{0, 0};
    double span = 0;
    switch (m_state) {
    case NGLGestureStatePossible:
        if (event->isDead())
            break;
        // Without this, a finger left from the previous gesture could stay in the pair.
        releaseTouches();
        // With a single finger the state stays Possible, waiting for a second one.
        if (calculateSpan(event->touches(), middle, m_startSpan)) {
            m_state = NGLGestureStateBegan;
            updateLine();
        }
        break;
    case NGLGestureStateBegan: {
        if (event->isDead()) {
            m_state = NGLGestureStatePossible;
            break;
        }
        if (!calculateSpan(event->touches(), middle, span)) {
            m_state = NGLGestureStateFailed;
            break;
        }
        // Two fingers that started on one point draw no line to leave.
        double deflection = m_lineNorm > 0 ? (m_lineA * middle.x + m_lineB * middle.y + m_lineC) / m_lineNorm : 0.0;
        NModuleLog(kModule, this, NLogLevelDetail, "PINCH DEFLECTION is %f", deflection);
        // Drift is judged before the span, so an event that breaks both limits fails. Moving along
        // the line costs nothing; only the distance to either side counts.
        if (std::fabs(deflection) > kDeflectionLimit) {
            NModuleLog(kModule, this, NLogLevelDetail, "PINCH DEFLECTION FAIL");
            m_state = NGLGestureStateFailed;
        } else if (std::fabs(span - m_startSpan) > kPinchThreshold) {
            m_state = NGLGestureStateRecognized;
            // The scale starts from this span, not from m_startSpan: recognized at 120, a later
            // span of 240 gives scale 2.
            m_strikeSpan = span;
            m_scale = 1;
            m_lastTime = now();
            m_panOrigin = middle;
            deliverPair(middle, NGLEventPhaseBegan, 0);
            NModuleLog(kModule, this, NLogLevelDetail, "PINCH STRIIKE!");
        }
        break;
    }
    case NGLGestureStateRecognized: {
        if (event->isDead() || !calculateSpan(event->touches(), middle, span)) {
            m_state = NGLGestureStatePossible;
            // Uses the remembered midpoint because middle is (0, 0) here, whether the event was
            // dead or the pair was lost.
            deliverPair(m_lastMiddle, NGLEventPhaseEnded, 0);
            break;
        }
        double time = now();
        double elapsed = time - m_lastTime;
        // Two events of one instant give no speed rather than an infinite one.
        double velocity = elapsed > 0 ? std::fabs(m_startSpan - span) / elapsed : 0.0;
        m_lastTime = time;
        m_scale = span / m_strikeSpan;
        deliverPair(middle, NGLEventPhaseChanged, velocity);
        break;
    }
    case NGLGestureStateFailed:
        if (event->isDead())
            m_state = NGLGestureStatePossible;
        break;
    default:
        break;
    }
    return m_state;
}
