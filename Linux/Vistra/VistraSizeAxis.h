// The chart's size axis: the data range that maps to the smallest and the
// largest marker size, both from its data source.
#pragma once

#include <memory>
#include <optional>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class GrafonSizeAxis;

namespace vistra {

class VistraSizeAxisDataSource;
struct SizeAxisAccess;

class VISTRA_EXPORT VistraSizeAxis : public VistraObject {
public:
    // Made by the chart around its core axis.
    VistraSizeAxis(const std::shared_ptr<Vistra>& chart, GrafonSizeAxis* axis3D);
    ~VistraSizeAxis() override;

    std::shared_ptr<VistraSizeAxisDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraSizeAxisDataSource>& dataSource) { m_dataSource = dataSource; }

    // 0 without a data source.
    float minSizeFromDataSource();
    float maxSizeFromDataSource();
    std::optional<double> minValueFromDataSource();
    std::optional<double> maxValueFromDataSource();

private:
    friend struct SizeAxisAccess;
    CoreRef<GrafonSizeAxis> m_axis3D;
    std::weak_ptr<VistraSizeAxisDataSource> m_dataSource;
};

} // namespace vistra
