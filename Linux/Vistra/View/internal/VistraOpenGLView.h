// The chart's inner host view on the OpenGL back end, the twin of
// VistraMetalView.h over the engine's OpenGL host window (VistraHostView.h):
// the chart's render state set up by setupGLState, which the host sends
// once its context is prepared, at the first exposure. The chart view never
// makes it; a master-detail view does.
//
// Main thread only.
#pragma once

#include "NGLOSXOpenGLView.h"
#include "VistraHostView.h"

namespace vistra {

extern template class VistraHostView<NGLOSXOpenGLView>;

class VistraOpenGLView : public VistraHostView<NGLOSXOpenGLView> {
public:
    using VistraHostView::VistraHostView;
};

} // namespace vistra
