/*
 * Computes rectangle edges that also hold for negative widths and heights, and the rectangle and
 * affine operations on top of them. The rectangle functions read positions through minX to maxY,
 * so the corner a rectangle was given from does not matter.
 */
#include "VcgGeometry.h"

#include <algorithm>
#include <cmath>

namespace vcg {

double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }

Rect rectStandardize(Rect rect)
{
    return makeRect(rect.minX(), rect.minY(), std::fabs(rect.size.width), std::fabs(rect.size.height));
}

Rect rectIntegral(Rect rect)
{
    // Rounding the edges rather than the size keeps the rectangle covered: x 0.5 with width 1
    // spans 0.5 to 1.5 and becomes 0 with width 2.
    double x = std::floor(rect.minX());
    double y = std::floor(rect.minY());
    return makeRect(x, y, std::ceil(rect.maxX()) - x, std::ceil(rect.maxY()) - y);
}

Rect rectUnion(Rect a, Rect b)
{
    if (a.isEmpty())
        return rectStandardize(b);
    if (b.isEmpty())
        return rectStandardize(a);
    double x = std::min(a.minX(), b.minX());
    double y = std::min(a.minY(), b.minY());
    return makeRect(x, y, std::max(a.maxX(), b.maxX()) - x, std::max(a.maxY(), b.maxY()) - y);
}

AffineTransform AffineTransform::after(const AffineTransform& first) const
{
    // A translation by 10 after a scale by 2 maps x = 3 to 16, not 26.
    return AffineTransform{a * first.a + c * first.b,        b * first.a + d * first.b,
                           a * first.c + c * first.d,        b * first.c + d * first.d,
                           a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
}

bool AffineTransform::isInvertible() const
{
    double determinant = a * d - b * c;
    // A value of a to d that is not finite makes the determinant so too; tx and ty need their own
    // test.
    return std::isfinite(determinant) && determinant != 0 && std::isfinite(tx) && std::isfinite(ty);
}

} // namespace vcg
