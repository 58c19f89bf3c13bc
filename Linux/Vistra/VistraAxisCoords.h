// Where things lie along the cartesian system's directions: an axis'
// position along one of the two other directions, and the point where the
// axes planes meet along one direction. Both wrap the chart's own objects
// and read and write them directly.
#pragma once

#include <cstdint>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class GrafonAxisPositionCoord;
class GrafonCartesianPlanesIntersectionCoord;

namespace vistra {

struct AxisCoordsAccess;

// 0 the stored value, 1 the bound axis' minimum, 2 its maximum.
typedef uint32_t VistraAxisPositionValueType;

class VISTRA_EXPORT VistraAxisPositionCoord {
public:
    explicit VistraAxisPositionCoord(GrafonAxisPositionCoord* coord3D);
    ~VistraAxisPositionCoord();
    VistraAxisPositionCoord(const VistraAxisPositionCoord&) = delete;
    VistraAxisPositionCoord& operator=(const VistraAxisPositionCoord&) = delete;

    // Codes other than 1 and 2 set and read as 0.
    VistraAxisPositionValueType valueType() const;
    void setValueType(VistraAxisPositionValueType type);
    // Setting a value also makes the value type 0.
    double value() const;
    void setValue(double value);
    // True binds the coordinate to the secondary axis of its direction
    // (x to sx, y to sy, z to sz), false to the primary one.
    bool hostsOnSAxis() const;
    void setHostsOnSAxis(bool secondary);

private:
    friend struct AxisCoordsAccess;
    CoreRef<GrafonAxisPositionCoord> m_coord3D;
};

class VISTRA_EXPORT VistraCartesianPlanesIntersectionCoord {
public:
    explicit VistraCartesianPlanesIntersectionCoord(GrafonCartesianPlanesIntersectionCoord* coord3D);
    ~VistraCartesianPlanesIntersectionCoord();
    VistraCartesianPlanesIntersectionCoord(const VistraCartesianPlanesIntersectionCoord&) = delete;
    VistraCartesianPlanesIntersectionCoord& operator=(const VistraCartesianPlanesIntersectionCoord&) = delete;

    // While set the planes meet at the start of the axis.
    bool calcAutomatically() const;
    void setCalcAutomatically(bool automatic);
    // Setting a value also clears calcAutomatically.
    double value() const;
    void setValue(double value);
    bool hostsOnSAxis() const;
    void setHostsOnSAxis(bool secondary);

private:
    friend struct AxisCoordsAccess;
    CoreRef<GrafonCartesianPlanesIntersectionCoord> m_coord3D;
};

} // namespace vistra
