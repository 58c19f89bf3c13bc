// The chart's main render tree: its properties, the gestures, the per-frame
// motion and the transforms it hands to its objects. The wheel, permanent
// rotation and 3D fitting are in GrafonRotateRenderTreeWheel.cpp, drawing
// in GrafonRotateRenderTreeRendering.cpp, the properties and the
// thread-safe accessors in GrafonRotateRenderTreeProperties.cpp.
#include "GrafonRotateRenderTree.h"

#include <algorithm>
#include <cmath>

#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NMutexInlineRec.h"
#include "NNumber.h"

// Turns gestures into changes of pivot, zoom and angles, and once per frame lets that state glide,
// spring back and settle before building the content transform from it. Gesture handlers post new
// values through the render manager's transactions; prepare, on the render side, steps the motion,
// sets the per-frame record and then prepares the objects below. The two sides meet in the
// in-panning flag, which pauses the motion while a gesture drives the values, and in the locked
// screen point, which pinches set, the motion steps re-anchor on and a new pan clears. 2D and 3D
// have separate motion steps, transforms and snaps.
N_DEFINE_CLASSNAME(GrafonRotateRenderTree);

namespace {

// The filter effect the tree draws its own texture with.
constexpr int32_t kFilterEffectKey = 50;
// Glide of the pivot after a pan.
constexpr float kGlideDamping = 0.95f;
constexpr float kGlideThreshold = 0.02f;
// A flick component above this many points per second counts for more.
constexpr double kFlickSpeed = 1000.0;
// Bounces move back by this many times the overshoot per second, at least
// this share of the content's larger side per second.
constexpr double kBounceRate = 6.666;
constexpr double kBounceMinimumRate = 0.0130208;
// Zoom springs regain this share of the zoom per second.
constexpr double kZoomSpringRate = 10.0;
// The wheel's inertia slows by this much per second.
constexpr float kWheelDeceleration = 400.0f;
// The angles' glide slows by this much per second, times the content scale.
constexpr float kAngleDeceleration = 600.0f;
// 3D pans spring past 1 at most this far.
constexpr double kPanReach3D = 1.9;
constexpr float kSnapScale3D = 1.2f;

// A flick's velocity component, carried further above 1000.
double flick(double component)
{
    // Just one factor loses its sign, so the direction survives: 500 stays 500, 2000 becomes 4000
    // and -2000 becomes -4000. At exactly 1000 both branches agree, so the speed has no jump
    // there.
    return std::fabs(component) > kFlickSpeed ? component * std::fabs(component) / kFlickSpeed : component;
}

// s = (M·v) / w.
NVector divided(const NTransform& transform, NVector v)
{
    // v is a by-value copy, so the caller's vector stays as it was. A result with w = 0 has no
    // finite position and comes back undivided, still with w = 0.
    transform.transform(v);
    if (v.w != 0) {
        v.x /= v.w;
        v.y /= v.w;
        v.z /= v.w;
        v.w = 1;
    }
    return v;
}

} // namespace

GrafonRotateRenderTree::GrafonRotateRenderTree()
{
    // The chart's trees glide about X too, and stop a glide by its
    // velocity rather than by its step.
    setGlideXEnabled(true);
    setPixelAligned(false);
}

GrafonRotateRenderTree::~GrafonRotateRenderTree()
{
    // Their GPU objects die on the render side.
    if (m_renderManager) {
        if (m_plainEffect)
            m_renderManager->addToTransactionForDestruction(m_plainEffect);
        if (m_spareFrameBuffer)
            m_renderManager->addToTransactionForDestruction(m_spareFrameBuffer);
    }
}

void GrafonRotateRenderTree::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // Runs first, so that no default it sets can replace the effect key or the labels layer
    // assigned below.
    NWGradientRenderTree::setDefaultsFromRenderManager(renderManager);
    setEffectKey(kFilterEffectKey);
    m_labelsLayer = renderManager->createDefaultGLObject<NGLSceneObject>();
}

void GrafonRotateRenderTree::setContentCorners(const NVector (&corners)[8])
{
    // The array-reference parameter makes the compiler reject anything but exactly eight corners,
    // so the copy needs no length check.
    std::copy(corners, corners + 8, m_contentCorners);
}

// ------------------------------------------------------------ the frame

NTransform GrafonRotateRenderTree::prepare(NGLPrepareInfo* info)
{
    // A picking pass draws without the filter; antialiasing comes back at rest.
    if (info->picking)
        switchAntialiasingNonatomic(false);
    // While an animation drives the engine's pivot or zoom, the motion step is skipped: it writes
    // these values back every time it runs to its end and would fight the animation. Animations of
    // a single pivot coordinate have keys of their own and are handled inside the motion steps.
    bool animated = isAnimatingPropNonatomic(NGLScrollRenderTreePivotPropKey)
        || isAnimatingPropNonatomic(NGLScrollRenderTreeZoomPropKey);
    // Asked after the switch above, because dropping antialiasing in mode 1 also takes the tree
    // off its own target.
    bool offscreen = shouldRenderOffscreen(info->picking);
    NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // Kept because applyRemapping overwrites the info's transform in 2D; this is also what the
    // method returns when it draws no sprite of its own.
    NTransform incoming = info->parentTransform;
    if (drawIn3DNonatomic()) {
        if (!info->picking && !animated) {
            // Permanent rotation has the lowest priority: it advances only in a frame where no
            // drag, glide, bounce or zoom spring is running, since the motion step answers true
            // for each of those.
            if (updateTransformations3D(info->frameDelta)) {
                info->needsRedraw = true;
            } else if (m_permanentRotationX || m_permanentRotationY) {
                applyPermanentRotation(info->frameDelta);
                info->needsRedraw = true;
            }
        }
        // w > 0 marks a valid starting offset. Without one there is nothing to blend from, and the
        // target applies at once whatever the transition value is.
        NVector offsets =
            m_axesOffsetsFrom.w > 0 ? m_axesOffsetsFrom.transit(m_axesOffsetsTo, m_transition) : m_axesOffsetsTo;
        info->userInfo = GrafonUserInfo::userInfo(false, m_pixelScale);
        NTransform content;
        apply3DTransform(content, pivotNonatomic(), zoomNonatomic(), angleXNonatomic(), angleYNonatomic(), offsets);
        prepareContent(info, content);
        // On screen the objects below have been prepared and draw themselves, so the tree has no
        // image of its own to place.
        if (!offscreen || !manager)
            return incoming;
        // The tree's own image is shown as a sprite over the viewport.
        NSmartPtr<NGLPrepareInfo> flat = NGLPrepareInfo::prepareInfo(info);
        // The sprite gets an info object of its own, so that its flat projection does not replace
        // the scene's projection in the info the caller passed.
        flat->parentTransform = incoming;
        flat->projection = manager->makeOrtho(info->viewport);
        return NGLSprite::prepare(flat);
    }
    if (!info->picking && !animated && updateTransformations2D(info->frameDelta))
        info->needsRedraw = true;
    // The result comes back inside the info because cloning trees call the same method through
    // GrafonCloningSource. Here it is lifted out as the content transform, and the incoming
    // transform is put back for the sprite and the caller.
    applyRemapping(info, offscreen);
    NTransform content = info->parentTransform;
    info->parentTransform = incoming;
    prepareContent(info, content);
    if (!offscreen || !manager)
        return incoming;
    // The tree's own image is shown as a sprite over its frame.
    NRect frame = frameNonatomic();
    NSmartPtr<NGLPrepareInfo> flat = NGLPrepareInfo::prepareInfo(info);
    // The sprite's projection spans the whole screen here, not the viewport as in 3D, so the
    // frame's position goes into the offset: a frame at (40, 20) with a zero offset gives (-40,
    // -20).
    flat->originOffset = NPoint{info->originOffset.x - frame.origin.x, info->originOffset.y - frame.origin.y};
    flat->projection = manager->makeOrtho(screenRect());
    return NGLSprite::prepare(flat);
}

void GrafonRotateRenderTree::prepareSubObjects(NGLPrepareInfo* info)
{
    NWGradientRenderTree::prepareSubObjects(info);
    // Null until setDefaultsFromRenderManager has run.
    if (m_labelsLayer)
        prepareObject(m_labelsLayer.get(), info);
}

void GrafonRotateRenderTree::applyRemapping(NGLPrepareInfo* info, bool offscreen)
{
    NTransform transform;
    apply2DTransform(transform, frameNonatomic(), screenRect().size, pivotNonatomic(),
                     NPoint{m_horizontalZoom, m_verticalZoom}, 0, m_wheelMode, offscreen);
    // Replaces the info's transform instead of multiplying onto it, so a caller that still needs
    // the old one must save it first, as prepare does.
    info->parentTransform = transform;
    // The wheel transform already contains zoom and pivot, so its record carries the angle.
    // Outside wheel mode the transform maps just the frame, and zoom, pivot and direction travel
    // in the record.
    if (m_wheelMode)
        info->userInfo = GrafonWheelInfo::wheelInfo(false, m_pixelScale, m_wheelAngle, offscreen);
    else
        info->userInfo = GrafonZoomInfo::zoomInfo(true, m_pixelScale, m_zoomDirection,
                                                  NPoint{m_horizontalZoom, m_verticalZoom}, pivotNonatomic());
}

bool GrafonRotateRenderTree::bounceZoom(double& zoom, double minimum, double maximum, float dt) const
{
    if (!zoomBouncingEnabledNonatomic()) {
        // std::clamp requires minimum <= maximum, so the limits must be ordered.
        zoom = std::clamp(zoom, minimum, maximum);
        return false;
    }
    if (zoom < minimum) {
        // The step is proportional to the zoom and stops on the limit. With zoom 12, maximum 10
        // and dt 0.016 the branch below takes off 1.92 and gives 10.08; the next step would pass
        // 10 and lands on it. The landing step still answers true, so rest is reported one frame
        // later.
        zoom = std::min(zoom + kZoomSpringRate * dt * zoom, minimum);
        return true;
    }
    if (zoom > maximum) {
        zoom = std::max(zoom - kZoomSpringRate * dt * zoom, maximum);
        return true;
    }
    return false;
}

bool GrafonRotateRenderTree::updateTransformations2D(float dt)
{
    // The gesture owns the pivot now, so nothing is moved or written back; true keeps frames
    // coming. A 2D pinch raises the same flag, which also holds back the zoom springs while the
    // fingers are down.
    if (inPanningNonatomic())
        return true;
    // The step works on local copies and writes them back together at the end, so the members
    // still hold the old zooms when the snap below compares old with new.
    NPoint pivot = pivotNonatomic();
    NPoint velocity = glideVelocityNonatomic();
    float wheel = m_wheelAngle;
    double h = m_horizontalZoom, v = m_verticalZoom;
    const NRect& content = contentRectNonatomic();
    // One animated coordinate turns bouncing off for both axes.
    bool allow = panBouncingEnabledNonatomic() && !isAnimatingPropNonatomic(GrafonRotateRenderTreePivotXPropKey)
        && !isAnimatingPropNonatomic(GrafonRotateRenderTreePivotYPropKey);
    // With stop at centre the horizontal pan limits are those of zoom 1, whatever the zoom is.
    // panChanged and snapToLockedPoint2D apply the same rule and must stay in step with this one,
    // or a gesture would leave the pivot where the next frame pulls it away.
    float panZoomX = m_stopAtCenter ? 1.0f : float(h);
    // Glide comes before bounce, so that a glide that ran past the content is caught in the same
    // frame. The results are stored separately instead of being joined with ||, which would skip
    // the second axis whenever the first one moved.
    bool glidedX = glide(pivot.x, velocity.x, float(h), kGlideDamping, kGlideThreshold, dt);
    bool glidedY = glide(pivot.y, velocity.y, float(v), kGlideDamping, kGlideThreshold, dt);
    bool bouncedX = bounce(content.origin.x, content.size.width, 1.0, panZoomX, pivot.x, velocity.x, dt, allow);
    bool bouncedY = bounce(content.origin.y, content.size.height, 1.0, float(v), pivot.y, velocity.y, dt, allow);
    bool zoomedX = bounceZoom(h, m_minDirectionalZoom.x, m_maxDirectionalZoom.x, dt);
    bool zoomedY = bounceZoom(v, m_minDirectionalZoom.y, m_maxDirectionalZoom.y, dt);
    double wheelSpeed = m_wheelSpeed;
    bool turned = m_wheelMode && glideRotation(wheel, wheelSpeed, kWheelDeceleration, dt);

    // The flag remembers that motion was reported, so the ended notification is sent once, in the
    // first frame at rest, and not in every idle frame after it. A plain glide counts as motion
    // here too.
    if (glidedX || glidedY || bouncedX || bouncedY) {
        m_panBouncingReported = true;
        panBouncingNotification.perform();
    } else if (m_panBouncingReported) {
        m_panBouncingReported = false;
        panBouncingEndedNotification.perform();
    }
    // The same latch for the zoom springs: the main-thread zoom change goes out once, after both
    // axes are back within their limits.
    if (zoomedX || zoomedY) {
        m_zoomBouncingReported = true;
        zoomBouncingNotification.perform();
    } else if (m_zoomBouncingReported) {
        m_zoomBouncingReported = false;
        zoomChangedMainThreadNotification.perform();
    }
    // The engine's locked point is in content units of its own scroll
    // model; the chart re-anchors on the gesture's screen point instead.
    if (m_zoomToPoint) {
        NPoint point = lockedScreenPoint();
        // A negative x means that no point is locked; panBegan stores (-1, -1) for that. Both axes
        // may be springing at different rates, hence the independent direction.
        if (point.x >= 0)
            snapToLockedPoint2D(point, NPoint{m_horizontalZoom, m_verticalZoom}, NPoint{h, v},
                                GrafonZoomDirectionIndependent, pivot, frameNonatomic(), screenRect(), content,
                                m_wheelMode, m_stopAtCenter, renderProjectionNonatomic());
    }
    // Apart from the two report flags, nothing above has touched the tree's state. Without a
    // render manager the motion computed in this frame is dropped.
    if (m_renderManager) {
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(pivot),
                                                         NGLScrollRenderTreePivotPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(velocity),
                                                         NGLScrollRenderTreeGlideVelocityPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(wheel),
                                                         GrafonRotateRenderTreeWheelAnglePropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithDouble(wheelSpeed),
                                                         GrafonRotateRenderTreeWheelSpeedPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithDouble(h),
                                                         GrafonRotateRenderTreeHorizontalZoomPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithDouble(v),
                                                         GrafonRotateRenderTreeVerticalZoomPropKey);
    }
    return glidedX || glidedY || bouncedX || bouncedY || zoomedX || zoomedY || turned;
}

bool GrafonRotateRenderTree::bounce3D(double& position, double& velocity, float dt, bool allow) const
{
    // The limits are fixed at -1 and 1 and do not depend on content or zoom; a position exactly on
    // a limit is at rest.
    if (position >= -1 && position <= 1)
        return false;
    double limit = position > 1 ? 1.0 : -1.0;
    if (!allow) {
        // Without bouncing the position jumps to the limit and the velocity is left alone. The
        // answer is false, as no further frame is needed for it.
        position = limit;
        return false;
    }
    const NRect& content = contentRectNonatomic();
    // The speed falls with the overshoot, so the proportional part alone would approach the limit
    // ever more slowly; the minimum makes sure it arrives. Position 1.5 with content of side 1
    // moves at 3.333 per second, so a step of 0.016 s leads to about 1.447.
    double speed = std::max(kBounceRate * std::fabs(position - limit),
                            kBounceMinimumRate * std::max(content.size.width, content.size.height));
    position = limit > 0 ? std::max(position - dt * speed, limit) : std::min(position + dt * speed, limit);
    // Ends the glide that carried the position out, or it would push against the bounce in the
    // next frame.
    velocity = 0;
    return true;
}

void GrafonRotateRenderTree::springPan3D(double& position, bool bouncing)
{
    // The average with the limit is the half-way point: 1.6 becomes 1.3. From 2.8 on the cap of
    // 1.9 holds, so dragging further shows no more movement.
    if (position > 1)
        position = bouncing ? std::min((position + 1) / 2, kPanReach3D) : 1.0;
    else if (position < -1)
        position = bouncing ? std::max((position - 1) / 2, -kPanReach3D) : -1.0;
}

bool GrafonRotateRenderTree::updateTransformations3D(float dt)
{
    // Answering true here also keeps prepare from applying permanent rotation during a drag.
    if (inPanningNonatomic())
        return true;
    NPoint pivot = pivotNonatomic();
    NPoint velocity = glideVelocityNonatomic();
    double z = zoomNonatomic();
    bool allow = panBouncingEnabledNonatomic() && !isAnimatingPropNonatomic(GrafonRotateRenderTreePivotXPropKey)
        && !isAnimatingPropNonatomic(GrafonRotateRenderTreePivotYPropKey);
    bool glidedX = glide(pivot.x, velocity.x, float(z), kGlideDamping, kGlideThreshold, dt);
    bool glidedY = glide(pivot.y, velocity.y, float(z), kGlideDamping, kGlideThreshold, dt);
    bool bouncedX = bounce3D(pivot.x, velocity.x, dt, allow);
    bool bouncedY = bounce3D(pivot.y, velocity.y, dt, allow);
    double minimum = minZoomNonatomic(), maximum = maxZoomNonatomic();
    bool zoomed = false;
    // While the zoom springs back, the pivot is clamped hard to -1 .. 1, so a pan overshoot ends
    // at once and does not bounce alongside the zoom.
    if (zoomBouncingEnabledNonatomic() && (z < minimum || z > maximum)) {
        z = z < minimum ? std::min(z + kZoomSpringRate * dt * z, minimum)
                        : std::max(z - kZoomSpringRate * dt * z, maximum);
        pivot.x = std::clamp(pivot.x, -1.0, 1.0);
        pivot.y = std::clamp(pivot.y, -1.0, 1.0);
        m_zoomBouncingReported = true;
        zoomed = true;
    } else {
        // Takes effect when zoom bouncing is off; with bouncing on, z is already within the limits
        // in this branch.
        z = std::clamp(z, minimum, maximum);
        if (m_zoomBouncingReported) {
            m_zoomBouncingReported = false;
            zoomChangedMainThreadNotification.perform();
        }
    }
    // The engine's locked point is in content units of its own scroll
    // model; the chart re-anchors on the gesture's screen point instead.
    if (m_zoomToPoint) {
        NPoint point = lockedScreenPoint();
        // zoomNonatomic() still returns the old zoom because z has not been written back. The
        // target offsets are used even while the axes are in transition.
        if (point.x >= 0)
            snapToLockedPoint3D(point, zoomNonatomic(), float(z), pivot, angleXNonatomic(), angleYNonatomic(),
                                m_axesOffsetsTo, screenRect(), renderProjectionNonatomic());
    }
    float angleX = angleXNonatomic(), angleY = angleYNonatomic();
    NPoint angular = angleGlideVelocityNonatomic();
    float deceleration = kAngleDeceleration * contentScaleNonatomic();
    // The && skips the glide of a disabled axis, whose angle and velocity are then written back
    // unchanged.
    bool turnedX = glideXEnabled() && glideRotation(angleX, angular.x, deceleration, dt);
    bool turnedY = glideYEnabled() && glideRotation(angleY, angular.y, deceleration, dt);
    if (m_renderManager) {
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(pivot),
                                                         NGLScrollRenderTreePivotPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(velocity),
                                                         NGLScrollRenderTreeGlideVelocityPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(float(z)),
                                                         NGLScrollRenderTreeZoomPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(angular),
                                                         NGLRotateRenderTreeGlideVelocityPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(angleX),
                                                         NGLRotateRenderTreeAngleXPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(angleY),
                                                         NGLRotateRenderTreeAngleYPropKey);
    }
    return glidedX || glidedY || bouncedX || bouncedY || zoomed || turnedX || turnedY;
}

// ------------------------------------------------------------ transforms

void GrafonRotateRenderTree::apply3DTransform(NTransform& transform, const NPoint& pivot, float zoom, float angleX,
                                              float angleY, const NVector& offsets)
{
    float px = float(pivot.x), py = float(pivot.y);
    // The eye sits 3 units from the pivot along Y and looks straight at it with Z up, so panning
    // moves the camera sideways without tilting it. The later calls apply to the content first:
    // offsets, then the turns about Y and X, then the zoom. Zoom and rotation therefore act about
    // the offset content's origin, not about the pivot.
    transform.lookAt(px, 3, py, px, 0, py, 0, 0, 1);
    transform.scale(zoom, zoom, zoom);
    transform.rotateX(angleX);
    transform.rotateY(angleY);
    transform.translate(offsets.x, offsets.y, offsets.z);
}

void GrafonRotateRenderTree::apply2DTransform(NTransform& transform, const NRect& frame, const NSize& screen,
                                              const NPoint& pivot, const NPoint& zoom, float, bool wheel,
                                              bool offscreen)
{
    double sw = screen.width, sh = screen.height;
    // Leaves the transform as it came in when the screen has no size, which also avoids dividing
    // by zero.
    if (sw <= 0 || sh <= 0)
        return;
    if (wheel) {
        // The frame's centre relative to the screen's, in half screen heights: a 600 x 600 frame
        // at (200, 0) on an 800 x 600 screen gives cx = 200 / 600 = 0.333 and cy = 0.
        double cx = (2 * frame.origin.x + frame.size.width - sw) / sh;
        double cy = (2 * frame.origin.y + frame.size.height - sh) / sh;
        double sx = 2 * frame.size.width / sw, sy = 2 * frame.size.height / sh;
        transform.translate(float(cx), float(cy), 0);
        transform.scale(float(zoom.x), float(zoom.y), 1);
        // Content is moved so that the frame's centre lies at the origin, scaled there and moved
        // back, so zooming keeps that centre in place. At zoom 1 and pivot (0.5, 0.5) the three
        // steps cancel out.
        transform.translate(float((0.5 - pivot.x) * sx - cx), float((0.5 - pivot.y) * sy - cy), 0);
    } else if (offscreen) {
        // The tree's own target holds the frame alone, so the unit square fills the full -1 .. 1
        // range; the frame's place on the screen is applied when the sprite is drawn.
        transform.translate(-1, -1, -3);
        transform.scale(2, 2, 1);
    } else {
        // Maps the unit square to the frame's part of -1 .. 1: a frame from x 200 to 600 on a
        // screen 800 wide starts at -0.5 and has scale 1, so it ends at 0.5. Zoom and pivot are
        // not used here.
        transform.translate(float(2 * frame.origin.x / sw - 1), float(2 * frame.origin.y / sh - 1), -3);
        transform.scale(float(2 * frame.size.width / sw), float(2 * frame.size.height / sh), 1);
    }
}

void GrafonRotateRenderTree::snapToLockedPoint2D(const NPoint& point, const NPoint& oldZoom, const NPoint& newZoom,
                                                 GrafonZoomDirection direction, NPoint& pivot, const NRect& frame,
                                                 const NRect& screen, const NRect& content, bool wheel,
                                                 bool stopAtCenter, const NTransform& projection) const
{
    double sw = screen.size.width, sh = screen.size.height;
    if (sw <= 0 || sh <= 0)
        return;
    // The screen point in the projection's -1 .. 1 range, ready to be taken back through the
    // inverse transform.
    NVector s(float(2 * point.x / sw - 1), float(2 * point.y / sh - 1), 0, 1);
    auto contentUnder = [&](const NPoint& zoom) {
        NTransform transform = contentTransform2D(frame, screen.size, pivot, zoom, direction, wheel);
        return divided((projection * transform).inverse(), s);
    };
    // Both lookups use the same, still unmoved pivot, so their difference comes from the zoom
    // change alone.
    NVector a = contentUnder(oldZoom);
    NVector b = contentUnder(newZoom);
    // In wheel mode one unit of pivot shifts the content by 2 units when the frame fills the
    // screen, so the difference counts half.
    double factor = wheel ? 0.5 : 1.0;
    // If content x 0.8 lay under the point before and 0.65 does now, the pivot moves by +0.15 to
    // bring 0.8 back. An axis whose zoom did not change gives no difference and keeps its pivot.
    pivot.x -= (b.x - a.x) * factor;
    pivot.y -= (b.y - a.y) * factor;
    // The content limits have the last word: near an edge the content may slide under the point so
    // that the pivot stays within them.
    springPan(content.origin.x, content.size.width, 1.0, pivot.x, stopAtCenter ? 1.0f : float(newZoom.x), false);
    springPan(content.origin.y, content.size.height, 1.0, pivot.y, float(newZoom.y), false);
}

void GrafonRotateRenderTree::snapToLockedPoint3D(const NPoint& point, float oldZoom, float newZoom, NPoint& pivot,
                                                 float angleX, float angleY, const NVector& offsets,
                                                 const NRect& screen, const NTransform& projection) const
{
    double sw = screen.size.width, sh = screen.size.height;
    if (sw <= 0 || sh <= 0)
        return;
    NVector s(float(2 * point.x / sw - 1), float(2 * point.y / sh - 1), 0, 1);
    // The content point that the offsets move to the origin, about which the scene turns. A screen
    // point fixes just a line of sight, so this point's projected depth is borrowed to pick one
    // place on it.
    NVector origin(-offsets.x, -offsets.y, -offsets.z, 1);
    NTransform before;
    apply3DTransform(before, pivot, oldZoom, angleX, angleY, offsets);
    NTransform m = projection * before;
    s.z = divided(m, origin).z;
    NVector world = divided(m.inverse(), s);
    NTransform after;
    apply3DTransform(after, pivot, newZoom, angleX, angleY, offsets);
    // Projects the same content point with the new zoom and the old pivot; how far it lands from
    // the gesture's point is the error to correct.
    NVector p = divided(projection * after, world);
    double px = (p.x + 1) / 2 * sw, py = (p.y + 1) / 2 * sh;
    // Converts an error in screen points to pivot units: on a screen 600 high k is 0.004, so a
    // miss of 50 points moves the pivot by 0.2.
    double k = 2 * double(kSnapScale3D) / sh;
    // The signs differ because the camera looks down the Y axis with Z up, which makes screen
    // right the scene's -X: a growing pivot x moves the picture right, a growing pivot y moves it
    // down.
    pivot.x = std::clamp(pivot.x + (point.x - px) * k, -1.0, 1.0);
    pivot.y = std::clamp(pivot.y - (point.y - py) * k, -1.0, 1.0);
}

// ------------------------------------------------------------- events

NRect GrafonRotateRenderTree::screenRect() const
{
    NGLNotifierRenderer* notifier = m_renderManager ? m_renderManager->notifierRenderer() : nullptr;
    // An empty rectangle stands for an unknown screen; the 2D transform and both snaps return
    // early on it.
    return notifier ? notifier->deviceScreenRect() : NRect{{0, 0}, {0, 0}};
}

NPoint GrafonRotateRenderTree::lockedScreenPoint() const
{
    if (!m_renderManager)
        return m_lockedScreenPoint;
    // The mutex keeps the frame from reading the x of one gesture event together with the y of
    // another.
    NMutexLocker lock(m_renderManager->mutex());
    return m_lockedScreenPoint;
}

void GrafonRotateRenderTree::setLockedScreenPoint(const NPoint& point)
{
    // Unlike the getter this needs a render manager, whose mutex it takes.
    NMutexLocker lock(m_renderManager->mutex());
    m_lockedScreenPoint = point;
}

void GrafonRotateRenderTree::lockZoomPoint(const NPoint& location)
{
    lockPointOnScreen(location);
    setLockedScreenPoint(location);
}

bool GrafonRotateRenderTree::hitWithHiLevelEvent(NGLHiLevelEvent* event) const
{
    NRect f = frame();
    const NPoint& p = event->location();
    // Y points up, so the bottom margin is added to the origin and the top one taken off the far
    // edge. Points exactly on the border miss, and margins that use up the frame leave nothing to
    // hit.
    return p.x > f.origin.x + m_interactionMargin.left && p.x < f.origin.x + f.size.width - m_interactionMargin.right
        && p.y > f.origin.y + m_interactionMargin.bottom && p.y < f.origin.y + f.size.height - m_interactionMargin.top;
}

void GrafonRotateRenderTree::handleMouseEvent(NGLMouseEvent* event)
{
    // Stops the old motion before the base class sees the press, so that it cannot cancel motion
    // the base starts from this same event.
    if (event->type() == NGLMouseEventTypeButton && event->pressed())
        stopInertia();
    NWGradientRenderTree::handleMouseEvent(event);
}

void GrafonRotateRenderTree::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    // Looks at the first touch alone: a second finger joining while the first is already down does
    // not stop the inertia again.
    if (event->count() > 0)
        if (NGLTouch* touch = NQueryClass<NGLTouch>(event->touches()->objectAtIndexNR(0)))
            if (touch->phase() == NGLEventPhaseBegan)
                stopInertia();
    NWGradientRenderTree::handleMultiTouchEvent(event);
}

void GrafonRotateRenderTree::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    if (NGLDirectionalZoomEvent* zoom = NQueryClass<NGLDirectionalZoomEvent>(event)) {
        // Directional zooms end in this method in every case, so mode 0 swallows the pinch and the
        // engine never gets to zoom by itself.
        if (m_zoomMode == 0)
            return;
        switch (zoom->phase()) {
        case NGLEventPhaseBegan:
            beginZoomGesture();
            break;
        case NGLEventPhaseChanged:
            directionalZoomChanged(zoom);
            break;
        case NGLEventPhaseEnded:
            endZoomGesture();
            break;
        default:
            break;
        }
        return;
    }
    NGLPanEvent* pan = NQueryClass<NGLPanEvent>(event);
    // Once zoomed in beyond 1, drags have to move the content, so they go to the engine. The
    // gesture flag keeps the pan that accompanies a pinch from turning the wheel.
    if (pan && wheelMode() && !drawIn3D() && horizontalZoom() <= 1.0f && !m_zoomGestureActive) {
        handleWheel(pan);
        return;
    }
    NWGradientRenderTree::handleHiLevelEvent(event);
}

void GrafonRotateRenderTree::beginZoomGesture()
{
    if (drawIn3D()) {
        pinchBegan();
    } else {
        // The event's scale counts from the start of the gesture, so later changes multiply these
        // saved zooms and not the current ones.
        m_zoomAtGestureStart = NPoint{horizontalZoom(), verticalZoom()};
        // None postpones the choice to the first change event, whose angle decides it for the rest
        // of the gesture.
        m_zoomDirection = m_pieLayout || m_zoomMode == 1 ? GrafonZoomDirectionBoth : GrafonZoomDirectionNone;
        // In panning pauses updateTransformations2D, so the springs do not pull against the
        // fingers; in zooming makes panChanged post a zero glide.
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(true), NGLScrollRenderTreeInPanningPropKey);
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(true), NGLScrollRenderTreeInZoomingPropKey);
    }
    m_zoomGestureActive = true;
}

void GrafonRotateRenderTree::endZoomGesture()
{
    if (drawIn3D()) {
        pinchEnded();
    } else {
        // With the flags cleared, the next frame's motion step springs an overshot zoom back. The
        // zero velocity keeps a pinch from ending in a glide.
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(false), NGLScrollRenderTreeInPanningPropKey);
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(false), NGLScrollRenderTreeInZoomingPropKey);
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(NPoint{0, 0}),
                                          NGLScrollRenderTreeGlideVelocityPropKey);
    }
    m_zoomGestureActive = false;
}

GrafonZoomDirection GrafonRotateRenderTree::zoomDirectionForAngle(float angle)
{
    // The bounds are about 30 and 60 degrees. The angle is not folded into the first quadrant: a
    // negative one counts as horizontal, and everything from 1.05 up as vertical.
    if (angle < 0.52f)
        return GrafonZoomDirectionHorizontal;
    if (angle < 1.05f)
        return GrafonZoomDirectionBoth;
    return GrafonZoomDirectionVertical;
}

void GrafonRotateRenderTree::directionalZoomChanged(NGLDirectionalZoomEvent* event)
{
    float scale = event->scale();
    if (drawIn3D()) {
        if (!isInPanning())
            return;
        // Always computed from the zoom at the pinch's start: start 2 and scale 1.5 give 3,
        // however many events came before.
        float z = m_pinchStartZoom * scale;
        springZoom(z, minZoom(), maxZoom());
        if (zoomToPointMode()) {
            lockZoomPoint(event->location());
            NPoint pivot = this->pivot();
            // zoom() must still return the zoom of the previous event here, so the new one is
            // posted further down; posting it first would make old and new equal and the snap
            // would correct nothing.
            snapToLockedPoint3D(event->location(), zoom(), z, pivot, angleX(), angleY(), axesOffsets(), screenRect(),
                                projection());
            setPivot(pivot);
        } else if (!zoomBouncingEnabled()) {
            NPoint pivot = this->pivot();
            NRect content = contentRect();
            NGLBoundingBox box = boundingBox();
            bool bouncing = panBouncingEnabled();
            double vx = 0, vy = 0;
            // A zero time step and throwaway velocities: the pivot is checked against the content
            // limits at the new zoom without starting any motion.
            bounce(content.origin.x, content.size.width, box.width, z, pivot.x, vx, 0, bouncing);
            bounce(content.origin.y, content.size.height, box.height, z, pivot.y, vy, 0, bouncing);
            setPivot(pivot);
        }
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(z), NGLScrollRenderTreeZoomPropKey);
        zoomChangedNotification.perform();
        zoomSetNotification.perform();
        return;
    }
    // Read before the setters below, because the getters return the newest pending value and the
    // snap needs the zoom from before this event.
    NPoint previous = directionalZoom();
    NPoint minimum = minDirectionalZoom(), maximum = maxDirectionalZoom();
    if (m_zoomDirection == GrafonZoomDirectionNone)
        m_zoomDirection = zoomDirectionForAngle(event->direction());
    float h = float(m_zoomAtGestureStart.x) * scale;
    float v = float(m_zoomAtGestureStart.y) * scale;
    // Starts as a copy, so that an axis this gesture does not zoom has equal old and new zooms and
    // the snap leaves its pivot coordinate to the content limits.
    NPoint next = previous;
    switch (m_zoomDirection) {
    case GrafonZoomDirectionBoth:
    case GrafonZoomDirectionIndependent:
        springZoom(h, float(minimum.x), float(maximum.x));
        springZoom(v, float(minimum.y), float(maximum.y));
        setDirectionalZoom(h, v);
        next = NPoint{h, v};
        break;
    case GrafonZoomDirectionHorizontal:
        springZoom(h, float(minimum.x), float(maximum.x));
        setHorizontalZoom(h);
        next.x = h;
        break;
    case GrafonZoomDirectionVertical:
        springZoom(v, float(minimum.y), float(maximum.y));
        setVerticalZoom(v);
        next.y = v;
        break;
    default:
        break;
    }
    if (zoomToPointMode()) {
        lockZoomPoint(event->location());
        NPoint pivot = this->pivot();
        snapToLockedPoint2D(event->location(), previous, next, m_zoomDirection, pivot, frame(), screenRect(),
                            contentRect(), wheelMode(), shouldStopAtCenter(), projection());
        setPivot(pivot);
    }
    zoomChangedNotification.perform();
}

int32_t GrafonRotateRenderTree::rotationYDeltaSign(const NPoint& point) const
{
    if (point.y < screenRect().size.height / 2)
        return -1;
    return angleX() < 0 ? -1 : 1;
}

void GrafonRotateRenderTree::panBegan()
{
    unlockPointOnScreen();
    // Drops the locked point, or the motion step after the pan would pull the content back to the
    // place of the last pinch.
    setLockedScreenPoint(NPoint{-1, -1});
    // The limits for the whole drag come from this snapshot, so a content rectangle that changes
    // meanwhile does not shift them under the finger.
    m_contentRectAtPanStart = contentRect();
    NWGradientRenderTree::panBegan();
}

void GrafonRotateRenderTree::panChanged(const NPoint& translation, const NPoint& velocity)
{
    if (!isInPanning())
        return;
    if (drawIn3D()) {
        panChanged3D(translation, velocity);
        return;
    }
    NPoint zoom = directionalZoom();
    NGLBoundingBox box = boundingBox();
    // Guards the divisions by the box below.
    if (box.width <= 0 || box.height <= 0)
        return;
    // The translation counts from the start of the pan. The pivot moves against the drag so that
    // the content follows the finger: 80 points to the right at zoom 2 in a box 800 wide lower
    // pivot x by 0.05.
    NPoint pivot{m_panStartPivot.x - translation.x / zoom.x / box.width,
                 m_panStartPivot.y - translation.y / zoom.y / box.height};
    NPoint glide{0, 0};
    // Velocity is turned into box units with the sign of the pivot's motion: 2000 points per
    // second become 4000 through flick, and in a box 800 wide a glide of -5. The zoom is left out
    // here because glide takes it as an argument.
    if (!isInZooming())
        glide = NPoint{-flick(velocity.x) / box.width, -flick(velocity.y) / box.height};
    const NRect& start = m_contentRectAtPanStart;
    bool bouncing = panBouncingEnabled();
    springPan(start.origin.x, start.size.width, 1.0, pivot.x, shouldStopAtCenter() ? 1.0f : float(zoom.x), bouncing);
    springPan(start.origin.y, start.size.height, 1.0, pivot.y, float(zoom.y), bouncing);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(pivot), NGLScrollRenderTreePivotPropKey);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(glide), NGLScrollRenderTreeGlideVelocityPropKey);
    panChangedNotification.perform();
}

void GrafonRotateRenderTree::panChanged3D(const NPoint& translation, const NPoint& velocity)
{
    NRect content = contentRect();
    NGLBoundingBox box = boundingBox();
    if (box.width <= 0 || box.height <= 0)
        return;
    // Scene units per point of drag, independent of the zoom: content 2 wide in a box 800 wide
    // turns a drag of 80 points into 0.2.
    double sx = content.size.width / box.width, sy = content.size.height / box.height;
    // X adds and Y subtracts because of apply3DTransform's camera, for which screen right is the
    // scene's -X; both signs make the content follow the finger.
    NPoint pivot{m_panStartPivot.x + translation.x * sx, m_panStartPivot.y - translation.y * sy};
    NPoint glide{0, 0};
    if (!isInZooming())
        glide = NPoint{sx * velocity.x, -sy * velocity.y};
    bool bouncing = panBouncingEnabled();
    // Limits the pivot by the fixed -1 .. 1 range and not by the content rectangle; bounce3D
    // brings an overshoot back once the drag is over.
    springPan3D(pivot.x, bouncing);
    springPan3D(pivot.y, bouncing);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(pivot), NGLScrollRenderTreePivotPropKey);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(glide), NGLScrollRenderTreeGlideVelocityPropKey);
}

void GrafonRotateRenderTree::panEnded()
{
    // Listeners are told before the base class does its own work for the end of the pan.
    panEndedNotification.perform();
    NWGradientRenderTree::panEnded();
}
