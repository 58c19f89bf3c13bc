// The core marker behind a public marker or rim.
#pragma once

#include "GrafonMarker.h"
#include "VistraMarker.h"
#include "VistraModel.h"

namespace vistra {

struct VISTRA_EXPORT MarkerAccess {
    // Without a new reference; null for a null wrapper.
    static GrafonMarker* marker3D(const VistraMarker* marker) { return marker ? marker->m_marker3D.get() : nullptr; }
};

// The engine model behind a public model.
struct VISTRA_EXPORT ModelAccess {
    // Without a new reference; null for a null wrapper or one that read
    // nothing.
    static NGLModel* model3D(const VistraModel* model) { return model ? model->m_model3D.get() : nullptr; }
};

} // namespace vistra
