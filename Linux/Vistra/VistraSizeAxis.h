// The chart's size axis: maps data values to marker sizes for bubble and
// scatter charts. The value range is the data source's answer, else the
// data's extremes; the size range is the data source's answer at each
// update (both 0 until the first update).
#pragma once

#include <memory>
#include <optional>

#include "VistraAxis.h"
#include "VistraCoreRef.h"

class GrafonSizeAxis;

namespace vistra {

class VistraSizeAxisDataSource;
struct SizeAxisAccess;

class VISTRA_EXPORT VistraSizeAxis : public VistraAxis {
public:
    // Made by the chart around its core axis.
    VistraSizeAxis(const std::shared_ptr<Vistra>& chart, GrafonSizeAxis* axis3D);
    ~VistraSizeAxis() override;

    std::shared_ptr<VistraSizeAxisDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraSizeAxisDataSource>& dataSource) { m_dataSource = dataSource; }

    double minValue() const;
    double maxValue() const;
    float minSize() const;
    float maxSize() const;
    // Marker sizes do not follow the zoom.
    bool shouldIgnoreZoom() const;
    void setShouldIgnoreZoom(bool ignore);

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
