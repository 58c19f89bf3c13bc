/*
 * Builds points and their states, and keeps a point's links and frame up to date. A state records
 * which numbers were given by raising a flag in each numeric setter, so a given 0 can be told from
 * a missing value. A point finds its state by time index, first in its array and then in its
 * single state. Its series and chart pointers change together.
 */
#include "GrafonPoint.h"

#include "GrafonMarker.h"
#include "GrafonSeries.h"
#include "NArray.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonPointState);
N_DEFINE_CLASSNAME(GrafonPoint);

NSmartPtr<GrafonPointState> GrafonPointState::pointState() { return NNew<GrafonPointState>(); }

// Goes through the setters so that the X and Y bits are raised. The Z bit stays clear: z() reads
// 0, but has(GrafonPointStateHasZ) is false.
NSmartPtr<GrafonPointState> GrafonPointState::pointState(double x, double y)
{
    NSmartPtr<GrafonPointState> state = pointState();
    state->setX(x);
    state->setY(y);
    return state;
}

NSmartPtr<GrafonPointState> GrafonPointState::pointState(double x, double y, double z)
{
    NSmartPtr<GrafonPointState> state = pointState(x, y);
    state->setZ(z);
    return state;
}

GrafonPointState::~GrafonPointState() = default;

void GrafonPointState::setX(double x)
{
    m_x = x;
    m_flags |= GrafonPointStateHasX;
}

void GrafonPointState::setY(double y)
{
    m_y = y;
    m_flags |= GrafonPointStateHasY;
}

void GrafonPointState::setZ(double z)
{
    m_z = z;
    m_flags |= GrafonPointStateHasZ;
}

void GrafonPointState::setValue(double value)
{
    m_value = value;
    m_flags |= GrafonPointStateHasValue;
}

void GrafonPointState::setCircle(double circle)
{
    m_circle = circle;
    m_flags |= GrafonPointStateHasCircle;
}

void GrafonPointState::setHeight(double height)
{
    m_height = height;
    m_flags |= GrafonPointStateHasHeight;
}

// Brushes and the marker have no presence bit; a null pointer is what tells that none was given.
void GrafonPointState::setBrush(NWBrush* brush) { m_brush = brush; }

void GrafonPointState::setBorderBrush(NWBrush* brush) { m_borderBrush = brush; }

void GrafonPointState::setMarker(GrafonMarker* marker) { m_marker = marker; }

NSmartPtr<GrafonPoint> GrafonPoint::point() { return NNew<GrafonPoint>(); }

NSmartPtr<GrafonPoint> GrafonPoint::pointWithState(GrafonPointState* state)
{
    NSmartPtr<GrafonPoint> point = GrafonPoint::point();
    point->setState(state);
    return point;
}

NSmartPtr<GrafonPoint> GrafonPoint::pointWithStates(NArray* states)
{
    NSmartPtr<GrafonPoint> point = GrafonPoint::point();
    point->setStates(states);
    return point;
}

GrafonPoint::~GrafonPoint() = default;

GrafonPointState* GrafonPoint::state(uint64_t timeIndex) const
{
    // With three states in the array, index 2 answers the third and index 3 falls through to the
    // single state. An element in range that is not a GrafonPointState gives null, without falling
    // back.
    if (m_states && timeIndex < m_states->count())
        return NQueryClass<GrafonPointState>(m_states->objectAtIndexNR(timeIndex));
    return m_state;
}

void GrafonPoint::setState(GrafonPointState* state) { m_state = state; }

void GrafonPoint::setStates(NArray* states) { m_states = states; }

void GrafonPoint::setSeries(GrafonSeries* series)
{
    m_series = series;
    // The chart is read from the series at this moment. If the series gets another chart later,
    // this must be called again, as GrafonSeries::attachPoints does.
    m_chart = series ? series->chart() : nullptr;
}

// Grows the frame from wherever it stands, so setAccessibilityFrame should place it first. With
// origin x 10 and width 5, a point at x 7 gives origin 7 and width 8, while one at x 20 gives
// origin 10 and width 10. A point inside changes nothing.
void GrafonPoint::enclosePointByFrame(const NPoint& point)
{
    NRect& frame = m_accessibilityFrame;
    if (point.x < frame.origin.x) {
        // The size must grow before the origin moves, because the difference is taken from the old
        // origin.
        frame.size.width += frame.origin.x - point.x;
        frame.origin.x = point.x;
    } else if (point.x > frame.origin.x + frame.size.width) {
        frame.size.width = point.x - frame.origin.x;
    }
    if (point.y < frame.origin.y) {
        frame.size.height += frame.origin.y - point.y;
        frame.origin.y = point.y;
    } else if (point.y > frame.origin.y + frame.size.height) {
        frame.size.height = point.y - frame.origin.y;
    }
}
