/*
 * Decides whether a number, a font or the parts of a pair or margin may be stored. acceptedSetting
 * is the base test: the positive check runs it first, and the overloads for pairs and margins
 * reach it once per part through part(). Each kind of refusal has its own static flag.
 */
#include "VistraSettingCheck.h"

#include <atomic>
#include <cmath>

#include "NDebug.h"

namespace vistra::internal {

bool acceptedSetting(double value)
{
    if (std::isfinite(value))
        return true;
    static std::atomic<bool> logged{false};
    // exchange answers the earlier value, so of several threads refusing at once exactly one sees
    // false and logs.
    if (!logged.exchange(true))
        NLogImpl("Vistra: a setting that is not a finite number is ignored; the last valid one stays");
    return false;
}

bool acceptedPositiveSetting(double value)
{
    // Testing for finiteness first keeps NaN and infinity out of the message below, which is about
    // 0 and negative values.
    if (!acceptedSetting(value))
        return false;
    if (value > 0)
        return true;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        NLogImpl("Vistra: a zoom or fill ratio of 0 or below is ignored; the last valid one stays");
    return false;
}

bool acceptedFont(const std::optional<Font>& font)
{
    if (!font || (std::isfinite(font->size) && font->size > 0))
        return true;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        NLogImpl("Vistra: a font whose size is not a finite number above 0 is ignored; the last valid font stays");
    return false;
}

namespace {

// For example, {NaN, 5} over {1, 2} gives {1, 5}.
template <class T> T part(T value, T last) { return acceptedSetting(double(value)) ? value : last; }

} // namespace

Point2D acceptedParts(Point2D value, Point2D last) { return Point2D{part(value.x, last.x), part(value.y, last.y)}; }

Size2D acceptedParts(Size2D value, Size2D last)
{
    return Size2D{part(value.width, last.width), part(value.height, last.height)};
}

VistraMargin acceptedParts(const VistraMargin& value, const VistraMargin& last)
{
    return VistraMarginMake(part(value.left, last.left), part(value.right, last.right), part(value.bottom, last.bottom),
                            part(value.top, last.top));
}

} // namespace vistra::internal
