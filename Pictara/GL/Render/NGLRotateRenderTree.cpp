/*
 * Lets a one-finger pan rotate a scrollable scene about its X and Y axes, with a glide that goes
 * on after the pan. handleHiLevelEvent sorts pans into scrolls, given to the base class, and
 * rotations, which post angles and a glide velocity as transactions. On the render side, prepare
 * advances the glide through updateTransformations and draws the sub-objects under the matrix that
 * sceneTransform builds from pivot, zoom and angles. The in-panning property links the two sides:
 * the glide rests while it is set. The posting setters need a render manager.
 */
#include "NGLRotateRenderTree.h"

#include <algorithm>
#include <cmath>

#include "NColor.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLRotateRenderTree);
N_DEFINE_CLASSNAME(NGLBoolValue);

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kTwoPi = 6.283185307179586;
// The angles turn by step x velocity x this.
constexpr float kAngleGlideScale = 0.01f;
// Their glide slows by this many units per second, times the content scale.
constexpr float kAngleDeceleration = 600.0f;
// A pan's velocity counts for this share in the glide, at most this many
// units times the content scale.
constexpr double kPanVelocityShare = 0.2;
// Limit and deceleration both grow with the content scale, so the longest glide a pan can start
// lasts about 500 / 600 = 0.83 seconds at any scale.
constexpr double kGlideLimit = 500.0;

double sign(double value) { return value > 0 ? 1.0 : (value < 0 ? -1.0 : 0.0); }

} // namespace

NGLRotateRenderTree::NGLRotateRenderTree()
{
    // The owner sets the projection.
    setOrthoFromFrame(false);
}

// ------------------------------------------------------------- properties

bool NGLRotateRenderTree::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLRotateRenderTreeDrawIn3DPropKey: {
        // Null or a value of another class switches 3D off.
        NGLBoolValue* flag = NQueryClass<NGLBoolValue>(value);
        setDrawIn3DNonatomic(flag && flag->value());
        return true;
    }
    case NGLRotateRenderTreeAngleXPropKey:
    case NGLRotateRenderTreeAngleYPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        float angle = number ? number->floatValue() : 0.0f;
        if (key == NGLRotateRenderTreeAngleXPropKey)
            setAngleXNonatomic(angle);
        else
            setAngleYNonatomic(angle);
        return true;
    }
    case NGLRotateRenderTreeGlideVelocityPropKey: {
        NGLNPointValue* point = NQueryClass<NGLNPointValue>(value);
        // The x component drives the X angle and y the Y angle. These are turning speeds about the
        // axes, not a direction on screen.
        m_angleGlideVelocity = point ? point->value() : NPoint{0, 0};
        return true;
    }
    default:
        return NGLScrollRenderTree::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLRotateRenderTree::getValueForProp(int key) const
{
    switch (key) {
    case NGLRotateRenderTreeDrawIn3DPropKey:
        return NGLBoolValue::boolValue(m_drawIn3D);
    case NGLRotateRenderTreeAngleXPropKey:
        return NNumber::numberWithFloat(m_angleX);
    case NGLRotateRenderTreeAngleYPropKey:
        return NNumber::numberWithFloat(m_angleY);
    case NGLRotateRenderTreeGlideVelocityPropKey:
        return NNew<NGLNPointValue>(m_angleGlideVelocity);
    default:
        return NGLScrollRenderTree::getValueForProp(key);
    }
}

void NGLRotateRenderTree::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // The base class goes first so that the values below replace its defaults.
    NGLScrollRenderTree::setDefaultsFromRenderManager(renderManager);
    setValueForProp(NColor::whiteColor(), NGLRenderTreeBackgroundColorPropKey);
    setUseZBuffer(true);
    setWriteZBuffer(true);
    // The depth bit is added to whatever mask is set. With depth testing on, depths left from the
    // last frame would otherwise hide parts of the new one.
    setValueForProp(NNumber::numberWithInt(clearMaskNonatomic() | NGLClearDepth), NGLRenderTreeClearMaskPropKey);
    setFrustumCulling(true);
}

// ------------------------------------------------------------- the angles

float NGLRotateRenderTree::restrictXAngle(float angle) const
{
    // Both flags must be set for the limits to hold; otherwise the angle passes through unchanged.
    if (!(m_limitRotationX && m_xLimitsActive))
        return angle;
    if (angle >= kAngleXMaximum)
        return kAngleXMaximum;
    if (angle <= kAngleXMinimum)
        return kAngleXMinimum;
    return angle;
}

float NGLRotateRenderTree::wrapAngleY(float angle)
{
    if (!(angle < 0 || double(angle) > kTwoPi))
        return angle;
    const float twoPi = float(kTwoPi);
    // Brings the angle into one turn, from 0 up to but not including 2 pi: -1 has floor -1 and
    // becomes about 5.283, while 7 has floor 1 and becomes about 0.717.
    float wrapped = angle - twoPi * std::floor(angle / twoPi);
    // In single precision a value just below 0 lands on 2 pi itself (and
    // rounding may leave a hair below 0): both mean the start of the turn.
    if (wrapped >= twoPi || wrapped < 0)
        wrapped = 0;
    return wrapped;
}

bool NGLRotateRenderTree::glideRotation(float& angle, double& velocity, float deceleration, float timeStep) const
{
    if (velocity == 0)
        return false;
    // The step uses the velocity from before the slowing. At velocity 300, deceleration 600 and a
    // step of 0.1 s, the angle grows by 0.3 and the velocity falls to 240.
    angle += timeStep * float(velocity) * kAngleGlideScale;
    double slowed = velocity - sign(velocity) * double(deceleration) * double(timeStep);
    // A change of sign means the slowing went past rest, so the glide stops there instead of
    // turning back: 30 less 60 gives 0, not -30. The call still answers true, so this last
    // movement is drawn.
    velocity = sign(slowed) == sign(velocity) ? slowed : 0;
    return true;
}

bool NGLRotateRenderTree::updateTransformations(const NSize& viewSize, float timeStep)
{
    bool moved = NGLScrollRenderTree::updateTransformations(viewSize, timeStep);
    // During a pan the gesture sets the angles itself, and a glide running at the same time would
    // pull against it.
    if (inPanningNonatomic())
        return moved;
    float deceleration = kAngleDeceleration * contentScaleNonatomic();
    // The glide works on copies, which are handed to the render manager as property values below;
    // the fields are not written here.
    float angleX = m_angleX, angleY = m_angleY;
    bool glided = false;
    if (m_glideXEnabled)
        glided = glideRotation(angleX, m_angleGlideVelocity.x, deceleration, timeStep) || glided;
    // The call stands before `|| glided` on purpose. The other way round, a gliding X angle would
    // short-circuit the test and Y would stand still.
    if (m_glideYEnabled)
        glided = glideRotation(angleY, m_angleGlideVelocity.y, deceleration, timeStep) || glided;
    if (m_renderManager) {
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(angleX),
                                                         NGLRotateRenderTreeAngleXPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithFloat(angleY),
                                                         NGLRotateRenderTreeAngleYPropKey);
    }
    return moved || glided;
}

// ------------------------------------------------------------ the scene

NTransform NGLRotateRenderTree::sceneTransform(const NRect& viewport) const
{
    const NPoint& pivot = pivotNonatomic();
    float px = float(pivot.x), pz = float(pivot.y);
    NRect frame = frameNonatomic();
    const NRect& content = contentRectNonatomic();
    double larger = std::max(viewport.size.width, viewport.size.height);
    double smaller = std::min(content.size.width, content.size.height);
    NTransform transform = NTransform::makeIdentity();
    // The eye sits 3 units above the pivot and looks straight down the Y axis. The up vector is
    // therefore Z, since one along Y would be parallel to the view and fix no orientation.
    transform.lookAt(px, 3, pz, px, 0, pz, 0, 0, 1);
    // The frame's origin is measured in shares of the viewport's larger side: 100 in a viewport
    // 1000 wide and 600 high shifts the scene by 0.1. The pivot added here pairs with the one
    // subtracted at the end, so rotation and scale act about the pivot.
    transform.translate(float(px - frame.origin.x / larger), 0, float(frame.origin.y / larger + pz));
    transform.rotateX(m_angleX);
    transform.rotateY(m_angleY);
    // At zoom 1 the content's smaller side spans 2 units: a side of 4 gives a scale of 0.5. Zoom 3
    // makes it span 6.
    float scale = float(2 * double(zoomNonatomic()) / smaller);
    transform.scale(scale, scale, scale);
    transform.translate(-px, 0, -pz);
    return transform;
}

NTransform NGLRotateRenderTree::prepare(NGLPrepareInfo* info)
{
    // A picking pass must show the scene as it was drawn, so it does not advance time. While the
    // pivot or zoom is animated, scrolling and glide are left out, so they do not compete with the
    // animation.
    if (!info->picking && !isAnimatingPropNonatomic(NGLScrollRenderTreePivotPropKey)
        && !isAnimatingPropNonatomic(NGLScrollRenderTreeZoomPropKey)) {
        // A zero view keeps the pivot itself inside the content.
        if (updateTransformations(NSize{0, 0}, info->frameDelta))
            info->needsRedraw = true;
    }
    prepareContent(info, sceneTransform(info->viewport));
    if (!drawnAsSprite())
        return info->parentTransform;
    // Shown as a sprite through an orthographic projection of the viewport.
    NSmartPtr<NGLPrepareInfo> flat = NGLPrepareInfo::prepareInfo(info);
    if (NGLStateManager* manager = m_renderManager ? m_renderManager->stateManager() : nullptr)
        flat->projection = manager->makeOrtho(info->viewport);
    return NGLSprite::prepare(flat);
}

// ------------------------------------------------------------- gestures

void NGLRotateRenderTree::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    NGLPanEvent* pan = NQueryClass<NGLPanEvent>(event);
    if (!pan) {
        // Events other than pans go to the base class unchanged.
        scrollEvent(event);
        return;
    }
    NGLEventPhase phase = pan->phase();
    int64_t touches = pan->touchCount();
    // With 3D off every pan scrolls. With it on, two touches scroll, and the latch set at the
    // start keeps the pan a scroll even if one finger is lifted.
    if (m_scrollLatch || !drawIn3D() || touches == 2) {
        // A scroll stays a scroll to its end.
        if (phase == NGLEventPhaseBegan)
            m_scrollLatch = true;
        else if (phase == NGLEventPhaseEnded)
            m_scrollLatch = false;
        const NPoint& t = pan->translation();
        const NPoint& v = pan->velocity();
        // The base class gets y mirrored and a fifth of the velocity: translation (10, 4) with
        // velocity (100, 50) becomes (10, -4) with (20, -10).
        NSmartPtr<NGLPanEvent> scroll =
            NGLPanEvent::panEvent(pan->location(), phase, touches, NPoint{t.x, -t.y},
                                  NPoint{kPanVelocityShare * v.x, -kPanVelocityShare * v.y});
        scrollEvent(scroll);
        return;
    }
    rotateWithPan(pan->location(), phase, touches, pan->translation(), pan->velocity());
}

void NGLRotateRenderTree::scrollEvent(NGLHiLevelEvent* event) { NGLScrollRenderTree::handleHiLevelEvent(event); }

// The starting point is ignored here, so a pan towards larger x lowers the Y angle wherever it
// begins.
int32_t NGLRotateRenderTree::rotationYDeltaSign(const NPoint&) const { return -1; }

void NGLRotateRenderTree::rotateWithPan(const NPoint& location, NGLEventPhase phase, int64_t touchCount,
                                        const NPoint& translation, const NPoint& velocity)
{
    // A new rotation needs exactly one touch. One already under way accepts other counts, so its
    // end is still seen.
    if (touchCount != 1 && !m_rotating)
        return;
    switch (phase) {
    case NGLEventPhaseBegan:
        // Translation counts from the start of the pan, so each change computes start angle plus
        // translation instead of adding to the current angle.
        m_startAngleX = angleX();
        m_startAngleY = angleY();
        m_rotating = true;
        // Zero means not chosen yet. The first change picks the sign, which then holds until the
        // pan ends.
        m_yDirectionSign = 0;
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(true), NGLScrollRenderTreeInPanningPropKey);
        break;
    case NGLEventPhaseChanged: {
        NRect frame = this->frame();
        double side = std::min(frame.size.width, frame.size.height);
        // An empty frame has no size to measure the turn by: it does not turn.
        double k = side > 0 ? double(kPi) / (2 * side) : 0;
        // Rebuilds the point where the pan began. The y translation is added because it runs
        // opposite to the location's y.
        if (m_yDirectionSign == 0)
            m_yDirectionSign = rotationYDeltaSign(NPoint{location.x - translation.x, location.y + translation.y});
        if (translation.x != 0)
            setAngleY(float(m_startAngleY + m_yDirectionSign * (translation.x * k)));
        if (translation.y != 0)
            setAngleX(float(m_startAngleX + translation.y * k));
        double limit = kGlideLimit * contentScale();
        // The axes cross: vertical movement turns about X and horizontal about Y. At scale 1 with
        // sign -1, velocity (4000, 500) gives 100 for X, and for Y 800, cut to 500 and negated to
        // -500.
        NPoint glide{std::clamp(kPanVelocityShare * velocity.y, -limit, limit),
                     m_yDirectionSign * std::clamp(kPanVelocityShare * velocity.x, -limit, limit)};
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(glide), NGLRotateRenderTreeGlideVelocityPropKey);
        break;
    }
    case NGLEventPhaseEnded:
        m_rotating = false;
        // Ending the pan releases the glide in updateTransformations, which starts from the
        // velocity posted with the last change.
        m_renderManager->addToTransaction(this, NNumber::numberWithBool(false), NGLScrollRenderTreeInPanningPropKey);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------ any thread

bool NGLRotateRenderTree::drawIn3D() const
{
    return requiredValue<NGLBoolValue>(NGLRotateRenderTreeDrawIn3DPropKey)->value();
}

void NGLRotateRenderTree::setDrawIn3D(bool draw)
{
    m_renderManager->addToTransaction(this, NGLBoolValue::boolValue(draw), NGLRotateRenderTreeDrawIn3DPropKey);
}

float NGLRotateRenderTree::angleX() const
{
    return requiredValue<NNumber>(NGLRotateRenderTreeAngleXPropKey)->floatValue();
}

void NGLRotateRenderTree::setAngleX(float angle)
{
    // The limits are applied before posting, so the transaction already carries the restricted
    // angle.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(restrictXAngle(angle)),
                                      NGLRotateRenderTreeAngleXPropKey);
}

void NGLRotateRenderTree::setAngleXAnimated(float angle, float duration, float delay)
{
    // The animation starts from the angle as the calling thread sees it, and its target is
    // restricted as in setAngleX.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(angleX()),
                                      NNumber::numberWithFloat(restrictXAngle(angle)), NGLRotateRenderTreeAngleXPropKey,
                                      duration, delay, false, false);
}

void NGLRotateRenderTree::setAngleXAnimatedWithInterpolator(float angle, float duration, float delay,
                                                            const NInterpolator& interpolator)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(angleX()),
                                      NNumber::numberWithFloat(restrictXAngle(angle)), NGLRotateRenderTreeAngleXPropKey,
                                      duration, delay, false, false, interpolator);
}

float NGLRotateRenderTree::angleY() const
{
    return requiredValue<NNumber>(NGLRotateRenderTreeAngleYPropKey)->floatValue();
}

void NGLRotateRenderTree::setAngleY(float angle)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(angle), NGLRotateRenderTreeAngleYPropKey);
}

void NGLRotateRenderTree::setAngleYAnimated(float angle, float duration, float delay)
{
    // The Y angle has no limits. The two numbers are posted as they are, with no search for the
    // shorter way round.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(angleY()), NNumber::numberWithFloat(angle),
                                      NGLRotateRenderTreeAngleYPropKey, duration, delay, false, false);
}

void NGLRotateRenderTree::setAngleYAnimatedWithInterpolator(float angle, float duration, float delay,
                                                            const NInterpolator& interpolator)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(angleY()), NNumber::numberWithFloat(angle),
                                      NGLRotateRenderTreeAngleYPropKey, duration, delay, false, false, interpolator);
}

NPoint NGLRotateRenderTree::angleGlideVelocity() const
{
    return requiredValue<NGLNPointValue>(NGLRotateRenderTreeGlideVelocityPropKey)->value();
}

void NGLRotateRenderTree::setZoom(float zoom)
{
    // std::clamp requires that the minimum zoom not exceed the maximum.
    double clamped = std::clamp(zoom, minZoom(), maxZoom());
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(clamped), NGLScrollRenderTreeZoomPropKey);
}

void NGLRotateRenderTree::zoomToBBoxAnimated(const NGLBoundingBox& box, float duration, float delay)
{
    NRect content = contentRect();
    float minimum = minZoom(), maximum = maxZoom();
    // A box without extent along a pair of sides sets no bound through it;
    // with no bound at all the zoom goes as far in as allowed.
    float across = float(box.width + box.height), deep = float(box.height + box.depth);
    float target = maximum;
    if (across > 0)
        target = std::min(target, float(content.size.width) / across);
    if (deep > 0)
        target = std::min(target, float(content.size.height) / deep);
    if (target > maximum)
        target = maximum;
    else
        target = std::max(target, minimum);
    float angle = angleX();
    // The pivot is the centre of the box in x and z, shifted by the height times the tangent of
    // the X angle in a direction set by the Y angle. At X angle 0 there is no shift. With height
    // 2, X angle 0.5 and Y angle 0, it moves about 1.09 towards smaller z.
    double t = std::tan(angle) * box.height;
    double s = std::sin(angleY() - kPi), c = std::cos(angleY() - kPi);
    NPoint pivot{box.x + box.width / 2 + s * t, box.z + box.depth / 2 + c * t};
    // Pivot and zoom get the same duration and delay so that they move together, and prepare
    // leaves both alone while they are animated.
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(this->pivot()), NNew<NGLNPointValue>(pivot),
                                      NGLScrollRenderTreePivotPropKey, duration, delay, false, false);
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom()), NNumber::numberWithFloat(target),
                                      NGLScrollRenderTreeZoomPropKey, duration, delay, false, false);
}
