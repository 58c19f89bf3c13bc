/*
 * Makes line and step series and picks the drawer type for each. The cell and smoothing questions
 * go to the line rule in grafonfamily, and the step series inherits those answers without
 * overriding them.
 */
#include "GrafonLineSeries.h"

#include "GrafonLineDrawer.h"
#include "GrafonSeriesFamily.h"
#include "GrafonStepDrawer.h"

N_DEFINE_CLASSNAME(GrafonLineSeries);
N_DEFINE_CLASSNAME(GrafonStepSeries);

NSmartPtr<GrafonLineSeries> GrafonLineSeries::lineSeries() { return NNew<GrafonLineSeries>(); }

GrafonLineSeries::GrafonLineSeries() : m_noDataColor(NColor::colorWithRGBA(255, 0, 0, 255)) {}

GrafonLineSeries::~GrafonLineSeries()
{
    m_marker = nullptr;
    m_lineDash = nullptr;
    m_noDataColor = nullptr;
}

void GrafonLineSeries::chooseDrawer()
{
    grafonfamily::chooseDrawerOfType<GrafonLineDrawer>(this, true, false, true, false);
}

bool GrafonLineSeries::shouldCalculateCells() { return grafonfamily::lineRuleCalculatesCells(this); }

bool GrafonLineSeries::requiresDeferredSmoothing() { return grafonfamily::lineRuleStacks(this); }

NSmartPtr<GrafonStepSeries> GrafonStepSeries::stepSeries() { return NNew<GrafonStepSeries>(); }

void GrafonStepSeries::chooseDrawer()
{
    // The first flag, true for lines, is false here: a step drawer hangs under a plain zoomer, not
    // an antialiased one.
    grafonfamily::chooseDrawerOfType<GrafonStepDrawer>(this, false, false, true, false);
}
