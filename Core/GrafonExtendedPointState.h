// A point state with the four prices of an OHLC point besides the fields
// of GrafonPointState. Each setter stores the value and sets its presence
// flag (0x400 low, 0x800 close, 0x1000 open, 0x2000 high).
#pragma once

#include "GrafonPoint.h"

N_DECLARE_CLASSNAME(GrafonExtendedPointState);

enum : uint32_t {
    GrafonPointStateHasLow = 0x400,
    GrafonPointStateHasClose = 0x800,
    GrafonPointStateHasOpen = 0x1000,
    GrafonPointStateHasHigh = 0x2000,
};

class GrafonExtendedPointState
    : public NInherits<GrafonExtendedPointState, GrafonPointState, GrafonExtendedPointState_className> {
public:
    static NSmartPtr<GrafonExtendedPointState> extendedPointState();
    ~GrafonExtendedPointState() override;

    double low() const { return m_low; }
    double open() const { return m_open; }
    double close() const { return m_close; }
    double high() const { return m_high; }
    void setLow(double low);
    void setOpen(double open);
    void setClose(double close);
    void setHigh(double high);

protected:
    double m_low = 0;
    double m_open = 0;
    double m_close = 0;
    double m_high = 0;
};
