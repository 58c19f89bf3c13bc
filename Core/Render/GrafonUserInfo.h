// The records the chart's main render tree hands the objects below it,
// one per prepared frame, in the prepare information's user-info slot.
//
// GrafonUserInfo carries a flag, a value (the pixel scale: the size of one
// screen pixel in content units) and a transition progress (1.0 when the
// tree makes the record; each drawer stores its own progress into it before
// its sub-objects are prepared). The tree hands a plain one, flag false, to
// a 3D scene.
//
// GrafonZoomInfo adds the 2D zoom: the zoom direction, the horizontal and
// vertical zoom factors and the pivot (content units, 1.0 is the view's
// width or height at zoom 1). The tree hands one, flag true, to a 2D chart
// outside wheel mode.
//
// GrafonWheelInfo adds the wheel angle (radians) and whether the tree
// renders offscreen. The tree hands one, flag false, to a 2D chart in wheel
// mode (pie and radar charts turned by the pointer).
//
// Readers tell the three apart by class query (NQueryClass); a zoom or
// wheel record also answers as a GrafonUserInfo. A record is not changed
// once handed out, except for the transition that drawers set while they
// prepare.
#pragma once

#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(GrafonUserInfo);
N_DECLARE_CLASSNAME(GrafonZoomInfo);
N_DECLARE_CLASSNAME(GrafonWheelInfo);

// How a 2D zoom gesture scales the content.
enum GrafonZoomDirection : int32_t {
    // Not chosen yet (the gesture's first event chooses).
    GrafonZoomDirectionNone = 0,
    // Both axes by one factor.
    GrafonZoomDirectionBoth = 1,
    GrafonZoomDirectionHorizontal = 2,
    GrafonZoomDirectionVertical = 3,
    // Both axes, each by its own factor.
    GrafonZoomDirectionIndependent = 4,
};

class GrafonUserInfo : public NInherits<GrafonUserInfo, NObject, GrafonUserInfo_className> {
public:
    GrafonUserInfo() = default;
    GrafonUserInfo(bool flag, float value) : flag(flag), value(value) {}
    static NSmartPtr<GrafonUserInfo> userInfo(bool flag, float value);

    bool flag = false;
    // The pixel scale of the frame.
    float value = 0;
    float transition = 1.0f;
};

class GrafonZoomInfo : public NInherits<GrafonZoomInfo, GrafonUserInfo, GrafonZoomInfo_className> {
public:
    GrafonZoomInfo() = default;
    GrafonZoomInfo(bool flag, float value, GrafonZoomDirection direction, const NPoint& zoom, const NPoint& pivot)
        : NInherits(flag, value), direction(direction), zoom(zoom), pivot(pivot)
    {
    }
    static NSmartPtr<GrafonZoomInfo> zoomInfo(bool flag, float value, GrafonZoomDirection direction, const NPoint& zoom,
                                              const NPoint& pivot);

    GrafonZoomDirection direction = GrafonZoomDirectionNone;
    // (horizontal, vertical).
    NPoint zoom{1, 1};
    NPoint pivot{0, 0};
};

class GrafonWheelInfo : public NInherits<GrafonWheelInfo, GrafonUserInfo, GrafonWheelInfo_className> {
public:
    GrafonWheelInfo() = default;
    GrafonWheelInfo(bool flag, float value, float angle, bool offscreen)
        : NInherits(flag, value), angle(angle), offscreen(offscreen)
    {
    }
    static NSmartPtr<GrafonWheelInfo> wheelInfo(bool flag, float value, float angle, bool offscreen);

    // The wheel's turn, radians.
    float angle = 0;
    // Whether the tree renders into a frame buffer of its own.
    bool offscreen = false;
};
