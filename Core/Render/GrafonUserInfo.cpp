/*
 * Allocates the per-frame records: each factory passes its arguments unchanged to the matching
 * constructor, and since none takes a transition, a new record starts at the member default of
 * 1.0.
 */
#include "GrafonUserInfo.h"

N_DEFINE_CLASSNAME(GrafonUserInfo);
N_DEFINE_CLASSNAME(GrafonZoomInfo);
N_DEFINE_CLASSNAME(GrafonWheelInfo);

NSmartPtr<GrafonUserInfo> GrafonUserInfo::userInfo(bool flag, float value) { return NNew<GrafonUserInfo>(flag, value); }

NSmartPtr<GrafonZoomInfo> GrafonZoomInfo::zoomInfo(bool flag, float value, GrafonZoomDirection direction,
                                                   const NPoint& zoom, const NPoint& pivot)
{
    return NNew<GrafonZoomInfo>(flag, value, direction, zoom, pivot);
}

NSmartPtr<GrafonWheelInfo> GrafonWheelInfo::wheelInfo(bool flag, float value, float angle, bool offscreen)
{
    return NNew<GrafonWheelInfo>(flag, value, angle, offscreen);
}
