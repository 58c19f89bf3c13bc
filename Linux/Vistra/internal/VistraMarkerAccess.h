// The core marker behind a public marker or rim.
#pragma once

#include "GrafonMarker.h"
#include "VistraMarker.h"

namespace vistra {

struct VISTRA_EXPORT MarkerAccess {
    // Without a new reference; null for a null wrapper.
    static GrafonMarker* marker3D(const VistraMarker* marker) { return marker ? marker->m_marker3D.get() : nullptr; }
};

} // namespace vistra
