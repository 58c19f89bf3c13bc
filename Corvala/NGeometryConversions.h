// Conversions between the integer and the double geometry records, for the
// layers that hand integer pixel geometry to a drawing library working in
// doubles and read its results back.
#pragma once

#include "NGeometry.h"

// Each integer to the nearest double.
inline NPoint NPointFromNIntPoint(NIntPoint point) { return NPoint{double(point.x), double(point.y)}; }
inline NSize NSizeFromNIntSize(NIntSize size) { return NSize{double(size.width), double(size.height)}; }
inline NRect NRectFromNIntRect(NIntRect rect)
{
    return NRect{NPointFromNIntPoint(rect.origin), NSizeFromNIntSize(rect.size)};
}

// Each double truncated toward zero (NTruncateToInt64: limits beyond the
// range, 0 for a NaN).
inline NIntPoint NIntPointFromNPoint(NPoint point)
{
    return NIntPoint{NTruncateToInt64(point.x), NTruncateToInt64(point.y)};
}
inline NIntRect NIntRectFromNRect(NRect rect)
{
    return NIntRect{NIntPointFromNPoint(rect.origin), NIntSizeWithNSize(rect.size)};
}
