// The chart's polar coordinate system and its azimuth and radius axes,
// made by the chart at creation.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"
#include "VistraValueAxis.h"

class GrafonPolarSystem;

namespace vistra {

struct PolarSystemAccess;

class VISTRA_EXPORT VistraPolarSystem : public VistraObject {
public:
    // Made by the chart around its core system; makes the axes' wrappers.
    VistraPolarSystem(const std::shared_ptr<Vistra>& chart, GrafonPolarSystem* system3D);
    ~VistraPolarSystem() override;

    std::shared_ptr<VistraValueAxis> azimuthAxis() const { return m_azimuthAxis; }
    std::shared_ptr<VistraValueAxis> radiusAxis() const { return m_radiusAxis; }

private:
    friend struct PolarSystemAccess;
    CoreRef<GrafonPolarSystem> m_system3D;
    std::shared_ptr<VistraValueAxis> m_azimuthAxis;
    std::shared_ptr<VistraValueAxis> m_radiusAxis;
};

} // namespace vistra
