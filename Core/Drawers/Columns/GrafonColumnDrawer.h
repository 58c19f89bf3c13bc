// The drawer of column and bar series in 2D, and the base of the cylinder
// drawers that build the 3D bodies.
//
// Every point with a state at the chart's time index becomes one flat
// rectangle (4 vertices, 6 indices) or, with the settings' cornerRadius
// above 0, a rectangle shortened at its end by r plus two quarter circles
// of radius r and the strip between them (26 vertices, 66 indices). Every
// vertex holds 31 floats: its new and its old position and colours, its
// corner code and border thickness, its picking colour and the offsets by
// which the effect moves it in pixels (see kFloatsPerVertex below), so the
// chart's transition morphs the previous chart into the new one on the
// graphics processor. Effects: 43 for plain columns, 42 (the bordered
// one) as soon as any visible series has a border thickness above 0; the
// picking effect is 46, or 47 with rounded ends.
//
// A bar is a column with X and Y exchanged: needSwap() answers true, the
// category axis is Y (SY) and the value axis X (SX), the settings are the
// chart's GrafonBarSeriesSettings, the triangles wind the other way and
// every position and offset is written with its first two coordinates
// exchanged. Inside the drawer a bar is held in column terms: "x" runs
// along the category axis, "y" along the value axis.
//
// Width. A category cell gives its columns fillRatio x the cell step
// (or, with the settings' thickness above 0, thickness resolved on the axis
// named by thicknessResolvingValueAxis; a kind naming no axis falls back to
// the cell step). Grouped columns (shouldGroupColumns, in absolute mode or
// for a forceAbsolute series) divide it by the number of series (in 3D by
// ceil(sqrt(n)) in both directions) and stand side by side; the drawn
// body is columnGroupFillRatio of its slot.
//
// Stacking goes through the chart's value cache, in series order. In
// stacked charts with rounded ends a column reaches r into the rounded end
// of the column below it: the radii of the last column per category cell
// and side are kept in four shift arrays, one per (primary or secondary
// category axis) x (positive or negative side), each sized by its own
// axis' cell count; a column outside its axis' cells leaves the shifts as
// they are.
//
// Stagger. animationType 0 moves every column at once, 1 series after
// series, 2 category after category: vertex w holds the slice of the
// transition in which the column moves, and the slice count is posted as
// the separate-point drawer's animation index count.
//
// Models hold whole columns and never more than floor(floor(2^32 / 31) /
// vertices per column) of them (GrafonModel::floatLimit lowers this in
// tests). Indices fill each model from its end, so the last column of a
// model is drawn first. Points that vanished since the last update are
// drawn once more after the rudiment index, shrinking to the baseline
// (isRudimentEnabled; never in streaming mode, which keeps no cache).
//
// A control point's highlighter learns the range of its column's indices,
// and its tooltip and label are anchored at the middle and at the top of
// the column (for bars: exchanged when attached, like every position).
//
// A model whose buffers cannot be had (a size past what a byte count
// holds, or an allocator that refuses) is left out and logged; the other
// models are built.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonPointHighlighter.h"
#include "GrafonSeparatePointDrawer.h"
#include "GrafonSeries.h"
#include "GrafonSeriesSettings.h"
#include "GrafonValueAxis.h"
#include "NGLTypes.h"

class GrafonPointState;

N_DECLARE_CLASSNAME(GrafonColumnDrawer);
N_DECLARE_CLASSNAME(GrafonBarDrawer);

class GrafonColumnDrawer
    : public NInherits<GrafonColumnDrawer, GrafonSeparatePointDrawer, GrafonColumnDrawer_className> {
public:
    // The corner radii of the column last stacked in a cell, for the
    // geometry the transition starts from (old) and ends at (new).
    struct GrafonCornerShift {
        float oldPositive = 0;
        float newPositive = 0;
        float oldNegative = 0;
        float newNegative = 0;
    };

    // Vertex layout, in floats: 0-3 new position (w: stagger index), 4-6
    // old position, 7-9 corner code u, v and border thickness, 10-13 new
    // fill, 14-17 old fill, 18-20 picking colour, 21-23 new border, 24-26
    // old border, 27-30 new offset (two floats) and old offset (two).
    static constexpr uint32_t kFloatsPerVertex = 31;
    static constexpr uint32_t kRawIndexCount = 36;
    static constexpr uint32_t kArcEntries = 38;
    // Indices of one rounded cap.
    static constexpr uint32_t kCapIndices = 60;
    static constexpr int32_t kBorderEffectKey = 42;
    static constexpr int32_t kLiteEffectKey = 43;
    static constexpr int32_t kSelectionEffectKey = 46;
    static constexpr int32_t kCornerSelectionEffectKey = 47;
    static constexpr int32_t kHighlightEffectKey = 48;

    GrafonColumnDrawer();
    ~GrafonColumnDrawer() override;

    // The render manager, then selection effect 46.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Rebuilds every model of a 2D chart from the series.
    void updateData() override;

    // ------------------------------------------------ what a subclass changes
    // 36 indices: six faces of four vertices, two triangles each; the 2D
    // body uses the first six.
    virtual const uint32_t* obtainRawIndices() const;
    virtual bool needSwap() { return false; }
    // Copies fillRatio, shouldGroupColumns, columnGroupFillRatio and
    // animationType of the chart's column settings.
    virtual void getSettings();
    // The chart's counter of column series (bar series for bars); null
    // without a chart.
    virtual NSmartPtr<GrafonSeriesCounter> getSeriesCounter();
    // y and w become the zero of the value axis (Y, or SY when sy).
    virtual void obtainZeroValue(GrafonVector& vector, bool sx, bool sy, bool sz) const;

    // ------------------------------------------------ geometry
    // The half width of one column of a series (see Width above).
    void calcColumnSize(float& size, uint64_t seriesCount, bool sx, bool sy, bool sz, bool forceAbsolute) const;
    // The half width of the space a category cell gives its columns.
    float obtainWidth(bool sx, bool sy, bool sz) const;
    // Current entry 0 and the new negative flag from the state: x along
    // the category axis, y the top and w the bottom of the stacked slice,
    // z along the depth axis in 3D.
    void obtainValues(GrafonPointState* state, bool sx, bool sy, bool sz, bool forceAbsolute, bool separateSums);
    // Hands over the radii the last column of the same cell and side left
    // and leaves these in their place.
    void obtainBottomShift(float oldRadius, float newRadius, float& oldShift, float& newShift, bool sx, bool sy,
                           GrafonPointState* state);
    // The stagger index of the column being built.
    uint64_t animationIndex(uint64_t seriesIndex, bool sx, bool sy);
    // Posts the number of stagger slices (1, the series count, or the
    // largest category + 1).
    void setAnimationIndexCount();

    GrafonValueAxis* categoryAxis(bool sx, bool sy) const;
    GrafonValueAxis* valueAxis(bool sx, bool sy) const;
    GrafonValueAxis* depthAxis(bool sz) const;

    // ------------------------------------------------ the last layout
    int32_t lastValueAxesType() const { return m_lastValueAxesType; }
    bool lastShouldGroupColumns() const { return m_lastShouldGroupColumns; }
    uint64_t maxAnimationIndex() const { return m_maxAnimationIndex; }
    const NTRawArray<float>& cornerCos() const { return m_cornerCos; }
    const NTRawArray<float>& cornerSin() const { return m_cornerSin; }

    // A highlighter a point makes after its column was built takes the
    // place the build noted for it (its body's indices and its anchors).
    void placeNewHighlighter(GrafonPoint* point, GrafonPointHighlighter* highlighter) override;

protected:
    // Appends one vertex at m_vertexCursor (see the layout above).
    void addVertex2D(const NPoint& oldFootprint, const NPoint& newFootprint, float oldHeight, float newHeight,
                     float oldOffsetX, float oldOffsetY, float newOffsetX, float newOffsetY,
                     const GrafonVector& oldFill, const GrafonVector& newFill, const GrafonVector& oldBorder,
                     const GrafonVector& newBorder, uint64_t staggerIndex, int64_t cornerCode);
    // The 22 cap vertices and 60 cap indices of a rounded end.
    void addRoundedCorners(const NPoint& oldA, const NPoint& oldB, const NPoint& newA, const NPoint& newB,
                           float oldHeight, float newHeight, float oldRadius, float newRadius,
                           const GrafonVector& oldFill, const GrafonVector& newFill, const GrafonVector& oldBorder,
                           const GrafonVector& newBorder, uint64_t staggerIndex, unsigned int floatsPerVertex);
    // Buffers of a model of that many floats and indices into m_vertices
    // and m_indices. False, with both null and a line logged, when a size
    // passes what a byte count holds or the allocator refuses.
    virtual bool allocateModelBuffers(uint64_t floatCount, uint64_t indexCount);
    // The settings of the drawer's kind, as getSettings last took them.
    GrafonColumnSeriesSettings* settings() const { return m_settings; }
    // For a control point, from the working entry 0 of both arrays: its
    // highlighter gets the range of the body's indices (model -1: the body
    // was not built) and the anchors of its tooltip, the middle of the
    // body (x, (y + w) / 2, z, 1), and of its label, the top (x, y, z, 1),
    // before and after the transition; then the tooltip and the label are
    // attached at them.
    // A control point without a highlighter makes none: the place is noted
    // for the one it may make later (placeNewHighlighter), so a build of
    // many columns makes no object per column.
    void anchorControlPoint(GrafonPoint* point, int64_t modelIndex, uint64_t firstIndex, uint64_t indexCount);
    // Forgets the places of the last build.
    void forgetPlaces();

    int32_t m_lastValueAxesType = 0;
    bool m_lastShouldGroupColumns = true;
    uint64_t m_lastTickCountX = 0;
    uint64_t m_lastTickCountSX = 0;
    uint64_t m_lastTickCountZ = 0;
    uint64_t m_lastTickCountSZ = 0;
    float* m_vertices = nullptr;
    uint32_t* m_indices = nullptr;
    uint64_t m_vertexCursor = 0;
    uint64_t m_indexCursor = 0;
    float m_lookupColor[4] = {0, 0, 0, 0};
    float m_borderThickness = 0;
    bool m_swapped = false;
    bool m_drawIn3D = false;
    float m_columnGroupFillRatio = 1;
    float m_fillRatio = 0.7f;
    bool m_shouldGroupColumns = true;
    uint64_t m_animationType = 0;
    NTRawArray<float> m_cornerCos;
    NTRawArray<float> m_cornerSin;
    NTRawArray<GrafonCornerShift> m_cornerShifts[4];
    uint64_t m_maxAnimationIndex = 0;
    NSmartPtr<GrafonColumnSeriesSettings> m_settings;

private:
    // Where a control point's column was built: the body's model (-1: not
    // built) and its first index, and entry 0 before and after the
    // transition (x, y, z, w). The body's index count is the build's
    // (m_placeIndexCount). 48 bytes: a million columns note theirs in one
    // block of that many records.
    struct ColumnPlace {
        GrafonPoint* point;
        int32_t modelIndex;
        uint32_t firstIndex;
        float was[4];
        float now[4];
    };
    static void anchorAt(GrafonPointHighlighter* highlighter, const GrafonModelAddress& address, const float* was,
                         const float* now);
    std::vector<ColumnPlace> m_places; // in build order until a lookup sorts them by point
    uint64_t m_placeIndexCount = 0;
    bool m_placesSorted = true;

    struct Build;
    void buildArcTables();
    void resetShiftArrays(int32_t axesType);
    // The smallest and largest position of the series' values along the
    // value axis (a point without state counts as 0).
    void findPositionRange(Build& build, GrafonSolidSeries* series, uint64_t timeIndex) const;
    bool beginColumn(Build& build);
    void buildColumn(Build& build, GrafonSolidSeries* series, uint64_t seriesIndex, uint64_t pointIndex,
                     GrafonPoint* point, GrafonPointState* state);
    void buildRudiment(Build& build, uint64_t seriesIndex, GrafonStructValue* entry);
    void addBody(Build& build, const NPoint* oldFoot, const NPoint* newFoot, float oldShift, float newShift,
                 float oldRadius, float newRadius, uint64_t staggerIndex);
    void finishColumn(Build& build);
    void freeBuffers();
    // The bottom and top of the value's slice on the chart's stacks.
    void stackValue(float value, int64_t cell, int64_t depthCell, bool sx, bool sy, bool sz, bool absolute,
                    bool separate, float& bottom, float& top);
    // Index of the shift array of a category cell's side.
    uint32_t shiftArray(bool sx, bool sy, bool negative) const;
};

// The 2D bar drawer: a column drawer with X and Y exchanged, the bar
// settings and the opposite winding.
class GrafonBarDrawer : public NInherits<GrafonBarDrawer, GrafonColumnDrawer, GrafonBarDrawer_className> {
public:
    // The column table with every triangle's last two indices exchanged.
    static const uint32_t* barRawIndices();

    const uint32_t* obtainRawIndices() const override { return barRawIndices(); }
    bool needSwap() override { return true; }
    // The four settings from the chart's GrafonBarSeriesSettings.
    void getSettings() override;
    NSmartPtr<GrafonSeriesCounter> getSeriesCounter() override;
    // y and w become the zero of the X axis (SX when sx).
    void obtainZeroValue(GrafonVector& vector, bool sx, bool sy, bool sz) const override;
    // Orientation 1.
    bool labelsAllowed(int32_t& orientation) override;
    // The solid drawer's attachment with the anchors' x and y exchanged.
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override;
};
