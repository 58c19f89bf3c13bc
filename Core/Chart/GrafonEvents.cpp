// The chart on the way of input from the views to the render manager: the
// running interactions that switch adaptive antialiasing, the reports of
// taps, hovers and zoom phases, the viewport's notifications, the
// accessibility walk and the transitions.
#include <cstring>
#include <string>

#include "Grafon.h"
#include "GrafonAutoScrollLabel.h"
#include "GrafonCloningRenderTree.h"
#include "GrafonPoint.h"
#include "NGLEvent.h"
#include "NMutableSet.h"
#include "NString.h"

namespace {

// The key under which dispatchEvent records an interaction, and its phase;
// false for events that keep no record.
bool interactionOfEvent(NGLEvent* event, std::string& key, NGLEventPhase& phase)
{
    // For touches and gestures the class name alone is the key. A mouse button adds its suffix
    // below, so a left and a right press are two entries: with both down, releasing the left one
    // leaves the right one recorded and the interaction goes on.
    key = event->className();
    if (NGLMultiTouchEvent* touches = NQueryClass<NGLMultiTouchEvent>(event)) {
        // The first touch stands for the whole event, and a dead event counts as ended whatever
        // phase that touch holds.
        phase = touches->isDead() ? NGLEventPhaseEnded : touches->touchAtIndex(0)->phase();
        return true;
    }
    if (NGLMouseEvent* mouse = NQueryClass<NGLMouseEvent>(event)) {
        // A mouse event that is not about a button keeps Changed, which dispatchEvent neither adds
        // nor removes, so plain movement starts no interaction.
        phase = NGLEventPhaseChanged;
        if (mouse->type() == NGLMouseEventTypeButton) {
            phase = mouse->pressed() ? NGLEventPhaseBegan : NGLEventPhaseEnded;
            switch (mouse->button()) {
            case NGLMouseButtonLeft:
                key += "_left";
                break;
            case NGLMouseButtonMiddle:
                key += "_middle";
                break;
            case NGLMouseButtonRight:
                key += "_right";
                break;
            default:
                break;
            }
        }
        return true;
    }
    if (NGLHiLevelEvent* gesture = NQueryClass<NGLHiLevelEvent>(event)) {
        phase = gesture->phase();
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- dispatch

void Grafon::dispatchEvent(NGLEvent* event)
{
    if (!event)
        return;
    // What the event reports may reach an application that lets the chart
    // go (its view closed) at once: the chart stays until the call returns.
    NSmartPtr<Grafon> keep(this);
    std::string key;
    NGLEventPhase phase = NGLEventPhaseChanged;
    // With adaptive antialiasing off the test stops here and nothing is recorded, so key and phase
    // are not filled either.
    if (!m_viewport->adaptiveAntialiasingOff() && interactionOfEvent(event, key, phase)) {
        NSmartPtr<NString> name = NString::stringWithUTF8String(key.c_str());
        if (phase == NGLEventPhaseBegan)
            interactionBegan(name);
        else if (phase == NGLEventPhaseEnded)
            interactionEnded(name);
    }
    // The pointer state is settled before the render manager handles the event: a pick it reports
    // can lead to setHoveredPoint, which reads m_pointerLeftView and would otherwise judge by the
    // previous event.
    followPointer(event);
    m_renderManager->dispatchEvent(event);
    reportEvent(event);
}

void Grafon::followPointer(NGLEvent* event)
{
    const char* name = event->className();
    if (std::strcmp(name, "GrafonMouseOverEvent") == 0) {
        m_pointerLeftView = false;
        return;
    }
    // The window's own event, not a kind derived from it.
    if (std::strcmp(name, NGLMouseOverWindowEvent_className) != 0)
        return;
    const NGLEventPhase phase = static_cast<NGLHiLevelEvent*>(event)->phase();
    if (phase == NGLEventPhaseBegan) {
        m_pointerLeftView = false;
    } else if (phase == NGLEventPhaseEnded) {
        // Set before the hover is cleared and kept until the pointer is seen inside again. In
        // between, setHoveredPoint turns any point into null, so a hit reported late cannot bring
        // the hover back.
        m_pointerLeftView = true;
        if (m_hoverEnabled && m_hoveredPoint)
            setHoveredPoint(nullptr);
    }
}

void Grafon::interactionBegan(NString* key)
{
    // The count is read before the key is added, so the viewport and the cloning trees hear of the
    // first interaction and not of those that join it. Adding the key first would make this test
    // fail every time.
    if (m_activeInteractions->count() == 0) {
        m_viewport->interactionsBegan();
        for (uint64_t i = 0; i < m_cloningTrees->count(); ++i)
            if (GrafonCloningRenderTree* tree =
                    NQueryClass<GrafonCloningRenderTree>(m_cloningTrees->objectAtIndexNR(i)))
                tree->interactionsBegan();
    }
    m_activeInteractions->addObject(key);
}

void Grafon::interactionEnded(NString* key)
{
    // The mirror of interactionBegan: the key goes first, then the count decides. Began A, began
    // B, ended A leaves one entry and stays silent; ended B empties the record and passes the end
    // on to the same viewport and trees.
    m_activeInteractions->removeObject(key);
    if (m_activeInteractions->count() != 0)
        return;
    m_viewport->interactionsEnded();
    for (uint64_t i = 0; i < m_cloningTrees->count(); ++i)
        if (GrafonCloningRenderTree* tree = NQueryClass<GrafonCloningRenderTree>(m_cloningTrees->objectAtIndexNR(i)))
            tree->interactionsEnded();
}

uint64_t Grafon::activeInteractionCount() { return m_activeInteractions->count(); }

void Grafon::reportEvent(NGLEvent* event)
{
    if (NGLZoomEvent* zoom = NQueryClass<NGLZoomEvent>(event))
        zoomPhaseCallback.perform(zoom->phase());
}

// ---------------------------------------------------------------- taps and hovers

void Grafon::noPointSelected(NSmartPtr<NGLHiLevelEvent> event)
{
    if (!event)
        return;
    // The hit test matters for taps only: a tap inside the viewport that met no point is reported
    // as a null selection, one outside it is not reported. A mouse-over clears the hover wherever
    // it lies.
    const bool hit = m_viewport->hitWithHiLevelEvent(event);
    const bool mouseOver = std::strcmp(event->className(), "GrafonMouseOverEvent") == 0;
    if (hit && !mouseOver)
        pointSelectedCallback.perform(nullptr);
    if (mouseOver && m_hoverEnabled && m_hoveredPoint)
        setHoveredPoint(nullptr);
}

void Grafon::setHoveredPoint(GrafonPoint* point)
{
    if (m_pointerLeftView)
        point = nullptr;
    if (point == m_hoveredPoint.get()) {
        // The same point again; nothing for null after null.
        if (point)
            pointHoveredCallback.perform(NSmartPtr<GrafonPoint>(point), NGLEventPhaseChanged);
        return;
    }
    // The local reference keeps the old point alive for the callbacks after the member lets go of
    // it.
    NSmartPtr<GrafonPoint> previous = m_hoveredPoint;
    if (!point) {
        m_hoveredPoint = nullptr;
        pointHoveredCallback.perform(previous, NGLEventPhaseEnded);
        return;
    }
    // Moving straight from one point to another reports the end of the old one before the start of
    // the new one, and m_hoveredPoint still holds the old point while that end is being reported.
    pointHoveredCallback.perform(previous, NGLEventPhaseEnded);
    m_hoveredPoint = point;
    pointHoveredCallback.perform(m_hoveredPoint, NGLEventPhaseBegan);
}

// ---------------------------------------------------------------- viewport notifications

void Grafon::connectViewportNotifications()
{
    // Every connection made here needs its counterpart in disconnectViewportNotifications.
    // zoomChanged is connected to two notifications, so both have to be released there.
    m_renderManager->unhandledColorPickingCallback.connect(this, &Grafon::noPointSelected);
    m_viewport->propAnimationEndedCallback.connect(this, &Grafon::animationEnded);
    m_viewport->zoomChangedNotification.connect(this, &Grafon::zoomChanged);
    m_viewport->zoomChangedMainThreadNotification.connectMT(this, &Grafon::zoomChanged);
    m_viewport->zoomBouncingNotification.connectMT(this, &Grafon::zoomBouncing);
    m_viewport->zoomSetNotification.connect(this, &Grafon::zoomSet);
    m_viewport->panChangedNotification.connect(this, &Grafon::panChanged);
    m_viewport->panEndedNotification.connect(this, &Grafon::panEnded);
    m_viewport->panBouncingNotification.connectMT(this, &Grafon::panBouncing);
    m_viewport->panBouncingEndedNotification.connectMT(this, &Grafon::panBouncingEnded);
    m_viewport->colorPickingCached.connectMT(this, &Grafon::colorPickingCached);
}

void Grafon::disconnectViewportNotifications()
{
    // Either object may be absent, so each is checked by itself; without a viewport the cloning
    // trees are not visited.
    if (m_renderManager)
        m_renderManager->unhandledColorPickingCallback.disconnect(this);
    if (!m_viewport)
        return;
    m_viewport->propAnimationEndedCallback.disconnect(this);
    m_viewport->zoomChangedNotification.disconnect(this);
    m_viewport->zoomChangedMainThreadNotification.disconnect(this);
    m_viewport->zoomBouncingNotification.disconnect(this);
    m_viewport->zoomSetNotification.disconnect(this);
    m_viewport->panChangedNotification.disconnect(this);
    m_viewport->panEndedNotification.disconnect(this);
    m_viewport->panBouncingNotification.disconnect(this);
    m_viewport->panBouncingEndedNotification.disconnect(this);
    m_viewport->colorPickingCached.disconnect(this);
    // These connections are made one by one in layout2D as the trees are created, not in
    // connectViewportNotifications, but they end here with the rest.
    for (uint64_t i = 0, n = m_cloningTrees ? m_cloningTrees->count() : 0; i < n; ++i)
        if (NGLRenderTree* tree = NQueryClass<NGLRenderTree>(m_cloningTrees->objectAtIndexNR(i)))
            tree->colorPickingCached.disconnect(this);
}

void Grafon::animationEnded(NSmartPtr<NGLObject> object, int key)
{
    // Left without a value: each case below either sets it or returns, and a new case has to do
    // the same before the report at the end.
    GrafonAnimationType type;
    switch (key) {
    case NGLScrollRenderTreeZoomPropKey:
        type = GrafonAnimationTypeZoom;
        break;
    case GrafonRotateRenderTreeHorizontalZoomPropKey:
    case GrafonRotateRenderTreeVerticalZoomPropKey: {
        // A 2D zoom animates both directions: it has ended once neither
        // runs any more, and is reported once.
        const int other = key == GrafonRotateRenderTreeHorizontalZoomPropKey
            ? GrafonRotateRenderTreeVerticalZoomPropKey
            : GrafonRotateRenderTreeHorizontalZoomPropKey;
        // If the horizontal zoom ends while the vertical one runs, this returns; the vertical end
        // then finds nothing running and makes the report. Without an object there is nothing to
        // ask, and the end is reported at once.
        if (object && object->isAnimatingPropNonatomic(other))
            return;
        type = GrafonAnimationTypeZoom;
        break;
    }
    case GrafonRotateRenderTreePivotXPropKey:
    case GrafonRotateRenderTreePivotYPropKey:
        type = GrafonAnimationTypePan;
        break;
    case GrafonRotateRenderTreeWheelAnglePropKey:
        type = GrafonAnimationTypePolarRotation;
        break;
    case GrafonRotateRenderTreeTransitionPropKey:
        type = GrafonAnimationTypeTransition;
        break;
    default:
        return;
    }
    animationEndedCallback.perform(NSmartPtr<NObject>(object.get()), type);
}

// A zoom passes through the same auto-scroll check, axis fitting and moved report as a pan.
void Grafon::zoomChanged() { panChanged(); }

void Grafon::zoomBouncing() { movedCallback.perform(); }

// A zoom may change which of the polar system's levels fits.
void Grafon::zoomSet()
{
    if (m_polarSystem && m_polarSystem->needsRelayoutDueToZoom())
        m_polarSystem->layoutDueToZoom();
}

void Grafon::panChanged()
{
    // Auto-scroll stops once the view falls behind its target along the category direction, which
    // is y when the axes are swapped. With a target of 100, a pivot of 99 stops it and a pivot of
    // 100 does not.
    if (!m_drawIn3D && m_shouldToggleAutoScrollByPan
        && categoryPivot() < (m_swapAxes ? autoScrollTarget().y : autoScrollTarget().x)) {
        if (shouldAutoScroll()) {
            if (m_autoScrollLabel)
                m_autoScrollLabel->show(false, m_viewport->frame());
            setShouldAutoScroll(false);
            // A pivot animation already under way would go on moving the view after auto-scroll is
            // off, so it is stopped as well.
            m_viewport->stopAnimatingProp(NGLScrollRenderTreePivotPropKey);
        }
    }
    autoZoomAxes(0);
    movedCallback.perform();
}

void Grafon::panEnded()
{
    // The counterpart of the test in panChanged: a pan that ends at or past the target turns
    // auto-scroll on again. Strictly less there and at least here leave no pivot that meets both
    // conditions.
    if (!m_drawIn3D && m_shouldToggleAutoScrollByPan && !shouldAutoScroll()
        && categoryPivot() >= (m_swapAxes ? autoScrollTarget().y : autoScrollTarget().x)) {
        if (m_autoScrollLabel)
            m_autoScrollLabel->show(true, m_viewport->frame());
        setShouldAutoScroll(true);
    }
    movedCallback.perform();
}

void Grafon::panBouncing() { movedCallback.perform(); }

void Grafon::panBouncingEnded()
{
    // While the view bounces, panBouncing reports only the movement; the axes are fitted once
    // here, when it has come to rest.
    autoZoomAxes(0);
    movedCallback.perform();
}

// ---------------------------------------------------------------- accessibility

void Grafon::colorPickingCached(NSmartPtr<NGLRenderTree> tree, NSmartPtr<NGLColorPickingCache> cache)
{
    tryBuildingAccessibilityArea(tree, cache);
}

void Grafon::tryBuildingAccessibilityArea(NGLSceneObject* object, NGLColorPickingCache* cache)
{
    // Also ends the recursion for a child that is no scene object, since the class query below
    // then hands over null.
    if (!object)
        return;
    if (GrafonDrawer* drawer = NQueryClass<GrafonDrawer>(object)) {
        drawer->buildAccessibilityAreas(cache);
        return;
    }
    // Anything that is not a drawer is searched depth first, while a drawer ends its branch. The
    // array is held for the length of the loop, and a missing one counts as empty.
    NSmartPtr<NArray> children = object->subObjects();
    for (uint64_t i = 0, n = children ? children->count() : 0; i < n; ++i)
        tryBuildingAccessibilityArea(NQueryClass<NGLSceneObject>(children->objectAtIndexNR(i)), cache);
}

// ---------------------------------------------------------------- transitions

bool Grafon::isTransitionPlaying() const
{
    return m_viewport->isAnimatingProp(GrafonRotateRenderTreeTransitionPropKey);
}
