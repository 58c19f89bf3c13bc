// The chart's cartesian coordinate system, made by the chart at creation:
// six value axes, three axes planes, twelve grids, the points where the
// planes meet, a border, and the user planes the application adds.
//
// Plain settings are written straight into the chart's system and take
// effect at its next layout or update. Used on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "VistraAxisCoords.h"
#include "VistraAxisGrid.h"
#include "VistraCoordSystem.h"
#include "VistraCoreRef.h"
#include "VistraCrosshair.h"
#include "VistraPlane.h"
#include "VistraValueAxis.h"

class GrafonCartesianSystem;

namespace vistra {

struct CartesianSystemAccess;

// How the values of series stack: 0 absolute, 1 additive, 2 percent.
typedef int32_t VistraValueAxesType;

class VISTRA_EXPORT VistraCartesianSystem : public VistraCoordSystem {
public:
    // Made by the chart around its core system; makes the wrappers of the
    // axes, planes, grids and intersection coordinates, in that order.
    VistraCartesianSystem(const std::shared_ptr<Vistra>& chart, GrafonCartesianSystem* system3D);
    ~VistraCartesianSystem() override;

    std::shared_ptr<VistraValueAxis> xAxis() const { return m_axes[VistraValueAxisKindX]; }
    std::shared_ptr<VistraValueAxis> sxAxis() const { return m_axes[VistraValueAxisKindSX]; }
    std::shared_ptr<VistraValueAxis> yAxis() const { return m_axes[VistraValueAxisKindY]; }
    std::shared_ptr<VistraValueAxis> syAxis() const { return m_axes[VistraValueAxisKindSY]; }
    std::shared_ptr<VistraValueAxis> zAxis() const { return m_axes[VistraValueAxisKindZ]; }
    std::shared_ptr<VistraValueAxis> szAxis() const { return m_axes[VistraValueAxisKindSZ]; }

    std::shared_ptr<VistraAxesPlane> xyPlane() const { return m_xyPlane; }
    std::shared_ptr<VistraAxesPlane> xzPlane() const { return m_xzPlane; }
    std::shared_ptr<VistraAxesPlane> yzPlane() const { return m_yzPlane; }

    // The grid of the first-named axis' ticks running along the second
    // direction.
    std::shared_ptr<VistraAxisGrid> xAlongY() const { return m_grids[0]; }
    std::shared_ptr<VistraAxisGrid> xAlongZ() const { return m_grids[1]; }
    std::shared_ptr<VistraAxisGrid> sxAlongY() const { return m_grids[2]; }
    std::shared_ptr<VistraAxisGrid> sxAlongZ() const { return m_grids[3]; }
    std::shared_ptr<VistraAxisGrid> yAlongX() const { return m_grids[4]; }
    std::shared_ptr<VistraAxisGrid> yAlongZ() const { return m_grids[5]; }
    std::shared_ptr<VistraAxisGrid> syAlongX() const { return m_grids[6]; }
    std::shared_ptr<VistraAxisGrid> syAlongZ() const { return m_grids[7]; }
    std::shared_ptr<VistraAxisGrid> zAlongX() const { return m_grids[8]; }
    std::shared_ptr<VistraAxisGrid> zAlongY() const { return m_grids[9]; }
    std::shared_ptr<VistraAxisGrid> szAlongX() const { return m_grids[10]; }
    std::shared_ptr<VistraAxisGrid> szAlongY() const { return m_grids[11]; }

    std::shared_ptr<VistraCartesianPlanesIntersectionCoord> planesIntersectionCoordX() const { return m_coords[0]; }
    std::shared_ptr<VistraCartesianPlanesIntersectionCoord> planesIntersectionCoordY() const { return m_coords[1]; }
    std::shared_ptr<VistraCartesianPlanesIntersectionCoord> planesIntersectionCoordZ() const { return m_coords[2]; }

    // Codes other than 0, 1 and 2 are ignored; a stored code outside them
    // reads as 0.
    VistraValueAxesType valueAxesType() const;
    void setValueAxesType(VistraValueAxesType type);
    bool borderVisible() const;
    void setBorderVisible(bool visible);
    std::optional<Color> borderColor() const { return m_borderColor; }
    void setBorderColor(const std::optional<Color>& color);
    float borderThickness() const;
    void setBorderThickness(float thickness);
    // In 2D the chart refits a value axis' range to the data in view after
    // the view moves: autoZoomAxes 0 the primary axis, 1 the secondary.
    bool shouldAutoZoom() const;
    void setShouldAutoZoom(bool autoZoom);
    uint32_t autoZoomAxes() const;
    void setAutoZoomAxes(uint32_t axes);
    VistraMargin margin() const override;
    void setMargin(const VistraMargin& margin) override;
    bool visible() const override;
    void setVisible(bool visible) override;

    // User planes: an added plane belongs to the system's chart until it
    // is removed. Null planes are ignored.
    const std::vector<std::shared_ptr<VistraPlane>>& planes() const { return m_planes; }
    void addPlane(const std::shared_ptr<VistraPlane>& plane);
    void removePlane(const std::shared_ptr<VistraPlane>& plane);
    void removeAllPlanes();

    // Crosshairs: an added crosshair belongs to the system's chart until
    // it is removed (removeAllCrosshairs leaves every one without a
    // chart). Null crosshairs are ignored. updateCrosshairs rebuilds their
    // lines at once from their current settings.
    const std::vector<std::shared_ptr<VistraCrosshair>>& crosshairs() const { return m_crosshairs; }
    void addCrosshair(const std::shared_ptr<VistraCrosshair>& crosshair);
    void removeCrosshair(const std::shared_ptr<VistraCrosshair>& crosshair);
    void removeAllCrosshairs();
    void updateCrosshairs();

private:
    friend struct CartesianSystemAccess;
    CoreRef<GrafonCartesianSystem> m_system3D;
    std::shared_ptr<VistraValueAxis> m_axes[6];
    std::shared_ptr<VistraAxesPlane> m_xyPlane;
    std::shared_ptr<VistraAxesPlane> m_xzPlane;
    std::shared_ptr<VistraAxesPlane> m_yzPlane;
    std::shared_ptr<VistraAxisGrid> m_grids[12];
    std::shared_ptr<VistraCartesianPlanesIntersectionCoord> m_coords[3];
    std::optional<Color> m_borderColor;
    std::vector<std::shared_ptr<VistraPlane>> m_planes;
    std::vector<std::shared_ptr<VistraCrosshair>> m_crosshairs;
};

} // namespace vistra
