// Line and step series. A line series is drawn by the line drawer, a step
// series by the step drawer (a kind of line drawer); both reuse only the
// drawer added last, and since that reuse accepts derived classes, a line
// series right after a step series joins the step drawer, while a step
// series after a line series gets a drawer of its own. A step drawer whose
// series were all removed before the update takes no line series (the line
// would be drawn in steps): the line gets a line drawer. Line drawers hang
// under an antialiased zoomer, step drawers under a plain one.
//
// Both follow the line rule (GrafonSeriesFamily.h) for their cells and
// for smoothing after stacking.
//
// noDataColor (red): the line next to missing points; lineThickness (2);
// lineDash and marker: none until set. Object setters accept null.
#pragma once

#include "GrafonLineDash.h"
#include "GrafonMarker.h"
#include "GrafonSeries.h"
#include "NColor.h"

N_DECLARE_CLASSNAME(GrafonLineSeries);
N_DECLARE_CLASSNAME(GrafonStepSeries);

class GrafonLineSeries : public NInherits<GrafonLineSeries, GrafonSolidSeries, GrafonLineSeries_className> {
public:
    static NSmartPtr<GrafonLineSeries> lineSeries();
    GrafonLineSeries();
    ~GrafonLineSeries() override;

    void chooseDrawer() override;
    bool shouldCalculateCells() override;
    bool requiresDeferredSmoothing() override;

    NColor* noDataColor() const { return m_noDataColor; }
    void setNoDataColor(NColor* color) { m_noDataColor = color; }
    GrafonLineDash* lineDash() const { return m_lineDash; }
    void setLineDash(GrafonLineDash* dash) { m_lineDash = dash; }
    GrafonMarker* marker() const { return m_marker; }
    void setMarker(GrafonMarker* marker) { m_marker = marker; }

    float m_lineThickness = 2.0f;

private:
    NSmartPtr<NColor> m_noDataColor;
    NSmartPtr<GrafonLineDash> m_lineDash;
    NSmartPtr<GrafonMarker> m_marker;
};

class GrafonStepSeries : public NInherits<GrafonStepSeries, GrafonLineSeries, GrafonStepSeries_className> {
public:
    static NSmartPtr<GrafonStepSeries> stepSeries();

    void chooseDrawer() override;
};
