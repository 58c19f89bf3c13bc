// Bubble series and their settings.
//
// Each class makes its own core object; scalar properties read and write
// it at once, object-valued ones keep the object given and hand its core
// object on (null for nil).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "VistraSeries.h"
#include "VistraSeriesSettings.h"

namespace vistra {

class VistraMarker;

class VISTRA_EXPORT VistraBubbleSeries : public VistraSeries {
public:
    static std::shared_ptr<VistraBubbleSeries> create();

    std::shared_ptr<VistraMarker> marker() const { return m_marker; }
    void setMarker(std::shared_ptr<VistraMarker> marker);
    bool preventOverlapping() const;
    void setPreventOverlapping(bool value);

protected:
    VistraBubbleSeries();
    explicit VistraBubbleSeries(GrafonSeries* core3D);

private:
    std::shared_ptr<VistraMarker> m_marker;
};

class VISTRA_EXPORT VistraBubbleSeriesSettings : public VistraSeriesSettings {
public:
    static std::shared_ptr<VistraBubbleSeriesSettings> create();

    int32_t gasSimulationIterations() const;
    void setGasSimulationIterations(int32_t value);
    float gasSimulationRepulsionFactorX() const;
    void setGasSimulationRepulsionFactorX(float value);
    float gasSimulationRepulsionFactorY() const;
    void setGasSimulationRepulsionFactorY(float value);
    float gasSimulationRepulsionFactorZ() const;
    void setGasSimulationRepulsionFactorZ(float value);
    float gasSimulationRepulsionFactorW() const;
    void setGasSimulationRepulsionFactorW(float value);

protected:
    VistraBubbleSeriesSettings();
    explicit VistraBubbleSeriesSettings(GrafonSeriesSettings* core3D);
};

} // namespace vistra
