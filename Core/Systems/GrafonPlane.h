// A user plane a·x + b·y + c·z + d = 0 in chart values, added to the
// cartesian system. In 3D it is clipped to the box of the axes' visible
// ranges and drawn, in its colour, as a convex polygon (a triangle fan) by
// its own GrafonPlaneDisplayer; in 2D, and without a colour, nothing is
// drawn. A colour below 0.99 alpha draws see-through and hangs under the
// chart's transparent planes holder.
//
// The displayer is built on the first layout that has something to show
// and then left alone while it hangs under a holder: the cartesian system
// detaches its planes before each data update, so the next layout clips
// anew against the new ranges.
//
// The polygon is built in scene units: the box edges are cut in chart
// values, the cut points are mapped to the scene through the axes, and the
// polygon's normal is taken from those mapped points (axes of different
// scales turn the plane's own (a, b, c) away from the scene normal), facing
// the side (a, b, c) points to.
#pragma once

#include <functional>
#include <vector>

#include "GrafonObject.h"
#include "GrafonPlaneDisplayer.h"
#include "NColor.h"

N_DECLARE_CLASSNAME(GrafonPlane);

// A point of the plane's polygon.
struct GrafonPlanePoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

class GrafonPlane : public NInherits<GrafonPlane, GrafonObject, GrafonPlane_className> {
public:
    // All coefficients 0, no colour.
    static NSmartPtr<GrafonPlane> plane();
    // A null colour leaves the plane without colour.
    static NSmartPtr<GrafonPlane> plane(double a, double b, double c, double d, NColor* color);
    static NSmartPtr<GrafonPlane> planeParallelToYZ(double x, NColor* color);
    static NSmartPtr<GrafonPlane> planeParallelToXZ(double y, NColor* color);
    static NSmartPtr<GrafonPlane> planeParallelToXY(double z, NColor* color);

    NColor* color() const { return m_color; }
    void setColor(NColor* color) { m_color = color; }
    GrafonPlaneDisplayer* displayer() const { return m_displayer; }

    // Builds or hides the displayer (see the file comment).
    void layout();
    // Takes the displayer off its holder.
    void detach();

    // Adds the plane's crossing with the segment p1-p2 to `points` when the
    // segment is not parallel to the plane, the crossing lies on it, and no
    // point already there is within epsilon of it.
    void addPointIfBelongsAndUnique(double x1, double y1, double z1, double x2, double y2, double z2, double epsilon,
                                    std::vector<GrafonPlanePoint>& points) const;

    // The polygon where the plane cuts the box lo..hi (chart values), in
    // scene units through `toScene`, in fan order counter-clockwise about
    // `normal` (the unit scene normal, facing the side (a, b, c) points
    // to). Empty when the plane meets the box in fewer than three points.
    std::vector<GrafonPlanePoint> polygonInBox(const double lo[3], const double hi[3], double epsilon,
                                               const std::function<GrafonPlanePoint(const GrafonPlanePoint&)>& toScene,
                                               GrafonPlanePoint& normal) const;

    double m_a = 0;
    double m_b = 0;
    double m_c = 0;
    double m_d = 0;
    bool m_hostsOnSX = false;
    bool m_hostsOnSY = false;
    bool m_hostsOnSZ = false;

private:
    void hideDisplayer();

    NSmartPtr<NColor> m_color;
    NSmartPtr<GrafonPlaneDisplayer> m_displayer;
};
