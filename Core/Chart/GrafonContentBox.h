// The extent of what a drawer built, and of the whole chart: eight corner
// vectors in the order (x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1,
// z0), then the same four at z1, each with w = 1 (not read). A new box has
// every corner at (0, 0, 0, 1).
//
// a += b merges corner by corner: each component that is a minimum in
// that corner's pattern takes the smaller value, each maximum the larger.
#pragma once

#include "NVector.h"

struct GrafonContentBox {
    NVector corners[8];

    GrafonContentBox& operator+=(const GrafonContentBox& other);
    // The axis-aligned box from (x, y, z) to (x + width, y + height, z +
    // depth), in the corner order above, w = 1.
    void buildBox(float x, float y, float z, float width, float height, float depth);
    // True when corner i's x (0), y (1) or z (2) is a maximum.
    static bool isMaximum(int corner, int axis);
};
