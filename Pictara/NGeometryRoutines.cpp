/*
 * Answers planar questions about points, segments, rays and polygons, finds real polynomial roots
 * and fills Gaussian kernels. The routines share no state beyond one constant tolerance. The
 * polygon test is built on the ray test, which reduces to a small linear solve; the hull sorts
 * indices by direction from a pivot and then scans them, both inside the caller's work array.
 * Kernel callers size the buffer with gaussianKernelCount before calcGaussianKernel fills it.
 */
#include "NGeometryRoutines.h"

#include <cmath>
#include <utility>

#include "NDebug.h"

// An absolute limit for the ray, polygon and hull tests; it does not scale with the coordinates,
// so very small shapes can fall below it.
static constexpr float kPlaneTolerance = 0.00001f;

bool NGeometry::pointInTriangle(const NVector& p, const NVector& a, const NVector& b, const NVector& c)
{
    NVector e0 = b - a, e1 = c - a, e2 = p - a;
    float d00 = e0.dot(e0), d01 = e0.dot(e1), d02 = e0.dot(e2), d11 = e1.dot(e1), d12 = e1.dot(e2);
    // Solves p − a = u·(b − a) + v·(c − a). For a (0,0), b (4,0), c (0,4) and p (1,1), inv is
    // 1/256 and u = v = 0.25, so p is inside; p (2,2) gives u + v = 1 and is outside.
    float inv = 1.0f / (d00 * d11 - d01 * d01);
    float u = (d11 * d02 - d01 * d12) * inv;
    float v = (d00 * d12 - d01 * d02) * inv;
    return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

// The segment parameter t and the ray parameter u where a ray meets the
// line of a segment, solved with the ray's `main` component non-zero; false
// when the two are parallel.
static bool rayParameters(float aoMain, float aoOther, float dMain, float dOther, float sMain, float sOther, float& t,
                          float& u)
{
    // Eliminates u from o + u·d = a + t·s: slope scales the main equation to the other axis,
    // leaving t alone, and u then follows from the main axis.
    float slope = dOther / dMain;
    float e = slope * sMain - sOther;
    if (std::fabs(e) < kPlaneTolerance)
        return false;
    t = (aoOther - slope * aoMain) / e;
    u = (aoMain + t * sMain) / dMain;
    return true;
}

bool NGeometry::rayIntersectsSegment2D(const NVector& o, const NVector& d, const NVector& a, const NVector& b)
{
    NVector ao = a - o;
    NVector s = b - a;
    if (s.pseudoLength() < kPlaneTolerance) {
        // The segment is a point: on the ray when both ratios agree.
        float rx = ao.x / d.x, ry = ao.y / d.y;
        return std::fabs(rx - ry) < kPlaneTolerance && rx >= 0.0f;
    }
    // Solved along the axis where the ray is not nearly flat.
    float t, u;
    // Dividing by the x direction would fail for a vertical ray, so the axes trade places there.
    // Every pair is swapped together, which keeps the meaning of t and u.
    bool crosses = std::fabs(d.x) > kPlaneTolerance ? rayParameters(ao.x, ao.y, d.x, d.y, s.x, s.y, t, u)
                                                    : rayParameters(ao.y, ao.x, d.y, d.x, s.y, s.x, t, u);
    if (!crosses)
        return false;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f;
}

bool NGeometry::pointInPolygon(const NVector& p, const NVector* vertices, uint64_t vertexCount, const int64_t* indices,
                               uint64_t count)
{
    if (count < 3)
        return false;
    auto vertex = [&](uint64_t i) -> const NVector& {
        if (!indices)
            return vertices[i];
        int64_t index = indices[i];
        NAssert(index >= 0 && static_cast<uint64_t>(index) < vertexCount, "Index out of bounds");
        return vertices[index];
    };
    const NVector direction(1.0f, 0.0f, 0.0f, 1.0f);
    bool inside = false;
    // Starting from the last vertex includes the closing edge. For the square (0,0) to (4,4) and p
    // (2,1), the right edge flips the flag once and the left edge, behind the ray, does not, so p
    // is inside.
    const NVector* previous = &vertex(count - 1);
    for (uint64_t i = 0; i < count; ++i) {
        const NVector& current = vertex(i);
        // Horizontal edges never count.
        if (std::fabs(current.y - previous->y) >= kPlaneTolerance
            && rayIntersectsSegment2D(p, direction, current, *previous))
            inside = !inside;
        previous = &current;
    }
    return inside;
}

float NGeometry::whichSideTest2D(const NVector& p, const NVector& a, const NVector& b)
{
    // Twice the signed area of triangle a, b, p: a (0,0), b (1,0), p (0,1) gives 1.
    return (a.x * b.y - b.x * a.y) + (p.x * (a.y - b.y) + p.y * (b.x - a.x));
}

// Whether the pair (e, h) of offsets from the pivot is out of angular order.
static bool hullPairNeedsExchange(const NVector& e, const NVector& h)
{
    const float tol = kPlaneTolerance;
    if (std::fabs(e.y) < tol && e.x > tol)
        return false;
    if (std::fabs(h.y) < tol && h.x > tol)
        return true;
    if (e.y > tol && h.y < -tol)
        return false;
    if (e.y < -tol && h.y > tol)
        return true;
    return e.x * h.y - h.x * e.y < -tol;
}

uint64_t NGeometry::convexHull2D(const NVector* points, uint64_t n, int64_t* w)
{
    if (n <= 3) {
        for (uint64_t i = 0; i < n; ++i)
            w[i] = static_cast<int64_t>(i);
        return n;
    }
    for (uint64_t i = 0; i < n; ++i)
        w[i + 1] = static_cast<int64_t>(i);

    // The pivot: the lowest point, the first of equals.
    uint64_t pivot = 0;
    for (uint64_t i = 1; i < n; ++i)
        if (points[i].y < points[pivot].y)
            pivot = i;
    std::swap(w[1], w[pivot + 1]);
    const NVector& origin = points[w[1]];

    // Bubble sort of w[2 … n] by direction from the pivot; each pass stops
    // before the last exchange of the previous one.
    uint64_t end = n;
    while (end > 2) {
        uint64_t lastExchange = 0;
        for (uint64_t k = 2; k < end; ++k) {
            if (hullPairNeedsExchange(points[w[k]] - origin, points[w[k + 1]] - origin)) {
                std::swap(w[k], w[k + 1]);
                lastExchange = k + 1;
            }
        }
        // Entries from lastExchange on are already in order. At 3 or less only w[2] remains before
        // them, and 0 means no exchange took place, so the sort is done.
        if (lastExchange <= 3)
            break;
        end = lastExchange - 1;
    }

    // Scan with the stack in w[0 … top], the last sorted point at its
    // bottom. The last sorted point is a candidate only when the one before
    // it was skipped, and then it is pushed whatever the turn.
    w[0] = w[n];
    uint64_t top = 1;
    uint64_t k = 2;
    while (k <= n) {
        const NVector& a = points[w[top - 1]];
        const NVector& b = points[w[top]];
        const NVector& q = points[w[k]];
        NVector qa = q - a, ba = b - a;
        // Positive when q lies left of the line from a to b. Otherwise b is popped and the same q
        // is tried against the shorter stack; the two bottom entries are never popped.
        float cross = qa.y * ba.x - ba.y * qa.x;
        if (cross > 0.0f || (top == 1 && k == n)) {
            std::swap(w[top + 1], w[k]);
            ++top;
            // The last sorted point already sits in w[0], so the scan ends before adding it again.
            // The unit square (0,0), (1,0), (1,1), (0,1) leaves 3, 0, 1, 2.
            if (k + 1 == n)
                break;
            ++k;
        } else if (top >= 2) {
            --top;
        } else {
            ++k;
        }
    }
    return top + 1;
}

bool NGeometry::segmentIntersectSegment(const NPoint& p1, const NPoint& p2, const NPoint& p3, const NPoint& p4,
                                        NPoint* out)
{
    double rx = p2.x - p1.x, ry = p2.y - p1.y;
    double sx = p4.x - p3.x, sy = p4.y - p3.y;
    double den = rx * sy - ry * sx;
    if (std::fabs(den) < 0.00001)
        return false;
    // Divided by den, nb is the position along p1–p2 and na the one along p3–p4, both 0 to 1
    // within the segment. Comparing with den puts off the division until a crossing is known.
    double na = rx * (p1.y - p3.y) - ry * (p1.x - p3.x);
    double nb = sx * (p1.y - p3.y) - sy * (p1.x - p3.x);
    bool meet =
        den > 0.0 ? (na >= 0.0 && na <= den && nb >= 0.0 && nb <= den) : (na > den && na < 0.0 && nb > den && nb < 0.0);
    if (meet && out) {
        out->x = p1.x + (nb / den) * rx;
        out->y = p1.y + (nb / den) * ry;
    }
    return meet;
}

// The real cube root by sign and magnitude.
static double cubeRoot(double u)
{
    // pow gives NaN for a negative base with a fractional exponent, hence the magnitude.
    double root = std::pow(std::fabs(u), 0.3333333333333333);
    return u < 0.0 ? -root : root;
}

int NGeometry::solveCubicEq(double a, double b, double c, double d, double* roots)
{
    const double tol = 0.000001;
    if (std::fabs(a) > tol) {
        double B = b / a;
        double ca = c / a;
        // Substituting x = y − B/3 removes the square term and leaves y³ + p·y + q; the sign of
        // delta then tells how many real roots there are, and shift turns y back into x.
        double p = ca - B * B / 3.0;
        double q = d / a + B * (2.0 * B * B - 9.0 * ca) / 27.0;
        double delta = q * q + 4.0 * p * p * p / 27.0;
        double shift = -B / 3.0;
        if (delta > tol) {
            double s = std::sqrt(delta);
            roots[0] = shift + (cubeRoot((s - q) / 2.0) + cubeRoot((-q - s) / 2.0));
            return 1;
        }
        if (delta < -tol) {
            // A negative delta implies a negative p, so the square roots are real. The roots come
            // unsorted: x³ − x has p = −1 and phi = 30 degrees, giving 1, −1, 0.
            double m = 2.0 * std::sqrt(-p / 3.0);
            double phi = std::acos(-q / 2.0 * std::sqrt(-27.0 / (p * p * p))) / 3.0;
            roots[0] = shift + m * std::cos(phi);
            roots[1] = shift + m * std::cos(phi + 2.0943951023931953);
            roots[2] = shift + m * std::cos(phi + 4.1887902047863905);
            return 3;
        }
        // Delta near zero means a repeated root, stored once in roots[1]; x³ − 3x + 2 gives −2 and
        // 1. A triple root is reported as two equal values.
        double v = cubeRoot(-q / 2.0);
        roots[0] = 2.0 * v + shift;
        roots[1] = shift - v;
        return 2;
    }
    if (std::fabs(b) > tol) {
        double D = c * c - 4.0 * b * d;
        if (D <= -tol)
            return 0;
        if (D > tol) {
            double s = std::sqrt(D);
            roots[0] = (-c - s) / (2.0 * b);
            roots[1] = (s - c) / (2.0 * b);
            return 2;
        }
        roots[0] = -c / (2.0 * b);
        return 1;
    }
    // A constant has no roots to list, and the result is 0 even when d is 0 too.
    if (std::fabs(c) <= tol)
        return 0;
    roots[0] = -d / c;
    return 1;
}

uint64_t NGeometry::gaussianKernelCount(int r)
{
    if (r <= 0)
        return 1;
    uint64_t side = 2 * static_cast<uint64_t>(r) + 1;
    return side * side;
}

void NGeometry::calcGaussianKernel(int r, bool normalise, float* kernel)
{
    // Must come before sigma is used, since a radius of 0 would make it a zero divisor.
    if (r <= 0) {
        kernel[0] = 1.0f;
        return;
    }
    int n = 2 * r + 1;
    double sigma = r / 2.0;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        double y = i - r;
        // The Gaussian splits into a row and a column factor, so wy is computed once a row. For r
        // = 1 the centre is 1, its side neighbours about 0.135 and the corners about 0.018.
        double wy = std::exp(-0.5 * (y / sigma) * (y / sigma));
        for (int j = 0; j < n; ++j) {
            double x = j - r;
            float weight = static_cast<float>(std::exp(-0.5 * (x / sigma) * (x / sigma)) * wy);
            kernel[static_cast<uint64_t>(i) * n + j] = weight;
            sum += weight;
        }
    }
    if (normalise) {
        uint64_t count = static_cast<uint64_t>(n) * n;
        for (uint64_t i = 0; i < count; ++i)
            kernel[i] /= sum;
    }
}
