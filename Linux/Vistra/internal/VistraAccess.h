// The engine objects behind the public classes of this folder, for the
// library's own files: each accessor answers the wrapped object without a
// new reference (never null for a wrapper made through its factory).
#pragma once

#include "Grafon.h"
#include "GrafonAutoScrollLabel.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPlane.h"
#include "GrafonPoint.h"
#include "GrafonPolarSystem.h"
#include "GrafonRange.h"
#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSizeAxis.h"
#include "GrafonStaticLine.h"
#include "GrafonTimeAxis.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisMark.h"
#include "GrafonValueAxisSeriesMark.h"
#include "NWCaption.h"
#include "NWScaleLegend.h"
#include "NWScrollLegend.h"
#include "NWTooltip.h"
#include "Vistra.h"
#include "VistraAutoScrollLabel.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraLabelAccess.h"
#include "VistraLegend.h"
#include "VistraPlane.h"
#include "VistraPoint.h"
#include "VistraPolarSystem.h"
#include "VistraRange.h"
#include "VistraScaleLegend.h"
#include "VistraSeries.h"
#include "VistraSeriesSettings.h"
#include "VistraSizeAxis.h"
#include "VistraStaticLine.h"
#include "VistraTimeAxis.h"
#include "VistraValueAxis.h"
#include "VistraValueAxisMark.h"
#include "VistraValueAxisSeriesMark.h"

class VistraDataSourcePrivate;

namespace vistra {

struct VISTRA_EXPORT ChartAccess {
    static Grafon* grafon(const Vistra& chart) { return chart.m_grafon.get(); }
    static VistraDataSourcePrivate* dataSource(const Vistra& chart) { return chart.m_dataSource.get(); }
    // The public chart around a core chart that someone else made (the
    // chart view, tests).
    static std::shared_ptr<Vistra> createWithGrafon(Grafon* grafon);
    // Whether a refresh call ever asked the chart's data sources for their
    // points (updateData, rebuildSeries); extendData and streamData build
    // on points asked before.
    static bool dataAsked(const Vistra& chart) { return chart.m_dataAsked; }
    static std::shared_ptr<VistraPoint> findPoint(const Vistra& chart, GrafonPoint* point)
    {
        return chart.findPoint(point);
    }
};

struct SeriesAccess {
    static GrafonSeries* series3D(const VistraSeries& series) { return series.m_series3D.get(); }
    // Gives the series and the tooltips and labels of its points the chart
    // (null: none).
    static void joinChart(VistraSeries& series, const std::shared_ptr<Vistra>& chart)
    {
        series.setChart(chart);
        series.linkPointAttachments(chart);
    }
    // Whether the series was given a data source that is gone since (a
    // series holds its data source weakly); false when it was never given
    // one or was given none.
    static bool dataSourceGone(const VistraSeries& series)
    {
        const std::weak_ptr<VistraSeriesDataSource> none;
        return series.m_dataSource.expired()
            && (series.m_dataSource.owner_before(none) || none.owner_before(series.m_dataSource));
    }
};

struct VISTRA_EXPORT PointAccess {
    static GrafonPoint* point3D(const VistraPoint& point) { return point.m_point3D.get(); }
    // A public point around an existing core point.
    static std::shared_ptr<VistraPoint> createWithPoint3D(GrafonPoint* point);
};

struct SeriesSettingsAccess {
    static GrafonSeriesSettings* seriesSettings3D(const VistraSeriesSettings& settings)
    {
        return settings.m_seriesSettings3D.get();
    }
};

struct ValueAxisAccess {
    static GrafonValueAxis* axis3D(const VistraValueAxis& axis) { return axis.m_axis3D.get(); }
    static void tickTapped(VistraValueAxis& axis, const std::string& text, double value)
    {
        axis.tickTapped(text, value);
    }
};
struct ValueAxisMarkAccess {
    static GrafonValueAxisMark* mark3D(const VistraValueAxisMark& mark)
    {
        return LabelAccess::as<GrafonValueAxisMark>(&mark);
    }
};
struct ValueAxisSeriesMarkAccess {
    static GrafonValueAxisSeriesMark* mark3D(const VistraValueAxisSeriesMark& mark)
    {
        return LabelAccess::as<GrafonValueAxisSeriesMark>(&mark);
    }
};
struct AxisTickAccess {
    static GrafonAxisTick* tick3D(const VistraAxisTick& tick) { return tick.m_tick3D.get(); }
};
struct AxisGridAccess {
    static GrafonAxisGrid* grid3D(const VistraAxisGrid& grid) { return grid.m_grid3D.get(); }
};
struct AxisGridLinesAccess {
    static GrafonAxisGridLines* lines3D(const VistraAxisGridLines& lines) { return lines.m_lines3D.get(); }
};
struct AxisCoordsAccess {
    static GrafonAxisPositionCoord* coord3D(const VistraAxisPositionCoord& coord) { return coord.m_coord3D.get(); }
    static GrafonCartesianPlanesIntersectionCoord* coord3D(const VistraCartesianPlanesIntersectionCoord& coord)
    {
        return coord.m_coord3D.get();
    }
};
struct CartesianSystemAccess {
    static GrafonCartesianSystem* system3D(const VistraCartesianSystem& system) { return system.m_system3D.get(); }
};
struct PlaneAccess {
    static GrafonPlane* plane3D(const VistraPlane& plane) { return plane.m_plane3D.get(); }
    static GrafonAxesPlane* axesPlane3D(const VistraAxesPlane& plane) { return plane.m_plane3D.get(); }
};
struct PolarSystemAccess {
    static GrafonPolarSystem* system3D(const VistraPolarSystem& system) { return system.m_system3D.get(); }
};
struct SizeAxisAccess {
    static GrafonSizeAxis* axis3D(const VistraSizeAxis& axis) { return axis.m_axis3D.get(); }
};
struct TimeAxisAccess {
    static GrafonTimeAxis* axis3D(const VistraTimeAxis& axis) { return axis.m_axis3D.get(); }
};
struct TimeAxisTooltipAccess {
    static NWTooltip* tooltip3D(const VistraTimeAxisTooltip& tooltip) { return LabelAccess::as<NWTooltip>(&tooltip); }
};
struct LegendAccess {
    static NWScrollLegend* legend3D(const VistraLegend& legend) { return legend.m_legend3D.get(); }
};
struct CaptionAccess {
    static NWCaption* caption3D(const VistraCaption& caption)
    {
        return NQueryClass<NWCaption>(caption.m_object3D.get());
    }
};
struct AutoScrollLabelAccess {
    static GrafonAutoScrollLabel* autoScrollLabel3D(const VistraAutoScrollLabel& label)
    {
        return NQueryClass<GrafonAutoScrollLabel>(label.m_object3D.get());
    }
};
struct RangeAccess {
    static GrafonRange* range3D(const VistraRange& range) { return range.m_range3D.get(); }
};
struct StaticLineAccess {
    static GrafonStaticLine* staticLine3D(const VistraStaticLine& line) { return line.m_staticLine3D.get(); }
};
struct ScaleLegendAccess {
    static NWScaleLegend* scaleLegend3D(const VistraScaleLegend& legend)
    {
        return dynamic_cast<NWScaleLegend*>(LegendAccess::legend3D(legend));
    }
};

} // namespace vistra
