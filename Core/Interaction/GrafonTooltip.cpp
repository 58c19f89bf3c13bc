/*
 * Keeps a tooltip on a chart point as the scene moves. An origin in the scene projects its pivot
 * to the screen while it is prepared and reports the result, and the tooltip answers by choosing a
 * side, fitting its frame and redrawing if needed. The tooltip's own prepare clears its internal
 * visibility, so a report has to come after it for the tooltip to show in that frame. Properties
 * travel as boxed values through render manager transactions and land in setValueForProp, while
 * the per-frame code reads the members directly.
 */
#include "GrafonTooltip.h"

#include <algorithm>
#include <cmath>

#include "GrafonUserInfo.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NGLValueBoxes.h"
#include "NModuleLog.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonTooltipAreaPolygon);
N_DEFINE_CLASSNAME(GrafonTooltipOrigin);
N_DEFINE_CLASSNAME(GrafonTooltip);

namespace {

// How far outside the clip rectangle a point may fall and still count.
constexpr double kClipSlack = 0.0001;
// Small but not zero, so the scaling matrix can still be inverted. It also serves as the fallback
// when a scale can't be read.
constexpr float kHiddenScale = 0.01f;
constexpr float kHalfPi = 1.57079632679489661923f;

float floatOr(NObject* value, float fallback)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : fallback;
}

int32_t intOr(NObject* value, int32_t fallback)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->intValue() : fallback;
}

bool boolOr(NObject* value, bool fallback)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->boolValue() : fallback;
}

// The fallback has w 1, and for an old pivot a w above 0 means that there is something to blend
// from.
NVector vectorOr(NObject* value)
{
    NGLVectorValue* box = NQueryClass<NGLVectorValue>(value);
    return box ? box->value() : NVector(0, 0, 0, 1);
}

NPoint pointOr(NObject* value)
{
    NGLNPointValue* box = NQueryClass<NGLNPointValue>(value);
    return box ? box->value() : NPoint{0, 0};
}

// t isn't clamped: 0.25 between 10 and 20 gives 12.5, and 1.5 gives 25.
double blend(double from, double to, double t) { return from + t * (to - from); }

} // namespace

// ------------------------------------------------------------ area polygon

NSmartPtr<GrafonTooltipAreaPolygon> GrafonTooltipAreaPolygon::polygonWithBoundingRect(const NRect& rect,
                                                                                      const NGLMargin& margin)
{
    return NNew<GrafonTooltipAreaPolygon>(rect, margin);
}

// Blends the two rectangles and margins by t, then projects the lower left and upper right corners
// of the blended rectangle at z 0. The new size is the difference of the projected corners, so it
// is negative on an axis that the transform flips. Margins are blended but not projected. Both
// polygons must be non-null.
NSmartPtr<GrafonTooltipAreaPolygon>
GrafonTooltipAreaPolygon::projectedTransitedPolygon(GrafonTooltipAreaPolygon* oldPolygon,
                                                    GrafonTooltipAreaPolygon* newPolygon, float t,
                                                    const NTransform& transform, const NSize& viewport)
{
    const NRect& a = oldPolygon->rect();
    const NRect& b = newPolygon->rect();
    const NGLMargin& ma = oldPolygon->margin();
    const NGLMargin& mb = newPolygon->margin();
    double x = blend(a.origin.x, b.origin.x, t);
    double y = blend(a.origin.y, b.origin.y, t);
    double width = blend(a.size.width, b.size.width, t);
    double height = blend(a.size.height, b.size.height, t);
    NGLMargin margin{blend(ma.left, mb.left, t), blend(ma.right, mb.right, t), blend(ma.bottom, mb.bottom, t),
                     blend(ma.top, mb.top, t)};
    NVector first(float(x), float(y), 0, 1);
    NVector second(float(x + width), float(y + height), 0, 1);
    transform.project(first, viewport);
    transform.project(second, viewport);
    NRect projected{NPoint{first.x, first.y}, NSize{second.x - first.x, second.y - first.y}};
    return polygonWithBoundingRect(projected, margin);
}

// ------------------------------------------------------------------ origin

bool GrafonTooltipOrigin::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonTooltipOriginOldPivotPropKey:
        m_oldPivot = vectorOr(value);
        return true;
    case GrafonTooltipOriginNewPivotPropKey:
        m_newPivot = vectorOr(value);
        return true;
    case GrafonTooltipOriginOldOffsetPropKey:
        m_oldOffset = pointOr(value);
        return true;
    case GrafonTooltipOriginNewOffsetPropKey:
        m_newOffset = pointOr(value);
        return true;
    case GrafonTooltipOriginPositionLockingPropKey:
        // The number is stored unchecked; prepare tests its range before using it.
        m_positionLocking = GrafonTooltipPositionLocking(intOr(value, 0));
        return true;
    case GrafonTooltipOriginOldAreaPolygonPropKey:
        // A value that isn't a polygon clears the member, and prepare then has no projected area
        // to offer.
        m_oldAreaPolygon = NQueryClass<GrafonTooltipAreaPolygon>(value);
        return true;
    case GrafonTooltipOriginNewAreaPolygonPropKey:
        m_newAreaPolygon = NQueryClass<GrafonTooltipAreaPolygon>(value);
        return true;
    default:
        return NGLProjectionOrigin::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonTooltipOrigin::getValueForProp(int key) const
{
    switch (key) {
    case GrafonTooltipOriginOldPivotPropKey:
        return NGLVectorValue::vectorValue(m_oldPivot);
    case GrafonTooltipOriginNewPivotPropKey:
        return NGLVectorValue::vectorValue(m_newPivot);
    case GrafonTooltipOriginOldOffsetPropKey:
        return NNew<NGLNPointValue>(m_oldOffset);
    case GrafonTooltipOriginNewOffsetPropKey:
        return NNew<NGLNPointValue>(m_newOffset);
    case GrafonTooltipOriginPositionLockingPropKey:
        return NNumber::numberWithInt(m_positionLocking);
    case GrafonTooltipOriginOldAreaPolygonPropKey:
        return m_oldAreaPolygon;
    case GrafonTooltipOriginNewAreaPolygonPropKey:
        return m_newAreaPolygon;
    default:
        return NGLProjectionOrigin::getValueForProp(key);
    }
}

// The getters ask for the property by its key and the setters post a transaction, so the members
// change when setValueForProp receives the value and not when a setter returns. The setters need
// m_renderManager to be set.
NVector GrafonTooltipOrigin::oldPivot() const
{
    return requiredValue<NGLVectorValue>(GrafonTooltipOriginOldPivotPropKey)->value();
}
void GrafonTooltipOrigin::setOldPivot(const NVector& pivot)
{
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(pivot), GrafonTooltipOriginOldPivotPropKey);
}
NVector GrafonTooltipOrigin::newPivot() const
{
    return requiredValue<NGLVectorValue>(GrafonTooltipOriginNewPivotPropKey)->value();
}
void GrafonTooltipOrigin::setNewPivot(const NVector& pivot)
{
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(pivot), GrafonTooltipOriginNewPivotPropKey);
}
NPoint GrafonTooltipOrigin::oldOffset() const
{
    return requiredValue<NGLNPointValue>(GrafonTooltipOriginOldOffsetPropKey)->value();
}
void GrafonTooltipOrigin::setOldOffset(const NPoint& offset)
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(offset), GrafonTooltipOriginOldOffsetPropKey);
}
NPoint GrafonTooltipOrigin::newOffset() const
{
    return requiredValue<NGLNPointValue>(GrafonTooltipOriginNewOffsetPropKey)->value();
}
void GrafonTooltipOrigin::setNewOffset(const NPoint& offset)
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(offset), GrafonTooltipOriginNewOffsetPropKey);
}
void GrafonTooltipOrigin::setPositionLocking(GrafonTooltipPositionLocking locking)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(locking), GrafonTooltipOriginPositionLockingPropKey);
}
NSmartPtr<GrafonTooltipAreaPolygon> GrafonTooltipOrigin::oldAreaPolygon() const
{
    return requiredValue<GrafonTooltipAreaPolygon>(GrafonTooltipOriginOldAreaPolygonPropKey);
}
void GrafonTooltipOrigin::setOldAreaPolygon(GrafonTooltipAreaPolygon* polygon)
{
    m_renderManager->addToTransaction(this, polygon, GrafonTooltipOriginOldAreaPolygonPropKey);
}
NSmartPtr<GrafonTooltipAreaPolygon> GrafonTooltipOrigin::newAreaPolygon() const
{
    return requiredValue<GrafonTooltipAreaPolygon>(GrafonTooltipOriginNewAreaPolygonPropKey);
}
void GrafonTooltipOrigin::setNewAreaPolygon(GrafonTooltipAreaPolygon* polygon)
{
    m_renderManager->addToTransaction(this, polygon, GrafonTooltipOriginNewAreaPolygonPropKey);
}

// Places the origin at its blended pivot and, if someone listens, reports where that falls on the
// screen. Each early return below skips the report, and the tooltip then stays hidden for the
// frame.
NTransform GrafonTooltipOrigin::prepare(NGLPrepareInfo* info)
{
    GrafonUserInfo* record = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    // Without a record the transition counts as finished and the new pivot is used as it is.
    float t = record ? record->transition : 1.0f;
    NVector pivot = m_newPivot;
    // An old pivot with w of 0 or less stands for none, so the origin then goes straight to the
    // new one.
    if (m_oldPivot.w > 0)
        pivot = NVector(float(blend(m_oldPivot.x, m_newPivot.x, t)), float(blend(m_oldPivot.y, m_newPivot.y, t)),
                        float(blend(m_oldPivot.z, m_newPivot.z, t)), 1);
    m_transform =
        NTransform::makeTranslation(pivot.x + m_pivotShift.x, pivot.y + m_pivotShift.y, pivot.z + m_pivotShift.z);
    // The scene object's prepare: the projection origin's own report is
    // replaced by the one below.
    NTransform world = NGLSceneObject::prepare(info);

    GrafonWheelInfo* wheel = NQueryClass<GrafonWheelInfo>(info->userInfo.get());
    m_wheelAngle = wheel ? wheel->angle : 0.0f;
    m_wheelMode = wheel != nullptr;
    if (info->picking || projected.isEmpty())
        return world;

    const NRect& viewport = info->viewport;
    NVector p(0, 0, 0, 1);
    (info->projection * world).project(p, viewport.size);
    // The parent's origin and the area polygon are projected with the parent's transform, without
    // the pivot, and relative to the viewport; its origin is added to the pivot's point alone.
    m_projectedParentOrigin = NVector(0, 0, 0, 1);
    (info->projection * info->parentTransform).project(m_projectedParentOrigin, viewport.size);
    if (m_oldAreaPolygon && m_newAreaPolygon)
        m_projectedAreaPolygon = GrafonTooltipAreaPolygon::projectedTransitedPolygon(
            m_oldAreaPolygon, m_newAreaPolygon, t, info->projection * info->parentTransform, viewport.size);
    else
        m_projectedAreaPolygon = nullptr;
    // The locking came in as a bare number, so a value outside the enum ends here, before the
    // switch.
    if (m_positionLocking < GrafonTooltipPositionLockingNone || m_positionLocking > GrafonTooltipPositionLockingTop)
        return world;

    double offsetX = blend(m_oldOffset.x, m_newOffset.x, t);
    double offsetY = blend(m_oldOffset.y, m_newOffset.y, t);
    const NRect& clip = info->bounds;
    float vx = float(viewport.origin.x), vy = float(viewport.origin.y);
    float x = vx + p.x, y = vy + p.y;
    // Locking replaces one coordinate with an edge of the clip rectangle and leaves the other on
    // the projected pivot. Bottom is the lower y, so y grows upwards.
    switch (m_positionLocking) {
    case GrafonTooltipPositionLockingLeft:
        x = float(clip.origin.x);
        break;
    case GrafonTooltipPositionLockingRight:
        x = float(clip.origin.x + clip.size.width);
        break;
    case GrafonTooltipPositionLockingBottom:
        y = float(clip.origin.y);
        break;
    case GrafonTooltipPositionLockingTop:
        y = float(clip.origin.y + clip.size.height);
        break;
    default:
        break;
    }
    // The offset is added before rounding, so the reported point lies on whole pixels whatever
    // fraction the offset has.
    x = std::round(float(x + offsetX));
    y = std::round(float(y + offsetY));

    if (onlyInsideFrame() && !m_wheelMode) {
        // The same margin shift that rectForArrowOrientation applies to the anchor. With x 398, a
        // left margin of 10 and a right margin of 4, the tested value is 404, which lies outside a
        // clip rectangle ending at 400, so nothing is reported.
        double shiftedX = double(x) + m_margin.left - m_margin.right;
        double shiftedY = double(y) + m_margin.bottom - m_margin.top;
        // A locked coordinate was taken from the clip rectangle itself, so the test covers the
        // free axis, or both when nothing is locked.
        bool testsX = m_positionLocking == GrafonTooltipPositionLockingNone
            || m_positionLocking == GrafonTooltipPositionLockingBottom
            || m_positionLocking == GrafonTooltipPositionLockingTop;
        bool testsY = m_positionLocking == GrafonTooltipPositionLockingNone
            || m_positionLocking == GrafonTooltipPositionLockingLeft
            || m_positionLocking == GrafonTooltipPositionLockingRight;
        if (testsX
            && !(clip.origin.x <= shiftedX + kClipSlack && shiftedX - kClipSlack <= clip.origin.x + clip.size.width))
            return world;
        if (testsY
            && !(clip.origin.y <= shiftedY + kClipSlack && shiftedY - kClipSlack <= clip.origin.y + clip.size.height))
            return world;
    }
    projected.perform(NSmartPtr<NGLProjectionOrigin>(this), NVector(x, y, p.z, p.w));
    return world;
}

// ----------------------------------------------------------------- tooltip

GrafonTooltip::GrafonTooltip() { m_visibleInternal = false; }

GrafonTooltip::~GrafonTooltip() { releaseOrigin(); }

void GrafonTooltip::releaseOrigin()
{
    // The origin may live on in the scene: its reports must not reach a
    // tooltip that let it go.
    if (m_origin)
        m_origin->projected.disconnect(this);
    m_origin = nullptr;
}

NSmartPtr<GrafonTooltipOrigin> GrafonTooltip::makeOrigin(NGLRenderManager* renderManager)
{
    return renderManager->createGLObject<GrafonTooltipOrigin>();
}

// Each render manager gets an origin of its own. The old one is let go before the null check, so
// taking the manager away also leaves the tooltip without an origin and without reports.
void GrafonTooltip::setRenderManager(NGLRenderManager* renderManager)
{
    NWTooltip::setRenderManager(renderManager);
    releaseOrigin();
    if (!renderManager)
        return;
    m_origin = makeOrigin(renderManager);
    m_origin->projected.connect(this, &GrafonTooltip::projectToPoint);
    m_origin->setOnlyInsideFrame(true);
    // The origin tests the clip rectangle with this margin, so it needs the tooltip's value from
    // the start; setMarginNonatomic keeps the two equal later on.
    m_origin->setMarginNonatomic(marginNonatomic());
}

bool GrafonTooltip::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonTooltipScalePropKey:
        m_scale = floatOr(value, kHiddenScale);
        return true;
    case GrafonTooltipVerticalAlignmentPropKey:
        m_verticalAlignment = GrafonTooltipVerticalAlignment(intOr(value, 0));
        return true;
    case GrafonTooltipAlwaysInsidePlotAreaPropKey:
        m_alwaysInsidePlotArea = boolOr(value, false);
        return true;
    case GrafonTooltipSizeOverridePropKey: {
        NGLNSizeValue* size = NQueryClass<NGLNSizeValue>(value);
        m_sizeOverride = size ? size->value() : NSize{0, 0};
        return true;
    }
    case GrafonTooltipScaleToProjectedAreaPropKey:
        m_scaleToProjectedArea = boolOr(value, false);
        return true;
    default:
        return NWTooltip::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonTooltip::getValueForProp(int key) const
{
    switch (key) {
    case GrafonTooltipScalePropKey:
        return NNumber::numberWithFloat(m_scale);
    case GrafonTooltipVerticalAlignmentPropKey:
        return NNumber::numberWithInt(m_verticalAlignment);
    case GrafonTooltipAlwaysInsidePlotAreaPropKey:
        return NNumber::numberWithBool(m_alwaysInsidePlotArea);
    case GrafonTooltipSizeOverridePropKey:
        // Animations starting from the current size read it.
        return NNew<NGLNSizeValue>(m_sizeOverride);
    case GrafonTooltipScaleToProjectedAreaPropKey:
        return NNumber::numberWithBool(m_scaleToProjectedArea);
    default:
        return NWTooltip::getValueForProp(key);
    }
}

// Reads through the render manager while attached and straight from the members otherwise,
// matching the two ways in which postProp writes.
NSmartPtr<NObject> GrafonTooltip::readProp(int key) const
{
    if (isAttached())
        return renderManager()->getAtomicValueFromObject<NObject>(this, key);
    return getValueForProp(key);
}

// While attached, the value arrives later through the transaction, so a member read right after
// this call may still hold the old value. Detached, it is stored at once.
void GrafonTooltip::postProp(NObject* value, int key)
{
    if (isAttached())
        renderManager()->addToTransaction(this, value, key);
    else
        setValueForProp(value, key);
}

GrafonTooltipVerticalAlignment GrafonTooltip::verticalAlignment() const
{
    return GrafonTooltipVerticalAlignment(intOr(readProp(GrafonTooltipVerticalAlignmentPropKey), 0));
}
void GrafonTooltip::setVerticalAlignment(GrafonTooltipVerticalAlignment alignment)
{
    postProp(NNumber::numberWithInt(alignment), GrafonTooltipVerticalAlignmentPropKey);
}
bool GrafonTooltip::alwaysInsidePlotArea() const
{
    return boolOr(readProp(GrafonTooltipAlwaysInsidePlotAreaPropKey), false);
}
void GrafonTooltip::setAlwaysInsidePlotArea(bool inside)
{
    postProp(NNumber::numberWithBool(inside), GrafonTooltipAlwaysInsidePlotAreaPropKey);
}
bool GrafonTooltip::shouldScaleToProjArea() const
{
    return boolOr(readProp(GrafonTooltipScaleToProjectedAreaPropKey), false);
}
void GrafonTooltip::setShouldScaleToProjArea(bool scale)
{
    postProp(NNumber::numberWithBool(scale), GrafonTooltipScaleToProjectedAreaPropKey);
}
float GrafonTooltip::scale() const { return floatOr(readProp(GrafonTooltipScalePropKey), kHiddenScale); }

void GrafonTooltip::setNeedsDisplay()
{
    if (isAttached())
        renderManager()->addToTransaction(this, nullptr, NGLLayerNeedsDisplayPropKey);
    else
        setNeedsDisplayNonatomic(true);
}

// The range test relies on None being the lowest and Top the highest value of the enum. An
// orientation outside it is logged and the former default stays.
void GrafonTooltip::setDefaultArrowOrientation(NWTooltipArrowOrientation orientation)
{
    if (orientation < NWTooltipArrowOrientationNone || orientation > NWTooltipArrowOrientationTop) {
        NModuleLog("GrafonTooltip", this, NLogLevelWarning, "unsupported arrow orientation %d ignored",
                   int(orientation));
        return;
    }
    NWTooltip::setDefaultArrowOrientation(orientation);
}

// The scale is set together with the visibility. Otherwise a tooltip that had been hidden, and so
// shrunk to 0.01, would come back at a hundredth of its size.
void GrafonTooltip::setVisible(bool visible)
{
    NWTooltip::setVisible(visible);
    postProp(NNumber::numberWithFloat(visible ? 1.0f : kHiddenScale), GrafonTooltipScalePropKey);
}

void GrafonTooltip::setVisibleNonatomic(bool visible)
{
    NWTooltip::setVisibleNonatomic(visible);
    if (m_origin)
        m_origin->setVisibleNonatomic(visible);
}

void GrafonTooltip::setMarginNonatomic(const NGLMargin& margin)
{
    NWTooltip::setMarginNonatomic(margin);
    if (m_origin)
        m_origin->setMarginNonatomic(margin);
}

// Without a render manager nothing happens, and the visibility doesn't change either. Running
// animations of both properties are stopped first so that they can't work against the new ones.
// The scale always starts from its fixed end value, not from where a stopped animation left it.
void GrafonTooltip::setVisibleAnimated(bool visible, float duration)
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return;
    stopAnimatingProp(NGLSceneObjectVisiblePropKey);
    stopAnimatingProp(GrafonTooltipScalePropKey);
    NSmartPtr<NNumber> shown = NNumber::numberWithFloat(1.0f);
    NSmartPtr<NNumber> hidden = NNumber::numberWithFloat(kHiddenScale);
    if (visible) {
        manager->addToTransaction(this, NNumber::numberWithBool(true), NGLSceneObjectVisiblePropKey);
        manager->addToTransaction(this, hidden, shown, GrafonTooltipScalePropKey, duration, 0, true, false);
    } else {
        // The tooltip disappears when the shrinking ends.
        NSmartPtr<NNumber> off = NNumber::numberWithBool(false);
        // Goes from off to off with no length of its own, but starts after the given duration.
        // With a duration of 0.3 the scale shrinks from 1 to 0.01 and the visibility is switched
        // off at 0.3.
        manager->addToTransaction(this, off, off, NGLSceneObjectVisiblePropKey, 0, duration, false, false);
        manager->addToTransaction(this, shown, hidden, GrafonTooltipScalePropKey, duration, 0, true, false);
    }
}

// The orientation names the side of the tooltip that touches the anchor, and y grows upwards. For
// an anchor at (100, 50), no margins and a size of 40 by 20, the corner is (80, 50) for Bottom and
// None, (100, 40) for Left, (60, 40) for Right and (80, 30) for Top. An unknown value gives an
// empty rectangle.
NRect GrafonTooltip::rectForArrowOrientation(int32_t orientation, const NPoint& anchor, const NSize& size) const
{
    const NGLMargin& m = marginNonatomic();
    double ax = anchor.x + m.left - m.right;
    double ay = anchor.y + m.bottom - m.top;
    double w = size.width, h = size.height;
    switch (orientation) {
    case NWTooltipArrowOrientationNone:
    case NWTooltipArrowOrientationBottom:
        return NRect{NPoint{ax - 0.5 * w, ay}, size};
    case NWTooltipArrowOrientationLeft:
        return NRect{NPoint{ax, ay - 0.5 * h}, size};
    case NWTooltipArrowOrientationRight:
        return NRect{NPoint{ax - w, ay - 0.5 * h}, size};
    case NWTooltipArrowOrientationTop:
        return NRect{NPoint{ax - 0.5 * w, ay - h}, size};
    default:
        NModuleLog("GrafonTooltip", this, NLogLevelWarning, "unsupported arrow orientation %d", int(orientation));
        return NRect{NPoint{0, 0}, NSize{0, 0}};
    }
}

// Receives the origin's screen point and places the tooltip there: picks the side and size, fits
// the projected area, keeps the frame inside the plot area if asked, applies the vertical
// alignment, and redraws when the picture no longer fits.
void GrafonTooltip::projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& point)
{
    setVisibleInternalNonatomic(true);
    bool animating = m_renderManager && m_renderManager->isAnimatingProp(this, GrafonTooltipSizeOverridePropKey);
    // Kept to find out at the end whether the arrow moved to another side, which calls for a
    // redraw. Each report starts again from the default side, so a correction lasts only as long
    // as it is needed.
    NWTooltipArrowOrientation remembered = arrowOrientationNonatomic();
    NWTooltipArrowOrientation side = defaultArrowOrientationNonatomic();
    setArrowOrientationNonatomic(side);
    // While the size is animated, the intermediate size takes the place of the content's.
    NSize size = animating ? m_sizeOverride : contentSizeNonatomic();
    NSmartPtr<NObject> delegate = getValueForProp(NWTooltipChartSettingsDelegatePropKey);
    MWChartSettingsDelegate* chart = NQueryClass<MWChartSettingsDelegate>(delegate.get());
    NRect frame = chart ? chart->chartSettingsFrame() : NRect{NPoint{0, 0}, NSize{0, 0}};
    NPoint anchor{point.x, point.y};
    NRect r = rectForArrowOrientation(side, anchor, size);

    if (GrafonTooltipOrigin* own = NQueryClass<GrafonTooltipOrigin>(origin.get()))
        if (GrafonTooltipAreaPolygon* area = own->projectedAreaPolygonNonatomic()) {
            double width = area->availableWidth(), height = area->availableHeight();
            if (m_scaleToProjectedArea) {
                // Shrinks to fit but never enlarges: content of 120 by 40 in an area of 60 by 40
                // gets min(1, 0.5, 1) = 0.5.
                m_scaleFactor = float(std::min(1.0, std::min(width / size.width, height / size.height)));
                m_rotation = 0;
            } else {
                // The other way to fit: content wider than the area is turned by a quarter, and
                // the scale factor goes back to 1.
                m_rotation = size.width > width ? kHalfPi : 0.0f;
                m_scaleFactor = 1;
            }
        }

    if (m_alwaysInsidePlotArea) {
        if (!animating && correctArrowOrientationNonatomic(r, frame)) {
            // The size is read again after the side has changed, because the content size may
            // depend on where the arrow is. A tooltip whose size is being animated keeps its side.
            size = contentSizeNonatomic();
            r = rectForArrowOrientation(arrowOrientationNonatomic(), anchor, size);
        }
        // Pushes the rectangle back over the left edge, then the right one. With a frame from 0 to
        // 300, a tooltip 40 wide at 280 moves to 260. The later test wins, so one 320 wide ends at
        // -20, flush with the right edge; in the same way the top edge wins over the bottom one.
        if (r.origin.x < frame.origin.x)
            r.origin.x = frame.origin.x;
        if (r.origin.x + r.size.width > frame.origin.x + frame.size.width)
            r.origin.x -= r.origin.x + r.size.width - (frame.origin.x + frame.size.width);
        if (r.origin.y < frame.origin.y)
            r.origin.y = frame.origin.y;
        if (r.origin.y + r.size.height > frame.origin.y + frame.size.height)
            r.origin.y -= r.origin.y + r.size.height - (frame.origin.y + frame.size.height);
    }

    NSmartPtr<NObject> borderColor = getValueForProp(NWTooltipBorderColorPropKey);
    bool outlined = getValueForProp(NWTooltipBackgroundPropKey)
        || (borderColor && floatOr(getValueForProp(NWTooltipBorderThicknessPropKey), 0) > 0);
    // An arrow drawn on a visible outline has to keep touching the anchor, so such a tooltip takes
    // no vertical alignment. The default side counts here, not the corrected one.
    bool pinned = outlined && side != NWTooltipArrowOrientationNone;
    bool placed = true;
    if (!pinned && m_verticalAlignment != GrafonTooltipVerticalAlignmentStart) {
        if (m_verticalAlignment == GrafonTooltipVerticalAlignmentCenter)
            r.origin.y -= 0.5 * r.size.height;
        else if (m_verticalAlignment == GrafonTooltipVerticalAlignmentEnd)
            r.origin.y -= r.size.height;
        else
            placed = false;
    }
    // Whole pixels: an origin of (80.7, -3.2) becomes (80, -4), and a width of 40.9 becomes 40.
    if (placed)
        setFrameNonatomic(NRect{NPoint{std::floor(r.origin.x), std::floor(r.origin.y)},
                                NSize{std::trunc(r.size.width), std::trunc(r.size.height)}});
    // Kept for prepare, which scales and rotates the tooltip about this point.
    m_anchor = point;

    bool sideChanged = arrowOrientationNonatomic() != remembered;
    if (animating) {
        // A size animation changes the size from frame to frame, so the request to redraw is
        // dropped and the present bitmap kept, unless there is none or the arrow changed sides.
        setNeedsDisplayNonatomic(false);
        if (!bitmapNonatomic() || sideChanged)
            redrawNonatomic();
    } else if (needsDisplayNonatomic() || !bitmapNonatomic() || sideChanged) {
        redrawNonatomic();
    }
}

NTransform GrafonTooltip::prepare(NGLPrepareInfo* info)
{
    // Placed again only by this frame's report of the origin.
    setVisibleInternalNonatomic(false);
    // The animated show and hide scale is multiplied by the factor that fits the tooltip to its
    // projected area.
    float s = m_scale * m_scaleFactor;
    // Read from right to left: the anchor is moved to zero, the tooltip scaled and turned, and the
    // anchor moved back, so the anchor itself stays put. With the anchor at (100, 50), scale 0.5
    // and no rotation, the point (140, 50) goes to (120, 50).
    m_transform = NTransform::makeTranslation(m_anchor.x, m_anchor.y, 0) * NTransform::makeRotationZ(m_rotation)
        * NTransform::makeScale(s, s, s) * NTransform::makeTranslation(-m_anchor.x, -m_anchor.y, 0);
    return NWTooltip::prepare(info);
}
