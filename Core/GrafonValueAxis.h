// A value axis of the chart: the map between data values and positions
// along the axis in scene units (axis coordinates), which every drawer uses
// to place points.
//
// The map (main thread, from the axis fields):
// - a logarithmic axis takes the logarithm of the value first (a value not
//   above 0, or a base not above 0, logs a warning and counts as 0);
// - a linear axis maps [min, max] onto [0, length]; with the offset flag
//   the range is widened by half a step at each end (cell-centred ticks);
// - a category axis, and a degenerate one (no ticks, step, min and max all
//   0), maps the category index i to (i + 0.5 with offset) × length /
//   intervals, where intervals = max(1, tickCount - (offset ? 0 : 1));
// - an inverted axis mirrors the result: length - d.
// Cells are the stacking slots: resolveCell rounds (v - cellMin) / cellStep
// half away from zero (0 when the cell step is not above 0), and
// resolveCellStep is the length of one cell along the axis.
//
// Fields are plain: the chart's layout (and tests) write them directly.
#pragma once

#include <cstdint>

#include "GrafonObject.h"

N_DECLARE_CLASSNAME(GrafonValueAxis);

// 0 X, 1 secondary X, 2 Y, 3 secondary Y, 4 Z, 5 secondary Z, 6 azimuth, 7 radius.
typedef int32_t GrafonValueAxisKind;

class GrafonValueAxis : public NInherits<GrafonValueAxis, GrafonObject, GrafonValueAxis_className> {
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

    GrafonValueAxisKind kind() const { return m_kind; }
    void setKind(GrafonValueAxisKind kind) { m_kind = kind; }

    // The range (exponents on a logarithmic axis) and the tick step.
    double m_min = 0;
    double m_max = 0;
    double m_step = 0;
    // Length of the axis in scene units.
    double m_length = 1;
    bool m_hasOffset = false;
    bool m_isCategory = false;
    bool m_flipped = false;
    bool m_logarithmic = false;
    double m_logarithmBase = 10;
    // A range that does not hold 0 still has its baseline at the edge
    // nearest to 0 (min, or max when every value is negative).
    bool m_referenceValueInZero = true;
    int64_t m_tickCount = 0;
    double m_cellMin = 0;
    double m_cellStep = 0;
    // Intervals resolveCellStep divides the length into (see tickCountWithOffset).
    int64_t m_controlCellCount = 0;

private:
    bool usesCategoryFormula() const;
    double valueSpan() const;

    GrafonValueAxisKind m_kind = 0;
};
