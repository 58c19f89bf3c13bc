/*
 * Forwards each automatic-zoom question to the chart's own objects: shouldAutoZoom answers false
 * when there is no cartesian system, whereas autoZoomAxes needs that system to exist, so ask the
 * switch first.
 */
#include "GrafonChartAutoZoomSource.h"

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonValueAxis.h"

bool GrafonChartAutoZoomSource::shouldAutoZoom()
{
    return m_chart->cartesianSystem() && m_chart->cartesianSystem()->m_shouldAutoZoom;
}

uint32_t GrafonChartAutoZoomSource::autoZoomAxes() { return m_chart->cartesianSystem()->autoZoomAxes(); }

void GrafonChartAutoZoomSource::prepareDataInBounds(const GrafonDataBounds& primary, const GrafonDataBounds& secondary,
                                                    double& minimum, double& maximum)
{
    // Without a processor both outputs keep the caller's values, just as when no value lies
    // inside.
    if (GrafonDataProcessor* processor = m_chart->dataProcessor())
        processor->prepareDataInBounds(primary, secondary, minimum, maximum);
}

void GrafonChartAutoZoomSource::zoomToRegion(GrafonValueAxis* axis, double from, double to, float duration, float delay)
{
    axis->zoomToRegion(from, to, duration, delay);
}
