/*
 * Draws up to three hairs crossing at one point of the cartesian system, with an optional image
 * and tooltips there, and lets the pointer move them. layout builds the line model, sets up the
 * displayer and hangs it into the chart's holder; updateModel later swaps only the geometry. The
 * vertices carry the previous crossing beside the new one, which m_oldCrossing hands from one
 * model to the next. A drag passes through handleGrabbing: began picks the hairs, changed moves
 * them, ended snaps them to the axis grid. Transitions requested before a displayer exists wait in
 * a queue that layout plays.
 */
#include "GrafonCrosshair.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonCrosshairDisplayer.h"
#include "GrafonLineDash.h"
#include "GrafonPoint.h"
#include "GrafonRotateRenderTree.h"
#include "GrafonTooltip.h"
#include "GrafonTooltipHolder.h"
#include "GrafonValueAxis.h"
#include "NBitmap.h"
#include "NGLEvent.h"
#include "NGLModel.h"
#include "NGLProjection.h"
#include "NGLRenderManager.h"
#include "NGLSprite.h"
#include "NGLStateManager.h"

N_DEFINE_CLASSNAME(GrafonHair);
N_DEFINE_CLASSNAME(GrafonCrosshairDelegate);
N_DEFINE_CLASSNAME(GrafonCrosshair);

namespace {

// How far a 2D hair reaches either side of the plot's centre, in scene units.
constexpr float kHalfLength2D = 10;

// A dash object with an empty pattern counts as solid, so callers need not test for that case
// themselves.
bool dashed(GrafonLineDash* dash) { return dash && dash->pattern().count() > 0; }

// Any index other than 0 or 1 writes z, and w is left alone.
void setComponent(NVector& v, int index, float value)
{
    if (index == 0)
        v.x = value;
    else if (index == 1)
        v.y = value;
    else
        v.z = value;
}

// A logarithmic axis keeps its range as exponents, while hairs hold plain values. With base 10 and
// m_min 2 this gives 100, which can be compared with a hair's value or passed to
// resolveCoordinate.
double axisMinimum(const GrafonValueAxis* axis)
{
    return axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, axis->m_min) : axis->m_min;
}

double axisMaximum(const GrafonValueAxis* axis)
{
    return axis->m_isLogarithmic ? std::pow(axis->m_logarithmBase, axis->m_max) : axis->m_max;
}

} // namespace

// ------------------------------------------------------------------ hair

NSmartPtr<GrafonHair> GrafonHair::hair() { return NNew<GrafonHair>(); }

GrafonHair::~GrafonHair() = default;

void GrafonHair::setColor(NColor* color)
{
    setFirstHalfColor(color);
    setSecondHalfColor(color);
}

void GrafonHair::setTooltip(GrafonTooltip* tooltip) { m_tooltip = tooltip; }

// ------------------------------------------------------------- crosshair

NSmartPtr<GrafonCrosshair> GrafonCrosshair::crosshair() { return NNew<GrafonCrosshair>(); }

NSmartPtr<GrafonCrosshair> GrafonCrosshair::crosshair(NColor* color, float thickness, GrafonPoint* targetPoint)
{
    NSmartPtr<GrafonCrosshair> crosshair = NNew<GrafonCrosshair>();
    // One colour goes to both halves of all three hairs; the z hair gets it too, although it is
    // drawn only in 3D.
    for (GrafonHair* hair : {crosshair->m_xHair.get(), crosshair->m_yHair.get(), crosshair->m_zHair.get()})
        hair->setColor(color);
    crosshair->m_thickness = thickness;
    crosshair->m_targetPoint = targetPoint;
    return crosshair;
}

GrafonCrosshair::GrafonCrosshair()
    : m_xHair(GrafonHair::hair()), m_yHair(GrafonHair::hair()), m_zHair(GrafonHair::hair())
{
}

GrafonCrosshair::~GrafonCrosshair()
{
    // The render side may keep the displayer a little longer.
    if (m_displayer)
        m_displayer->m_crosshair = nullptr;
}

void GrafonCrosshair::setTargetPoint(GrafonPoint* point) { m_targetPoint = point; }

void GrafonCrosshair::setLineDash(GrafonLineDash* dash) { m_lineDash = dash; }

void GrafonCrosshair::setImage(NBitmap* image) { m_image = image; }

void GrafonCrosshair::hideDisplayer()
{
    if (m_displayer)
        m_displayer->setVisible(false);
}

// The displayer is kept, only without a parent. That matters to layout, which does its full setup
// only for a displayer that has no parent.
void GrafonCrosshair::detach()
{
    if (m_displayer)
        m_displayer->removeFromSuperObject();
}

void GrafonCrosshair::setVisible(bool visible)
{
    GrafonObject::setVisible(visible);
    if (m_displayer)
        m_displayer->setVisible(visible);
}

void GrafonCrosshair::setDisplayAllowed(bool allowed)
{
    GrafonObject::setDisplayAllowed(allowed);
    if (m_displayer)
        m_displayer->setVisibleInternal(allowed);
}

// Null without a chart or a cartesian system. Each hair's own flag picks between the primary and
// the secondary axis, and any kind other than 0 and 1 means Z.
GrafonValueAxis* GrafonCrosshair::axisFor(int kind) const
{
    GrafonCartesianSystem* system = m_chart ? m_chart->cartesianSystem() : nullptr;
    if (!system)
        return nullptr;
    switch (kind) {
    case 0:
        return m_xHair->m_hostsOnSAxis ? system->sxAxis() : system->xAxis();
    case 1:
        return m_yHair->m_hostsOnSAxis ? system->syAxis() : system->yAxis();
    default:
        return m_zHair->m_hostsOnSAxis ? system->szAxis() : system->zAxis();
    }
}

// Resolves the hairs' own values and ignores the target point. A component whose axis is missing
// stays 0, and w is 0, so callers needing a point set w themselves.
NVector GrafonCrosshair::crossingFromValues() const
{
    NVector c(0, 0, 0, 0);
    const double values[3] = {m_xHair->m_value, m_yHair->m_value, m_zHair->m_value};
    for (int i = 0; i < 3; ++i)
        if (GrafonValueAxis* axis = axisFor(i))
            setComponent(c, i, float(axis->resolveCoordinate(values[i])));
    return c;
}

// Fills the vertex list and returns the number of line segments, at most six: two halves for each
// of three hairs. When it returns 0 the list is empty and crossing has not been written.
uint32_t GrafonCrosshair::modelVertices(NVector& crossing, bool dash, std::vector<float>& vertices) const
{
    vertices.clear();
    if (!m_chart || !m_chart->cartesianSystem())
        return 0;
    const bool in3D = m_chart->drawIn3D();
    GrafonHair* hairs[3] = {m_xHair, m_yHair, m_zHair};
    bool drawn[3];
    uint32_t segments = 0;
    // The z hair counts only in 3D, and a half without a colour gives no segment. An x hair with
    // both colours and a y hair with only the first make 3 segments, hence 6 vertices.
    for (int i = 0; i < 3; ++i) {
        drawn[i] = hairs[i]->m_visible && (i < 2 || in3D);
        if (drawn[i])
            segments += (hairs[i]->firstHalfColor() ? 1 : 0) + (hairs[i]->secondHalfColor() ? 1 : 0);
    }
    if (segments == 0)
        return 0;

    NVector c(0, 0, 0, 0);
    if (m_targetPoint) {
        // The time index is cut to a whole state index, so 2.7 reads state 2, and a negative one
        // reads state 0. If the point has no such state, the values fall back to 0.
        GrafonPointState* state = m_targetPoint->state(uint64_t(std::max(0.0f, m_chart->timeIndex())));
        const double values[3] = {state ? state->x() : 0, state ? state->y() : 0, state ? state->z() : 0};
        for (int i = 0; i < 3; ++i)
            setComponent(c, i, float(axisFor(i)->resolveCoordinate(values[i])));
    } else {
        c = crossingFromValues();
    }
    c.w = 0;
    crossing = c;

    // The x hair runs along y, the y hair along x, the z hair along z; each
    // along the axis the hair of that direction chooses.
    const int along[3] = {1, 0, 2};
    const uint32_t stride = dash ? kDashedStride : kSolidStride;
    vertices.reserve(size_t(segments) * 2 * stride);
    // Appends one vertex: position with a fourth component of 0, previous position, then the
    // colour twice, as diffuse and as specular. That is 15 floats; a dashed line adds the start of
    // its segment, now and before, for 21. The order and sizes must agree with the settings in
    // createModel and with the two stride constants.
    auto push = [&](const NVector& p, const NVector& old, const float rgba[4], const NVector& start,
                    const NVector& oldStart) {
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0, old.x, old.y, old.z});
        vertices.insert(vertices.end(), rgba, rgba + 4);
        vertices.insert(vertices.end(), rgba, rgba + 4);
        if (dash)
            vertices.insert(vertices.end(), {start.x, start.y, start.z, oldStart.x, oldStart.y, oldStart.z});
    };
    for (int i = 0; i < 3; ++i) {
        if (!drawn[i])
            continue;
        const int a = along[i];
        // In 3D a hair spans its axis from 0 to the axis length; in 2D it has a fixed reach around
        // scene coordinate 0.
        const float low = in3D ? 0 : -kHalfLength2D;
        const float high = in3D ? float(axisFor(a)->m_length) : kHalfLength2D;
        // Both ends copy the crossing and change only the component the hair runs along, which
        // keeps the line straight. For a 2D y hair crossing at (3, 2, 0) the ends are (-10, 2, 0)
        // and (10, 2, 0). The old ends are made the same way from the previous crossing.
        NVector lowEnd = c, highEnd = c, oldLow = m_oldCrossing, oldHigh = m_oldCrossing;
        setComponent(lowEnd, a, low);
        setComponent(oldLow, a, low);
        setComponent(highEnd, a, high);
        setComponent(oldHigh, a, high);
        float rgba[4];
        // Both vertices of a segment carry the same dash start: the low end for the first half,
        // the crossing for the second. The two halves therefore measure their dashes from
        // different points.
        if (NColor* color = hairs[i]->firstHalfColor()) {
            color->floatComponentsRGBAPremul(rgba);
            push(lowEnd, oldLow, rgba, lowEnd, oldLow);
            push(c, m_oldCrossing, rgba, lowEnd, oldLow);
        }
        if (NColor* color = hairs[i]->secondHalfColor()) {
            color->floatComponentsRGBAPremul(rgba);
            push(c, m_oldCrossing, rgba, c, m_oldCrossing);
            push(highEnd, oldHigh, rgba, c, m_oldCrossing);
        }
    }
    return segments;
}

NSmartPtr<NGLModel> GrafonCrosshair::createModel(NVector& crossing, bool dash)
{
    std::vector<float> vertices;
    if (modelVertices(crossing, dash, vertices) == 0)
        return nullptr;
    NGLModelSettings settings;
    settings.vertexComponents = dash ? kDashedStride : kSolidStride;
    settings.vertexSize = 4;
    settings.globalCoordSize = 3;
    settings.diffuseSize = 4;
    settings.specularSize = 4;
    // The dash starts travel in the border colour slots of the vertex format, three floats each.
    if (dash) {
        settings.borderDiffuseSize = 3;
        settings.borderSpecularSize = 3;
    }
    NSmartPtr<NGLModel> model = NGLModel::linesModel(settings, vertices.data(), uint32_t(vertices.size()), nullptr, 0);
    // Stored only after the vertices are built, because they need the previous crossing. The next
    // model then starts from the place this one ends at.
    m_oldCrossing = crossing;
    return model;
}

void GrafonCrosshair::layout()
{
    // The negated comparison also turns away a thickness that is NaN, not only zero and negative
    // ones.
    if (!m_chart || !m_visible || !m_displayAllowed || !(m_thickness > 0)) {
        hideDisplayer();
        return;
    }
    NSmartPtr<NGLSceneObject> holder = m_chart->crosshairHolder(m_placeOnTop);
    if (!holder) {
        hideDisplayer();
        return;
    }
    const bool dash = dashed(m_lineDash);
    NVector crossing(0, 0, 0, 1);
    NSmartPtr<NGLModel> model = createModel(crossing, dash);
    if (!model) {
        hideDisplayer();
        return;
    }
    NGLRenderManager* manager = m_chart->renderManager();
    if (!m_displayer) {
        m_displayer = manager->createDefaultGLObject<GrafonCrosshairDisplayer>();
        m_displayer->m_crosshair = this;
    }
    // A displayer still in the tree keeps its present setup. To have a new dash, width, model or
    // holder applied here, call detach first.
    if (m_displayer->parent())
        return;

    const bool in3D = m_chart->drawIn3D();
    if (dash) {
        NGLStateManager* stateManager = manager->stateManager();
        m_displayer->setBitmap(m_lineDash->generateDash(stateManager ? stateManager->context() : nullptr));
        // Nearest filtering keeps neighbouring texels of the dash texture from blending, so dashes
        // and gaps keep hard edges.
        m_displayer->setTextureFilteringMode(NGLTextureFilteringModeNearest);
        m_displayer->m_dashPhase = m_lineDash->phase;
        m_displayer->m_dashLength = m_lineDash->patternLength();
        m_displayer->setEffectKey(in3D ? GrafonCrosshairDisplayer::kDashedEffectKey3D
                                       : GrafonCrosshairDisplayer::kDashedEffectKey2D);
    } else {
        m_displayer->setEffectKey(GrafonCrosshairDisplayer::kSolidEffectKey);
    }
    m_displayer->setLineWidth(m_thickness);
    m_displayer->setVisible(true);
    m_displayer->setModel(model);
    m_displayer->setDrawIn3D(in3D);
    // The displayer points back at its crosshair without owning it; the destructor clears this
    // pointer because the displayer may outlive the crosshair.
    m_displayer->m_crosshair = this;
    holder->addSubObject(m_displayer);

    placeImage(crossing);
    alignTooltips();
    std::vector<PostponedTransition> queued;
    // Swapping empties the queue before anything is played, so each request runs once and the loop
    // does not walk a list that playTransition could append to. By now the displayer exists, so
    // the calls reach it directly.
    queued.swap(m_queuedTransitions);
    for (const PostponedTransition& t : queued)
        playTransition(t.duration, t.delay, t.reverse);
}

// The image is split over two trees: the origin sits in the crosshair holder at the crossing, the
// projection with the sprite under the tooltip holder. Without an image the sprite stays but loses
// its bitmap.
void GrafonCrosshair::placeImage(const NVector& crossing)
{
    if (!m_image) {
        if (m_imageSprite)
            m_imageSprite->setBitmap(nullptr);
        return;
    }
    NGLRenderManager* manager = m_chart ? m_chart->renderManager() : nullptr;
    if (!manager)
        return;
    if (!m_imageProjection) {
        m_imageProjection = manager->createDefaultGLObject<NGLProjection>();
        m_imageSprite = manager->createDefaultGLObject<NGLSprite>();
        m_imageProjection->addSubObject(m_imageSprite);
    }
    m_imageSprite->setBitmap(m_image);
    const NIntSize size = m_image->size();
    // The offset is cut toward zero to whole units, so 2.7 becomes 2 and -2.7 becomes -2. The
    // frame takes the bitmap's own size.
    m_imageSprite->setFrame(NRect{{double(int64_t(m_imageOffset.x)), double(int64_t(m_imageOffset.y))},
                                  {double(size.width), double(size.height)}});
    NGLProjectionOrigin* origin = m_imageProjection->origin();
    if (origin)
        origin->setTransform(NTransform::makeTranslation(crossing.x, crossing.y, crossing.z));
    // Projection and origin are attached separately and only while they have no parent, so
    // repeated calls do not add them twice.
    if (!m_imageProjection->parent())
        if (GrafonTooltipHolder* tooltips = m_chart->tooltipHolder())
            tooltips->addSubObject(m_imageProjection);
    if (origin && !origin->parent())
        if (NSmartPtr<NGLSceneObject> holder = m_chart->crosshairHolder(m_placeOnTop))
            holder->addSubObject(origin);
}

// The light path used while dragging: it replaces the geometry and moves the image's origin and
// the tooltips. Line width, dash texture and effect remain those of the last full layout. The
// model may be null when no half is drawn.
void GrafonCrosshair::updateModel()
{
    if (!m_displayer)
        return;
    NVector crossing(0, 0, 0, 1);
    m_displayer->setModel(createModel(crossing, dashed(m_lineDash)));
    if (m_imageProjection)
        if (NGLProjectionOrigin* origin = m_imageProjection->origin())
            origin->setTransform(NTransform::makeTranslation(crossing.x, crossing.y, crossing.z));
    alignTooltips();
}

void GrafonCrosshair::alignTooltips()
{
    if (!m_chart || !m_chart->cartesianSystem())
        return;
    const bool in3D = m_chart->drawIn3D();
    const NVector c = crossingFromValues();
    GrafonHair* hairs[3] = {m_xHair, m_yHair, m_zHair};
    for (int i = 0; i < 3; ++i) {
        GrafonHair* hair = hairs[i];
        GrafonTooltip* tooltip = hair->tooltip();
        if (!tooltip || (i == 2 && !in3D))
            continue;
        // Passing the chart as delegate comes first for a tooltip without an origin; one that
        // still has none afterwards is skipped.
        if (!tooltip->origin())
            tooltip->setChartSettingsDelegate(m_chart);
        GrafonTooltipOrigin* origin = tooltip->origin();
        if (!origin)
            continue;
        if (!tooltip->parent()) {
            if (GrafonTooltipHolder* holder = m_chart->tooltipHolder())
                holder->addSubObject(tooltip);
            if (m_displayer)
                m_displayer->addSubObject(origin);
        }
        NVector p = c;
        p.w = 1;
        // Any other position value leaves the pivot at the crossing and the locking as it was.
        const int32_t position = hair->m_tooltipPosition;
        const bool known = position == GrafonHairTooltipPositionLow || position == GrafonHairTooltipPositionHigh;
        if (known) {
            const bool high = position == GrafonHairTooltipPositionHigh;
            if (!in3D) {
                // The x hair's tooltip at the bottom or top edge, the y
                // hair's at the left or right edge.
                if (i == 0)
                    origin->setPositionLocking(high ? GrafonTooltipPositionLockingTop
                                                    : GrafonTooltipPositionLockingBottom);
                else
                    origin->setPositionLocking(high ? GrafonTooltipPositionLockingRight
                                                    : GrafonTooltipPositionLockingLeft);
            } else {
                // At the end of the axis the hair runs along.
                const int along = i == 0 ? 1 : i == 1 ? 0 : 2;
                GrafonValueAxis* axis = axisFor(along);
                // The axis limits are turned into plain values first, since resolveCoordinate is
                // given plain values elsewhere as well.
                const double value = high ? axisMaximum(axis) : axisMinimum(axis);
                setComponent(p, along, float(axis->resolveCoordinate(value)));
            }
        }
        // The last pivot must be read before it is overwritten below, as it is where the tooltip's
        // movement starts. Its w is set to 1 because resetTransition clears the whole vector.
        NVector old = hair->m_lastTooltipPivot;
        old.w = 1;
        origin->setOldPivot(old);
        origin->setNewPivot(p);
        hair->m_lastTooltipPivot = p;
    }
}

// ------------------------------------------------------------ transitions

void GrafonCrosshair::playTransition(float duration, float delay, bool reverse)
{
    // Without a displayer the request is kept and played by the first layout that completes its
    // setup.
    if (m_displayer)
        m_displayer->playTransition(duration, delay, reverse);
    else
        m_queuedTransitions.push_back({duration, delay, reverse});
}

void GrafonCrosshair::stopTransition()
{
    // With no displayer there is nothing running, so stopping means dropping the queued requests.
    if (m_displayer)
        m_displayer->stopAnimatingProp(GrafonCrosshairDisplayer::TransitionPropKey);
    else
        m_queuedTransitions.clear();
}

void GrafonCrosshair::resetTransition()
{
    // The next model and the next tooltip alignment will take the scene's origin as their old
    // position. The model already on display is not rebuilt.
    m_oldCrossing = NVector(0, 0, 0, 0);
    for (GrafonHair* hair : {m_xHair.get(), m_yHair.get(), m_zHair.get()})
        hair->m_lastTooltipPivot = NVector(0, 0, 0, 0);
}

void GrafonCrosshair::setTransition(float value)
{
    if (m_displayer)
        m_displayer->setTransition(value);
}

float GrafonCrosshair::transition() const { return m_displayer ? m_displayer->transition() : 0; }

// --------------------------------------------------------------- dragging

bool GrafonCrosshair::hitWithPoint(const NPoint& point) const
{
    // In this mode any point counts as a hit, in 3D as well, where the test below finds nothing.
    if (m_shouldJumpToClick)
        return true;
    // The flags must start as false: the check returns without writing them in 3D or when there is
    // no cartesian system.
    bool x = false, y = false, z = false;
    checkIfHairesGrabbed(point, x, y, z);
    return x || y;
}

void GrafonCrosshair::checkIfHairesGrabbed(const NPoint& point, bool& x, bool& y, bool& z) const
{
    GrafonCartesianSystem* system = m_chart ? m_chart->cartesianSystem() : nullptr;
    if (!system || m_chart->drawIn3D())
        return;
    const NPoint s = system->convertPointFromChartCoordsToScreenCoords(
        NVector(float(m_xHair->m_value), float(m_yHair->m_value), float(m_zHair->m_value), 1), m_xHair->m_hostsOnSAxis,
        m_yHair->m_hostsOnSAxis, m_zHair->m_hostsOnSAxis);
    // The half under the pointer must be drawn. The first half runs from
    // the low end of the hair up to the crossing: the pointer lies on it
    // when it is on the side of the crossing where lower values are drawn
    // (found through the scene, whichever way the screen's axes point).
    const NVector c = crossingFromValues();
    GrafonRotateRenderTree* viewport = m_chart->viewport();
    const NPoint centre = viewport->convertPointFromGLCoordsToScreenCoords(NVector(c.x, c.y, c.z, 1));
    const NPoint lowerY = viewport->convertPointFromGLCoordsToScreenCoords(NVector(c.x, c.y - 1, c.z, 1));
    const NPoint lowerX = viewport->convertPointFromGLCoordsToScreenCoords(NVector(c.x - 1, c.y, c.z, 1));
    const double dx = s.x - point.x;
    const double dy = s.y - point.y;
    // The sign of the product tells whether the pointer and the low end lie on the same side. If
    // one unit lower is 40 pixels further down and the pointer is 15 below the crossing, 15 * 40
    // is positive and the first half is tested. A pointer exactly level with the crossing gives 0
    // and tests the second half.
    auto halfUnderPointer = [](const GrafonHair* hair, double pointerSide, double lowSide) {
        const bool onFirst = pointerSide * lowSide > 0;
        return onFirst ? hair->firstHalfColor() != nullptr : hair->secondHalfColor() != nullptr;
    };
    // The x hair stands upright in 2D, so the horizontal distance decides the grab and the
    // vertical side decides the half. The y hair below swaps the two roles.
    x = m_xHair->m_visible && m_xHair->m_draggable && std::fabs(dx) <= kGrabRadius
        && halfUnderPointer(m_xHair, point.y - s.y, lowerY.y - centre.y);
    y = m_yHair->m_visible && m_yHair->m_draggable && std::fabs(dy) <= kGrabRadius
        && halfUnderPointer(m_yHair, point.x - s.x, lowerX.x - centre.x);
    z = false;
}

void GrafonCrosshair::moveHairsToCursor(const NPoint& point)
{
    GrafonCartesianSystem* system = m_chart ? m_chart->cartesianSystem() : nullptr;
    if (!system)
        return;
    const NVector v = system->convertPointFromScreenCoordsToChartCoords(
        point, m_xHair->m_hostsOnSAxis, m_yHair->m_hostsOnSAxis, m_zHair->m_hostsOnSAxis);
    // Only grabbed hairs take the pointer's value, so dragging one hair leaves the others in
    // place.
    if (m_xHair->m_grabbed)
        m_xHair->m_value = v.x;
    if (m_yHair->m_grabbed)
        m_yHair->m_value = v.y;
    if (m_zHair->m_grabbed)
        m_zHair->m_value = v.z;
    updateModel();
}

void GrafonCrosshair::notify(int32_t phase)
{
    if (!m_delegate)
        return;
    if (phase == NGLEventPhaseBegan)
        m_delegate->crosshairDidBeginMoving(this);
    else if (phase == NGLEventPhaseChanged)
        m_delegate->crosshairDidMove(this);
    else
        m_delegate->crosshairDidEndMoving(this);
}

void GrafonCrosshair::handleGrabbing(const NPoint& point, int32_t phase)
{
    // Holds a reference for the whole call, so the crosshair survives a delegate that releases it
    // in its callback.
    NSmartPtr<GrafonCrosshair> kept(this);
    switch (phase) {
    case NGLEventPhaseBegan:
        // Jumping grabs all three hairs and moves them at once. Otherwise only the hairs under the
        // pointer are grabbed, and their values stay until the first change.
        if (m_shouldJumpToClick) {
            m_xHair->m_grabbed = m_yHair->m_grabbed = m_zHair->m_grabbed = true;
            moveHairsToCursor(point);
        } else {
            checkIfHairesGrabbed(point, m_xHair->m_grabbed, m_yHair->m_grabbed, m_zHair->m_grabbed);
        }
        // The main tree stops reacting while the drag lasts, so the same gesture does not drive it
        // too; the ended phase turns it on again.
        if (m_chart)
            m_chart->setMainTreeUserInteractionsEnabled(false);
        notify(phase);
        break;
    case NGLEventPhaseChanged:
        moveHairsToCursor(point);
        notify(phase);
        break;
    case NGLEventPhaseEnded: {
        m_xHair->m_grabbed = m_yHair->m_grabbed = m_zHair->m_grabbed = false;
        if (m_chart)
            m_chart->setMainTreeUserInteractionsEnabled(true);
        bool moved = false;
        if (m_chart && m_chart->cartesianSystem()) {
            moved = snapHairToTicks(m_xHair, axisFor(0));
            // The call stands left of the ||, otherwise a hair that already moved would
            // short-circuit the snapping of the next one.
            moved = snapHairToTicks(m_yHair, axisFor(1)) || moved;
            moved = snapHairToTicks(m_zHair, axisFor(2)) || moved;
        }
        // The model is rebuilt before the delegate hears of the end, so it finds the snapped
        // values already applied.
        if (moved)
            updateModel();
        notify(phase);
        break;
    }
    default:
        break;
    }
}

// Moves the hair's value onto the axis grid and answers whether it changed. On an axis from 0 to
// 10 with step 2 and no offset, major ticks are 0, 2, 4 up to 10, minor ones alone 1, 3, 5 up to
// 9, and both together 0, 1, 2 up to 10. An axis with an offset exchanges the first two cases.
bool GrafonCrosshair::snapHairToTicks(GrafonHair* hair, GrafonValueAxis* axis)
{
    if (!hair || !axis)
        return false;
    double step;
    bool offset;
    if (hair->m_snapToMajorTicks) {
        step = hair->m_snapToMinorTicks ? axis->m_step / 2 : axis->m_step;
        offset = axis->m_hasOffset && !hair->m_snapToMinorTicks;
    } else if (hair->m_snapToMinorTicks) {
        step = axis->m_step;
        offset = !axis->m_hasOffset;
    } else {
        return false;
    }
    double lo = axisMinimum(axis);
    double hi = axisMaximum(axis);
    // Shifted ticks begin and end half a step inside the range, so 0 to 10 with step 2 becomes 1
    // to 9.
    if (offset) {
        lo += step / 2;
        hi -= step / 2;
    }
    // A zero or broken step, or an empty range, has no grid to snap to.
    if (!std::isfinite(step) || !(step > 0) || !std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo))
        return false;
    // With lo 0, hi 10 and step 2 there are 5 cells; a value of 6.7 gives 5 * 6.7 / 10 = 3.35,
    // rounded to 3, and snaps to 6. A step longer than the range gives 0 cells and leads to lo.
    const double cells = std::trunc((hi - lo) / step);
    const double k = std::round(cells * (hair->m_value - lo) / (hi - lo));
    // A hair value that is NaN or infinite ends here and is left unchanged.
    if (!std::isfinite(k))
        return false;
    // The clamp brings a value from outside the range back to its nearer end: 14 on the range
    // above gives 14 again and then 10.
    const double snapped = std::clamp(lo + k * step, lo, hi);
    // A shift within the tolerance counts as no move, which spares the caller a rebuild for a hair
    // already on its tick.
    if (!(std::fabs(snapped - hair->m_value) > kSnapTolerance))
        return false;
    hair->m_value = snapped;
    return true;
}
