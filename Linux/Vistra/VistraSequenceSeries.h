// Ribbon and sequence series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
// A new ribbon series reads noDataColor black.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSolidSeries.h"

namespace vistra {

class VistraMarker;

class VISTRA_EXPORT VistraRibbonSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraRibbonSeries> create();

    std::optional<Color> noDataColor() const { return m_noDataColor; }
    void setNoDataColor(std::optional<Color> color);
    std::shared_ptr<VistraMarker> marker() const { return m_marker; }
    void setMarker(std::shared_ptr<VistraMarker> marker);

protected:
    VistraRibbonSeries();
    explicit VistraRibbonSeries(GrafonSeries* core3D);

private:
    std::optional<Color> m_noDataColor;
    std::shared_ptr<VistraMarker> m_marker;
};

class VISTRA_EXPORT VistraSequenceSeries : public VistraSolidSeries {
public:
    static std::shared_ptr<VistraSequenceSeries> create();

protected:
    VistraSequenceSeries();
    explicit VistraSequenceSeries(GrafonSeries* core3D);
};

class VISTRA_EXPORT VistraRibbonSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraRibbonSeriesSettings> create();

protected:
    VistraRibbonSeriesSettings();
    explicit VistraRibbonSeriesSettings(GrafonSeriesSettings* core3D);
};

class VISTRA_EXPORT VistraSequenceSeriesSettings : public VistraSolidSeriesSettings {
public:
    static std::shared_ptr<VistraSequenceSeriesSettings> create();

protected:
    VistraSequenceSeriesSettings();
    explicit VistraSequenceSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
