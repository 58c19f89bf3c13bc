// The cartesian system's conversions between screen points and chart
// values, its crosshair and user-plane lists, and the zoom operations the
// chart calls after layouts, data updates and moves of the time index.
#include <cmath>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonDataProcessor.h"
#include "GrafonRotateRenderTree.h"
#include "NForeachContainer.h"

// Each flag picks the secondary axis for its direction, and the axis turns the coordinate back
// into a value.
NVector GrafonCartesianSystem::convertPointFromScreenCoordsToChartCoords(const NPoint& point, bool secondaryX,
                                                                         bool secondaryY, bool secondaryZ) const
{
    // The render tree answers the 2D content's coordinates, and (0, 0) in
    // 3D; its points have no depth.
    const NPoint g = m_chart->viewport()->convertPointFromScreenCoordsToGLCoords(point);
    // The coordinate is rounded to float first, so both directions of the conversion work in the
    // same precision.
    const double x = (secondaryX ? sxAxis() : xAxis())->inverseResolveCoordinate(double(float(g.x)));
    const double y = (secondaryY ? syAxis() : yAxis())->inverseResolveCoordinate(double(float(g.y)));
    // A screen point has no depth, so Z is the value the chosen axis has at coordinate 0.
    const double z = (secondaryZ ? szAxis() : zAxis())->inverseResolveCoordinate(0.0);
    return NVector(float(x), float(y), float(z), 1);
}

// The reverse path: axes first, viewport second. The w of the given vector is ignored, and 1 is
// passed on.
NPoint GrafonCartesianSystem::convertPointFromChartCoordsToScreenCoords(const NVector& vector, bool secondaryX,
                                                                        bool secondaryY, bool secondaryZ) const
{
    NVector v(0, 0, 0, 1);
    v.x = float((secondaryX ? sxAxis() : xAxis())->resolveCoordinate(double(vector.x)));
    v.y = float((secondaryY ? syAxis() : yAxis())->resolveCoordinate(double(vector.y)));
    v.z = float((secondaryZ ? szAxis() : zAxis())->resolveCoordinate(double(vector.z)));
    return m_chart->viewport()->convertPointFromGLCoordsToScreenCoords(v);
}

// ---------------------------------------------------------------- crosshairs

void GrafonCartesianSystem::addCrosshair(GrafonCrosshair* crosshair)
{
    // The crosshair gets its chart before it enters the list, which is made on first use. There is
    // no check for duplicates: one added twice is visited twice by the loops below.
    if (!crosshair)
        return;
    crosshair->setChart(m_chart);
    if (!m_crosshairs)
        m_crosshairs = NMutableArray::mutableArray();
    m_crosshairs->addObject(crosshair);
}

void GrafonCartesianSystem::removeCrosshair(GrafonCrosshair* crosshair)
{
    if (!crosshair || !m_crosshairs)
        return;
    // The list may hold the last reference, so this one keeps the crosshair alive until the
    // removal is complete. Detaching comes first and happens even if the crosshair is not in this
    // list.
    NSmartPtr<GrafonCrosshair> kept(crosshair);
    crosshair->detach();
    m_crosshairs->removeObject(crosshair);
}

void GrafonCartesianSystem::removeAllCrosshairs()
{
    if (!m_crosshairs)
        return;
    // Detaching must come before emptying, because afterwards the list no longer reaches the
    // crosshairs.
    detachCrosshairs();
    m_crosshairs->removeAllObjects();
}

void GrafonCartesianSystem::detachCrosshairs()
{
    if (m_crosshairs)
        for (GrafonCrosshair* crosshair : NForeach<GrafonCrosshair>(m_crosshairs))
            crosshair->detach();
}

void GrafonCartesianSystem::layoutCrosshairs()
{
    if (m_crosshairs)
        for (GrafonCrosshair* crosshair : NForeach<GrafonCrosshair>(m_crosshairs))
            crosshair->layout();
}

void GrafonCartesianSystem::updateCrosshairs()
{
    if (m_crosshairs)
        for (GrafonCrosshair* crosshair : NForeach<GrafonCrosshair>(m_crosshairs))
            crosshair->updateModel();
}

// Passes the transition to the crosshairs alone; the user planes take no part in it.
void GrafonCartesianSystem::playTransition(float duration, float delay, bool reverse)
{
    if (m_crosshairs)
        for (GrafonCrosshair* crosshair : NForeach<GrafonCrosshair>(m_crosshairs))
            crosshair->playTransition(duration, delay, reverse);
}

void GrafonCartesianSystem::resetTransition()
{
    if (m_crosshairs)
        for (GrafonCrosshair* crosshair : NForeach<GrafonCrosshair>(m_crosshairs))
            crosshair->resetTransition();
}

void GrafonCartesianSystem::stopTransition()
{
    if (m_crosshairs)
        for (GrafonCrosshair* crosshair : NForeach<GrafonCrosshair>(m_crosshairs))
            crosshair->stopTransition();
}

// ---------------------------------------------------------------- user planes

void GrafonCartesianSystem::addPlane(GrafonPlane* plane)
{
    // Works like addCrosshair(): null is ignored, the chart is set first and the list is created
    // when needed.
    if (!plane)
        return;
    plane->setChart(m_chart);
    if (!m_planes)
        m_planes = NMutableArray::mutableArray();
    m_planes->addObject(plane);
}

void GrafonCartesianSystem::removePlane(GrafonPlane* plane)
{
    if (!plane || !m_planes)
        return;
    // Holds the plane through detaching and removal, as with crosshairs.
    NSmartPtr<GrafonPlane> kept(plane);
    plane->detach();
    m_planes->removeObject(plane);
}

void GrafonCartesianSystem::removeAllPlanes()
{
    if (!m_planes)
        return;
    // Same order as for crosshairs: detach while the list still holds the planes, then empty it.
    detachPlanes();
    m_planes->removeAllObjects();
}

void GrafonCartesianSystem::detachPlanes()
{
    if (m_planes)
        for (GrafonPlane* plane : NForeach<GrafonPlane>(m_planes))
            plane->detach();
}

void GrafonCartesianSystem::layoutPlanes()
{
    if (m_planes)
        for (GrafonPlane* plane : NForeach<GrafonPlane>(m_planes))
            plane->layout();
}

// One plane that is not fully opaque is enough for a yes; planes without a colour are passed over.
bool GrafonCartesianSystem::hasZTransparentPlanes() const
{
    if (!m_planes)
        return false;
    // The top byte of the packed colour is its alpha: 0x80FFFFFF gives 128, below 255, so the
    // plane counts as transparent, while 0xFFFFFFFF gives 255 and does not.
    for (GrafonPlane* plane : NForeach<GrafonPlane>(m_planes))
        if (plane->color() && (plane->color()->rgba() >> 24) < 255)
            return true;
    return false;
}

// ---------------------------------------------------------------- zoom

void GrafonCartesianSystem::fitZoomOfAxesByMinTickSpacing(const NRect& rect)
{
    // Covers the axes at 0 to 3 and leaves out the Z pair at 4 and 5. These four must exist, as
    // they are used without a null check.
    for (int kind = 0; kind < 4; ++kind)
        if (m_axes[kind]->m_shouldAutoFitZoomByMinTickSpacing)
            m_axes[kind]->fitZoomByMinTickSpacing(rect, 0, 0);
}

void GrafonCartesianSystem::autoZoomAxesByTimeAxis(double time, int64_t lastIndex)
{
    // Splits the time into two neighbouring indices and the way between them: 2.25 with a last
    // index of 5 gives 2, 3 and 0.25. At 5.0 both indices are 5 and the fraction is 0, so nothing
    // past the end is read.
    const int64_t index = int64_t(std::trunc(time));
    const int64_t nextIndex = index < lastIndex ? index + 1 : lastIndex;
    const double fraction = time - double(index);
    for (int kind = 0; kind < 4; ++kind)
        autoZoomAxisByTimeAxis(m_axes[kind], index, nextIndex, fraction);
    // The Z axes follow the time in 3D alone. Crosshairs and planes are laid out last, once all
    // the axes have been given their new regions.
    if (m_chart && m_chart->drawIn3D()) {
        autoZoomAxisByTimeAxis(m_axes[4], index, nextIndex, fraction);
        autoZoomAxisByTimeAxis(m_axes[5], index, nextIndex, fraction);
        layoutCrosshairs();
        layoutPlanes();
    }
}

void GrafonCartesianSystem::autoZoomAxisByTimeAxis(GrafonValueAxis* axis, int64_t index, int64_t nextIndex,
                                                   double fraction)
{
    // Leaving early here or below also leaves the first duration unused, so it is still there for
    // the first zoom that really happens.
    if (!axis || !axis->m_hasData || !axis->m_autoZoomByTimeAxis || !m_chart)
        return;
    GrafonDataProcessor* processor = m_chart->dataProcessor();
    // Axes types outside 0 to 2 are turned away here, so the default branch of the switch below
    // serves type 2 alone.
    if (!processor || m_axesType < 0 || m_axesType > 2)
        return;
    // The time axis' last index and the processor's per-index data are
    // reloaded at different steps of the data road: an index the data
    // does not reach yet leaves the axis as it is.
    const int64_t stamps = int64_t(processor->timestampsCount());
    if (index < 0 || nextIndex < 0 || index >= stamps || nextIndex >= stamps)
        return;
    const GrafonValueAxisKind kind = axis->kind();
    const uint64_t i = uint64_t(index), j = uint64_t(nextIndex);
    double lowerAt[2], upperAt[2];
    for (int k = 0; k < 2; ++k) {
        const uint64_t at = k == 0 ? i : j;
        // The axes type decides which range is read at each of the two indices: plain minimum and
        // maximum for 0, separated sums for 1, and the largest negative and positive percentages
        // for 2.
        switch (m_axesType) {
        case 0:
            lowerAt[k] = processor->minAtIndex(kind, at);
            upperAt[k] = processor->maxAtIndex(kind, at);
            break;
        case 1:
            lowerAt[k] = processor->separatedSumMinAtIndex(kind, at);
            upperAt[k] = processor->separatedSumMaxAtIndex(kind, at);
            break;
        default:
            lowerAt[k] = processor->maxNegativePercentAtIndex(kind, at);
            upperAt[k] = processor->maxPositivePercentAtIndex(kind, at);
            break;
        }
    }
    // Linear blend of the two indices' ranges: lower bounds of 10 and 20 with a fraction of 0.25
    // give 12.5.
    double lower = lowerAt[0] + (lowerAt[1] - lowerAt[0]) * fraction;
    double upper = upperAt[0] + (upperAt[1] - upperAt[0]) * fraction;
    // Half a step is added on both sides. This also keeps an empty range from being zoomed to: 10
    // to 10 with a step of 2 becomes 9 to 11.
    if (axis->m_hasOffset || lower == upper) {
        lower -= axis->m_step / 2;
        upper += axis->m_step / 2;
    }
    double dataMin = axis->m_dataMin;
    double dataMax = axis->m_dataMax;
    // Bounds are widened to whole powers of the base: with base 10, 30 to 2000 becomes 10 to
    // 10000. The axis keeps its data limits as exponents here, so they are raised to values before
    // the comparison below.
    if (axis->m_isLogarithmic) {
        const double base = axis->m_logarithmBase;
        lower = std::pow(base, std::floor(GrafonValueAxis::calcLog(lower, base)));
        upper = std::pow(base, std::ceil(GrafonValueAxis::calcLog(upper, base)));
        dataMin = std::pow(base, dataMin);
        dataMax = std::pow(base, dataMax);
    }
    // The duration is used once: it is cleared before zooming, so later moves of the time index
    // zoom with duration 0.
    const float duration = axis->m_autoZoomByTimeAxisFirstDuration;
    axis->m_autoZoomByTimeAxisFirstDuration = 0;
    // Clamping comes last because the half steps and the rounding to powers can push the bounds
    // past the axis' data.
    lower = std::min(std::max(lower, dataMin), dataMax);
    upper = std::min(std::max(upper, dataMin), dataMax);
    axis->zoomToRegion(lower, upper, duration, 0);
}
