// Plain geometry records and ranges.
//
// Each record answers cType() with the type-encoding string under which an
// NValue boxes it.
#pragma once

#include <cmath>
#include <cstdint>

#include "NTypes.h"

struct NRange {
    uint64_t location;
    uint64_t length;

    static const char* cType() { return "{NRange=LL}"; }
};

inline NRange NMakeRange(uint64_t location, uint64_t length) { return NRange{location, length}; }
inline uint64_t NMaxRange(NRange range) { return range.location + range.length; }
inline bool NEqualRanges(NRange a, NRange b) { return a.location == b.location && a.length == b.length; }

struct NPoint {
    double x;
    double y;

    static const char* cType() { return "{NPoint=dd}"; }
};

struct NSize {
    double width;
    double height;

    static const char* cType() { return "{NSize=dd}"; }
};

struct NRect {
    NPoint origin;
    NSize size;

    static const char* cType() { return "{NRect=dddd}"; }
};

struct NIntPoint {
    int64_t x;
    int64_t y;

    static const char* cType() { return "{NIntPoint=LL}"; }
};

struct NIntSize {
    int64_t width;
    int64_t height;

    static const char* cType() { return "{NIntSize=LL}"; }
};

struct NIntRect {
    NIntPoint origin;
    NIntSize size;

    static const char* cType() { return "{NIntRect=LLLL}"; }
};

// A double truncated toward zero to signed 64 bits; values beyond the range
// give the nearest limit and a NaN gives 0.
inline int64_t NTruncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    if (value < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Integer rectangles and points may take any 64-bit values: a far edge
// (origin + size) beyond the range is compared exactly, and a result that
// cannot be held (a size above INT64_MAX, a point beyond the range) stops
// at the nearest limit.
namespace NGeometryDetail {

__extension__ typedef __int128 Wide;

inline int64_t saturate(Wide value)
{
    return value > Wide(INT64_MAX) ? INT64_MAX : value < Wide(INT64_MIN) ? INT64_MIN : int64_t(value);
}

inline Wide farEdge(int64_t origin, int64_t size) { return Wide(origin) + size; }

} // namespace NGeometryDetail

// The rectangle from p1 to p2.
inline NIntRect NMakeIntRectPoints(NIntPoint p1, NIntPoint p2)
{
    using namespace NGeometryDetail;
    return NIntRect{p1, NIntSize{saturate(Wide(p2.x) - p1.x), saturate(Wide(p2.y) - p1.y)}};
}

// The smallest rectangle that holds both.
inline NRect NRectUnion(NRect a, NRect b)
{
    double x = std::fmin(a.origin.x, b.origin.x);
    double y = std::fmin(a.origin.y, b.origin.y);
    double farX = std::fmax(a.origin.x + a.size.width, b.origin.x + b.size.width);
    double farY = std::fmax(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return NRect{NPoint{x, y}, NSize{farX - x, farY - y}};
}

inline NIntRect NIntRectUnion(NIntRect a, NIntRect b)
{
    using namespace NGeometryDetail;
    int64_t x = a.origin.x < b.origin.x ? a.origin.x : b.origin.x;
    int64_t y = a.origin.y < b.origin.y ? a.origin.y : b.origin.y;
    Wide aFarX = farEdge(a.origin.x, a.size.width), bFarX = farEdge(b.origin.x, b.size.width);
    Wide aFarY = farEdge(a.origin.y, a.size.height), bFarY = farEdge(b.origin.y, b.size.height);
    Wide farX = aFarX > bFarX ? aFarX : bFarX;
    Wide farY = aFarY > bFarY ? aFarY : bFarY;
    return NIntRect{NIntPoint{x, y}, NIntSize{saturate(farX - x), saturate(farY - y)}};
}

// The common part of both, or the all-zero rectangle when they have no
// area in common (rectangles that only touch included). Exact for all
// values: the common part is never larger than either.
inline NIntRect NIntRectIntersection(NIntRect a, NIntRect b)
{
    using namespace NGeometryDetail;
    int64_t x = a.origin.x > b.origin.x ? a.origin.x : b.origin.x;
    int64_t y = a.origin.y > b.origin.y ? a.origin.y : b.origin.y;
    Wide aFarX = farEdge(a.origin.x, a.size.width), bFarX = farEdge(b.origin.x, b.size.width);
    Wide aFarY = farEdge(a.origin.y, a.size.height), bFarY = farEdge(b.origin.y, b.size.height);
    Wide farX = aFarX < bFarX ? aFarX : bFarX;
    Wide farY = aFarY < bFarY ? aFarY : bFarY;
    if (x < farX && y < farY)
        return NIntRect{NIntPoint{x, y}, NIntSize{int64_t(farX - x), int64_t(farY - y)}};
    return NIntRect{NIntPoint{0, 0}, NIntSize{0, 0}};
}

// Half-open: the left and top edges belong to the rectangle, the right and
// bottom edges do not.
inline bool NRectContainsPoint(NRect rect, NPoint point)
{
    return rect.origin.x <= point.x && point.x < rect.origin.x + rect.size.width && rect.origin.y <= point.y
        && point.y < rect.origin.y + rect.size.height;
}

inline bool NIntRectContainsPoint(NIntRect rect, NIntPoint point)
{
    using namespace NGeometryDetail;
    return rect.origin.x <= point.x && point.x < farEdge(rect.origin.x, rect.size.width) && rect.origin.y <= point.y
        && point.y < farEdge(rect.origin.y, rect.size.height);
}

// Rectangles that only touch do not intersect.
inline bool NRectIntersectsNRect(NRect a, NRect b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width
        && a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

inline bool NIntRectIntersectsNIntRect(NIntRect a, NIntRect b)
{
    using namespace NGeometryDetail;
    return a.origin.x < farEdge(b.origin.x, b.size.width) && b.origin.x < farEdge(a.origin.x, a.size.width)
        && a.origin.y < farEdge(b.origin.y, b.size.height) && b.origin.y < farEdge(a.origin.y, a.size.height);
}

// All four fields equal (a NaN never equals).
inline bool NRectEqualsNRect(NRect a, NRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

inline NIntSize NIntSizeWithNSize(NSize size)
{
    return NIntSize{NTruncateToInt64(size.width), NTruncateToInt64(size.height)};
}

// n / w rounded to the nearest integer, halves away from zero; a quotient
// beyond the range (INT64_MIN / -1) stops at the limit.
inline int64_t NRoundedDivision(int64_t n, int64_t w)
{
    using namespace NGeometryDetail;
    Wide wide = n;
    return saturate(n >= 0 ? (wide + w / 2) / w : (wide - w / 2) / w);
}

// Maps a point of the source rectangle to the same relative place in the
// target rectangle; a source without width or height maps everything to
// the target's origin. Computed exactly; coordinates beyond the range stop
// at the limits.
inline NIntPoint NIntRectProjection(NIntRect source, NIntPoint point, NIntRect target)
{
    using namespace NGeometryDetail;
    if (source.size.width == 0 || source.size.height == 0)
        return target.origin;
    // |offset · size| < 2^127: the products fit; rounding divides them.
    auto map = [](int64_t from, int64_t origin, int64_t extent, int64_t to, int64_t toExtent) {
        Wide n = (Wide(from) - origin) * toExtent;
        Wide half = extent / 2;
        Wide scaled = n >= 0 ? (n + half) / extent : (n - half) / extent;
        return saturate(to + scaled);
    };
    return NIntPoint{map(point.x, source.origin.x, source.size.width, target.origin.x, target.size.width),
                     map(point.y, source.origin.y, source.size.height, target.origin.y, target.size.height)};
}
