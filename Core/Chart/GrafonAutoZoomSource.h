// What the automatic zoom of a 2D chart's value axis (Grafon::autoZoomAxes)
// reads and drives: the cartesian system's switch and choice of axis, the
// extremes of the data between two ranges of point indices, and the value
// axis' zoom to a region. The chart's own objects answer these
// (GrafonChartAutoZoomSource) unless another source is set; tests hand the
// chart a stand-in that records the calls. Bounds are point indices, first and last
// included.
#pragma once

#include <cstdint>

#include "GrafonDataProcessor.h"

class GrafonValueAxis;

class GrafonAutoZoomSource {
public:
    virtual ~GrafonAutoZoomSource() = default;

    // The cartesian system's automatic-zoom switch.
    virtual bool shouldAutoZoom() = 0;
    // 0 zooms the primary value axis, 1 the secondary one, any other value
    // none.
    virtual uint32_t autoZoomAxes() = 0;
    // The smallest and largest value of the series inside the bounds (the
    // primary category axis' and the secondary one's). Leaves both outputs
    // as they were when no value lies inside.
    virtual void prepareDataInBounds(const GrafonDataBounds& primary, const GrafonDataBounds& secondary,
                                     double& minimum, double& maximum) = 0;
    virtual void zoomToRegion(GrafonValueAxis* axis, double from, double to, float duration, float delay) = 0;
};
