/*
 * Draws a vertical line at a fixed place across the plot and finds the series points that lie
 * under it. Layout builds the line in the unit square and stretches it over the host's plot
 * rectangle. For the lookup the line's place is turned into an axis value, and a binary search
 * that skips points without a state narrows down the two neighbours. The point state under the
 * line is then picked or interpolated from that pair. The search relies on points sorted by
 * ascending x.
 */
#include "GrafonStaticLine.h"

#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NMutableArray.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonStaticLine);

namespace {

// The engine's wide-line effect that axis ticks and lines draw with.
constexpr int32_t kStaticLineEffectKey = 6;

} // namespace

NSmartPtr<GrafonStaticLine> GrafonStaticLine::staticLine()
{
    NSmartPtr<GrafonStaticLine> line = NNew<GrafonStaticLine>();
    line->m_color = NColor::blackColor();
    return line;
}

GrafonStaticLine::~GrafonStaticLine() = default;

void GrafonStaticLine::setColor(NColor* color) { m_color = color; }

// The line's place is baked into the model's vertices, so a changed position, colour or thickness
// shows only after another layout. Without a host the model is still renewed, but the transform
// and the tree are left alone.
void GrafonStaticLine::layout()
{
    if (!m_color || !m_renderManager) {
        if (m_displayer)
            m_displayer->setVisible(false);
        return;
    }
    if (!m_displayer) {
        m_displayer = m_renderManager->createDefaultGLObject<GrafonValueAxisLineDisplayer>();
        m_displayer->setEffectKey(kStaticLineEffectKey);
        m_displayer->setMode(0);
    }
    m_displayer->setVisible(true);
    const float x = position;
    m_displayer->setModel(GrafonValueAxisLineDisplayer::lineModel(
        {NVector(x, 0, 0, 1), NVector(x, 1, 0, 1)}, m_color, false, GrafonValueAxisLineDisplayer::Shape::Segments));
    m_displayer->setLineWidth(thickness);
    if (!m_host)
        return;
    const NRect plot = m_host->overlayPlotRect();
    m_displayer->setTransform(NTransform::makeScaleTranslate(float(plot.size.width), float(plot.size.height), 1,
                                                             float(plot.origin.x), float(plot.origin.y), 0));
    // Every layout comes here; the line joins the tree once.
    NGLRenderTree* tree = m_host->overlayRenderTree();
    if (tree && m_displayer->parent().get() != tree)
        tree->addSubObject(m_displayer);
}

// Finds the point nearest to index, within lo..hi, that has a state at the time index, and returns
// its x in value. Returns -1 and leaves value untouched when there is none. A negative time index
// counts as 0.
int64_t GrafonStaticLine::validIndex(NArray* points, int64_t timeIndex, int64_t index, int64_t lo, int64_t hi,
                                     double& value)
{
    if (lo > hi)
        return -1;
    const uint64_t t = uint64_t(timeIndex < 0 ? 0 : timeIndex);
    auto stateAt = [&](int64_t i) -> GrafonPointState* {
        GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(uint64_t(i)));
        return point ? point->state(t) : nullptr;
    };
    // index, index + 1, index - 1, index + 2, index - 2 ... until both
    // sides have left lo..hi.
    for (int64_t offset = 0; index + offset <= hi || index - offset >= lo; ++offset) {
        // From index 2 in 0..4 the order is 2, 3, 1, 4, 0. Indices past one side are skipped while
        // the other side is still searched.
        for (const int64_t i : {index + offset, index - offset}) {
            if (i < lo || i > hi)
                continue;
            if (GrafonPointState* state = stateAt(i)) {
                value = state->x();
                return i;
            }
        }
    }
    return -1;
}

// Returns how far the line lies between the two neighbours, 0 at left and 1 at right, or -1 when
// it does not lie between two points. Beyond the data only the nearer end's index is set and the
// other is -1.
double GrafonStaticLine::nearestPointIndices(GrafonSeries* series, int64_t& left, int64_t& right, int64_t& timeIndex,
                                             double& position) const
{
    left = right = -1;
    timeIndex = 0;
    position = 0;
    if (!series || !series->visible() || !m_host)
        return -1;
    NArray* points = series->points();
    const int64_t n = points ? int64_t(points->count()) : 0;
    if (n == 0)
        return -1;
    GrafonValueAxis* axis = m_host->overlayXAxis(series->hostsOnSX);
    if (!axis)
        return -1;
    // A panned chart shifts what lies under the line: with pivot 0.7 and the line at 0.25 the axis
    // is asked for coordinate 0.45.
    position = axis->inverseResolveCoordinate(m_host->mainTreePivotX() - 0.5 + double(this->position));
    // The fraction is cut off, so between two time steps the earlier one is used: 1.9 gives 1.
    timeIndex = int64_t(m_host->overlayTimeIndex());

    double x0 = 0;
    double x1 = 0;
    left = validIndex(points, timeIndex, 0, 0, n - 1, x0);
    if (left == -1)
        return -1;
    right = validIndex(points, timeIndex, n - 1, 0, n - 1, x1);
    if (right == -1)
        return -1;
    if (x0 > position) {
        right = left;
        left = -1;
        return -1;
    }
    if (position > x1) {
        left = right;
        right = -1;
        return -1;
    }
    // Keeps x0 <= position <= x1 while the pair closes in. The search from the middle reaches an
    // end only after all indices between have failed, so getting left or right back means that no
    // usable point is left between them.
    for (;;) {
        double xm = 0;
        const int64_t mid = validIndex(points, timeIndex, (left + right) / 2, left, right, xm);
        if (mid == -1 || mid == left || mid == right)
            break;
        if (position > xm) {
            left = mid;
            x0 = xm;
        } else {
            right = mid;
            x1 = xm;
        }
    }
    // Only one point has a state and the line lies exactly on it.
    if (left == right)
        return 0;
    // Two points at the same x: the line lies on both, so no way between.
    if (x1 == x0)
        return 0;
    // With neighbours at x = 2 and x = 4 and the line at 2.5 this is 0.5 / 2 = 0.25.
    return (position - x0) / (x1 - x0);
}

double GrafonStaticLine::nearestPointIndices(GrafonSeries* series, int64_t& left, int64_t& right) const
{
    int64_t timeIndex = 0;
    double position = 0;
    return nearestPointIndices(series, left, right, timeIndex, position);
}

// Packs the ratio, a constant 0, then the left and right index, all as doubles; a missing index
// stays -1.
NSmartPtr<NArray> GrafonStaticLine::nearestPointIndicesArray(GrafonSeries* series) const
{
    int64_t left = -1;
    int64_t right = -1;
    const double ratio = nearestPointIndices(series, left, right);
    NSmartPtr<NMutableArray> result = NMutableArray::mutableArray();
    result->addObject(NNumber::numberWithDouble(ratio));
    result->addObject(NNumber::numberWithDouble(0));
    result->addObject(NNumber::numberWithDouble(double(left)));
    result->addObject(NNumber::numberWithDouble(double(right)));
    return result;
}

// Gives the state under the line, or null when the line is not between two directly neighbouring
// points. Without interpolation it is the nearer point's own state object, not a copy, so changing
// it would change the series.
NSmartPtr<GrafonPointState> GrafonStaticLine::underlyingPointState(GrafonSeries* series, bool shouldInterpolate) const
{
    int64_t left = -1;
    int64_t right = -1;
    int64_t timeIndex = 0;
    double position = 0;
    const double ratio = nearestPointIndices(series, left, right, timeIndex, position);
    // Neighbours two or more indices apart have points without a state between them; such a gap
    // gives no state rather than a value bridged across it.
    if (left == -1 || right == -1 || ratio < 0 || right - left >= 2)
        return nullptr;
    NArray* points = series->points();
    const uint64_t t = uint64_t(timeIndex);
    GrafonPointState* s0 = NQueryClass<GrafonPoint>(points->objectAtIndexNR(uint64_t(left)))->state(t);
    GrafonPointState* s1 = NQueryClass<GrafonPoint>(points->objectAtIndexNR(uint64_t(right)))->state(t);
    if (!shouldInterpolate)
        return ratio < 0.5 ? s0 : s1;
    auto mix = [ratio](double a, double b) { return a + (b - a) * ratio; };
    auto* e0 = NQueryClass<GrafonExtendedPointState>(s0);
    auto* e1 = NQueryClass<GrafonExtendedPointState>(s1);
    NSmartPtr<GrafonPointState> state;
    // Low, open, close and high are mixed only when both neighbours carry them; a mixed pair falls
    // back to a plain state with x, y, z and value.
    if (e0 && e1) {
        NSmartPtr<GrafonExtendedPointState> extended = GrafonExtendedPointState::extendedPointState();
        extended->setLow(mix(e0->low(), e1->low()));
        extended->setOpen(mix(e0->open(), e1->open()));
        extended->setClose(mix(e0->close(), e1->close()));
        extended->setHigh(mix(e0->high(), e1->high()));
        state = extended;
    } else {
        state = GrafonPointState::pointState();
    }
    // The x is the line's own axis value, not a mix, so the state sits exactly under the line.
    state->setX(position);
    state->setY(mix(s0->y(), s1->y()));
    state->setZ(mix(s0->z(), s1->z()));
    state->setValue(mix(s0->value(), s1->value()));
    return state;
}
