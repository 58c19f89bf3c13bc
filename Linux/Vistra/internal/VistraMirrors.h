// The core counterparts of the object-valued properties of series, points
// and states, in one place. Each public class that such a property holds
// (brush, brush scale, line dash, marker, rim, tooltip, data smoother, map
// shape) answers its core object here; nil gives null. The chart link of a
// tooltip or label goes through linkTooltip.
#pragma once

#include <memory>

#include "NSmartPtr.h"
#include "VistraExport.h"

class GrafonDataSmoother;
class GrafonLineDash;
class GrafonMapShape;
class GrafonMarker;
class GrafonTooltip;
class NWBrush;
class NWBrushScale;

namespace vistra {
class Vistra;
class VistraBrush;
class VistraBrushScale;
class VistraDataSmoother;
class VistraLineDash;
class VistraMapShape;
class VistraMarker;
class VistraRim;
class VistraTooltip;
} // namespace vistra

namespace vistra::internal {

VISTRA_EXPORT NSmartPtr<NWBrush> brush3D(const std::shared_ptr<VistraBrush>& brush);
VISTRA_EXPORT NSmartPtr<NWBrushScale> scale3D(const std::shared_ptr<VistraBrushScale>& scale);
VISTRA_EXPORT NSmartPtr<GrafonLineDash> lineDash3D(const std::shared_ptr<VistraLineDash>& dash);
VISTRA_EXPORT NSmartPtr<GrafonMarker> marker3D(const std::shared_ptr<VistraMarker>& marker);
VISTRA_EXPORT NSmartPtr<GrafonMarker> rim3D(const std::shared_ptr<VistraRim>& rim);
VISTRA_EXPORT NSmartPtr<GrafonTooltip> tooltip3D(const std::shared_ptr<VistraTooltip>& tooltip);
VISTRA_EXPORT NSmartPtr<GrafonDataSmoother> smoother3D(const std::shared_ptr<VistraDataSmoother>& smoother);
VISTRA_EXPORT NSmartPtr<GrafonMapShape> mapShape3D(const std::shared_ptr<VistraMapShape>& shape);
// Gives the tooltip (or label) the chart as its chart link; nothing for nil.
VISTRA_EXPORT void linkTooltip(const std::shared_ptr<VistraTooltip>& tooltip, const std::shared_ptr<Vistra>& chart);

} // namespace vistra::internal
