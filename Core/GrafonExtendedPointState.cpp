/*
 * Stores a point's low, open, close and high values, each with a flag bit that tells a stored zero
 * from a value never set.
 */
#include "GrafonExtendedPointState.h"

#include "GrafonMarker.h"
#include "NWBrush.h"

N_DEFINE_CLASSNAME(GrafonExtendedPointState);

NSmartPtr<GrafonExtendedPointState> GrafonExtendedPointState::extendedPointState()
{
    return NNew<GrafonExtendedPointState>();
}

GrafonExtendedPointState::~GrafonExtendedPointState() = default;

void GrafonExtendedPointState::setLow(double low)
{
    m_low = low;
    // Bits are only added, so the setters may run in any order.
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
