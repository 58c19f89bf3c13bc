#include "VistraPoint.h"

#include "VistraAccess.h"
#include "VistraCore.h"

namespace vistra {

VistraPoint::VistraPoint() = default;
VistraPoint::~VistraPoint() = default;

std::shared_ptr<VistraPoint> VistraPoint::create()
{
    std::shared_ptr<VistraPoint> point(new VistraPoint());
    point->attachPoint3D(GrafonPoint::pointWithState(GrafonPointState::pointState()));
    return point;
}

std::shared_ptr<VistraPoint> PointAccess::createWithPoint3D(GrafonPoint* point3D)
{
    std::shared_ptr<VistraPoint> point(new VistraPoint());
    point->attachPoint3D(point3D);
    return point;
}

void VistraPoint::attachPoint3D(GrafonPoint* point) { assignCore(m_point3D, point); }

void VistraPoint::setChartOfAttachments(const std::shared_ptr<Vistra>&) {}

} // namespace vistra
