// The chart's own answers to the 2D automatic zoom (Grafon::autoZoomAxes)
// when no other source is set: the cartesian system's switch and choice of
// axis, the data processor's extremes inside the bounds, and the value
// axis' own zoom to the region.
#pragma once

#include "GrafonAutoZoomSource.h"

class Grafon;

class GrafonChartAutoZoomSource : public GrafonAutoZoomSource {
public:
    explicit GrafonChartAutoZoomSource(Grafon* chart) : m_chart(chart) {}

    bool shouldAutoZoom() override;
    uint32_t autoZoomAxes() override;
    void prepareDataInBounds(const GrafonDataBounds& primary, const GrafonDataBounds& secondary, double& minimum,
                             double& maximum) override;
    void zoomToRegion(GrafonValueAxis* axis, double from, double to, float duration, float delay) override;

private:
    Grafon* m_chart; // not owned
};
