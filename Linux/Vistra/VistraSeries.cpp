#include "VistraSeries.h"

#include "VistraAccess.h"
#include "VistraCore.h"
#include "VistraDataSource.h"

namespace vistra {

VistraSeries::VistraSeries() = default;
VistraSeries::~VistraSeries() = default;

void VistraSeries::attachSeries3D(GrafonSeries* series) { assignCore(m_series3D, series); }

void VistraSeries::setChart(const std::shared_ptr<Vistra>& chart) { m_chart = chart; }

void VistraSeries::obtainPointsFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    if (!source) {
        m_points.reset();
        m_prevPointsCount = 0;
        return;
    }
    m_points = source->seriesDataSourcePointsForSeries(*this);
    m_prevPointsCount = m_points ? m_points->size() : 0;
    std::shared_ptr<Vistra> chart = m_chart.lock();
    if (m_points)
        for (const std::shared_ptr<VistraPoint>& point : *m_points)
            if (point)
                point->setChartOfAttachments(chart);
}

void VistraSeries::extendPointsFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    uint64_t before = m_points ? m_points->size() : 0;
    m_prevPointsCount = before;
    if (!source)
        return;
    std::optional<VistraPointList> extra = source->seriesDataSourceExtraPointsForSeries(*this);
    if (!extra || extra->empty())
        return;
    if (!m_points)
        m_points.emplace();
    std::shared_ptr<Vistra> chart = m_chart.lock();
    for (const std::shared_ptr<VistraPoint>& point : *extra) {
        if (point)
            point->setChartOfAttachments(chart);
        m_points->push_back(point);
    }
    // Keep the newest points of the chart's history length (times the core
    // series' multiplier, as the core keeps them).
    if (chart) {
        GrafonSeries* series3D = m_series3D.get();
        uint64_t multiplier = series3D ? std::max<uint64_t>(series3D->pointsHistoryMultiplier(), 1) : 1;
        uint64_t limit = chart->pointsHistoryLength() * multiplier;
        if (limit > 0 && m_points->size() > limit) {
            uint64_t dropped = m_points->size() - limit;
            m_points->erase(m_points->begin(), m_points->begin() + int64_t(dropped));
            m_prevPointsCount = before > dropped ? before - dropped : 0;
        }
    }
}

std::optional<std::string> VistraSeries::nameFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    return source ? source->seriesDataSourceNameForSeries(*this) : std::nullopt;
}

std::optional<Image> VistraSeries::imageFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    return source ? source->seriesDataSourceImageForSeries(*this) : std::nullopt;
}

std::optional<Image> VistraSeries::disabledImageFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    return source ? source->seriesDataSourceDisabledImageForSeries(*this) : std::nullopt;
}

std::shared_ptr<VistraPoint> VistraSeries::fakePoint(GrafonPoint* point)
{
    if (!m_fakePoint || PointAccess::point3D(*m_fakePoint) != point)
        m_fakePoint = PointAccess::createWithPoint3D(point);
    return m_fakePoint;
}

} // namespace vistra
