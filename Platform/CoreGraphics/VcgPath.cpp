/*
 * Records path calls as elements and computes the box around them. Methods that take coordinates
 * drop a call with a value that is not finite, so the stored numbers are finite. The current-point
 * flag decides whether a line extends a subpath and whether a close is recorded. boundingBox feeds
 * the elements to a Bounds accumulator, resolving arcs through arcEnd so that their direction
 * counts.
 */
#include "VcgPath.h"
#include "VcgMath.h"

#include <algorithm>
#include <cmath>

namespace vcg {

namespace {

struct Bounds {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;

    void add(double x, double y)
    {
        // The first point replaces the initial zeros instead of merging with them; otherwise a
        // path far from the origin would get a box stretched to it.
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

void addArcBounds(Bounds& bounds, const double* v, bool clockwise)
{
    double x = v[0], y = v[1], radius = std::fabs(v[2]);
    double start = v[3];
    double end = Path::arcEnd(start, v[4], clockwise);
    double low = std::min(start, end), high = std::max(start, end);
    bounds.add(x + radius * std::cos(start), y + radius * std::sin(start));
    bounds.add(x + radius * std::cos(end), y + radius * std::sin(end));
    // A full turn reaches all four extremes, so the box of the whole circle is added at once.
    if (high - low >= kTwoPi) {
        bounds.add(x - radius, y - radius);
        bounds.add(x + radius, y + radius);
        return;
    }
    // The axis directions k·π/2 that the sweep passes: at most five in
    // less than a turn (counted, since past 2^53 a step of k is lost).
    int passed = 0;
    // A sweep from 0 to 3 takes k = 0 and 1, the right and top extremes; k = 2 lies at about 3.14,
    // past the end.
    for (double k = std::ceil(low / (M_PI / 2)); k * (M_PI / 2) <= high && passed < 5; ++k, ++passed) {
        // fmod keeps the sign of k, hence the added 4 and second reduction: k = -1 gives quadrant
        // 3, straight down.
        int quadrant = int(std::fmod(std::fmod(k, 4) + 4, 4));
        static const double kCos[4] = {1, 0, -1, 0};
        static const double kSin[4] = {0, 1, 0, -1};
        bounds.add(x + radius * kCos[quadrant], y + radius * kSin[quadrant]);
    }
}

} // namespace

double Path::arcEnd(double start, double end, bool clockwise)
{
    if (!clockwise && end < start) {
        // Anticlockwise from 3 to 1, the difference of -2 becomes -2 + 2π, so the arc ends near
        // 7.28. A difference of exactly whole turns leaves 0, an empty sweep.
        double turn = std::fmod(end - start, kTwoPi);
        return start + (turn < 0 ? turn + kTwoPi : turn);
    }
    if (clockwise && end > start) {
        double turn = std::fmod(end - start, kTwoPi);
        return start + (turn > 0 ? turn - kTwoPi : turn);
    }
    return end;
}

void Path::add(ElementType type, double v0, double v1, double v2, double v3, double v4, bool clockwise)
{
    m_elements.push_back(Element{type, {v0, v1, v2, v3, v4}, clockwise});
}

void Path::moveToPoint(double x, double y)
{
    if (!finite({x, y}))
        return;
    add(ElementType::MoveTo, x, y);
    m_hasCurrentPoint = true;
}

void Path::addLineToPoint(double x, double y)
{
    if (!finite({x, y}))
        return;
    // Without a current point there is nothing to draw from, so the line becomes a move to its own
    // end point.
    add(m_hasCurrentPoint ? ElementType::LineTo : ElementType::MoveTo, x, y);
    m_hasCurrentPoint = true;
}

void Path::addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (!finite({x, y, radius, startAngle, endAngle}))
        return;
    add(ElementType::Arc, x, y, radius, startAngle, endAngle, clockwise);
    m_hasCurrentPoint = true;
}

void Path::addRect(Rect rect)
{
    if (!finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        return;
    add(ElementType::Rect, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    m_hasCurrentPoint = true;
}

void Path::addEllipseInRect(Rect rect)
{
    if (!finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        return;
    add(ElementType::Ellipse, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    m_hasCurrentPoint = true;
}

void Path::closeSubpath()
{
    if (!m_hasCurrentPoint)
        return;
    add(ElementType::Close, 0, 0);
}

Rect Path::boundingBox() const
{
    Bounds bounds;
    for (const Element& element : m_elements) {
        const double* v = element.values;
        switch (element.type) {
        case ElementType::MoveTo:
        case ElementType::LineTo:
            bounds.add(v[0], v[1]);
            break;
        case ElementType::Arc:
            addArcBounds(bounds, v, element.clockwise);
            break;
        case ElementType::Rect:
        case ElementType::Ellipse:
            // Two opposite corners are enough, even with a negative width or height, since Bounds
            // sorts them; an ellipse touches all four sides of its rectangle.
            bounds.add(v[0], v[1]);
            bounds.add(v[0] + v[2], v[1] + v[3]);
            break;
        case ElementType::Close:
            break;
        }
    }
    if (!bounds.any)
        return Rect{};
    return makeRect(bounds.minX, bounds.minY, bounds.maxX - bounds.minX, bounds.maxY - bounds.minY);
}

} // namespace vcg
