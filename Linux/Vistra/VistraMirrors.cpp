// Brushes, brush scales and line dashes hand over their core objects. The
// other classes are declared only so far: until each one lands, its core
// counterpart is null (the core member is cleared) and a tooltip gets no
// chart link. The class's own change replaces its line here.
#include "VistraMirrors.h"

#include "GrafonDataSmoother.h"
#include "GrafonLineDash.h"
#include "GrafonMapShape.h"
#include "GrafonMarker.h"
#include "GrafonTooltip.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "VistraBrushAccess.h"

namespace vistra::internal {

NSmartPtr<NWBrush> brush3D(const std::shared_ptr<VistraBrush>& brush) { return BrushAccess::brush3D(brush.get()); }

NSmartPtr<NWBrushScale> scale3D(const std::shared_ptr<VistraBrushScale>& scale)
{
    return scale ? BrushAccess::scale3D(*scale) : nullptr;
}

NSmartPtr<GrafonLineDash> lineDash3D(const std::shared_ptr<VistraLineDash>& dash)
{
    return dash ? BrushAccess::lineDash3D(*dash) : nullptr;
}

NSmartPtr<GrafonMarker> marker3D(const std::shared_ptr<VistraMarker>&) { return nullptr; }

NSmartPtr<GrafonMarker> rim3D(const std::shared_ptr<VistraRim>&) { return nullptr; }

NSmartPtr<GrafonTooltip> tooltip3D(const std::shared_ptr<VistraTooltip>&) { return nullptr; }

NSmartPtr<GrafonDataSmoother> smoother3D(const std::shared_ptr<VistraDataSmoother>&) { return nullptr; }

NSmartPtr<GrafonMapShape> mapShape3D(const std::shared_ptr<VistraMapShape>&) { return nullptr; }

void linkTooltip(const std::shared_ptr<VistraTooltip>&, const std::shared_ptr<Vistra>&) {}

} // namespace vistra::internal
