/*
 * Builds a rotation from two directions and holds the length and logging helpers that are not
 * inline.
 */
#include "NQuaternion.h"

#include <cmath>

#include "NDebug.h"

NQuaternion::NQuaternion(const NVector& from, const NVector& to)
{
    float d = from.dot(to);
    float m = std::sqrt(from.pseudoLength() * to.pseudoLength());
    if (static_cast<double>(d / m) + 1.0 < 0.00001) {
        // Opposite directions: any axis at right angles serves; z it is.
        x = 0.0f;
        y = 0.0f;
        z = 1.0f;
        w = 0.0f;
        return;
    }
    NVector axis = from.cross(to);
    x = axis.x;
    y = axis.y;
    z = axis.z;
    // Adding m to the dot product halves the angle without trigonometry: unit x to unit y gives
    // (0, 0, 1, 1), a quarter turn about z.
    w = d + m;
}

float NQuaternion::magnitude() const { return std::sqrt(norm()); }

// The quaternion must not be all zeros, since its magnitude is the divisor.
void NQuaternion::normalize() { *this /= magnitude(); }

void NQuaternion::print() const { NLogImpl("{ %f, %f, %f, %f }", x, y, z, w); }

void NQuaternion::pprint(const char* prefix) const { NLogImpl("%s{ %f, %f, %f, %f }", prefix, x, y, z, w); }
