/*
 * Computes unions and transforms of axis-aligned boxes and fills in the default vertex layout. A
 * transform goes through the eight corners: calculateCornerCoordinates writes them, each is moved,
 * and setCornerCoordinates builds a new box around them. The all-zero box stands for no box yet,
 * so a running union can start from zero().
 */
#include "NGLTypes.h"

#include <algorithm>
#include <cstring>

void NGLBoundingBox::zero() { make(0, 0, 0, 0, 0, 0); }

void NGLBoundingBox::make(double x_, double y_, double z_, double width_, double height_, double depth_)
{
    x = x_;
    y = y_;
    z = z_;
    width = width_;
    height = height_;
    depth = depth_;
}

bool NGLBoundingBox::undefined() const { return x == 0 && y == 0 && z == 0 && width == 0 && height == 0 && depth == 0; }

void NGLBoundingBox::addBoundingBox(const NGLBoundingBox& other)
{
    if (other.undefined())
        return;
    if (undefined()) {
        *this = other;
        return;
    }
    double minX = std::min(x, other.x);
    double minY = std::min(y, other.y);
    double minZ = std::min(z, other.z);
    // Far edges are compared, not extents: x 0 width 2 joined with x 5 width 1 gives max(2, 6) =
    // 6, so the union has x 0 and width 6.
    double maxX = std::max(x + width, other.x + other.width);
    double maxY = std::max(y + height, other.y + other.height);
    double maxZ = std::max(z + depth, other.z + other.depth);
    make(minX, minY, minZ, maxX - minX, maxY - minY, maxZ - minZ);
}

void NGLBoundingBox::calculateCornerCoordinates(NVector* corners) const
{
    // Corners are floats, so large coordinates lose digits here; the far edges are summed in
    // double before they are narrowed.
    float x0 = float(x), y0 = float(y), z0 = float(z);
    float x1 = float(x + width), y1 = float(y + height), z1 = float(z + depth);
    corners[0] = NVector(x0, y0, z0, 1.0f);
    corners[1] = NVector(x1, y0, z0, 1.0f);
    corners[2] = NVector(x1, y1, z0, 1.0f);
    corners[3] = NVector(x0, y1, z0, 1.0f);
    corners[4] = NVector(x0, y0, z1, 1.0f);
    corners[5] = NVector(x1, y0, z1, 1.0f);
    corners[6] = NVector(x1, y1, z1, 1.0f);
    corners[7] = NVector(x0, y1, z1, 1.0f);
}

void NGLBoundingBox::setCornerCoordinates(const NVector* corners)
{
    // Starting from a corner and not from 0 keeps the origin out of a box that lies away from it.
    float minX = corners[0].x, minY = corners[0].y, minZ = corners[0].z;
    float maxX = minX, maxY = minY, maxZ = minZ;
    for (int i = 1; i < 8; ++i) {
        minX = std::min(minX, corners[i].x);
        minY = std::min(minY, corners[i].y);
        minZ = std::min(minZ, corners[i].z);
        maxX = std::max(maxX, corners[i].x);
        maxY = std::max(maxY, corners[i].y);
        maxZ = std::max(maxZ, corners[i].z);
    }
    make(minX, minY, minZ, double(maxX) - minX, double(maxY) - minY, double(maxZ) - minZ);
}

void NGLBoundingBox::applyTransform(const NTransform& transform)
{
    // An undefined box is not skipped: moved by (3, 0, 0) it becomes a point box at x 3, which
    // addBoundingBox then counts.
    NVector corners[8];
    calculateCornerCoordinates(corners);
    for (NVector& corner : corners)
        transform.transform(corner);
    setCornerCoordinates(corners);
}

NGLModelSettings::NGLModelSettings() : NGLModelSettings(1) {}

NGLModelSettings::NGLModelSettings(int32_t key)
{
    // Has to come before the assignments, which it would otherwise wipe; it also zeroes the
    // reserved fields that go into model files.
    memset(static_cast<void*>(this), 0, sizeof(*this));
    modelKey = key;
    sequenceCount = 1;
}
