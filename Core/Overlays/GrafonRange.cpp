/*
 * Shades the plot on both sides of a selected interval and lets the pointer drag one end or the
 * whole of it. Layout builds the shading from the brush, stretches it over the host's plot
 * rectangle and hangs it in the overlay tree. A press is classified once, by its distance to the
 * ends, and the values held at that moment anchor the steps that follow. Each step posts new
 * values as property transactions and then fires the callback. The axis accessors convert the same
 * interval to axis values, reading the displayer once it exists and the range's own copies before
 * that.
 */
#include "GrafonRange.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonValueAxis.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NGLStateManager.h"
#include "NGLVertexBuffer.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWHelper.h"

N_DEFINE_CLASSNAME(GrafonRange);
N_DEFINE_CLASSNAME(GrafonRangeDisplayer);

namespace {

// Handles are hit this close (points); closer handles than twice that
// share the inside of the range with the whole-range drag.
constexpr double kHandleReach = 20;
constexpr double kHandlesApart = 40;
// Shorter ranges count as collapsed.
constexpr double kCollapsed = 1e-5;
constexpr int32_t kShadingEffectKey = 5;

} // namespace

// ------------------------------------------------------------ displayer

bool GrafonRangeDisplayer::setValueForProp(NObject* value, int key)
{
    // An object of another class also gives null here and so stores 0 under the three own keys;
    // other keys get the value passed on unchanged.
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case GrafonRangeDisplayerFromValuePropKey:
        m_fromValue = number ? number->floatValue() : 0.0f;
        return true;
    case GrafonRangeDisplayerToValuePropKey:
        m_toValue = number ? number->floatValue() : 0.0f;
        return true;
    case GrafonRangeDisplayerMinLengthPropKey:
        m_minLength = number ? number->floatValue() : 0.0f;
        return true;
    default:
        return NGLModelDisplayer::setValueForProp(value, key);
    }
}

// Answers from the applied fields, which may lag behind a value still waiting in a transaction;
// fromValue, toValue and minLength ask for the newest one.
NSmartPtr<NObject> GrafonRangeDisplayer::getValueForProp(int key) const
{
    switch (key) {
    case GrafonRangeDisplayerFromValuePropKey:
        return NNumber::numberWithFloat(m_fromValue);
    case GrafonRangeDisplayerToValuePropKey:
        return NNumber::numberWithFloat(m_toValue);
    case GrafonRangeDisplayerMinLengthPropKey:
        return NNumber::numberWithFloat(m_minLength);
    default:
        return NGLModelDisplayer::getValueForProp(key);
    }
}

// Only posts the value: m_fromValue, which render draws, keeps its old number until
// setValueForProp stores the new one.
void GrafonRangeDisplayer::setFromValue(float value)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(value), GrafonRangeDisplayerFromValuePropKey);
}

void GrafonRangeDisplayer::setToValue(float value)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(value), GrafonRangeDisplayerToValuePropKey);
}

void GrafonRangeDisplayer::setMinLength(float length)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(length), GrafonRangeDisplayerMinLengthPropKey);
}

// The animation begins at the newest value, so a call made while another change is pending carries
// on from that change's value.
void GrafonRangeDisplayer::setFromValueAnimated(float value, float duration, float delay)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(fromValue()), NNumber::numberWithFloat(value),
                                      GrafonRangeDisplayerFromValuePropKey, duration, delay, false, false);
}

void GrafonRangeDisplayer::setToValueAnimated(float value, float duration, float delay)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(toValue()), NNumber::numberWithFloat(value),
                                      GrafonRangeDisplayerToValuePropKey, duration, delay, false, false);
}

float GrafonRangeDisplayer::fromValue() const
{
    return requiredValue<NNumber>(GrafonRangeDisplayerFromValuePropKey)->floatValue();
}

float GrafonRangeDisplayer::toValue() const
{
    return requiredValue<NNumber>(GrafonRangeDisplayerToValuePropKey)->floatValue();
}

float GrafonRangeDisplayer::minLength() const
{
    return requiredValue<NNumber>(GrafonRangeDisplayerMinLengthPropKey)->floatValue();
}

// A displayer whose range is gone or has no host gets an empty frame, which placeAlong turns into
// place 0 for every pointer.
NRect GrafonRangeDisplayer::hostFrame() const
{
    GrafonOverlayHost* host = m_range ? m_range->host() : nullptr;
    return host ? host->overlayTreeFrame() : NRect{{0, 0}, {0, 0}};
}

double GrafonRangeDisplayer::placeAlong(double x, const NRect& frame) const
{
    // A frame of no width has no places along it: every pointer is at its
    // start, so a drag over it moves nothing.
    if (frame.size.width == 0)
        return 0;
    // A frame at x = 50 with width 400 puts a pointer at 150 at (150 - 50) / 400 = 0.25. The
    // result is not clamped, because move has to see places below 0 and above 1 to notice a drag
    // past an edge.
    return (x - frame.origin.x) / frame.size.width;
}

// Handle distances are compared in points, so the same range can act differently on a wider frame.
// With 0.3 to 0.5 on a frame at 0 of width 400 the handles lie at 120 and 200, 80 apart: a press
// at 130 takes the start, one at 160 the whole range. On a width of 100 they lie at 30 and 50,
// only 20 apart: 25 takes the start, 35 the whole range, 55 the end.
GrafonRangeInteraction GrafonRangeDisplayer::getRangeInteraction(const NPoint& point) const
{
    const NRect frame = hostFrame();
    const double w = frame.size.width;
    const double from = fromValue();
    const double to = toValue();
    const double t = placeAlong(point.x, frame);
    const double fromPx = from * w + frame.origin.x;
    const double toPx = to * w + frame.origin.x;
    // This has to come before the reach tests, which would answer a press just right of the shared
    // place with Whole and so never open the range. With both ends at 0.4 a press at 0.35 gives
    // 0.05 > -0.05, the start; a press exactly at 0.4 gives the end.
    if (to - from < kCollapsed)
        return to - t > t - from ? GrafonRangeInteractionCollapsedStart : GrafonRangeInteractionCollapsedEnd;
    const bool apart = toPx - fromPx > kHandlesApart;
    if (std::fabs(point.x - fromPx) < kHandleReach) {
        if (apart)
            return GrafonRangeInteractionStart;
        return point.x < fromPx ? GrafonRangeInteractionStart : GrafonRangeInteractionWhole;
    }
    if (std::fabs(point.x - toPx) < kHandleReach) {
        if (point.x > toPx || (point.x > fromPx && apart))
            return GrafonRangeInteractionEnd;
        return GrafonRangeInteractionWhole;
    }
    return from < t && t < to ? GrafonRangeInteractionWhole : GrafonRangeInteractionNone;
}

// Applies one drag step. Start, End and Whole add the pointer's way since the grab to the values
// held at the grab, not to the current ones, so rounding and clamping do not pile up over many
// steps. The new values are posted, and the next step does not depend on their having been
// applied.
void GrafonRangeDisplayer::move(const NPoint& point)
{
    const NRect frame = hostFrame();
    const double t = placeAlong(point.x, frame);
    const double d = t - placeAlong(m_grabPoint.x, frame);
    const float minimal = minLength();
    switch (m_interaction) {
    case GrafonRangeInteractionStart: {
        const double f = m_fromAtGrab + d;
        if (f < 0) {
            // Re-anchoring here makes the next step count from this pointer position and from 0;
            // otherwise the overshoot would have to be dragged back before the handle moved.
            m_grabPoint = point;
            m_fromAtGrab = 0;
            setFromValue(0);
        } else {
            // With 0.3 to 0.5 grabbed, a minimal length of 0.1 and d = 0.15, the start would be
            // 0.45 and is held at 0.4. This stop does not re-anchor, so the handle stays put until
            // the pointer has come back to where it gives less than 0.4.
            setFromValue(float(std::min(f, double(m_toAtGrab - minimal))));
        }
        break;
    }
    case GrafonRangeInteractionEnd: {
        const double v = m_toAtGrab + d;
        if (v > 1) {
            m_grabPoint = point;
            m_toAtGrab = 1;
            setToValue(1);
        } else {
            setToValue(float(std::max(v, double(m_fromAtGrab + minimal))));
        }
        break;
    }
    case GrafonRangeInteractionWhole: {
        double f = m_fromAtGrab + d;
        double v;
        if (f < 0) {
            // The length must be taken before the grab values are overwritten. Dragging 0.3 to 0.5
            // by -0.4 gives f = -0.1, so the range becomes 0 to 0.2.
            const float length = m_toAtGrab - m_fromAtGrab;
            m_grabPoint = point;
            m_fromAtGrab = 0;
            m_toAtGrab = length;
            f = 0;
            v = length;
        } else {
            v = m_toAtGrab + d;
        }
        if (v > 1) {
            v = 1;
            // Computed from the old grab values, hence before they are replaced below. Dragging
            // 0.3 to 0.5 by 0.6 gives v = 1.1, so the range becomes 1 - 0.5 + 0.3 = 0.8 to 1.
            f = 1 - m_toAtGrab + m_fromAtGrab;
            m_grabPoint = point;
            m_fromAtGrab = float(f);
            m_toAtGrab = 1;
        }
        setFromValue(float(f));
        setToValue(float(v));
        break;
    }
    case GrafonRangeInteractionCollapsedStart:
        // A collapsed range follows the pointer's place itself, not the way since the grab, so the
        // handle jumps to the pointer on the press. With both ends at 0.4 and a minimal length of
        // 0.1, a press at 0.35 sets the start to 0.3, as the cap is 0.4 - 0.1.
        setFromValue(float(std::min(std::max(t, 0.0), double(m_toAtGrab - minimal))));
        break;
    case GrafonRangeInteractionCollapsedEnd:
        setToValue(float(std::max(std::min(t, 1.0), double(m_fromAtGrab + minimal))));
        break;
    default:
        break;
    }
    // Fired after the values were posted, so a callback that reads the range gets the new ones. It
    // also fires when the press took hold of nothing and no value changed.
    if (m_range)
        m_range->rangeChanged.perform();
}

// Shared by mouse and touch. Began fixes what is dragged for the whole gesture; the later phases
// do not classify again, so a collapsed range that has opened keeps moving the handle chosen at
// the press.
void GrafonRangeDisplayer::handleGrabbing(const NPoint& point, NGLEventPhase phase)
{
    GrafonOverlayHost* host = m_range ? m_range->host() : nullptr;
    switch (phase) {
    case NGLEventPhaseBegan:
        m_interaction = getRangeInteraction(point);
        m_grabPoint = point;
        m_fromAtGrab = fromValue();
        m_toAtGrab = toValue();
        // The grab fields must be set before this call. The way dragged is 0 here, so the pointer
        // moves nothing yet, except for a collapsed range, whose handle jumps to it; the minimal
        // length is already applied to a grabbed handle.
        move(point);
        if (host)
            host->setMainTreeUserInteractionsEnabled(false);
        break;
    case NGLEventPhaseChanged:
        move(point);
        break;
    case NGLEventPhaseEnded:
        m_interaction = GrafonRangeInteractionNone;
        if (host)
            host->setMainTreeUserInteractionsEnabled(true);
        break;
    default:
        break;
    }
}

// The whole overlay frame counts as hit, edges included, not just the handles or the interval. A
// press on the shading therefore arrives here too and is sorted out by getRangeInteraction.
bool GrafonRangeDisplayer::pointInObject(const NPoint& point) const
{
    const NRect frame = hostFrame();
    return point.x >= frame.origin.x && point.x <= frame.origin.x + frame.size.width && point.y >= frame.origin.y
        && point.y <= frame.origin.y + frame.size.height;
}

bool GrafonRangeDisplayer::hitWithTouch(NGLTouch* touch) const { return pointInObject(touch->location()); }

bool GrafonRangeDisplayer::hitWithMouseEvent(NGLMouseEvent* event) const { return pointInObject(event->location()); }

// m_grabbing ties the events together: moves count only between a left press and its release, and
// other buttons neither start nor end a drag.
void GrafonRangeDisplayer::handleMouseEvent(NGLMouseEvent* event)
{
    const bool leftButton = event->type() == NGLMouseEventTypeButton && event->button() == NGLMouseButtonLeft;
    if (leftButton && event->pressed() && !m_grabbing) {
        m_grabbing = true;
        // Set for the length of the drag and given back with null on release; the two calls must
        // stay paired.
        m_renderManager->trackPointerForObject(this);
        handleGrabbing(event->location(), NGLEventPhaseBegan);
    } else if (event->type() == NGLMouseEventTypeCursorMoved && m_grabbing) {
        move(event->location());
    } else if (leftButton && !event->pressed() && m_grabbing) {
        m_renderManager->trackPointerForObject(nullptr);
        handleGrabbing(event->location(), NGLEventPhaseEnded);
        m_grabbing = false;
    }
}

// Only the first touch drives the drag, and its phase alone decides the step; m_grabbing is not
// used on this path.
void GrafonRangeDisplayer::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    if (event->count() == 0)
        return;
    NGLTouch* touch = event->touchAtIndex(0);
    handleGrabbing(touch->location(), touch->phase());
}

// Draws the unit-square model once under an extra scale. If the effect or the model fails to link,
// nothing is drawn.
void GrafonRangeDisplayer::drawScaled(NGLRenderInfo* info, const NTransform& scale)
{
    NGLModel* model = modelNonatomic();
    NGLEffect* effect = effectNonatomic();
    NGLStateManager* stateManager = m_renderManager->stateManager();
    if (!effect->link(stateManager) || !model->link(stateManager))
        return;
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = model->vertexBuffer();
    program->activate();
    program->begin();
    // The scale stands on the right so that it acts inside the unit square, before the world
    // transform stretches that square over the plot.
    const NTransform world = m_worldTransform * scale;
    effect->setMVNTransform(world);
    const NTransform mvp = info->viewTransform * m_projection * world;
    effect->setMVP(mvp.m);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(polygonTypeNonatomic());
    program->deactivate();
    program->end();
}

// Draws the applied fields rather than the newest posted values that the drag computes with.
void GrafonRangeDisplayer::render(NGLRenderInfo* info)
{
    if (!modelNonatomic() || !effectNonatomic())
        return;
    // Left of the range: 0 to from; right of it: to to 1.
    drawScaled(info, NTransform::makeScale(m_fromValue, 1, 1));
    // With to = 0.75 the model's x becomes 0.25 * x + 0.75, so it covers 0.75 to 1.
    drawScaled(info, NTransform::makeScaleTranslate(1 - m_toValue, 1, 1, m_toValue, 0, 0));
}

// ------------------------------------------------------------ range

NSmartPtr<GrafonRange> GrafonRange::range(Grafon* chart)
{
    NSmartPtr<GrafonRange> range = NNew<GrafonRange>();
    range->setChart(chart);
    return range;
}

// The tree may still hold the displayer after the range is gone, so its unowned back pointer has
// to be cleared.
GrafonRange::~GrafonRange()
{
    if (m_displayer)
        m_displayer->setRange(nullptr);
}

// The new brush shows only after the next layout, which builds the model from it.
void GrafonRange::setBrush(NWBrush* brush) { m_brush = brush; }

// Null without a host; the getters then answer 0 and the setters change nothing.
GrafonValueAxis* GrafonRange::axis(bool secondary) const { return m_host ? m_host->overlayXAxis(secondary) : nullptr; }

// Can be called repeatedly: the displayer is kept, while model and transform are renewed each
// time. Hiding leaves the displayer in the tree with its range intact, so showing it again brings
// back the same interval.
void GrafonRange::layout()
{
    if (!m_chart || !m_visible || !m_displayAllowed || !m_brush || !m_renderManager) {
        if (m_displayer)
            m_displayer->setVisible(false);
        return;
    }
    if (!m_displayer) {
        m_displayer = m_renderManager->createDefaultGLObject<GrafonRangeDisplayer>();
        m_displayer->setRange(this);
        // Written straight into the fields, without transactions, so the new displayer holds the
        // range from the start.
        m_displayer->m_fromValue = float(m_from);
        m_displayer->m_toValue = float(m_to);
        m_displayer->m_minLength = float(m_minLength);
    }
    NSmartPtr<NGLModel> model;
    if (auto* solid = NQueryClass<NWSolidColorBrush>(m_brush.get()))
        model = NWHelper::createModelForSolidColor(solid);
    else if (auto* gradient = NQueryClass<NWLinearGradientBrush>(m_brush.get()))
        model = NWHelper::createModelForLinearGradient(gradient);
    if (model) {
        m_displayer->setModel(model);
        m_displayer->setEffectKey(kShadingEffectKey);
        m_displayer->setVisible(true);
    } else {
        m_displayer->setVisible(false);
    }
    // Without a host the old transform stays, and a new displayer joins no tree until a later
    // layout finds one.
    if (m_host) {
        const NRect plot = m_host->overlayPlotRect();
        m_displayer->setTransform(NTransform::makeScaleTranslate(float(plot.size.width), float(plot.size.height), 1,
                                                                 float(plot.origin.x), float(plot.origin.y), 0));
    }
    // Every layout comes here; the shading joins the tree once, or it
    // would be drawn over itself once more with each layout.
    NGLRenderTree* tree = m_host ? m_host->overlayRenderTree() : nullptr;
    if (tree && m_displayer->parent().get() != tree)
        tree->addSubObject(m_displayer);
}

void GrafonRange::getRangeForAxis(GrafonValueAxis* axis, double& from, double& to) const
{
    const double f = m_displayer ? double(m_displayer->fromValue()) : m_from;
    const double t = m_displayer ? double(m_displayer->toValue()) : m_to;
    from = axis ? axis->inverseResolveCoordinate(f) : 0;
    to = axis ? axis->inverseResolveCoordinate(t) : 0;
}

// Stores the axis coordinates as they come: the order of the ends, the 0 to 1 limits and the
// minimal length are not checked here, so the caller has to pass a sensible pair.
void GrafonRange::setRangeForAxis(GrafonValueAxis* axis, double from, double to)
{
    if (!axis)
        return;
    const double f = axis->resolveCoordinate(from);
    const double t = axis->resolveCoordinate(to);
    if (m_displayer) {
        m_displayer->setFromValue(float(f));
        m_displayer->setToValue(float(t));
    } else {
        m_from = f;
        m_to = t;
    }
}

// Before the first layout there is nothing to animate, so the values are taken at once and
// duration and delay are ignored.
void GrafonRange::setRangeForAxisAnimated(GrafonValueAxis* axis, double from, double to, float duration, float delay)
{
    if (!axis)
        return;
    const double f = axis->resolveCoordinate(from);
    const double t = axis->resolveCoordinate(to);
    if (m_displayer) {
        m_displayer->setFromValueAnimated(float(f), duration, delay);
        m_displayer->setToValueAnimated(float(t), duration, delay);
    } else {
        m_from = f;
        m_to = t;
    }
}

double GrafonRange::getMinLengthForAxis(GrafonValueAxis* axis) const
{
    const double length = m_displayer ? double(m_displayer->minLength()) : m_minLength;
    return axis ? axis->inverseResolveDistance(length) : 0;
}

// Converted as a distance, not as a place on the axis. A range already shorter is not widened now;
// the next drag step that moves one handle applies the new minimum.
void GrafonRange::setMinLengthForAxis(GrafonValueAxis* axis, double length)
{
    if (!axis)
        return;
    const double distance = axis->resolveDistance(length);
    if (m_displayer)
        m_displayer->setMinLength(float(distance));
    else
        m_minLength = distance;
}

// The X and SX accessors are two views of one stored interval, so setting the range through one
// axis also changes what the other reports.
void GrafonRange::getXRange(double& from, double& to) const { getRangeForAxis(axis(false), from, to); }
void GrafonRange::setXRange(double from, double to) { setRangeForAxis(axis(false), from, to); }
void GrafonRange::setXRangeAnimated(double from, double to, float duration, float delay)
{
    setRangeForAxisAnimated(axis(false), from, to, duration, delay);
}
double GrafonRange::xRangeMinimalLength() const { return getMinLengthForAxis(axis(false)); }
void GrafonRange::setXRangeMinimalLength(double length) { setMinLengthForAxis(axis(false), length); }
void GrafonRange::getSXRange(double& from, double& to) const { getRangeForAxis(axis(true), from, to); }
void GrafonRange::setSXRange(double from, double to) { setRangeForAxis(axis(true), from, to); }
void GrafonRange::setSXRangeAnimated(double from, double to, float duration, float delay)
{
    setRangeForAxisAnimated(axis(true), from, to, duration, delay);
}
double GrafonRange::sxRangeMinimalLength() const { return getMinLengthForAxis(axis(true)); }
void GrafonRange::setSXRangeMinimalLength(double length) { setMinLengthForAxis(axis(true), length); }

namespace {

NSmartPtr<NArray> rangePair(double from, double to)
{
    NSmartPtr<NMutableArray> pair = NMutableArray::mutableArray();
    pair->addObject(NNumber::numberWithDouble(from));
    pair->addObject(NNumber::numberWithDouble(to));
    return pair;
}

} // namespace

NSmartPtr<NArray> GrafonRange::getXRangeArray() const
{
    double from = 0;
    double to = 0;
    getXRange(from, to);
    return rangePair(from, to);
}

NSmartPtr<NArray> GrafonRange::getSXRangeArray() const
{
    double from = 0;
    double to = 0;
    getSXRange(from, to);
    return rangePair(from, to);
}
