// Area and radar series.
//
// An area series is drawn by the area drawer, reusing only the drawer
// added last, under an antialiased zoomer. marker: hung on each point
// (none until set; the setter accepts null); uniformGradient: one
// gradient over the whole area.
//
// A radar series is an area drawn in the polar system: the chart's one
// radar drawer (the first of exactly that class) under an antialiased
// zoomer of the radial group. It is not hosted on the cartesian system,
// so its values stay out of the cartesian axes, and it smooths cyclically.
#pragma once

#include "GrafonMarker.h"
#include "GrafonSeries.h"

N_DECLARE_CLASSNAME(GrafonAreaSeries);
N_DECLARE_CLASSNAME(GrafonRadarSeries);

class GrafonAreaSeries : public NInherits<GrafonAreaSeries, GrafonSolidSeries, GrafonAreaSeries_className> {
public:
    static NSmartPtr<GrafonAreaSeries> areaSeries();
    ~GrafonAreaSeries() override;

    void chooseDrawer() override;

    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker) { m_marker = marker; }

    bool m_uniformGradient = false;

private:
    NSmartPtr<GrafonMarker> m_marker;
};

class GrafonRadarSeries : public NInherits<GrafonRadarSeries, GrafonAreaSeries, GrafonRadarSeries_className> {
public:
    static NSmartPtr<GrafonRadarSeries> radarSeries();
    GrafonRadarSeries();

    void chooseDrawer() override;
    bool hostsOnCartesianSystem() override { return false; }
};
