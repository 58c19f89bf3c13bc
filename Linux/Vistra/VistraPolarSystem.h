// The chart's polar coordinate system, made by the chart at creation: the
// azimuth and radius axes, their grid and a border.
//
// The wrappers of the axes and the grid are those of the chart's polar
// system, which draws them; the border settings go to it too.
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

    // Written through to the chart's system (kept here as well).
    bool borderVisible() const;
    void setBorderVisible(bool visible);
    std::optional<Color> borderColor() const { return m_borderColor; }
    void setBorderColor(const std::optional<Color>& color);
    float borderThickness() const;
    void setBorderThickness(float thickness);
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
