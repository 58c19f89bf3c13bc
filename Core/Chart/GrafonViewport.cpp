// The chart's view operations over its viewport tree: zoom relative to the
// fitted 3D zoom, limits, animated angles, fit, centre and reset; the
// automatic scroll to the newest data and the automatic zoom of the value
// axis in 2D; platform scrolls and pinches made into engine events; the
// zoomers drawers and crosshairs hang under; the static lines and the
// range, for which the chart is the overlay host.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Grafon.h"
#include "GrafonAutoScrollLabel.h"
#include "GrafonAutoZoomSource.h"
#include "GrafonChartAutoZoomSource.h"
#include "GrafonRange.h"
#include "GrafonStaticLine.h"
#include "GrafonValueAxisDisplayer.h"
#include "GrafonZoomer.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"

namespace {

// The interaction mask's bits (the viewport's userInteractionMode).
enum : uint64_t {
    // performScroll tests the pan and rotate bits one axis at a time; performScale tests the zoom
    // bits, using kZoomAny to cut the mask down to them.
    kPanVertical = 0x1,
    kPanHorizontal = 0x2,
    kRotateAboutX = 0x4,
    kRotateAboutY = 0x8,
    kZoomVertical = 0x10,
    kZoomHorizontal = 0x20,
    kZoomProportional = 0x40,
    kZoomAny = kZoomVertical | kZoomHorizontal | kZoomProportional,
};

} // namespace

// ---------------------------------------------------------------- zoom

float Grafon::zoom() const
{
    // In 3D the viewport holds an absolute zoom, and dividing by m_baseZoom makes 1 mean "fitted".
    // With a base of 0.8, a viewport zoom of 1.2 reads as 1.5, and setZoom(1.5) writes 1.2 back.
    // The base must not be 0.
    if (m_drawIn3D)
        return m_viewport->zoom() / m_baseZoom;
    // In 2D each direction has its own zoom and the larger one is reported. Directional zooms of 3
    // and 1 read as 3, so passing the result back to setZoom would make both 3.
    NPoint zoom = m_viewport->directionalZoom();
    return float(std::max(zoom.x, zoom.y));
}

void Grafon::setZoom(float zoom)
{
    if (m_drawIn3D)
        m_viewport->setZoom(zoom * m_baseZoom);
    else
        m_viewport->setDirectionalZoom(zoom, zoom);
}

void Grafon::setZoomAnimated(float zoom, float duration, float delay)
{
    if (m_drawIn3D)
        m_viewport->setZoomAnimated(zoom * m_baseZoom, duration, delay);
    else
        m_viewport->setDirectionalZoomAnimated(zoom, zoom, duration, delay);
    switchAntialiasing();
}

float Grafon::minZoom() const
{
    if (m_drawIn3D)
        return m_viewport->minZoom() / m_baseZoom;
    // One number has to satisfy both directions, so the stricter minimum wins: limits of 1 and 2
    // give 2. maxZoom takes the smaller maximum for the same reason.
    NPoint zoom = m_viewport->minDirectionalZoom();
    return float(std::max(zoom.x, zoom.y));
}

float Grafon::maxZoom() const
{
    if (m_drawIn3D)
        return m_viewport->maxZoom() / m_baseZoom;
    NPoint zoom = m_viewport->maxDirectionalZoom();
    return float(std::min(zoom.x, zoom.y));
}

// In 3D the limit is multiplied by the m_baseZoom of the moment, so minZoom returns the same
// number only while the base stays unchanged.
void Grafon::setMinZoom(float zoom)
{
    if (m_drawIn3D)
        m_viewport->setMinZoom(zoom * m_baseZoom);
    else
        m_viewport->setMinDirectionalZoom(NPoint{zoom, zoom});
}

void Grafon::setMaxZoom(float zoom)
{
    if (m_drawIn3D)
        m_viewport->setMaxZoom(zoom * m_baseZoom);
    else
        m_viewport->setMaxDirectionalZoom(NPoint{zoom, zoom});
}

// ---------------------------------------------------------------- angles

void Grafon::setXAngleAnimated(float angle, float duration, float delay)
{
    // The animated angle setters hand the animation to the viewport first and call
    // switchAntialiasing afterwards; a new one should keep that pair.
    m_viewport->setAngleXAnimated(angle, duration, delay);
    switchAntialiasing();
}

void Grafon::setYAngleAnimated(float angle, float duration, float delay)
{
    m_viewport->setAngleYAnimated(angle, duration, delay);
    switchAntialiasing();
}

void Grafon::setPolarAngleAnimated(float angle, float duration, float delay)
{
    m_viewport->setWheelAngleAnimated(angle, duration, delay);
    switchAntialiasing();
}

void Grafon::setXAngleAnimatedWithInterpolator(float angle, float duration, float delay,
                                               const NInterpolator& interpolator)
{
    m_viewport->setAngleXAnimatedWithInterpolator(angle, duration, delay, interpolator);
    switchAntialiasing();
}

void Grafon::setYAngleAnimatedWithInterpolator(float angle, float duration, float delay,
                                               const NInterpolator& interpolator)
{
    m_viewport->setAngleYAnimatedWithInterpolator(angle, duration, delay, interpolator);
    switchAntialiasing();
}

void Grafon::setPolarAngleAnimatedWithInterpolator(float angle, float duration, float delay,
                                                   const NInterpolator& interpolator)
{
    m_viewport->setWheelAngleAnimatedWithInterpolator(angle, duration, delay, interpolator);
    switchAntialiasing();
}

// ---------------------------------------------------------------- fit, centre,
// reset

void Grafon::fitToScreen(float duration)
{
    // 2D has no separate fit: the view returns to zoom 1 and the initial pivot, and nothing
    // happens before setInitialView has been called.
    if (!m_drawIn3D) {
        resetTransformations(duration);
        return;
    }
    if (duration > 0) {
        m_viewport->setWheelAngleAnimated(0, duration, 0);
        m_viewport->stopAcceleration();
        // After a layout with a pie the animated fit goes to the origin at an absolute viewport
        // zoom of 1, not m_baseZoom; otherwise the viewport works out the 3D fit from the base
        // zoom.
        if (m_lastLayoutHadPie) {
            m_viewport->setPivotAnimated(NPoint{0, 0}, duration, 0);
            m_viewport->setZoomAnimated(1, duration, 0);
        } else {
            m_viewport->fitToScreenIn3D(duration, m_baseZoom);
        }
        switchAntialiasing();
        return;
    }
    m_viewport->setWheelAngle(0);
    m_viewport->stopAcceleration();
    m_viewport->fitToScreenIn3D(duration, m_baseZoom);
}

void Grafon::alignCenter(float duration)
{
    // Centring is for 3D only. Unlike fitToScreen, this method asks for no zoom change: it resets
    // the wheel angle and moves the pivot.
    if (!m_drawIn3D)
        return;
    if (duration > 0) {
        m_viewport->setWheelAngleAnimated(0, duration, 0);
        m_viewport->stopAcceleration();
        if (m_lastLayoutHadPie)
            m_viewport->setPivotAnimated(NPoint{0, 0}, duration, 0);
        else
            m_viewport->alignCenterIn3D(duration);
        switchAntialiasing();
        return;
    }
    m_viewport->setWheelAngle(0);
    m_viewport->stopAcceleration();
    m_viewport->alignCenterIn3D(duration);
}

void Grafon::resetTransformations(float duration)
{
    // Until setInitialView has stored a view there are no angles or pivot to return to, so the
    // call is ignored.
    if (!m_hasInitialView)
        return;
    const bool in3D = m_viewport->drawIn3D();
    if (duration <= 0) {
        if (in3D) {
            m_viewport->setAngleX(m_initialXAngle);
            m_viewport->setAngleY(m_initialYAngle);
            // The initial zoom is not part of the stored view: in 3D it is m_baseZoom, which
            // zoom() reports as 1, and in 2D it is 1 in both directions.
            m_viewport->setZoom(m_baseZoom);
        } else {
            m_viewport->setDirectionalZoom(1, 1);
        }
        m_viewport->setWheelAngle(0);
        m_viewport->stopAcceleration();
        m_viewport->setPivot(m_initialPivot);
        return;
    }
    // While the viewport is animating this zoom property the whole animated reset is dropped,
    // angles and pivot included. A reset without a duration has returned above and is not held
    // back by this.
    if (m_viewport->isAnimatingProp(NGLScrollRenderTreeZoomPropKey))
        return;
    if (in3D) {
        m_viewport->setAngleXAnimated(m_initialXAngle, duration, 0);
        m_viewport->setAngleYAnimated(m_initialYAngle, duration, 0);
        m_viewport->setZoomAnimated(m_baseZoom, duration, 0);
    } else {
        m_viewport->setDirectionalZoomAnimated(1, 1, duration, 0);
    }
    m_viewport->setWheelAngleAnimated(0, duration, 0);
    m_viewport->stopAcceleration();
    m_viewport->setPivotAnimated(m_initialPivot, duration, 0);
    switchAntialiasing();
}

void Grafon::setInitialView(float xAngle, float yAngle, const NPoint& pivot)
{
    m_initialXAngle = xAngle;
    m_initialYAngle = yAngle;
    m_initialPivot = pivot;
    m_hasInitialView = true;
}

bool Grafon::shouldStopAtCenter() const { return m_viewport->shouldStopAtCenter(); }

void Grafon::setShouldStopAtCenter(bool stop) { m_viewport->setShouldStopAtCenter(stop); }

// ---------------------------------------------------------------- automatic
// scroll and zoom

void Grafon::setAutoScrollLabel(GrafonAutoScrollLabel* label)
{
    // The old label leaves the overlay tree and loses its pointer to the chart before it is
    // replaced. Passing null therefore just removes the label.
    if (m_autoScrollLabel) {
        m_autoScrollLabel->removeFromSuperObject();
        m_autoScrollLabel->setChartSettingsDelegate(nullptr);
    }
    m_autoScrollLabel = label;
    if (label) {
        label->setChartSettingsDelegate(this);
        m_overlayTree->addSubObject(label);
    }
}

double Grafon::categoryPivot() const
{
    // Categories run along X, or along Y when the axes are swapped. This reads the stored
    // m_swapAxes and does not trigger the decision in needsSwapAxes.
    NPoint pivot = m_viewport->pivot();
    return m_swapAxes ? pivot.y : pivot.x;
}

NPoint Grafon::autoScrollTarget() const
{
    // Starting from the current pivot keeps the coordinate across the category axis, so the scroll
    // moves along categories only.
    NPoint target = m_viewport->pivot();
    const NRect content = m_viewport->contentRect();
    const NPoint zoom = m_viewport->directionalZoom();
    // The visible window is 1 / zoom long with the pivot in its middle, so stopping half a window
    // before the end puts the newest data at the window's edge. With a content width of 4 and a
    // zoom of 2 the target is 3.75, and the window spans 3.5 to 4.
    if (m_swapAxes)
        target.y = content.size.height - 0.5 / zoom.y;
    else
        target.x = content.size.width - 0.5 / zoom.x;
    return target;
}

void Grafon::autoScrollAxes()
{
    if (m_drawIn3D || !shouldAutoScroll())
        return;
    // The user's gesture wins over the automatic scroll. With m_shouldToggleAutoScrollByPan the
    // gesture also turns the scroll off and shows the label, if there is one; without it,
    // scrolling resumes with the first call after the gesture.
    if (m_viewport->isInPanning() || m_viewport->isInZooming()) {
        if (m_shouldToggleAutoScrollByPan) {
            if (m_autoScrollLabel)
                m_autoScrollLabel->show(false, m_viewport->frame());
            setShouldAutoScroll(false);
        }
        return;
    }
    const NPoint pivot = m_viewport->pivot();
    // No layout has placed the content yet.
    if (pivot.x == 0 && pivot.y == 0)
        return;
    // Scroll and value axis zoom get the same duration, so that they run side by side.
    const float duration = autoScrollDuration();
    m_renderManager->addToTransaction(m_viewport, NNew<NGLNPointValue>(pivot), NNew<NGLNPointValue>(autoScrollTarget()),
                                      NGLScrollRenderTreePivotPropKey, duration, 0, true, true);
    autoZoomAxes(duration);
}

void Grafon::autoZoomAxes(float duration)
{
    // The chart's own source lives on the stack for this call only and is used when no other
    // source has been set.
    GrafonChartAutoZoomSource ownSource(this);
    GrafonAutoZoomSource* source = m_autoZoomSource ? m_autoZoomSource : &ownSource;
    if (m_drawIn3D || !source->shouldAutoZoom())
        return;
    // Axis kinds run 0 and 1 for X and secondary X, 2 and 3 for Y and secondary Y. Categories use
    // the first pair, or the second when swapped; values use the other pair.
    const GrafonValueAxisKind primaryKind = m_swapAxes ? 2 : 0;
    GrafonValueAxis* valueAxis = nullptr;
    // The source picks the primary (0) or secondary (1) value axis. Any other answer leaves the
    // pointer null, and then no axis is zoomed, though the source is still asked for its data
    // below.
    switch (source->autoZoomAxes()) {
    case 0:
        valueAxis = m_cartesianSystem->valueAxisForKind(m_swapAxes ? 0 : 2);
        break;
    case 1:
        valueAxis = m_cartesianSystem->valueAxisForKind(m_swapAxes ? 1 : 3);
        break;
    default:
        break;
    }

    const NPoint pivot = m_viewport->pivot();
    const NPoint zoom = m_viewport->directionalZoom();
    const double center = m_swapAxes ? pivot.y : pivot.x;
    // Half the visible window along the category axis, the same measure autoScrollTarget uses.
    const double halfWindow = 0.5 / (m_swapAxes ? zoom.y : zoom.x);
    GrafonDataBounds bounds[2];
    for (int i = 0; i < 2; ++i) {
        GrafonValueAxis* axis = m_cartesianSystem->valueAxisForKind(primaryKind + i);
        // Rounding inwards keeps just the whole indices inside the window: edges at 3.2 and 7.8
        // give 4 to 7. Edges at 3.2 and 3.8 give 4 to 3, and last below first marks an empty
        // range.
        bounds[i].first = int64_t(std::ceil(axis->inverseResolveCoordinate(center - halfWindow)));
        bounds[i].last = int64_t(std::floor(axis->inverseResolveCoordinate(center + halfWindow)));
    }
    // The work stops only when both category axes are empty; a single empty range is still passed
    // on, so a source must cope with last below first.
    if (bounds[0].last < bounds[0].first && bounds[1].last < bounds[1].first)
        return;

    // The source leaves both untouched when no value lies in the window:
    // then there is no range to show and the axis stays as it is.
    double minimum = std::numeric_limits<double>::infinity();
    double maximum = -std::numeric_limits<double>::infinity();
    source->prepareDataInBounds(bounds[0], bounds[1], minimum, maximum);
    if (!valueAxis || !std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
        return;
    // The rounded limits start as the raw ones, so they hold a usable range whatever
    // beautifyMinMax changes. The count is needed for the call but not used here.
    double niceMinimum = minimum;
    double niceMaximum = maximum;
    int count = 0;
    valueAxis->beautifyMinMax(minimum, maximum, niceMinimum, niceMaximum, count);
    source->zoomToRegion(valueAxis, niceMinimum, niceMaximum, duration, 0);
}

// ---------------------------------------------------------------- platform
// gestures

void Grafon::performScroll(const NPoint& location, const NPoint& translation, const NPoint& velocity, int touchesCount,
                           NGLEventPhase phase)
{
    // The pan reports moves at once: the chart stays until the call returns.
    NSmartPtr<Grafon> keep(this);
    // In wheel mode the scroll turns the wheel directly: the interaction mask is not consulted and
    // no pan event is sent.
    if (m_viewport->wheelMode()) {
        m_viewport->rotateWheelByScroll(translation, velocity, phase);
        return;
    }
    // Pan or rotate is decided once, when the gesture begins, so adding or lifting a finger midway
    // does not switch it. 2D always pans; in 3D one finger rotates and several pan.
    if (phase == NGLEventPhaseBegan) {
        m_scrollPans = touchesCount > 1 || !m_drawIn3D;
        m_viewport->stopAcceleration();
    }
    const uint64_t mask = m_viewport->interactionMask();
    // A horizontal move turns the chart about the Y axis, hence the crossed names. With a mask of
    // 0x8 and one finger in 3D, translation.x passes and translation.y becomes 0.
    const bool allowX = (mask & (m_scrollPans ? kPanHorizontal : kRotateAboutY)) != 0;
    const bool allowY = (mask & (m_scrollPans ? kPanVertical : kRotateAboutX)) != 0;
    const NPoint movedBy{allowX ? translation.x : 0, allowY ? translation.y : 0};
    const NPoint speed{allowX ? velocity.x : 0, allowY ? velocity.y : 0};
    // A gesture that began as a rotation goes on reporting one touch when more fingers join, in
    // line with the choice made at its start.
    const int64_t touches = !m_scrollPans && touchesCount >= 2 ? 1 : touchesCount;
    NGLNotifierRenderer* notifier = m_renderManager->notifierRenderer();
    // The event measures y from the opposite edge of the screen: at a height of 600, y = 100
    // becomes 500. Without a notifier the height is 0 and y is merely negated.
    const double height = notifier ? notifier->deviceScreenRect().size.height : 0;
    dispatchEvent(NGLPanEvent::panEvent(NPoint{location.x, height - location.y}, phase, touches, movedBy, speed));
    if (phase == NGLEventPhaseEnded)
        m_scrollPans = false;
}

void Grafon::performScale(const NPoint& location, const NPoint& direction, float scale, float velocity,
                          NGLEventPhase phase)
{
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A pinch without a direction has no angle.
    if (!(length > 0))
        return;
    // The angle between the pinch and the horizontal, from 0 to pi/2; the absolute value makes
    // upward and downward pinches equal. A direction of (3, 4) has length 5 and gives asin(0.8),
    // about 0.93.
    float angle = float(std::asin(std::fabs(direction.y) / length));
    const uint64_t mask = m_viewport->interactionMask();
    // When exactly one kind of zoom is allowed, a fixed angle replaces the measured one, so the
    // fingers' direction no longer matters. With two or more kinds allowed the measured angle
    // stands.
    if (m_shouldConvertZoomToAllowed) {
        switch (mask & kZoomAny) {
        case 0:
            return;
        case kZoomProportional:
            angle = 1;
            break;
        case kZoomHorizontal:
            angle = 0;
            break;
        case kZoomVertical:
            angle = 2;
            break;
        default:
            break;
        }
    }
    // The direction is checked against the mask even after a conversion; a pinch whose direction
    // is not allowed is dropped without an event.
    switch (GrafonRotateRenderTree::zoomDirectionForAngle(angle)) {
    case GrafonZoomDirectionHorizontal:
        if (!(mask & kZoomHorizontal))
            return;
        break;
    case GrafonZoomDirectionVertical:
        if (!(mask & kZoomVertical))
            return;
        break;
    case GrafonZoomDirectionBoth:
        if (!(mask & kZoomProportional))
            return;
        break;
    default:
        return;
    }
    NGLNotifierRenderer* notifier = m_renderManager->notifierRenderer();
    const double height = notifier ? notifier->deviceScreenRect().size.height : 0;
    dispatchEvent(NGLDirectionalZoomEvent::directionalZoomEvent(NPoint{location.x, height - location.y}, phase, 2,
                                                                scale, velocity, angle));
}

// ---------------------------------------------------------------- holders

NSmartPtr<GrafonZoomer> Grafon::getZoomer(bool antialiased, bool radial)
{
    // The search runs from the end, skips crosshair zoomers and lets the first other entry decide.
    // If its flags differ, a new zoomer is made even when an earlier one would match: after A
    // (antialiased) and B (not), an antialiased request yields a new C, which keeps the order in
    // which zoomers were requested.
    const uint64_t count = m_zoomers->count();
    for (uint64_t i = count; i-- > 0;) {
        NObject* entry = m_zoomers->objectAtIndexNR(i);
        if (NQueryClass<GrafonCrosshairZoomer>(entry))
            continue;
        GrafonZoomer* zoomer = NQueryClass<GrafonZoomer>(entry);
        if (zoomer && zoomer->firstGroupingFlag() == antialiased && zoomer->secondGroupingFlag() == radial)
            return NSmartPtr<GrafonZoomer>(zoomer);
        break;
    }
    NSmartPtr<GrafonZoomer> zoomer = m_renderManager->createDefaultGLObject<GrafonZoomer>();
    zoomer->setFirstGroupingFlag(antialiased);
    zoomer->setSecondGroupingFlag(radial);
    // A crosshair zoomer at the end of the list has to stay last, so the new zoomer goes in just
    // before it.
    if (count > 0 && NQueryClass<GrafonCrosshairZoomer>(m_zoomers->objectAtIndexNR(count - 1)))
        m_zoomers->insertObjectAtIndex(zoomer, count - 1);
    else
        m_zoomers->addObject(zoomer);
    return zoomer;
}

NSmartPtr<NGLSceneObject> Grafon::crosshairHolder(bool front)
{
    // Without drawers there is nothing to hang crosshairs over. In 3D they hang under the viewport
    // itself, and front plays no part; in 2D they get a zoomer kept in m_zoomers.
    if (m_drawers->count() == 0)
        return nullptr;
    if (m_drawIn3D)
        return NSmartPtr<NGLSceneObject>(m_viewport.get());
    return GrafonCrosshairZoomer::holder(m_renderManager, m_zoomers, front);
}

NSmartPtr<NGLSceneObject> Grafon::planesHolder(bool front)
{
    if (m_drawers->count() == 0 || !m_drawIn3D)
        return nullptr;
    return GrafonPlanesZoomer::holder(m_renderManager, m_zoomers, front);
}

// ---------------------------------------------------------------- static lines
// and range

void Grafon::addStaticLine(GrafonStaticLine* line)
{
    NParameterAssert(line != nullptr);
    // The array is made with the first line, so a null array simply means no lines to the methods
    // below.
    if (!m_staticLines)
        m_staticLines = NMutableArray::mutableArray();
    // The line gets its chart and its host before it joins the list, so layoutStaticLines finds
    // each line added here already connected.
    line->setChart(this);
    line->setHost(this);
    m_staticLines->addObject(line);
}

void Grafon::removeAllStaticLines()
{
    if (!m_staticLines)
        return;
    for (uint64_t i = 0; i < m_staticLines->count(); ++i)
        if (GrafonStaticLine* line = NQueryClass<GrafonStaticLine>(m_staticLines->objectAtIndexNR(i))) {
            // A line off the chart is drawn no more.
            if (NGLSceneObject* displayer = line->displayer())
                if (NSmartPtr<NGLSceneObject> parent = displayer->parent())
                    parent->removeSubObject(displayer);
            // Both back pointers are cleared before the array lets go of the lines, because a line
            // held elsewhere can outlive its place on the chart.
            line->setHost(nullptr);
            line->setChart(nullptr);
        }
    m_staticLines->removeAllObjects();
}

void Grafon::layoutStaticLines()
{
    if (!m_staticLines)
        return;
    for (uint64_t i = 0; i < m_staticLines->count(); ++i)
        if (GrafonStaticLine* line = NQueryClass<GrafonStaticLine>(m_staticLines->objectAtIndexNR(i)))
            line->layout();
}

void Grafon::layoutRange()
{
    // Reads the member instead of calling range(), which would create a range just by laying out.
    if (m_range)
        m_range->layout();
}

GrafonRange* Grafon::range()
{
    // The range is created on the first request and kept, so merely asking for it makes
    // layoutRange lay one out from then on.
    if (!m_range) {
        m_range = GrafonRange::range(this);
        m_range->setHost(this);
    }
    return m_range;
}

GrafonValueAxis* Grafon::overlayXAxis(bool secondary)
{
    // These are the X kinds whether or not the axes are swapped; the result is null while there is
    // no coordinate system.
    return m_cartesianSystem ? m_cartesianSystem->valueAxisForKind(secondary ? 1 : 0) : nullptr;
}

double Grafon::mainTreePivotX() { return m_viewport->pivot().x; }

float Grafon::overlayTimeIndex() { return timeIndex(); }

NGLRenderTree* Grafon::overlayRenderTree() { return m_overlayTree; }

// Before the overlay tree exists the host answers with an empty rectangle, so callers need no null
// check for the frame.
NRect Grafon::overlayTreeFrame() { return m_overlayTree ? m_overlayTree->frame() : NRect{{0, 0}, {0, 0}}; }

// The overlay tree is orthographic over the chart's frame, as the plot
// rectangle is.
NRect Grafon::overlayPlotRect() { return m_plotRect; }

void Grafon::setMainTreeUserInteractionsEnabled(bool enabled) { m_viewport->setUserInteractionsEnabled(enabled); }
