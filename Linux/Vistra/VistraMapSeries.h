// Map series and their settings. The zoom methods ask the core series to
// zoom to a shape's bounds, or to the union of the bounds of a list of
// shapes; the map drawer applies the zoom at its next build. nil, or a
// list without any shape, changes nothing.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "VistraSolidSeries.h"

namespace vistra {

class VistraMapShape;

class VISTRA_EXPORT VistraMapSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraMapSeries> create();

    void zoomToShape(const std::shared_ptr<VistraMapShape>& shape, float duration, float delay);
    void zoomToShapes(const std::optional<std::vector<std::shared_ptr<VistraMapShape>>>& shapes, float duration,
                      float delay);

protected:
    VistraMapSeries();
    explicit VistraMapSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraMapSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraMapSeriesSettings> create();

protected:
    VistraMapSeriesSettings();
    explicit VistraMapSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
