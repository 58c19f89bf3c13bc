// A value axis of the chart: the map between data values and positions
// along the axis in scene units (axis coordinates), which every drawer uses
// to place points.
//
// The map (main thread, from the axis fields):
// - a logarithmic axis takes the logarithm of the value first (a value not
//   above 0, or a base not above 0, logs a warning and counts as 0);
// - a linear axis maps [min, max] onto [0, length]; with the offset flag
//   the range is widened by half a step at each end (cell-centred ticks);
// - a category axis (one with labels, m_ticks), and a degenerate one (no
//   labels and a range of no width: min == max, plus no step with the
//   offset), maps the category index i to (i + 0.5 with offset) × length /
//   intervals, where intervals = max(1, tickCount - (offset ? 0 : 1));
// - an inverted axis mirrors the result: length - d.
// Cells are the stacking slots: resolveCell rounds (v - cellMin) / cellStep
// half away from zero (0 when the cell step is not above 0), and
// resolveCellStep is the length of one cell along the axis.
//
// The render side never reads the fields: each change of range or length
// ends with updateAtomicCache, which posts an immutable snapshot that the
// *Nonatomic twins read.
//
// Ranges are widened to round numbers (beautifyMinMax*), and tick labels
// are "%.2f" in the C locale whatever the process locale is.
//
// Fields are plain: the chart's layout (and tests) write them directly.
#pragma once

#include <cstdint>

#include "GrafonAxis.h"
#include "NArray.h"
#include "NNumber.h"
#include "NString.h"

class NDate;

N_DECLARE_CLASSNAME(GrafonValueAxis);
N_DECLARE_CLASSNAME(GrafonValueAxisAtomicCache);

// 0 X, 1 secondary X, 2 Y, 3 secondary Y, 4 Z, 5 secondary Z, 6 azimuth, 7 radius.
typedef int32_t GrafonValueAxisKind;

class GrafonValueAxis;

// The user's supplier of an axis: name, range, ticks, length and label text.
// Every answer may be none; the axis then falls back to its own.
class GrafonValueAxisDataSource {
public:
    virtual ~GrafonValueAxisDataSource() = default;
    virtual NSmartPtr<NString> valueAxisDataSourceNameForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceMinForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceMaxForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceStepForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NArray> valueAxisDataSourceTicksForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NArray> valueAxisDataSourceExtraTicksForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceLengthForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NString> valueAxisDataSourceDoubleToStringForAxis(GrafonValueAxis* axis, double value) = 0;
    virtual NSmartPtr<NDate> valueAxisDataSourceMinDateForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NDate> valueAxisDataSourceMaxDateForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NNumber> valueAxisDataSourceDateStepForValueAxis(GrafonValueAxis* axis) = 0;
    virtual NSmartPtr<NString> valueAxisDataSourceDateToStringForAxis(GrafonValueAxis* axis, NDate* date,
                                                                      double interval) = 0;
};

// The render side's view of an axis: never changed after it is posted.
class GrafonValueAxisAtomicCache
    : public NInherits<GrafonValueAxisAtomicCache, NObject, GrafonValueAxisAtomicCache_className> {
public:
    static NSmartPtr<GrafonValueAxisAtomicCache> atomicCache(double offset, double stepLength, double length,
                                                             bool hasTicks, double min, double max, double step,
                                                             bool isFlipped, bool isLogarithmic, double logarithmBase,
                                                             int64_t tickCount, double zoomScale, double zoomShift,
                                                             double dataMin);

    double offset = 0;
    double stepLength = 0;
    double length = 0;
    bool hasTicks = false;
    double min = 0;
    double max = 0;
    double step = 0;
    bool isFlipped = false;
    bool isLogarithmic = false;
    double logarithmBase = 10;
    int64_t tickCount = 0;
    double zoomScale = 1;
    double zoomShift = 0;
    double dataMin = 0;
};

class GrafonValueAxis : public NInherits<GrafonValueAxis, GrafonAxis, GrafonValueAxis_className> {
public:
    static NSmartPtr<GrafonValueAxis> valueAxis(Grafon* chart, GrafonValueAxisKind kind);

    double resolveCoordinate(double value) const;
    double inverseResolveCoordinate(double position) const;
    // Positions from the axis start, without logarithm or mirroring.
    double resolveDistance(double value) const;
    double inverseResolveDistance(double distance) const;
    // A span of values as a length along the axis.
    double resolveLength(double span) const;
    // The length between two ticks and of one cell.
    double resolveStep() const;
    double resolveCellStep() const;
    int64_t resolveCell(double value) const;
    // The position of the axis baseline (see m_referenceValueInZero).
    double resolveZero() const;
    static int64_t tickCountWithOffset(int64_t count, bool hasOffset);
    // The fixed size of probe markers, in pixels.
    float probeCubeSize() const { return 20; }

    // The same maps on the render side, from the last posted snapshot
    // (0 before the first one).
    double resolveCoordinateNonatomic(double value) const;
    double inverseResolveCoordinateNonatomic(double position) const;
    double resolveStepNonatomic() const;
    // Property 1 carries a new snapshot.
    bool setValueForProp(NObject* value, int key) override;
    GrafonValueAxisAtomicCache* atomicCache() const { return m_atomicCache.get(); }

    // log(value) / log(base); a value or base not above 0 logs and gives 0.
    static double calcLog(double value, double base);

    GrafonValueAxisKind kind() const { return m_kind; }
    // Kinds 0 to 5 also get their positions along the other two axes.
    void setKind(GrafonValueAxisKind kind);
    void setChart(Grafon* chart) override;

    // Data: the range from the data source, or the stored numbers (dates in
    // seconds since 1970 in date mode).
    NSmartPtr<NNumber> minFromDataSource();
    NSmartPtr<NNumber> maxFromDataSource();
    NSmartPtr<NNumber> stepFromDataSource();
    NSmartPtr<NArray> ticksFromDataSource();
    NSmartPtr<NArray> extendedTicksFromDataSource();
    // Takes the data range (none: 0) and the chart's data processor's
    // answers for the kind (category labels, cells, a fixed step; none
    // without a chart), rounds the range, counts the ticks and posts a
    // snapshot. True when the range, the step or the category labels
    // changed.
    bool updateData(NNumber* minimum, NNumber* maximum, bool percent);
    // Streaming: how far the ends move, as fractions of the axis length.
    // Category labels that arrived (the processor's labels after its
    // extend pass) are appended, keeping the chart's points-history length.
    bool extendData(NNumber* minimum, NNumber* maximum, double& shiftMin, double& shiftMax);
    // Appends category labels, keeping at most `limit` (dropped ones count in m_ticksOffset).
    void extendTicks(NArray* newTicks, unsigned long long limit);
    void updateTickCount();
    void updateAtomicCache();

    // Ranges and label text.
    void beautifyMinMax(double lo, double hi, double& newMin, double& newMax, int& count) const;
    void beautifyMinMaxLinear(double lo, double hi, double& newMin, double& newMax, int& count) const;
    void beautifyMinMaxLogarythmic(double lo, double hi, double& newMin, double& newMax, int& count) const;
    void calcBeautifulMinMaxStep(double lo, double hi);
    void calcPercentMinMaxStep(double lo, double hi);
    void calcBeautifulDateMinMaxStep(double lo, double hi);
    NSmartPtr<NString> doubleToString(double value);
    NSmartPtr<NString> doubleToString(double value, double interval);

    GrafonValueAxisDataSource* m_dataSource = nullptr; // not owned
    NSmartPtr<NNumber> m_minNumber;
    NSmartPtr<NNumber> m_maxNumber;
    NSmartPtr<NNumber> m_stepNumber;
    NSmartPtr<NDate> m_minDate;
    NSmartPtr<NDate> m_maxDate;
    NSmartPtr<NNumber> m_dateStepNumber;
    // The range (exponents on a logarithmic axis) and the tick step.
    double m_min = 0;
    double m_max = 0;
    double m_step = 0;
    double m_cellMin = 0;
    double m_cellMax = 0;
    double m_cellStep = 0;
    double m_controlValuesCellStep = 0;
    int64_t m_cellCount = 0;
    // Intervals resolveCellStep divides the length into (see tickCountWithOffset).
    int64_t m_controlCellCount = 0;
    // Category labels: when set the axis is a category axis.
    NSmartPtr<NArray> m_ticks;
    int64_t m_tickCount = 0;
    // Length of the axis in scene units.
    double m_length = 1;
    bool m_hasOffset = true;
    bool m_alwaysShowZero = false;
    bool m_shouldBeautifyMinAndMax = true;
    bool m_isPercent = false;
    bool m_isFlipped = false;
    bool m_hasDates = false;
    // A range that does not hold 0 still has its baseline at the edge
    // nearest to 0 (min, or max when every value is negative).
    bool m_referenceValueInZero = true;
    bool m_isLogarithmic = false;
    double m_logarithmBase = 10;
    int64_t m_tickTotal = 0;
    int64_t m_ticksOffset = 0;
    double m_zoomScale = 1;
    double m_zoomShift = 0;
    double m_dataMin = 0;
    double m_dataMax = 0;
    NSmartPtr<GrafonAxisTick> m_majorTicks;
    NSmartPtr<GrafonAxisTick> m_minorTicks;
    NSmartPtr<GrafonAxisTick> m_tinyTicks;
    NSmartPtr<GrafonAxisPositionCoord> m_positionX;
    NSmartPtr<GrafonAxisPositionCoord> m_positionY;
    NSmartPtr<GrafonAxisPositionCoord> m_positionZ;
    // Where the axis runs and how its labels and caption turn (angles in
    // radians); the cartesian system sets them per kind when it makes the
    // axis, the decorations read them.
    NVector m_direction{0, 0, 0, 1};
    NVector m_labelsRotation{0, 0, 0, 1};
    NVector m_labelsOffsetW{0, 0, 0, 1};
    NVector m_labelsOffsetH{0, 0, 0, 1};
    NVector m_captionRotation{0, 0, 0, 1};
    // Smallest distance between labelled ticks, in points.
    float m_minTickSpacing = 50;
    // 0 for X axes, 2 for Y axes, 1 for Z axes (the label displayer's).
    int32_t m_labelsAlignment = 0;

private:
    bool usesCategoryFormula() const;
    double valueSpan() const;

    GrafonValueAxisKind m_kind = 0;
    NSmartPtr<GrafonValueAxisAtomicCache> m_atomicCache;
};
