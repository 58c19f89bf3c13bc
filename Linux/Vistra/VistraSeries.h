// The base of the public series. A series wraps one core series and pulls
// its points, name and legend images from its data source (held weakly)
// when its chart refreshes.
//
// The concrete series classes (VistraColumnSeries, ...) make their core
// series in create(); this base has no factory of its own.
//
// Points: points() is what the data source answered last (updateData), or
// that with the extra points appended (extendData), the oldest dropped
// beyond the chart's history length. prevPointsCount() tells how many of
// them were there before the last extension.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class GrafonPoint;
class GrafonSeries;

namespace vistra {

class Vistra;
class VistraPoint;
class VistraSeriesDataSource;
struct SeriesAccess;

class VISTRA_EXPORT VistraSeries : public std::enable_shared_from_this<VistraSeries> {
public:
    virtual ~VistraSeries();
    VistraSeries(const VistraSeries&) = delete;
    VistraSeries& operator=(const VistraSeries&) = delete;

    std::shared_ptr<Vistra> chart() const { return m_chart.lock(); }
    virtual void setChart(const std::shared_ptr<Vistra>& chart);

    std::shared_ptr<VistraSeriesDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraSeriesDataSource>& dataSource) { m_dataSource = dataSource; }

    const std::optional<std::vector<std::shared_ptr<VistraPoint>>>& points() const { return m_points; }
    uint64_t prevPointsCount() const { return m_prevPointsCount; }
    void setPrevPointsCount(uint64_t count) { m_prevPointsCount = count; }

    // ------------------------------------------------ pulled from the data source
    // Asks the data source for the points and keeps them (none without a
    // data source), giving their tooltips and labels the chart.
    virtual void obtainPointsFromDataSource();
    // Appends the data source's extra points and drops the oldest beyond
    // the chart's history length; prevPointsCount becomes the number of
    // points kept from before.
    virtual void extendPointsFromDataSource();
    std::optional<std::string> nameFromDataSource();
    std::optional<Image> imageFromDataSource();
    std::optional<Image> disabledImageFromDataSource();

    // The public point that stands for a core point not among points():
    // made on first use and kept, re-aimed at each such core point.
    std::shared_ptr<VistraPoint> fakePoint(GrafonPoint* point);

protected:
    VistraSeries();
    // Attaches the core series the concrete class made.
    void attachSeries3D(GrafonSeries* series);

private:
    friend struct SeriesAccess;
    CoreRef<GrafonSeries> m_series3D;
    std::weak_ptr<Vistra> m_chart;
    std::weak_ptr<VistraSeriesDataSource> m_dataSource;
    std::optional<std::vector<std::shared_ptr<VistraPoint>>> m_points;
    uint64_t m_prevPointsCount = 0;
    std::shared_ptr<VistraPoint> m_fakePoint;
};

} // namespace vistra
