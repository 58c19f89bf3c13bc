/*
 * Turns public wrappers into the core objects they hold, for callers such as setters that pass an
 * object-valued property on to the core. Each conversion reads the core pointer through an access
 * struct and returns it in an NSmartPtr, so the caller holds a reference while handing it over.
 * Nothing is stored here; linkTooltip alone changes the object it is given.
 */
#include "VistraMirrors.h"

#include "GrafonDataSmoother.h"
#include "GrafonLineDash.h"
#include "GrafonMapShape.h"
#include "GrafonMarker.h"
#include "GrafonTooltip.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "Vistra.h"
#include "VistraBrushAccess.h"
#include "VistraLabelAccess.h"
#include "VistraMapTopobase.h"
#include "VistraMarkerAccess.h"
#include "VistraSmootherAccess.h"
#include "VistraTooltip.h"

namespace vistra::internal {

NSmartPtr<NWBrush> brush3D(const std::shared_ptr<VistraBrush>& brush)
{
    return NSmartPtr<NWBrush>(BrushAccess::brush3D(brush.get()));
}

NSmartPtr<NWBrushScale> scale3D(const std::shared_ptr<VistraBrushScale>& scale)
{
    // The accessor takes a reference, so a null scale has to be answered before it is
    // dereferenced.
    return scale ? NSmartPtr<NWBrushScale>(BrushAccess::scale3D(*scale)) : nullptr;
}

NSmartPtr<GrafonLineDash> lineDash3D(const std::shared_ptr<VistraLineDash>& dash)
{
    return dash ? NSmartPtr<GrafonLineDash>(BrushAccess::lineDash3D(*dash)) : nullptr;
}

NSmartPtr<GrafonMarker> marker3D(const std::shared_ptr<VistraMarker>& marker)
{
    return NSmartPtr<GrafonMarker>(MarkerAccess::marker3D(marker.get()));
}

NSmartPtr<GrafonMarker> rim3D(const std::shared_ptr<VistraRim>& rim)
{
    return NSmartPtr<GrafonMarker>(MarkerAccess::marker3D(rim.get()));
}

NSmartPtr<GrafonTooltip> tooltip3D(const std::shared_ptr<VistraTooltip>& tooltip)
{
    return NSmartPtr<GrafonTooltip>(LabelAccess::tooltip3D(tooltip.get()));
}

NSmartPtr<GrafonDataSmoother> smoother3D(const std::shared_ptr<VistraDataSmoother>& smoother)
{
    return smoother ? NSmartPtr<GrafonDataSmoother>(SmootherAccess::smoother3D(*smoother)) : nullptr;
}

NSmartPtr<GrafonMapShape> mapShape3D(const std::shared_ptr<VistraMapShape>& shape)
{
    // The accessor is the one used for plain markers, so NQueryClass narrows its result to a map
    // shape.
    return NSmartPtr<GrafonMapShape>(NQueryClass<GrafonMapShape>(MarkerAccess::marker3D(shape.get())));
}

// A null chart is passed on too, which is how a replaced tooltip leaves its chart.
void linkTooltip(const std::shared_ptr<VistraTooltip>& tooltip, const std::shared_ptr<Vistra>& chart)
{
    if (tooltip)
        tooltip->setChart(chart);
}

} // namespace vistra::internal
