// The chart's data statistics, gathered once per data update for the axes
// and the drawers: per value-axis kind (0 X, 1 SX, 2 Y, 3 SY, 4 Z, 5 SZ,
// 6 azimuth, 7 radius) the data's extremes and the user's overrides of
// them, the stacked totals and percent bounds of the cartesian kinds, the
// cell ranges and steps, the same extremes per time index, and the ranges
// of the points' values and marker sizes.
//
// Passes (findExtremums): 2 full (prepareData), 0 stream (streamData:
// values changed in place), 4 extend (extendData: points appended) and 8
// extend after points were dropped. The full pass, the dropped-points pass
// and a stream pass outside the chart's incremental min/max mode start
// over and scan every point; an extend pass and an incremental stream pass
// keep what was collected (so ranges only grow) and scan only the series'
// new points. The new values of an incremental stream pass replace those
// the previous pass counted in the stacked totals: from the first new
// point of any stacking series on, the totals are cleared and the stacking
// series' values there added again. An extend pass scans everything again when the point or
// time-stamp count changed (the stacked totals are laid out by those
// counts) and whenever the system stacks (totals cannot take the same
// value twice, and a series that was not extended would give its points
// again).
//
// Stacked totals (stackSums), while the cartesian system stacks (axes type
// 1 or 2): 18 planes of pointsCount x timestampsCount doubles; the sum of
// plane P, point i, time index t is element (P x points + i) x stamps + t.
// Planes 0-5 hold per cartesian kind the total of every value at that
// point position, 6-11 the total of the values 0 or above, 12-17 that of
// the negative ones. States beyond the chart's time-stamp count are
// skipped (logged once per full update): they have no cell.
//
// An axis kind without an axis (the polar kinds while the chart has no
// polar system) has no user overrides; its extremes come from the data.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonValueAxis.h"
#include "NArray.h"
#include "NNumber.h"

class Grafon;
class GrafonPointState;

N_DECLARE_CLASSNAME(GrafonDataProcessor);

// Whether a data value can be drawn: not a NaN (the application's "no
// value", passed over silently), not infinite and no larger in magnitude
// than a float holds (each of those two said once per program, as a
// warning that the value is skipped and the rest drawn).
bool grafonDataValueUsable(double value);

// A window of point indices, both ends included.
struct GrafonDataBounds {
    int64_t first = 0;
    int64_t last = 0;
};

typedef int32_t GrafonExtremumsPass;
enum : GrafonExtremumsPass {
    GrafonExtremumsPassStream = 0,
    GrafonExtremumsPassFull = 2,
    GrafonExtremumsPassExtend = 4,
    GrafonExtremumsPassExtendAfterDrop = 8,
};

class GrafonDataProcessor : public NInherits<GrafonDataProcessor, NObject, GrafonDataProcessor_className> {
public:
    static constexpr int kKindCount = 8;
    static constexpr int kCartesianKindCount = 6;
    static constexpr int kPlaneCount = 18;

    // A new processor bound to the chart (not owned).
    static NSmartPtr<GrafonDataProcessor> dataProcessor(Grafon* chart);
    GrafonDataProcessor();

    Grafon* chart() const { return m_chart; }
    // The chart drops the link when it goes.
    void setChart(Grafon* chart) { m_chart = chart; }

    // Whether the cartesian system's axes type stacks: 1 additive and 2
    // percent do; 0 and any unknown type do not.
    static bool axesTypeStacks(int32_t axesType) { return axesType == 1 || axesType == 2; }

    // ------------------------------------------------ answers
    // Kinds 0 to 7 (the sum and percent answers 0 to 5); another kind is a
    // contract violation. Numbers are null while nothing is known.
    NSmartPtr<NNumber> minForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> maxForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> stepForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NArray> ticksForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> sumMinForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> sumMaxForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> separatedSumMinForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> separatedSumMaxForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> maxPositivePercentForValueAxis(GrafonValueAxisKind kind) const;
    NSmartPtr<NNumber> maxNegativePercentForValueAxis(GrafonValueAxisKind kind) const;
    double cellMinForValueAxis(GrafonValueAxisKind kind) const;
    double cellMaxForValueAxis(GrafonValueAxisKind kind) const;
    double cellStepForValueAxis(GrafonValueAxisKind kind) const;
    double controlValuesCellStepForValueAxis(GrafonValueAxisKind kind) const;
    bool valueAxisHasData(GrafonValueAxisKind kind) const;
    // The size axis' range; 0 when unknown.
    float minForSizeAxis() const;
    float maxForSizeAxis() const;

    double dataMin(GrafonValueAxisKind kind) const;
    double dataMax(GrafonValueAxisKind kind) const;
    // Per time index (cartesian kinds; 0 beyond the collected stamps).
    double minAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const;
    double maxAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const;
    double separatedSumMinAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const;
    double separatedSumMaxAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const;
    double maxPositivePercentAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const;
    double maxNegativePercentAtIndex(GrafonValueAxisKind kind, uint64_t timeIndex) const;
    double valueMin() const { return m_valueMin; }
    double valueMax() const { return m_valueMax; }
    double markerSizeMin() const { return m_markerSizeMin; }
    double markerSizeMax() const { return m_markerSizeMax; }
    uint64_t pointsCount() const { return m_pointsCount; }
    uint64_t timestampsCount() const { return m_timestampsCount; }
    const std::vector<double>& stackSums() const { return m_stackSums; }
    // Element (plane x points + point) x stamps + time index; 0 outside.
    double stackSum(int plane, uint64_t pointIndex, uint64_t timeIndex) const;

    // ------------------------------------------------ passes
    void prepareData();
    // Each answers whether an extreme or an override changed.
    bool streamData();
    bool extendData();

    // The stacked total of the point's cell: the cell maximum of the kind
    // when `absolute` is set or the system does not stack; otherwise the
    // kind's total plane, its negative plane with `separated` and
    // `negative`, its positive plane with `separated` alone.
    double localMaxForPoint(uint64_t pointIndex, uint64_t timeIndex, GrafonValueAxisKind kind, bool separated,
                            bool negative, bool absolute) const;
    // Extremes of the visible cartesian series' values (the value
    // coordinate, then the prices) in the point windows, at the chart's
    // time index: window `b` for series on the secondary argument axis,
    // else `a`, both shifted back by the points each series dropped.
    // Without a value min and max are left as they are.
    void prepareDataInBounds(const GrafonDataBounds& a, const GrafonDataBounds& b, double& min, double& max) const;

    // ------------------------------------------------ steps
    void initCache(uint64_t length);
    // The largest point count among the visible series.
    uint64_t findPointsCount() const;
    bool assembleExtremums(bool full, bool extended);
    bool findExtremums(GrafonExtremumsPass pass);
    void obtainCommonValues(GrafonValueAxisKind kind, double value, bool controlPoint, bool calculateCells,
                            uint64_t timeIndex);
    bool calcExtremums(GrafonValueAxisKind kind);
    bool calcExtremumsPolar(GrafonValueAxisKind kind);
    // Over elements 0, stride, 2 x stride ... below count: the first sets
    // both ends, later ones widen them; none leaves them.
    static void obtainExtremums(const double* values, uint64_t count, uint64_t stride, double& min, double& max);
    // Over the same elements, skipping those whose |positive| + |negative|
    // is 0: the smallest negative share and the largest positive share,
    // in percent.
    static void obtainPercents(const double* positive, const double* negative, uint64_t count, uint64_t stride,
                               double& lower, double& upper);

private:
    GrafonValueAxis* axisForKind(GrafonValueAxisKind kind) const;
    bool systemStacks() const;
    void scanState(GrafonPointState* state, uint64_t pointIndex, uint64_t timeIndex, bool cartesian, bool stacking,
                   bool controlPoint, bool calculateCells, GrafonValueAxisKind kinds[3], bool vertical);
    // Adds the state's cartesian values (and prices) to the stacked totals.
    void stackState(GrafonPointState* state, uint64_t pointIndex, uint64_t timeIndex, GrafonValueAxisKind kinds[3],
                    bool vertical);
    void addToStack(GrafonValueAxisKind kind, double value, uint64_t pointIndex, uint64_t timeIndex);
    double* plane(int index) { return m_stackSums.data() + uint64_t(index) * m_pointsCount * m_timestampsCount; }

    Grafon* m_chart = nullptr; // not owned
    NSmartPtr<NNumber> m_min[kKindCount];
    NSmartPtr<NNumber> m_max[kKindCount];
    double m_dataMin[kKindCount] = {};
    double m_dataMax[kKindCount] = {};
    NSmartPtr<NNumber> m_step[kKindCount];
    NSmartPtr<NArray> m_ticks[kKindCount];
    NSmartPtr<NNumber> m_sumMin[kCartesianKindCount];
    NSmartPtr<NNumber> m_sumMax[kCartesianKindCount];
    double m_sumMinValue[kCartesianKindCount] = {};
    double m_sumMaxValue[kCartesianKindCount] = {};
    NSmartPtr<NNumber> m_separatedSumMin[kCartesianKindCount];
    NSmartPtr<NNumber> m_separatedSumMax[kCartesianKindCount];
    double m_separatedSumMinValue[kCartesianKindCount] = {};
    double m_separatedSumMaxValue[kCartesianKindCount] = {};
    NSmartPtr<NNumber> m_maxPositivePercent[kCartesianKindCount];
    NSmartPtr<NNumber> m_maxNegativePercent[kCartesianKindCount];
    double m_maxPositivePercentValue[kCartesianKindCount] = {};
    double m_maxNegativePercentValue[kCartesianKindCount] = {};
    double m_cellMin[kKindCount] = {};
    double m_cellMax[kKindCount] = {};
    double m_cellStep[kKindCount] = {};
    double m_controlValuesCellStep[kKindCount] = {};
    bool m_hasData[kKindCount] = {};
    double m_previousValue[kKindCount] = {};
    double m_previousControlValue[kKindCount] = {};
    bool m_dataRangeKnown[kKindCount] = {};
    bool m_cellRangeKnown[kKindCount] = {};
    std::vector<double> m_minAtIndex[kCartesianKindCount];
    std::vector<double> m_maxAtIndex[kCartesianKindCount];
    std::vector<double> m_separatedSumMinAtIndex[kCartesianKindCount];
    std::vector<double> m_separatedSumMaxAtIndex[kCartesianKindCount];
    std::vector<double> m_maxPositivePercentAtIndex[kCartesianKindCount];
    std::vector<double> m_maxNegativePercentAtIndex[kCartesianKindCount];
    std::vector<uint8_t> m_rangeKnownAtIndex[kCartesianKindCount];
    NSmartPtr<NNumber> m_minForSizeAxis;
    NSmartPtr<NNumber> m_maxForSizeAxis;
    double m_markerSizeMin = 0;
    double m_markerSizeMax = 0;
    bool m_markerSizeKnown = false;
    uint64_t m_pointsCount = 0;
    // At least 1 once a pass has counted them.
    uint64_t m_timestampsCount = 1;
    std::vector<double> m_stackSums;
    double m_valueMin = 0;
    double m_valueMax = 0;
    bool m_valueRangeKnown = false;
    // States beyond the time-stamp count were reported since the last full pass.
    bool m_reportedExcessStates = false;
};
