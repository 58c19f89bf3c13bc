// Series: what a drawer draws.
//
// GrafonSeries: the points (GrafonPoints, in order), the brush scale, the
// hosting flags (which of the secondary X, Y and Z axes the series is
// placed on), the stacking flags, the point-selection switch and a tag
// for the caller. Its drawer link is set by GrafonDrawer::addSeries and
// cleared by removeSeries; a series chooses its drawer in chooseDrawer
// (the base chooses none).
//
// The data comes from a GrafonSeriesDataSource (not owned): updateData
// reloads the points, the legend name and images; extendData appends the
// source's extra points and keeps the newest pointsHistoryMultiplier x the
// chart's history length of them, dropping the oldest (which sets the
// chart's pointsDropped and counts them in indexOffset; firstNewPointIndex
// is where the appended points begin). Without a data source both do
// nothing.
//
// With a data smoother, updateData hands it the chart's frame and the
// smoother dimensions and keeps its output: the grid form (the chart's
// streaming mode keeping the grid) for a series that smooths grids, else
// the line form (closed for cyclic smoothing), both given the time axis'
// number of timestamps. extendData smooths the extra points by the line
// form and keeps the smoother's multiplier of the history. A series that
// requires deferred smoothing gets its points unsmoothed (multiplier 1).
// streamData lets a grid-smoothing series' smoother rewrite the
// intermediate points after the points of its kept grid changed in place. image/disabledImage answer the source's images or draw one:
// a square of legendMarkerSize x the content scale pixels, none when that
// side is below 1 or above 100.
//
// GrafonSolidSeries: adds the fill and border brushes and the border
// thickness; its legend image is a square filled with the brush (at
// opacity 0.3 when disabled; the brush's own opacity is restored).
//
// GrafonHosting: the hosting flags as handed to the render side
// (property 1 of the series).
//
// GrafonSeriesCounter: per chart and series class, the number of visible
// series (filled by the chart's update) and a running index that drawers
// advance per drawn series.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GrafonObject.h"

class GrafonDataSmoother;
class GrafonDrawer;
class GrafonPoint;
class GrafonSeries;
class NArray;
class NBitmap;
class NBitmapCanvas;
class NColor;
class NMutableArray;
class NString;
class NWBrush;
class NWBrushScale;

N_DECLARE_CLASSNAME(GrafonSeries);
N_DECLARE_CLASSNAME(GrafonHosting);
N_DECLARE_CLASSNAME(GrafonSolidSeries);
N_DECLARE_CLASSNAME(GrafonSeriesCounter);

// Where a series reads its data. Each answer is handed over; null for
// none.
class GrafonSeriesDataSource {
public:
    virtual ~GrafonSeriesDataSource() = default;
    // Every point of the series (GrafonPoints).
    virtual NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries* series) = 0;
    virtual NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries* series) = 0;
    virtual NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries* series) = 0;
    virtual NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries* series) = 0;
    // Points to append (GrafonPoints).
    virtual NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries* series) = 0;
};

class GrafonHosting : public NInherits<GrafonHosting, NObject, GrafonHosting_className> {
public:
    static NSmartPtr<GrafonHosting> hosting(bool sx, bool sy, bool sz);

    bool hostsOnSX = false;
    bool hostsOnSY = false;
    bool hostsOnSZ = false;
};

class GrafonSeries : public NInherits<GrafonSeries, GrafonObject, GrafonSeries_className> {
public:
    GrafonSeries();
    ~GrafonSeries() override;

    GrafonSeriesDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(GrafonSeriesDataSource* dataSource) { m_dataSource = dataSource; }
    void* userObject() const { return m_userObject; }
    void setUserObject(void* object) { m_userObject = object; }

    void updateData();
    void updateDataInternal();
    void extendData();
    void streamData();

    uint64_t firstNewPointIndex() const { return m_firstNewPointIndex; }
    uint64_t indexOffset() const { return m_indexOffset; }
    uint64_t pointsHistoryMultiplier() const { return m_pointsHistoryMultiplier; }

    NString* name() const { return m_name; }
    NColor* nameColor() const { return m_nameColor; }
    void setNameColor(NColor* color);
    NColor* disabledNameColor() const { return m_disabledNameColor; }
    void setDisabledNameColor(NColor* color);
    GrafonHosting* hosting() const { return m_hosting; }
    // Key 1: the hosting (null clears). Every key answers true.
    bool setValueForProp(NObject* value, int key) override;

    // The source's legend image, else one drawn.
    virtual NSmartPtr<NBitmap> image(float timeIndex);
    virtual NSmartPtr<NBitmap> disabledImage(float timeIndex);
    // A drawn legend image; null when the side is out of 1..100 pixels.
    NSmartPtr<NBitmap> getImage(float timeIndex, bool disabled);
    // Draws the legend image of `side` x `side` pixels; the base draws nothing.
    virtual void drawImage(NBitmapCanvas* canvas, float side, float timeIndex, bool disabled);

    // What the chart and its data statistics ask of a series. Hosted on
    // the cartesian system: the values feed its axes' ranges, stacking
    // sums and caches (radar, tree, tree map, sankey, map and touch-area
    // series are not). Vertical: low, open, close and high run along Y,
    // else along X. Cells: the values measure the axes' cells (not for
    // the series above but the radar; line, step and bubble series follow
    // the line rule of GrafonSeriesFamily.h).
    // Deferred smoothing: the drawer smooths the points after stacking.
    virtual bool hostsOnCartesianSystem() { return true; }
    virtual bool isVerticalDimension() { return true; }
    virtual bool shouldCalculateCells() { return true; }
    virtual bool requiresDeferredSmoothing() { return false; }
    // Percent stacking: adds y of every state at the time index to the
    // chart's absolute sum of its cell (x on X or SX, z on Z or SZ).
    virtual void assembleAbsSums(uint64_t timeIndex);

    float legendMarkerSize = 20;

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

    GrafonDataSmoother* dataSmoother() const { return m_dataSmoother; }
    void setDataSmoother(GrafonDataSmoother* smoother);

    // Said by a drawer that draws the series with nothing to be seen (no
    // colour, brush, scale or marker of its kind set, or data of which it
    // can draw nothing, such as a line of one point): a warning naming the
    // kind and what it needs, each such warning once in the life of the
    // series.
    void noteUnseen(const char* kind, const char* needs);
    // Logs a warning about the series' data or settings once in the life
    // of the series: a message said before is not said again, however
    // often the drawer meets its cause.
    void noteOnce(const std::string& message);
    // Handed to the smoother's line form (the radar series sets it).
    bool cyclicSmoothing = false;
    // Smooth by the smoother's grid forms (surface and heatmap series).
    bool smoothsGrid = false;
    // Abscissa, grid and value keys given to the smoother before smoothing.
    uint32_t smootherDimensions[3] = {1, 4, 2};

    bool hostsOnSX = false;
    bool hostsOnSY = false;
    bool hostsOnSZ = false;
    bool forceAbsolute = false;
    bool needsSeparateSums = true;
    bool pointSelectionEnabled = true;
    int64_t tag = 0;

private:
    // Sets this series as the series of the points from `first` on.
    void attachPoints(uint64_t first = 0);
    // The time axis' number of timestamps; 0 without a chart.
    uint64_t timestampCount() const;
    // The points as a mutable array the smoother may answer with.
    static NSmartPtr<NMutableArray> mutablePoints(NArray* points);

    // The warnings noteOnce has said.
    std::vector<std::string> m_noted;
    GrafonDrawer* m_drawer = nullptr;               // not owned
    GrafonSeriesDataSource* m_dataSource = nullptr; // not owned
    void* m_userObject = nullptr;                   // not owned
    uint64_t m_firstNewPointIndex = 0;
    uint64_t m_indexOffset = 0;
    uint64_t m_pointsHistoryMultiplier = 1;
    NSmartPtr<NMutableArray> m_points;
    NSmartPtr<NString> m_name;
    NSmartPtr<NColor> m_nameColor;
    NSmartPtr<NColor> m_disabledNameColor;
    NSmartPtr<NBitmap> m_image;
    NSmartPtr<NBitmap> m_disabledImage;
    NSmartPtr<GrafonHosting> m_hosting;
    NSmartPtr<NWBrushScale> m_scale;
    NSmartPtr<GrafonDataSmoother> m_dataSmoother;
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

    void drawImage(NBitmapCanvas* canvas, float side, float timeIndex, bool disabled) override;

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
