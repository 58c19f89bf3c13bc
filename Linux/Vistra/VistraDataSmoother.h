// Data smoothers: given to a series (VistraSeries::setDataSmoother), a
// smoother makes the series draw a smooth curve (line-like series) or a
// smooth surface (grid series) through its points. Four kinds, each around
// the core smoother of the same kind:
//  - Spline: a natural cubic spline (abscissae strictly monotone);
//  - SBezier: Bezier pieces, twice continuously differentiable;
//  - TBezier: Bezier pieces that never overshoot the points;
//  - Lagrange: one polynomial through every point (at most 100 points, no
//    surfaces).
//
// resolution is the number of intermediate points per segment, kept within
// 2..1024 (32 for a new smoother). A series holds the very core smoother,
// so changing the resolution later changes what the series draws at its
// next update; nothing asks the chart to redraw. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class GrafonDataSmoother;

namespace vistra {

struct SmootherAccess;

class VISTRA_EXPORT VistraDataSmoother {
public:
    virtual ~VistraDataSmoother();
    VistraDataSmoother(const VistraDataSmoother&) = delete;
    VistraDataSmoother& operator=(const VistraDataSmoother&) = delete;

    int64_t resolution() const;
    // Truncated to 32 bits, then clamped to 2..1024.
    void setResolution(int64_t resolution);

protected:
    VistraDataSmoother();
    // Takes a reference to the core smoother and drops the one held before.
    void assignDataSmoother3D(GrafonDataSmoother* smoother);

private:
    friend struct SmootherAccess;
    CoreRef<GrafonDataSmoother> m_smoother3D;
};

class VISTRA_EXPORT VistraDataSmootherSpline : public VistraDataSmoother {
public:
    static std::shared_ptr<VistraDataSmootherSpline> create();
    VistraDataSmootherSpline();
};

class VISTRA_EXPORT VistraDataSmootherSBezier : public VistraDataSmoother {
public:
    static std::shared_ptr<VistraDataSmootherSBezier> create();
    VistraDataSmootherSBezier();
};

class VISTRA_EXPORT VistraDataSmootherTBezier : public VistraDataSmoother {
public:
    static std::shared_ptr<VistraDataSmootherTBezier> create();
    VistraDataSmootherTBezier();
};

class VISTRA_EXPORT VistraDataSmootherLagrange : public VistraDataSmoother {
public:
    static std::shared_ptr<VistraDataSmootherLagrange> create();
    VistraDataSmootherLagrange();
};

} // namespace vistra
