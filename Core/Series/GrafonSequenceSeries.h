// Sequence and ribbon series.
//
// A sequence series is drawn by the sequence drawer, reusing only the
// drawer added last, under a plain zoomer. Its segments run along X: the
// open and close values measure the X axis (Y only names the row).
//
// A ribbon series is drawn by the chart's one ribbon drawer (the first
// drawer of exactly that class), under an antialiased zoomer.
// noDataColor (black): the ribbon next to missing points; marker: hung on
// each point (none until set). Object setters accept null.
#pragma once

#include "GrafonMarker.h"
#include "GrafonSeries.h"
#include "NColor.h"

N_DECLARE_CLASSNAME(GrafonSequenceSeries);
N_DECLARE_CLASSNAME(GrafonRibbonSeries);

class GrafonSequenceSeries : public NInherits<GrafonSequenceSeries, GrafonSolidSeries, GrafonSequenceSeries_className> {
public:
    static NSmartPtr<GrafonSequenceSeries> sequenceSeries();

    void chooseDrawer() override;
    bool isVerticalDimension() override { return false; }
};

class GrafonRibbonSeries : public NInherits<GrafonRibbonSeries, GrafonSolidSeries, GrafonRibbonSeries_className> {
public:
    static NSmartPtr<GrafonRibbonSeries> ribbonSeries();
    GrafonRibbonSeries();
    ~GrafonRibbonSeries() override;

    void chooseDrawer() override;

    NColor* noDataColor() const { return m_noDataColor; }
    void setNoDataColor(NColor* color) { m_noDataColor = color; }
    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker) { m_marker = marker; }

private:
    NSmartPtr<NColor> m_noDataColor;
    NSmartPtr<GrafonMarker> m_marker;
};
