// The chart's inner host view on the Metal back end: the engine's Metal
// host window with the chart on it (VistraHostView.h), the chart's render
// state set up by setupGLState when the host's setupChart sends it. The
// chart view makes it.
//
// Main thread only.
#pragma once

#include "NGLOSXMetalView.h"
#include "VistraHostView.h"

namespace vistra {

extern template class VistraHostView<NGLOSXMetalView>;

class VistraMetalView : public VistraHostView<NGLOSXMetalView> {
public:
    using VistraHostView::VistraHostView;
};

} // namespace vistra
