// Pie and funnel series.
//
// A pie series is drawn by the chart's one pie drawer (the first of
// exactly that class, whatever series lie between), under an antialiased
// zoomer of the radial group. bevelColor: the sectors' bevel (none until
// set; the setter accepts null). Pie values never enter the percent sums.
//
// A funnel series is drawn by the chart's one funnel drawer, under an
// antialiased zoomer. bottomRadius and topRadius: 0.5 each.
#pragma once

#include "GrafonSeries.h"
#include "NColor.h"

N_DECLARE_CLASSNAME(GrafonPieSeries);
N_DECLARE_CLASSNAME(GrafonFunnelSeries);

class GrafonPieSeries : public NInherits<GrafonPieSeries, GrafonSolidSeries, GrafonPieSeries_className> {
public:
    static NSmartPtr<GrafonPieSeries> pieSeries();
    ~GrafonPieSeries() override;

    void chooseDrawer() override;
    void assembleAbsSums(uint64_t) override {}

    NColor* bevelColor() const { return m_bevelColor; }
    void setBevelColor(NColor* color) { m_bevelColor = color; }

private:
    NSmartPtr<NColor> m_bevelColor;
};

class GrafonFunnelSeries : public NInherits<GrafonFunnelSeries, GrafonSolidSeries, GrafonFunnelSeries_className> {
public:
    static NSmartPtr<GrafonFunnelSeries> funnelSeries();

    void chooseDrawer() override;

    float m_bottomRadius = 0.5f;
    float m_topRadius = 0.5f;
};
