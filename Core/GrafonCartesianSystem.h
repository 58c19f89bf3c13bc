// The chart's cartesian coordinate system: six value axes by kind (X,
// secondary X, Y, secondary Y, Z, secondary Z) and how values of several
// series stack on them (valueAxesType: 0 absolute, 1 additive, 2 percent).
#pragma once

#include <cstdint>

#include "GrafonObject.h"
#include "GrafonValueAxis.h"

N_DECLARE_CLASSNAME(GrafonCartesianSystem);

typedef int32_t GrafonValueAxesType;

class GrafonCartesianSystem : public NInherits<GrafonCartesianSystem, GrafonObject, GrafonCartesianSystem_className> {
public:
    static constexpr int kAxisCount = 6;

    // A system of the chart with six new axes, kinds 0 to 5.
    static NSmartPtr<GrafonCartesianSystem> cartesianSystem(Grafon* chart);

    void setChart(Grafon* chart) override;

    // Kinds 0 to 5; any other kind is a contract violation.
    GrafonValueAxis* valueAxisForKind(GrafonValueAxisKind kind) const;
    GrafonValueAxis* xAxis() const { return valueAxisForKind(0); }
    GrafonValueAxis* yAxis() const { return valueAxisForKind(2); }
    GrafonValueAxis* zAxis() const { return valueAxisForKind(4); }

    GrafonValueAxesType valueAxesType() const { return m_valueAxesType; }
    void setValueAxesType(GrafonValueAxesType type) { m_valueAxesType = type; }
    // The value axis the 2D automatic zoom measures: 0 the primary, 1 the
    // secondary, any other value both.
    uint32_t autoZoomAxes() const { return m_autoZoomAxes; }
    void setAutoZoomAxes(uint32_t axes) { m_autoZoomAxes = axes; }

private:
    NSmartPtr<GrafonValueAxis> m_axes[kAxisCount];
    GrafonValueAxesType m_valueAxesType = 0;
    uint32_t m_autoZoomAxes = 0;
};
