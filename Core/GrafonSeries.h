// Series: what a drawer draws.
//
// GrafonSeries: the points (GrafonPoints, in order), the brush scale, the
// hosting flags (which of the secondary X, Y and Z axes the series is
// placed on), the stacking flags, the point-selection switch and a tag
// for the caller. Its drawer link is set by GrafonDrawer::addSeries and
// cleared by removeSeries; a series chooses its drawer in chooseDrawer
// (the base chooses none).
//
// GrafonSolidSeries: adds the fill and border brushes and the border
// thickness.
//
// GrafonSeriesCounter: per chart and series class, the number of visible
// series (filled by the chart's update) and a running index that drawers
// advance per drawn series.
#pragma once

#include <cstdint>

#include "GrafonObject.h"

class GrafonDrawer;
class GrafonPoint;
class NArray;
class NMutableArray;
class NWBrush;
class NWBrushScale;

N_DECLARE_CLASSNAME(GrafonSeries);
N_DECLARE_CLASSNAME(GrafonSolidSeries);
N_DECLARE_CLASSNAME(GrafonSeriesCounter);

class GrafonSeries : public NInherits<GrafonSeries, GrafonObject, GrafonSeries_className> {
public:
    GrafonSeries();
    ~GrafonSeries() override;

    // Takes a drawer of the chart and adds itself to it; the base takes none.
    virtual void chooseDrawer() {}

    GrafonDrawer* drawer() const { return m_drawer; }
    void setDrawer(GrafonDrawer* drawer) { m_drawer = drawer; }

    NMutableArray* points() const { return m_points; }
    // Appends the point and makes this series its series.
    void addPoint(GrafonPoint* point);
    // Replaces the points with the elements of the array (GrafonPoints).
    void setPoints(NArray* points);

    NWBrushScale* scale() const { return m_scale; }
    void setScale(NWBrushScale* scale);

    bool hostsOnSX = false;
    bool hostsOnSY = false;
    bool hostsOnSZ = false;
    bool forceAbsolute = false;
    bool needsSeparateSums = false;
    bool pointSelectionEnabled = true;
    int64_t tag = 0;

private:
    GrafonDrawer* m_drawer = nullptr; // not owned
    NSmartPtr<NMutableArray> m_points;
    NSmartPtr<NWBrushScale> m_scale;
};

class GrafonSolidSeries : public NInherits<GrafonSolidSeries, GrafonSeries, GrafonSolidSeries_className> {
public:
    ~GrafonSolidSeries() override;

    NWBrush* brush() const { return m_brush; }
    void setBrush(NWBrush* brush);
    NWBrush* borderBrush() const { return m_borderBrush; }
    void setBorderBrush(NWBrush* brush);
    float borderThickness() const { return m_borderThickness; }
    void setBorderThickness(float thickness) { m_borderThickness = thickness; }

private:
    NSmartPtr<NWBrush> m_brush;
    NSmartPtr<NWBrush> m_borderBrush;
    float m_borderThickness = 0;
};

class GrafonSeriesCounter : public NInherits<GrafonSeriesCounter, NObject, GrafonSeriesCounter_className> {
public:
    static NSmartPtr<GrafonSeriesCounter> seriesCounter();

    // Visible series of the class.
    uint64_t count = 0;
    // The series the drawers have reached.
    uint64_t index = 0;
};
