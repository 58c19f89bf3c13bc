// A data point of a public series: it wraps one core point, which holds the
// point's states (one, or one per time index).
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class GrafonPoint;

namespace vistra {

class Vistra;
struct PointAccess;

class VISTRA_EXPORT VistraPoint : public std::enable_shared_from_this<VistraPoint> {
public:
    // A point with one empty state.
    static std::shared_ptr<VistraPoint> create();
    virtual ~VistraPoint();
    VistraPoint(const VistraPoint&) = delete;
    VistraPoint& operator=(const VistraPoint&) = delete;

    // Gives the point's tooltip and label the chart (null: none).
    virtual void setChartOfAttachments(const std::shared_ptr<Vistra>& chart);

protected:
    VistraPoint();
    void attachPoint3D(GrafonPoint* point);

private:
    friend struct PointAccess;
    CoreRef<GrafonPoint> m_point3D;
};

} // namespace vistra
