// Column and bar series. A column series is drawn by the column cylinder
// drawer (lite variant), a bar series, a column lying along X, by the bar
// cylinder drawer. Both reuse only the drawer added last (a series of
// another drawer class in between starts a new one), in 3D only one of the
// same translucency; they hang under an antialiased zoomer when the
// chart's column settings (bar settings for bars) round the corners.
//
// uniformGradient: the series' colour gradient spans the whole series,
// from its smallest to its largest value, rather than each column.
//
// A bar series smooths along (Y, Z, X) and adds its x values to the
// chart's percent sums, in the cells of its y and z.
#pragma once

#include "GrafonSeries.h"

N_DECLARE_CLASSNAME(GrafonColumnSeries);
N_DECLARE_CLASSNAME(GrafonBarSeries);

class GrafonColumnSeries : public NInherits<GrafonColumnSeries, GrafonSolidSeries, GrafonColumnSeries_className> {
public:
    static NSmartPtr<GrafonColumnSeries> columnSeries();

    void chooseDrawer() override;

    bool m_uniformGradient = false;
};

class GrafonBarSeries : public NInherits<GrafonBarSeries, GrafonColumnSeries, GrafonBarSeries_className> {
public:
    static NSmartPtr<GrafonBarSeries> barSeries();
    GrafonBarSeries();

    void chooseDrawer() override;
    // The base's with the axes turned: x of every state at the time index
    // goes to the sum of its cell (y on Y or SY, z on Z or SZ).
    void assembleAbsSums(uint64_t timeIndex) override;
};
