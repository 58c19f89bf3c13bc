// Data smoothers: a series hands its points to its smoother, which returns
// a longer array with intermediate points on a smooth curve between them
// (line-like series) or a finer grid on a smooth surface (grid series).
// The given points are never changed; intermediate points (never control
// points) carry copies of the given points' states (GrafonPointState::copy:
// the class, flags, values, prices, segment indices and brush), with only
// the abscissa and the value rewritten.
//
// GrafonDataSmootherPolynomial holds the shared machinery: a polyline per
// time index, extension segment by segment, grid detection (at most 16
// cells per point and one point per cell, else the data is no grid) and
// Coons patches for grid cells. The concrete smoothers supply the function
// that turns a polyline into curve segments: TBezier (no overshoot),
// SBezier (twice continuously differentiable), natural cubic spline
// (strictly monotone abscissae) and Lagrange (one polynomial over at most
// 100 points, no grid support).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "NGeometry.h"
#include "NInherits.h"

class NArray;
class NMutableArray;
class GrafonPoint;
class GrafonPointState;

// Point-state components by key: 1 and 128 x, 2 and 512 y, 4 z, 256 value.
typedef uint32_t GrafonValues;

// The component of a state for a key; 0 when the state lacks the key.
double GrafonPointState_valueForKey(GrafonPointState* state, GrafonValues key);
// The state's own setValueForKey: the component for a key and the key's flag.
void GrafonPointState_setValueForKey(GrafonPointState* state, double value, GrafonValues key);
// The state's own copy().
NSmartPtr<GrafonPointState> GrafonPointState_copy(GrafonPointState* state);

struct GrafonPolyPoint2D {
    double x;
    double y;
};

// A cubic Bezier piece: P0 and P3 are the points it joins.
struct GrafonBezierSegment {
    GrafonPolyPoint2D p[4];
    // Not by abscissa: the curve at parameter f. By abscissa: the curve's
    // point at abscissa x0 + f (x3 - x0).
    void calc(double f, GrafonPolyPoint2D* out, bool byAbscissa) const;
};

// y(x) = a + b h + c h^2 + d h^3, h = x - x0, for x from x0 to x1.
struct GrafonSplineSegment {
    double x0, x1, a, b, c, d;
    void calc(double f, GrafonPolyPoint2D* out, bool byAbscissa) const;
};

N_DECLARE_CLASSNAME(GrafonDataSmoother);
N_DECLARE_CLASSNAME(GrafonDataSmootherPolynomial);
N_DECLARE_CLASSNAME(GrafonDataSmootherTBezier);
N_DECLARE_CLASSNAME(GrafonDataSmootherSBezier);
N_DECLARE_CLASSNAME(GrafonDataSmootherSpline);
N_DECLARE_CLASSNAME(GrafonDataSmootherLagrange);

class GrafonDataSmoother : public NInherits<GrafonDataSmoother, NObject, GrafonDataSmoother_className> {
public:
    // Null gives null; one point or none, or nothing smoothed, gives the
    // input array itself.
    virtual NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                             uint64_t timestampCount) = 0;
    virtual NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,
                                                           bool keepGrid) = 0;
    // Rewrites the intermediate points of a grid returned before, after the
    // series updated the kept grid's points in place.
    virtual void updatePointsForGrid(NMutableArray* points, uint64_t timestampCount) = 0;
    virtual int64_t pointsHistoryMultiplier() { return m_resolution; }
    virtual int normalSmoothingRadius() { return 0; }

    // Clamped to 2 ... 1024.
    void setResolution(int resolution);
    int resolution() const { return m_resolution; }
    void setDimensions(GrafonValues abscissa, GrafonValues grid, GrafonValues value);
    void setFrame(const NRect& frame) { m_frame = frame; }
    const NRect& frame() const { return m_frame; }

protected:
    NRect m_frame{{0, 0}, {1024, 1024}};
    int m_resolution = 32;
    GrafonValues m_abscissaDimension = 1;
    GrafonValues m_gridDimension = 4;
    GrafonValues m_valueDimension = 2;
};

class GrafonDataSmootherPolynomial
    : public NInherits<GrafonDataSmootherPolynomial, GrafonDataSmoother, GrafonDataSmootherPolynomial_className> {
public:
    ~GrafonDataSmootherPolynomial() override;

    // Rows of the grid (GrafonPoint or NNull), as kept by the last grid
    // smoothing with keep-grid set; null before.
    NArray* keptGrid() const { return m_grid; }

    // Grid cells: [row][column], null for a hole.
    typedef std::vector<std::vector<GrafonPoint*>> Grid;

protected:
    template <class Segment> friend struct GrafonSmootherMachinery;

    // Each given state's segment index by key 1 (first) and by any other key.
    std::unordered_map<GrafonPointState*, int64_t> m_segmentIndex[2];
    NSmartPtr<NArray> m_grid;
    NSmartPtr<NArray> m_transposedGrid;
};

class GrafonDataSmootherTBezier
    : public NInherits<GrafonDataSmootherTBezier, GrafonDataSmootherPolynomial, GrafonDataSmootherTBezier_className> {
public:
    static NSmartPtr<GrafonDataSmootherTBezier> dataSmootherTBezier();
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                     uint64_t timestampCount) override;
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,
                                                   bool keepGrid) override;
    void updatePointsForGrid(NMutableArray* points, uint64_t timestampCount) override;
    int normalSmoothingRadius() override { return m_resolution / 10; }
    static bool calculateBezier(const std::vector<GrafonPolyPoint2D>& polyline,
                                std::vector<GrafonBezierSegment>& segments);
};

class GrafonDataSmootherSBezier
    : public NInherits<GrafonDataSmootherSBezier, GrafonDataSmootherPolynomial, GrafonDataSmootherSBezier_className> {
public:
    static NSmartPtr<GrafonDataSmootherSBezier> dataSmootherSBezier();
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                     uint64_t timestampCount) override;
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,
                                                   bool keepGrid) override;
    void updatePointsForGrid(NMutableArray* points, uint64_t timestampCount) override;
    static bool calculateBezier(const std::vector<GrafonPolyPoint2D>& polyline,
                                std::vector<GrafonBezierSegment>& segments);
};

class GrafonDataSmootherSpline
    : public NInherits<GrafonDataSmootherSpline, GrafonDataSmootherPolynomial, GrafonDataSmootherSpline_className> {
public:
    static NSmartPtr<GrafonDataSmootherSpline> dataSmootherSpline();
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                     uint64_t timestampCount) override;
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,
                                                   bool keepGrid) override;
    void updatePointsForGrid(NMutableArray* points, uint64_t timestampCount) override;
    // False (with a warning) unless the abscissae are strictly monotone.
    static bool calculateSpline(const std::vector<GrafonPolyPoint2D>& polyline,
                                std::vector<GrafonSplineSegment>& segments);
};

class GrafonDataSmootherLagrange
    : public NInherits<GrafonDataSmootherLagrange, GrafonDataSmootherPolynomial, GrafonDataSmootherLagrange_className> {
public:
    // Above this many points the series stays unsmoothed.
    static constexpr uint64_t kMaximumPoints = 100;

    static NSmartPtr<GrafonDataSmootherLagrange> dataSmootherLagrange();
    NSmartPtr<NMutableArray> extendedPointsForPoints(NMutableArray* points, bool closed,
                                                     uint64_t timestampCount) override;
    NSmartPtr<NMutableArray> extendedPointsForGrid(NMutableArray* points, uint64_t timestampCount,
                                                   bool keepGrid) override;
    void updatePointsForGrid(NMutableArray* points, uint64_t timestampCount) override;
    static double calcLagrange(const std::vector<GrafonPolyPoint2D>& polyline, double x);
};
