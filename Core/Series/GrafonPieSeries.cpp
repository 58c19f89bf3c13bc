/*
 * Makes pie and funnel series and asks for a drawer that the whole chart shares.
 */
#include "GrafonPieSeries.h"

#include "GrafonFunnelDrawer.h"
#include "GrafonPieDrawer.h"
#include "GrafonSeriesFamily.h"

N_DEFINE_CLASSNAME(GrafonPieSeries);
N_DEFINE_CLASSNAME(GrafonFunnelSeries);

NSmartPtr<GrafonPieSeries> GrafonPieSeries::pieSeries() { return NNew<GrafonPieSeries>(); }

GrafonPieSeries::~GrafonPieSeries() { m_bevelColor = nullptr; }

void GrafonPieSeries::chooseDrawer()
{
    // The second flag, false for funnels, selects the radial group; the third is false because the
    // drawer is reused even when other series lie in between.
    grafonfamily::chooseDrawerOfType<GrafonPieDrawer>(this, true, true, false, false);
}

NSmartPtr<GrafonFunnelSeries> GrafonFunnelSeries::funnelSeries() { return NNew<GrafonFunnelSeries>(); }

void GrafonFunnelSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonFunnelDrawer>(this, true, false, false, false);
}
