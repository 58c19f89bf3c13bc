/*
 * Places a callout's bubble and the line joining it to its point, and draws both. Property values
 * arrive through setValueForProp, and the render side reads the resulting fields. In every
 * projection projectToPoint picks one way: free placement in projectFree, a fixed spot through
 * projectSticked, or handing the point to the tooltip holder, which can call back into
 * layoutByProjectionNonatomic or stickInRectNonatomic. These set the frame and the line transform
 * and decide whether the line model is stale. Free placement only flags a stale model, so
 * createLineModelNonatomic must follow it before render can draw the new line.
 */
#include "GrafonCallout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "GrafonTooltipHolder.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NGLVertexBuffer.h"
#include "NGeometry.h"
#include "NGeometryRoutines.h"
#include "NModuleLog.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonCallout);

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
// Slack kept between a bubble and the frame's right and top edges.
constexpr double kEdgeSlack = 5;
// Below this, a component of a radial offset has no direction.
constexpr double kNoDirection = 0.001;

float numberFloat(NObject* value)
{
    // Null or an object of another class reads as 0, which is how a null property value becomes a
    // reset.
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : 0.0f;
}

int32_t numberInt(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->intValue() : 0;
}

bool validConnectionPosition(int32_t position)
{
    // A plain range test, so it relies on the positions staying contiguous from 0 (automatic) to 8
    // (top right).
    return position >= GrafonCalloutConnectionAutomatic && position <= GrafonCalloutConnectionTopRight;
}

bool validLineType(int32_t type)
{
    return type == GrafonCalloutLineTypeStraight || type == GrafonCalloutLineTypeBroken;
}

void logUnsupported(const void* callout, const char* what, int32_t value)
{
    NModuleLog("GrafonCallout", callout, NLogLevelWarning, "unsupported line connection type: %s %d ignored", what,
               int(value));
}

// The point of the table for positions 1 to 8 of the rectangle.
NPoint connectionPoint(int32_t position, const NRect& r)
{
    // The origin is the rectangle's lower left corner because y runs upward, hence the top
    // positions add h.
    double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    switch (position) {
    case GrafonCalloutConnectionBottomLeft:
        return {x, y};
    case GrafonCalloutConnectionBottomCenter:
        return {x + w / 2, y};
    case GrafonCalloutConnectionBottomRight:
        return {x + w, y};
    case GrafonCalloutConnectionLeftCenter:
        return {x, y + h / 2};
    case GrafonCalloutConnectionRightCenter:
        return {x + w, y + h / 2};
    case GrafonCalloutConnectionTopLeft:
        return {x, y + h};
    case GrafonCalloutConnectionTopCenter:
        return {x + w / 2, y + h};
    // Position 8 shares this branch with every value outside 1 to 7, so callers have to filter the
    // position first.
    default:
        return {x + w, y + h};
    }
}

// The manager's effect of that key, linked for drawing (none without a manager).
NSmartPtr<NGLEffect> linkedEffect(NGLRenderManager* manager, int32_t key)
{
    if (!manager)
        return nullptr;
    NSmartPtr<NGLEffect> effect = manager->shaderRepo()->effectForKey(key);
    // The result of linking is not looked at here; render links again and skips the line if that
    // fails.
    if (effect)
        effect->link(manager->stateManager());
    return effect;
}

} // namespace

// No arrow on the bubble: the separately drawn line does the pointing.
GrafonCallout::GrafonCallout() { NWTooltip::setDefaultArrowOrientation(NWTooltipArrowOrientationNone); }

GrafonCallout::~GrafonCallout()
{
    // The render side may still draw with them this frame.
    if (NGLRenderManager* manager = renderManager()) {
        // The transaction takes its own hold on model and effect, so they can outlast this object.
        // With no manager they are simply released along with the members.
        if (m_lineModel)
            manager->addToTransactionForDestruction(m_lineModel);
        if (m_lineEffect)
            manager->addToTransactionForDestruction(m_lineEffect);
    }
}

// ------------------------------------------------------------- properties

bool GrafonCallout::setValueForProp(NObject* value, int key)
{
    // Runs on the side that owns the fields. A refused value still returns true, because the key
    // belongs to this class and must not be passed on to GrafonTooltip; the field then keeps its
    // previous value.
    switch (key) {
    case GrafonCalloutLineThicknessPropKey:
        m_lineThickness = numberFloat(value);
        return true;
    case GrafonCalloutLineColorPropKey:
        if (NColor* color = NQueryClass<NColor>(value))
            color->floatComponentsRGBAPremul(m_lineColor);
        else
            m_lineColor[0] = m_lineColor[1] = m_lineColor[2] = m_lineColor[3] = 0;
        return true;
    case GrafonCalloutLineEffectKeyPropKey:
        // Cleared first, so a null value leaves no effect. The next rebuild then lets
        // takeLineEffect fill the gap with the default effect of the current line type.
        m_lineEffect = nullptr;
        if (NNumber* number = NQueryClass<NNumber>(value))
            m_lineEffect = linkedEffect(m_renderManager, number->intValue());
        return true;
    case GrafonCalloutLineToLabelConnectionPosPropKey: {
        int32_t position = numberInt(value);
        if (!validConnectionPosition(position)) {
            logUnsupported(this, "connection position", position);
            return true;
        }
        m_connectionPosition = position;
        return true;
    }
    case GrafonCalloutDistancePropKey:
        // Goes through the method rather than the field, so that a changed distance also discards
        // the old line.
        setDistanceNonatomic(numberFloat(value));
        return true;
    case GrafonCalloutLineTypePropKey: {
        int32_t type = numberInt(value);
        if (!validLineType(type)) {
            logUnsupported(this, "line type", type);
            return true;
        }
        setLineTypeNonatomic(GrafonCalloutLineType(type));
        return true;
    }
    case GrafonCalloutLocateByOriginPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_locateByOrigin = number && number->boolValue();
        // The origin object may not exist yet when the property is set; setRenderManager applies
        // the same flag again for that case.
        if (GrafonTooltipOrigin* object = origin())
            object->setOnlyInsideFrame(!m_locateByOrigin);
        return true;
    }
    case GrafonCalloutOriginPropKey: {
        NGLNPointValue* point = NQueryClass<NGLNPointValue>(value);
        m_origin = point ? point->value() : NPoint{0, 0};
        return true;
    }
    case GrafonCalloutPreventOverlappingPropKey:
        // Not checked against the enum, unlike the connection position and the line type: an
        // unknown mode is stored and ends up in the default branch of projectToPoint.
        m_preventOverlapping = GrafonCalloutOverlappingPrevention(numberInt(value));
        return true;
    default:
        return GrafonTooltip::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonCallout::getValueForProp(int key) const
{
    switch (key) {
    case GrafonCalloutLineThicknessPropKey:
        return NNumber::numberWithFloat(m_lineThickness);
    case GrafonCalloutLineColorPropKey:
        return NColor::colorWithRGBAFloat(m_lineColor[0], m_lineColor[1], m_lineColor[2], m_lineColor[3]);
    case GrafonCalloutLineEffectKeyPropKey:
        // Reports the effect in use, which may be the default picked by takeLineEffect and not a
        // key that was set. 0 stands for no effect.
        return NNumber::numberWithInt(m_lineEffect ? m_lineEffect->effectKey() : 0);
    case GrafonCalloutLineToLabelConnectionPosPropKey:
        return NNumber::numberWithInt(m_connectionPosition);
    case GrafonCalloutDistancePropKey:
        return NNumber::numberWithFloat(m_distance);
    case GrafonCalloutLineTypePropKey:
        return NNumber::numberWithInt(m_lineType);
    case GrafonCalloutLocateByOriginPropKey:
        return NNumber::numberWithBool(m_locateByOrigin);
    case GrafonCalloutOriginPropKey:
        return NNew<NGLNPointValue>(m_origin);
    case GrafonCalloutPreventOverlappingPropKey:
        return NNumber::numberWithInt(m_preventOverlapping);
    default:
        return GrafonTooltip::getValueForProp(key);
    }
}

// The public accessors from here on do not touch the fields: getters go through readProp and
// setters through postProp, with setValueForProp and getValueForProp doing the actual work by key.
float GrafonCallout::lineThickness() const { return numberFloat(readProp(GrafonCalloutLineThicknessPropKey)); }
void GrafonCallout::setLineThickness(float thickness)
{
    postProp(NNumber::numberWithFloat(thickness), GrafonCalloutLineThicknessPropKey);
}
NSmartPtr<NColor> GrafonCallout::lineColor() const
{
    // The temporary from readProp lives until the end of the return statement, long enough for the
    // returned smart pointer to take its own reference.
    return NQueryClass<NColor>(readProp(GrafonCalloutLineColorPropKey).get());
}
void GrafonCallout::setLineColor(NColor* color) { postProp(color, GrafonCalloutLineColorPropKey); }
GrafonCalloutLineToLabelConnectionPos GrafonCallout::lineToLabelConnectionPos() const
{
    return GrafonCalloutLineToLabelConnectionPos(numberInt(readProp(GrafonCalloutLineToLabelConnectionPosPropKey)));
}
void GrafonCallout::setLineToLabelConnectionPos(GrafonCalloutLineToLabelConnectionPos position)
{
    // Refused here already, so that a getter never reads it back.
    if (!validConnectionPosition(position)) {
        logUnsupported(this, "connection position", position);
        return;
    }
    postProp(NNumber::numberWithInt(position), GrafonCalloutLineToLabelConnectionPosPropKey);
}
float GrafonCallout::distance() const { return numberFloat(readProp(GrafonCalloutDistancePropKey)); }
void GrafonCallout::setDistance(float distance)
{
    postProp(NNumber::numberWithFloat(distance), GrafonCalloutDistancePropKey);
}
GrafonCalloutLineType GrafonCallout::lineType() const
{
    return GrafonCalloutLineType(numberInt(readProp(GrafonCalloutLineTypePropKey)));
}
void GrafonCallout::setLineType(GrafonCalloutLineType type)
{
    // Same early refusal as for the connection position; setValueForProp repeats the test for
    // values that arrive by key.
    if (!validLineType(type)) {
        logUnsupported(this, "line type", type);
        return;
    }
    postProp(NNumber::numberWithInt(type), GrafonCalloutLineTypePropKey);
}
bool GrafonCallout::locateByOrigin() const { return numberInt(readProp(GrafonCalloutLocateByOriginPropKey)) != 0; }
void GrafonCallout::setLocateByOrigin(bool locate)
{
    postProp(NNumber::numberWithBool(locate), GrafonCalloutLocateByOriginPropKey);
}
NPoint GrafonCallout::originPoint() const
{
    NGLNPointValue* point = NQueryClass<NGLNPointValue>(readProp(GrafonCalloutOriginPropKey).get());
    return point ? point->value() : NPoint{0, 0};
}
void GrafonCallout::setOrigin(const NPoint& origin)
{
    postProp(NNew<NGLNPointValue>(origin), GrafonCalloutOriginPropKey);
}
GrafonCalloutOverlappingPrevention GrafonCallout::preventOverlapping() const
{
    return GrafonCalloutOverlappingPrevention(numberInt(readProp(GrafonCalloutPreventOverlappingPropKey)));
}
void GrafonCallout::setPreventOverlapping(GrafonCalloutOverlappingPrevention prevention)
{
    postProp(NNumber::numberWithInt(prevention), GrafonCalloutPreventOverlappingPropKey);
}
int32_t GrafonCallout::lineEffectKey() const
{
    return requiredValue<NNumber>(GrafonCalloutLineEffectKeyPropKey)->intValue();
}
void GrafonCallout::setLineEffectKey(int32_t key)
{
    // Posts straight to the manager, so the callout has to be attached first. Changing the line
    // type afterwards drops the chosen effect again, so set the type before the key.
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(key), GrafonCalloutLineEffectKeyPropKey);
}

// ------------------------------------------------------------ render side

void GrafonCallout::setRenderManager(NGLRenderManager* renderManager)
{
    GrafonTooltip::setRenderManager(renderManager);
    // Catches up on a locate-by-origin value that was set while there was no origin object to
    // receive it.
    if (GrafonTooltipOrigin* object = origin())
        object->setOnlyInsideFrame(!m_locateByOrigin);
}

void GrafonCallout::dropLineGeometry()
{
    // Both steps are needed because the placements test different things: stickInRectNonatomic
    // rebuilds when the model is null, projectFree when the dirty flag is set.
    m_lineModel = nullptr;
    m_geometryDirty = true;
}

void GrafonCallout::setLineTypeNonatomic(GrafonCalloutLineType type)
{
    // Setting the same type again must not get past here, or it would throw away an effect chosen
    // by key.
    if (type == m_lineType)
        return;
    m_lineType = type;
    // The two line types use different effects, and takeLineEffect leaves an existing one alone,
    // so the old one has to go for the new type's default to be taken.
    m_lineEffect = nullptr;
    dropLineGeometry();
}

void GrafonCallout::setDistanceNonatomic(float distance)
{
    // An equal value keeps the model. For a changed one the dirty flag matters most in wheel mode,
    // where projectFree does not compare the straight line's end with the previous one.
    if (distance == m_distance)
        return;
    m_distance = distance;
    dropLineGeometry();
}

void GrafonCallout::setMarginNonatomic(const NGLMargin& margin)
{
    // This is a reference, so the comparison has to come before the base class stores the new
    // margin; afterwards both sides could be equal and the change would go unnoticed.
    const NGLMargin& old = marginNonatomic();
    if (old.left != margin.left || old.right != margin.right || old.bottom != margin.bottom || old.top != margin.top)
        dropLineGeometry();
    GrafonTooltip::setMarginNonatomic(margin);
}

void GrafonCallout::takeLineEffect()
{
    // An effect already present wins, whether it was set by key or taken earlier. Without a
    // manager nothing is taken, and render then draws the bubble alone.
    if (m_lineEffect || !m_renderManager)
        return;
    int32_t key = m_lineType == GrafonCalloutLineTypeBroken ? GrafonCalloutBrokenLineEffectKey
                                                            : GrafonCalloutStraightLineEffectKey;
    m_lineEffect = linkedEffect(m_renderManager, key);
}

void GrafonCallout::projectToPoint(NSmartPtr<NGLProjectionOrigin> origin, const NVector& point)
{
    // Locating by origin takes precedence: the overlap prevention mode is not consulted at all in
    // that case.
    if (m_locateByOrigin) {
        projectSticked(origin, point);
        return;
    }
    switch (m_preventOverlapping) {
    case GrafonCalloutOverlappingPreventionNone:
        projectFree(origin, point, false, false);
        // projectFree only records that the line needs rebuilding; the model itself is made here.
        createLineModelNonatomic();
        break;
    case GrafonCalloutOverlappingPreventionColumns:
        projectPreventingOverlapping(point, true);
        break;
    case GrafonCalloutOverlappingPreventionDiagonals:
        projectPreventingOverlapping(point, false);
        break;
    default:
        break;
    }
}

void GrafonCallout::projectPreventingOverlapping(const NVector& point, bool columnsOnly)
{
    // Nothing is placed at this moment, the point is only filed with the holder. A callout whose
    // parent is not a tooltip holder gets no placement from this pass.
    if (GrafonTooltipHolder* holder = NQueryClass<GrafonTooltipHolder>(parentNonatomic()))
        holder->addCalloutPoint(GrafonCalloutPoint::calloutPoint(this, point), columnsOnly);
}

void GrafonCallout::layoutByProjectionNonatomic(const NVector& point, bool flipX, bool flipY)
{
    // Without an origin object there is no wheel, so the placement is never radial. The line model
    // is left as it was: once an attempt is accepted, createLineModelNonatomic has to be called
    // for the line to match.
    projectFree(nullptr, point, flipX, flipY);
}

NPoint GrafonCallout::determPlainShift(const NPoint& point, const NSize& size, const NRect& frame, bool flipX,
                                       bool flipY) const
{
    // Each axis gets the distance divided by the root of 2, so the diagonal itself has the full
    // length: a distance of 20 gives 14.14 both ways.
    double d = double(m_distance) / kSqrt2;
    if (!alwaysInsidePlotAreaNonatomic())
        return {d, d};
    double w = size.width, h = size.height;
    // Becomes the bubble's lower left corner as it would lie with the line on the default
    // diagonal. The two switches move it back from the line's end according to the connection
    // position; automatic is treated like bottom left.
    double ex = point.x + d, ey = point.y + d;
    switch (m_connectionPosition) {
    case GrafonCalloutConnectionBottomCenter:
    case GrafonCalloutConnectionTopCenter:
        ex -= w / 2;
        break;
    case GrafonCalloutConnectionBottomRight:
    case GrafonCalloutConnectionRightCenter:
    case GrafonCalloutConnectionTopRight:
        ex -= w;
        break;
    default:
        break;
    }
    switch (m_connectionPosition) {
    case GrafonCalloutConnectionLeftCenter:
    case GrafonCalloutConnectionRightCenter:
        ey -= h / 2;
        break;
    case GrafonCalloutConnectionTopLeft:
    case GrafonCalloutConnectionTopCenter:
    case GrafonCalloutConnectionTopRight:
        ey -= h;
        break;
    default:
        break;
    }
    // Example with a frame 600 wide starting at 0, distance 20 and a bubble 100 wide joined at
    // bottom left: an anchor at x = 480 gives 494.14 + 100 + 5 = 599.14 and stays right, while x =
    // 482 gives 601.14 and turns left. The axes are decided separately, so one can turn without
    // the other.
    double x = flipX || ex + w + kEdgeSlack > frame.origin.x + frame.size.width ? -d : d;
    double y = flipY || ey + h + kEdgeSlack > frame.origin.y + frame.size.height ? -d : d;
    return {x, y};
}

NPoint GrafonCallout::determLineToLabelConnPos(const NRect& rect, bool radialStraight, int32_t& chosen) const
{
    // The rectangle is relative to the anchor, so (0, 0) is where the line starts. An explicit
    // position is used as it is; automatic is resolved below.
    chosen = m_connectionPosition;
    if (chosen >= GrafonCalloutConnectionBottomLeft && chosen <= GrafonCalloutConnectionTopRight)
        return connectionPoint(chosen, rect);
    if (chosen != GrafonCalloutConnectionAutomatic) {
        logUnsupported(this, "connection position", chosen);
        return connectionPoint(GrafonCalloutConnectionBottomCenter, rect);
    }
    double x = rect.origin.x, y = rect.origin.y, h = rect.size.height;
    // Automatic for a broken line, y upward from the anchor. With a height of 40, y = -50 puts the
    // bubble wholly below and picks top centre, y = 50 picks bottom centre, and y = 14 falls
    // through to a side: right centre for a negative x, left centre otherwise.
    if (m_lineType == GrafonCalloutLineTypeBroken) {
        if (y < 0 && y + h < 0)
            chosen = GrafonCalloutConnectionTopCenter;
        else if (y >= 0 && y > h)
            chosen = GrafonCalloutConnectionBottomCenter;
        else
            chosen = x < 0 ? GrafonCalloutConnectionRightCenter : GrafonCalloutConnectionLeftCenter;
        return connectionPoint(chosen, rect);
    }
    // The corner itself, so the label offset becomes zero and `chosen` stays automatic;
    // projectFree then positions the bubble with determAngularShift.
    if (radialStraight)
        return {x, y};
    // Automatic for a straight line: the one of the eight points nearest to the anchor. Squared
    // distances are enough for comparing, and the strict test lets the lower position number win a
    // tie.
    double best = std::numeric_limits<double>::infinity();
    NPoint nearest{x, y};
    for (int32_t position = GrafonCalloutConnectionBottomLeft; position <= GrafonCalloutConnectionTopRight;
         ++position) {
        NPoint p = connectionPoint(position, rect);
        double squared = p.x * p.x + p.y * p.y;
        if (squared < best) {
            best = squared;
            nearest = p;
            chosen = position;
        }
    }
    return nearest;
}

NPoint GrafonCallout::determAngularShift(const NPoint& p, const NPoint& v, const NSize& size)
{
    double w = size.width, h = size.height;
    // The line's end, on which the box is centred for the search below.
    NPoint e{p.x + v.x, p.y + v.y};
    double left = e.x - w / 2, right = e.x + w / 2, bottom = e.y - h / 2, top = e.y + h / 2;
    bool found = false;
    NPoint nearest{0, 0};
    double best = 0;
    auto keep = [&](double x, double y) {
        double squared = (x - p.x) * (x - p.x) + (y - p.y) * (y - p.y);
        if (!found || squared < best) {
            found = true;
            best = squared;
            nearest = {x, y};
        }
    };
    // Crosses the line with the horizontal edges, then with the vertical ones, keeping only hits
    // within the edge's extent. A component near zero is skipped because it is the divisor.
    if (std::fabs(v.y) > kNoDirection)
        for (double edge : {bottom, top}) {
            double x = p.x + v.x * (edge - p.y) / v.y;
            if (left <= x && x <= right)
                keep(x, edge);
        }
    if (std::fabs(v.x) > kNoDirection)
        for (double edge : {left, right}) {
            double y = p.y + v.y * (edge - p.x) / v.x;
            if (bottom <= y && y <= top)
                keep(edge, y);
        }
    // Without a direction there is no edge to enter by: the box keeps its
    // plain place.
    if (!found)
        return {0, 0};
    // Moves the box outward until its entry point lies on the line's end. With p = (0, 0), v =
    // (20, 0) and a 100 by 40 box, the line enters at (-30, 0), the result is (0, -20), and p + v
    // + shift puts the lower left corner at (20, -20): the left edge's middle touches the end.
    return {e.x - nearest.x - w / 2, e.y - nearest.y - h / 2};
}

void GrafonCallout::projectFree(NGLProjectionOrigin* origin, const NVector& point, bool flipX, bool flipY)
{
    NSmartPtr<NObject> delegate = getValueForProp(NWTooltipChartSettingsDelegatePropKey);
    MWChartSettingsDelegate* chart = NQueryClass<MWChartSettingsDelegate>(delegate.get());
    NRect frame = chart ? chart->chartSettingsFrame() : NRect{NPoint{0, 0}, NSize{0, 0}};
    float wheelAngle = 0;
    bool radial = false;
    NPoint direction{0, 0};
    if (GrafonTooltipOrigin* own = NQueryClass<GrafonTooltipOrigin>(origin)) {
        wheelAngle = own->wheelAngleNonatomic();
        if (own->wheelModeNonatomic()) {
            radial = true;
            const NVector& centre = own->projectedParentOriginNonatomic();
            direction = {double(point.x) - centre.x, double(point.y) - centre.y};
        }
    }
    NSize size = contentSizeNonatomic();
    // Truncation makes a fraction below 1 count as no distance, which selects the margin shift
    // further down.
    bool hasDistance = int(m_distance) != 0;
    bool straight = m_lineType == GrafonCalloutLineTypeStraight;
    NPoint anchor{point.x, point.y};
    const NGLMargin& margin = marginNonatomic();

    // An anchor on the wheel's centre has no outward direction: its line
    // takes the plain diagonal.
    bool outward = std::fabs(direction.x) > kNoDirection || std::fabs(direction.y) > kNoDirection;
    NPoint s;
    bool rebuild = m_geometryDirty;
    if (hasDistance && radial && outward) {
        double length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        // The outward direction scaled to the distance: an anchor at (30, 40) from the centre with
        // distance 20 gives (12, 16).
        s = {direction.x / length * m_distance, direction.y / length * m_distance};
        // A straight radial line keeps its model while the wheel turns, since the rotation in
        // m_lineTransform turns it. A broken line gets no rotation, so it is rebuilt in each
        // projection.
        rebuild = rebuild || !straight;
    } else if (hasDistance) {
        s = determPlainShift(anchor, size, frame, flipX, flipY);
        // The shift does not depend on the anchor except through the choice of diagonal, so a
        // moving point reuses the model until the line turns over.
        rebuild = rebuild || s.x != m_lineEnd.x || s.y != m_lineEnd.y;
    } else {
        s = {margin.left - margin.right, margin.bottom - margin.top};
        if (!rebuild)
            rebuild = radial ? !straight : (s.x != m_lineEnd.x || s.y != m_lineEnd.y);
    }
    m_anchor = point;

    if (rebuild) {
        takeLineEffect();
        int32_t chosen = 0;
        // The rectangle is provisional, with its corner on the line's end. The offset taken from
        // the result moves the bubble so that its connection point lies there instead: for a 100
        // by 40 bubble, shift (14.14, 14.14) and position 2, p is (64.14, 14.14) and the offset
        // (-50, 0).
        NPoint p = determLineToLabelConnPos(NRect{s, size}, radial && straight, chosen);
        m_chosenPosition = chosen;
        m_labelOffset = {s.x - p.x, s.y - p.y};
        m_lineEnd = s;
        m_geometryDirty = false;
        // Handed to createLineModelNonatomic and kept until it runs, even if this method leaves
        // early below.
        m_lineRebuild = true;
    }

    // From the anchor to the bubble's corner, in whole units and truncated toward zero: offset
    // (-50, 0) plus shift (14.14, 14.14) gives (-35, 14).
    NPoint v{std::trunc(m_labelOffset.x + s.x), std::trunc(m_labelOffset.y + s.y)};
    NTransform wheelRotation = NTransform::makeIdentity();
    // Only a straight line in wheel mode turns, and not when an explicit position is combined with
    // no distance: that bubble keeps its margin shift unrotated.
    bool turned = radial && straight && !(m_connectionPosition != GrafonCalloutConnectionAutomatic && !hasDistance);
    NPoint labelOrigin;
    if (turned) {
        wheelRotation = NTransform::makeRotationZ(wheelAngle);
        NVector rotated(float(v.x), float(v.y), 0, 1);
        wheelRotation.transform(rotated);
        // With a distance the shift was already derived from the anchor's current direction, so
        // rotating it would turn the bubble twice. The margin shift is fixed and has to be rotated
        // here.
        if (!hasDistance)
            v = {rotated.x, rotated.y};
        NPoint shift{0, 0};
        // An explicit position has already been accounted for in the label offset. Automatic left
        // that offset at zero, so the bubble still has to be moved to meet the line.
        if (m_connectionPosition == GrafonCalloutConnectionAutomatic)
            shift = determAngularShift(anchor, v, size);
        labelOrigin = {std::trunc(anchor.x + v.x + shift.x), std::trunc(anchor.y + v.y + shift.y)};
    } else {
        labelOrigin = {std::trunc(anchor.x + v.x), std::trunc(anchor.y + v.y)};
    }
    // An anchor outside leaves visibility, frame and line transform untouched; this method only
    // ever switches visibility on.
    if (!NRectContainsPoint(frame, anchor))
        return;
    setVisibleInternalNonatomic(true);
    setFrameNonatomic(NRect{labelOrigin, NSize{std::trunc(size.width), std::trunc(size.height)}});
    // The rotation applies first, about the line's start at (0, 0), and the translation then
    // carries the result to the anchor. In the other order the line would swing around the screen
    // origin.
    m_lineTransform = NTransform::makeTranslation(float(anchor.x), float(anchor.y), 0) * wheelRotation;
    // The bitmap is redrawn only when the content changed or none exists yet; moving the bubble
    // alone does not need it.
    if (needsDisplayNonatomic() || !bitmapNonatomic())
        redrawNonatomic();
}

void GrafonCallout::projectSticked(NGLProjectionOrigin*, const NVector& point)
{
    NSmartPtr<NObject> delegate = getValueForProp(NWTooltipChartSettingsDelegatePropKey);
    MWChartSettingsDelegate* chart = NQueryClass<MWChartSettingsDelegate>(delegate.get());
    NRect f = chart ? chart->chartSettingsFrame() : NRect{NPoint{0, 0}, NSize{0, 0}};
    NSize size = contentSizeNonatomic();
    // Converts the origin from top-down to y upward. With a frame 400 high starting at 0, origin
    // (10, 20) and a label 40 high, y is 400 - 20 - 40 = 340, so the label's top lies at 380, 20
    // below the frame's top.
    NRect label{NPoint{f.origin.x + m_origin.x, f.origin.y + f.size.height - m_origin.y - size.height}, size};
    NPoint end{point.x, point.y};
    NPoint corner = label.origin;
    double x0 = f.origin.x, y0 = f.origin.y, x1 = f.origin.x + f.size.width, y1 = f.origin.y + f.size.height;
    // Left, bottom, right and top edge. A segment starting inside the frame can leave it through
    // one place only, so the first crossing found is enough.
    const NPoint edges[4][2] = {{{x0, y0}, {x0, y1}}, {{x0, y0}, {x1, y0}}, {{x1, y0}, {x1, y1}}, {{x0, y1}, {x1, y1}}};
    for (const auto& edge : edges) {
        NPoint crossing;
        if (NGeometry::segmentIntersectSegment(corner, end, edge[0], edge[1], &crossing)) {
            end = crossing;
            break;
        }
    }
    // The cut point is passed as the anchor, so the line starts at the frame's edge when the
    // labelled point lies beyond it.
    stickInRectNonatomic(label, f, NVector(float(end.x), float(end.y), point.z, 1));
}

void GrafonCallout::stickInRectNonatomic(const NRect& labelRect, const NRect&, const NVector& anchor)
{
    setVisibleInternalNonatomic(true);
    setFrameNonatomic(labelRect);
    m_lineTransform = NTransform::makeTranslation(anchor.x, anchor.y, 0);
    // Here m_lineEnd holds the label's absolute corner, unlike in free placement where it is
    // relative to the anchor. Comparing it with the anchor avoids building a new model in every
    // frame for a callout that stands still.
    bool unchanged = m_lineModel && labelRect.origin.x == m_lineEnd.x && labelRect.origin.y == m_lineEnd.y
        && anchor.x == m_anchor.x && anchor.y == m_anchor.y;
    if (!unchanged) {
        takeLineEffect();
        // Made relative because the model starts at (0, 0) and m_lineTransform moves it to the
        // anchor.
        NRect relative{NPoint{labelRect.origin.x - anchor.x, labelRect.origin.y - anchor.y}, labelRect.size};
        int32_t chosen = 0;
        NPoint p = determLineToLabelConnPos(relative, false, chosen);
        m_chosenPosition = chosen;
        // In this placement the field holds the connection point relative to the anchor, which is
        // also the line's end.
        m_labelOffset = p;
        m_lineEnd = labelRect.origin;
        m_anchor = anchor;
        m_lineModel = createLineModel(p, chosen);
        if (m_lineModel && m_renderManager)
            m_lineModel->link(m_renderManager->stateManager());
    }
    if (needsDisplayNonatomic() || !bitmapNonatomic())
        redrawNonatomic();
}

void GrafonCallout::createLineModelNonatomic()
{
    // Also keeps an existing model untouched when the last projection found the same geometry.
    if (!m_lineRebuild)
        return;
    m_lineModel = createLineModel(m_lineEnd, m_chosenPosition);
    if (m_lineModel && m_renderManager)
        m_lineModel->link(m_renderManager->stateManager());
    m_lineRebuild = false;
}

NSmartPtr<NGLModel> GrafonCallout::createLineModel(const NPoint& end, int32_t position) const
{
    NGLModelSettings settings{};
    // Eight floats per vertex, four for the position and four for the colour, so the arrays below
    // hold 16 floats for two points and 24 for three.
    settings.vertexSize = 4;
    settings.diffuseSize = 4;
    settings.vertexComponents = 8;
    const float* c = m_lineColor;
    // The colour is stored in each vertex, whereas the thickness is read in render and needs no
    // new model.
    auto vertex = [c](float x, float y) { return std::array<float, 8>{x, y, 0, 0, c[0], c[1], c[2], c[3]}; };
    float ex = float(end.x), ey = float(end.y);
    switch (m_lineType) {
    case GrafonCalloutLineTypeStraight: {
        std::array<float, 8> a = vertex(0, 0), b = vertex(ex, ey);
        float vertices[16];
        std::copy(a.begin(), a.end(), vertices);
        std::copy(b.begin(), b.end(), vertices + 8);
        return NGLModel::linesModel(settings, vertices, 16, nullptr, 0);
    }
    case GrafonCalloutLineTypeBroken: {
        // The knee depends on how the line has to arrive. For an end at (14, 10), top or bottom
        // centre gives a knee at (14, 5) and a vertical last segment; the other positions give (7,
        // 10) and a horizontal one.
        bool lastVertical =
            position == GrafonCalloutConnectionBottomCenter || position == GrafonCalloutConnectionTopCenter;
        std::array<float, 8> points[3] = {vertex(0, 0), lastVertical ? vertex(ex, ey / 2) : vertex(ex / 2, ey),
                                          vertex(ex, ey)};
        float vertices[24];
        for (int i = 0; i < 3; ++i)
            std::copy(points[i].begin(), points[i].end(), vertices + 8 * i);
        return NGLModel::lineStripModel(settings, vertices, 24, nullptr, 0, false);
    }
    default:
        logUnsupported(this, "line type", m_lineType);
        return nullptr;
    }
}

void GrafonCallout::render(NGLRenderInfo* info)
{
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    // Model, effect and manager are all required, and both have to link. If one is absent only the
    // line is dropped.
    if (m_lineModel && m_lineEffect && stateManager && m_lineEffect->link(stateManager)
        && m_lineModel->link(stateManager)) {
        NGLEffect* effect = m_lineEffect;
        NGLVertexBuffer* buffer = m_lineModel->vertexBuffer();
        effect->activate();
        // The anchor is a screen point: placed like the bubble's frame.
        const NPoint& offset = screenOffsetNonatomic();
        // Subtracting the viewport's origin turns the screen position into one relative to the
        // viewport.
        NTransform placed = NTransform::makeTranslation(float(offset.x - info->viewport.origin.x),
                                                        float(offset.y - info->viewport.origin.y), 0)
            * m_lineTransform;
        NTransform mvp = info->viewTransform * m_projection * m_worldTransform * placed;
        effect->setMVP(mvp.m);
        float scale = m_contentScale;
        // Half the line's width in pixels after taking off half a point: thickness 3 at scale 2
        // gives 2.5. The three width sets below are all derived from it.
        float h = (m_lineThickness - 0.5f) * scale * 0.5f;
        float pixelSize[2] = {std::floor(scale * float(info->viewport.size.width)),
                              std::floor(scale * float(info->viewport.size.height))};
        // A rotated screen swaps them.
        if (std::trunc(info->viewTransform.m[4]) != 0)
            std::swap(pixelSize[0], pixelSize[1]);
        effect->setPixelSize(pixelSize);
        const float noOffset[4] = {0, 0, 0, 0};
        effect->setPolygonOffset(noOffset);
        // Has to match the builder used in createLineModel: linesModel goes with triangles,
        // lineStripModel with a strip.
        NGLPolygonType type =
            m_lineType == GrafonCalloutLineTypeBroken ? NGLPolygonTypeTriangleStrip : NGLPolygonTypeTriangles;
        buffer->bind();
        buffer->connectToEffect(effect, 0);
        effect->begin();
        const float widths[3][4] = {{-h, 1, 1 + h, 0}, {h, 1, h, 1}, {h + 0.5f, 0, -h, 1}};
        // The same vertices are drawn three times within one begin and end, with only the width
        // values changing between the passes.
        for (const auto& width : widths) {
            effect->setWidth(width);
            buffer->draw(type);
        }
        effect->end();
        effect->deactivate();
    }
    // Outside the condition, so the bubble is drawn even when there is no line, and after it, so
    // the bubble covers the line's end.
    GrafonTooltip::render(info);
}
