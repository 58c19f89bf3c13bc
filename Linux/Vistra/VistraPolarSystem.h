// The chart's polar coordinate system, made by the chart at creation: the
// azimuth and radius axes, their grid and a border.
//
// The chart's polar system does not keep axes, a grid or a border of its
// own yet: the wrappers hold value axes of the azimuth and radius kinds on
// the chart and a grid of the azimuth axis along the radius, and the
// border settings are kept here.
#pragma once

#include <memory>
#include <optional>

#include "VistraAxisGrid.h"
#include "VistraCoordSystem.h"
#include "VistraCoreRef.h"
#include "VistraValueAxis.h"

class GrafonPolarSystem;

namespace vistra {

struct PolarSystemAccess;

class VISTRA_EXPORT VistraPolarSystem : public VistraCoordSystem {
public:
    // Made by the chart around its core system; makes the axes' and the
    // grid's wrappers.
    VistraPolarSystem(const std::shared_ptr<Vistra>& chart, GrafonPolarSystem* system3D);
    ~VistraPolarSystem() override;

    std::shared_ptr<VistraValueAxis> azimuthAxis() const { return m_azimuthAxis; }
    std::shared_ptr<VistraValueAxis> radiusAxis() const { return m_radiusAxis; }
    std::shared_ptr<VistraAxisGrid> grid() const { return m_grid; }

    bool borderVisible() const { return m_borderVisible; }
    void setBorderVisible(bool visible) { m_borderVisible = visible; }
    std::optional<Color> borderColor() const { return m_borderColor; }
    void setBorderColor(const std::optional<Color>& color) { m_borderColor = color; }
    float borderThickness() const { return m_borderThickness; }
    void setBorderThickness(float thickness) { m_borderThickness = thickness; }
    VistraMargin margin() const override;
    void setMargin(const VistraMargin& margin) override;
    bool visible() const override;
    void setVisible(bool visible) override;

private:
    friend struct PolarSystemAccess;
    CoreRef<GrafonPolarSystem> m_system3D;
    std::shared_ptr<VistraValueAxis> m_azimuthAxis;
    std::shared_ptr<VistraValueAxis> m_radiusAxis;
    std::shared_ptr<VistraAxisGrid> m_grid;
    bool m_borderVisible = true;
    std::optional<Color> m_borderColor = Color::rgb(0, 0, 0);
    float m_borderThickness = 2;
};

} // namespace vistra
