/*
 * Holds the data of chart points: states that carry coordinates, a value or prices, and points
 * that keep one state or an array of them by time index. The state factories turn integers, dates
 * and second counts into doubles and raise a flag for each number supplied, so missing data can be
 * told from a stored 0. A control point gets a highlighter on first need, which keeps its tooltip
 * and label. Once the point's series has a drawer, changes to these are passed on to it as well;
 * before that they are only stored.
 */
#include "GrafonPoint.h"

#include "GrafonDrawer.h"
#include "GrafonMarker.h"
#include "GrafonPointHighlighter.h"
#include "GrafonSeries.h"
#include "GrafonTooltip.h"
#include "NArray.h"
#include "NDate.h"
#include "NMutableArray.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonPointState);
N_DEFINE_CLASSNAME(GrafonExtendedPointState);
N_DEFINE_CLASSNAME(GrafonPoint);

namespace {

// A null date gives 0, the same number as the 1970 epoch itself, so callers pass the date's null
// test as the flag beside it.
double dateSeconds(NDate* date) { return date ? date->diffTimeIntervalSince1970() : 0; }

template <class S> NSmartPtr<S> newState() { return NNew<S>(); }

} // namespace

// ------------------------------------------------ GrafonPointState

void GrafonPointState::assign(double x, bool hasX, double y, bool hasY, double z, bool hasZ)
{
    // Stores all three numbers, supplied or not, and only adds flags. It clears none, so it is
    // meant for a freshly made state; on a used one, a flag raised earlier would vouch for the
    // number written here.
    m_x = x;
    m_y = y;
    m_z = z;
    m_flags |= (hasX ? uint32_t(GrafonPointStateHasX) : 0u) | (hasY ? uint32_t(GrafonPointStateHasY) : 0u)
        | (hasZ ? uint32_t(GrafonPointStateHasZ) : 0u);
}

// Declares the state, fills it and returns it, so it has to be the last thing in a function body.
// Factories that set more afterwards start from one of the finished factories instead.
#define GRAFON_STATE(x, hasX, y, hasY, z, hasZ)                       \
    NSmartPtr<GrafonPointState> state = newState<GrafonPointState>(); \
    state->assign(x, hasX, y, hasY, z, hasZ);                         \
    return state

NSmartPtr<GrafonPointState> GrafonPointState::pointState() { return NNew<GrafonPointState>(); }

NSmartPtr<GrafonPointState> GrafonPointState::pointState(double x, double y)
{
    GRAFON_STATE(x, true, y, true, 0, false);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointState(double x, double y, double z)
{
    GRAFON_STATE(x, true, y, true, z, true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToX(int64_t x, double y)
{
    // The conversion is exact up to 2^53 in magnitude; beyond that neighbouring integers merge, as
    // 9007199254740993 becomes 9007199254740992.
    GRAFON_STATE(double(x), true, y, true, 0, false);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateX(NDate* x, double y)
{
    // A null date does not fail: the state is still made, with y flagged and x stored as 0 without
    // its flag.
    GRAFON_STATE(dateSeconds(x), x != nullptr, y, true, 0, false);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateXTimeInterval(double x, double y)
{
    GRAFON_STATE(x, true, y, true, 0, false);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateYTimeInterval(double x, double y)
{
    // Seconds are already plain doubles, so it makes no difference which of the two axes holds the
    // time.
    return pointStateAlignedToDateXTimeInterval(x, y);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToY(double x, int64_t y)
{
    GRAFON_STATE(x, true, double(y), true, 0, false);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateY(double x, NDate* y)
{
    GRAFON_STATE(x, true, dateSeconds(y), y != nullptr, 0, false);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToXZ(int64_t x, double y, int64_t z)
{
    GRAFON_STATE(double(x), true, y, true, double(z), true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToYZ(double x, int64_t y, int64_t z)
{
    GRAFON_STATE(x, true, double(y), true, double(z), true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateXZ(NDate* x, double y, NDate* z)
{
    // Each date is tested on its own: a null x with a valid z gives a state flagged for y and z
    // only.
    GRAFON_STATE(dateSeconds(x), x != nullptr, y, true, dateSeconds(z), z != nullptr);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateYZ(double x, NDate* y, NDate* z)
{
    GRAFON_STATE(x, true, dateSeconds(y), y != nullptr, dateSeconds(z), z != nullptr);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateWithCoords(double x, double y, double z)
{
    GRAFON_STATE(x, true, y, true, z, true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateXZTimeInterval(double x, double y, double z)
{
    return pointStateWithCoords(x, y, z);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateYZTimeInterval(double x, double y, double z)
{
    return pointStateWithCoords(x, y, z);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateXIntZ(NDate* x, double y, int64_t z)
{
    GRAFON_STATE(dateSeconds(x), x != nullptr, y, true, double(z), true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateYIntZ(double x, NDate* y, int64_t z)
{
    GRAFON_STATE(x, true, dateSeconds(y), y != nullptr, double(z), true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateXTimeIntervalIntZ(double x, double y, int64_t z)
{
    GRAFON_STATE(x, true, y, true, double(z), true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToDateYTimeIntervalIntZ(double x, double y, int64_t z)
{
    return pointStateAlignedToDateXTimeIntervalIntZ(x, y, z);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToIntXDateZ(int64_t x, double y, NDate* z)
{
    GRAFON_STATE(double(x), true, y, true, dateSeconds(z), z != nullptr);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToIntXDateZTimeInterval(int64_t x, double y, double z)
{
    GRAFON_STATE(double(x), true, y, true, z, true);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToIntYDateZ(double x, int64_t y, NDate* z)
{
    GRAFON_STATE(x, true, double(y), true, dateSeconds(z), z != nullptr);
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateAlignedToIntYDateZTimeInterval(double x, int64_t y, double z)
{
    GRAFON_STATE(x, true, double(y), true, z, true);
}

#undef GRAFON_STATE

NSmartPtr<GrafonPointState> GrafonPointState::pointStateWithValue(double value)
{
    NSmartPtr<GrafonPointState> state = pointState();
    state->setValue(value);
    return state;
}

// The circle number goes into m_x under a flag of its own. Circle 2 with value 0.5 stores m_x = 2
// and m_value = 0.5, and m_y stays free for a height.
NSmartPtr<GrafonPointState> GrafonPointState::pointStateWithCircleAndValue(int64_t circle, double value)
{
    NSmartPtr<GrafonPointState> state = pointStateWithValue(value);
    state->setCircle(double(circle));
    return state;
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateWithCircleValueAndHeight(int64_t circle, double value,
                                                                                 double height)
{
    NSmartPtr<GrafonPointState> state = pointStateWithCircleAndValue(circle, value);
    state->setHeight(height);
    return state;
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateWithXYValue(double x, double y, double value)
{
    NSmartPtr<GrafonPointState> state = pointState(x, y);
    state->setValue(value);
    return state;
}

NSmartPtr<GrafonPointState> GrafonPointState::pointStateWithXYZValue(double x, double y, double z, double value)
{
    NSmartPtr<GrafonPointState> state = pointState(x, y, z);
    state->setValue(value);
    return state;
}

GrafonPointState::~GrafonPointState() = default;

void GrafonPointState::copyInto(GrafonPointState* state) const
{
    // The flags are replaced, not merged, so they match the numbers copied with them and nothing
    // the target held before stays marked. The copy refers to the same brush object as the source.
    state->m_flags = m_flags;
    state->m_x = m_x;
    state->m_y = m_y;
    state->m_z = m_z;
    state->m_value = m_value;
    state->m_segmentIndices[0] = m_segmentIndices[0];
    state->m_segmentIndices[1] = m_segmentIndices[1];
    state->m_brush = m_brush;
}

NSmartPtr<GrafonPointState> GrafonPointState::copy() const
{
    NSmartPtr<GrafonPointState> state = pointState();
    copyInto(state);
    return state;
}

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
    // Circle and x share one field, so a state can hold only one of them. After setX(5) and
    // setCircle(2) both flags are up and both keys read 2.
    m_x = circle;
    m_flags |= GrafonPointStateHasCircle;
}

void GrafonPointState::setHeight(double height)
{
    // Height shares m_y with y in the same way, so whichever is set last overwrites the other.
    m_y = height;
    m_flags |= GrafonPointStateHasHeight;
}

double GrafonPointState::valueForKey(GrafonPointStateFlags key) const
{
    // Without this test a circle held in m_x could be handed out as an x. A result of 0 may mean
    // missing or a stored 0; only the flags tell which.
    if ((m_flags & key) != key)
        return 0;
    switch (key) {
    case GrafonPointStateHasX:
    case GrafonPointStateHasCircle:
        return m_x;
    case GrafonPointStateHasY:
    case GrafonPointStateHasHeight:
        return m_y;
    case GrafonPointStateHasZ:
        return m_z;
    case GrafonPointStateHasValue:
        return m_value;
    default:
        return 0;
    }
}

void GrafonPointState::setValueForKey(double value, GrafonPointStateFlags key)
{
    // The cases mirror those of valueForKey, including the shared fields for circle and height.
    // Keep the two switches in step, or a value written under a key will not be read back under
    // it.
    m_flags |= key;
    switch (key) {
    case GrafonPointStateHasX:
    case GrafonPointStateHasCircle:
        m_x = value;
        break;
    case GrafonPointStateHasY:
    case GrafonPointStateHasHeight:
        m_y = value;
        break;
    case GrafonPointStateHasZ:
        m_z = value;
        break;
    case GrafonPointStateHasValue:
        m_value = value;
        break;
    default:
        break;
    }
}

void GrafonPointState::setBrush(NWBrush* brush) { m_brush = brush; }

void GrafonPointState::setBorderBrush(NWBrush* brush) { m_borderBrush = brush; }

void GrafonPointState::setMarker(GrafonMarker* marker) { m_marker = marker; }

// ------------------------------------------------ GrafonExtendedPointState

#define GRAFON_EXTENDED(x, hasX, y, hasY, z, hasZ)                                    \
    NSmartPtr<GrafonExtendedPointState> state = newState<GrafonExtendedPointState>(); \
    state->assign(x, hasX, y, hasY, z, hasZ)

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::extendedPointState()
{
    return NNew<GrafonExtendedPointState>();
}

// The prices are passed as low, open, close, high in all the four-price factories, not in the
// order of the name OHLC. They are all doubles, so the compiler will not notice a swap.
NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToX(int64_t x, double low, double open,
                                                                                   double close, double high)
{
    return pointStateAlignedToDateXTimeInterval(double(x), low, open, close, high);
}

NSmartPtr<GrafonExtendedPointState>
GrafonExtendedPointState::pointStateAlignedToDateX(NDate* x, double low, double open, double close, double high)
{
    // Unlike GRAFON_STATE, this macro does not return: it leaves `state` in scope so that the
    // prices can be added. Y stays unflagged, as the prices take its place.
    GRAFON_EXTENDED(dateSeconds(x), x != nullptr, 0, false, 0, false);
    state->setPrices(low, open, close, high);
    return state;
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToDateXTimeInterval(double x, double low,
                                                                                                   double open,
                                                                                                   double close,
                                                                                                   double high)
{
    GRAFON_EXTENDED(x, true, 0, false, 0, false);
    state->setPrices(low, open, close, high);
    return state;
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToX(int64_t x, double low, double high)
{
    return pointStateAlignedToDateXTimeInterval(double(x), low, high);
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToDateX(NDate* x, double low,
                                                                                       double high)
{
    // Only low and high are flagged; open and close stay missing, which tells this state from a
    // four-price one aligned to the same x.
    GRAFON_EXTENDED(dateSeconds(x), x != nullptr, 0, false, 0, false);
    state->setLow(low);
    state->setHigh(high);
    return state;
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToDateXTimeInterval(double x, double low,
                                                                                                   double high)
{
    GRAFON_EXTENDED(x, true, 0, false, 0, false);
    state->setLow(low);
    state->setHigh(high);
    return state;
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToY(int64_t y, double open, double close)
{
    return pointStateAlignedToDateYTimeInterval(double(y), open, close);
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToDateY(NDate* y, double open,
                                                                                       double close)
{
    // Here the position is on y, and x stays unflagged. The state spans open to close and has
    // neither low nor high.
    GRAFON_EXTENDED(0, false, dateSeconds(y), y != nullptr, 0, false);
    state->setOpen(open);
    state->setClose(close);
    return state;
}

NSmartPtr<GrafonExtendedPointState>
GrafonExtendedPointState::pointStateAlignedToDateYTimeInterval(double y, double open, double close)
{
    GRAFON_EXTENDED(0, false, y, true, 0, false);
    state->setOpen(open);
    state->setClose(close);
    return state;
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToXZ(int64_t x, int64_t z, double low,
                                                                                    double open, double close,
                                                                                    double high)
{
    // Both coordinates come before the prices, x then z. Calling with z among the prices would
    // still compile, since an integer converts to double silently.
    return pointStateAlignedToDateXZTimeInterval(double(x), double(z), low, open, close, high);
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToDateXZ(NDate* x, NDate* z, double low,
                                                                                        double open, double close,
                                                                                        double high)
{
    GRAFON_EXTENDED(dateSeconds(x), x != nullptr, 0, false, dateSeconds(z), z != nullptr);
    state->setPrices(low, open, close, high);
    return state;
}

NSmartPtr<GrafonExtendedPointState>
GrafonExtendedPointState::pointStateAlignedToDateXZTimeInterval(double x, double z, double low, double open,
                                                                double close, double high)
{
    GRAFON_EXTENDED(x, true, 0, false, z, true);
    state->setPrices(low, open, close, high);
    return state;
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToDateXIntZ(NDate* x, int64_t z,
                                                                                           double low, double open,
                                                                                           double close, double high)
{
    // Only the date can be missing: an integer z has no null, so its flag is raised
    // unconditionally, even for 0.
    GRAFON_EXTENDED(dateSeconds(x), x != nullptr, 0, false, double(z), true);
    state->setPrices(low, open, close, high);
    return state;
}

NSmartPtr<GrafonExtendedPointState>
GrafonExtendedPointState::pointStateAlignedToDateXTimeIntervalIntZ(double x, int64_t z, double low, double open,
                                                                   double close, double high)
{
    return pointStateAlignedToDateXZTimeInterval(x, double(z), low, open, close, high);
}

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::pointStateAlignedToIntXDateZ(int64_t x, NDate* z,
                                                                                           double low, double open,
                                                                                           double close, double high)
{
    GRAFON_EXTENDED(double(x), true, 0, false, dateSeconds(z), z != nullptr);
    state->setPrices(low, open, close, high);
    return state;
}

NSmartPtr<GrafonExtendedPointState>
GrafonExtendedPointState::pointStateAlignedToIntXDateZTimeInterval(int64_t x, double z, double low, double open,
                                                                   double close, double high)
{
    return pointStateAlignedToDateXZTimeInterval(double(x), z, low, open, close, high);
}

#undef GRAFON_EXTENDED

GrafonExtendedPointState::~GrafonExtendedPointState() = default;

// Builds an extended state itself rather than calling the base copy, which would make a plain
// state and lose the four prices. The flags for the prices come across in copyInto, so the numbers
// have to be copied here to match them.
NSmartPtr<GrafonPointState> GrafonExtendedPointState::copy() const
{
    NSmartPtr<GrafonExtendedPointState> state = extendedPointState();
    copyInto(state);
    state->m_low = m_low;
    state->m_open = m_open;
    state->m_close = m_close;
    state->m_high = m_high;
    return state;
}

void GrafonExtendedPointState::setPrices(double low, double open, double close, double high)
{
    // Goes through the setters so that each price gets its flag; writing the fields directly would
    // leave the prices marked as missing.
    setLow(low);
    setOpen(open);
    setClose(close);
    setHigh(high);
}

void GrafonExtendedPointState::setLow(double low)
{
    m_low = low;
    m_flags |= GrafonPointStateHasLow;
}

void GrafonExtendedPointState::setOpen(double open)
{
    m_open = open;
    m_flags |= GrafonPointStateHasOpen;
}

void GrafonExtendedPointState::setClose(double close)
{
    m_close = close;
    m_flags |= GrafonPointStateHasClose;
}

void GrafonExtendedPointState::setHigh(double high)
{
    m_high = high;
    m_flags |= GrafonPointStateHasHigh;
}

// ------------------------------------------------ GrafonPoint

NSmartPtr<GrafonPoint> GrafonPoint::point()
{
    NSmartPtr<GrafonPoint> point = NNew<GrafonPoint>();
    // This call is what sets the point apart from the intermediate ones below, which are made
    // without it.
    point->initAsControlPoint();
    return point;
}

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

NSmartPtr<GrafonPoint> GrafonPoint::intermediatePointWithSingleState(GrafonPointState* state)
{
    // Skips initAsControlPoint, so the point is not set up for a highlighter, a tooltip or a
    // label.
    NSmartPtr<GrafonPoint> point = NNew<GrafonPoint>();
    point->setState(state);
    return point;
}

NSmartPtr<GrafonPoint> GrafonPoint::intermediatePointWithFirstState(GrafonPointState* state)
{
    NSmartPtr<GrafonPoint> point = NNew<GrafonPoint>();
    // The state is wrapped in a mutable array so that addStateIfPossible can append later ones. A
    // point made with intermediatePointWithSingleState has no array and ignores such additions.
    point->setStates(NMutableArray::mutableArrayWithObject(state));
    return point;
}

GrafonPoint::~GrafonPoint()
{
    // The drawer is handed the highlighter in highlight(), so it may still be in use when the
    // point goes away. This tells its remaining holder that the point can no longer be used.
    if (m_highlighter)
        m_highlighter->setPointAlive(false);
}

// More than a test: for a control point it also makes the highlighter when there is none. After
// true, m_highlighter is not null, which the callers below rely on; after false, they must change
// nothing.
bool GrafonPoint::testControlPoint()
{
    if (!m_isControlPoint)
        return false;
    if (!m_highlighter) {
        m_highlighter = GrafonPointHighlighter::pointHighlighter();
        // A drawer that did not make it while drawing the point still knows
        // where it placed the point.
        if (GrafonDrawer* drawer = m_series ? m_series->drawer() : nullptr)
            drawer->placeNewHighlighter(this, m_highlighter);
    }
    return true;
}

// Reading never makes a highlighter, so asking a point that has none simply gives null and costs
// no allocation.
NSmartPtr<GrafonTooltip> GrafonPoint::tooltip() const { return m_highlighter ? m_highlighter->tooltip() : nullptr; }

NSmartPtr<GrafonTooltip> GrafonPoint::label() const { return m_highlighter ? m_highlighter->label() : nullptr; }

void GrafonPoint::setTooltip(GrafonTooltip* tooltip)
{
    if (!testControlPoint())
        return;
    GrafonDrawer* drawer = m_series ? m_series->drawer() : nullptr;
    // Has to be fetched before the highlighter takes the new tooltip, because the drawer needs the
    // old object to remove it. The smart pointer keeps that object alive until the end of the
    // method.
    NSmartPtr<GrafonTooltip> old = m_highlighter->tooltip();
    if (drawer && old)
        drawer->unsetTooltipForPoint(old);
    m_highlighter->setTooltip(tooltip);
    // A null tooltip ends here: the old one is gone from the drawer and nothing replaces it.
    // Otherwise the drawer is given the anchors kept in the highlighter.
    if (drawer && tooltip)
        drawer->setTooltipForPoint(tooltip, this, m_highlighter->oldTooltipAnchor, m_highlighter->newTooltipAnchor);
}

void GrafonPoint::setLabel(GrafonTooltip* label)
{
    if (!testControlPoint())
        return;
    GrafonDrawer* drawer = m_series ? m_series->drawer() : nullptr;
    // Goes into labelsAllowed as Bottom; whatever it holds after that call is the arrow
    // orientation offered to the label further down.
    int32_t orientation = NWTooltipArrowOrientationBottom;
    if (!drawer || !drawer->labelsAllowed(orientation)) {
        // Without a drawer, or with one that allows no labels, the label is only remembered, so
        // label() still returns it although the drawer was told nothing.
        m_highlighter->setLabel(label);
        return;
    }
    NSmartPtr<GrafonTooltip> old = m_highlighter->label();
    if (old)
        drawer->unsetTooltipForPoint(old);
    m_highlighter->setLabel(label);
    if (!label)
        return;
    // Bottom is taken to mean that no orientation was chosen, so only then does the drawer's one
    // apply. A label with another orientation keeps it. This comes before the drawer receives the
    // label, so that it is placed with the final arrow.
    if (label->defaultArrowOrientation() == NWTooltipArrowOrientationBottom)
        label->setDefaultArrowOrientation(NWTooltipArrowOrientation(orientation));
    drawer->setTooltipForPoint(label, this, m_highlighter->oldLabelAnchor, m_highlighter->newLabelAnchor);
}

void GrafonPoint::highlight(uint32_t mask, float duration, float delay)
{
    // The drawer is checked first, so a point that is not drawn yet does not get a highlighter
    // just because it was asked to light up. The request is then dropped, not kept for later.
    GrafonDrawer* drawer = m_series ? m_series->drawer() : nullptr;
    if (!drawer || !testControlPoint())
        return;
    drawer->addPointHighlighter(m_highlighter);
    m_highlighter->highlight(mask, duration, delay, this);
}

GrafonPointState* GrafonPoint::state(uint64_t timeIndex) const
{
    // The array wins wherever it reaches; past its end the single state answers. With 3 states,
    // indices 0 to 2 read the array and index 3 gives m_state, which is null unless setState
    // supplied one.
    if (m_states && timeIndex < m_states->count())
        return NQueryClass<GrafonPointState>(m_states->objectAtIndexNR(timeIndex));
    return m_state;
}

// Leaves the array alone, so on a point that has states the new one shows only at time indices
// beyond them.
void GrafonPoint::setState(GrafonPointState* state) { m_state = state; }

void GrafonPoint::setStates(NArray* states) { m_states = states; }

void GrafonPoint::addStateIfPossible(GrafonPointState* state)
{
    // Does nothing without states or when they are in an immutable array. Otherwise it appends to
    // the very array given to setStates, so anyone sharing that array sees the new state too.
    if (NMutableArray* states = NQueryClass<NMutableArray>(m_states.get()))
        states->addObject(state);
}

void GrafonPoint::setSeries(GrafonSeries* series)
{
    m_series = series;
    // The chart is read once, at this moment. If the series moves to another chart later,
    // setSeries has to be called again for the point to follow; a null series clears both.
    m_chart = series ? series->chart() : nullptr;
}

NRect GrafonPoint::accessibilityFrame() const { return m_accessibilityFrame ? *m_accessibilityFrame : NRect{}; }

void GrafonPoint::setAccessibilityFrame(const NRect& frame)
{
    // The frame is allocated on first use and then overwritten in place, so a null pointer keeps
    // meaning that no frame was ever set.
    if (m_accessibilityFrame)
        *m_accessibilityFrame = frame;
    else
        m_accessibilityFrame = std::make_unique<NRect>(frame);
}

void GrafonPoint::enclosePointByFrame(const NPoint& point)
{
    // The first point gives a frame of zero size lying at that point; later ones stretch it.
    if (!m_accessibilityFrame) {
        // Growing the zero frame would take in the origin of the screen.
        m_accessibilityFrame = std::make_unique<NRect>(NRect{point, NSize{0, 0}});
        return;
    }
    NRect& frame = *m_accessibilityFrame;
    if (point.x < frame.origin.x) {
        // The width has to grow before the origin moves, since it needs the old origin. A frame
        // from 10 to 30 and a point at 4 give width 20 + 6 = 26 and origin 4, so the right edge
        // stays at 30.
        frame.size.width += frame.origin.x - point.x;
        frame.origin.x = point.x;
    } else if (point.x > frame.origin.x + frame.size.width) {
        // The origin stays and only the far edge moves: with the frame from 10 to 30, a point at
        // 35 gives width 25. A point inside or on an edge changes nothing.
        frame.size.width = point.x - frame.origin.x;
    }
    // The vertical side is handled on its own, so one point can stretch the frame in both
    // directions.
    if (point.y < frame.origin.y) {
        frame.size.height += frame.origin.y - point.y;
        frame.origin.y = point.y;
    } else if (point.y > frame.origin.y + frame.size.height) {
        frame.size.height = point.y - frame.origin.y;
    }
}
