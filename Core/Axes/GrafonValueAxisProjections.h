// The projection origins that place the polar system's axis labels on
// screen (render side, during the prepare pass):
// - a radius label sits outside its tick, on the ray from the polar
//   centre (the origin's parent) through the tick, with its nearest corner
//   5 points beyond the circle through the tick;
// - an azimuth label is moved to the left by up to m_labelShift, as much as
//   the wheel's turn brings its far side round. When it is told the rim
//   points and sizes of the radius labels round the rim (keepClearOf), it
//   reports nothing in a frame in which its own box (m_labelBox, from the
//   reported corner) would meet one of their boxes: the label is then not
//   drawn rather than printed over the other.
// Both report the label's top-left corner, in viewport points, through the
// base's `projected` callback, and drop points outside the frame when told
// to (onlyInsideFrame).
//
// GrafonRadiusProjection and GrafonAzimuthProjection are the 2D halves that
// carry the labels: each makes its own kind of origin (createOrigin), which
// the polar system sizes (m_labelSize, m_labelShift) and adds to its scene.
#pragma once

#include <vector>

#include "NGLProjection.h"
#include "NGeometry.h"

N_DECLARE_CLASSNAME(GrafonRadiusProjectionOrigin);
N_DECLARE_CLASSNAME(GrafonAzimuthProjectionOrigin);
N_DECLARE_CLASSNAME(GrafonRadiusProjection);
N_DECLARE_CLASSNAME(GrafonAzimuthProjection);

class GrafonRadiusProjectionOrigin
    : public NInherits<GrafonRadiusProjectionOrigin, NGLProjectionOrigin, GrafonRadiusProjectionOrigin_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;

    // The top-left corner of a label of that size for a tick projected at
    // `tick` around the centre `centre` (screen points), plus `offset`. A
    // tick on the centre puts the label's middle on the centre.
    static NPoint labelTopLeft(const NPoint& tick, const NPoint& centre, const NSize& labelSize, const NPoint& offset);

    NSize m_labelSize{0, 0};
};

class GrafonAzimuthProjectionOrigin
    : public NInherits<GrafonAzimuthProjectionOrigin, NGLProjectionOrigin, GrafonAzimuthProjectionOrigin_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;

    // How far left a label moves at the wheel angle `angle` (radians).
    static float shiftForAngle(float angle, float labelShift);

    // A radius label of that size placed for the point `rim` of the
    // origin's parent (scene units).
    struct RimLabel {
        NPoint rim;
        NSize size;
    };
    // The label keeps clear of these.
    void keepClearOf(std::vector<RimLabel> labels) { m_rimLabels = std::move(labels); }
    // Whether two boxes share more than a line.
    static bool boxesMeet(const NRect& a, const NRect& b);

    float m_labelShift = 0;
    // The label's frame relative to the reported corner (points).
    NRect m_labelBox{{0, 0}, {0, 0}};

private:
    std::vector<RimLabel> m_rimLabels;
};

class GrafonRadiusProjection
    : public NInherits<GrafonRadiusProjection, NGLProjection, GrafonRadiusProjection_className> {
public:
    // A new radius origin of the render manager (none without one) in place
    // of the previous origin.
    NSmartPtr<NGLProjectionOrigin> createOrigin() override;
    GrafonRadiusProjectionOrigin* radiusOrigin() const { return NQueryClass<GrafonRadiusProjectionOrigin>(origin()); }
};

class GrafonAzimuthProjection
    : public NInherits<GrafonAzimuthProjection, NGLProjection, GrafonAzimuthProjection_className> {
public:
    // A new azimuth origin of the render manager (none without one) in
    // place of the previous origin.
    NSmartPtr<NGLProjectionOrigin> createOrigin() override;
    GrafonAzimuthProjectionOrigin* azimuthOrigin() const
    {
        return NQueryClass<GrafonAzimuthProjectionOrigin>(origin());
    }
};
