// Line and step series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
// A new line series reads noDataColor red (1, 0, 0, 1). The line settings
// derive from the plain settings: their core fill ratio stays at 0.7.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSeriesSettings.h"
#include "VistraSolidSeries.h"

namespace vistra {

class VistraLineDash;
class VistraMarker;

class VISTRA_EXPORT VistraLineSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraLineSeries> create();

    std::optional<Color> noDataColor() const { return m_noDataColor; }
    void setNoDataColor(std::optional<Color> color);
    float lineThickness() const;
    void setLineThickness(float value);
    std::shared_ptr<VistraLineDash> lineDash() const { return m_lineDash; }
    void setLineDash(std::shared_ptr<VistraLineDash> lineDash);
    std::shared_ptr<VistraMarker> marker() const { return m_marker; }
    void setMarker(std::shared_ptr<VistraMarker> marker);

protected:
    VistraLineSeries();
    explicit VistraLineSeries(GrafonSeries* core3D);

private:
    std::optional<Color> m_noDataColor;
    std::shared_ptr<VistraLineDash> m_lineDash;
    std::shared_ptr<VistraMarker> m_marker;
};

class VISTRA_EXPORT VistraStepSeries : public VistraLineSeries {
public:
    static std::shared_ptr<VistraStepSeries> create();

protected:
    VistraStepSeries();
    explicit VistraStepSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraLineSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraLineSeriesSettings> create();

    uint64_t animationType() const;
    void setAnimationType(uint64_t value);

protected:
    VistraLineSeriesSettings();
    explicit VistraLineSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraStepSeriesSettings : public VistraLineSeriesSettings {
public:
    static std::shared_ptr<VistraStepSeriesSettings> create();

protected:
    VistraStepSeriesSettings();
    explicit VistraStepSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
