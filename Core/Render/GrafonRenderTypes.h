// Codes shared by the chart's render trees.
#pragma once

#include <cstdint>

// How a tree antialiases what it draws (the same type as the rotate tree's).
typedef int32_t GrafonAntialiasingMode;

enum : int32_t {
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
