// The range band of a chart: an interval along the horizontal value axis
// that the user drags, the plot on either side shaded with the brush. The
// chart owns it (the master-detail view shows its master chart's); the
// wrapper holds the chart's own core range.
//
// The ranges are read and written in values of the cartesian system's X
// axis (xRange) or secondary X axis (sxRange); on an axis with dates they
// are dates, the values taken as seconds since 1970. A range given as
// values on an axis with dates (or dates on one without) passes its
// values (or its dates' seconds, 0 where it has none) through as they
// are. A chart gone leaves the ranges in values.
//
// Main thread only.
#pragma once

#include <memory>

#include "VistraCoreRef.h"
#include "VistraObject.h"

class GrafonRange;

namespace vistra {

class VistraBrush;
class VistraValueAxisRange;
struct RangeAccess;

class VISTRA_EXPORT VistraRange : public VistraObject {
public:
    VistraRange(const std::shared_ptr<Vistra>& chart, GrafonRange* range3D);
    ~VistraRange() override;

    const std::shared_ptr<VistraBrush>& brush() const { return m_brush; }
    void setBrush(std::shared_ptr<VistraBrush> brush);

    std::shared_ptr<VistraValueAxisRange> xRange() const;
    void setXRange(const std::shared_ptr<VistraValueAxisRange>& range);
    double xRangeMinimalLength() const;
    void setXRangeMinimalLength(double length);
    std::shared_ptr<VistraValueAxisRange> sxRange() const;
    void setSxRange(const std::shared_ptr<VistraValueAxisRange>& range);
    double sxRangeMinimalLength() const;
    void setSxRangeMinimalLength(double length);

private:
    friend struct RangeAccess;
    bool axisHasDates(bool secondary) const;
    std::shared_ptr<VistraValueAxisRange> rangeOf(double from, double to, bool secondary) const;

    CoreRef<GrafonRange> m_range3D;
    std::shared_ptr<VistraBrush> m_brush;
};

} // namespace vistra
