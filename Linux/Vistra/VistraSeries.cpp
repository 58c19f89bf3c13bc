/*
 * Pulls a series' points, name and legend images from its data source and passes property values
 * on to the attached core series. The source is held weakly, so each pull locks it first and
 * treats a vanished one as giving no answer. A full pull resets m_prevPointsCount, while an
 * extension that gets an answer sets it to the number of old points still at the front of
 * m_points. attachSeries3D must run before a property can reach the core; until then scalar
 * getters answer a fallback and scalar setters do nothing.
 */
#include "VistraSeries.h"

#include "Grafon.h"
#include "GrafonDataSmoother.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NWBrushScale.h"
#include "Vistra.h"
#include "VistraAccess.h"
#include "VistraCore.h"
#include "VistraDataSource.h"
#include "VistraMirrors.h"
#include "VistraPoint.h"
#include "VistraSeriesInternals.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

VistraSeries::VistraSeries() = default;

VistraSeries::~VistraSeries() = default;

void VistraSeries::attachSeries3D(GrafonSeries* series) { assignCore(m_series3D, series); }

void VistraSeries::setChart(const std::shared_ptr<Vistra>& chart) { m_chart = chart; }

// A null chart unlinks the attachments. Null entries in the list are skipped.
void VistraSeries::linkPointAttachments(const std::shared_ptr<Vistra>& chart)
{
    if (!m_points)
        return;
    for (const std::shared_ptr<VistraPoint>& point : *m_points)
        if (point)
            point->setChartOfAttachments(chart);
}

// The series must be owned by a std::shared_ptr when the source gives an answer, since
// shared_from_this throws otherwise.
void VistraSeries::obtainPointsFromDataSource()
{
    // Asked first: an answer that throws leaves the points as they were.
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    std::optional<VistraPointList> answer = source ? source->seriesDataSourcePointsForSeries(*this) : std::nullopt;
    // Unlink the old points while the list still reaches them; the application may hold on to them
    // after they are replaced.
    linkPointAttachments(nullptr);
    m_points = std::move(answer);
    if (m_points) {
        // A point of another series would be drawn here with that series'
        // settings; application data must not stop the library, so it is
        // reported and left out.
        // A point made without a series joins this one.
        std::shared_ptr<VistraSeries> self = shared_from_this();
        // Null entries stay in the list; only points of another series are dropped.
        std::erase_if(*m_points, [&self](const std::shared_ptr<VistraPoint>& point) {
            if (!point)
                return false;
            // Read before setSeries, so the second test still sees that the point came without a
            // series.
            std::shared_ptr<VistraSeries> series = point->series();
            if (!series)
                point->setSeries(self);
            if (!series || series == self)
                return false;
            internal::log("Vistrane fatal error: chart point is set to series it does not belong to.");
            return true;
        });
    }
    // Linked after the filtering, so points left out are not given this chart.
    linkPointAttachments(chart());
    m_prevPointsCount = 0;
}

void VistraSeries::extendPointsFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    std::optional<VistraPointList> extra = source ? source->seriesDataSourceExtraPointsForSeries(*this) : std::nullopt;
    if (extra && m_points) {
        GrafonSeries* series3D = m_series3D.get();
        Grafon* chart3D = series3D ? series3D->chart() : nullptr;
        const uint64_t c = extra->size();
        const uint64_t d = m_points->size();
        // A negative length, also used when there is no chart, means no limit and becomes the
        // largest uint64_t below.
        const int64_t length = chart3D ? chart3D->pointsHistoryLength() : -1;
        const uint64_t h = length < 0 ? UINT64_MAX : uint64_t(length);
        // The order of the tests matters: c <= h keeps the unsigned h - c from wrapping below
        // zero.
        if (c <= h && d <= h - c) {
            m_prevPointsCount = d;
            m_points->insert(m_points->end(), extra->begin(), extra->end());
        } else if (c <= h) {
            // With h = 10, d = 8 and c = 5 the overflow is 3: the three oldest points go,
            // prevPointsCount becomes 5 and the list ends with 10 points. As c <= h here, the
            // overflow is at most d and the erase stays within the list.
            const uint64_t overflow = c + d - h;
            m_points->erase(m_points->begin(), m_points->begin() + overflow);
            m_prevPointsCount = d - overflow;
            m_points->insert(m_points->end(), extra->begin(), extra->end());
        } else {
            m_points->clear();
            m_prevPointsCount = 0;
            // With h = 3 and c = 5 the last three extra points remain. Since h is below c here,
            // the start stays within extra.
            m_points->insert(m_points->end(), extra->end() - h, extra->end());
        }
    }
    linkPointAttachments(chart());
}

std::optional<std::string> VistraSeries::nameFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    // A missing source or an empty answer clears the stored name instead of keeping the last one;
    // the two image pulls do the same.
    m_name = source ? source->seriesDataSourceNameForSeries(*this) : std::nullopt;
    return m_name;
}

std::optional<Image> VistraSeries::imageFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    m_image = source ? source->seriesDataSourceImageForSeries(*this) : std::nullopt;
    return m_image;
}

std::optional<Image> VistraSeries::disabledImageFromDataSource()
{
    std::shared_ptr<VistraSeriesDataSource> source = m_dataSource.lock();
    m_disabledImage = source ? source->seriesDataSourceDisabledImageForSeries(*this) : std::nullopt;
    return m_disabledImage;
}

// Callers share one object, so a point kept from an earlier call describes the newer core point
// after the next call.
std::shared_ptr<VistraPoint> VistraSeries::fakePoint(GrafonPoint* point3D)
{
    // One object for the life of the series, but it always describes the
    // core point asked about, so a later unmatched selection does not
    // report the data of an earlier one.
    if (!m_fakePoint) {
        m_fakePoint = PointAccess::createWithPoint3D(point3D);
        m_fakePoint->setSeries(shared_from_this());
    } else {
        m_fakePoint->setPoint3DWrappingStates(point3D);
    }
    return m_fakePoint;
}

// Declares a local named series and leaves the method when there is no core series. It can
// therefore stand only once in a scope, and anything that must happen regardless goes before it.
// Void setters pass an empty fallback.
#define VISTRA_SERIES_OR(fallback)           \
    GrafonSeries* series = m_series3D.get(); \
    if (!series)                             \
    return fallback

bool VistraSeries::isVisible() const
{
    VISTRA_SERIES_OR(false);
    return series->visible();
}

void VistraSeries::setVisible(bool visible)
{
    VISTRA_SERIES_OR();
    series->setVisible(visible);
}

float VistraSeries::legendMarkerSize() const
{
    VISTRA_SERIES_OR(0);
    return series->legendMarkerSize;
}

void VistraSeries::setLegendMarkerSize(float size)
{
    // A refused size returns before the core is touched, so the earlier size stays.
    if (!internal::acceptedSetting(size))
        return;
    VISTRA_SERIES_OR();
    series->legendMarkerSize = size;
}

int64_t VistraSeries::tag() const
{
    VISTRA_SERIES_OR(0);
    return series->tag;
}

void VistraSeries::setTag(int64_t tag)
{
    VISTRA_SERIES_OR();
    series->tag = tag;
}

bool VistraSeries::hostsOnSX() const
{
    VISTRA_SERIES_OR(false);
    return series->hostsOnSX;
}

void VistraSeries::setHostsOnSX(bool hosts)
{
    VISTRA_SERIES_OR();
    series->hostsOnSX = hosts;
}

bool VistraSeries::hostsOnSY() const
{
    VISTRA_SERIES_OR(false);
    return series->hostsOnSY;
}

void VistraSeries::setHostsOnSY(bool hosts)
{
    VISTRA_SERIES_OR();
    series->hostsOnSY = hosts;
}

bool VistraSeries::hostsOnSZ() const
{
    VISTRA_SERIES_OR(false);
    return series->hostsOnSZ;
}

void VistraSeries::setHostsOnSZ(bool hosts)
{
    VISTRA_SERIES_OR();
    series->hostsOnSZ = hosts;
}

bool VistraSeries::forceAbsolute() const
{
    VISTRA_SERIES_OR(false);
    return series->forceAbsolute;
}

void VistraSeries::setForceAbsolute(bool force)
{
    VISTRA_SERIES_OR();
    series->forceAbsolute = force;
}

bool VistraSeries::isPointSelectionEnabled() const
{
    VISTRA_SERIES_OR(false);
    return series->pointSelectionEnabled;
}

void VistraSeries::setPointSelectionEnabled(bool enabled)
{
    VISTRA_SERIES_OR();
    series->pointSelectionEnabled = enabled;
}

bool VistraSeries::needsSeparateSums() const
{
    VISTRA_SERIES_OR(false);
    return series->needsSeparateSums;
}

void VistraSeries::setNeedsSeparateSums(bool needs)
{
    VISTRA_SERIES_OR();
    series->needsSeparateSums = needs;
}

void VistraSeries::setNameColor(std::optional<Color> color)
{
    // Stored before the macro, which may return, so the getter answers this colour even without a
    // core series.
    m_nameColor = color;
    VISTRA_SERIES_OR();
    series->setNameColor(VistraTypesConverter::convertColor(color));
}

void VistraSeries::setDisabledNameColor(std::optional<Color> color)
{
    m_disabledNameColor = color;
    VISTRA_SERIES_OR();
    series->setDisabledNameColor(VistraTypesConverter::convertColor(color));
}

void VistraSeries::setScale(std::shared_ptr<VistraBrushScale> scale)
{
    m_scale = std::move(scale);
    VISTRA_SERIES_OR();
    // Converts m_scale, because the parameter has been moved from.
    series->setScale(internal::scale3D(m_scale));
}

void VistraSeries::setDataSmoother(std::shared_ptr<VistraDataSmoother> smoother)
{
    m_dataSmoother = std::move(smoother);
    VISTRA_SERIES_OR();
    series->setDataSmoother(internal::smoother3D(m_dataSmoother));
}

} // namespace vistra
