/*
 * Shows a content rectangle through a frame by means of two values: the pivot, which is the
 * content point drawn at the view's centre, and the zoom about it. Gestures and the setters for
 * any thread read through requiredValue and post property keys to the render manager;
 * setValueForProp turns such keys into field writes. On the render side, prepare advances glide,
 * bounce and zoom spring, builds the content transform and then places the scroll bars. The
 * in-panning flag divides the work: while it is set the frame step leaves pivot and zoom to the
 * gesture, and once it clears the last posted glide velocity takes over.
 */
#include "NGLScrollRenderTree.h"

#include <algorithm>
#include <cmath>

#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NGLScrollBar.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLScrollRenderTree);

namespace {

// Glide: the velocity kept from one frame to the next, and the step (or
// velocity) at which an axis stops.
constexpr float kGlideDamping = 0.9f;
constexpr float kGlideThreshold = 1.0f;
// Bounce: the speed back is this many times the overshoot per second, at
// least this share of the content's larger side per second.
constexpr double kBounceRate = 6.666;
// The floor lets a bounce arrive, since a speed purely proportional to the overshoot would fade
// with it. With a larger side of 1000 it is about 13 units per second, which takes over once the
// overshoot falls below about 1.95 units.
constexpr double kBounceMinimumRate = 0.0130208;
// Zoom spring: the share of the zoom regained per second.
constexpr float kZoomSpringRate = 10.0f;
// How far from the content's centre a pan may take the pivot, in extents.
constexpr double kPanReach = 0.9;
// Scroll bars fade in and out over these many seconds.
constexpr float kBarShowDuration = 0.1f;
constexpr float kBarHideDuration = 0.5f;

// False also stands for a value that yields no number, so such a value clears a flag instead of
// failing.
bool boolOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number && number->boolValue();
}

float floatOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : 0.0f;
}

NPoint pointOf(NObject* value, const NPoint& fallback)
{
    NGLNPointValue* point = NQueryClass<NGLNPointValue>(value);
    return point ? point->value() : fallback;
}

// std::round takes halves away from zero, so round(-v) equals -round(v). contentTransform needs
// that symmetry for its shifts by the pivot and back to cancel at zoom 1.
double roundedIf(bool round, double value) { return round ? std::round(value) : value; }

} // namespace

NGLScrollRenderTree::NGLScrollRenderTree() = default;

NGLScrollRenderTree::~NGLScrollRenderTree() = default;

// ------------------------------------------------------------- properties

bool NGLScrollRenderTree::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLScrollRenderTreeInPanningPropKey:
        m_inPanning = boolOf(value);
        // During a gesture pinchChanged posts the pivot that belongs to the new zoom itself. With
        // this flag left on, setZoomNonatomic would shift the pivot about the locked point a
        // second time. updateTransformations turns it on again once the gesture is over.
        if (m_inPanning)
            m_lockedPointZoomEnabled = false;
        return true;
    case NGLScrollRenderTreeInZoomingPropKey:
        m_inZooming = boolOf(value);
        return true;
    case NGLScrollRenderTreeContentRectPropKey: {
        NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
        // An empty rectangle counts as not set: the next setFrameNonatomic replaces it with the
        // frame and centres the pivot.
        setContentRectNonatomic(rect ? rect->value() : NRect{{0, 0}, {0, 0}});
        return true;
    }
    // A negative x alone marks the point as unlocked, so y may keep its old value.
    case NGLScrollRenderTreeLockedPointPropKey:
        if (NGLNPointValue* point = NQueryClass<NGLNPointValue>(value))
            m_lockedPoint = point->value();
        else
            m_lockedPoint.x = -1;
        return true;
    case NGLScrollRenderTreePivotPropKey:
        setPivotNonatomic(pointOf(value, NPoint{0, 0}));
        return true;
    case NGLScrollRenderTreeGlideVelocityPropKey:
        m_glideVelocity = pointOf(value, NPoint{0, 0});
        return true;
    case NGLScrollRenderTreeZoomPropKey:
        setZoomNonatomic(floatOf(value));
        return true;
    // The limit set last wins, so the two never cross.
    case NGLScrollRenderTreeMinZoomPropKey:
        // Limits of 1 to 4 given a minimum of 6 become 6 to 6. The order matters because
        // std::clamp, used on this pair in updateTransformations, requires a minimum that is not
        // above the maximum.
        m_minZoom = floatOf(value);
        m_maxZoom = std::max(m_maxZoom, m_minZoom);
        return true;
    case NGLScrollRenderTreeMaxZoomPropKey:
        m_maxZoom = floatOf(value);
        m_minZoom = std::min(m_minZoom, m_maxZoom);
        return true;
    case NGLScrollRenderTreeScrollMarginPropKey: {
        NGLMarginValue* margin = NQueryClass<NGLMarginValue>(value);
        // setFrameNonatomic and makeBar turn the margin into the bars' frame; storing it moves no
        // bar by itself.
        m_scrollMargin = margin ? margin->value() : NGLMargin{0, 0, 0, 0};
        return true;
    }
    case NGLScrollRenderTreePanBouncingPropKey:
        m_panBouncing = boolOf(value);
        return true;
    case NGLScrollRenderTreeZoomBouncingPropKey:
        m_zoomBouncing = boolOf(value);
        return true;
    default:
        return NGLRenderTree::setValueForProp(value, key);
    }
}

// The boxed classes must stay those that the getters further down name in requiredValue, such as
// NNumber for the zoom and NGLNPointValue for the pivot, and those that setValueForProp unpacks.
NSmartPtr<NObject> NGLScrollRenderTree::getValueForProp(int key) const
{
    switch (key) {
    case NGLScrollRenderTreeInPanningPropKey:
        return NNumber::numberWithBool(m_inPanning);
    case NGLScrollRenderTreeInZoomingPropKey:
        return NNumber::numberWithBool(m_inZooming);
    case NGLScrollRenderTreeContentRectPropKey:
        return NGLRectValue::rectValue(m_contentRect);
    case NGLScrollRenderTreeLockedPointPropKey:
        return NNew<NGLNPointValue>(m_lockedPoint);
    case NGLScrollRenderTreePivotPropKey:
        return NNew<NGLNPointValue>(m_pivot);
    case NGLScrollRenderTreeGlideVelocityPropKey:
        return NNew<NGLNPointValue>(m_glideVelocity);
    case NGLScrollRenderTreeZoomPropKey:
        return NNumber::numberWithFloat(m_zoom);
    case NGLScrollRenderTreeMinZoomPropKey:
        return NNumber::numberWithFloat(m_minZoom);
    case NGLScrollRenderTreeMaxZoomPropKey:
        return NNumber::numberWithFloat(m_maxZoom);
    case NGLScrollRenderTreeScrollMarginPropKey:
        return NGLMarginValue::marginValue(m_scrollMargin);
    case NGLScrollRenderTreePanBouncingPropKey:
        return NNumber::numberWithBool(m_panBouncing);
    case NGLScrollRenderTreeZoomBouncingPropKey:
        return NNumber::numberWithBool(m_zoomBouncing);
    default:
        return NGLRenderTree::getValueForProp(key);
    }
}

// ------------------------------------------------------------ render side

void NGLScrollRenderTree::setContentRectNonatomic(const NRect& rect) { m_contentRect = rect; }

void NGLScrollRenderTree::setPivotNonatomic(const NPoint& pivot) { m_pivot = pivot; }

void NGLScrollRenderTree::setZoomNonatomic(float zoom)
{
    // Keeps the locked point where it is on screen, which means keeping (locked - pivot) x zoom
    // constant. With the point at 10, the pivot at 30 and the zoom going from 1 to 2, k is 0.5 and
    // the pivot becomes 20: the distance is -20 before and after. A zoom of 0 would divide by
    // zero, so it leaves the pivot alone.
    if (isPointLockedNonatomic() && m_lockedPointZoomEnabled && zoom != 0) {
        double k = double(m_zoom) / double(zoom);
        m_pivot.x = m_lockedPoint.x + (m_pivot.x - m_lockedPoint.x) * k;
        m_pivot.y = m_lockedPoint.y + (m_pivot.y - m_lockedPoint.y) * k;
    }
    m_zoom = zoom;
}

void NGLScrollRenderTree::setFrameNonatomic(const NRect& frame)
{
    NGLRenderTree::setFrameNonatomic(frame);
    // The bars' frame is relative to the tree, so the frame's origin does not enter. A 320 x 480
    // frame with margins of 10 gives an origin of (10, 10) and a size of 300 x 460.
    NRect barFrame{{m_scrollMargin.left, m_scrollMargin.bottom},
                   {frame.size.width - m_scrollMargin.left - m_scrollMargin.right,
                    frame.size.height - m_scrollMargin.bottom - m_scrollMargin.top}};
    for (NGLScrollBar* bar : {m_horizontalBar.get(), m_verticalBar.get()})
        if (bar)
            bar->setFrameNonatomic(barFrame);
    // Until content is set, the frame stands in for it, with the pivot in its middle: a 320 x 480
    // frame at the origin gives (160, 240). Both sides must be 0, so content set before the frame
    // survives.
    if (m_contentRect.size.width == 0 && m_contentRect.size.height == 0) {
        m_contentRect = frame;
        m_pivot = NPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
    }
}

void NGLScrollRenderTree::setContentScaleNonatomic(float scale)
{
    NGLRenderTree::setContentScaleNonatomic(scale);
    // The bars are prepared and rendered by hand in this class, so a change of scale has to be
    // handed on to them as well.
    for (NGLScrollBar* bar : {m_horizontalBar.get(), m_verticalBar.get()})
        if (bar)
            bar->setContentScaleNonatomic(scale);
}

void NGLScrollRenderTree::setGUIScaleNonatomic(float scale)
{
    NGLRenderTree::setGUIScaleNonatomic(scale);
    for (NGLScrollBar* bar : {m_horizontalBar.get(), m_verticalBar.get()})
        if (bar)
            bar->setGUIScaleNonatomic(scale);
}

NTransform NGLScrollRenderTree::contentTransform(const NTransform& parent, const NRect& view) const
{
    return contentTransform(parent, view, m_pivot, m_zoom);
}

NTransform NGLScrollRenderTree::contentTransform(const NTransform& parent, const NRect& view, const NPoint& pivot,
                                                 float zoom) const
{
    // Whole-number offsets keep resting content sharp. During a glide the fractions are kept,
    // unless the tree is pixel-aligned, because rounding would make slow movement advance in
    // jumps.
    bool round = m_atRest || m_pixelAligned;
    NRect frame = frameNonatomic();
    NTransform transform = parent;
    transform.translate(float(frame.origin.x), float(frame.origin.y), 0);
    // Brings the pivot to the middle of the view. With frame and view at 0, a view width of 320,
    // pivot x 100 and zoom 2, content x 100 lands at 160 and content x 110 at 180.
    transform.translate(float(roundedIf(round, view.size.width / 2 - pivot.x - view.origin.x)),
                        float(roundedIf(round, view.size.height / 2 - pivot.y - view.origin.y)), 0);
    // These three steps scale about the pivot, so the order matters: content is shifted by -pivot,
    // scaled, then shifted back. Both shifts round the same value, so at zoom 1 they cancel and
    // only the offset above remains.
    transform.translate(float(roundedIf(round, pivot.x)), float(roundedIf(round, pivot.y)), 0);
    transform.scale(zoom, zoom, zoom);
    transform.translate(float(roundedIf(round, -pivot.x)), float(roundedIf(round, -pivot.y)), 0);
    return transform;
}

NTransform NGLScrollRenderTree::prepare(NGLPrepareInfo* info)
{
    NRect frame = frameNonatomic();
    // A tree drawn as a sprite has a view of its own, which starts at 0 and has the frame's size;
    // otherwise the viewport of the pass is the view.
    NRect view = drawnAsSprite() ? NRect{{0, 0}, frame.size} : info->viewport;
    bool moved = false;
    // A picking pass must not advance time. While the frame or the pivot is animated the step is
    // left out too, since it would post a pivot of its own against the animation's.
    if (!info->picking && !isAnimatingPropNonatomic(NGLSpriteFramePropKey)
        && !isAnimatingPropNonatomic(NGLScrollRenderTreePivotPropKey)) {
        moved = updateTransformations(view.size, info->frameDelta);
        if (moved)
            info->needsRedraw = true;
    }
    prepareContent(info, contentTransform(info->parentTransform, view));
    if (!info->picking)
        prepareBars(info, moved);
    // The world transform and offset of the tree itself, for its hit tests.
    NTransform world = NGLSprite::prepare(info);
    return drawnAsSprite() ? world : info->parentTransform;
}

void NGLScrollRenderTree::render(NGLRenderInfo* info)
{
    NGLRenderTree::render(info);
    // Bars take no part in picking, so a touch on one reaches what lies beneath it.
    if (info->picking)
        return;
    // Drawn after the tree so that they lie on top. The bitmap test matches the one in
    // prepareBars, which prepares no bar without a bitmap.
    for (NGLScrollBar* bar : {m_verticalBar.get(), m_horizontalBar.get()})
        if (bar && bar->bitmapNonatomic())
            bar->render(info);
}

// ------------------------------------------------------------ scroll bars

void NGLScrollRenderTree::prepareBars(NGLPrepareInfo* info, bool moved)
{
    // A bar without a bitmap counts as absent: it is not prepared and takes no room from the other
    // bar's track.
    NGLScrollBar* vertical = m_verticalBar && m_verticalBar->bitmapNonatomic() ? m_verticalBar.get() : nullptr;
    NGLScrollBar* horizontal = m_horizontalBar && m_horizontalBar->bitmapNonatomic() ? m_horizontalBar.get() : nullptr;
    if (vertical) {
        handleScroll(vertical, moved, horizontal ? float(horizontal->bitmapSizeNonatomic().width) : 0.0f);
        vertical->prepare(info);
        // Asks for further frames while a fade runs, so that it can finish after all other
        // movement has stopped.
        info->needsRedraw = info->needsRedraw || vertical->isAnimatingNonatomic();
    }
    if (horizontal) {
        handleScroll(horizontal, moved, vertical ? float(vertical->bitmapSizeNonatomic().height) : 0.0f);
        horizontal->prepare(info);
        info->needsRedraw = info->needsRedraw || horizontal->isAnimatingNonatomic();
    }
}

void NGLScrollRenderTree::handleScroll(NGLScrollBar* bar, bool moved, float offset)
{
    bool vertical = bar->isVertical();
    NRect barFrame = bar->frameNonatomic();
    NIntSize bitmap = bar->bitmapNonatomic() ? bar->bitmapNonatomic()->size() : NIntSize{0, 0};
    double cs = m_contentScale;
    double x = offset;
    // Along the bar's axis: track length, smallest knob, content, view, pivot.
    double track = (vertical ? barFrame.size.height : barFrame.size.width) - x;
    // The bitmap's size is in pixels; dividing by the content scale gives the units of the track.
    double smallest = double(vertical ? bitmap.height : bitmap.width) / cs;
    double content = vertical ? m_contentRect.size.height : m_contentRect.size.width;
    double view = vertical ? frameNonatomic().size.height : frameNonatomic().size.width;
    double pivot = vertical ? m_pivot.y : m_pivot.x;
    // Both tracks are shortened by the offset, but the vertical one leaves the gap at its start
    // and the horizontal one at its end.
    double start = vertical ? x : 0;
    double z = m_zoom;
    double zoomed = z * content;
    // Content that exactly fits, or none at all, fills the track from its start.
    double fraction = zoomed != view ? (z * pivot - view / 2) / (zoomed - view) : 0;
    double knob = zoomed > 0 ? track * view / zoomed : track;
    double s = (track - knob) * fraction + start;
    // Overscroll squeezes the knob against the end of the track. In the same example pivot 150
    // gives s = -20, so the knob shrinks by 40 to 120 and starts at 0. The block for the far end
    // mirrors this.
    if (s < start) {
        knob += 2 * (s - start);
        s = start;
    }
    double past = s + knob - (track + start);
    if (past > 0) {
        s += past;
        knob -= 2 * past;
    }
    // The squeeze or very long content may leave less than the bitmap needs. Enlarging the knob
    // could push it past the track's end, hence the new limit on s.
    if (knob < smallest) {
        knob = smallest;
        s = std::min(s, track - smallest + start);
    }
    bool& shown = vertical ? m_verticalBarShown : m_horizontalBarShown;
    // Compares whole units, so that a remainder from the zoom does not count as scrollable: 400.6
    // against 400.2 is not larger.
    bool larger = int64_t(zoomed) > int64_t(view);
    if (m_zoom > m_minZoom && larger && m_inPanning && !m_inZooming) {
        if (!shown) {
            // A fade-out may still be running from the last pan and would work against the
            // fade-in.
            bar->stopAnimatingPropNonatomic(NGLSpriteAlphaPropKey);
            bar->setAlphaAnimated(1, kBarShowDuration, 0);
            shown = true;
        }
    } else if (!moved && (!m_inPanning || m_inZooming) && shown) {
        // Waiting for a frame without movement keeps the bar visible through glide and bounce
        // after the finger lifts. The shown flag makes the fade start once and not again on every
        // frame.
        bar->setAlphaAnimated(0, kBarHideDuration, 0);
        shown = false;
    }
    bar->setPositionNonatomic(float(s));
    // The length is passed in pixels, the position in units. At content scale 2 a knob of 10 units
    // has a length of 20.
    bar->setLengthNonatomic(float(knob * cs));
}

void NGLScrollRenderTree::makeBar(NSmartPtr<NGLScrollBar>& bar, bool vertical, NBitmap* bitmap)
{
    // The bar is made once; later calls only exchange its bitmap.
    if (!bar) {
        bar = m_renderManager->createDefaultGLObject<NGLScrollBar>();
        bar->setVertical(vertical);
        // A bar made after the tree's frame was set takes its place at once.
        NRect frame = this->frame();
        NGLMargin margin = scrollMargin();
        bar->setFrame(
            NRect{{margin.left, margin.bottom},
                  {frame.size.width - margin.left - margin.right, frame.size.height - margin.bottom - margin.top}});
    }
    // Starts invisible; handleScroll fades it in when a pan calls for it.
    bar->setAlpha(0);
    bar->setBitmap(bitmap);
}

void NGLScrollRenderTree::setBitmapForHorizontalScroll(NBitmap* bitmap) { makeBar(m_horizontalBar, false, bitmap); }

void NGLScrollRenderTree::setBitmapForVerticalScroll(NBitmap* bitmap) { makeBar(m_verticalBar, true, bitmap); }

// ------------------------------------------------------------ the maths

void NGLScrollRenderTree::springPan(double origin, double extent, double view, double& position, float zoom,
                                    bool bouncing) const
{
    double z = zoom;
    double centre = origin + extent / 2;
    // With content larger than the view, the pivot must stay half a view (h, in content units)
    // away from both edges. For content 0 to 1000, a view of 400 and zoom 1 that allows 200 to
    // 800. A position of 100 becomes 200, or with bouncing 150, half of the way back, which feels
    // like resistance to the finger.
    if (view < z * extent) {
        double h = view / (2 * z);
        double target = position;
        if (origin > position - h)
            target = origin + h;
        else if (position + h > origin + extent)
            target = origin + extent - h;
        position = bouncing ? (position + target) / 2 : target;
    } else {
        // Content that fits has a single resting place, its centre, and bouncing again goes half
        // of the way there.
        position = bouncing ? (position + centre) / 2 : centre;
    }
    // Bounds even a bouncing pan: content from 0 to 1000 keeps the pivot within -400 to 1400.
    position = std::clamp(position, centre - kPanReach * extent, centre + kPanReach * extent);
}

void NGLScrollRenderTree::springZoom(float& zoom, float minimum, float maximum) const
{
    if (!m_zoomBouncing) {
        zoom = std::clamp(zoom, minimum, maximum);
        return;
    }
    // Halves the excess so that a pinch meets resistance. With limits of 1 and 4, a zoom of 6
    // becomes 5; 30 becomes 17 and is then cut to 12, three times the maximum.
    // updateTransformations brings the zoom back within the limits later.
    if (zoom < minimum)
        zoom = (zoom + minimum) / 2;
    else if (zoom > maximum)
        zoom = (zoom + maximum) / 2;
    zoom = std::clamp(zoom, minimum / 3, maximum * 3);
}

bool NGLScrollRenderTree::glide(double& position, double& velocity, float zoom, float damping, float threshold,
                                float timeStep) const
{
    if (velocity == 0)
        return false;
    // Damping counts calls, not seconds. The velocity is in view units per second, so the step is
    // divided by the zoom: 600 at zoom 2 over 1/60 second slows to 540 and moves the pivot by 4.5.
    velocity *= damping;
    double step = double(timeStep) * velocity / zoom;
    position += step;
    // A pixel-aligned tree stops as soon as its step is no more than one content unit; other trees
    // go by the velocity.
    double measure = m_pixelAligned ? step : velocity;
    // The last step has already been applied when this returns false, so the caller has to post
    // the position whatever the result.
    if (threshold >= std::fabs(measure)) {
        velocity = 0;
        return false;
    }
    return true;
}

bool NGLScrollRenderTree::bounce(double origin, double extent, double view, float zoom, double& position,
                                 double& velocity, float timeStep, bool bouncing) const
{
    double z = zoom;
    double minimumSpeed = kBounceMinimumRate * std::max(m_contentRect.size.width, m_contentRect.size.height);
    if (z * extent > view) {
        double h = view / (2 * z);
        double start = origin, end = origin + extent;
        // Without bouncing the position goes to the edge at once, whatever the time step, and this
        // does not count as movement. pinchChanged relies on that with a step of 0.
        if (!bouncing) {
            if (start > position - h)
                position = start + h;
            else if (position + h > end)
                position = end - h;
            return false;
        }
        // With content 0 to 1000, a view of 400, zoom 1 and position 100, the overshoot is 100 and
        // the speed 666.6, so 0.01 second brings the position to about 106.7.
        if (start > position - h) {
            double overshoot = start - position + h;
            position += timeStep * std::max(kBounceRate * std::fabs(overshoot), minimumSpeed);
            // Ends the glide on this axis, which would otherwise push the position outwards again
            // on the next frame.
            velocity = 0;
            // A long time step could carry the position past the edge and into the content; it
            // stops exactly at the edge.
            if (position - h > start)
                position = start + h;
            return true;
        }
        if (position + h > end) {
            double overshoot = end - position - h;
            position -= timeStep * std::max(kBounceRate * std::fabs(overshoot), minimumSpeed);
            velocity = 0;
            if (position + h < end)
                position = end - h;
            return true;
        }
        return false;
    }
    double centre = origin + extent / 2;
    if (!bouncing) {
        position = centre;
        return false;
    }
    // An exact comparison is enough, because the min and max below land on the centre itself and
    // not just near it.
    if (position == centre)
        return false;
    double speed = std::max(kBounceRate * std::fabs(position - centre), minimumSpeed);
    if (position < centre)
        position = std::min(position + timeStep * speed, centre);
    else
        position = std::max(position - timeStep * speed, centre);
    velocity = 0;
    return true;
}

void NGLScrollRenderTree::snapToLockedPoint(NPoint& p, NPoint* a, NPoint* b, const NPoint& locked, const NRect&,
                                            const NGLBoundingBox&, float z1, float z2) const
{
    // z1 is the zoom before and z2 the zoom after, which must not be 0. p and a are scaled about
    // the locked point, while b moves by the same distance as p. With locked 10, p 30 and a zoom
    // from 1 to 2, p becomes 20 and b shifts by -10. Either pointer may be null.
    double f = double(z1) / double(z2);
    NPoint before = p;
    p = NPoint{locked.x + (p.x - locked.x) * f, locked.y + (p.y - locked.y) * f};
    if (a)
        *a = NPoint{locked.x + (a->x - locked.x) * f, locked.y + (a->y - locked.y) * f};
    if (b)
        *b = NPoint{b->x + p.x - before.x, b->y + p.y - before.y};
}

bool NGLScrollRenderTree::updateTransformations(const NSize& viewSize, float timeStep)
{
    // The gesture owns pivot and zoom for now. Returning true keeps frames coming and counts as
    // movement for the bars.
    if (m_inPanning)
        return true;
    bool moved = false;
    bool glided = false;
    // Pivot and zoom are worked out on copies and posted at the end, whereas the glide velocity is
    // changed in place.
    NPoint pivot = m_pivot;
    const NRect& content = m_contentRect;
    // Below the minimum zoom with a point locked, the zoom spring moves the pivot through
    // setZoomNonatomic. Glide and bounce would pull it away from that path.
    if (!(isPointLockedNonatomic() && m_zoom < m_minZoom)) {
        // Glide comes first so that bounce sees the new position. Each result goes into a variable
        // of its own, because calling the functions inside the || would skip the second axis
        // whenever the first one moved.
        bool glidedX = glide(pivot.x, m_glideVelocity.x, m_zoom, kGlideDamping, kGlideThreshold, timeStep);
        bool glidedY = glide(pivot.y, m_glideVelocity.y, m_zoom, kGlideDamping, kGlideThreshold, timeStep);
        glided = glidedX || glidedY;
        bool bouncedX = bounce(content.origin.x, content.size.width, viewSize.width, m_zoom, pivot.x, m_glideVelocity.x,
                               timeStep, m_panBouncing);
        bool bouncedY = bounce(content.origin.y, content.size.height, viewSize.height, m_zoom, pivot.y,
                               m_glideVelocity.y, timeStep, m_panBouncing);
        moved = glided || bouncedX || bouncedY;
    }
    float zoom = m_zoom;
    if (!m_zoomBouncing) {
        zoom = std::clamp(zoom, m_minZoom, m_maxZoom);
    } else if (zoom < m_minZoom) {
        // The step is proportional to the zoom and ends on the limit. With a minimum of 1 and a
        // step of 0.02 second, 0.5 becomes 0.6; with a maximum of 4, a zoom of 6 becomes 4.8.
        zoom = std::min(zoom + timeStep * kZoomSpringRate * zoom, m_minZoom);
    } else if (zoom > m_maxZoom) {
        zoom = std::max(zoom - timeStep * kZoomSpringRate * zoom, m_maxZoom);
        // Zooming out shows more content, so the pivot's allowed range narrows and has to be
        // applied again at the new zoom. With a locked point the pivot follows that point instead.
        if (!isPointLockedNonatomic()) {
            springPan(content.origin.x, content.size.width, viewSize.width, pivot.x, zoom, false);
            springPan(content.origin.y, content.size.height, viewSize.height, pivot.y, zoom, false);
        }
    }
    moved = moved || zoom != m_zoom;
    // Must be set before the zoom is posted, so that setZoomNonatomic holds the locked point in
    // place during the spring.
    m_lockedPointZoomEnabled = true;
    if (m_renderManager) {
        // The pivot goes before the zoom: the zoom's setter may correct the pivot for a locked
        // point, and a pivot written afterwards would undo that.
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(pivot),
                                                         NGLScrollRenderTreePivotPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(zoom),
                                                         NGLScrollRenderTreeZoomPropKey);
    }
    // From here on contentTransform rounds its offsets, until a glide starts again.
    m_atRest = !glided;
    return moved;
}

// ------------------------------------------------------------- gestures

void NGLScrollRenderTree::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    // Whatever reaches the tree is consumed: the pass-on flag stays clear.
    if (NGLPanEvent* pan = NQueryClass<NGLPanEvent>(event)) {
        switch (pan->phase()) {
        case NGLEventPhaseBegan:
            panBegan();
            break;
        case NGLEventPhaseChanged:
            panChanged(pan->translation(), pan->velocity());
            break;
        case NGLEventPhaseEnded:
            panEnded();
            break;
        default:
            break;
        }
        return;
    }
    // A directional zoom is a zoom too, but not one the tree follows.
    if (event && event->className() == NGLZoomEvent_className) {
        // The exact comparison of class names is what makes this static cast valid.
        NGLZoomEvent* zoom = static_cast<NGLZoomEvent*>(event);
        switch (zoom->phase()) {
        case NGLEventPhaseBegan:
            pinchBegan();
            break;
        case NGLEventPhaseChanged:
            pinchChanged(zoom->scale(), zoom->velocity());
            break;
        case NGLEventPhaseEnded:
            pinchEnded();
            break;
        default:
            break;
        }
    }
}

void NGLScrollRenderTree::panBegan()
{
    // Translations count from the start of the pan, so every change is worked out from these two
    // values and not from the current pivot.
    m_panStartPivot = pivot();
    m_panStartContentOrigin = contentRect().origin;
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(true), NGLScrollRenderTreeInPanningPropKey);
}

void NGLScrollRenderTree::panChanged(const NPoint& translation, const NPoint& velocity)
{
    // Drops a change that arrives when no gesture is in progress, such as one after the pan has
    // ended.
    if (!isInPanning())
        return;
    NRect content = contentRect();
    NGLBoundingBox view = boundingBox();
    float z = zoom();
    bool alongX = view.width < content.size.width || m_alwaysPanHorizontally;
    bool alongY = view.height < content.size.height || m_alwaysPanVertically;
    // Starting afresh each time lets springPan's halving act once per change; applied to an
    // already halved pivot it would add up. Horizontally the pivot moves against the finger: a
    // translation of 100 at zoom 2 takes it from 500 to 450. Vertically the sign is reversed.
    NPoint pivot = m_panStartPivot;
    if (alongX)
        pivot.x -= translation.x / z;
    if (alongY)
        pivot.y += translation.y / z;
    bool bouncing = panBouncingEnabled();
    springPan(m_panStartContentOrigin.x, content.size.width, view.width, pivot.x, z, bouncing);
    springPan(m_panStartContentOrigin.y, content.size.height, view.height, pivot.y, z, bouncing);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(pivot), NGLScrollRenderTreePivotPropKey);
    // Uses the same signs as the pivot above, and 0 for an axis that does not pan. The velocity
    // has no effect until the in-panning flag clears, as updateTransformations returns early
    // before then.
    NPoint glide{alongX ? -velocity.x * z : 0, alongY ? velocity.y * z : 0};
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(glide), NGLScrollRenderTreeGlideVelocityPropKey);
}

void NGLScrollRenderTree::panEnded()
{
    // The next frame step then begins to glide with the last velocity posted by panChanged, and to
    // bounce if the pivot lies outside its range.
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(false), NGLScrollRenderTreeInPanningPropKey);
}

void NGLScrollRenderTree::pinchBegan()
{
    m_pinchStartZoom = zoom();
    // The in-panning flag holds off the zoom spring during the pinch; the in-zooming flag tells
    // handleScroll that this is no plain pan, so the bars are not faded in.
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(true), NGLScrollRenderTreeInPanningPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(true), NGLScrollRenderTreeInZoomingPropKey);
}

void NGLScrollRenderTree::pinchChanged(float scale, float)
{
    if (!isInPanning())
        return;
    // The scale is relative to the start of the pinch: a start zoom of 2 and a scale of 1.5 give
    // 3. As with pans, this keeps the spring's halving from adding up.
    float z = scale * m_pinchStartZoom;
    springZoom(z, minZoom(), maxZoom());
    NPoint current = pivot();
    if (pointLocked()) {
        NPoint locked = lockedPoint();
        double k = double(zoom()) / double(z);
        NPoint moved{locked.x + (current.x - locked.x) * k, locked.y + (current.y - locked.y) * k};
        // Moves the stored start values along with the pivot, so that a pan going on at the same
        // time continues from the shifted place and does not jump back.
        m_panStartPivot =
            NPoint{locked.x + (m_panStartPivot.x - locked.x) * k, locked.y + (m_panStartPivot.y - locked.y) * k};
        m_panStartContentOrigin.x += moved.x - current.x;
        m_panStartContentOrigin.y += moved.y - current.y;
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(moved), NGLScrollRenderTreePivotPropKey);
    } else if (!zoomBouncingEnabled()) {
        NRect content = contentRect();
        NGLBoundingBox view = boundingBox();
        bool bouncing = panBouncingEnabled();
        double velocityX = 0, velocityY = 0;
        // A time step of 0 leaves only the immediate correction: without pan bouncing the pivot
        // goes to the edge or centre, with it the pivot stays. The two velocities exist just to
        // satisfy the call.
        bounce(content.origin.x, content.size.width, view.width, z, current.x, velocityX, 0, bouncing);
        bounce(content.origin.y, content.size.height, view.height, z, current.y, velocityY, 0, bouncing);
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(current), NGLScrollRenderTreePivotPropKey);
    }
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(z), NGLScrollRenderTreeZoomPropKey);
}

void NGLScrollRenderTree::pinchEnded()
{
    // With both flags clear, updateTransformations can bring a zoom outside the limits back and
    // the bars may show again on the next pan.
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(false), NGLScrollRenderTreeInPanningPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(false), NGLScrollRenderTreeInZoomingPropKey);
}

// ------------------------------------------------------------ any thread

NRect NGLScrollRenderTree::contentRect() const
{
    return requiredValue<NGLRectValue>(NGLScrollRenderTreeContentRectPropKey)->value();
}

void NGLScrollRenderTree::setContentRect(const NRect& rect)
{
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), NGLScrollRenderTreeContentRectPropKey);
}

NPoint NGLScrollRenderTree::pivot() const
{
    return requiredValue<NGLNPointValue>(NGLScrollRenderTreePivotPropKey)->value();
}

void NGLScrollRenderTree::setPivot(const NPoint& pivot)
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(pivot), NGLScrollRenderTreePivotPropKey);
}

void NGLScrollRenderTree::setPivotAnimated(const NPoint& pivot, float duration, float delay)
{
    // Starts from the pivot as read now. While the animation runs, prepare leaves out glide,
    // bounce and zoom spring.
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(this->pivot()), NNew<NGLNPointValue>(pivot),
                                      NGLScrollRenderTreePivotPropKey, duration, delay, false, false);
}

float NGLScrollRenderTree::zoom() const { return requiredValue<NNumber>(NGLScrollRenderTreeZoomPropKey)->floatValue(); }

void NGLScrollRenderTree::setZoom(float zoom)
{
    NRect content = contentRect();
    NGLBoundingBox view = boundingBox();
    NPoint p = pivot();
    // Keeps the pivot half a view away from the content's edges, without any bounce. For content 0
    // to 1000, a view of 400 and zoom 2, h is 100, so a pivot of 50 becomes 100. Content that fits
    // is centred, which also covers zoom 0 before the division is reached.
    auto keepInside = [zoom](double origin, double extent, double size, double& position) {
        if (size < extent * zoom) {
            double h = size / (2 * double(zoom));
            if (origin > position - h)
                position = origin + h;
            else if (position + h > origin + extent)
                position = origin + extent - h;
        } else {
            position = origin + extent / 2;
        }
    };
    keepInside(content.origin.x, content.size.width, view.width, p.x);
    keepInside(content.origin.y, content.size.height, view.height, p.y);
    setPivot(p);
    double clamped = std::clamp(zoom, minZoom(), maxZoom());
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(clamped), NGLScrollRenderTreeZoomPropKey);
}

void NGLScrollRenderTree::setZoomAnimated(float zoom, float duration, float delay)
{
    // Only the zoom is posted here; unlike setZoom, this does not bring the pivot back inside the
    // content.
    double clamped = std::clamp(zoom, minZoom(), maxZoom());
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(this->zoom()), NNumber::numberWithDouble(clamped),
                                      NGLScrollRenderTreeZoomPropKey, duration, delay, false, false);
}

float NGLScrollRenderTree::minZoom() const
{
    return requiredValue<NNumber>(NGLScrollRenderTreeMinZoomPropKey)->floatValue();
}

void NGLScrollRenderTree::setMinZoom(float zoom)
{
    // Raises the maximum with it, so that getters read a pair that holds.
    if (zoom > maxZoom())
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom), NGLScrollRenderTreeMaxZoomPropKey);
    // The other limit has gone out first, so the pair is not crossed between the two posts either.
    // setMaxZoom keeps the same order.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom), NGLScrollRenderTreeMinZoomPropKey);
}

float NGLScrollRenderTree::maxZoom() const
{
    return requiredValue<NNumber>(NGLScrollRenderTreeMaxZoomPropKey)->floatValue();
}

void NGLScrollRenderTree::setMaxZoom(float zoom)
{
    // Lowers the minimum with it, so that getters read a pair that holds.
    if (zoom < minZoom())
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom), NGLScrollRenderTreeMinZoomPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom), NGLScrollRenderTreeMaxZoomPropKey);
}

NGLMargin NGLScrollRenderTree::scrollMargin() const
{
    return requiredValue<NGLMarginValue>(NGLScrollRenderTreeScrollMarginPropKey)->value();
}

void NGLScrollRenderTree::setScrollMargin(const NGLMargin& margin)
{
    m_renderManager->addToTransaction(this, NGLMarginValue::marginValue(margin),
                                      NGLScrollRenderTreeScrollMarginPropKey);
}

bool NGLScrollRenderTree::panBouncingEnabled() const
{
    return requiredValue<NNumber>(NGLScrollRenderTreePanBouncingPropKey)->boolValue();
}

void NGLScrollRenderTree::setPanBouncingEnabled(bool enabled)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(enabled), NGLScrollRenderTreePanBouncingPropKey);
}

bool NGLScrollRenderTree::zoomBouncingEnabled() const
{
    return requiredValue<NNumber>(NGLScrollRenderTreeZoomBouncingPropKey)->boolValue();
}

void NGLScrollRenderTree::setZoomBouncingEnabled(bool enabled)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(enabled), NGLScrollRenderTreeZoomBouncingPropKey);
}

// True during a pinch as well, since pinchBegan sets both flags; isInZooming tells the two apart.
bool NGLScrollRenderTree::isInPanning() const
{
    return requiredValue<NNumber>(NGLScrollRenderTreeInPanningPropKey)->boolValue();
}

bool NGLScrollRenderTree::isInZooming() const
{
    return requiredValue<NNumber>(NGLScrollRenderTreeInZoomingPropKey)->boolValue();
}

NPoint NGLScrollRenderTree::glideVelocity() const
{
    return requiredValue<NGLNPointValue>(NGLScrollRenderTreeGlideVelocityPropKey)->value();
}

void NGLScrollRenderTree::lockPointOnScreen(const NPoint& point)
{
    NGLBoundingBox view = boundingBox();
    NPoint p = pivot();
    float z = zoom();
    // Converts the screen point to content coordinates, the reverse of contentTransform's scaling.
    // With pivot 500, a view of 400 starting at 0 and zoom 2, screen x 300 is 100 from the middle
    // and so content x 550.
    NPoint locked{p.x + (point.x - view.x - view.width / 2) / z, p.y + (point.y - view.y - view.height / 2) / z};
    // A point beside the content locks nothing and also releases an earlier lock.
    if (NRectContainsPoint(contentRect(), locked))
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(locked), NGLScrollRenderTreeLockedPointPropKey);
    else
        unlockPointOnScreen();
}

void NGLScrollRenderTree::unlockPointOnScreen()
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(NPoint{-1, -1}),
                                      NGLScrollRenderTreeLockedPointPropKey);
}

NPoint NGLScrollRenderTree::lockedPoint() const
{
    return requiredValue<NGLNPointValue>(NGLScrollRenderTreeLockedPointPropKey)->value();
}

bool NGLScrollRenderTree::pointLocked() const { return lockedPoint().x >= 0; }

void NGLScrollRenderTree::setActiveArea(const NRect& area, bool keepContent)
{
    setActiveAreaAnimated(area, 0, 0, keepContent);
}

void NGLScrollRenderTree::setActiveAreaAnimated(const NRect& area, float duration, float delay, bool keepContent)
{
    float z = zoom();
    NPoint p = pivot();
    NRect current = frame();
    NRect content = contentRect();
    NPoint moved;
    // Keeping the content still on screen requires that it covers the current frame on both axes;
    // otherwise the pivot is fitted to the new area instead.
    if (keepContent && content.size.width * z >= current.size.width && content.size.height * z >= current.size.height) {
        // Half of the origin's shift is how far the centre moves when the opposite edge stays put.
        // A frame from 0 to 400 that becomes 100 to 400 moves its centre from 200 to 250. At zoom
        // 1 the pivot then goes from 500 to 550, and content point 500 stays at 200.
        moved = NPoint{p.x - (current.origin.x - area.origin.x) / (2 * z),
                       p.y - (current.origin.y - area.origin.y) / (2 * z)};
        // The change is made at once, since the content is meant not to appear to move.
        duration = 0;
        delay = 0;
    } else {
        moved = NPoint{p.x + (current.origin.x - area.origin.x) / (2 * z),
                       p.y + (current.origin.y - area.origin.y) / (2 * z)};
        // Fitted to the new area's size and not the current frame's, because that is the view once
        // the change is complete.
        springPan(content.origin.x, content.size.width, area.size.width, moved.x, z, false);
        springPan(content.origin.y, content.size.height, area.size.height, moved.y, z, false);
    }
    // Pivot and frame share duration and delay so that they travel together. prepare checks for an
    // animation of either one before it runs the frame step.
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(p), NNew<NGLNPointValue>(moved),
                                      NGLScrollRenderTreePivotPropKey, duration, delay, false, false);
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(current), NGLRectValue::rectValue(area),
                                      NGLSpriteFramePropKey, duration, delay, false, false);
}
