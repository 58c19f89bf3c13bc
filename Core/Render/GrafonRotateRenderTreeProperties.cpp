// The chart's main render tree: its properties as the render side sets and
// reads them, the thread-safe accessors, which post through the render
// manager's transactions and read the newest pending values, and the calls
// that stop inertia and report interactions.
#include "GrafonRotateRenderTree.h"

#include <algorithm>

#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

namespace {

// A null value or one that is not an NNumber reads as false, so a flag property set with it is
// switched off instead of keeping its earlier state.
bool boolOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number && number->boolValue();
}

// The fallback covers both a null value and one of another class. Callers pass the value the
// property should drop to, which is 0 except for the transition.
double doubleOf(NObject* value, double fallback)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->doubleValue() : fallback;
}

// Without a point value the result is {0, 0}, so setting a zoom limit to null makes that limit
// zero in both directions.
NPoint pointOf(NObject* value)
{
    NGLNPointValue* point = NQueryClass<NGLNPointValue>(value);
    return point ? point->value() : NPoint{0, 0};
}

} // namespace

// ------------------------------------------------------------- properties

bool GrafonRotateRenderTree::setValueForProp(NObject* value, int key)
{
    // Each key handled here returns true, even when the value had the wrong class and a fallback
    // was stored. Other keys go to the base class, whose answer is passed on.
    switch (key) {
    case GrafonRotateRenderTreeHorizontalZoomPropKey:
        // The zoom is stored as given; the directional limits are not applied at this point.
        m_horizontalZoom = doubleOf(value, 0);
        return true;
    case GrafonRotateRenderTreeVerticalZoomPropKey:
        m_verticalZoom = doubleOf(value, 0);
        return true;
    // Per direction, the limit set last wins, so the two never cross.
    case GrafonRotateRenderTreeMinDirectionalZoomPropKey:
        // The new minimum is kept whole and the maximum gives way, axis by axis. With a maximum of
        // (4, 4), a minimum of (5, 2) leaves the maximum at (5, 4).
        m_minDirectionalZoom = pointOf(value);
        m_maxDirectionalZoom.x = std::max(m_maxDirectionalZoom.x, m_minDirectionalZoom.x);
        m_maxDirectionalZoom.y = std::max(m_maxDirectionalZoom.y, m_minDirectionalZoom.y);
        return true;
    case GrafonRotateRenderTreeMaxDirectionalZoomPropKey:
        // The mirror case: the minimum gives way. With a minimum of (2, 2), a maximum of (1, 8)
        // leaves the minimum at (1, 2). A null value makes the maximum (0, 0) and pulls positive
        // minimums down to 0.
        m_maxDirectionalZoom = pointOf(value);
        m_minDirectionalZoom.x = std::min(m_minDirectionalZoom.x, m_maxDirectionalZoom.x);
        m_minDirectionalZoom.y = std::min(m_minDirectionalZoom.y, m_maxDirectionalZoom.y);
        return true;
    case GrafonRotateRenderTreePivotXPropKey:
    case GrafonRotateRenderTreePivotYPropKey:
        // Unlike the other numeric properties, a value that is not a number leaves the pivot
        // unchanged instead of resetting it to a fallback.
        if (NNumber* number = NQueryClass<NNumber>(value)) {
            // The whole pivot is read, one coordinate replaced and the result written back, so X
            // and Y can be set or animated separately. From (10, 20), a Y value of 35 gives (10,
            // 35).
            NPoint pivot = pivotNonatomic();
            (key == GrafonRotateRenderTreePivotXPropKey ? pivot.x : pivot.y) = number->doubleValue();
            setPivotNonatomic(pivot);
        }
        return true;
    case GrafonRotateRenderTreeWheelModePropKey:
        m_wheelMode = boolOf(value);
        // Leaving wheel mode drops the spin and the angle, so neither carries over into the next
        // time the mode is turned on. Turning it on leaves both as they are.
        if (!m_wheelMode) {
            m_wheelSpeed = 0;
            m_wheelAngle = 0;
        }
        return true;
    case GrafonRotateRenderTreeWheelAnglePropKey:
        m_wheelAngle = float(doubleOf(value, 0));
        return true;
    case GrafonRotateRenderTreeWheelSpeedPropKey:
        m_wheelSpeed = doubleOf(value, 0);
        return true;
    case GrafonRotateRenderTreeAntialiasingModePropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_antialiasingMode = number ? number->intValue() : 0;
        // Setting the mode also sets the on/off state: 0 turns antialiasing off and any other mode
        // turns it on, replacing whatever the separate antialiasing property had set.
        switchAntialiasingNonatomic(m_antialiasingMode != 0);
        return true;
    }
    case GrafonRotateRenderTreeInteractionsEndedPropKey:
        m_interactionsEnded = boolOf(value);
        return true;
    case GrafonRotateRenderTreeAntialiasingPropKey:
        // Only the on/off state changes here. m_antialiasingMode keeps its value, so the chosen
        // mode is still known while antialiasing is off.
        switchAntialiasingNonatomic(boolOf(value));
        return true;
    case GrafonRotateRenderTreeAxesOffsetsPropKey: {
        NGLVectorValue* vector = NQueryClass<NGLVectorValue>(value);
        // The w component tells whether the offsets count: above 0 they do. A null value clears
        // both the start and the target.
        if (!vector) {
            m_axesOffsetsFrom = NVector(0, 0, 0, 0);
            m_axesOffsetsTo = NVector(0, 0, 0, 0);
        } else if (vector->value().w > 0) {
            // The start must be taken before the target is overwritten. If the old target was (1,
            // 2, 0, 1) and (3, 4, 0, 1) arrives, the start becomes (1, 2, 0, 1). With no valid old
            // target, start and target are both the new vector, so there is no distance between
            // them.
            m_axesOffsetsFrom = m_axesOffsetsTo.w > 0 ? m_axesOffsetsTo : vector->value();
            m_axesOffsetsTo = vector->value();
        } else {
            // A vector whose w is 0 or less clears only the start. The target stays, and the next
            // vector with w above 0 takes it as its start if its own w is above 0.
            m_axesOffsetsFrom = NVector(0, 0, 0, 0);
        }
        return true;
    }
    case GrafonRotateRenderTreeBackgroundImageFramePropKey: {
        NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
        // A value that is not a rectangle becomes an empty one at the origin, and that empty frame
        // is passed on below as well. The field is kept so that the getter can return it.
        m_backgroundImageFrame = rect ? rect->value() : NRect{{0, 0}, {0, 0}};
        setFrameForBackgroundImageNonatomic(m_backgroundImageFrame);
        return true;
    }
    case GrafonRotateRenderTreePixelScalePropKey:
        m_pixelScale = float(doubleOf(value, 0));
        return true;
    case GrafonRotateRenderTreeZoomToPointPropKey:
        m_zoomToPoint = boolOf(value);
        return true;
    case GrafonRotateRenderTreeTransitionPropKey:
        // The fallback is 1, the end of a forward transition, so a missing value means a finished
        // transition and not one at its beginning.
        m_transition = float(doubleOf(value, 1.0));
        return true;
    case GrafonRotateRenderTreePermanentRotationXPropKey:
        m_permanentRotationX = boolOf(value);
        // The X limits are lifted while the permanent X rotation is on, since a limit would end a
        // rotation that has to keep going, and come back when it is turned off. The Y rotation has
        // no such step.
        setXLimitsActive(!m_permanentRotationX);
        return true;
    case GrafonRotateRenderTreePermanentRotationXSpeedPropKey:
        m_permanentRotationXSpeed = float(doubleOf(value, 0));
        return true;
    case GrafonRotateRenderTreePermanentRotationYPropKey:
        m_permanentRotationY = boolOf(value);
        return true;
    case GrafonRotateRenderTreePermanentRotationYSpeedPropKey:
        m_permanentRotationYSpeed = float(doubleOf(value, 0));
        return true;
    case GrafonRotateRenderTreeStopAtCenterPropKey:
        m_stopAtCenter = boolOf(value);
        return true;
    case GrafonRotateRenderTreeColorPickingCacheInvalidPropKey:
        // The value is ignored: setting this property with anything, even false, marks the cache
        // as invalid. It cannot be used to clear the flag.
        m_colorPickingCacheInvalid = true;
        return true;
    default:
        return NWGradientRenderTree::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonRotateRenderTree::getValueForProp(int key) const
{
    // The class built for each key has to match the one setValueForProp queries and the one the
    // accessors below name in requiredValue. A change to one of them must be made in all three.
    switch (key) {
    case GrafonRotateRenderTreeHorizontalZoomPropKey:
        return NNumber::numberWithDouble(m_horizontalZoom);
    case GrafonRotateRenderTreeVerticalZoomPropKey:
        return NNumber::numberWithDouble(m_verticalZoom);
    case GrafonRotateRenderTreeMinDirectionalZoomPropKey:
        return NNew<NGLNPointValue>(m_minDirectionalZoom);
    case GrafonRotateRenderTreeMaxDirectionalZoomPropKey:
        return NNew<NGLNPointValue>(m_maxDirectionalZoom);
    case GrafonRotateRenderTreePivotXPropKey:
        return NNumber::numberWithDouble(pivotNonatomic().x);
    case GrafonRotateRenderTreePivotYPropKey:
        return NNumber::numberWithDouble(pivotNonatomic().y);
    case GrafonRotateRenderTreeWheelModePropKey:
        return NNumber::numberWithBool(m_wheelMode);
    case GrafonRotateRenderTreeWheelAnglePropKey:
        return NNumber::numberWithDouble(m_wheelAngle);
    case GrafonRotateRenderTreeWheelSpeedPropKey:
        return NNumber::numberWithDouble(m_wheelSpeed);
    case GrafonRotateRenderTreeAntialiasingModePropKey:
        return NNumber::numberWithInt(m_antialiasingMode);
    case GrafonRotateRenderTreeInteractionsEndedPropKey:
        return NNumber::numberWithBool(m_interactionsEnded);
    case GrafonRotateRenderTreeAntialiasingPropKey:
        // This reports the state in effect, not the chosen mode, so it can be false while the mode
        // is not 0, as after interactionsBegan().
        return NNumber::numberWithBool(shouldPostprocessNonatomic());
    case GrafonRotateRenderTreeAxesOffsetsPropKey:
        // Only the target is reported; the start of the offsets cannot be read through this
        // property.
        return NGLVectorValue::vectorValue(m_axesOffsetsTo);
    case GrafonRotateRenderTreeBackgroundImageFramePropKey:
        return NGLRectValue::rectValue(m_backgroundImageFrame);
    case GrafonRotateRenderTreePixelScalePropKey:
        return NNumber::numberWithFloat(m_pixelScale);
    case GrafonRotateRenderTreeZoomToPointPropKey:
        return NNumber::numberWithBool(m_zoomToPoint);
    case GrafonRotateRenderTreeTransitionPropKey:
        return NNumber::numberWithFloat(m_transition);
    case GrafonRotateRenderTreePermanentRotationXPropKey:
        return NNumber::numberWithBool(m_permanentRotationX);
    case GrafonRotateRenderTreePermanentRotationXSpeedPropKey:
        return NNumber::numberWithFloat(m_permanentRotationXSpeed);
    case GrafonRotateRenderTreePermanentRotationYPropKey:
        return NNumber::numberWithBool(m_permanentRotationY);
    case GrafonRotateRenderTreePermanentRotationYSpeedPropKey:
        return NNumber::numberWithFloat(m_permanentRotationYSpeed);
    case GrafonRotateRenderTreeStopAtCenterPropKey:
        return NNumber::numberWithBool(m_stopAtCenter);
    case GrafonRotateRenderTreeColorPickingCacheInvalidPropKey:
        return NNumber::numberWithBool(m_colorPickingCacheInvalid);
    default:
        return NWGradientRenderTree::getValueForProp(key);
    }
}

// ---------------------------------------------------------- any thread

float GrafonRotateRenderTree::horizontalZoom() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeHorizontalZoomPropKey)->floatValue();
}

float GrafonRotateRenderTree::verticalZoom() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeVerticalZoomPropKey)->floatValue();
}

NPoint GrafonRotateRenderTree::directionalZoom() const
{
    // The two zooms are fetched by separate calls and at double precision, while the single
    // accessors above narrow them to float.
    return NPoint{requiredValue<NNumber>(GrafonRotateRenderTreeHorizontalZoomPropKey)->doubleValue(),
                  requiredValue<NNumber>(GrafonRotateRenderTreeVerticalZoomPropKey)->doubleValue()};
}

void GrafonRotateRenderTree::setHorizontalZoom(float zoom)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom),
                                      GrafonRotateRenderTreeHorizontalZoomPropKey);
    // The notification goes out as soon as the value is posted, without waiting for
    // setValueForProp to store it.
    zoomSetNotification.perform();
}

void GrafonRotateRenderTree::setVerticalZoom(float zoom)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(zoom), GrafonRotateRenderTreeVerticalZoomPropKey);
    zoomSetNotification.perform();
}

void GrafonRotateRenderTree::setDirectionalZoom(float horizontal, float vertical)
{
    // Both axes are posted before the one notification, so listeners are not told of a state in
    // which only one axis has changed.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(horizontal),
                                      GrafonRotateRenderTreeHorizontalZoomPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(vertical),
                                      GrafonRotateRenderTreeVerticalZoomPropKey);
    zoomSetNotification.perform();
}

void GrafonRotateRenderTree::setHorizontalZoomAnimated(float zoom, float duration, float delay)
{
    // The animation starts from the zoom read at the time of the call. The notification below is
    // performed once, when the animation is posted, not at its steps or its end.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(horizontalZoom()), NNumber::numberWithFloat(zoom),
                                      GrafonRotateRenderTreeHorizontalZoomPropKey, duration, delay, false, false);
    zoomSetNotification.perform();
}

void GrafonRotateRenderTree::setVerticalZoomAnimated(float zoom, float duration, float delay)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(verticalZoom()), NNumber::numberWithFloat(zoom),
                                      GrafonRotateRenderTreeVerticalZoomPropKey, duration, delay, false, false);
    zoomSetNotification.perform();
}

void GrafonRotateRenderTree::setDirectionalZoomAnimated(float horizontal, float vertical, float duration, float delay)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(horizontalZoom()),
                                      NNumber::numberWithFloat(horizontal), GrafonRotateRenderTreeHorizontalZoomPropKey,
                                      duration, delay, false, false);
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(verticalZoom()),
                                      NNumber::numberWithFloat(vertical), GrafonRotateRenderTreeVerticalZoomPropKey,
                                      duration, delay, false, false);
    zoomSetNotification.perform();
}

NPoint GrafonRotateRenderTree::minDirectionalZoom() const
{
    return requiredValue<NGLNPointValue>(GrafonRotateRenderTreeMinDirectionalZoomPropKey)->value();
}

NPoint GrafonRotateRenderTree::maxDirectionalZoom() const
{
    return requiredValue<NGLNPointValue>(GrafonRotateRenderTreeMaxDirectionalZoomPropKey)->value();
}

void GrafonRotateRenderTree::setMinDirectionalZoom(const NPoint& zoom)
{
    // Raises the maximum with it, so that getters read a pair that holds.
    NPoint maximum = maxDirectionalZoom();
    // The maximum is posted before the minimum, so a reader between the two posts finds a wider
    // range and not a crossed one. With a maximum of (4, 4), a minimum of (5, 2) first posts (5,
    // 4). If the new minimum fits, the maximum is left alone.
    if (zoom.x > maximum.x || zoom.y > maximum.y)
        m_renderManager->addToTransaction(
            this, NNew<NGLNPointValue>(NPoint{std::max(maximum.x, zoom.x), std::max(maximum.y, zoom.y)}),
            GrafonRotateRenderTreeMaxDirectionalZoomPropKey);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(zoom),
                                      GrafonRotateRenderTreeMinDirectionalZoomPropKey);
}

void GrafonRotateRenderTree::setMaxDirectionalZoom(const NPoint& zoom)
{
    // Lowers the minimum with it, so that getters read a pair that holds.
    NPoint minimum = minDirectionalZoom();
    // Same order for the other side: the lowered minimum goes first. With a minimum of (2, 2), a
    // maximum of (1, 8) first posts a minimum of (1, 2), keeping Y because 8 is above it.
    if (zoom.x < minimum.x || zoom.y < minimum.y)
        m_renderManager->addToTransaction(
            this, NNew<NGLNPointValue>(NPoint{std::min(minimum.x, zoom.x), std::min(minimum.y, zoom.y)}),
            GrafonRotateRenderTreeMinDirectionalZoomPropKey);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(zoom),
                                      GrafonRotateRenderTreeMaxDirectionalZoomPropKey);
}

void GrafonRotateRenderTree::setPivotXAnimated(double x, float duration, float delay)
{
    // A value still waiting for this key is the best starting point; pivot() is asked only when
    // there is none. The test is on the pointer, so a pending value of 0 counts too.
    NSmartPtr<NNumber> pending =
        m_renderManager->valueFromTransaction<NNumber>(this, GrafonRotateRenderTreePivotXPropKey);
    double from = pending ? pending->doubleValue() : pivot().x;
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(from), NNumber::numberWithDouble(x),
                                      GrafonRotateRenderTreePivotXPropKey, duration, delay, false, false);
}

void GrafonRotateRenderTree::setPivotYAnimated(double y, float duration, float delay)
{
    // Works on the Y key alone. As setValueForProp writes back one coordinate at a time, an X
    // animation can run alongside this one.
    NSmartPtr<NNumber> pending =
        m_renderManager->valueFromTransaction<NNumber>(this, GrafonRotateRenderTreePivotYPropKey);
    double from = pending ? pending->doubleValue() : pivot().y;
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(from), NNumber::numberWithDouble(y),
                                      GrafonRotateRenderTreePivotYPropKey, duration, delay, false, false);
}

bool GrafonRotateRenderTree::shouldStopAtCenter() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeStopAtCenterPropKey)->boolValue();
}

void GrafonRotateRenderTree::setShouldStopAtCenter(bool stop)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(stop), GrafonRotateRenderTreeStopAtCenterPropKey);
}

bool GrafonRotateRenderTree::zoomToPointMode() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeZoomToPointPropKey)->boolValue();
}

void GrafonRotateRenderTree::setZoomToPointMode(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on), GrafonRotateRenderTreeZoomToPointPropKey);
}

void GrafonRotateRenderTree::stopInertia()
{
    // Only one motion is stopped: the wheel's spin for a flat wheel that is not zoomed in,
    // otherwise the rotation glide. A zoom of exactly 1 still counts as not zoomed in; at 1.5 the
    // glide is zeroed and the wheel speed is left as it is.
    if (wheelMode() && !drawIn3D() && horizontalZoom() <= 1.0f)
        m_renderManager->addToTransaction(this, NNumber::numberWithDouble(0), GrafonRotateRenderTreeWheelSpeedPropKey);
    else
        m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(NPoint{0, 0}),
                                          NGLRotateRenderTreeGlideVelocityPropKey);
}

void GrafonRotateRenderTree::stopAcceleration()
{
    // Unlike stopInertia(), this zeroes the scroll glide, the rotation glide and the wheel speed
    // whatever the mode and zoom are.
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(NPoint{0, 0}),
                                      NGLScrollRenderTreeGlideVelocityPropKey);
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(NPoint{0, 0}),
                                      NGLRotateRenderTreeGlideVelocityPropKey);
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(0), GrafonRotateRenderTreeWheelSpeedPropKey);
}

void GrafonRotateRenderTree::interactionsBegan()
{
    // With adaptive antialiasing off, interactions change neither the antialiasing nor the ended
    // flag. interactionsEnded() makes the same test, so the two calls stay paired.
    if (m_adaptiveAntialiasingOff)
        return;
    switchAntialiasing(false);
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(false),
                                      GrafonRotateRenderTreeInteractionsEndedPropKey);
}

void GrafonRotateRenderTree::interactionsEnded()
{
    if (m_adaptiveAntialiasingOff)
        return;
    // Only the flag is posted. setValueForProp just stores it, so this call does not itself turn
    // antialiasing back on.
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(true),
                                      GrafonRotateRenderTreeInteractionsEndedPropKey);
}

void GrafonRotateRenderTree::switchAntialiasing(bool on)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(on), GrafonRotateRenderTreeAntialiasingPropKey);
}

bool GrafonRotateRenderTree::isAntialiasingOn() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeAntialiasingPropKey)->boolValue();
}

GrafonAntialiasingMode GrafonRotateRenderTree::antialiasingMode() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreeAntialiasingModePropKey)->intValue();
}

void GrafonRotateRenderTree::setAntialiasingMode(GrafonAntialiasingMode mode)
{
    // When this value is stored, the on/off state follows it, even if interactionsBegan() had
    // turned antialiasing off before.
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(mode),
                                      GrafonRotateRenderTreeAntialiasingModePropKey);
}

NVector GrafonRotateRenderTree::axesOffsets() const
{
    return requiredValue<NGLVectorValue>(GrafonRotateRenderTreeAxesOffsetsPropKey)->value();
}

void GrafonRotateRenderTree::setAxesOffsets(const NVector& offsets)
{
    // Offsets need a w above 0 to become the new target; see the handling of this key in
    // setValueForProp.
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(offsets),
                                      GrafonRotateRenderTreeAxesOffsetsPropKey);
}

void GrafonRotateRenderTree::playTransition(float duration, float delay, bool reverse)
{
    // Runs from 0 to 1, or from 1 to 0 in reverse. The start is fixed and not read from the
    // current value, so a call made halfway through begins again from the end it names.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(reverse ? 1.0f : 0.0f),
                                      NNumber::numberWithFloat(reverse ? 0.0f : 1.0f),
                                      GrafonRotateRenderTreeTransitionPropKey, duration, delay, false, false);
}

// The zero w makes setValueForProp clear the start of the offsets and keep their target. The
// transition's own progress is not touched.
void GrafonRotateRenderTree::resetTransition() { setAxesOffsets(NVector(0, 0, 0, 0)); }

// No new progress value is posted here, in contrast to resetTransition(), which posts offsets and
// leaves the animation running.
void GrafonRotateRenderTree::stopTransition() { stopAnimatingProp(GrafonRotateRenderTreeTransitionPropKey); }

float GrafonRotateRenderTree::pixelScale() const
{
    return requiredValue<NNumber>(GrafonRotateRenderTreePixelScalePropKey)->floatValue();
}

void GrafonRotateRenderTree::setPixelScale(float scale)
{
    // The scale is posted without a range check, so the caller has to supply a usable one.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(scale), GrafonRotateRenderTreePixelScalePropKey);
}

void GrafonRotateRenderTree::setFrameForBackgroundImage(const NRect& frame)
{
    // The frame reaches setFrameForBackgroundImageNonatomic() only when setValueForProp handles
    // this key; until then m_backgroundImageFrame holds the earlier one.
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(frame),
                                      GrafonRotateRenderTreeBackgroundImageFramePropKey);
}
