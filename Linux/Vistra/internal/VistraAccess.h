// The engine objects behind the public classes of this folder, for the
// library's own files: each accessor answers the wrapped object without a
// new reference (never null for a wrapper made through its factory).
#pragma once

#include "Grafon.h"
#include "GrafonAutoScrollLabel.h"
#include "GrafonCartesianSystem.h"
#include "GrafonPoint.h"
#include "GrafonPolarSystem.h"
#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonSizeAxis.h"
#include "GrafonStaticLine.h"
#include "GrafonTimeAxis.h"
#include "GrafonValueAxis.h"
#include "NWCaption.h"
#include "NWScaleLegend.h"
#include "NWScrollLegend.h"
#include "Vistra.h"
#include "VistraAutoScrollLabel.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraLegend.h"
#include "VistraPoint.h"
#include "VistraPolarSystem.h"
#include "VistraScaleLegend.h"
#include "VistraSeries.h"
#include "VistraSeriesSettings.h"
#include "VistraSizeAxis.h"
#include "VistraStaticLine.h"
#include "VistraTimeAxis.h"
#include "VistraValueAxis.h"

class VistraDataSourcePrivate;

namespace vistra {

struct VISTRA_EXPORT ChartAccess {
    static Grafon* grafon(const Vistra& chart) { return chart.m_grafon.get(); }
    static VistraDataSourcePrivate* dataSource(const Vistra& chart) { return chart.m_dataSource.get(); }
    // The public chart around a core chart that someone else made (the
    // chart view, tests).
    static std::shared_ptr<Vistra> createWithGrafon(Grafon* grafon);
    static std::shared_ptr<VistraPoint> findPoint(const Vistra& chart, GrafonPoint* point)
    {
        return chart.findPoint(point);
    }
};

struct SeriesAccess {
    static GrafonSeries* series3D(const VistraSeries& series) { return series.m_series3D.get(); }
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
};
struct CartesianSystemAccess {
    static GrafonCartesianSystem* system3D(const VistraCartesianSystem& system) { return system.m_system3D.get(); }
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
struct StaticLineAccess {
    static GrafonStaticLine* staticLine3D(const VistraStaticLine& line) { return line.m_staticLine3D.get(); }
};
struct ScaleLegendAccess {
    static NWScaleLegend* scaleLegend3D(const VistraScaleLegend& legend) { return legend.m_scaleLegend3D.get(); }
};

} // namespace vistra
