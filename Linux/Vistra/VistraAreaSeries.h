// Area and radar series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSeriesSettings.h"
#include "VistraSolidSeries.h"

namespace vistra {

class VistraMarker;

class VISTRA_EXPORT VistraAreaSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraAreaSeries> create();

    std::shared_ptr<VistraMarker> marker() const { return m_marker; }
    void setMarker(std::shared_ptr<VistraMarker> marker);
    bool uniformGradient() const;
    void setUniformGradient(bool value);

protected:
    VistraAreaSeries();
    explicit VistraAreaSeries(GrafonSeries* core3D);

private:
    std::shared_ptr<VistraMarker> m_marker;
};

class VISTRA_EXPORT VistraRadarSeries : public VistraAreaSeries {
public:
    static std::shared_ptr<VistraRadarSeries> create();

protected:
    VistraRadarSeries();
    explicit VistraRadarSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraAreaSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraAreaSeriesSettings> create();

protected:
    VistraAreaSeriesSettings();
    explicit VistraAreaSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraRadarSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraRadarSeriesSettings> create();

    bool shouldSmoothAxesGrid() const;
    void setShouldSmoothAxesGrid(bool value);

protected:
    VistraRadarSeriesSettings();
    explicit VistraRadarSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
