// One closed ring of a map shape, in projected map units
// (GrafonMapTopobase::mercator). The points keep the order of the GeoJSON
// positions they came from, the closing position that repeats the first
// included; the ring's orientation is neither tested nor changed.
#pragma once

#include <cstdint>
#include <vector>

#include "NGeometry.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(GrafonMapContour);

class GrafonMapContour : public NInherits<GrafonMapContour, NObject, GrafonMapContour_className> {
public:
    // An empty contour with room reserved for `count` points.
    static NSmartPtr<GrafonMapContour> contourWithPointsCount(uint64_t count);

    GrafonMapContour() = default;
    ~GrafonMapContour() override;

    const std::vector<NPoint>& points() const { return m_points; }
    uint64_t count() const { return m_points.size(); }
    void addPoint(NPoint point) { m_points.push_back(point); }

private:
    std::vector<NPoint> m_points;
};
