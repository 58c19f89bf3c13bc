// The chart's main render tree: the wheel that pie and radar charts turn,
// permanent rotation of a resting 3D chart, and fitting the 3D content to
// the plot area.
#include <algorithm>
#include <cmath>

#include "GrafonRotateRenderTree.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// A drag's turn keeps its last value while it changes by less than this
// and the pointer moves towards or away from the centre.
constexpr float kWheelJitter = 0.005f;
// The fastest the wheel spins on after a drag or scroll.
constexpr double kWheelMaximumSpeed = 800.0;
// Radians per point of scroll travel.
constexpr float kScrollStep = 0.003f;
constexpr double kScrollDeadZone = 0.00001;
// Bisection bounds and steps of the 3D fit. The lens of a wide screen
// narrows the view upward with the aspect, so that a chart's box in a wide
// and low window fills the height only at zooms well below a tenth: the
// least zoom leaves room for aspects of a hundred and more.
constexpr int kFitIterations = 100;
constexpr float kFitMinimumZoom = 0.001f;
constexpr float kFitMaximumZoom = 3.0f;

// The angle brought into 0 .. 2 pi.
double wrapWheelAngle(double angle)
{
    double wrapped = std::fmod(angle, kTwoPi);
    return wrapped < 0 ? wrapped + kTwoPi : wrapped;
}

double signWithin(double value, double deadZone) { return value < -deadZone ? -1.0 : (value > deadZone ? 1.0 : 0.0); }

} // namespace

// ------------------------------------------------------------ the wheel

bool GrafonRotateRenderTree::wheelMode() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeWheelModePropKey)->boolValue();
}

void GrafonRotateRenderTree::setWheelMode(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on), GrafonRotateRenderTreeWheelModePropKey);
}

float GrafonRotateRenderTree::wheelAngle() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeWheelAnglePropKey)->floatValue();
}

void GrafonRotateRenderTree::setWheelAngle(float angle)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(angle), GrafonRotateRenderTreeWheelAnglePropKey);
}

void GrafonRotateRenderTree::setWheelAngleAnimated(float angle, float duration, float delay)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(wheelAngle()), NNumber::numberWithFloat(angle),
                                      GrafonRotateRenderTreeWheelAnglePropKey, duration, delay, false, false);
}

void GrafonRotateRenderTree::setWheelAngleAnimatedWithInterpolator(float angle, float duration, float delay,
                                                                   const NInterpolator& interpolator)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(wheelAngle()), NNumber::numberWithFloat(angle),
                                      GrafonRotateRenderTreeWheelAnglePropKey, duration, delay, false, false,
                                      interpolator);
}

void GrafonRotateRenderTree::handleWheel(NGLPanEvent* event)
{
    if ((m_interactionMask & GrafonInteractionRotateX) == 0 || (m_interactionMask & GrafonInteractionRotateY) == 0)
        return;
    NRect f = frame();
    const NGLMargin& m = m_layoutMargin;
    NPoint centre{f.origin.x + (f.size.width + m.left - m.right) / 2,
                  f.origin.y + (f.size.height + m.bottom - m.top) / 2};
    NVector d(float(event->location().x - centre.x), float(event->location().y - centre.y), 0, 1);
    switch (event->phase()) {
    case NGLEventPhaseBegan:
        m_wheelStartVector = d;
        m_wheelStartAngle = wheelAngle();
        m_wheelLastPosition = -1;
        m_wheelLastStep = 0;
        m_wheelDragSpeed = 0;
        m_wheelDragDirection = 0;
        break;
    case NGLEventPhaseChanged: {
        // A pointer on the centre (or a drag begun there) has no direction
        // to measure a turn by: the wheel stays.
        if (m_wheelStartVector.length() == 0 || d.length() == 0)
            break;
        NVector start = m_wheelStartVector, now = d;
        start.normalize();
        now.normalize();
        // Rounding may take the product of two unit vectors past -1 or 1.
        float a = std::acos(std::clamp(start.dot(now), -1.0f, 1.0f));
        float sign = m_wheelStartVector.cross(d).z < 0 ? 1.0f : -1.0f;
        if (std::fabs(a - m_wheelLastStep) < kWheelJitter && std::fabs(m_wheelStartVector.length() - d.length()) > 1)
            a = m_wheelLastStep;
        m_wheelLastStep = a;
        float angle = sign * a + m_wheelStartAngle;
        setWheelAngle(angle);
        float position = float(wrapWheelAngle(angle));
        if (m_wheelLastPosition != -1 && m_wheelLastPosition != position
            && std::fabs(m_wheelLastPosition - position) < kPi)
            m_wheelDragDirection = position > m_wheelLastPosition ? 1 : -1;
        m_wheelLastPosition = position;
        m_wheelDragSpeed = std::fabs((event->velocity().x + event->velocity().y) / 2);
        break;
    }
    case NGLEventPhaseEnded:
        m_renderManager->addToTransaction(
            this,
            NNumber::numberWithDouble(std::clamp(m_wheelDragSpeed, 0.0, kWheelMaximumSpeed) * m_wheelDragDirection),
            GrafonRotateRenderTreeWheelSpeedPropKey);
        break;
    default:
        break;
    }
}

void GrafonRotateRenderTree::rotateWheelByScroll(const NPoint& translation, const NPoint& velocity, NGLEventPhase phase)
{
    switch (phase) {
    case NGLEventPhaseBegan:
        m_wheelLastPosition = 0;
        m_wheelLastStep = 0;
        m_wheelDragSpeed = 0;
        m_wheelDragDirection = 0;
        m_renderManager->addToTransaction(this, NNumber::numberWithDouble(0), GrafonRotateRenderTreeWheelSpeedPropKey);
        break;
    case NGLEventPhaseChanged: {
        float travel = kScrollStep * float(std::hypot(translation.x, translation.y));
        float delta = travel - m_wheelLastPosition;
        if (m_wheelLastStep == 0) {
            double dominant = std::fabs(translation.x) > std::fabs(translation.y) ? translation.x : translation.y;
            m_wheelLastStep = float(signWithin(dominant, kScrollDeadZone));
        }
        m_wheelDragDirection = signWithin(delta, kScrollDeadZone) * m_wheelLastStep;
        m_wheelDragSpeed = std::fabs((velocity.x + velocity.y) / 2);
        setWheelAngle(float(wrapWheelAngle(double(wheelAngle()) + double(delta) * m_wheelLastStep)));
        m_wheelLastPosition = travel;
        break;
    }
    case NGLEventPhaseEnded:
        m_renderManager->addToTransaction(
            this,
            NNumber::numberWithDouble(std::clamp(m_wheelDragSpeed, 0.0, kWheelMaximumSpeed) * m_wheelDragDirection),
            GrafonRotateRenderTreeWheelSpeedPropKey);
        break;
    default:
        break;
    }
}

// --------------------------------------------------- permanent rotation

float GrafonRotateRenderTree::wrapPermanentAngle(float angle)
{
    float twoPi = float(kTwoPi);
    float wrapped = std::fmod(angle + twoPi, 2 * twoPi) - twoPi;
    return wrapped < -twoPi ? wrapped + 2 * twoPi : wrapped;
}

void GrafonRotateRenderTree::applyPermanentRotation(float dt)
{
    if (m_permanentRotationX)
        setAngleXNonatomic(wrapPermanentAngle(angleXNonatomic() + dt * m_permanentRotationXSpeed));
    if (m_permanentRotationY)
        setAngleYNonatomic(wrapPermanentAngle(angleYNonatomic() + dt * m_permanentRotationYSpeed));
}

bool GrafonRotateRenderTree::permanentRotationX() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreePermanentRotationXPropKey)->boolValue();
}

void GrafonRotateRenderTree::setPermanentRotationX(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on),
                                      GrafonRotateRenderTreePermanentRotationXPropKey);
    switchAntialiasing(false);
    interactionsEnded();
}

float GrafonRotateRenderTree::permanentRotationXSpeed() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreePermanentRotationXSpeedPropKey)->floatValue();
}

void GrafonRotateRenderTree::setPermanentRotationXSpeed(float speed)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(speed),
                                      GrafonRotateRenderTreePermanentRotationXSpeedPropKey);
}

bool GrafonRotateRenderTree::permanentRotationY() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreePermanentRotationYPropKey)->boolValue();
}

void GrafonRotateRenderTree::setPermanentRotationY(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on),
                                      GrafonRotateRenderTreePermanentRotationYPropKey);
    switchAntialiasing(false);
    interactionsEnded();
}

float GrafonRotateRenderTree::permanentRotationYSpeed() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreePermanentRotationYSpeedPropKey)->floatValue();
}

void GrafonRotateRenderTree::setPermanentRotationYSpeed(float speed)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(speed),
                                      GrafonRotateRenderTreePermanentRotationYSpeedPropKey);
}

// ------------------------------------------------------------ 3D fitting

void GrafonRotateRenderTree::projectCorners(const NTransform& transform, double& minX, double& maxX, double& minY,
                                            double& maxY) const
{
    minX = minY = INFINITY;
    maxX = maxY = -INFINITY;
    for (const NVector& corner : m_contentCorners) {
        NVector v = corner;
        v.w = 1;
        transform.transform(v);
        double x = v.w != 0 ? v.x / v.w : v.x, y = v.w != 0 ? v.y / v.w : v.y;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
}

void GrafonRotateRenderTree::fitPositionIn3D(NPoint& pivot, float zoom, float angleX, float angleY,
                                             const NVector& offsets, const NGLMargin& margins,
                                             const NTransform& projection, float tolerance) const
{
    double lowX = -1, highX = 1, lowY = -1, highY = 1;
    bool doneX = false, doneY = false;
    for (int i = 0; i < kFitIterations && !(doneX && doneY); ++i) {
        NTransform transform;
        apply3DTransform(transform, pivot, zoom, angleX, angleY, offsets);
        double minX, maxX, minY, maxY;
        projectCorners(projection * transform, minX, maxX, minY, maxY);
        double cx = (minX + maxX - margins.left + margins.right) / 2;
        double cy = (minY + maxY - margins.bottom + margins.top) / 2;
        if (!doneX) {
            if (std::fabs(cx) < tolerance) {
                doneX = true;
            } else {
                (cx > 0 ? highX : lowX) = pivot.x;
                pivot.x = (lowX + highX) / 2;
            }
        }
        if (!doneY) {
            if (std::fabs(cy) < tolerance) {
                doneY = true;
            } else {
                (cy < 0 ? highY : lowY) = pivot.y;
                pivot.y = (lowY + highY) / 2;
            }
        }
    }
}

void GrafonRotateRenderTree::fitZoomIn3D(float& zoom, const NPoint& pivot, float angleX, float angleY,
                                         const NVector& offsets, const NGLMargin& margins, const NTransform& projection,
                                         float tolerance) const
{
    float low = kFitMinimumZoom, high = kFitMaximumZoom;
    double across = 2 - margins.left - margins.right, up = 2 - margins.bottom - margins.top;
    for (int i = 0; i < kFitIterations; ++i) {
        NTransform transform;
        apply3DTransform(transform, pivot, zoom, angleX, angleY, offsets);
        double minX, maxX, minY, maxY;
        projectCorners(projection * transform, minX, maxX, minY, maxY);
        double excessX = (maxX - minX) - across, excessY = (maxY - minY) - up;
        // The axis that binds first decides; the other must have room.
        double binding = std::max(excessX, excessY), other = std::min(excessX, excessY);
        if (std::fabs(binding) < tolerance && other < 0)
            return;
        if (excessX < 0 && excessY < 0)
            low = zoom;
        else
            high = zoom;
        zoom = (low + high) / 2;
    }
}

bool GrafonRotateRenderTree::hasContentCorners() const
{
    return std::any_of(std::begin(m_contentCorners), std::end(m_contentCorners),
                       [](const NVector& v) { return v.x != 0 || v.y != 0 || v.z != 0; });
}

float GrafonRotateRenderTree::fitIn3D(bool position, bool zoom, float duration)
{
    if (!hasContentCorners())
        return 0;
    NTransform projection = this->projection();
    NPoint pivot = this->pivot();
    float z0 = zoom ? 1.0f : this->zoom();
    float ax = angleX(), ay = angleY();
    NVector offsets = axesOffsets();
    NSize screen = screenRect().size;
    if (screen.width <= 0 || screen.height <= 0)
        return z0;
    float tolerance = float(1 / std::max(screen.width, screen.height));
    NGLMargin margins{2 * m_layoutMargin.left / screen.width, 2 * m_layoutMargin.right / screen.width,
                      2 * m_layoutMargin.bottom / screen.height, 2 * m_layoutMargin.top / screen.height};
    float z = z0;
    if (position && zoom) {
        fitPositionIn3D(pivot, z0, ax, ay, offsets, margins, projection, tolerance);
        fitZoomIn3D(z, pivot, ax, ay, offsets, margins, projection, tolerance);
        fitPositionIn3D(pivot, z, ax, ay, offsets, margins, projection, tolerance);
        setPivotAnimated(pivot, duration, 0);
        fitZoomIn3D(z, pivot, ax, ay, offsets, margins, projection, tolerance);
    } else if (position) {
        fitPositionIn3D(pivot, z0, ax, ay, offsets, margins, projection, tolerance);
        setPivotAnimated(pivot, duration, 0);
    } else if (zoom) {
        fitZoomIn3D(z, pivot, ax, ay, offsets, margins, projection, tolerance);
    }
    if (zoom)
        m_renderManager->addToTransaction(this, NNumber::numberWithFloat(z0), NNumber::numberWithFloat(z),
                                          NGLScrollRenderTreeZoomPropKey, duration, 0, false, false);
    return z;
}

float GrafonRotateRenderTree::sceneUnitsPerPointIn3D(const NPoint& pivot, float zoom, float angleX, float angleY) const
{
    const NSize screen = screenRect().size;
    if (!hasContentCorners() || !(screen.height > 0) || !(zoom > 0))
        return 0;
    NVector centre(0, 0, 0, 1);
    for (const NVector& corner : m_contentCorners) {
        centre.x += corner.x / 8;
        centre.y += corner.y / 8;
        centre.z += corner.z / 8;
    }
    NTransform transform;
    apply3DTransform(transform, pivot, zoom, angleX, angleY, axesOffsets());
    const NTransform projection = this->projection();
    (projection * transform).transform(centre);
    // The camera and the turns keep lengths and the zoom scales them; the
    // lens then takes a length across the line of sight at clip depth w to
    // m[5] / w of the normalised height, which is the screen's height / 2.
    const double pointsPerUnit = double(zoom) * std::fabs(double(projection.m[5])) * screen.height / 2 / centre.w;
    return centre.w > 0 && pointsPerUnit > 0 ? float(1 / pointsPerUnit) : 0;
}

void GrafonRotateRenderTree::fitToScreenIn3D(float duration, float scale)
{
    float z = fitIn3D(true, true, duration);
    // Nothing was fitted, or there is no scale to divide by.
    if (z <= 0 || scale <= 0)
        return;
    // Every layout fits again: scale the limits the caller gave, not the
    // ones the last fit left. Limits other than those were given since.
    // A limit given since the last fit was given at this scale (the chart
    // passes its base zoom, by which it turns its own limits into the
    // tree's); one the last fit left keeps the scale its own was given at,
    // so that fits at the base zooms they leave do not drift.
    float minimum = minZoom(), maximum = maxZoom();
    if (minimum != m_fittedMinZoom) {
        m_callerMinZoom = minimum;
        m_callerMinZoomScale = scale;
    }
    if (maximum != m_fittedMaxZoom) {
        m_callerMaxZoom = maximum;
        m_callerMaxZoomScale = scale;
    }
    m_fittedMinZoom = m_callerMinZoom * z / m_callerMinZoomScale;
    m_fittedMaxZoom = m_callerMaxZoom * z / m_callerMaxZoomScale;
    setMinZoom(m_fittedMinZoom);
    setMaxZoom(m_fittedMaxZoom);
}
