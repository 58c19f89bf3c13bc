#include "GrafonSeries.h"

#include "GrafonPoint.h"
#include "NMutableArray.h"
#include "NWBrush.h"
#include "NWBrushScale.h"

N_DEFINE_CLASSNAME(GrafonSeries);
N_DEFINE_CLASSNAME(GrafonSolidSeries);
N_DEFINE_CLASSNAME(GrafonSeriesCounter);

GrafonSeries::GrafonSeries() : m_points(NMutableArray::mutableArray()) {}

GrafonSeries::~GrafonSeries() = default;

void GrafonSeries::addPoint(GrafonPoint* point)
{
    point->setSeries(this);
    m_points->addObject(point);
}

void GrafonSeries::setPoints(NArray* points)
{
    m_points->removeAllObjects();
    for (uint64_t i = 0, n = points ? points->count() : 0; i < n; ++i)
        if (GrafonPoint* point = NQueryClass<GrafonPoint>(points->objectAtIndexNR(i)))
            addPoint(point);
}

void GrafonSeries::setScale(NWBrushScale* scale) { m_scale = scale; }

GrafonSolidSeries::~GrafonSolidSeries() = default;

void GrafonSolidSeries::setBrush(NWBrush* brush) { m_brush = brush; }

void GrafonSolidSeries::setBorderBrush(NWBrush* brush) { m_borderBrush = brush; }

NSmartPtr<GrafonSeriesCounter> GrafonSeriesCounter::seriesCounter() { return NNew<GrafonSeriesCounter>(); }
