// The core objects behind the public brushes, gradient stops, brush scale
// and line dash, and the wrapping of a core brush in the public brush of
// its kind.
#pragma once

#include <memory>

#include "GrafonLineDash.h"
#include "NWBrush.h"
#include "NWBrushScale.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"
#include "VistraBrush.h"
#include "VistraBrushScale.h"
#include "VistraLineDash.h"

namespace vistra {

struct VISTRA_EXPORT BrushAccess {
    // The wrapped objects, without a new reference; null for a null wrapper
    // or a brush kind without a core brush.
    static NWBrush* brush3D(const VistraBrush* brush) { return brush ? brush->m_brush3D.get() : nullptr; }
    static NWGradientStop* stop3D(const VistraGradientStop* stop) { return stop ? stop->m_stop3D.get() : nullptr; }
    static NWBrushScale* scale3D(const VistraBrushScale& scale) { return scale.m_scale3D.get(); }
    static GrafonLineDash* lineDash3D(const VistraLineDash& dash) { return dash.m_lineDash3D.get(); }

    // The public brush of the core brush's kind over the same core brush:
    // solid, linear gradient or texture; null for null or another kind.
    static std::shared_ptr<VistraBrush> createBrushForBrush3D(NWBrush* brush);
};

} // namespace vistra
