// The chart's cartesian coordinate system and its six value axes, made by
// the chart at creation.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"
#include "VistraValueAxis.h"

class GrafonCartesianSystem;

namespace vistra {

struct CartesianSystemAccess;

class VISTRA_EXPORT VistraCartesianSystem : public VistraObject {
public:
    // Made by the chart around its core system; makes the axes' wrappers.
    VistraCartesianSystem(const std::shared_ptr<Vistra>& chart, GrafonCartesianSystem* system3D);
    ~VistraCartesianSystem() override;

    std::shared_ptr<VistraValueAxis> xAxis() const { return m_axes[VistraValueAxisKindX]; }
    std::shared_ptr<VistraValueAxis> sxAxis() const { return m_axes[VistraValueAxisKindSX]; }
    std::shared_ptr<VistraValueAxis> yAxis() const { return m_axes[VistraValueAxisKindY]; }
    std::shared_ptr<VistraValueAxis> syAxis() const { return m_axes[VistraValueAxisKindSY]; }
    std::shared_ptr<VistraValueAxis> zAxis() const { return m_axes[VistraValueAxisKindZ]; }
    std::shared_ptr<VistraValueAxis> szAxis() const { return m_axes[VistraValueAxisKindSZ]; }

private:
    friend struct CartesianSystemAccess;
    CoreRef<GrafonCartesianSystem> m_system3D;
    std::shared_ptr<VistraValueAxis> m_axes[6];
};

} // namespace vistra
