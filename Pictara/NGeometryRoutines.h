// NGeometry: stateless two-dimensional tests on NVector and NPoint points,
// a real-root solver for polynomials up to degree three, and Gaussian blur
// kernels. Each routine fixes its own tolerance.
//
// The routines that take arrays accept the foundation's growable array of
// plain values (NTRawArray: `items()`, `count()`, `resize(n)`); the work itself is
// done on plain pointers without allocating, apart from resizing an output
// array.
#pragma once

#include <concepts>
#include <cstdint>

#include "NGeometry.h"
#include "NVector.h"

// A growable array of plain values of type T.
template <class Array, class T>
concept NPlainArrayOf = requires(Array& array, const Array& constArray, uint64_t count)
{
    {
        array.items()
        } -> std::same_as<T*>;
    {
        constArray.items()
        } -> std::same_as<const T*>;
    {
        constArray.count()
        } -> std::convertible_to<uint64_t>;
    array.resize(count);
};

class NGeometry {
public:
    // Barycentric test in float on x, y and z: the edges a–b and a–c count
    // as inside, the edge b–c does not; a degenerate triangle gives false.
    static bool pointInTriangle(const NVector& p, const NVector& a, const NVector& b, const NVector& c);

    // Parity of the crossings of a ray from p along +x with the polygon's
    // edges (fewer than three vertices: false). The second form walks the
    // vertices named by the index list, in its order; an index that names
    // no vertex is an assertion failure.
    template <NPlainArrayOf<NVector> Vertices> static bool pointInPolygon(const NVector& p, const Vertices& vertices)
    {
        return pointInPolygon(p, vertices.items(), vertices.count(), nullptr, vertices.count());
    }
    template <NPlainArrayOf<NVector> Vertices, NPlainArrayOf<int64_t> Indices>
    static bool pointInPolygon(const NVector& p, const Vertices& vertices, const Indices& indices)
    {
        return pointInPolygon(p, vertices.items(), vertices.count(), indices.items(), indices.count());
    }

    // Whether the ray from o along d meets the segment a–b (x and y only);
    // both segment ends and the ray's origin count.
    static bool rayIntersectsSegment2D(const NVector& o, const NVector& d, const NVector& a, const NVector& b);

    // Positive when p lies left of the directed line a → b (y up), negative
    // to the right, 0 on it.
    static float whichSideTest2D(const NVector& p, const NVector& a, const NVector& b);

    // Graham scan on x and y: `hull` is replaced by indices into `points`,
    // counter-clockwise (y up), starting with the last point in angular
    // order and then the lowest point. Three points or fewer give
    // 0 … n − 1 in input order.
    template <NPlainArrayOf<NVector> Points, NPlainArrayOf<int64_t> Hull>
    static void convexHull2D(const Points& points, Hull& hull)
    {
        uint64_t n = points.count();
        hull.resize(n <= 3 ? n : n + 1);
        hull.resize(convexHull2D(points.items(), n, hull.items()));
    }

    // Whether segment p1–p2 meets segment p3–p4, in double; the crossing
    // goes to `out` when given. Nearly parallel segments never meet.
    static bool segmentIntersectSegment(const NPoint& p1, const NPoint& p2, const NPoint& p3, const NPoint& p4,
                                        NPoint* out = nullptr);

    // The real roots of a·x³ + b·x² + c·x + d into roots[0 … 2]; returns
    // their number. Leading coefficients below 0.000001 in magnitude drop
    // the degree.
    static int solveCubicEq(double a, double b, double c, double d, double* roots);

    // The (2r + 1)² weights of a Gaussian of σ = r / 2, row by row; with
    // `normalise` they add up to 1. A radius of 0 or less gives the single
    // weight 1 (no blur).
    template <NPlainArrayOf<float> Kernel> static void calcGaussianKernel(int r, bool normalise, Kernel& kernel)
    {
        kernel.resize(gaussianKernelCount(r));
        calcGaussianKernel(r, normalise, kernel.items());
    }

private:
    static bool pointInPolygon(const NVector& p, const NVector* vertices, uint64_t vertexCount, const int64_t* indices,
                               uint64_t count);
    // `work` holds n + 1 entries for more than three points; returns the
    // number of hull indices left at its start.
    static uint64_t convexHull2D(const NVector* points, uint64_t n, int64_t* work);
    static uint64_t gaussianKernelCount(int r);
    static void calcGaussianKernel(int r, bool normalise, float* kernel);
};
