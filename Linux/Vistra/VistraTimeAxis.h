// The chart's time axis: the labels of the time steps come from its data
// source.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class GrafonTimeAxis;

namespace vistra {

class VistraTimeAxisDataSource;
struct TimeAxisAccess;

class VISTRA_EXPORT VistraTimeAxis : public VistraObject {
public:
    // Made by the chart around its core axis.
    VistraTimeAxis(const std::shared_ptr<Vistra>& chart, GrafonTimeAxis* axis3D);
    ~VistraTimeAxis() override;

    std::shared_ptr<VistraTimeAxisDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraTimeAxisDataSource>& dataSource) { m_dataSource = dataSource; }

    std::optional<std::vector<std::string>> timestampsFromDataSource();

private:
    friend struct TimeAxisAccess;
    CoreRef<GrafonTimeAxis> m_axis3D;
    std::weak_ptr<VistraTimeAxisDataSource> m_dataSource;
};

} // namespace vistra
