// Codes shared by the chart's render trees and the zoomers under them.
#pragma once

#include <cstdint>

// The axes along which a 2D zoom applies. Any other value applies none.
enum GrafonZoomDirection : int32_t {
    GrafonZoomDirectionNone = 0,
    // Both axes by one factor, the mean of the horizontal and vertical zoom.
    GrafonZoomDirectionBoth = 1,
    GrafonZoomDirectionHorizontal = 2,
    GrafonZoomDirectionVertical = 3,
    // Both axes, each by its own factor.
    GrafonZoomDirectionIndependent = 4,
};

// How a tree antialiases what it draws.
enum GrafonAntialiasingMode : int32_t {
    // Straight to the screen at sample scale 1.
    GrafonAntialiasingModeOff = 0,
    // While active: into the tree's own target at the supersample scale,
    // shown through the FXAA effect; while inactive straight to the screen.
    GrafonAntialiasingModeFilter = 1,
    // Always through the tree's own frame buffers: while active at the
    // supersample scale through FXAA, while inactive at scale 1 through the
    // plain texture effect.
    GrafonAntialiasingModeSupersample = 2,
};
