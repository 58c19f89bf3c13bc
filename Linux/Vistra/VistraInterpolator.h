// How an animated rotation moves between its start and end: linearly, or
// along a quadratic Bezier curve with a control point. Only these two exact
// classes reach the chart: a class derived from either animates linearly.
//
// VistraInterpolationRange: a position between two points of a series, as
// the indices of the points left and right of it and the ratio t of the
// way from left to right.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraExport.h"

namespace vistra {

class VISTRA_EXPORT VistraInterpolator {
public:
    virtual ~VistraInterpolator();

protected:
    VistraInterpolator() = default;
};

class VISTRA_EXPORT VistraLinearInterpolator : public VistraInterpolator {
public:
    static std::shared_ptr<VistraLinearInterpolator> create();
};

class VISTRA_EXPORT VistraBezierInterpolator : public VistraInterpolator {
public:
    static std::shared_ptr<VistraBezierInterpolator> create(float controlPoint = 0.5f);
    float controlPoint = 0.5f;
};

class VISTRA_EXPORT VistraInterpolationRange {
public:
    static std::shared_ptr<VistraInterpolationRange> create(int64_t left, int64_t right, double t);
    VistraInterpolationRange() = default;
    VistraInterpolationRange(int64_t left, int64_t right, double t) : m_left(left), m_right(right), m_t(t) {}

    int64_t left() const { return m_left; }
    void setLeft(int64_t left) { m_left = left; }
    int64_t right() const { return m_right; }
    void setRight(int64_t right) { m_right = right; }
    double t() const { return m_t; }
    void setT(double t) { m_t = t; }

private:
    int64_t m_left = 0;
    int64_t m_right = 0;
    double m_t = 0;
};

} // namespace vistra
