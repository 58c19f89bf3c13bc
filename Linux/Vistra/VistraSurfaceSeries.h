// Surface and heatmap series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
// The surface settings derive from the plain settings: their core fill
// ratio stays at 0.7.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSeriesSettings.h"
#include "VistraSolidSeries.h"

namespace vistra {

class VISTRA_EXPORT VistraSurfaceSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraSurfaceSeries> create();

    bool useBrushScaleForYValues() const;
    void setUseBrushScaleForYValues(bool value);

protected:
    VistraSurfaceSeries();
    explicit VistraSurfaceSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraHeatmapSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraHeatmapSeries> create();

protected:
    VistraHeatmapSeries();
    explicit VistraHeatmapSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraSurfaceSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraSurfaceSeriesSettings> create();

    bool fillGaps() const;
    void setFillGaps(bool value);
    int64_t maxGapRadius() const;
    void setMaxGapRadius(int64_t value);

protected:
    VistraSurfaceSeriesSettings();
    explicit VistraSurfaceSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraHeatmapSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraHeatmapSeriesSettings> create();

protected:
    VistraHeatmapSeriesSettings();
    explicit VistraHeatmapSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
