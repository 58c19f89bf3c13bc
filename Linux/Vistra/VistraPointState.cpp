/*
 * Makes public point states around core states and forwards their reads and writes. Each factory
 * picks a core factory, passing dates as seconds since 1970, and wrap puts the core state into a
 * public object. The coordinates are held once, as doubles in the core state; the integer and date
 * accessors are views of those doubles, so a write through one shows in the others. Brushes and
 * the marker are also kept on the public side, so that a getter answers the very object that was
 * set. Without a core state, numeric getters answer 0 and setters leave the core alone.
 */
#include "VistraPointState.h"

#include <cmath>

#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "NWBrush.h"
#include "VistraCore.h"
#include "VistraMirrors.h"
#include "VistraSeriesInternals.h"

namespace vistra {

namespace {

// The parameter holds the core state until the constructor has taken its own reference through
// assignCore; the raw pointer alone would not keep a new state alive.
std::shared_ptr<VistraPointState> wrap(NSmartPtr<GrafonPointState> state)
{
    return std::make_shared<VistraPointState>(state.get());
}

// Truncated toward zero; values beyond the integer range saturate.
int64_t truncated(double value)
{
    // Tested first: NaN fails both comparisons below, and converting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    // As a double this literal is 2^63, one more than INT64_MAX, so equality must saturate too.
    // The next smaller double, 2^63 - 1024, still fits.
    if (value >= 9.2233720368547758e18)
        return INT64_MAX;
    // -2^63 is INT64_MIN exactly, so equality gives the same answer here as the conversion would.
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    // 2.9 gives 2 and -2.9 gives -2, where rounding down would give -3.
    return int64_t(std::trunc(value));
}

} // namespace

std::shared_ptr<VistraPointState> VistraPointState::create() { return wrap(GrafonPointState::pointState()); }

std::shared_ptr<VistraPointState> VistraPointState::alignedToX(int64_t x, double y)
{
    return wrap(GrafonPointState::pointStateAlignedToX(x, y));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToX(Date x, double y)
{
    // The seconds go on as a double, so fractions of a second are not cut off here.
    return wrap(GrafonPointState::pointStateAlignedToDateXTimeInterval(x.secondsSince1970, y));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(int64_t x, double y, int64_t z)
{
    return wrap(GrafonPointState::pointStateAlignedToXZ(x, y, z));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(Date x, double y, Date z)
{
    return wrap(GrafonPointState::pointStateAlignedToDateXZTimeInterval(x.secondsSince1970, y, z.secondsSince1970));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(Date x, double y, int64_t z)
{
    // Mixed axes have core factories of their own: the argument types choose the overload, and
    // each overload must name the core factory for the same mix of date and integer.
    return wrap(GrafonPointState::pointStateAlignedToDateXTimeIntervalIntZ(x.secondsSince1970, y, z));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(int64_t x, double y, Date z)
{
    return wrap(GrafonPointState::pointStateAlignedToIntXDateZTimeInterval(x, y, z.secondsSince1970));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToY(double x, int64_t y)
{
    // In the Y-aligned factories x is the measured double and y the integer or date axis, the
    // reverse of alignedToX; the arguments still go in x, y order.
    return wrap(GrafonPointState::pointStateAlignedToY(x, y));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToY(double x, Date y)
{
    return wrap(GrafonPointState::pointStateAlignedToDateYTimeInterval(x, y.secondsSince1970));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToYZ(double x, int64_t y, int64_t z)
{
    return wrap(GrafonPointState::pointStateAlignedToYZ(x, y, z));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToYZ(double x, Date y, Date z)
{
    return wrap(GrafonPointState::pointStateAlignedToDateYZTimeInterval(x, y.secondsSince1970, z.secondsSince1970));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToYZ(double x, Date y, int64_t z)
{
    return wrap(GrafonPointState::pointStateAlignedToDateYTimeIntervalIntZ(x, y.secondsSince1970, z));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToYZ(double x, int64_t y, Date z)
{
    return wrap(GrafonPointState::pointStateAlignedToIntYDateZTimeInterval(x, y, z.secondsSince1970));
}

std::shared_ptr<VistraPointState> VistraPointState::withValue(double value)
{
    return wrap(GrafonPointState::pointStateWithValue(value));
}

std::shared_ptr<VistraPointState> VistraPointState::withCircle(int64_t circle, double value)
{
    return wrap(GrafonPointState::pointStateWithCircleAndValue(circle, value));
}

std::shared_ptr<VistraPointState> VistraPointState::withCircle(int64_t circle, double value, double height)
{
    return wrap(GrafonPointState::pointStateWithCircleValueAndHeight(circle, value, height));
}

std::shared_ptr<VistraPointState> VistraPointState::withXYZ(double x, double y, double z)
{
    return wrap(GrafonPointState::pointStateWithCoords(x, y, z));
}

std::shared_ptr<VistraPointState> VistraPointState::withXYValue(double x, double y, double value)
{
    return wrap(GrafonPointState::pointStateWithXYValue(x, y, value));
}

std::shared_ptr<VistraPointState> VistraPointState::withXYZValue(double x, double y, double z, double value)
{
    return wrap(GrafonPointState::pointStateWithXYZValue(x, y, z, value));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToX(int64_t x, double low, double open, double close,
                                                               double high)
{
    // The factories from here on make the extended core state, the class the price accessors look
    // for. The prices go in the order low, open, close, high; all are doubles, so a swapped pair
    // would compile unnoticed.
    return wrap(GrafonExtendedPointState::pointStateAlignedToX(x, low, open, close, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToX(Date x, double low, double open, double close,
                                                               double high)
{
    return wrap(
        GrafonExtendedPointState::pointStateAlignedToDateXTimeInterval(x.secondsSince1970, low, open, close, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToX(int64_t x, double low, double high)
{
    // Two values after the axis mean low and high here, whereas alignedToY takes open and close.
    return wrap(GrafonExtendedPointState::pointStateAlignedToX(x, low, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToX(Date x, double low, double high)
{
    return wrap(GrafonExtendedPointState::pointStateAlignedToDateXTimeInterval(x.secondsSince1970, low, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToY(int64_t y, double open, double close)
{
    // The axis comes first here, unlike alignedToY(x, y) with two arguments, where it comes last.
    return wrap(GrafonExtendedPointState::pointStateAlignedToY(y, open, close));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToY(Date y, double open, double close)
{
    return wrap(GrafonExtendedPointState::pointStateAlignedToDateYTimeInterval(y.secondsSince1970, open, close));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(int64_t x, int64_t z, double low, double open,
                                                                double close, double high)
{
    // Both axes come before the prices, unlike alignedToXZ(x, y, z), which has the value between
    // them.
    return wrap(GrafonExtendedPointState::pointStateAlignedToXZ(x, z, low, open, close, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(Date x, Date z, double low, double open, double close,
                                                                double high)
{
    return wrap(GrafonExtendedPointState::pointStateAlignedToDateXZTimeInterval(x.secondsSince1970, z.secondsSince1970,
                                                                                low, open, close, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(Date x, int64_t z, double low, double open,
                                                                double close, double high)
{
    return wrap(GrafonExtendedPointState::pointStateAlignedToDateXTimeIntervalIntZ(x.secondsSince1970, z, low, open,
                                                                                   close, high));
}

std::shared_ptr<VistraPointState> VistraPointState::alignedToXZ(int64_t x, Date z, double low, double open,
                                                                double close, double high)
{
    return wrap(GrafonExtendedPointState::pointStateAlignedToIntXDateZTimeInterval(x, z.secondsSince1970, low, open,
                                                                                   close, high));
}

// The public objects behind the looks of a state, allocated apart so that a state that never gets
// a brush or marker does without them.
struct VistraPointState::Looks {
    std::shared_ptr<VistraBrush> brush;
    std::shared_ptr<VistraBrush> borderBrush;
    std::shared_ptr<VistraMarker> marker;
};

VistraPointState::VistraPointState(GrafonPointState* pointState3D) { assignCore(m_pointState3D, pointState3D); }

// Defaulted after the definition of Looks, because deleting a Looks through std::unique_ptr needs
// the complete type.
VistraPointState::~VistraPointState() = default;

// Makes Looks on first use. Only setters call it; the getters test m_looks themselves, so reading
// never allocates.
VistraPointState::Looks& VistraPointState::looks()
{
    if (!m_looks)
        m_looks = std::make_unique<Looks>();
    return *m_looks;
}

// Answers from Looks alone and does not ask the core state for its brush.
std::shared_ptr<VistraBrush> VistraPointState::brush() const { return m_looks ? m_looks->brush : nullptr; }

std::shared_ptr<VistraBrush> VistraPointState::borderBrush() const { return m_looks ? m_looks->borderBrush : nullptr; }

std::shared_ptr<VistraMarker> VistraPointState::marker() const { return m_looks ? m_looks->marker : nullptr; }

// Declares `state` for the lines after it and leaves the method early when there is none. An empty
// fallback expands to a plain return, which lets void setters use it too. It expands to several
// statements, so it must stand directly in a function body, not as the branch of an unbraced if.
#define VISTRA_STATE_OR(fallback)                   \
    GrafonPointState* state = m_pointState3D.get(); \
    if (!state)                                     \
    return fallback
// The same pattern for `prices`. It also leaves early when a core state exists but is not an
// extended one: low() then answers 0 and setLow() does nothing.
#define VISTRA_PRICES_OR(fallback)                                                                  \
    GrafonExtendedPointState* prices = NQueryClass<GrafonExtendedPointState>(m_pointState3D.get()); \
    if (!prices)                                                                                    \
    return fallback

uint32_t VistraPointState::flags() const
{
    VISTRA_STATE_OR(0);
    return state->flags();
}

// A stored 2.7 reads as 2 here while doubleX still answers 2.7; reading changes nothing.
int64_t VistraPointState::intX() const { return truncated(doubleX()); }
// A double holds every integer only up to 2^53: 9007199254740993 is stored, and read back, as
// 9007199254740992.
void VistraPointState::setIntX(int64_t x) { setDoubleX(double(x)); }
int64_t VistraPointState::intY() const { return truncated(doubleY()); }
void VistraPointState::setIntY(int64_t y) { setDoubleY(double(y)); }
int64_t VistraPointState::intZ() const { return truncated(doubleZ()); }
void VistraPointState::setIntZ(int64_t z) { setDoubleZ(double(z)); }

double VistraPointState::doubleX() const
{
    VISTRA_STATE_OR(0);
    return state->x();
}

void VistraPointState::setDoubleX(double x)
{
    VISTRA_STATE_OR();
    state->setX(x);
}

double VistraPointState::doubleY() const
{
    VISTRA_STATE_OR(0);
    return state->y();
}

void VistraPointState::setDoubleY(double y)
{
    VISTRA_STATE_OR();
    state->setY(y);
}

double VistraPointState::doubleZ() const
{
    VISTRA_STATE_OR(0);
    return state->z();
}

void VistraPointState::setDoubleZ(double z)
{
    VISTRA_STATE_OR();
    state->setZ(z);
}

// Shares the double with intX and doubleX: after setDateX with 86400.5 seconds, doubleX answers
// 86400.5 and intX 86400. Without a core state the date is the start of 1970.
Date VistraPointState::dateX() const { return Date{doubleX()}; }
void VistraPointState::setDateX(Date x) { setDoubleX(x.secondsSince1970); }
Date VistraPointState::dateY() const { return Date{doubleY()}; }
void VistraPointState::setDateY(Date y) { setDoubleY(y.secondsSince1970); }
Date VistraPointState::dateZ() const { return Date{doubleZ()}; }
void VistraPointState::setDateZ(Date z) { setDoubleZ(z.secondsSince1970); }

int64_t VistraPointState::circle() const
{
    VISTRA_STATE_OR(0);
    // The core keeps the circle as a double, so it gets the same truncation as the integer
    // coordinates: 2.6 reads as 2.
    return truncated(state->circle());
}

void VistraPointState::setCircle(int64_t circle)
{
    VISTRA_STATE_OR();
    state->setCircle(double(circle));
}

double VistraPointState::value() const
{
    VISTRA_STATE_OR(0);
    return state->value();
}

void VistraPointState::setValue(double value)
{
    VISTRA_STATE_OR();
    state->setValue(value);
}

double VistraPointState::height() const
{
    VISTRA_STATE_OR(0);
    return state->height();
}

void VistraPointState::setHeight(double height)
{
    VISTRA_STATE_OR();
    state->setHeight(height);
}

double VistraPointState::low() const
{
    VISTRA_PRICES_OR(0);
    return prices->low();
}

void VistraPointState::setLow(double low)
{
    VISTRA_PRICES_OR();
    prices->setLow(low);
}

double VistraPointState::open() const
{
    VISTRA_PRICES_OR(0);
    return prices->open();
}

void VistraPointState::setOpen(double open)
{
    VISTRA_PRICES_OR();
    prices->setOpen(open);
}

double VistraPointState::close() const
{
    VISTRA_PRICES_OR(0);
    return prices->close();
}

void VistraPointState::setClose(double close)
{
    VISTRA_PRICES_OR();
    prices->setClose(close);
}

double VistraPointState::high() const
{
    VISTRA_PRICES_OR(0);
    return prices->high();
}

void VistraPointState::setHigh(double high)
{
    VISTRA_PRICES_OR();
    prices->setHigh(high);
}

void VistraPointState::setBrush(std::shared_ptr<VistraBrush> brush)
{
    // Null with no Looks has nothing to clear, so nothing is allocated. Once Looks exists, null
    // must be stored to drop the earlier brush.
    if (brush || m_looks)
        looks().brush = std::move(brush);
    // Comes after the public side is updated, so a state without a core state still remembers its
    // brush.
    VISTRA_STATE_OR();
    // Reads the brush back through the getter because the parameter may have been moved from by
    // now; `this->` is needed since the parameter hides the method. A null brush takes this path
    // too, so that clearing reaches the core.
    state->setBrush(internal::brush3D(this->brush()));
}

void VistraPointState::setBorderBrush(std::shared_ptr<VistraBrush> brush)
{
    if (brush || m_looks)
        looks().borderBrush = std::move(brush);
    VISTRA_STATE_OR();
    // The stored border brush is read back, not the parameter `brush`, which may be empty after
    // the move.
    state->setBorderBrush(internal::brush3D(borderBrush()));
}

void VistraPointState::setMarker(std::shared_ptr<VistraMarker> marker)
{
    // Same rule as for the brushes, which share this Looks: with a brush already set, setting a
    // null marker stores null and leaves the brush untouched.
    if (marker || m_looks)
        looks().marker = std::move(marker);
    VISTRA_STATE_OR();
    state->setMarker(internal::marker3D(this->marker()));
}

} // namespace vistra
