/*
 * Builds and merges boxes through one shared corner pattern, isMaximum, so a merge yields the
 * union only when both operands keep that corner order.
 */
#include "GrafonContentBox.h"

#include <algorithm>

bool GrafonContentBox::isMaximum(int corner, int axis)
{
    switch (axis) {
    // x is a maximum at corners 1, 2, 5 and 6; corner 5, for example, gives 5 % 4 == 1.
    case 0:
        return corner % 4 == 1 || corner % 4 == 2;
    case 1:
        return corner % 4 == 2 || corner % 4 == 3;
    default:
        return corner >= 4;
    }
}

GrafonContentBox& GrafonContentBox::operator+=(const GrafonContentBox& other)
{
    for (int corner = 0; corner < 8; ++corner) {
        float* mine[3] = {&corners[corner].x, &corners[corner].y, &corners[corner].z};
        const float theirs[3] = {other.corners[corner].x, other.corners[corner].y, other.corners[corner].z};
        for (int axis = 0; axis < 3; ++axis)
            *mine[axis] =
                isMaximum(corner, axis) ? std::max(*mine[axis], theirs[axis]) : std::min(*mine[axis], theirs[axis]);
    }
    return *this;
}

void GrafonContentBox::buildBox(float x, float y, float z, float width, float height, float depth)
{
    // Corner 6 of a box at (1, 2, 3) sized (10, 20, 30) is (11, 22, 33).
    for (int corner = 0; corner < 8; ++corner)
        corners[corner] = NVector(isMaximum(corner, 0) ? x + width : x, isMaximum(corner, 1) ? y + height : y,
                                  isMaximum(corner, 2) ? z + depth : z, 1);
}
