// The base of the public series. A series wraps one core series, holds the
// points its data source (held weakly) answered last, answers the chart's
// questions about its points, name and legend images, and forwards the
// properties every kind of series shares. The concrete classes
// (VistraColumnSeries, ...) make their core series; this base has no
// factory of its own. The chart sets the series' chart when it is added.
//
// Points. obtainPointsFromDataSource replaces the points with the data
// source's answer; a point made for another series is logged and left
// out, one made without a series joins this one; prevPointsCount becomes 0. extendPointsFromDataSource appends the
// extra points and keeps at most the chart's history length h of points:
// with c extra and d current points, c + d <= h keeps them all
// (prevPointsCount d); otherwise the oldest o = c + d - h go
// (prevPointsCount d - o); and when the extra points alone exceed h, only
// their last h stay (prevPointsCount 0). A series in no chart keeps every
// point. Without an answer, or without points, nothing changes. Either
// way the tooltips and labels of the points get the series' chart.
//
// fakePoint answers the series' one stand-by point for a core point that
// is none of the public points, wrapping the core point it is asked about.
//
// Scalar properties write the core series at once; object-valued ones
// keep the object given (which the getter answers) and hand its core
// object to the core series. Used on the main thread only.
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
class VistraBrushScale;
class VistraDataSmoother;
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
    // The last answers of the data source.
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<Image>& image() const { return m_image; }
    const std::optional<Image>& disabledImage() const { return m_disabledImage; }

    // ------------------------------------------------ pulled from the data source
    virtual void obtainPointsFromDataSource();
    virtual void extendPointsFromDataSource();
    std::optional<std::string> nameFromDataSource();
    std::optional<Image> imageFromDataSource();
    std::optional<Image> disabledImageFromDataSource();

    // The public point that stands for a core point not among points():
    // one object, made on first use and kept, describing the core point
    // of the latest question.
    std::shared_ptr<VistraPoint> fakePoint(GrafonPoint* point);

    // ------------------------------------------------ properties
    // The core series' flag; the chart's next layout takes a change up.
    bool isVisible() const;
    void setVisible(bool visible);
    float legendMarkerSize() const;
    void setLegendMarkerSize(float size);
    int64_t tag() const;
    void setTag(int64_t tag);
    bool hostsOnSX() const;
    void setHostsOnSX(bool hosts);
    bool hostsOnSY() const;
    void setHostsOnSY(bool hosts);
    bool hostsOnSZ() const;
    void setHostsOnSZ(bool hosts);
    bool forceAbsolute() const;
    void setForceAbsolute(bool force);
    bool isPointSelectionEnabled() const;
    void setPointSelectionEnabled(bool enabled);
    bool needsSeparateSums() const;
    void setNeedsSeparateSums(bool needs);

    std::optional<Color> nameColor() const { return m_nameColor; }
    void setNameColor(std::optional<Color> color);
    std::optional<Color> disabledNameColor() const { return m_disabledNameColor; }
    void setDisabledNameColor(std::optional<Color> color);
    std::shared_ptr<VistraBrushScale> scale() const { return m_scale; }
    void setScale(std::shared_ptr<VistraBrushScale> scale);
    std::shared_ptr<VistraDataSmoother> dataSmoother() const { return m_dataSmoother; }
    void setDataSmoother(std::shared_ptr<VistraDataSmoother> smoother);

protected:
    VistraSeries();
    // Attaches the core series the concrete class made.
    void attachSeries3D(GrafonSeries* series);

private:
    // Gives the tooltips and labels of the points the chart (null: none).
    void linkPointAttachments(const std::shared_ptr<Vistra>& chart);

    friend struct SeriesAccess;
    CoreRef<GrafonSeries> m_series3D;
    std::weak_ptr<Vistra> m_chart;
    std::weak_ptr<VistraSeriesDataSource> m_dataSource;
    std::optional<std::vector<std::shared_ptr<VistraPoint>>> m_points;
    uint64_t m_prevPointsCount = 0;
    std::shared_ptr<VistraPoint> m_fakePoint;
    std::optional<std::string> m_name;
    std::optional<Image> m_image;
    std::optional<Image> m_disabledImage;
    std::optional<Color> m_nameColor;
    std::optional<Color> m_disabledNameColor;
    std::shared_ptr<VistraBrushScale> m_scale;
    std::shared_ptr<VistraDataSmoother> m_dataSmoother;
};

} // namespace vistra
