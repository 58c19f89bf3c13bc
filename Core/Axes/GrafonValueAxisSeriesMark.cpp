/*
 * Keeps a value-axis mark at the coordinate of one point of its bound series. The two settings go
 * from the setters into the render manager's transaction and reach the fields through
 * setValueForProp; without a manager the setters write the fields at once. When the mark's value
 * is asked for, valueNonatomic collects the point states at the time index, followedPoint picks
 * one of them, and coordinateForKind reads the coordinate that suits the axis. The bubble's frame
 * is handled apart from this, in applyFrameNonatomic, against the list of frames kept on the axis.
 */
#include "GrafonValueAxisSeriesMark.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonValueAxisSeriesMark);

NSmartPtr<GrafonValueAxisSeriesMark> GrafonValueAxisSeriesMark::valueAxisSeriesMark()
{
    return NNew<GrafonValueAxisSeriesMark>();
}

bool GrafonValueAxisSeriesMark::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonValueAxisSeriesMarkSeriesPropKey:
        // A null value, or an object that is not a series, unbinds the mark; the key still counts
        // as handled.
        m_series = NQueryClass<GrafonSeries>(value);
        return true;
    case GrafonValueAxisSeriesMarkPreventOverlappingPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        // A missing or non-numeric value reads as false, so it turns the flag off instead of
        // restoring its default.
        m_preventOverlapping = number && number->boolValue();
        return true;
    }
    default:
        return GrafonValueAxisMark::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonValueAxisSeriesMark::getValueForProp(int key) const
{
    switch (key) {
    case GrafonValueAxisSeriesMarkSeriesPropKey:
        return NSmartPtr<NObject>(m_series.get());
    case GrafonValueAxisSeriesMarkPreventOverlappingPropKey:
        return NNumber::numberWithBool(m_preventOverlapping);
    default:
        return GrafonValueAxisMark::getValueForProp(key);
    }
}

GrafonSeries* GrafonValueAxisSeriesMark::series() const
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return m_series;
    // A posted null reads back as null; the series stays alive in the
    // transaction or in the render-side field until the next frame.
    return manager->getAtomicValueFromObject<GrafonSeries>(this, GrafonValueAxisSeriesMarkSeriesPropKey).get();
}

// With a manager the field is left alone here. It changes when the posted value arrives in
// setValueForProp, so valueNonatomic goes on reading the old series until then.
void GrafonValueAxisSeriesMark::setSeries(GrafonSeries* series)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, series, GrafonValueAxisSeriesMarkSeriesPropKey);
    else
        m_series = series;
}

bool GrafonValueAxisSeriesMark::preventOverlapping() const
{
    if (!renderManager())
        return m_preventOverlapping;
    return requiredValue<NNumber>(GrafonValueAxisSeriesMarkPreventOverlappingPropKey)->boolValue();
}

void GrafonValueAxisSeriesMark::setPreventOverlapping(bool prevent)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithBool(prevent),
                                  GrafonValueAxisSeriesMarkPreventOverlappingPropKey);
    else
        m_preventOverlapping = prevent;
}

// ---------------------------------------------------------------- render side

namespace {

// Kinds come in pairs that share a coordinate: 0 and 1 read x, 2 and 3 read y, 4 and 5 read z.
// Other kinds read the point's value.
double coordinateForKind(const GrafonPointState* state, int32_t kind)
{
    switch (kind) {
    case 0:
    case 1:
        return state->x();
    case 2:
    case 3:
        return state->y();
    case 4:
    case 5:
        return state->z();
    default:
        return state->value();
    }
}

bool within(double v, const GrafonValueAxisRange& range)
{
    // The range may run backwards, so its ends are sorted first. Both ends count as inside; a NaN
    // value does not.
    const double lo = std::min(range.minimum, range.maximum), hi = std::max(range.minimum, range.maximum);
    return v >= lo && v <= hi;
}

} // namespace

// For kind 2, unswapped, with range1 0..10 and x values -1, 2, 1, 1 (all y in range2), the
// reference is 0: the first point is out of view, the second is taken at distance 2, the third
// replaces it at distance 1, and the fourth only ties, so the result is 2. For kind 3 the
// reference is 10 and the result is 1.
int64_t GrafonValueAxisSeriesMark::followedPoint(const std::vector<GrafonPointState*>& states, int32_t kind,
                                                 bool swapped, const GrafonValueAxisRange& range1,
                                                 const GrafonValueAxisRange& range2)
{
    if (states.empty())
        return -1;
    // The end of the first axis' visible range the mark keeps to.
    double reference;
    switch (kind) {
    case 5:
        reference = range1.maximum;
        break;
    case 3:
        reference = swapped ? range1.minimum : range1.maximum;
        break;
    case 1:
        reference = swapped ? range1.maximum : range1.minimum;
        break;
    default:
        reference = range1.minimum;
        break;
    }
    // The first point stands until a point in view takes its place; a
    // later point in view only when strictly nearer to the reference.
    int64_t candidate = 0;
    bool inView = false;
    double best = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        const GrafonPointState* state = states[i];
        if (!state)
            continue;
        const double first = swapped ? state->y() : state->x();
        const double second = swapped ? state->x() : state->y();
        if (!within(first, range1) || !within(second, range2))
            continue;
        const double distance = std::fabs(first - reference);
        if (!inView || distance < best) {
            candidate = int64_t(i);
            best = distance;
            inView = true;
        }
    }
    // Index 0 was taken without a look at its state, so a null there must still give -1. A first
    // point that is merely out of view is returned.
    return states[size_t(candidate)] ? candidate : -1;
}

double GrafonValueAxisSeriesMark::valueNonatomic(unsigned long long timeIndex) const
{
    GrafonSeries* series = m_series;
    GrafonValueAxis* axis = this->axis();
    Grafon* chart = axis ? axis->chart() : nullptr;
    if (!series || !series->visible() || !series->points() || series->points()->count() == 0 || !chart
        || !chart->cartesianSystem())
        return 0;
    const bool swapped = chart->needsSwapAxes();
    GrafonCartesianSystem* system = chart->cartesianSystem();
    GrafonValueAxis* xAxis = system->valueAxisForKind(series->hostsOnSX ? 1 : 0);
    GrafonValueAxis* yAxis = system->valueAxisForKind(series->hostsOnSY ? 3 : 2);
    // followedPoint compares y with range1 when the axes are swapped, so the two axes have to
    // change places here in the same way.
    GrafonValueAxis* first = swapped ? yAxis : xAxis;
    GrafonValueAxis* second = swapped ? xAxis : yAxis;
    if (!first || !second)
        return 0;
    std::vector<GrafonPointState*> states;
    states.reserve(size_t(series->points()->count()));
    for (uint64_t i = 0; i < series->points()->count(); ++i) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i));
        // A null keeps the place of an entry that is no point, so that indices into states match
        // those of the series.
        states.push_back(point ? point->state(timeIndex) : nullptr);
    }
    const int64_t followed = followedPoint(states, axis->kind(), swapped, first->visibleValuesRangeNonatomic(),
                                           second->visibleValuesRangeNonatomic());
    return followed < 0 ? 0 : coordinateForKind(states[size_t(followed)], axis->kind());
}

void GrafonValueAxisSeriesMark::applyFrameNonatomic(const NRect& frame)
{
    GrafonValueAxis* axis = this->axis();
    // In 3D the frame lies about the mark's own origin, not on the screen:
    // frames of marks at different values coincide there without meeting.
    if (m_preventOverlapping && axis && !in3DNonatomic()) {
        const bool alongY = axis->kind() == 2 || axis->kind() == 3;
        GrafonValueAxisMark::applyFrameNonatomic(nonOverlappingFrame(frame, axis->m_markFrames, alongY));
        return;
    }
    GrafonValueAxisMark::applyFrameNonatomic(frame);
}
